// Obstacles whose hit does more than change a status: ice blocks turning into
// layers, eels fleeing to free houses, shells firing, fire stacks burning out,
// pink jellyfish spawning.
#include "board/hits/HitsFixture.h"
#include "engine/animation/AnimationNode.h"

using namespace board_test;

namespace {

const Piece kEmpty{-1, -1};

// Looks at direct children only; nodes deeper in the tree are not counted.
int countChildren(engine::Node* layer, const std::function<bool(engine::Node*)>& test) {
    int n = 0;
    for (engine::Node* child : layer->getChildren()) n += test(child) ? 1 : 0;
    return n;
}

}  // namespace

// Follows one block through its whole life: status 3 as a main piece, 2 once a hit has made it a
// layer, then 1 and 0 under two clears, and gone with the third. The target counts only that last
// step.
TEST_F(HitsTest, ThinIceBlockBecomesALayerThatNeedsThreeMoreClears) {
    ASSERT_NE(start(levelMap({"IceBlock_2 FishRed"}, "IceBlock:1")), nullptr);
    ASSERT_EQ(piece(0, 0), (Piece{IceBlock, 3}));
    // Kept because the hit empties the cell's main piece, while the checks on parent and z-order
    // must look at this same node.
    GameElement* ice = block(0, 0).element;

    hit(0, 0, true);
    EXPECT_EQ(piece(0, 0), kEmpty);
    EXPECT_EQ(layers(0, 0), (std::vector<Piece>{{IceBlock, 2}}));
    EXPECT_EQ(ice->getParent(), scene->layers.boardLayer);
    EXPECT_EQ(ice->getLocalZOrder(), 1);
    EXPECT_EQ(sounds(), (std::vector<std::string>{"breakice_1"}));
    EXPECT_EQ(scene->checkBoardInvariants(), "");

    // Two wear-downs under cleared pieces, then the layer goes and counts.
    scene->iceOrSnailWayClear(block(0, 0).subElements);
    EXPECT_EQ(layers(0, 0), (std::vector<Piece>{{IceBlock, 1}}));
    scene->iceOrSnailWayClear(block(0, 0).subElements);
    EXPECT_EQ(layers(0, 0), (std::vector<Piece>{{IceBlock, 0}}));
    // A layer at status 0 still stands, so nothing is counted yet.
    EXPECT_EQ(scene->flow.targets[IceBlock].realized, 0);
    scene->iceOrSnailWayClear(block(0, 0).subElements);
    EXPECT_TRUE(layers(0, 0).empty());
    EXPECT_EQ(scene->flow.targets[IceBlock].realized, 1);
    EXPECT_EQ(sounds(), (std::vector<std::string>{"breakice_2", "breakice_2", "breakice_2"}));
}

TEST_F(HitsTest, ClearedPieceLightsADarkTrailUnlessIceCoversIt) {
    ASSERT_NE(start(levelMap({"SnailWay+FishRed SnailWay+IceBlock_4+FishRed SnailWay+FishRed"})), nullptr);
    // The third trail is lit beforehand, to show that a further clear leaves it at 1.
    block(0, 2).subElements[0]->setElementStatus(1, false, 0);

    // Only the layer lists are handed over, so the fish above them are not cleared here. In the
    // middle cell the ice wears down to 0 and the trail under it stays dark.
    scene->iceOrSnailWayClear(block(0, 0).subElements);
    scene->iceOrSnailWayClear(block(0, 1).subElements);
    scene->iceOrSnailWayClear(block(0, 2).subElements);
    EXPECT_EQ(layers(0, 0), (std::vector<Piece>{{SnailWay, 1}}));
    EXPECT_EQ(layers(0, 1), (std::vector<Piece>{{SnailWay, 0}, {IceBlock, 0}})) << "ice takes the clear";
    EXPECT_EQ(layers(0, 2), (std::vector<Piece>{{SnailWay, 1}}));
}

// The second argument decides about the eel house: with false the ice and grass go and the trail
// is lit while the house stays, with true the house goes as well.
TEST_F(HitsTest, ClearingAllLayersCountsIceAndGrassAndTheEelHouseOnRequest) {
    ASSERT_NE(start(levelMap({"IceBlock_4+SeaGrass+SnailWay+ElectricEelHouse+FishRed SeaGrass+IceBlock_5+FishRed"},
                             "IceBlock:3")),
              nullptr);
    // The house under the fish is listed by its cell index, 0, because no eel lives in it.
    ASSERT_EQ(scene->board.emptyEelHouses, (std::vector<int>{0}));
    scene->subElementsClearAll(block(0, 0), false);
    EXPECT_EQ(layers(0, 0), (std::vector<Piece>{{SnailWay, 1}, {ElectricEelHouse, 0}}));
    EXPECT_EQ(scene->flow.targets[IceBlock].realized, 1);
    EXPECT_EQ(sounds(), (std::vector<std::string>{"breakice_2", "grassclear"}));

    scene->subElementsClearAll(block(0, 0), true);
    EXPECT_EQ(layers(0, 0), (std::vector<Piece>{{SnailWay, 1}}));
    // A destroyed house must leave this list too, or an eel could still pick it as a place to flee
    // to.
    EXPECT_TRUE(scene->board.emptyEelHouses.empty());
    EXPECT_EQ(piece(0, 0), (Piece{FishRed, 0}));
    // Drops whatever the house removal played, so that the next sound check hears the second cell
    // alone.
    sounds();

    // The layers go in their order, each with its sound: here the grass first.
    scene->subElementsClearAll(block(0, 1), false);
    EXPECT_TRUE(layers(0, 1).empty());
    EXPECT_EQ(scene->flow.targets[IceBlock].realized, 2);
    EXPECT_EQ(sounds(), (std::vector<std::string>{"grassclear", "breakice_2"}));
    EXPECT_EQ(scene->checkBoardInvariants(), "");
}

TEST_F(HitsTest, EelFleesToTheFirstFreeHouseThenIsCaughtWhenNoneIsLeft) {
    ASSERT_NE(start(levelMap({"ElectricEel+ElectricEelHouse Shell FishGreen+ElectricEelHouse"}, "ElectricEel:1")),
              nullptr);
    GameElement* eel = block(0, 0).element;
    // Only cell 2 is listed: the house in cell 0 has the eel in it and does not count as free.
    ASSERT_EQ(scene->board.emptyEelHouses, (std::vector<int>{2}));

    // The set is made here instead of using hit(), because the test has to look into it
    // afterwards.
    std::unordered_set<int> hitSet;
    scene->clearingAffect(at(0, 0), hitSet, true);
    EXPECT_EQ(piece(0, 0), kEmpty);
    EXPECT_TRUE(layers(0, 0).empty()) << "the house it left is destroyed";
    EXPECT_EQ(block(0, 2).element, eel) << "the piece on the free house is gone";
    EXPECT_EQ(scene->turn.movedEels, (std::vector<int>{2}));
    EXPECT_TRUE(scene->board.emptyEelHouses.empty());
    EXPECT_EQ(hitSet.count(at(0, 2)), 1u) << "the pass does not hit the eel again in its new house";
    EXPECT_EQ(sounds(), (std::vector<std::string>{"eleemove"}));
    // Fleeing is not a catch, so the target stays at 0 until the eel is hit with no free house
    // left.
    EXPECT_EQ(scene->flow.targets[ElectricEel].realized, 0);

    // The cell owns the eel at once, but its node is checked at the new position only when the
    // board has come to rest.
    runUntilRest();
    EXPECT_EQ(eel->getPosition(), block(0, 2).position);
    EXPECT_FALSE(eel->isVisible()) << "the house animation stands for it";
    ASSERT_NE(eel->getUserObject(), nullptr);
    EXPECT_EQ(scene->checkBoardInvariants(), "");

    // No free house left: caught at once.
    hit(0, 2, true);
    EXPECT_EQ(piece(0, 2), kEmpty);
    EXPECT_TRUE(layers(0, 2).empty());
    // The 2 noted for the flight must be gone once the eel is caught.
    EXPECT_TRUE(scene->turn.movedEels.empty());
    EXPECT_EQ(scene->flow.targets[ElectricEel].realized, 1);
    runUntilRest();
    const auto isAnimation = [](engine::Node* n) { return dynamic_cast<engine::AnimationNode*>(n) != nullptr; };
    EXPECT_EQ(countChildren(scene->layers.elementLayer, isAnimation), 0) << "the house animation left with the eel";
    EXPECT_EQ(scene->checkBoardInvariants(), "");
}

// Number of red fish on the board and how many of them one shell turns white. Up to five fish are
// all converted; with seven, two stay red.
struct ShellCase {
    int plainFish;
    int converted;
};

class ShellShots : public HitsTest, public ::testing::WithParamInterface<ShellCase> {};

TEST_P(ShellShots, TurnPlainFishWhite) {
    const ShellCase c = GetParam();
    std::string row = "Shell FishBlue";  // the blue fish is made a line special: never a target
    for (int i = 0; i < c.plainFish; ++i) row += " FishRed";
    ASSERT_NE(start(levelMap({row})), nullptr);
    GameElement* shell = block(0, 0).element;
    // At status 3 the shell is charged, so the next hit fires it instead of raising its charge.
    shell->setElementStatus(3, false, 0);
    block(0, 1).element->setElementStatus(FishStatus::RowLine, false, 0);
    std::vector<GameElement*> before;
    // The board has one row, so the index in this list is also the column.
    for (const auto& b : scene->board.blocks) before.push_back(b.element);

    hit(0, 0, true);
    int replaced = 0;
    // Starts at column 2, past the shell and the blue line fish. A converted fish is a new
    // element, so comparing pointers tells it from one left alone.
    for (int col = 2; col < width(); ++col) {
        if (block(0, col).element == before[col]) {
            EXPECT_EQ(piece(0, col), (Piece{FishRed, 0}));
        } else {
            ++replaced;
            EXPECT_EQ(piece(0, col), (Piece{FishWhite, 0}));
        }
    }
    // Only the number is checked, not which fish were chosen, so the test holds for any choice
    // among the red ones.
    EXPECT_EQ(replaced, c.converted);
    EXPECT_EQ(block(0, 1).element, before[1]);
    // A shell without a fish to convert stays charged at 3 and silent. One that fires shows 4 at
    // first and is back at 0 when the board rests.
    EXPECT_EQ(piece(0, 0), (Piece{Shell, c.converted > 0 ? 4 : 3}));
    EXPECT_EQ(sounds(), c.converted > 0 ? std::vector<std::string>{"shellopen"} : std::vector<std::string>{});

    runUntilRest();
    EXPECT_EQ(piece(0, 0), (Piece{Shell, c.converted > 0 ? 0 : 3}));
    EXPECT_EQ(scene->checkBoardInvariants(), "") << "the replaced fish have left the board";
}

TEST_F(HitsTest, FishReplacedByAShotLeavesEvenWhenTheNewFishIsClearedOnItsWay) {
    ASSERT_NE(start(levelMap({"Shell FishRed FishGreen"})), nullptr);
    block(0, 0).element->setElementStatus(3, false, 0);
    hit(0, 0, true);
    ASSERT_EQ(piece(0, 1), (Piece{FishWhite, 0}));
    // A later clear of the same pass takes the new fish before it lands.
    GameElement* shot = block(0, 1).element;
    // The cell lets go of the fish before it is counted and removed, so the board no longer points
    // to it while its flight is cut short.
    block(0, 1).element = nullptr;
    scene->realizeTarget(shot, false);
    runUntilRest();
    EXPECT_EQ(scene->checkBoardInvariants(), "");
}

INSTANTIATE_TEST_SUITE_P(Counts, ShellShots,
                         ::testing::Values(ShellCase{0, 0}, ShellCase{3, 3}, ShellCase{5, 5}, ShellCase{7, 5}));

TEST_F(HitsTest, FireStackBurnsOutOnItsFourthPartAndThrowsFireballs) {
    // The last string is row 0. The stack named there covers rows 0 and 1 of columns 0 and 1, and
    // the iced red fish of the first string stands at row 2, column 0.
    ASSERT_NE(start(levelMap({
                  "FishRed+IceBlock_4 FishGreen IceBlock_1",
                  ".                  .         FishBlue",
                  "FireStack          .         FishRed",
              })),
              nullptr);
    ASSERT_EQ(scene->board.fireStacks.size(), 1u);
    block(0, 2).element->setElementStatus(FishStatus::Electrified, false, 0);
    const std::size_t topChildren = scene->layers.topLayer->getChildrenCount();
    // The first three parts are hit in the loop below; the last one, row 0 column 1, is kept for
    // the burn-out.
    const std::vector<std::pair<int, int>> parts = {{1, 0}, {1, 1}, {0, 0}, {0, 1}};

    for (int i = 0; i < 3; ++i) {
        hit(parts[i].first, parts[i].second, true);
        runUntilRest();
    }
    ASSERT_EQ(scene->board.fireStacks.size(), 1u) << "three burnt parts leave the stack standing";
    for (int i = 0; i < 4; ++i) {
        const auto& b = block(parts[i].first, parts[i].second);
        ASSERT_NE(b.element, nullptr);
        // A burnt part keeps its element on the cell but is hidden, so only the part with index 3
        // is still visible.
        EXPECT_EQ(b.element->isVisible(), i == 3);
    }
    EXPECT_TRUE(sounds().empty());

    hit(0, 1, true);
    // The board may not settle before the burn-out and its fireballs are done.
    int frames = 0;
    // Watches the element layer alone, since the claim is that its running action holds the board
    // until the burn-out is over. The limit of 300 frames, five seconds, ends the loop if that
    // action never finishes.
    while (scene->layers.elementLayer->getNumberOfRunningActions() > 0 && frames < 300) {
        engine::Director::getInstance()->step(1.f / 60.f);
        ++frames;
    }
    EXPECT_GT(frames, 0) << "the element layer is held while the stack burns";
    EXPECT_TRUE(scene->board.fireStacks.empty()) << "burnt out before the element layer is free";
    EXPECT_EQ(piece(0, 2), (Piece{FishRed, 0})) << "the fireballs have hit before the element layer is free";
    runUntilRest();
    EXPECT_TRUE(scene->board.fireStacks.empty());
    for (auto [row, col] : parts) EXPECT_EQ(piece(row, col), kEmpty);
    // The stack also has a node of its own on the board layer, apart from the four parts in the
    // cells, and it must leave as well.
    const auto isBigStack = [](engine::Node* n) {
        auto* e = dynamic_cast<GameElement*>(n);
        return e != nullptr && e->getElementType() == FireStack;
    };
    EXPECT_EQ(countChildren(scene->layers.boardLayer, isBigStack), 0);
    // The fireballs: the electrified fish is freed, the ice layer and the ice block wear.
    EXPECT_EQ(piece(0, 2), (Piece{FishRed, 0}));
    EXPECT_EQ(layers(2, 0), (std::vector<Piece>{{IceBlock, 0}}));
    EXPECT_EQ(piece(2, 2), (Piece{IceBlock, 3}));
    // The plain blue fish has no status to free and no ice to wear, so it comes out unchanged.
    EXPECT_EQ(piece(1, 2), (Piece{FishBlue, 0}));
    const auto heard = sounds();
    // Sounds are counted by name, which leaves open in what order the fireballs land.
    EXPECT_EQ(count(heard, "fire"), 1);
    EXPECT_EQ(count(heard, "breakice_2"), 1);
    EXPECT_EQ(count(heard, "breakice_1"), 1);
    EXPECT_EQ(scene->layers.topLayer->getChildrenCount(), topChildren) << "every fire effect and fireball is gone";
    EXPECT_EQ(scene->checkBoardInvariants(), "");
}

// A board row with the pink jellyfish in the middle, and how many of its two neighbours become
// jellyfish. A shell takes none, nor does a fish behind a closed door.
struct PinkCase {
    const char* row;
    int spawned;
};

class PinkJellyfish : public HitsTest, public ::testing::WithParamInterface<PinkCase> {};

TEST_P(PinkJellyfish, SpawnsIntoFreeOrFallingNeighboursAndLeaves) {
    const PinkCase c = GetParam();
    ASSERT_NE(start(levelMap({c.row})), nullptr);
    // Status 1 is the awake state, in which the next hit makes it spawn and leave.
    block(0, 1).element->setElementStatus(1, false, 0);
    std::unordered_set<int> hitSet;
    scene->clearingAffect(at(0, 1), hitSet, true);
    EXPECT_EQ(sounds(), c.spawned > 0 ? std::vector<std::string>{"jellyfishcreate"} : std::vector<std::string>{});
    runUntilRest();

    int jellyfish = 0;
    for (int col : {0, 2}) {
        if (piece(0, col) == Piece{Jellyfish, 0}) {
            ++jellyfish;
            // The new jellyfish's cell joins the hit set; otherwise the same pass could collect it
            // straight away.
            EXPECT_EQ(hitSet.count(at(0, col)), 1u);
            EXPECT_EQ(block(0, col).element->getLocalZOrder(), 0);
        }
    }
    EXPECT_EQ(jellyfish, c.spawned);
    // The pink jellyfish goes even when it found no room to spawn.
    EXPECT_EQ(piece(0, 1), kEmpty);
    EXPECT_EQ(scene->checkBoardInvariants(), "");
}

INSTANTIATE_TEST_SUITE_P(Neighbours, PinkJellyfish,
                         ::testing::Values(PinkCase{"FishRed JellyfishPink FishGreen", 2},
                                           PinkCase{"Shell JellyfishPink FishGreen", 1},
                                           PinkCase{"FishRed+DoorClose JellyfishPink Shell", 0}));
