// The props that act on a tapped cell: which cells each takes, what it does
// there, and that none of them spends a move or gives the obstacles a turn.
#include <set>

#include "props/PropsFixture.h"

namespace props_test {
namespace {

// The top row holds one move (green); below a row of holes, the two rows of the
// band are never refilled, so they show exactly what the prop left. The prop
// acts on the bottom-left cell (0, 0).
std::vector<std::string> band(const std::string& first) {
    // The strings run from row 3 down to row 0, so the given cell lands on (0, 0) and the B of the
    // third string stands right above it, on (1, 0).
    return {"G G B G Y", ". . . . .", "B P W Y P", first + " Y P W B"};
}

// The parameter is the text of the cell that gets tapped.
class AnchorRefusal : public PropsTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(AnchorRefusal, TheAnchorStaysArmedAndTheBoardAsItWas) {
    ASSERT_NE(playWithBar(band(GetParam())), nullptr);
    // Taken before the prop is armed, so a change made by arming would show as well as one made by
    // the tap.
    const std::string before = snapshot();
    scene->useProps(PropsType::Anchor);
    tap(0, 0);
    // The board is given time to settle before the checks, so an effect that starts late would be
    // noticed too.
    ASSERT_TRUE(resolve());
    EXPECT_TRUE(scene->props.anchorMode);
    EXPECT_EQ(marked(), (std::vector<int>{PropsType::Anchor}));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(count(sounds(), "p_anchor"), 0);
}

// A red fish and a shark are broken when they stand free, as the strike cases below show. Behind a
// closed door the same two are refused.
INSTANTIATE_TEST_SUITE_P(Props, AnchorRefusal,
                         ::testing::Values("Snail", "Butterfly", "SeaGrassStackUp", "Octopus", "R+DoorClose",
                                           "Shark+DoorClose"));

// The realized map lists the kinds to check after the strike. Each of them must also be named in
// the targets, because a kind that is no target reports -1.
struct AnchorCase {
    const char* cell;
    const char* targets;
    std::map<ElementType, int> realized;
    const char* sound;  // played besides "p_anchor", or empty
};

class AnchorStrike : public PropsTest, public ::testing::WithParamInterface<AnchorCase> {};

TEST_P(AnchorStrike, BreaksWhatStandsOnTheCellWithoutSpendingAMove) {
    const AnchorCase& c = GetParam();
    ASSERT_NE(playWithBar(band(c.cell), {{"Target", c.targets}}), nullptr);
    const int steps = scene->flow.steps;
    // Starting the level may already have handed over, so the count is compared with this value
    // and not with zero.
    const int handOvers = scene->turn.clearOverCalls;
    scene->useProps(PropsType::Anchor);
    tap(0, 0);
    // The tap uses the prop up at once: the mode is off and the board busy before anything is
    // resolved. The strike after that no longer depends on the armed prop.
    EXPECT_FALSE(scene->props.anchorMode);
    EXPECT_TRUE(scene->move.busy);
    ASSERT_TRUE(resolve());
    EXPECT_FALSE(scene->move.busy);
    EXPECT_GT(scene->turn.clearOverCalls, handOvers);
    EXPECT_EQ(scene->flow.steps, steps);
    // The cell was emptied: the piece above it has fallen in.
    EXPECT_EQ(pieceAt(1, 0).type, -1);
    for (const auto& [kind, n] : c.realized) EXPECT_EQ(realized(kind), n) << "kind " << kind;
    // The list is fetched once and both sounds are counted in it.
    const auto played = sounds();
    EXPECT_EQ(count(played, "p_anchor"), 1);
    if (*c.sound != 0) {
        EXPECT_EQ(count(played, c.sound), 1) << c.sound;
    }
    EXPECT_EQ(scene->checkBoardInvariants(), "");
}

// The case R3 expects three green fish: the board holds exactly three, all in the top row. Its red
// count is not checked, although red is a target too.
INSTANTIATE_TEST_SUITE_P(
    Props, AnchorStrike,
    ::testing::Values(AnchorCase{"R", "FishRed:9", {{FishRed, 1}}, ""},
                      AnchorCase{"R+IceBlock_5", "FishRed:9,IceBlock:9", {{FishRed, 1}, {IceBlock, 1}}, ""},
                      AnchorCase{"R3", "FishRed:9,FishGreen:9", {{FishGreen, 3}}, ""},
                      AnchorCase{"IceBlock_1", "IceBlock:9", {{IceBlock, 1}}, "breakice_1"},
                      AnchorCase{"H0", "Hedgehog:9", {{Hedgehog, 1}}, ""},
                      AnchorCase{"HermitCrab_0", "HermitCrab:9", {{HermitCrab, 1}}, ""},
                      AnchorCase{"TortoiseEgg_0", "TortoiseEgg:9", {{TortoiseEgg, 1}}, "breakegg_2"},
                      AnchorCase{"Shark", "Shark:9", {{Shark, 1}}, ""},
                      AnchorCase{"Venom", "Venom:9", {{Venom, 1}}, ""}));

// A pearl counts towards the pearls on the board only on a level with a pearl target.
TEST_F(PropsTest, AnchorOnABlackPearlTakesItOffTheCount) {
    // The same board runs twice, and only the target differs.
    for (bool pearlTarget : {true, false}) {
        SCOPED_TRACE(pearlTarget ? "pearl target" : "no pearl target");
        ASSERT_NE(playWithBar({"G G B G Y", ". . . . .", "BlackPearl P W Y P", "R Y P W B"},
                              {{"Target", pearlTarget ? "BlackPearl:9" : "FishRed:9"}}),
                  nullptr);
        ASSERT_EQ(pieceAt(1, 0).type, BlackPearl);
        // Without a pearl target the count is 0 although a pearl lies on the board.
        EXPECT_EQ(scene->board.pearlCount, pearlTarget ? 1 : 0);
        scene->useProps(PropsType::Anchor);
        tap(1, 0);
        ASSERT_TRUE(resolve());
        EXPECT_EQ(countPieces(BlackPearl), 0);
        // Zero in both runs: the count goes from 1 to 0 with the target, and without it must stay
        // at 0 and not drop to -1.
        EXPECT_EQ(scene->board.pearlCount, 0);
        EXPECT_EQ(realized(BlackPearl), pearlTarget ? 1 : -1);
    }
}

TEST_F(PropsTest, AnchorOnAnEmptyCellClearsItsIceLayerAndResolvesTheBoard) {
    ASSERT_NE(playWithBar(band("IceBlock_5"), {{"Target", "IceBlock:9"}}), nullptr);
    // The cell's fish is taken away; its ice layer stays.
    GameElement* fish = piece(0, 0);
    // The cell must let go of its fish before the node leaves the layer, or the board would keep
    // pointing at an element that may already be gone. The pointer is fetched first, since the
    // cell no longer has it after this line.
    block(0, 0).element = nullptr;
    fish->removeFromParent();
    // Status 0 is the last stage of ice, so a single strike is enough to clear the layer.
    ASSERT_EQ(layersAt(0, 0), (std::vector<Piece>{{IceBlock, 0}}));
    const int handOvers = scene->turn.clearOverCalls;
    scene->useProps(PropsType::Anchor);
    tap(0, 0);
    ASSERT_TRUE(resolve());
    EXPECT_TRUE(layersAt(0, 0).empty());
    EXPECT_EQ(realized(IceBlock), 1);
    // Exactly one hand-over, and it is marked as not coming from a move.
    EXPECT_EQ(scene->turn.clearOverCalls, handOvers + 1);
    EXPECT_TRUE(scene->turn.lastClearOverNotMove);
    EXPECT_FALSE(scene->move.busy);
}

TEST_F(PropsTest, AnchorOnAnEmptyCellWithNothingToBreakIsRefused) {
    ASSERT_NE(playWithBar(band("R")), nullptr);
    GameElement* fish = piece(0, 0);
    // The same emptied cell as in the test above, but without ice, and this alone turns the strike
    // into a refusal.
    block(0, 0).element = nullptr;
    fish->removeFromParent();
    scene->useProps(PropsType::Anchor);
    tap(0, 0);
    EXPECT_TRUE(scene->props.anchorMode);
    EXPECT_FALSE(scene->move.busy);
}

TEST_F(PropsTest, NetOnAColourBombIsRefused) {
    ASSERT_NE(playWithBar(band("R3")), nullptr);
    // The fish with status 3 is refused by the net, while the anchor accepts the same piece in the
    // strike cases.
    const std::string before = snapshot();
    scene->useProps(PropsType::Net);
    tap(0, 0);
    ASSERT_TRUE(resolve());
    EXPECT_TRUE(scene->props.netMode);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(count(sounds(), "p_net"), 0);
}

TEST_F(PropsTest, NetOnAnIcedFishCatchesEveryFishOfItsColour) {
    // Three red fish, all in the band; the iced one is tapped.
    ASSERT_NE(playWithBar({"G G B G Y", ". . . . .", "B P W R P", "R7 Y R W B"}, {{"Target", "FishRed:9"}}), nullptr);
    const int steps = scene->flow.steps;
    scene->useProps(PropsType::Net);
    tap(0, 0);
    EXPECT_FALSE(scene->props.netMode);
    ASSERT_TRUE(resolve());
    // The tapped fish at (0, 0) counts together with those at (0, 2) and (1, 3). Its ice does not
    // shield it: one net takes all three.
    EXPECT_EQ(realized(FishRed), 3);
    EXPECT_EQ(countPieces(FishRed), 0);
    EXPECT_EQ(pieceAt(0, 1).type, FishYellow);
    EXPECT_EQ(scene->flow.steps, steps);
    EXPECT_EQ(count(sounds(), "p_net"), 1);
    for (engine::Node* child : scene->layers.topLayer->getChildren())
        EXPECT_NE(dynamic_cast<GameElement*>(child), nullptr) << "the net is taken away";
    EXPECT_EQ(scene->checkBoardInvariants(), "");
}

TEST_F(PropsTest, MagicIsRefusedOnSpecialsAndOnPiecesThePlayerCannotPick) {
    // Each cell gets a fresh board, because a refused prop stays armed. R1, R2 and R4 are already
    // special; the fish in the grass and the shark are the ones that cannot be picked.
    for (const char* cell : {"R1", "R2", "R4", "R+SeaGrass", "Shark"}) {
        SCOPED_TRACE(cell);
        ASSERT_NE(playWithBar(band(cell)), nullptr);
        const std::string before = snapshot();
        scene->useProps(PropsType::Magic);
        tap(0, 0);
        ASSERT_TRUE(resolve());
        EXPECT_TRUE(scene->props.magicMode);
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(PropsTest, MagicTurnsAFishIntoAnyOfTheFourSpecials) {
    std::set<int> seen;
    // The special is chosen at random, so a single run proves little. Forty fixed seeds give the
    // same picks on each run, and together they have to produce all four.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        ASSERT_NE(playWithBar(band("R5"), {}, seed), nullptr);
        // Gives the fish a multiple, so that the 0 expected below shows that it was reset.
        piece(0, 0)->setMultiple(2);
        const int steps = scene->flow.steps;
        scene->useProps(PropsType::Magic);
        tap(0, 0);
        ASSERT_TRUE(resolve());
        const Piece made = pieceAt(0, 0);
        EXPECT_EQ(made.type, FishRed);
        // The two bounds are the statuses 1 and 4, so no run may leave the fish plain or give it
        // status 5 again.
        EXPECT_GE(made.status, FishStatus::RowLine);
        EXPECT_LE(made.status, FishStatus::Bomb);
        EXPECT_EQ(piece(0, 0)->getMultiple(), 0);
        EXPECT_EQ(scene->flow.steps, steps);
        EXPECT_FALSE(scene->move.busy);
        // The board must have a move to hint at again once the prop is done.
        EXPECT_FALSE(scene->move.hintSet.empty());
        seen.insert(made.status);
    }
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4}));
}

// A venom spreads to a neighbouring fish at every obstacle turn; after a prop
// the obstacles take no turn.
TEST_F(PropsTest, NoObstacleTurnAfterAnAnchorANetOrAMagic) {
    // The venom at (0, 0) borders on the B above it and the Y beside it. The tapped cell (0, 3) is
    // a W, and neither W touches the venom, so the props cannot remove it by accident.
    const std::vector<std::string> board = {"G G B G Y", ". . . . .", "B P W Y R", "Venom Y P W B"};
    ASSERT_NE(playWithBar(board), nullptr);
    // The control: with an ordinary move the venom does spread here, so a count of 1 after a prop
    // is not just down to the board.
    move();
    EXPECT_EQ(countPieces(Venom), 2) << "a move gives the venom its turn";

    for (PropsType prop : {PropsType::Anchor, PropsType::Net, PropsType::Magic}) {
        SCOPED_TRACE("prop " + std::to_string(prop));
        ASSERT_NE(playWithBar(board), nullptr);
        const int steps = scene->flow.steps;
        scene->useProps(prop);
        tap(0, 3);
        // Shows that the tap was accepted. A refused prop would also leave one venom, and the
        // count would then prove nothing.
        EXPECT_EQ(scene->armedProp(), PropsType::None);
        ASSERT_TRUE(resolve());
        EXPECT_EQ(countPieces(Venom), 1);
        EXPECT_FALSE(scene->turn.obstacleTurnPending);
        EXPECT_EQ(scene->flow.steps, steps);
    }
}

TEST_F(PropsTest, ForceSwapsThroughAWallWithAnObstacleAndSpendsNoMove) {
    // The wall stands between the two cells to be swapped, and one of them holds an obstacle.
    ASSERT_NE(playWithBar({"G G B G Y", ". . . . .", "B P W Y P", "R+Line_Right Shark P W B"}), nullptr);
    const int steps = scene->flow.steps;
    scene->useProps(PropsType::Force);
    EXPECT_TRUE(scene->props.forceMode);
    tap(0, 0);
    tap(0, 1);
    ASSERT_TRUE(resolve());
    // The swap stays although it lines nothing up: the red fish is the only one on the board.
    EXPECT_EQ(pieceAt(0, 0).type, Shark);
    EXPECT_EQ(pieceAt(0, 1).type, FishRed);
    EXPECT_EQ(scene->flow.steps, steps);
    EXPECT_EQ(scene->armedProp(), PropsType::None);
    EXPECT_TRUE(marked().empty());
    EXPECT_TRUE(scene->turn.lastClearOverNotMove);
}

}  // namespace
}  // namespace props_test
