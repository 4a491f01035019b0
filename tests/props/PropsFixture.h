// Level scenes for the props tests, played headless frame by frame on the
// end-of-move fixture's boards (turn/TurnFixture.h: R G B Y P W fish with an
// optional status digit, "+Type" layers, "." holes, other words Type strings).
//
// The props bar stands below the board, so that taps on it and on the board
// never meet. startWithProp runs a level whose file names a special prop up to
// the introduction of new kinds, which a fresh player always gets: the prop's
// start sequence is over by then and nothing else has touched the board.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "board/GameScene.h"
#include "element/GameElement.h"
#include "engine/animation/AnimationNode.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "props/PropsType.h"
#include "turn/TurnFixture.h"
#include "ui/PropsUseLayer.h"

namespace props_test {

using board_test::Piece;

inline constexpr float kBarTop = 300.f;

class PropsTest : public turn_test::TurnTest {
protected:
    // The board played up to the first move, with the props bar in place.
    GameScene* playWithBar(const std::vector<std::string>& board,
                           const std::map<std::string, std::string>& properties = {}, uint32_t seed = 12345) {
        if (launch(board, properties, false, seed) == nullptr || !beginPlay()) return nullptr;
        scene->createPropsBar(kBarTop);
        sounds();
        return scene;
    }

    // The board of a level whose "Props" property is `word`, the prop taken (or
    // not) on the level-start panel, run until the introduction is up.
    GameScene* startWithProp(const std::vector<std::string>& board, const std::string& word, bool taken = true,
                             std::map<std::string, std::string> properties = {}) {
        properties.emplace("Props", word);
        return launch(board, properties, taken);
    }

    // Builds and runs the scene until the introduction of new kinds is up (what
    // comes before it at level start has then run). Null when the scene cannot
    // be made or the introduction never comes.
    GameScene* launch(const std::vector<std::string>& board, const std::map<std::string, std::string>& properties,
                      bool withProp, uint32_t seed = 12345) {
        std::vector<match_test::Status> statuses;
        board_test::LevelMap map = board_test::basicMap(match_test::toGrid(board, statuses), turn_test::kColours);
        for (const auto& [name, value] : properties) map.properties[name] = value;
        for (const auto& [type, row, col] : outside) map.place(type, row, col);
        // The old sandbox resets the engine when it goes, so it goes first.
        scene = nullptr;
        sandbox.reset();
        sandbox = std::make_unique<board_test::Sandbox>(seed);
        if (frameSize.width > 0) {
            engine::Director* director = engine::Director::getInstance();
            director->setFrameSize(frameSize.width, frameSize.height);
            director->setDesignResolutionSize(1080.f, 2338.f, engine::ResolutionPolicy::FIXED_HEIGHT);
        }
        scene = board_test::load(*sandbox, map, withProp);
        if (scene == nullptr) return nullptr;
        for (const match_test::Status& s : statuses) piece(s.row, s.col)->setElementStatus(s.status, false, 0);
        engine::Director::getInstance()->runWithScene(scene);
        sawOverlay = false;
        for (int frame = 0; frame < 1200 && scene->introductionLayer == nullptr; ++frame) {
            frames(1);
            if (scene->props.specialPropsLayer != nullptr) sawOverlay = true;
        }
        return scene->introductionLayer == nullptr ? nullptr : scene;
    }
    // Dismisses the introduction and waits for the first move.
    bool beginPlay() {
        if (scene->introductionLayer != nullptr) {
            engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
            events->handleTouchBegin(5.f, 5.f);
            events->handleTouchEnd(5.f, 5.f);
        }
        return resolve();
    }

    engine::Node* button(PropsType type) const { return scene->hud.propsButtons.at(type); }
    // A tap on the bar button, as the button's touch-up-inside hands it over.
    void press(PropsType type) { scene->propsBtnTouchUpInside(button(type), 32); }
    // The props whose bar button carries the armed mark.
    std::vector<int> marked() const {
        std::vector<int> types;
        for (const auto& [type, node] : scene->hud.propsButtons)
            if (node->getChildByName(GameScene::kPropsUseMarkName) != nullptr) types.push_back(type);
        return types;
    }
    std::vector<PropsUseLayer*> propsDialogs() const {
        std::vector<PropsUseLayer*> found;
        for (engine::Node* child : scene->getChildren())
            if (auto* dialog = dynamic_cast<PropsUseLayer*>(child)) found.push_back(dialog);
        return found;
    }

    // A touch that begins and ends at the centre of the cell.
    void tap(int row, int col) {
        const engine::Vec2 p = scene->layers.boardLayer->convertToWorldSpace(block(row, col).position);
        engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
        events->handleTouchBegin(p.x, p.y);
        events->handleTouchEnd(p.x, p.y);
    }

    // Every cell's piece and layers as text, for comparing whole boards.
    std::string snapshot() const {
        std::ostringstream out;
        for (const GameScene::Block& b : scene->board.blocks) {
            const Piece p = board_test::mainOf(b);
            out << b.index << ':' << p.type << '/' << p.status;
            for (const Piece& layer : board_test::layersOf(b)) out << '+' << layer.type << '/' << layer.status;
            out << ' ';
        }
        return out.str();
    }

    // The device screen of the next launch, when set (else the headless phone).
    engine::Size frameSize;
    // The special-prop overlay was seen during startWithProp.
    bool sawOverlay = false;
};

}  // namespace props_test
