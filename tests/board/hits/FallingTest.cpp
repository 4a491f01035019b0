// The fall phase: straight falls, diagonal slides round blockers (walls and the
// corner rule), portals, new pieces per column, black pearls' entry columns,
// the weighted draw of new pieces and the pieces that leave before the fall;
// and the sweeps checked against a plain sweep of every cell on random boards.
#include <random>
#include <set>
#include <utility>

#include "board/hits/HitsFixture.h"

using namespace board_test;

namespace {

// What piece() returns for a cell with no element in it.
const Piece kEmpty{-1, -1};

}  // namespace

class FallTest : public HitsTest {
protected:
    // One whole fall phase, animations included.
    void fall() {
        // The callback holds this local by reference, so the phase has to finish inside this call;
        // runUntilRest plays it out before the flag is read.
        bool landed = false;
        scene->fallPhase([&landed] { landed = true; });
        runUntilRest();
        EXPECT_TRUE(landed) << "the phase hands over when the last piece has landed";
        EXPECT_EQ(scene->checkBoardInvariants(), "");
    }
    // The new pieces of the last phase, with their appearing delays, per column.
    std::map<int, std::vector<float>> appearDelays() const {
        // Delays are listed in the order of the scripts, under the column of the cell where the
        // piece appears. A column that got no new piece has no key, which lets the tests compare
        // the whole map.
        std::map<int, std::vector<float>> delays;
        for (const auto& script : scene->move.fallScripts)
            for (const auto& step : script.steps)
                if (step.kind == GameScene::FallStep::Kind::Appear)
                    delays[scene->board.blocks[step.cell].col].push_back(step.delay);
        return delays;
    }
    // Holes are blocks that are not enabled; they are passed over.
    void emptyAll() {
        for (auto& b : scene->board.blocks)
            if (b.enabled) empty(b.row, b.col);
    }
};

TEST_F(FallTest, NewPiecesOfAColumnAppearOneAfterAnother) {
    ASSERT_NE(start(levelMap({"FishRed FishGreen", "FishBlue FishRed", "FishGreen FishBlue"})), nullptr);
    // Row 0 is the bottom row, while the level's strings start with the top one. Column 0 loses
    // all three fish; column 1 keeps its bottom fish and needs two new ones.
    for (int row = 0; row < 3; ++row) empty(row, 0);
    empty(1, 1);
    empty(2, 1);

    // computeFall settles the board and writes the scripts without playing them; runFall plays
    // them later. That leaves room to check the delays in between.
    scene->computeFall();
    const float cell = 0.083333336f;
    // Each new piece waits one cell's time longer than the one before it in its column, so the
    // third in column 0 waits 2 * 0.083333336, about 0.167 s.
    EXPECT_EQ(appearDelays(), (std::map<int, std::vector<float>>{{0, {0.f, cell, 2 * cell}}, {1, {0.f, cell}}}));

    // On screen: the three of column 0 start to grow five frames apart.
    std::vector<GameElement*> newcomers;
    // Column 0 was emptied completely, so each script that starts there belongs to a new piece.
    // The scripts' order is taken as the order of entry, which the frame differences below rely
    // on.
    for (const auto& script : scene->move.fallScripts)
        if (scene->board.blocks[script.steps.front().cell].col == 0) newcomers.push_back(script.piece);
    ASSERT_EQ(newcomers.size(), 3u);
    bool landed = false;
    scene->runFall([&landed] { landed = true; });
    std::vector<int> firstSeen(3, -1);
    // The loop stops at the landing; the 120 frames are only a limit in case it never comes.
    for (int frame = 1; frame <= 120 && !landed; ++frame) {
        engine::Director::getInstance()->step(1.f / 60.f);
        for (int i = 0; i < 3; ++i)
            if (firstSeen[i] < 0 && newcomers[i]->getScale() > 0.f) firstSeen[i] = frame;
    }
    ASSERT_TRUE(landed);
    // One cell's time is 1/12 s, five frames of 1/60 s. Only the gaps are checked, so the frame in
    // which the first piece shows up doesn't matter.
    EXPECT_EQ(firstSeen[1] - firstSeen[0], 5);
    EXPECT_EQ(firstSeen[2] - firstSeen[1], 5);
    for (const auto& b : scene->board.blocks) {
        ASSERT_NE(b.element, nullptr);
        EXPECT_EQ(b.element->getPosition(), b.position);
        EXPECT_FLOAT_EQ(b.element->getScale(), 1.f);
    }
    // Three new pieces in column 0 and two in column 1; the fish left at the bottom of column 1
    // doesn't move and makes no sound.
    EXPECT_EQ(count(sounds(), "full"), 5) << "one landing sound per moved or new piece";
    EXPECT_EQ(scene->checkBoardInvariants(), "");
}

// The grid lists the top row first, but emptyRow counts from the bottom. filled says whether the
// emptied cell holds a piece after one fall phase.
struct SlideCase {
    const char* name;
    std::vector<std::string> grid;
    int emptyRow, emptyCol;
    bool filled;
};

class Slides : public FallTest, public ::testing::WithParamInterface<SlideCase> {};

TEST_P(Slides, FillTheCellOrNot) {
    const SlideCase& c = GetParam();
    ASSERT_NE(start(levelMap(c.grid)), nullptr);
    empty(c.emptyRow, c.emptyCol);
    fall();
    EXPECT_EQ(piece(c.emptyRow, c.emptyCol) != kEmpty, c.filled);
}

// In the two-column cases the red fish at (1, 0) can reach the emptied (0, 1) round two corners.
// The upper one crosses the fish's right edge and the shell's bottom edge; the lower one crosses
// the fish's bottom edge and the right edge of the cell beneath it. One corner with both edges
// free is enough, so the cell stays empty only when each corner has a wall on at least one of its
// edges.
INSTANTIATE_TEST_SUITE_P(
    Walls, Slides,
    ::testing::Values(
        // A shell never falls; the cell under it fills from the upper left.
        SlideCase{"PastABlocker", {"FishRed Shell", "FishBlue FishGreen"}, 0, 1, true},
        SlideCase{"WallBesideTheSourceLeavesTheLowerCorner",
                  {"FishRed+Line_Right Shell", "FishBlue FishGreen"}, 0, 1, true},
        SlideCase{"WallUnderTheSourceLeavesTheUpperCorner",
                  {"FishRed+Line_Bottom Shell", "FishBlue FishGreen"}, 0, 1, true},
        SlideCase{"BothCornersWalled", {"FishRed+Line_Right Shell", "FishBlue+Line_Right FishGreen"}, 0, 1, false},
        SlideCase{"EachCornerWalledOnOneSide",
                  {"FishRed+Line_Bottom Shell+Line_Bottom", "FishBlue FishGreen"}, 0, 1, false},
        SlideCase{"WallUnderAPieceStopsItsFall", {"FishRed+Line_Bottom", "FishBlue"}, 0, 0, false},
        SlideCase{"WallOnTheOtherSideOfTheLowerCell", {"FishRed", "FishBlue+Line_Bottom", "FishGreen"}, 1, 0, true},
        SlideCase{"ClosedDoorHoldsItsFish", {"FishRed+DoorClose", "FishBlue"}, 0, 0, false},
        SlideCase{"OpenDoorDoesNot", {"FishRed+DoorOpen", "FishBlue"}, 0, 0, true},
        SlideCase{"SeaGrassHoldsItsFish", {"FishRed+SeaGrass", "FishBlue"}, 0, 0, false},
        SlideCase{"NoPieceEntersAClosedDoor", {"FishRed", "FishBlue+DoorClose"}, 0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The red fish stands on a green one and can't fall straight, and the shells above the two gaps
// never fall. It must slide left or right; the new piece that takes its place then fills the other
// gap.
TEST_F(FallTest, WithBothSidesOpenTheSlideGoesEitherWay) {
    std::set<int> sides;
    // A fixed list of seeds keeps the outcome repeatable while giving the draw sixteen chances to
    // go each way.
    for (uint32_t seed = 1; seed <= 16; ++seed) {
        ASSERT_NE(start(levelMap({"Shell FishRed Shell", "FishBlue FishGreen FishBlue"}), seed), nullptr);
        GameElement* red = block(1, 1).element;
        empty(0, 0);
        empty(0, 2);
        fall();
        ASSERT_NE(piece(0, 0), kEmpty);
        ASSERT_NE(piece(0, 2), kEmpty) << "the piece entering after it takes the other side";
        // Should the red fish be in neither gap, -1 goes into the set and the comparison below
        // fails.
        sides.insert(block(0, 0).element == red ? 0 : block(0, 2).element == red ? 2 : -1);
    }
    EXPECT_EQ(sides, (std::set<int>{0, 2}));
}

TEST_F(FallTest, NoSlideIntoACellItsOwnColumnWillFill) {
    ASSERT_NE(start(levelMap({"FishRed FishGreen FishBlue", "FishBlue FishRed FishGreen",
                              "FishRed FishGreen FishBlue"})),
              nullptr);
    // Filled left then right, from the bottom row up; the checks after the fall walk the list in
    // the same order.
    std::vector<GameElement*> sides;
    for (int row = 0; row < 3; ++row) {
        empty(row, 1);
        sides.push_back(block(row, 0).element);
        sides.push_back(block(row, 2).element);
    }
    fall();
    std::size_t i = 0;
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(block(row, 0).element, sides[i++]);
        EXPECT_EQ(block(row, 2).element, sides[i++]);
    }
    // A column without new pieces would give an empty list here, so the size check fails cleanly
    // in that case.
    EXPECT_EQ(appearDelays()[1].size(), 3u) << "column 1 is filled by its own new pieces";
}

TEST_F(FallTest, PieceOnAPortalEntryOnlyLeavesThroughTheExit) {
    ASSERT_NE(start(levelMap({
                  "FishRed               FishGreen+Channel_Out:1",
                  "FishBlue+Channel_In:1 .",
                  "FishRed               .",
              })),
              nullptr);
    GameElement* onEntry = block(1, 0).element;
    // The cell under the entry is now free while the exit at (2, 1) is still taken, so the fish on
    // the entry has a tempting way down and no permitted one.
    empty(0, 0);
    fall();
    EXPECT_EQ(block(1, 0).element, onEntry) << "the exit is taken: it waits";
    EXPECT_EQ(piece(0, 0), kEmpty) << "it never falls straight down from the entry";
    EXPECT_TRUE(scene->move.fallScripts.empty());

    // Freeing the exit sets off a chain: the fish on the entry jumps to (2, 1), the red one at (2,
    // 0) drops onto the entry, and one new piece appears at (2, 0). That is why column 0 has a
    // single delay of 0.
    empty(2, 1);
    fall();
    EXPECT_EQ(block(2, 1).element, onEntry) << "teleported; the exit mouth gets no new piece";
    EXPECT_TRUE(onEntry->isVisible());
    ASSERT_FALSE(scene->move.fallScripts.empty());
    EXPECT_EQ(scene->move.fallScripts.front().steps.front().kind, GameScene::FallStep::Kind::Portal);
    EXPECT_NE(block(1, 0).element, nullptr) << "the entry is filled from above";
    EXPECT_EQ(piece(0, 0), kEmpty);
    EXPECT_EQ(appearDelays(), (std::map<int, std::vector<float>>{{0, {0.f}}}));
}

TEST_F(FallTest, NoNewPieceEntersAHoleOrATopRowExitMouth) {
    ASSERT_NE(start(levelMap({
                  ".        FishRed+Channel_Out:1 FishRed",
                  "FishRed  FishRed               FishRed+Channel_In:1",
                  "FishRed  FishRed               FishRed",
              })),
              nullptr);
    // With no old pieces left, whatever stands on the board afterwards came in during this phase.
    // The only open way in is (2, 2): beside it the top row has a hole and an exit mouth, and the
    // exit gets its pieces from the entry at (1, 2), just under that cell.
    emptyAll();
    fall();
    for (const auto& script : scene->move.fallScripts) {
        const auto& first = script.steps.front();
        if (first.kind != GameScene::FallStep::Kind::Appear) continue;
        EXPECT_EQ(first.cell, at(2, 2)) << "the only top-row cell that takes new pieces";
    }
    ASSERT_NE(block(2, 1).element, nullptr) << "the exit mouth is fed through the portal";
    EXPECT_EQ(piece(2, 0), kEmpty);
}

// The length of entryColumns also sets how many rounds are played, one expected pearl for each.
struct PearlCase {
    std::vector<int> creatorColumns;
    std::vector<int> entryColumns;
};

class PearlEntry : public FallTest, public ::testing::WithParamInterface<PearlCase> {};

TEST_P(PearlEntry, ColumnsOfSuccessivePearls) {
    const PearlCase& c = GetParam();
    LevelMap map = levelMap({"FishRed FishGreen FishBlue", "FishBlue FishRed FishGreen"}, "BlackPearl:5");
    // The board has rows 0 and 1, so row 2 places the creators just above the top row.
    for (int col : c.creatorColumns) map.place("BlackPearlCreator", 2, col);
    ASSERT_NE(start(map), nullptr);
    std::vector<int> entered;
    for (std::size_t round = 0; round < c.entryColumns.size(); ++round) {
        // Only the top row is cleared and the row under it stays full, so each column takes
        // exactly one new piece per round and a pearl is found where it entered.
        for (int col = 0; col < 3; ++col) empty(1, col);
        fall();
        int pearls = 0;
        for (int col = 0; col < 3; ++col) {
            if (piece(1, col).type != BlackPearl) continue;
            ++pearls;
            entered.push_back(col);
            // It leaves the board as at a collector.
            empty(1, col);
            // The test takes the pearl off by hand, so it must lower the board's count by hand as
            // well, or the count would still include a pearl that is gone.
            --scene->board.pearlCount;
        }
        EXPECT_EQ(pearls, 1) << "one pearl at a time";
    }
    EXPECT_EQ(entered, c.entryColumns);
}

// With creators over columns 0 and 2 the pearls take turns, beginning with column 2; a single
// creator is used again for each pearl.
INSTANTIATE_TEST_SUITE_P(Creators, PearlEntry,
                         ::testing::Values(PearlCase{{0, 2}, {2, 0, 2}}, PearlCase{{1}, {1, 1, 1}}));

TEST_F(FallTest, GrownPiecesLeaveBeforeTheFall) {
    ASSERT_NE(start(levelMap({"IceBlock_4+Hedgehog_2 HermitCrab_2 TortoiseEgg_1 Hedgehog_1"},
                             "Hedgehog:5,HermitCrab:5,TortoiseEgg:5")),
              nullptr);
    // These two are brought to a later status by hand. The hedgehog in column 0 leaves just as the
    // level places it, though it shares its cell with ice, while the one in column 3 is at status
    // 1 and has to stay.
    block(0, 1).element->setElementStatus(3, false, 0);
    block(0, 2).element->setElementStatus(2, false, 0);
    fall();
    EXPECT_EQ(scene->flow.targets[Hedgehog].realized, 1);
    EXPECT_EQ(scene->flow.targets[HermitCrab].realized, 1);
    EXPECT_EQ(scene->flow.targets[TortoiseEgg].realized, 1);
    EXPECT_EQ(layers(0, 0), (std::vector<Piece>{{IceBlock, 0}}));
    // The three cells whose pieces left are refilled in the same phase, which shows that the
    // leaving comes before the fall.
    for (int col = 0; col < 3; ++col) EXPECT_TRUE(GameScene::isFishElement(ElementType(piece(0, col).type)));
    EXPECT_EQ(piece(0, 3), (Piece{Hedgehog, 1}));
}

TEST_F(FallTest, NewPieceKindsFollowTheRates) {
    ASSERT_NE(start(levelMap({"FishRed"}, "FishRed:1", "FishRed:20,FishGreen,Numismatics:5.5,SadFish:30")), nullptr);
    // Two engine outputs make one uniform number in [0, 1): the standard
    // library's discrete distribution over the same rates draws alike.
    std::minstd_rand copy = scene->board.random;
    // The oracle yields an index, which is looked up in elementTypes, so rates and types must keep
    // the same order. Both sides start from the same engine state, and a draw that used more or
    // fewer outputs than the oracle's would put all later draws out of step.
    std::discrete_distribution<int> oracle(scene->board.elementRates.begin(), scene->board.elementRates.end());
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(scene->drawRefillKind(), scene->board.elementTypes[oracle(copy)]) << i;
}

TEST_F(FallTest, SadFishOfTheLevelColoursEnterAtTheirRate) {
    ASSERT_NE(start(levelMap({"FishGreen FishGreen FishGreen", "FishGreen FishGreen FishGreen",
                              "FishGreen FishGreen FishGreen"},
                             "FishGreen:1", "FishGreen,SadFish")),
              nullptr);
    int sad = 0;
    for (int round = 0; round < 4; ++round) {
        // The whole board is cleared each round, so four rounds give 4 * 9 = 36 new fish. The
        // bounds below accept 7 to 29 sad ones, a wide band around half.
        emptyAll();
        fall();
        for (const auto& b : scene->board.blocks) {
            ASSERT_EQ(b.element->getElementType(), FishGreen);
            const int status = b.element->getElementStatus();
            ASSERT_TRUE(status == FishStatus::Plain || status == FishStatus::Sad);
            sad += status == FishStatus::Sad ? 1 : 0;
        }
    }
    EXPECT_GT(sad, 6);
    EXPECT_LT(sad, 30);
}

namespace {

// The moves of one piece in a fall phase: the cells it went to, in order (a
// negative cell: -1 - the exit mouth it jumped to).
using Moves = std::vector<std::pair<GameElement*, std::vector<int>>>;

// The exit mouth of the portal whose entry mouth is the cell, or -1.
int exitOf(const GameScene& scene, int cell) {
    for (const auto& [group, mouths] : scene.board.channels) {
        auto in = mouths.find(ChannelType::In);
        auto out = mouths.find(ChannelType::Out);
        // An entry whose group has no exit gives -1, the same as a cell that is no entry at all.
        // isEntry exists to tell the two apart.
        if (in != mouths.end() && in->second == cell) return out == mouths.end() ? -1 : out->second;
    }
    return -1;
}

// True even for an entry without an exit: a piece there must still not fall straight down, so the
// sweep asks this before it looks for the exit.
bool isEntry(const GameScene& scene, int cell) {
    for (const auto& [group, mouths] : scene.board.channels) {
        auto in = mouths.find(ChannelType::In);
        if (in != mouths.end() && in->second == cell) return true;
    }
    return false;
}

// The sweeps without new pieces, done the plain way: every pass visits every
// cell, from the highest index down, until a pass moves nothing.
Moves plainSweeps(GameScene& scene) {
    // Cells are numbered row by row from the bottom, so cell - width is the cell beneath. On a
    // board nine wide, cell 40 is row 4, column 4, and 31 lies under it.
    const int width = static_cast<int>(scene.board.mapSize.width);
    Moves moves;
    // A piece may use the same entry once per fall. Without this a portal whose exit lies above
    // its own entry could keep one piece going round for ever: with exit 40 and entry 22 it would
    // fall 40, 31, 22 and jump again.
    std::vector<std::pair<GameElement*, int>> jumps;
    for (bool changed = true; changed;) {
        changed = false;
        // A piece that moves down lands on a lower index and is met again later in the same pass,
        // so it can fall several cells in one pass. A piece above a gap that opens behind the
        // sweep waits for the next pass.
        for (int cell = static_cast<int>(scene.board.blocks.size()) - 1; cell >= 0; --cell) {
            GameScene::Block& from = scene.board.blocks[cell];
            if (!scene.isCanForFull(from)) continue;
            const int below = cell - width;
            int target = -1;
            int step = 0;
            // Asked before the test for row 0, because an entry in the bottom row has nothing
            // beneath it and can still send its piece on.
            if (isEntry(scene, cell)) {
                const std::pair<GameElement*, int> jump(from.element, cell);
                const int exit = exitOf(scene, cell);
                if (std::find(jumps.begin(), jumps.end(), jump) != jumps.end() || exit < 0 ||
                    !scene.isCanAutoMoveTo(cell, exit, true))
                    continue;
                jumps.push_back(jump);
                target = exit;
                // The shift by one keeps exit 0 apart from a plain move to cell 0: it becomes -1,
                // and exit 12 becomes -13.
                step = -1 - exit;
            } else if (from.row == 0) {
                continue;
            } else if (scene.isCanAutoMoveTo(cell, below, false)) {
                target = below;
                step = target;
            } else {
                std::vector<int> sides;
                // A lower side cell is a candidate only if the neighbour above it, in the piece's
                // own row, can't fill it. The column tests also stop the index from running into
                // another row: cell 9 on a nine-wide board has cell 8, the far end of the row
                // beneath, as its index minus one.
                if (from.col > 0 && !scene.isNearbyCanForFull(cell - 1)) sides.push_back(below - 1);
                if (from.col < width - 1 && !scene.isNearbyCanForFull(cell + 1)) sides.push_back(below + 1);
                // Shuffled before it is known whether either side takes the piece, so a draw may
                // be spent without a move. The left-first order and the moment of this call both
                // matter, because the test compares the random engine's state at the end.
                scene.shuffleCells(sides);
                for (int side : sides)
                    if (target < 0 && scene.isCanAutoMoveTo(cell, side, false)) target = side;
                step = target;
            }
            if (target < 0) continue;
            GameElement* piece = from.element;
            auto mine = std::find_if(moves.begin(), moves.end(), [piece](const auto& m) { return m.first == piece; });
            // Pieces are listed in the order of their first move, and the test compares that order
            // with the order of the fall scripts.
            if (mine == moves.end()) mine = moves.insert(moves.end(), {piece, {}});
            mine->second.push_back(step);
            // This moves pieces on the real board, so the caller has to put the old contents back
            // before it runs the game's own fall.
            scene.board.blocks[target].element = piece;
            from.element = nullptr;
            changed = true;
        }
    }
    return moves;
}

// A 9 x 9 board whose top row is holes (so no piece enters) and whose other
// cells are fish, shells that never fall, holes, held fish and walls, on every
// other board with up to two portals, and some fish taken off afterwards: the
// cells returned.
std::vector<std::string> randomBoard(std::mt19937& rng, bool portals, std::vector<std::pair<int, int>>& emptied) {
    static const char* const kFish[] = {"FishRed", "FishGreen", "FishBlue"};
    std::vector<std::vector<std::string>> cells(8, std::vector<std::string>(9));
    emptied.clear();
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 9; ++col) {
            // One roll decides the cell: below 20 a shell, 20 to 25 a hole, and the rest a fish,
            // where 26 to 28 adds a closed door and 29 to 31 sea grass.
            const int roll = static_cast<int>(rng() % 100);
            std::string& cell = cells[row][col];
            cell = roll < 20 ? "Shell" : roll < 26 ? "." : kFish[rng() % 3];
            if (roll >= 26 && roll < 29) cell += "+DoorClose";
            if (roll >= 29 && roll < 32) cell += "+SeaGrass";
            // A quarter of the fish with rolls up to 69 are noted for removal, those behind doors
            // or in grass among them. The level still names them here; the test empties the cells
            // once it has started.
            if (roll >= 26 && roll < 70 && rng() % 4 == 0) emptied.push_back({row, col});
            if (roll != 20 && cell != "." && rng() % 12 == 0) cell += rng() % 2 ? "+Line_Bottom" : "+Line_Right";
        }
    }
    // The two mouths are drawn from the 8 * 9 = 72 cells under the top row. A pair that hits a
    // hole, the same cell twice or an existing mouth is dropped and not redrawn, so a board may
    // end up with fewer than two portals.
    for (int group = 1; portals && group <= 2; ++group) {
        const int in = static_cast<int>(rng() % 72);
        const int out = static_cast<int>(rng() % 72);
        std::string& entry = cells[in / 9][in % 9];
        std::string& exit = cells[out / 9][out % 9];
        if (in == out || entry == "." || exit == "." || entry.find("Channel") != std::string::npos ||
            exit.find("Channel") != std::string::npos)
            continue;
        entry += "+Channel_In:" + std::to_string(group);
        exit += "+Channel_Out:" + std::to_string(group);
    }
    // The level's strings run from the top down, so the row of holes comes first and the loop then
    // counts from row 7 to row 0.
    std::vector<std::string> grid{". . . . . . . . ."};
    for (int row = 7; row >= 0; --row) {
        std::string line;
        for (const std::string& cell : cells[row]) line += (line.empty() ? "" : " ") + cell;
        grid.push_back(line);
    }
    return grid;
}

}  // namespace

TEST_F(FallTest, SweepsMatchAPlainSweepOfEveryCell) {
    // The boards come from the raw output of a standard engine with a fixed seed, so a failing
    // round number points to the same board on each run.
    std::mt19937 rng(7);
    int boardsThatDrew = 0;
    int boardsWithJumps = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<std::pair<int, int>> emptied;
        const std::vector<std::string> grid = randomBoard(rng, round % 2 == 1, emptied);
        ASSERT_NE(start(levelMap(grid), 100 + round), nullptr) << round;
        for (const auto& [row, col] : emptied) empty(row, col);

        std::vector<GameElement*> before;
        // plainSweeps changes the scene it is given. The elements and the random engine are saved
        // first, so that computeFall starts from exactly the same board and the same draws.
        for (const auto& b : scene->board.blocks) before.push_back(b.element);
        const std::minstd_rand randomBefore = scene->board.random;
        const Moves expected = plainSweeps(*scene);
        std::vector<GameElement*> expectedCells;
        // Takes the swept element out and puts the earlier one back in a single step; the engine
        // is restored in the same way just below. Both must happen before computeFall.
        for (auto& b : scene->board.blocks) expectedCells.push_back(std::exchange(b.element, before[b.index]));
        const std::minstd_rand expectedRandom = std::exchange(scene->board.random, randomBefore);
        if (!(expectedRandom == randomBefore)) ++boardsThatDrew;

        scene->computeFall();
        Moves moves;
        for (const auto& script : scene->move.fallScripts) {
            std::vector<int> cells;
            for (const auto& step : script.steps) {
                // The top row is all holes, so no piece can enter. The plain sweep has no notion
                // of new pieces, and one appearing would make the two sides incomparable.
                ASSERT_NE(step.kind, GameScene::FallStep::Kind::Appear) << round;
                // Writes a jump as plainSweeps does, -1 minus the exit, so the two lists can be
                // compared directly.
                cells.push_back(step.kind == GameScene::FallStep::Kind::Portal ? -1 - step.cell : step.cell);
            }
            if (std::any_of(cells.begin(), cells.end(), [](int c) { return c < 0; })) ++boardsWithJumps;
            moves.push_back({script.piece, cells});
        }
        EXPECT_EQ(moves, expected) << "round " << round;
        std::vector<GameElement*> cells;
        for (const auto& b : scene->board.blocks) cells.push_back(b.element);
        EXPECT_EQ(cells, expectedCells) << "round " << round;
        // Equal engine states show that both sides shuffled equally often, even where the pieces
        // ended up in the same cells.
        EXPECT_TRUE(scene->board.random == expectedRandom) << "the same draws, round " << round;
    }
    // These floors keep the comparison from passing on boards that never reach the shuffle or the
    // portal branch.
    EXPECT_GT(boardsThatDrew, 5) << "the boards must put pieces between two sides that cannot fill themselves";
    EXPECT_GT(boardsWithJumps, 5) << "and send pieces through portals";
}
