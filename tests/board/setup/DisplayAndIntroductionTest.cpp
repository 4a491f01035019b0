// The board on screen, and the introduction of new kinds that leads to the
// first move.
#include <algorithm>

#include "board/setup/BoardTestUtil.h"
#include "engine/events/EventDispatcher.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/LayerColor.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/ui/ScrollView.h"
#include "player/CourseUtils.h"

using namespace board_test;

// The grid puts two layouts together: the first string is row 1, the second row 0, and each cell
// carries a different cover or ground kind. Three lists decide what is drawn over what: the
// container's children in order, then each layer's own z orders. The last cell, a dot, is a hole,
// which is why seven tiles are expected from eight cells.
TEST(BoardDisplay, LayersAndDrawingOrders) {
    Sandbox sandbox;
    GameScene* scene = load(sandbox, basicMap({
                                         "IceBlock_5+FishRed SnailWayBegin Coral+FishRed DoorClose+FishRed",
                                         "ElectricEelHouse+FishRed SeaGrass+FishRed SnowBlock+FishRed .",
                                     }));
    ASSERT_NE(scene, nullptr);
    const engine::Size size = scene->getContentSize();
    ASSERT_EQ(size.width, 1080.f);
    // Four columns by two rows at 120 a cell give 480 x 240, so the centre is (240, 120). The
    // container stands in the middle of the 1080 wide scene, at 540.
    EXPECT_EQ(scene->layers.boardContainer->getContentSize(), engine::Size(480.f, 240.f));
    EXPECT_FLOAT_EQ(scene->layers.boardContainer->getScale(), 1.f);
    EXPECT_EQ(scene->layers.boardContainer->getBoundingBox().getMidX(), 540.f);
    EXPECT_EQ(scene->board.boardCenter, engine::Vec2(240.f, 120.f));
    EXPECT_EQ(scene->layers.boardContainer->getChildren(),
              (std::vector<engine::Node*>{scene->layers.boardLayer, scene->layers.elementLayer, scene->layers.topLayer}));

    // Each case names a cell, the index in its list of sub-elements, and where that piece must
    // hang. The trail start is the one cell here checked at two indexes: the marker at 0 with
    // order 2 and the trail piece at 1 with order -2.
    const struct {
        int row, col;
        std::size_t layer;
        engine::Node* parent;
        int order;
    } cases[] = {
        {1, 0, 0, scene->layers.boardLayer, 1},   // ice
        {1, 1, 0, scene->layers.boardLayer, 2},   // trail start
        {1, 1, 1, scene->layers.boardLayer, -2},  // its trail piece
        {1, 2, 0, scene->layers.boardLayer, -1},  // coral
        {1, 3, 0, scene->layers.topLayer, 0},     // door
        {0, 0, 0, scene->layers.boardLayer, -2},  // eel house
        {0, 1, 0, scene->layers.topLayer, 0},     // sea grass
        {0, 2, 0, scene->layers.boardLayer, 0},   // snow
    };
    for (const auto& c : cases) {
        const GameElement* layer = cell(*scene, c.row, c.col).subElements.at(c.layer);
        EXPECT_EQ(layer->getParent(), c.parent) << c.row << "," << c.col;
        EXPECT_EQ(layer->getLocalZOrder(), c.order) << c.row << "," << c.col;
        // The position is compared with the cell's own, whichever layer is the parent, so a piece
        // can be placed in boardLayer or topLayer with the same coordinates.
        EXPECT_EQ(layer->getPosition(), cell(*scene, c.row, c.col).position);
    }
    // Plain tiles share boardLayer with ice, trails and eel houses, so they are picked out as
    // sprites that are not game elements and that asked for the tile image.
    int tiles = 0;
    for (engine::Node* child : scene->layers.boardLayer->getChildren()) {
        auto* sprite = dynamic_cast<engine::Sprite*>(child);
        if (sprite != nullptr && dynamic_cast<GameElement*>(child) == nullptr &&
            sprite->getRequestedName() == "game-block.png") {
            ++tiles;
            // -2 is the lowest order among the pieces checked above (trail piece and eel house),
            // so a tile must stay strictly below it to be drawn under them.
            EXPECT_LT(sprite->getLocalZOrder(), -2);
        }
    }
    EXPECT_EQ(tiles, 7);
    // Fish live in elementLayer, between the other two layers: ice and snow show beneath a fish,
    // while a door or sea grass covers it. Cells without a fish, such as the hole, hold a null
    // element.
    for (const auto& block : scene->board.blocks) {
        if (block.element != nullptr) {
            EXPECT_EQ(block.element->getParent(), scene->layers.elementLayer);
        }
    }
}

TEST(BoardDisplay, WideScreensScaleTheBoard) {
    Headless::Options options;
    for (float frameWidth : {1400.f, 1800.f}) {
        Sandbox sandbox;
        // The frame size has to be set before load, because the scale and position checked below
        // are those the set-up leaves behind.
        engine::Director::getInstance()->setFrameSize(frameWidth, 2338.f);
        GameScene* scene = load(sandbox, basicMap({"FishRed FishGreen"}));
        ASSERT_NE(scene, nullptr);
        const float width = scene->getContentSize().width;
        // The scale follows the scene's width up to 1315 and then stops: at 1315 or wider it is
        // 1315 / 1080, about 1.218. The centre still follows the full width, so a capped board
        // stays in the middle.
        EXPECT_FLOAT_EQ(scene->layers.boardContainer->getScale(), std::min(width, 1315.f) / 1080.f);
        EXPECT_FLOAT_EQ(scene->layers.boardContainer->getBoundingBox().getMidX(), width / 2);
    }
}

namespace {

// Runs the scene and returns once its start sequence has begun.
void run(GameScene* scene) {
    engine::Director::getInstance()->runWithScene(scene);
    board_test::runUntilIntroduction(scene);
}

}  // namespace

TEST(Introduction, NewKindsAreShownOnceAndATouchStartsPlay) {
    Sandbox sandbox;
    const LevelMap map = basicMap({"Line_Right+FishRed IceBlock_1 SadFish SnailWayBegin IceBlock_5+FishRed"});
    GameScene* scene = load(sandbox, map);
    ASSERT_NE(scene, nullptr);
    // In reading order; trail markers and random fish are never introduced.
    std::vector<std::pair<int, int>> listed;
    // load has already filled the list, so it can be read before the scene runs. Copying it into
    // pairs lets it be compared with a literal.
    for (const auto& entry : scene->courseElements) listed.emplace_back(entry.kind, entry.status);
    // An entry is a kind together with its status: IceBlock_1 gives status 4 and IceBlock_5 status
    // 0, so ice is listed twice. The second red fish repeats {FishRed, 0} and adds nothing.
    EXPECT_EQ(listed, (std::vector<std::pair<int, int>>{{Line, 1}, {FishRed, 0}, {IceBlock, 4}, {SadFish, 0},
                                                        {IceBlock, 0}}));

    run(scene);
    ASSERT_NE(scene->introductionLayer, nullptr);
    EXPECT_FALSE(scene->flow.playReady);
    EXPECT_EQ(scene->introductionLayer->getParent(), scene);
    EXPECT_EQ(scene->introductionLayer->getLocalZOrder(), 999);
    // 153 of 255 is 60 percent, so the board stays visible through the black.
    EXPECT_EQ(scene->introductionLayer->getOpacity(), 153);
    EXPECT_EQ(scene->introductionLayer->getColor(), engine::Color3B::BLACK);

    // Any touch on the overlay outside the box ends it (the box keeps its own).
    engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
    // The press alone must not start play; the overlay goes when the touch is released.
    events->handleTouchBegin(540.f, 40.f);
    EXPECT_FALSE(scene->flow.playReady);
    events->handleTouchEnd(540.f, 40.f);
    EXPECT_TRUE(scene->flow.playReady);
    EXPECT_EQ(scene->introductionLayer, nullptr);
    // A null pointer would not show that the overlay left the scene, so the scene's direct
    // children are searched for a colour layer too.
    EXPECT_EQ(std::count_if(scene->getChildren().begin(), scene->getChildren().end(),
                            [](engine::Node* child) { return dynamic_cast<engine::LayerColor*>(child) != nullptr; }),
              0);

    // The same kinds in the next level are not introduced again.
    engine::Director::getInstance()->reset();
    // The sandbox is the same one as for the first load, so the record of what was already shown
    // carries over. A new sandbox here would make the kinds count as new again.
    GameScene* again = load(sandbox, map);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->courseElements.empty());
    // With nothing to introduce, the start sequence reaches play without any touch.
    run(again);
    EXPECT_EQ(again->introductionLayer, nullptr);
    EXPECT_TRUE(again->flow.playReady);
}

TEST(Introduction, RowsSortedByKindAndCentred) {
    Sandbox sandbox;
    GameScene* scene = load(sandbox, basicMap({"Line_Right+FishRed IceBlock_1 SadFish ColorfulFish+FishBlue"}));
    ASSERT_NE(scene, nullptr);
    // The content is built directly, without running the scene, so the positions below are in its
    // own coordinates with the origin in its middle.
    engine::Node* content = scene->createIntroductionContent();
    std::vector<Piece> pieces;
    std::vector<engine::Node*> pieceNodes;
    std::vector<engine::Label*> labels;
    // Splitting the children by type keeps their order, so the piece and the label at the same
    // index belong to one row. GameElement is tried first, and a child of neither type is passed
    // over.
    for (engine::Node* child : content->getChildren()) {
        if (auto* piece = dynamic_cast<GameElement*>(child)) {
            pieces.push_back({piece->getElementType(), piece->getElementStatus()});
            pieceNodes.push_back(piece);
        } else if (auto* label = dynamic_cast<engine::Label*>(child)) {
            labels.push_back(label);
        }
    }
    // By kind: FishRed (1), FishBlue (3), SadFish (7) and ColorfulFish (8) shown
    // as red fish of their status, thick ice (13), the wall line (42).
    EXPECT_EQ(pieces, (std::vector<Piece>{{FishRed, 0}, {FishBlue, 0}, {FishRed, 5}, {FishRed, 6}, {IceBlock, 5},
                                          {Line, 0}}));
    ASSERT_EQ(labels.size(), pieces.size());
    const float width = content->getContentSize().width;
    const float height = content->getContentSize().height;
    // Adds up the row heights for the check after the loop. A row is as tall as its text but at
    // least 120, so six rows of short text come to 720.
    float rows = 0;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(labels[i]->getAnchorPoint(), engine::Vec2::ANCHOR_MIDDLE_LEFT);
        // With a 1080 wide scene the content is 960 wide: the text starts at 150 - 480 = -330 and
        // the piece is centred at 60 - 480 = -420. That leaves the text at most 810 before it has
        // to wrap.
        EXPECT_FLOAT_EQ(labels[i]->getPositionX(), 150.f - width / 2);
        EXPECT_LE(labels[i]->getContentSize().width, width - 150.f + 0.5f);
        rows += std::max(120.f, labels[i]->getContentSize().height);
        // Every piece sits level with its text except the wall line, 60 lower.
        const float drop = pieces[i].type == Line ? 60.f : 0.f;
        EXPECT_FLOAT_EQ(pieceNodes[i]->getPositionX(), 60.f - width / 2);
        EXPECT_FLOAT_EQ(pieceNodes[i]->getPositionY(), labels[i]->getPositionY() - drop);
    }
    // Gaps of 40 stand between rows only, not above the first or below the last: six rows of 120
    // give 720 + 5 * 40 = 920.
    EXPECT_FLOAT_EQ(height, rows + 40.f * (labels.size() - 1));
    // The first row's top edge is at +height / 2.
    EXPECT_FLOAT_EQ(labels.front()->getPositionY() + std::max(120.f, labels.front()->getContentSize().height) / 2,
                    height / 2);
    EXPECT_EQ(width, scene->getContentSize().width - 120.f);
}

namespace {

// Searches depth first, the node itself before its children, and returns the first match or null
// when the name is nowhere in the tree.
engine::Node* findNamed(engine::Node* node, const std::string& name) {
    if (node->getName() == name) return node;
    for (engine::Node* child : node->getChildren())
        if (engine::Node* found = findNamed(child, name)) return found;
    return nullptr;
}

// The rectangle starts at (0, 0) because the transform works from the node's own space. It takes
// in every ancestor's position and scale, so nodes from different parents can be compared.
engine::Rect worldRect(const engine::Node* node) {
    const engine::Size& size = node->getContentSize();
    return node->getNodeToWorldTransform().applyRect(engine::Rect(0.f, 0.f, size.width, size.height));
}

// Shared edges count as inside. The 0.01 of slack absorbs the rounding that the chain of float
// transforms brings in.
bool inside(const engine::Rect& inner, const engine::Rect& outer) {
    constexpr float e = 0.01f;
    return inner.getMinX() >= outer.getMinX() - e && inner.getMaxX() <= outer.getMaxX() + e &&
           inner.getMinY() >= outer.getMinY() - e && inner.getMaxY() <= outer.getMaxY() + e;
}

}  // namespace

TEST(Introduction, TallIntroductionShowsItsRowsInsideItsScrollView) {
    Sandbox sandbox;
    GameScene* scene = load(sandbox, basicMap({"FishRed FishGreen FishBlue Shell Shark",
                                               "SadFish ColorfulFish IceBlock_1 Numismatics CoralSeed"}));
    ASSERT_NE(scene, nullptr);
    // Ten kinds make the content at least 10 * 120 + 9 * 40 = 1560 high, which is what pushes the
    // last rows out of the window further down.
    ASSERT_EQ(scene->courseElements.size(), 10u);
    run(scene);
    ASSERT_NE(scene->introductionLayer, nullptr);
    // The cast gives null both when no node has the name and when the node is not a scroll view,
    // so the one assertion below covers both.
    auto* view = dynamic_cast<engine::ScrollView*>(findNamed(scene->introductionLayer, CourseUtils::kScrollName));
    ASSERT_NE(view, nullptr);
    const float winHeight = engine::Director::getInstance()->getWinSize().height;
    EXPECT_FLOAT_EQ(view->getContentSize().height, winHeight / 2);
    const engine::Rect window = worldRect(view);
    // Checked before front() is called, which is undefined on an empty list.
    ASSERT_EQ(view->getInnerContainer()->getChildrenCount(), 1u);
    engine::Node* content = view->getInnerContainer()->getChildren().front();

    // The rows from the top down, each a piece and its text.
    std::vector<engine::Rect> rows;
    for (engine::Node* child : content->getChildren())
        if (dynamic_cast<engine::Label*>(child) != nullptr) {
            // A bounding box is given in the parent's coordinates, so it is the content's
            // transform, not the label's, that brings it to the world.
            const engine::Rect text = content->getNodeToWorldTransform().applyRect(child->getBoundingBox());
            rows.push_back(text);
        }
    ASSERT_EQ(rows.size(), 10u);
    std::vector<engine::Rect> pieces;
    for (engine::Node* child : content->getChildren())
        if (dynamic_cast<GameElement*>(child) != nullptr)
            pieces.push_back(content->getNodeToWorldTransform().applyRect(child->getBoundingBox()));

    // Scrolled to the start: the first row stands at the window's top, and
    // everything lies within the window's width and the scrolled container.
    EXPECT_NEAR(rows.front().getMidY() + std::max(120.f, rows.front().size.height) / 2, window.getMaxY(), 0.01f);
    // The row, not the text, touches the window's top. Text 60 high in a 120 high row has its
    // middle 60 below the edge and its own top 30 below it.
    EXPECT_TRUE(inside(rows.front(), window));
    EXPECT_TRUE(inside(pieces.front(), window));
    const engine::Rect container = worldRect(view->getInnerContainer());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(inside(rows[i], container));
        EXPECT_TRUE(inside(pieces[i], container));
        EXPECT_GE(rows[i].getMinX(), window.getMinX());
        EXPECT_LE(rows[i].getMaxX(), window.getMaxX() + 0.01f);
        EXPECT_GE(pieces[i].getMinX(), window.getMinX() - 0.01f);
    }
    EXPECT_FALSE(inside(rows.back(), window)) << "the last rows wait below the window";

    // Scrolled to the end, the last row shows.
    view->setInnerContainerPosition(engine::Vec2::ZERO);
    // The world rectangles taken earlier are out of date once the container has moved, so the last
    // child's is worked out afresh.
    const engine::Rect last = content->getNodeToWorldTransform().applyRect(
        content->getChildren()[content->getChildrenCount() - 1]->getBoundingBox());
    EXPECT_TRUE(inside(last, worldRect(view)));
}

TEST(BoardDisplay, TheBoardClaimsTouchesThatStartOnIt) {
    Sandbox sandbox;
    GameScene* scene = load(sandbox, basicMap({"* * *", "* * *"}));
    ASSERT_NE(scene, nullptr);
    run(scene);
    ASSERT_TRUE(scene->flow.playReady);  // random fish only: nothing to introduce
    // The first resolution cycle settles the board; touches count once it is done.
    for (int frame = 0; frame < 600 && scene->move.busy; ++frame) engine::Director::getInstance()->step(1.f / 60.f);
    // The loop gives up after 600 frames, ten seconds of play, so this tells a board that never
    // settles apart from one that is ready.
    ASSERT_FALSE(scene->move.busy);

    // A listener behind every node sees only the touches nothing in front took.
    int behind = 0;
    auto* listener = engine::EventListenerTouchOneByOne::create();
    // Returning false declines the touch, so the listener counts presses without claiming them or
    // receiving their release.
    listener->onTouchBegan = [&behind](engine::Touch*, engine::Event*) {
        ++behind;
        return false;
    };
    engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
    // A positive fixed priority comes after the listeners tied to nodes, so a touch swallowed by
    // the board does not get this far.
    events->addEventListenerWithFixedPriority(listener, 1);

    // Cell positions are local to the layer; the conversion adds the container's offset and scale
    // to give the screen point.
    const engine::Vec2 onBoard = scene->layers.boardLayer->convertToWorldSpace(scene->board.blocks[4].position);
    events->handleTouchBegin(onBoard.x, onBoard.y);
    events->handleTouchEnd(onBoard.x, onBoard.y);
    EXPECT_EQ(behind, 0);
    // This point lies near the bottom edge, off the board, so the press passes through and is
    // counted.
    events->handleTouchBegin(540.f, 40.f);
    events->handleTouchEnd(540.f, 40.f);
    EXPECT_EQ(behind, 1);
    // The listener holds a reference to the local counter, so it has to go before the test
    // returns.
    events->removeEventListener(listener);
}
