// A running level scene for the move tests: the clearing fixture's boards,
// with the introduction overlay dismissed so that touches reach the board,
// touch helpers in cell terms, and frame running until the board is at rest.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/GameScene.h"
#include "board/match/MatchFixture.h"
#include "element/GameElement.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Director.h"

namespace input_test {

using board_test::Piece;

inline constexpr const char* kColours = "FishRed,FishGreen,FishBlue,FishYellow,FishPurple,FishWhite";

class MoveTest : public match_test::ClearingTest {
protected:
    // Builds the board, lets the start sequence run and waits for the first move.
    GameScene* play(const std::vector<std::string>& board, const std::string& moves = "20") {
        std::vector<match_test::Status> statuses;
        board_test::LevelMap map = board_test::basicMap(match_test::toGrid(board, statuses), kColours);
        // Every colour is a target, so that the realized counts tell how many
        // fish of each colour a move cleared.
        map.properties["Target"] = "FishRed:99,FishGreen:99,FishBlue:99,FishYellow:99,FishPurple:99,FishWhite:99";
        map.properties["Step"] = moves;
        scene = board_test::load(sandbox, map);
        if (scene == nullptr) return nullptr;
        for (const match_test::Status& s : statuses) piece(s.row, s.col)->setElementStatus(s.status, false, 0);
        engine::Director::getInstance()->runWithScene(scene);
        board_test::passStartSequence(scene);
        settle();
        audio->clearCalls();
        return scene;
    }

    static engine::EventDispatcher* events() { return engine::Director::getInstance()->getEventDispatcher(); }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) engine::Director::getInstance()->step(1.f / 60.f);
    }

    engine::Vec2 centre(int row, int col) const {
        return scene->layers.boardLayer->convertToWorldSpace(scene->board.blocks.at(at(row, col)).position);
    }
    void tap(int row, int col) {
        const engine::Vec2 p = centre(row, col);
        events()->handleTouchBegin(p.x, p.y);
        events()->handleTouchEnd(p.x, p.y);
    }
    // A touch that starts at the cell's centre, moves by (dx, dy) screen units and ends.
    void drag(int row, int col, float dx, float dy) {
        const engine::Vec2 p = centre(row, col);
        events()->handleTouchBegin(p.x, p.y);
        events()->handleTouchMove(p.x + dx, p.y + dy);
        events()->handleTouchEnd(p.x + dx, p.y + dy);
    }
    void swap(int r1, int c1, int r2, int c2) {
        tap(r1, c1);
        tap(r2, c2);
    }

    // Runs frames until no swap, clearing pass or piece animation is running;
    // false when that does not happen within ten seconds.
    bool settle() {
        for (int frame = 0; frame < 600; ++frame) {
            frames(1);
            if (scene->layers.elementLayer->getNumberOfRunningActions() == 0 && !scene->isScheduled("WaitReadyForClear") &&
                !scene->isScheduled("WaitClearing") && scene->layers.topLayer->getNumberOfRunningActions() == 0 &&
                !anyPieceMoving())
                return true;
        }
        return false;
    }
    bool anyPieceMoving() const {
        for (engine::Node* child : scene->layers.elementLayer->getChildren())
            if (child->getNumberOfRunningActions() > 0) return true;
        return false;
    }

    // The board as kinds and statuses, top row first, for whole-board comparisons.
    std::vector<Piece> snapshot() const {
        std::vector<Piece> out;
        for (const GameScene::Block& block : scene->board.blocks) out.push_back(board_test::mainOf(block));
        return out;
    }
    // Fish cleared so far, over all colours.
    int clearedFish() const {
        int total = 0;
        for (ElementType kind : {FishRed, FishGreen, FishBlue, FishYellow, FishPurple, FishWhite})
            total += realized(kind);
        return total;
    }
    bool hasMark(int row, int col) const {
        GameElement* p = piece(row, col);
        return p != nullptr && p->getChildByName(GameScene::kSelectedMarkName) != nullptr;
    }
};

}  // namespace input_test
