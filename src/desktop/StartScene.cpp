#include "desktop/StartScene.h"

#include <algorithm>
#include <cmath>

#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/events/Touch.h"
#include "engine/nodes/DrawNode.h"
#include "engine/nodes/LayerColor.h"
#include "engine/scene/Director.h"

#if __has_include("board/GameScene.h") && __has_include("player/AssistantUtils.h")
#include "board/GameScene.h"
#include "player/AssistantUtils.h"
#define PEBBLIX_DESKTOP_GAME 1
#endif

namespace desktop {

using namespace engine;

int levelCount() {
#ifdef PEBBLIX_DESKTOP_GAME
    return AssistantUtils::getMaxLevel();
#else
    return 0;
#endif
}

bool hasGameScene() {
#ifdef PEBBLIX_DESKTOP_GAME
    return true;
#else
    return false;
#endif
}

Scene* createStartScene(int levelNumber, std::string* error) {
#ifdef PEBBLIX_DESKTOP_GAME
    const int maxLevel = AssistantUtils::getMaxLevel();
    // The player's level, or the last one for a player who has passed them all.
    const int index = levelNumber > 0 ? levelNumber - 1 : std::min(AssistantUtils::getNowLevel(), maxLevel - 1);
    if (index < 0 || index >= maxLevel) {
        if (error) *error = "there is no level " + std::to_string(index + 1) + " (levels 1 to " + std::to_string(maxLevel) + ")";
        return nullptr;
    }
    if (Scene* scene = GameScene::create(index, false)) return scene;
    if (error) *error = "level " + std::to_string(index + 1) + " cannot be set up: " + GameScene::setUpFault();
    return nullptr;
#else
    (void)levelNumber;
    if (error) *error = "this build has no level scene";
    return nullptr;
#endif
}

bool playSwap(int row1, int col1, int row2, int col2, int limitFrames, std::string* error) {
#ifdef PEBBLIX_DESKTOP_GAME
    Director* director = Director::getInstance();
    // The scene given to runWithScene starts with the first frame.
    if (!director->getRunningScene()) director->step(1.f / 60.f);
    auto* scene = dynamic_cast<GameScene*>(director->getRunningScene());
    if (!scene) {
        if (error) *error = "no level is being played";
        return false;
    }
    const int width = int(scene->mapSize.width);
    const int height = int(scene->mapSize.height);
    const auto onBoard = [&](int row, int col) { return row >= 0 && col >= 0 && row < height && col < width; };
    if (!onBoard(row1, col1) || !onBoard(row2, col2)) {
        if (error) *error = "--swap needs cells of the " + std::to_string(height) + " x " + std::to_string(width) + " board";
        return false;
    }
    EventDispatcher* events = director->getEventDispatcher();
    const Vec2 corner = director->getVisibleOrigin() + Vec2(5.f, 5.f);
    for (int frame = 0; !(scene->playReady && !scene->busy && !scene->introductionLayer); ++frame) {
        if (frame >= limitFrames) {
            if (error) *error = "the level did not hand the first move over";
            return false;
        }
        if (scene->introductionLayer) {
            // The overlay takes any touch; one away from the box in its middle.
            events->handleTouchBegin(corner.x, corner.y);
            events->handleTouchEnd(corner.x, corner.y);
        }
        director->step(1.f / 60.f);
    }
    for (const auto& [row, col] : {std::pair{row1, col1}, std::pair{row2, col2}}) {
        const Vec2 p = scene->boardLayer->convertToWorldSpace(scene->blocks[std::size_t(row * width + col)].position);
        events->handleTouchBegin(p.x, p.y);
        events->handleTouchEnd(p.x, p.y);
    }
    return true;
#else
    (void)row1, (void)col1, (void)row2, (void)col2, (void)limitFrames;
    if (error) *error = "this build has no level scene";
    return false;
#endif
}

Scene* createDemoScene() {
    Scene* scene = Scene::create();
    const Size size = Director::getInstance()->getVisibleSize();
    const Vec2 origin = Director::getInstance()->getVisibleOrigin();
    auto* back = LayerGradient::create(Color4B(52, 86, 170, 255), Color4B(14, 24, 70, 255));
    back->changeWidthAndHeight(size.width, size.height);
    back->setPosition(origin);
    scene->addChild(back);

    constexpr float kCell = 120.f;
    const float boardX = origin.x + (size.width - 9 * kCell) * 0.5f;
    const float boardY = origin.y + (size.height - 9 * kCell) * 0.5f;
    auto* board = DrawNode::create();
    board->setPosition(boardX, boardY);
    const Color4F colours[] = {{0.93f, 0.27f, 0.27f, 1.f}, {0.30f, 0.75f, 0.35f, 1.f}, {0.25f, 0.50f, 0.95f, 1.f},
                               {0.98f, 0.82f, 0.22f, 1.f}, {0.70f, 0.40f, 0.90f, 1.f}};
    board->drawSolidRect(Vec2(0, 0), Vec2(9 * kCell, 9 * kCell), Color4F(0.f, 0.f, 0.f, 0.35f));
    for (int row = 0; row < 9; ++row)
        for (int col = 0; col < 9; ++col)
            board->drawDot(Vec2(col * kCell + kCell / 2, row * kCell + kCell / 2), kCell * 0.4f,
                           colours[(row * 7 + col * 3 + row * col) % 5]);
    scene->addChild(board);

    auto* marker = DrawNode::create();
    marker->drawSolidCircle(Vec2::ZERO, kCell * 0.5f, 0.f, 48, Color4F(1.f, 1.f, 1.f, 0.35f));
    marker->setVisible(false);
    scene->addChild(marker, 1);

    auto* listener = EventListenerTouchOneByOne::create();
    auto place = [marker, boardX, boardY](Touch* touch) {
        const Vec2 p = touch->getLocation();
        const int col = int(std::floor((p.x - boardX) / kCell));
        const int row = int(std::floor((p.y - boardY) / kCell));
        const bool inside = col >= 0 && col < 9 && row >= 0 && row < 9;
        marker->setVisible(inside);
        if (inside) marker->setPosition(boardX + col * kCell + kCell / 2, boardY + row * kCell + kCell / 2);
    };
    listener->onTouchBegan = [place](Touch* touch, Event*) {
        place(touch);
        return true;
    };
    listener->onTouchMoved = [place](Touch* touch, Event*) { place(touch); };
    listener->onTouchEnded = [marker](Touch*, Event*) { marker->setVisible(false); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, board);
    return scene;
}

void drawFrame(Renderer& renderer) {
    Director* director = Director::getInstance();
    renderer.setWorldToTarget(Renderer::fitWorld(Rect(director->getVisibleOrigin(), director->getVisibleSize()),
                                                 renderer.targetWidth(), renderer.targetHeight()));
    Scene* outgoing = director->getOutgoingScene();
    Scene* running = director->getRunningScene();
    if (outgoing) {
        renderer.clear(Color4B::BLACK);
        renderer.render(outgoing);
        if (running) renderer.render(running);
    } else if (running) {
        renderer.clearAndRender(running, Color4B::BLACK);
    } else {
        renderer.clear(Color4B::BLACK);
    }
}

}  // namespace desktop
