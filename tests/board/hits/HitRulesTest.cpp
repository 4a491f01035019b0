// The hit rule of every kind: one hit on a cell, with a match next to it or on
// the cell itself, and what a second hit of the same pass does (nothing).
#include "board/hits/HitsFixture.h"

using namespace board_test;

namespace {

// Names which of the turn's two lists must hold the hit piece. The test looks into both lists for
// every case, so None demands that the piece is in neither and Boosted also proves that it is not
// in actedElements.
enum class Listed { None, Boosted, Acted };

struct HitCase {
    const char* name;
    std::string cell;  // what stands on the hit cell (a FishRed stands beside it)
    int status;        // status set before the hit; -1 keeps the level file's
    // Type and status of the main piece after the hit, so {Shell, 3} is a shell at status 3.
    Piece after;       // {-1, -1}: the cell is empty
    std::vector<std::string> sounds = {};
    std::vector<Piece> layersAfter = {};
    // Multiplier expected after the hit, compared only when a piece is still on the cell.
    int multiple = 0;
    Listed listed = Listed::None;
};

const Piece kEmpty{-1, -1};

}  // namespace

class HitRules : public HitsTest, public ::testing::WithParamInterface<std::tuple<HitCase, bool>> {};

TEST_P(HitRules, OneHitPerPass) {
    const auto& [c, direct] = GetParam();
    ASSERT_NE(start(levelMap({c.cell + " FishRed"})), nullptr);
    // The status goes on after loading and before the hit, which lets a row start from a state
    // without its own level code. ShellCharges starts at 2 this way and must end at 3.
    if (c.status >= 0) block(0, 0).element->setElementStatus(c.status, false, 0);
    // Only the address is compared later, so the lists can be searched even when the hit took the
    // piece off its cell.
    GameElement* before = block(0, 0).element;
    const std::size_t topChildren = scene->layers.topLayer->getChildrenCount();

    // Both calls below share this set, and that makes them one pass. A fresh set would let the
    // second call hit the cell again.
    std::unordered_set<int> hitSet;
    scene->clearingAffect(at(0, 0), hitSet, direct);
    EXPECT_EQ(piece(0, 0), c.after);
    EXPECT_EQ(layers(0, 0), c.layersAfter);
    EXPECT_EQ(sounds(), c.sounds);
    // An emptied cell has no element to ask for its multiplier.
    if (c.after != kEmpty) {
        EXPECT_EQ(block(0, 0).element->getMultiple(), c.multiple);
    }
    const auto listedIn = [before](const std::vector<GameElement*>& list) {
        return std::find(list.begin(), list.end(), before) != list.end();
    };
    EXPECT_EQ(listedIn(scene->turn.boostedFish), c.listed == Listed::Boosted);
    EXPECT_EQ(listedIn(scene->turn.actedElements), c.listed == Listed::Acted);

    // The same pass never hits a cell twice.
    scene->clearingAffect(at(0, 0), hitSet, direct);
    // The expected piece is the same as after the first call. IceBlockWears must still show status
    // 4 here, not 3.
    EXPECT_EQ(piece(0, 0), c.after);
    if (c.after != kEmpty) {
        EXPECT_EQ(block(0, 0).element->getMultiple(), c.multiple);
    }
    // The earlier sounds() call took the effects of the first hit, so anything heard now would
    // come from the second one.
    EXPECT_TRUE(sounds().empty());
    EXPECT_EQ(piece(0, 1), (Piece{FishRed, 0})) << "the neighbour is not hit";

    // Effect nodes and growing layers need frames to finish, so the child count and the scales are
    // compared only at rest.
    runUntilRest();
    EXPECT_EQ(scene->layers.topLayer->getChildrenCount(), topChildren) << "every effect node is gone";
    for (GameElement* layer : block(0, 0).subElements) EXPECT_FLOAT_EQ(layer->getScale(), 1.f) << "grown in full";
    EXPECT_EQ(scene->checkBoardInvariants(), "");
}

// Combine runs each row twice, once with direct true and once with false, against the same
// expected values. A kind that reacted differently to a match beside it would fail one of the two.
INSTANTIATE_TEST_SUITE_P(
    Kinds, HitRules,
    ::testing::Combine(
        ::testing::Values(
            HitCase{"PlainFishGainsAMultiplier", "FishRed", -1, {FishRed, 0}, {}, {}, 1, Listed::Boosted},
            HitCase{"RingFishGainsAMultiplier", "ColorfulFish+FishBlue", -1, {FishBlue, 6}, {}, {}, 1, Listed::Boosted},
            HitCase{"IcedFishThaws", "FishRed", FishStatus::Iced, {FishRed, 0}},
            HitCase{"LineFishIsUntouched", "FishRed", FishStatus::RowLine, {FishRed, 1}},
            HitCase{"SadFishIsUntouched", "SadFish+FishRed", -1, {FishRed, 5}},
            HitCase{"AwakeSharkFallsAsleep", "Shark", -1, {Shark, 1}, {}, {}, 0, Listed::Acted},
            HitCase{"SleepingSharkIsCaught", "Shark", 1, kEmpty},
            HitCase{"IceBlockWears", "IceBlock_0", -1, {IceBlock, 4}, {"breakice_1"}},
            HitCase{"CrabGrows", "HermitCrab_2", -1, {HermitCrab, 3}},
            HitCase{"GrownCrabStays", "HermitCrab_2", 3, {HermitCrab, 3}},
            HitCase{"ShellCharges", "Shell", 2, {Shell, 3}},
            HitCase{"OpenShellRests", "Shell", 4, {Shell, 4}},
            HitCase{"EggCracks", "TortoiseEgg_0", -1, {TortoiseEgg, 1}, {"breakegg_1"}},
            HitCase{"EggHatches", "TortoiseEgg_1", -1, {TortoiseEgg, 2}, {"breakegg_2"}},
            HitCase{"HatchedEggStays", "TortoiseEgg_1", 2, {TortoiseEgg, 2}},
            HitCase{"CoinIsCollected", "Numismatics", -1, kEmpty},
            HitCase{"JellyfishIsCollected", "Jellyfish", -1, kEmpty},
            HitCase{"VenomIsCollected", "Venom", -1, kEmpty, {"venomclear"}},
            HitCase{"PinkJellyfishWakes", "JellyfishPink", -1, {JellyfishPink, 1}},
            HitCase{"ColourJellyfishGrows", "JellyfishColor", 2, {JellyfishColor, 3}},
            HitCase{"GrownColourJellyfishIsCollected", "JellyfishColor", 3, kEmpty},
            HitCase{"CoralSeedLeavesCoral", "CoralSeed", -1, kEmpty, {"coralnew"}, {{Coral, 0}}},
            HitCase{"CoralSeedOnCoralLeavesNothingNew", "Coral+CoralSeed", -1, kEmpty, {}, {{Coral, 0}}},
            HitCase{"IceLayerUnderACollectedPieceWears", "IceBlock_4+Numismatics", -1, kEmpty, {"breakice_2"},
                    {{IceBlock, 0}}},
            HitCase{"HedgehogIsUntouched", "Hedgehog_0", -1, {Hedgehog, 0}},
            HitCase{"SnailIsUntouched", "Snail", -1, {Snail, 0}},
            HitCase{"ButterflyIsUntouched", "Butterfly", -1, {Butterfly, 0}},
            HitCase{"BlackPearlIsUntouched", "BlackPearl", -1, {BlackPearl, 0}},
            HitCase{"OctopusIsUntouched", "Octopus", -1, {Octopus, 0}},
            HitCase{"SeaGrassStackIsUntouched", "SeaGrassStackUp", -1, {SeaGrassStack, 0}}),
        ::testing::Bool()),
    [](const auto& info) {
        // The suffix keeps the two runs of a row apart, as gtest needs unique names:
        // IcedFishThaws_Direct and IcedFishThaws_Beside.
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_Direct" : "_Beside");
    });

TEST_F(HitsTest, VenomHitInAMoveIsRemembered) {
    ASSERT_NE(start(levelMap({"Venom Shark FishRed"})), nullptr);
    // The shark is hit first to show that a hit as such leaves venomCleared unset; only the venom
    // hit after it may set the flag.
    hit(0, 1, true);
    EXPECT_FALSE(scene->turn.venomCleared);
    hit(0, 0, false);
    EXPECT_TRUE(scene->turn.venomCleared);
}

TEST_F(HitsTest, CollectedPiecesCountOnlyForTheirTarget) {
    ASSERT_NE(start(levelMap({"Numismatics Jellyfish Venom FishRed"}, "Numismatics:5,Venom:1")), nullptr);
    hit(0, 0, true);
    // The jellyfish is hit but is no target of this level, so the two counts below must stay at
    // one each.
    hit(0, 1, true);
    hit(0, 2, true);
    EXPECT_EQ(scene->flow.targets[Numismatics].realized, 1);
    EXPECT_EQ(scene->flow.targets[Venom].realized, 1);
    EXPECT_TRUE(sounds().empty()) << "a counted venom flies to its icon instead of its removal effect";
}
