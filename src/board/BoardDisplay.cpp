// Putting the board on screen: the container and its three layers, the cell
// tiles, and where every element is drawn.
#include <algorithm>

#include "board/GameScene.h"
#include "element/GameElement.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/events/Touch.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"

namespace {

// Room kept free above the board for the top bar, the moves label and the
// target row, and below it for the props bar, in design units.
constexpr float kSpaceAbove = 620.f;
constexpr float kSpaceBelow = 360.f;

// Drawing order of a layer that stays on the board layer.
int boardLayerOrder(ElementType kind) {
    switch (kind) {
        case IceBlock: return 1;
        case SnailWayEnd: return 2;
        case ElectricEelHouse:
        case SnailWay:
        case Conveyor: return -2;
        case Coral: return -1;
        default: return 0;
    }
}

bool drawnOnTop(ElementType kind) {
    return kind == SeaGrass || kind == ConveyorEnd || kind == Channel || kind == Door || kind == Line;
}

// The cell tiles lie under everything else of the board layer.
constexpr int kTileOrder = -10;
constexpr int kBigObstacleOrder = 2;

}  // namespace

void GameScene::buildDisplay() {
    const engine::Size boardSize(board.mapSize.width * board.blockSize, board.mapSize.height * board.blockSize);
    const engine::Size sceneSize = getContentSize();
    const engine::Vec2 origin = engine::Director::getInstance()->getVisibleOrigin();

    // The board is centred horizontally and stands in the middle of the band
    // between the props bar and the target row.
    layers.boardContainer = engine::Node::create();
    layers.boardContainer->setContentSize(boardSize);
    layers.boardContainer->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE);
    layers.boardContainer->setScale(std::min(sceneSize.width, 1315.f) / 1080.f);
    layers.boardContainer->setPosition(sceneSize.width / 2,
                                origin.y + (kSpaceBelow + sceneSize.height - kSpaceAbove) / 2);
    addChild(layers.boardContainer);
    board.boardCenter = engine::Vec2(boardSize.width / 2, boardSize.height / 2);

    layers.boardLayer = engine::Node::create();
    layers.elementLayer = engine::Node::create();
    layers.topLayer = engine::Node::create();
    for (engine::Node* layer : {layers.boardLayer, layers.elementLayer, layers.topLayer}) {
        layer->setContentSize(boardSize);
        layers.boardContainer->addChild(layer);
    }

    for (Block& block : board.blocks) {
        if (!block.enabled) continue;
        engine::Sprite* tile = engine::Sprite::createWithSpriteFrameName("game-block.png");
        tile->setPosition(block.position);
        layers.boardLayer->addChild(tile, kTileOrder);
        if (block.element != nullptr) layers.elementLayer->addChild(block.element);
        for (GameElement* layer : block.subElements) {
            const ElementType kind = layer->getElementType();
            if (drawnOnTop(kind)) {
                layers.topLayer->addChild(layer);
            } else {
                layers.boardLayer->addChild(layer, boardLayerOrder(kind));
            }
        }
    }

    for (int column : board.pearlCollectorColumns) {
        GameElement* collector = GameElement::create();
        if (collector == nullptr) continue;
        collector->setElement(BlackPearlCollector, 0);
        collector->setPosition(board.blocks[column].position - engine::Vec2(0.f, board.blockSize));
        layers.boardLayer->addChild(collector);
        layers.pearlCollectors.push_back(collector);
    }

    for (const auto& [big, cells] : board.fireStacks) layers.boardLayer->addChild(big, kBigObstacleOrder);

    if (board.butterflyCatcher != nullptr) {
        // The catcher waits above the middle of the top row.
        board.butterflyCatcher->setPosition(boardSize.width / 2, boardSize.height + board.blockSize / 2);
        layers.topLayer->addChild(board.butterflyCatcher);
    }
}
