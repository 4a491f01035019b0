// A running level scene built from a compact board for the clearing tests,
// with a fresh headless audio record and helpers that run the clearing frame
// by frame until it hands the board over.
//
// Board notation, top row first, cells separated by blanks:
//   R G B Y P W   a fish of that colour, optionally followed by a status digit
//                 (R1 row line, R2 column line, R3 colour bomb, R4 bomb, R5 sad,
//                 R7 iced, R8 electrified);
//   H0 H1 H2      a hedgehog of that stage;
//   .             a hole;
//   anything else a level-file Type string, e.g. Shark or IceBlock_3.
// "+Type" after a cell adds a layer, e.g. "R+DoorClose" or "G+SeaGrass".
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "board/GameScene.h"
#include "board/setup/BoardTestUtil.h"
#include "board/support/LevelFixture.h"
#include "element/GameElement.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/HeadlessAudioBackend.h"
#include "engine/platform/Seams.h"
#include "engine/scene/Director.h"
#include "services/audio/VeskoAudioEngine.h"

namespace match_test {

using board_test::Piece;

struct Status {
    int row;
    int col;
    int status;
};

inline const char* fishType(char letter) {
    switch (letter) {
        case 'R': return "FishRed";
        case 'G': return "FishGreen";
        case 'B': return "FishBlue";
        case 'Y': return "FishYellow";
        case 'P': return "FishPurple";
        case 'W': return "FishWhite";
        default: return nullptr;
    }
}

// Turns the notation into the shared fixture's grid, noting the statuses that
// have to be set once the board is built.
inline std::vector<std::string> toGrid(const std::vector<std::string>& board, std::vector<Status>& statuses) {
    std::vector<std::string> grid;
    const int height = static_cast<int>(board.size());
    for (int line = 0; line < height; ++line) {
        std::istringstream in(board[line]);
        std::string token;
        std::string out;
        for (int col = 0; in >> token; ++col) {
            std::string layers;
            if (auto plus = token.find('+'); plus != std::string::npos) {
                layers = token.substr(plus);
                token.resize(plus);
            }
            std::string cell = token;
            const bool digitAfter = token.size() == 2 && token[1] >= '0' && token[1] <= '9';
            if (const char* fish = fishType(token[0]); fish != nullptr && (token.size() == 1 || digitAfter)) {
                cell = fish;
                if (digitAfter) statuses.push_back({height - 1 - line, col, token[1] - '0'});
            } else if (token[0] == 'H' && digitAfter) {
                cell = "Hedgehog_" + token.substr(1);
            }
            if (!out.empty()) out += ' ';
            out += cell + layers;
        }
        grid.push_back(out);
    }
    return grid;
}

class ClearingTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto backend = std::make_unique<engine::HeadlessAudioBackend>();
        audio = backend.get();
        previousAudio = engine::AudioBackend::setCurrent(std::move(backend));
        // A second of processor time passes between any two readings, so no
        // one-by-one effect is held back.
        engine::seams::setProcessorClock([] {
            static std::int64_t now = 0;
            return now += 1000000;
        });
        VeskoAudioEngine::getInstance()->setEffectsEnable(true);
        VeskoAudioEngine::getInstance()->stopAllEffects();
    }
    void TearDown() override {
        engine::seams::setProcessorClock({});
        engine::AudioBackend::setCurrent(std::move(previousAudio));
    }

    // Builds and runs the board; the introduction overlay of a fresh player
    // stays up, so nothing else touches the board.
    GameScene* start(const std::vector<std::string>& board) {
        std::vector<Status> statuses;
        board_test::LevelMap map = board_test::basicMap(
            toGrid(board, statuses), "FishRed,FishGreen,FishBlue,FishYellow,FishPurple,FishWhite");
        scene = board_test::load(sandbox, map);
        if (scene == nullptr) return nullptr;
        for (const Status& s : statuses) piece(s.row, s.col)->setElementStatus(s.status, false, 0);
        engine::Director::getInstance()->runWithScene(scene);
        engine::Director::getInstance()->step(1.f / 60.f);
        audio->clearCalls();
        return scene;
    }

    int width() const { return static_cast<int>(scene->board.mapSize.width); }
    int at(int row, int col) const { return row * width() + col; }
    GameElement* piece(int row, int col) const { return scene->board.blocks.at(at(row, col)).element; }
    Piece pieceAt(int row, int col) const { return board_test::mainOf(scene->board.blocks.at(at(row, col))); }
    bool empty(int row, int col) const { return piece(row, col) == nullptr; }

    // The board in the notation above, top row first, pieces only: "_" an empty
    // cell, "." a hole, "k<kind>" or "k<kind>:<status>" any other piece.
    std::vector<std::string> board() const {
        static const char letters[] = "?RGBYPW";
        std::vector<std::string> rows;
        for (int row = static_cast<int>(scene->board.mapSize.height) - 1; row >= 0; --row) {
            std::string line;
            for (int col = 0; col < width(); ++col) {
                const GameScene::Block& block = scene->board.blocks.at(at(row, col));
                std::string token;
                const GameElement* e = block.element;
                if (!block.enabled) {
                    token = ".";
                } else if (e == nullptr) {
                    token = "_";
                } else if (GameScene::isFishElement(e->getElementType())) {
                    token = letters[e->getElementType()];
                    if (e->getElementStatus() != 0) token += std::to_string(e->getElementStatus());
                } else if (e->getElementType() == Hedgehog) {
                    token = "H" + std::to_string(e->getElementStatus());
                } else {
                    token = "k" + std::to_string(e->getElementType());
                    if (e->getElementStatus() != 0) token += ":" + std::to_string(e->getElementStatus());
                }
                if (!line.empty()) line += ' ';
                line += token;
            }
            rows.push_back(line);
        }
        return rows;
    }

    // Runs frames until the pass hands the board over to the end-of-move
    // resolution, then stops the resolution there (its settle step is not part
    // of these tests) and lets every animation the pass started end. False when
    // the hand-over or the end of the animations does not come within ten
    // seconds.
    bool finish() {
        const int handOvers = scene->turn.clearOverCalls;
        for (int frame = 0; frame < 600 && scene->turn.clearOverCalls == handOvers; ++frame)
            engine::Director::getInstance()->step(1.f / 60.f);
        if (scene->turn.clearOverCalls != handOvers + 1) return false;
        scene->unschedule("WaitClearing");
        for (int frame = 0; frame < 600; ++frame) {
            if (scene->layers.topLayer->getNumberOfRunningActions() == 0 && !piecesMoving()) return true;
            engine::Director::getInstance()->step(1.f / 60.f);
        }
        return false;
    }

    bool piecesMoving() const {
        for (engine::Node* child : scene->layers.elementLayer->getChildren())
            if (child->getNumberOfRunningActions() > 0) return true;
        return false;
    }

    // What a finished pass may not leave behind: effect nodes on the top layer,
    // or pieces that stand on no cell (or on two).
    std::string leftovers() const {
        std::string faults;
        for (engine::Node* child : scene->layers.topLayer->getChildren())
            if (dynamic_cast<GameElement*>(child) == nullptr) faults += "effect node left on the top layer\n";
        return faults + scene->checkBoardInvariants();
    }

    std::vector<std::string> sounds() const { return audio->getPlayedEffects(); }
    int played(const std::string& name) const {
        const auto all = sounds();
        return static_cast<int>(std::count(all.begin(), all.end(), name + ".mp3"));
    }
    int realized(ElementType kind) const {
        auto it = scene->flow.targets.find(kind);
        return it == scene->flow.targets.end() ? -1 : it->second.realized;
    }

    board_test::Sandbox sandbox;
    engine::HeadlessAudioBackend* audio = nullptr;
    std::unique_ptr<engine::AudioBackend> previousAudio;
    GameScene* scene = nullptr;
};

}  // namespace match_test
