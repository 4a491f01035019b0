// The board check finds each kind of broken model it is there to catch.
#include "board/hits/HitsFixture.h"

using namespace board_test;

struct Corruption {
    const char* name;
    std::function<void(GameScene&)> apply;
    // Matched as a substring, because one corruption can break several rules: PieceInTwoCells also
    // leaves the piece that stood in cell 0 without a cell.
    const char* expected;  // part of the report
};

class BoardInvariants : public HitsTest, public ::testing::WithParamInterface<Corruption> {};

TEST_P(BoardInvariants, AreReported) {
    // Cells count from the left of the bottom row, which is the last string: 0 to 2 are the lower
    // row, 3 and 4 the upper fish, 5 the hole. The indices in the corruptions below rest on this
    // layout, as does the sub-element they take from cell 1.
    ASSERT_NE(start(levelMap({"FishRed FishGreen .", "FishBlue IceBlock_4+FishRed FishGreen"})), nullptr);
    // The untouched board must report nothing, or the text found later might not come from the
    // corruption.
    ASSERT_EQ(scene->checkBoardInvariants(), "");
    GetParam().apply(*scene);
    EXPECT_NE(scene->checkBoardInvariants().find(GetParam().expected), std::string::npos)
        << scene->checkBoardInvariants();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BoardInvariants,
    ::testing::Values(
        Corruption{"PieceInTwoCells", [](GameScene& s) { s.board.blocks[0].element = s.board.blocks[1].element; },
                   "also in cell 0"},
        Corruption{"PieceInNoCell", [](GameScene& s) { s.board.blocks[0].element = nullptr; }, "belongs to no cell"},
        Corruption{"PieceInAHole",
                   [](GameScene& s) {
                       s.board.blocks[5].element = s.board.blocks[2].element;
                       // Emptying cell 2 leaves the piece in one cell only, so the hole is what is
                       // wrong and not a piece held twice.
                       s.board.blocks[2].element = nullptr;
                   },
                   "a hole holds a piece"},
        Corruption{"PieceOffItsCell", [](GameScene& s) { s.board.blocks[3].element->setPositionX(0.f); },
                   "stands elsewhere"},
        Corruption{"PieceOffTheElementLayer",
                   [](GameScene& s) {
                       GameElement* fish = s.board.blocks[3].element;
                       // The extra reference keeps the fish alive between its two parents; release
                       // gives it back once topLayer holds the fish. Cell 3 still points to it
                       // throughout.
                       fish->retain();
                       fish->removeFromParent();
                       s.layers.topLayer->addChild(fish);
                       fish->release();
                   },
                   "not on the element layer"},
        Corruption{"LayerInTwoCells", [](GameScene& s) { s.board.blocks[0].subElements.push_back(s.board.blocks[1].subElements[0]); },
                   "also belongs to cell"},
        Corruption{"IceBlockAsALayer", [](GameScene& s) { s.board.blocks[1].subElements[0]->setElementStatus(4, false, 0); },
                   "ice block stands as a layer"}),
    [](const auto& info) { return std::string(info.param.name); });
