// Handing the next move to the player: the hint search, the praise words, the
// repeating hint, and the reshuffle of a board without a move.
#include <algorithm>
#include <set>

#include "board/input/InputFixture.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/platform/Seams.h"
#include "player/AssistantUtils.h"
#include "services/LocalLanguage.h"

namespace input_test {
namespace {

using RC = std::pair<int, int>;

struct HintCase {
    const char* name;
    std::vector<std::string> board;  // top row first
    std::set<RC> hint;
};

void PrintTo(const HintCase& c, std::ostream* os) { *os << c.name; }

class HintSearch : public MoveTest, public ::testing::WithParamInterface<HintCase> {};

TEST_P(HintSearch, FindsTheBestMove) {
    const HintCase& c = GetParam();
    // The board as built: the introduction stays up, so play has not begun.
    ASSERT_NE(start(c.board), nullptr);
    std::set<RC> found;
    for (int cell : scene->findHintSet()) found.insert({cell / width(), cell % width()});
    EXPECT_EQ(found, c.hint);
}

INSTANTIATE_TEST_SUITE_P(
    Board, HintSearch,
    ::testing::Values(
        HintCase{"ThreeInARowByOneSwap",
                 {"G B Y P",
                  "B G R Y",
                  "R R G B",
                  "Y P B W"},
                 {{1, 0}, {1, 1}, {2, 2}}},
        // The five lines up later in the scan, but a colour bomb next to a fish
        // always wins; the first such pair in scan order is (1,2) below the bomb.
        HintCase{"ColourBombAheadOfAFive",
                 {"W B Y P W",
                  "Y P R3 G B",
                  "B Y G W P",
                  "R R W R R"},
                 {{1, 2}, {2, 2}}},
        HintCase{"TwoSpecialsSideBySide",
                 {"G B Y P",
                  "B G4 R1 Y",
                  "Y W G B",
                  "W P B W"},
                 {{2, 1}, {2, 2}}},
        // A line special next to a plain fish is an ordinary pair.
        HintCase{"LineSpecialWithPlainFishIsNoCombination",
                 {"G B Y P",
                  "B G R1 Y",
                  "Y W G B",
                  "W P B W"},
                 {}},
        // Two threes into (1,1): from the right (found first, as the right
        // neighbour is tried before the left one) and from the left.
        HintCase{"EqualMatchesKeepTheFirstFound",
                 {"P W B Y",
                  "Y G P W",
                  "G B G B",
                  "Y G B W"},
                 {{0, 1}, {1, 2}, {2, 1}}},
        HintCase{"CrossingLinesCountTogether",
                 {"W Y R Y",
                  "P B R B",
                  "R R G R",
                  "Y W P W"},
                 {{1, 0}, {1, 1}, {2, 2}, {3, 2}, {1, 3}}},
        // The colour bomb and the iced fish would only swap back.
        HintCase{"ColourBombWithIcedFishIsNoCombination",
                 {"G3 R7 Y P",
                  "Shell G R Y",
                  "Y W G B",
                  "W P B W"},
                 {}},
        HintCase{"WallBlocksTheOnlyMove",
                 {"G B Y P",
                  "B G R+Line_Bottom Y",
                  "R R G B",
                  "Y P B W"},
                 {}}),
    [](const ::testing::TestParamInfo<HintCase>& info) { return std::string(info.param.name); });

// One move: (1,2) up to (2,2) lines up the reds of row 1.
const std::vector<std::string> kOneMove = {
    "G B Y P",
    "B G R Y",
    "R R G B",
    "Y P B W"};

struct PraiseCase {
    int combos;
    const char* sound;  // empty: no praise
    const char* word;
};

class Praise : public MoveTest, public ::testing::WithParamInterface<PraiseCase> {};

TEST_P(Praise, FollowsTheComboCount) {
    const PraiseCase& c = GetParam();
    ASSERT_NE(play(kOneMove), nullptr);
    scene->move.comboCount = c.combos;
    scene->move.busy = true;
    scene->autoTipsCheck();
    EXPECT_FALSE(scene->move.busy);
    EXPECT_EQ(scene->move.comboCount, 0);
    auto* word = scene->getChildByName<engine::Sprite*>(GameScene::kPraiseName);
    const std::vector<std::string> words = {"v_good", "v_great", "v_excellent", "v_amazing", "v_unbelievable"};
    int praised = 0;
    for (const std::string& w : words) praised += played(w);
    if (std::string(c.sound).empty()) {
        EXPECT_EQ(word, nullptr);
        EXPECT_EQ(praised, 0);
        return;
    }
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(word->getRequestedName(), c.word);
    EXPECT_EQ(played(c.sound), 1);
    EXPECT_EQ(praised, 1);
    frames(60);  // the word has played out
    EXPECT_EQ(scene->getChildByName(GameScene::kPraiseName), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Combos, Praise,
                         ::testing::Values(PraiseCase{2, "", ""}, PraiseCase{3, "v_good", "game-word-good.png"},
                                           PraiseCase{4, "v_good", "game-word-good.png"},
                                           PraiseCase{5, "v_great", "game-word-great.png"},
                                           PraiseCase{8, "v_excellent", "game-word-ex.png"},
                                           PraiseCase{9, "v_amazing", "game-word-am.png"},
                                           PraiseCase{10, "v_amazing", "game-word-am.png"},
                                           PraiseCase{11, "v_unbelievable", "game-word-un.png"},
                                           PraiseCase{25, "v_unbelievable", "game-word-un.png"}));

TEST_F(MoveTest, NewPraiseReplacesTheWordStillShown) {
    ASSERT_NE(play(kOneMove), nullptr);
    scene->move.comboCount = 3;
    scene->autoTipsCheck();
    scene->move.comboCount = 11;
    scene->autoTipsCheck();
    int words = 0;
    for (engine::Node* child : scene->getChildren()) words += child->getName() == GameScene::kPraiseName;
    EXPECT_EQ(words, 1);
    EXPECT_EQ(scene->getChildByName<engine::Sprite*>(GameScene::kPraiseName)->getRequestedName(), "game-word-un.png");
}

int promptsShown(const GameScene& scene) {
    int count = 0;
    for (engine::Node* child : scene.layers.boardLayer->getChildren())
        if (auto* sprite = dynamic_cast<engine::Sprite*>(child); sprite && sprite->getRequestedName() == "game-fish-prompt.png")
            ++count;
    return count;
}

TEST_F(MoveTest, HintRepeatsEveryFiveSecondsUntilTheNextSwap) {
    ASSERT_NE(play(kOneMove), nullptr);
    scene->autoTipsCheck();
    const std::set<int> expected = {at(1, 0), at(1, 1), at(2, 2)};
    EXPECT_EQ(std::set<int>(scene->move.hintSet.begin(), scene->move.hintSet.end()), expected);
    frames(290);
    EXPECT_EQ(promptsShown(*scene), 0);
    frames(15);
    EXPECT_EQ(promptsShown(*scene), 3);
    EXPECT_EQ(played("tips"), 1);
    frames(60);  // two pulses of half a second, then gone
    EXPECT_EQ(promptsShown(*scene), 0);

    scene->move.busy = true;  // a busy board shows nothing
    frames(300);
    EXPECT_EQ(promptsShown(*scene), 0);
    EXPECT_EQ(played("tips"), 1);
    scene->move.busy = false;
    frames(300);
    EXPECT_EQ(played("tips"), 2);

    swap(1, 2, 2, 2);
    frames(11);  // landed: the move counts
    EXPECT_FALSE(scene->isScheduled(GameScene::kAutoTipsKey));
}

std::string toastText(const GameScene& scene) {
    engine::Node* layer = scene.getChildByName(AssistantUtils::kMsgBoxName);
    engine::Node* box = layer ? layer->getChildByName(AssistantUtils::kMsgBoxName) : nullptr;
    if (box == nullptr) return "";
    for (engine::Node* child : box->getChildren())
        if (auto* label = dynamic_cast<engine::Label*>(child)) return label->getString();
    return "";
}

TEST_F(MoveTest, BoardThatCannotBeReshuffledEndsTheLevel) {
    // Two fish of every colour: no line can ever be laid out.
    ASSERT_NE(start({"R G B Y", "P W R G", "B Y P W"}), nullptr);
    const std::vector<Piece> before = snapshot();
    scene->move.busy = true;
    scene->autoTipsCheck();
    EXPECT_EQ(toastText(*scene), VeskoLibrary::LocalLanguage::localizedString("CannotRefreshOver"));
    EXPECT_EQ(snapshot(), before);
    frames(170);
    EXPECT_EQ(played("fail"), 0);
    EXPECT_EQ(scene->flow.levelOutcome, GameScene::LevelOutcome::None);
    frames(15);
    EXPECT_EQ(played("fail"), 1);
    EXPECT_EQ(scene->flow.levelOutcome, GameScene::LevelOutcome::OutOfMoves);
    EXPECT_TRUE(scene->move.busy);
    EXPECT_EQ(played("p_shuffle"), 0);
}

// Reshuffles whose every choice is forced (one kind with three pieces, one
// window, at most one piece left to shuffle), so the arrangement follows from
// the fill alone: the window's i-th cell takes the piece of the kind's i-th
// listed cell, then the first other-kind neighbour of the window breaks the line.
struct FillCase {
    const char* name;
    std::vector<std::string> board;  // top row first
    std::vector<std::string> after;
};

void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class ReshuffleFill : public MoveTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(ReshuffleFill, LaysTheKindOutAsListed) {
    const FillCase& c = GetParam();
    ASSERT_NE(start(c.board), nullptr);
    scene->blockRefresh(false);
    EXPECT_EQ(board(), c.after);
    EXPECT_FALSE(scene->findHintSet().empty()) << "one swap lines the kind up again";
}

INSTANTIATE_TEST_SUITE_P(
    Board, ReshuffleFill,
    ::testing::Values(
        // Reds listed at (0,0), (1,0), (1,2); window (0,2), (0,1), (0,0). The
        // window's first cell takes the red of (0,0), whose blue then goes to
        // (1,2) for the window's last cell; the blue above the window breaks it.
        FillCase{"HorizontalWindowFetchesFromItsOwnCell",
                 {"R Shell R Shell",
                  "R G B Shell"},
                 {"G k18 R k18",
                  "R R B k18"}},
        // Reds listed at (0,0), (0,1), (2,1); window (2,0), (1,0), (0,0).
        FillCase{"VerticalWindow",
                 {"B R",
                  "G Shell",
                  "R R"},
                 {"B R",
                  "R k18",
                  "R G"}},
        // Reds listed at (0,0), (0,2), (1,0): the window's middle cell would
        // give the red of (0,2) back for the green and leave two reds and a
        // green, which no swap lines up. The reds already in the window stay
        // and the green fetches the red from outside.
        FillCase{"FillThatWouldLeaveNoMoveKeepsTheKindInTheWindow",
                 {"R Shell B Shell",
                  "R G R Shell"},
                 {"G k18 R k18",
                  "R R B k18"}}),
    [](const ::testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

// No move: three reds that no swap lines up, two of every other colour, and
// shells that no reshuffle moves.
const std::vector<std::string> kNoMove = {
    "R G B Y",
    "P W Shell G",
    "B R Y Shell",
    "W P Shell R"};

std::set<int> redCells(const GameScene& scene) {
    std::set<int> cells;
    for (const GameScene::Block& block : scene.board.blocks)
        if (block.element != nullptr && block.element->getElementType() == FishRed) cells.insert(block.index);
    return cells;
}

class Reshuffle : public MoveTest, public ::testing::WithParamInterface<uint32_t> {
protected:
    void SetUp() override {
        MoveTest::SetUp();
        engine::seams::useSeededRandomDevice(GetParam());
    }
};

TEST_P(Reshuffle, LeavesExactlyOneSwapThatRestoresTheLine) {
    ASSERT_NE(start(kNoMove), nullptr);
    ASSERT_TRUE(scene->findHintSet().empty());
    std::vector<GameElement*> shells;
    for (int cell : {at(2, 2), at(1, 3), at(0, 2)}) shells.push_back(scene->board.blocks[cell].element);

    scene->move.busy = true;
    scene->autoTipsCheck();  // no move: reshuffles, with the message
    EXPECT_EQ(toastText(*scene), VeskoLibrary::LocalLanguage::localizedString("NeedRefresh"));
    EXPECT_EQ(played("p_shuffle"), 1);
    ASSERT_TRUE(settle());

    // Nothing lines up yet, and the only move is the reds'.
    EXPECT_TRUE(scene->findMatchGroups().empty());
    const std::unordered_set<int> hint = scene->findHintSet();
    const std::set<int> reds = redCells(*scene);
    EXPECT_EQ(std::set<int>(hint.begin(), hint.end()), reds);
    ASSERT_EQ(reds.size(), 3u);
    int index = 0;
    for (int cell : {at(2, 2), at(1, 3), at(0, 2)}) EXPECT_EQ(scene->board.blocks[cell].element, shells[index++]);
    for (const GameScene::Block& block : scene->board.blocks) {
        if (block.element == nullptr) continue;
        EXPECT_EQ(block.element->getPosition(), block.position) << "cell " << block.index;
    }

    // Two reds stand in line; the third is next to the gap and one swap fills it.
    int moved = -1;
    int gap = -1;
    for (int red : reds) {
        for (int other : reds) {
            if (other == red) continue;
            const int w = width();
            for (int n : {red - 1, red + 1, red - w, red + w}) {
                if (n < 0 || n >= static_cast<int>(scene->board.blocks.size()) || reds.count(n)) continue;
                if ((n == red - 1 || n == red + 1) && n / w != red / w) continue;
                // Would the red at `red` standing at `n` line up with the other two?
                std::vector<int> line;
                for (int r : reds) line.push_back(r == red ? n : r);
                std::sort(line.begin(), line.end());
                const bool row = line[0] / w == line[2] / w && line[1] == line[0] + 1 && line[2] == line[1] + 1;
                const bool col = line[1] == line[0] + w && line[2] == line[1] + w;
                if (row || col) {
                    moved = red;
                    gap = n;
                }
            }
        }
    }
    ASSERT_GE(moved, 0);
    EXPECT_FALSE(scene->move.busy);
    frames(90);  // the message has gone
    EXPECT_EQ(toastText(*scene), "");
    events()->handleTouchBegin(5.f, 5.f);  // the introduction goes; play begins
    events()->handleTouchEnd(5.f, 5.f);
    ASSERT_TRUE(settle());
    ASSERT_EQ(redCells(*scene), reds);
    const int w = width();
    swap(moved / w, moved % w, gap / w, gap % w);
    ASSERT_TRUE(settle());
    EXPECT_EQ(realized(FishRed), 3);
}

INSTANTIATE_TEST_SUITE_P(Seeds, Reshuffle, ::testing::Values(1u, 2u, 3u, 7u, 12345u, 99999u));

TEST_F(MoveTest, BinomialDrawStaysInRangeAndCentresOnHalfTheTrials) {
    ASSERT_NE(play(kOneMove), nullptr);
    long total = 0;
    int lowest = 1000;
    int highest = -1;
    for (int i = 0; i < 4000; ++i) {
        const int v = scene->binomialDraw(10);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
        total += v;
    }
    EXPECT_GE(lowest, 0);
    EXPECT_LE(highest, 10);
    EXPECT_LT(lowest, 2);  // both tails are reached
    EXPECT_GT(highest, 8);
    EXPECT_NEAR(static_cast<double>(total) / 4000.0, 5.0, 0.15);
    EXPECT_EQ(scene->binomialDraw(0), 0);
}

}  // namespace
}  // namespace input_test
