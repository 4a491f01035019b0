// A level scene played headless for the end-of-move tests: the start sequence
// runs (the target panel goes by, the introduction overlay is dismissed with a
// touch) up to the first move, every sound is recorded, and a "move" is
// resolved frame by frame until the next move is handed over or the level ends.
//
// Boards use the clearing tests' notation (match/MatchFixture.h): R G B Y P W
// fish with an optional status digit, "+Type" layers, "." holes, other words
// level-file Type strings. Most boards keep their obstacles in a band cut off
// from the top row by a row of holes, so nothing refills there and the board
// stays exactly as the obstacles leave it; the top row holds one possible move
// so that the hand-over never has to reshuffle.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "board/GameScene.h"
#include "board/match/MatchFixture.h"
#include "board/setup/BoardTestUtil.h"
#include "element/GameElement.h"
#include "engine/audio/HeadlessAudioBackend.h"
#include "support/GameAudio.h"
#include "engine/events/EventDispatcher.h"
#include "engine/platform/Seams.h"
#include "engine/scene/Director.h"
#include "services/audio/VeskoAudioEngine.h"

namespace turn_test {

using board_test::Piece;

inline constexpr const char* kColours = "FishRed,FishGreen,FishBlue,FishYellow,FishPurple,FishWhite";

class TurnTest : public ::testing::Test {
protected:
    void SetUp() override {
        gameAudio = std::make_unique<testsupport::GameAudio>();
        audio = gameAudio->backend();
    }
    void TearDown() override {
        sandbox.reset();
        gameAudio.reset();
    }

    // Builds the board with the given map properties (over "Target" FishRed:10,
    // "Step" 20 and all six colours; an empty value removes a property), starts
    // play and waits for the first move. The start's sounds stay recorded.
    GameScene* play(const std::vector<std::string>& board, const std::map<std::string, std::string>& properties = {},
                    uint32_t seed = 12345) {
        if (start(board, properties, seed) == nullptr) return nullptr;
        EXPECT_TRUE(resolve()) << "the start of play never handed the first move over";
        return scene;
    }

    // The same up to the start of play: the first resolution cycle has just begun.
    GameScene* start(const std::vector<std::string>& board, const std::map<std::string, std::string>& properties,
                     uint32_t seed = 12345) {
        std::vector<match_test::Status> statuses;
        board_test::LevelMap map = board_test::basicMap(match_test::toGrid(board, statuses), kColours);
        for (const auto& [name, value] : properties) {
            if (value.empty()) {
                map.properties.erase(name);
            } else {
                map.properties[name] = value;
            }
        }
        for (const auto& [type, row, col] : outside) map.place(type, row, col);
        sandbox = std::make_unique<board_test::Sandbox>(seed);
        scene = board_test::load(*sandbox, map);
        if (scene == nullptr) return nullptr;
        for (const match_test::Status& s : statuses) piece(s.row, s.col)->setElementStatus(s.status, false, 0);
        engine::Director::getInstance()->runWithScene(scene);
        frames(1);
        // The target panel shows first; the introduction of new kinds follows it.
        for (int frame = 0; frame < 600 && scene->hud.targetPanel != nullptr; ++frame) frames(1);
        if (scene->introductionLayer != nullptr) {
            engine::EventDispatcher* events = engine::Director::getInstance()->getEventDispatcher();
            events->handleTouchBegin(5.f, 5.f);
            events->handleTouchEnd(5.f, 5.f);
        }
        return scene;
    }

    static void frames(int n) {
        for (int i = 0; i < n; ++i) engine::Director::getInstance()->step(1.f / 60.f);
    }

    // The move is resolved: handed back (not busy) or the level has ended, no
    // step of the chain is pending and no piece moves.
    bool idle() const {
        if (scene->move.busy && scene->flow.levelOutcome == GameScene::LevelOutcome::None) return false;
        for (const char* key : {GameScene::kWaitClearingKey, GameScene::kWaitElementsActionKey,
                                GameScene::kButterflyEscapeKey, "WaitReadyForClear"})
            if (scene->isScheduled(key)) return false;
        if (scene->layers.elementLayer->getNumberOfRunningActions() > 0) return false;
        if (scene->layers.topLayer->getNumberOfRunningActions() > 0) return false;
        for (const auto& block : scene->board.blocks)
            if (block.element != nullptr && block.element->getNumberOfRunningActions() > 0) return false;
        return true;
    }
    // Runs frames until idle; false when that takes more than two minutes of game time.
    bool resolve() {
        for (int frame = 0; frame < 7200; ++frame) {
            frames(1);
            if (idle()) return true;
        }
        return false;
    }
    // A move that clears nothing: the board goes through the resolution that
    // follows a move, obstacle turn and belts included.
    void move() {
        scene->move.busy = true;
        scene->clearOver(false);
        ASSERT_TRUE(resolve()) << "the move never resolved";
        EXPECT_EQ(scene->checkBoardInvariants(), "");
    }

    int width() const { return static_cast<int>(scene->board.mapSize.width); }
    int at(int row, int col) const { return row * width() + col; }
    GameScene::Block& block(int row, int col) const { return scene->board.blocks.at(at(row, col)); }
    GameElement* piece(int row, int col) const { return block(row, col).element; }
    Piece pieceAt(int row, int col) const { return board_test::mainOf(block(row, col)); }
    std::vector<Piece> layersAt(int row, int col) const { return board_test::layersOf(block(row, col)); }
    int realized(ElementType kind) const {
        auto it = scene->flow.targets.find(kind);
        return it == scene->flow.targets.end() ? -1 : it->second.realized;
    }
    int countPieces(ElementType kind) const {
        return static_cast<int>(std::count_if(scene->board.blocks.begin(), scene->board.blocks.end(), [kind](const auto& b) {
            return b.element != nullptr && b.element->getElementType() == kind;
        }));
    }
    // One hit on the cell as a special's blast gives it.
    void hit(int row, int col) {
        std::unordered_set<int> hitSet;
        scene->clearingAffect(at(row, col), hitSet, true);
    }

    // Effects played since the last call, without the file extension.
    std::vector<std::string> sounds() { return gameAudio->takeEffects(); }
    static int count(const std::vector<std::string>& names, const std::string& name) {
        return testsupport::countOf(names, name);
    }

    // Objects placed outside the board (row -1 or row height) before play().
    struct Outside {
        std::string type;
        int row;
        int col;
    };
    std::vector<Outside> outside;

    std::unique_ptr<board_test::Sandbox> sandbox;
    GameScene* scene = nullptr;
    engine::HeadlessAudioBackend* audio = nullptr;
    std::unique_ptr<testsupport::GameAudio> gameAudio;
};

}  // namespace turn_test
