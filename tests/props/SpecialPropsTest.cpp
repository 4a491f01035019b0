// The special props at level start: each one's effect on a board that has its
// kind, the animation alone on a board without it, and the hand-over to play.
#include <functional>

#include "props/PropsFixture.h"

namespace props_test {
namespace {

// Above the prop's row: a move in the top row and a row that lines up with nothing.
std::vector<std::string> withRow(const std::string& row) { return {"R R G R B", "G B Y P W", row}; }

// One prop with a board that has its kind. The targets go into the level's "Target" property, and
// the check holds the expectations that belong to this prop alone.
struct EffectCase {
    const char* word;
    const char* sound;
    const char* row;  // the bottom row
    const char* targets;
    std::function<void(PropsTest&)> check;
};

// The checks are plain lambdas, not members of the fixture, so what they call has to be public.
// The using lines lift the inherited helpers to public for them.
class SpecialPropEffect : public PropsTest, public ::testing::WithParamInterface<EffectCase> {
public:
    // Row 0 is the bottom row, the last string of the board, so the column alone picks a piece of
    // the case's row.
    Piece at0(int col) const { return pieceAt(0, col); }
    int tagAt(int col) const { return piece(0, col)->getTag(); }
    // Counts layers over the whole board, not the main pieces of the cells. Each comparison adds 1
    // or 0.
    int layersOfKind(ElementType kind) const {
        int n = 0;
        for (const GameScene::Block& b : scene->board.blocks)
            for (GameElement* layer : b.subElements) n += layer->getElementType() == kind;
        return n;
    }
    using PropsTest::countPieces;
    using PropsTest::layersAt;
    using PropsTest::realized;
};

TEST_P(SpecialPropEffect, ActsOnItsKindThenPlayBegins) {
    const EffectCase& c = GetParam();
    std::map<std::string, std::string> properties;
    // Without targets the property is left out, not set to an empty string. The three cases that
    // name a target are those whose checks read realized counts.
    if (*c.targets != '\0') properties["Target"] = c.targets;
    // The third argument says whether the prop was taken on the start panel; with false the same
    // board starts without the prop acting.
    ASSERT_NE(startWithProp(withRow(c.row), c.word, true, properties), nullptr);
    EXPECT_TRUE(sawOverlay);
    // The layer pointer must be cleared again by the time the introduction is up.
    EXPECT_EQ(scene->props.specialPropsLayer, nullptr);
    EXPECT_EQ(count(sounds(), c.sound), 1);
    // The check runs before beginPlay, so what it finds was done before play began.
    c.check(*this);
    ASSERT_TRUE(beginPlay());
    EXPECT_FALSE(scene->move.busy);
    EXPECT_EQ(scene->checkBoardInvariants(), "");
}

// The checks read the board the moment the introduction comes up.
INSTANTIATE_TEST_SUITE_P(
    Props, SpecialPropEffect,
    ::testing::Values(
        EffectCase{"Defibrillator", "sp_hammer", "H0 H1 H2 Y P", "",
                   [](PropsTest& t) {
                       // The cast holds because the test body hands over itself, and its class
                       // derives from SpecialPropEffect. The other checks rely on the same.
                       auto& e = static_cast<SpecialPropEffect&>(t);
                       // The status goes up by one and stops at 2: 0 becomes 1, 1 becomes 2, and
                       // the hedgehog that starts at 2 stays there.
                       EXPECT_EQ(e.at0(0), (Piece{Hedgehog, 1}));
                       EXPECT_EQ(e.at0(1), (Piece{Hedgehog, 2}));
                       EXPECT_EQ(e.at0(2), (Piece{Hedgehog, 2}));
                   }},
        EffectCase{"Sonar", "sp_cleaner", "R8 G8 B Y8 P", "",
                   [](PropsTest& t) {
                       auto& e = static_cast<SpecialPropEffect&>(t);
                       // The fish written with 8 must come back to status 0, and the plain ones
                       // between them must still be at 0, so one expectation fits the whole row.
                       for (int col = 0; col < 5; ++col) EXPECT_EQ(e.at0(col).status, 0) << col;
                   }},
        EffectCase{"Depressant", "sp_depressant", "R5 G5 B Y5 P8", "",
                   [](PropsTest& t) {
                       auto& e = static_cast<SpecialPropEffect&>(t);
                       // The three fish with status 5 turn plain and keep their colour. The purple
                       // one has status 8 and must keep it.
                       EXPECT_EQ(e.at0(0), (Piece{FishRed, 0}));
                       EXPECT_EQ(e.at0(1), (Piece{FishGreen, 0}));
                       EXPECT_EQ(e.at0(3), (Piece{FishYellow, 0}));
                       EXPECT_EQ(e.at0(4), (Piece{FishPurple, 8})) << "only sad fish cheer up";
                   }},
        EffectCase{"Torch", "sp_torch", "R+IceBlock_5 G+IceBlock_4 IceBlock_2 Y+IceBlock_3+IceBlock_4 P", "IceBlock:9",
                   [](PropsTest& t) {
                       auto& e = static_cast<SpecialPropEffect&>(t);
                       // A layer written IceBlock_n reads back as status 5 - n. IceBlock_5 is
                       // status 0 and vanishes, IceBlock_4 goes from 1 to 0. In column 3 the first
                       // layer goes from 2 to 1 while the second keeps its 1.
                       EXPECT_EQ(e.layersAt(0, 0), std::vector<Piece>{});
                       EXPECT_EQ(e.layersAt(0, 1), (std::vector<Piece>{{IceBlock, 0}}));
                       // Only the first ice layer of a cell thaws.
                       EXPECT_EQ(e.layersAt(0, 3), (std::vector<Piece>{{IceBlock, 1}, {IceBlock, 1}}));
                       EXPECT_NE(e.at0(2), (Piece{IceBlock, 3})) << "the ice block is hit";
                       // A lower bound: the layer that vanished in column 0 has to count, and the
                       // check leaves open whether more does.
                       EXPECT_GE(e.realized(IceBlock), 1);
                   }},
        EffectCase{"Hammer", "sp_watering", "HermitCrab_0 HermitCrab_1 B Y P", "",
                   [](PropsTest& t) {
                       auto& e = static_cast<SpecialPropEffect&>(t);
                       // Each crab moves on by one status: 0 becomes 1 and 1 becomes 2.
                       EXPECT_EQ(e.at0(0), (Piece{HermitCrab, 1}));
                       EXPECT_EQ(e.at0(1), (Piece{HermitCrab, 2}));
                   }},
        EffectCase{"Incubator", "sp_incubator", "TortoiseEgg_0 TortoiseEgg_1 B Y P", "",
                   [](PropsTest& t) {
                       auto& e = static_cast<SpecialPropEffect&>(t);
                       // Eggs move on in the same way, one status for each egg.
                       EXPECT_EQ(e.at0(0), (Piece{TortoiseEgg, 1}));
                       EXPECT_EQ(e.at0(1), (Piece{TortoiseEgg, 2}));
                   }},
        EffectCase{"Shovel", "sp_shovel", "R+SeaGrass G+SeaGrass B Y P+IceBlock_5", "",
                   [](PropsTest& t) {
                       auto& e = static_cast<SpecialPropEffect&>(t);
                       // The grass must be gone from the whole board, while the one ice layer, on
                       // the purple fish, stays. The red fish under the grass is left as it was.
                       EXPECT_EQ(e.layersOfKind(SeaGrass), 0);
                       EXPECT_EQ(e.layersOfKind(IceBlock), 1);
                       EXPECT_EQ(e.at0(0), (Piece{FishRed, 0}));
                   }},
        EffectCase{"Somnifacient", "sp_somnifacient", "Shark Octopus B Y P", "",
                   [](PropsTest& t) {
                       auto& e = static_cast<SpecialPropEffect&>(t);
                       EXPECT_EQ(e.at0(0), (Piece{Shark, 1}));
                       EXPECT_EQ(e.at0(1), (Piece{Octopus, 1}));
                       // A Piece compares type and status, so the tag has to be read from the
                       // element itself.
                       EXPECT_EQ(e.tagAt(0), 4);
                       EXPECT_EQ(e.tagAt(1), 4);
                   }},
        EffectCase{"Spongia", "sp_insecticide", "Jellyfish JellyfishPink JellyfishColor Y P", "Jellyfish:9",
                   [](PropsTest& t) {
                       auto& e = static_cast<SpecialPropEffect&>(t);
                       // The plain jellyfish leaves the board and counts towards the target. The
                       // pink and the coloured one stay in their cells with status 1.
                       EXPECT_EQ(e.countPieces(Jellyfish), 0);
                       EXPECT_EQ(e.realized(Jellyfish), 1);
                       EXPECT_EQ(e.at0(1), (Piece{JellyfishPink, 1}));
                       EXPECT_EQ(e.at0(2), (Piece{JellyfishColor, 1}));
                   }},
        EffectCase{"Sucker", "sp_sucker", "Venom Venom B Y P", "Venom:9",
                   [](PropsTest& t) {
                       auto& e = static_cast<SpecialPropEffect&>(t);
                       // Both venoms are removed, and both count towards the target: none left,
                       // two realized.
                       EXPECT_EQ(e.countPieces(Venom), 0);
                       EXPECT_EQ(e.realized(Venom), 2);
                   }},
        EffectCase{"Weeder", "sp_weeder", "SnailWayBegin+SnailWay SnailWay SnailWayEnd Y P", "",
                   [](PropsTest& t) {
                       auto& e = static_cast<SpecialPropEffect&>(t);
                       // The row's text names only the way. The cell where it begins must hold a
                       // snail, and after the prop its status is 1.
                       EXPECT_EQ(e.at0(0), (Piece{Snail, 1}));
                   }}),
    [](const ::testing::TestParamInfo<EffectCase>& info) { return std::string(info.param.word); });

// Pairs a prop with the sound of its animation, for the tests that walk through the special props
// without looking at their effects.
struct PropWord {
    const char* word;
    const char* sound;
};

// Holds the eleven props of the effect cases and Psychedelic, whose effect has a test of its own
// below.
constexpr PropWord kProps[] = {
    {"Defibrillator", "sp_hammer"},    {"Sonar", "sp_cleaner"},         {"Depressant", "sp_depressant"},
    {"Torch", "sp_torch"},             {"Hammer", "sp_watering"},       {"Incubator", "sp_incubator"},
    {"Shovel", "sp_shovel"},           {"Somnifacient", "sp_somnifacient"}, {"Spongia", "sp_insecticide"},
    {"Psychedelic", "sp_psychedelic"}, {"Sucker", "sp_sucker"},         {"Weeder", "sp_weeder"},
};

// Sad fish only: nothing any special prop acts on.
const std::vector<std::string> kNothingToActOn = {"R5 R5 G5 R5 B5", "G5 B5 Y5 P5 W5", "Y5 P5 W5 G5 B5"};

TEST_F(PropsTest, WithoutItsKindAPropOnlyPlaysItsAnimation) {
    // The board is started once with the prop not taken, and its snapshot is the reference. This
    // needs the same rows to give the same board at each start.
    ASSERT_NE(startWithProp(kNothingToActOn, "Depressant", false), nullptr);
    const std::string untouched = snapshot();
    for (const PropWord& prop : kProps) {
        // Depressant is left out because these fish are its kind: it would turn status 5 into 0
        // and change the snapshot.
        if (std::string(prop.word) == "Depressant") continue;
        SCOPED_TRACE(prop.word);
        ASSERT_NE(startWithProp(kNothingToActOn, prop.word), nullptr);
        EXPECT_TRUE(sawOverlay);
        EXPECT_EQ(count(sounds(), prop.sound), 1);
        EXPECT_EQ(snapshot(), untouched);
        EXPECT_EQ(scene->props.specialPropsLayer, nullptr);
    }
}

TEST_F(PropsTest, APropNotTakenOnTheStartPanelDoesNothing) {
    // The row has pieces that several props act on: a hedgehog for Defibrillator, R8 for Sonar, R5
    // for Depressant, a shark for Somnifacient and a venom for Sucker.
    const std::vector<std::string> board = withRow("H0 R8 R5 Shark Venom");
    ASSERT_NE(startWithProp(board, "Defibrillator", false), nullptr);
    EXPECT_EQ(scene->props.levelProp, PropsType::None);
    EXPECT_FALSE(sawOverlay);
    EXPECT_EQ(pieceAt(0, 0), (Piece{Hedgehog, 0}));
    for (const PropWord& prop : kProps) EXPECT_EQ(count(sounds(), prop.sound), 0) << prop.word;
    ASSERT_TRUE(beginPlay());
    EXPECT_FALSE(scene->move.busy);
}

TEST_F(PropsTest, TheSequenceHoldsTheBoardUntilItHandsOver) {
    // Uses launch directly, because the test has to look at the scene while the sequence still
    // holds it. Here the board is busy; after beginPlay it no longer is.
    ASSERT_NE(launch(withRow("H0 R G B Y"), {{"Props", "Defibrillator"}}, true), nullptr);
    EXPECT_EQ(scene->props.levelProp, PropsType::Defibrillator);
    EXPECT_TRUE(scene->move.busy);
    ASSERT_TRUE(beginPlay());
    EXPECT_FALSE(scene->move.busy);
    EXPECT_EQ(count(sounds(), "sp_hammer"), 1);
    // Once per scene: asked again, it goes straight on.
    bool continued = false;
    // The flag is read right after the call, so the callback has to run before runSpecialProps
    // returns, with no frame in between.
    scene->runSpecialProps([&continued] { continued = true; });
    EXPECT_TRUE(continued);
    // The sound counted above is no longer in the list, so zero means that the second call played
    // nothing.
    EXPECT_EQ(count(sounds(), "sp_hammer"), 0);
}

// A board and the number of its cells that must turn white.
struct PsychedelicCase {
    std::vector<std::string> board;
    int changed;
};

class Psychedelic : public PropsTest, public ::testing::WithParamInterface<PsychedelicCase> {};

TEST_P(Psychedelic, TurnsUpToTenPlainFishWhite) {
    const PsychedelicCase& c = GetParam();
    // The first start, without the prop, records what each cell held. The second start must deal
    // the same board, or the comparison cell by cell means nothing.
    ASSERT_NE(startWithProp(c.board, "Psychedelic", false), nullptr);
    std::vector<Piece> before;
    for (const GameScene::Block& b : scene->board.blocks) before.push_back(board_test::mainOf(b));

    ASSERT_NE(startWithProp(c.board, "Psychedelic"), nullptr);
    frames(30);  // the flashes end
    int white = 0;
    for (const GameScene::Block& b : scene->board.blocks) {
        const Piece now = board_test::mainOf(b);
        // The old pieces were stored in the order of the blocks and are looked up by index, so the
        // two orders must agree. A fish that was white and plain from the start would not show up
        // as changed, which is why neither board contains a W.
        if (now != before[b.index]) {
            EXPECT_EQ(now, (Piece{FishWhite, 0})) << "cell " << b.index;
            // A changed cell must have held a fish of status 0; the sad ones may not be picked.
            EXPECT_EQ(before[b.index].status, 0) << "cell " << b.index;
            ++white;
        }
        if (b.element != nullptr) {
            EXPECT_TRUE(b.element->isVisible());
        }
    }
    EXPECT_EQ(white, c.changed);
    int pieces = 0;
    // Counts the elements still attached to the layer, not those the board knows. A replaced fish
    // that was never removed would make the sum one too high.
    for (engine::Node* child : scene->layers.elementLayer->getChildren()) pieces += dynamic_cast<GameElement*>(child) != nullptr;
    EXPECT_EQ(pieces, static_cast<int>(scene->board.blocks.size())) << "the old fish are gone";
    EXPECT_EQ(scene->checkBoardInvariants(), "");
}

// The first board has 25 plain fish, so the limit of ten decides. The second has four, the R G B Y
// of its top row, and they all turn white.
INSTANTIATE_TEST_SUITE_P(Props, Psychedelic,
                         ::testing::Values(PsychedelicCase{{"R G B Y P", "G B Y P R", "B Y P R G", "Y P R G B",
                                                            "P R G B Y"},
                                                           10},
                                           PsychedelicCase{{"R G B Y P5", "G5 B5 Y5 P5 R5", "B5 Y5 P5 R5 G5"}, 4}));

}  // namespace
}  // namespace props_test
