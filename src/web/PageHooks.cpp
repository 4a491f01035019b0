#include "web/PageHooks.h"

#include <emscripten.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>

#include "app/SceneNames.h"
#include "board/GameScene.h"
#include "engine/render/Canvas.h"
#include "engine/render/PngFile.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScreenDrawing.h"
#include "engine/scene/Director.h"
#include "player/AssistantUtils.h"
#include "ui/ButtonHandlers.h"
#include "ui/PopupLayer.h"

namespace web {

namespace {

std::string g_reply;
// Set once the game has started: before that the store is not loaded yet and
// must not be read (a read would find it empty and keep it so).
bool g_started = false;

// Design units of the screen to CSS pixels of the canvas (origin top-left).
void writePagePoint(rapidjson::Writer<rapidjson::StringBuffer>& out, const engine::Vec2& world) {
    engine::Director* director = engine::Director::getInstance();
    const engine::Vec2 view = director->convertToUI(world);
    const double ratio = emscripten_get_device_pixel_ratio();
    out.StartArray();
    out.Double(double(view.x) / ratio);
    out.Double(double(view.y) / ratio);
    out.EndArray();
}

}  // namespace

extern "C" {

// {"started" (false, and nothing more, until the game has started), "scene", "dialogs", "nowLevel", "buttons": [{"name": handler, "at": [x, y]}]
// that a finger could tap now, and in a level "width", "height", "ready"
// (the board waits for a move), "introduction" (the overlay of new kinds is shown), "steps", "levelEnded", the targets' "required"
// and "realized" counts added up, and "cells": [{"at": [x, y], "key": colour key
// or -1, "enabled", "right", "down" (may swap with that neighbour)}]}.
EMSCRIPTEN_KEEPALIVE const char* pebblix_page_state() {
    engine::Director* director = engine::Director::getInstance();
    engine::Scene* scene = director->getRunningScene();
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> out(buffer);
    out.StartObject();
    out.Key("started");
    out.Bool(g_started);
    if (!g_started) {
        out.EndObject();
        g_reply = buffer.GetString();
        return g_reply.c_str();
    }
    out.Key("scene");
    out.String(director->isInTransition() || director->hasPendingScene() ? "" : sceneClassName(scene));
    out.Key("dialogs");
    out.Bool(scene != nullptr && PopupLayer::topDialog(scene) != nullptr);
    out.Key("nowLevel");
    out.Int(AssistantUtils::getNowLevel());
    // The buttons a finger could tap now, of the top dialog or else of the scene.
    out.Key("buttons");
    out.StartArray();
    engine::Node* screen = scene == nullptr ? nullptr : PopupLayer::topDialog(scene);
    if (screen == nullptr) screen = scene;
    if (auto* owner = dynamic_cast<NamedButtonsOwner*>(screen)) {
        ButtonHandlers& handlers = owner->buttonHandlers();
        for (const std::string& name : handlers.names()) {
            for (int index = 0; index < handlers.count(name); ++index) {
                engine::Control* button = handlers.button(name, index);
                if (button == nullptr || !handlers.isTappable(name, index, screen)) continue;
                const engine::Size size = button->getContentSize();
                out.StartObject();
                out.Key("name");
                out.String(name.c_str());
                out.Key("at");
                writePagePoint(out, button->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2)));
                out.EndObject();
            }
        }
    }
    out.EndArray();
    if (auto* level = dynamic_cast<GameScene*>(scene)) {
        const int width = int(level->board.mapSize.width), height = int(level->board.mapSize.height);
        out.Key("width");
        out.Int(width);
        out.Key("height");
        out.Int(height);
        out.Key("ready");
        out.Bool(level->flow.playReady && !level->move.busy && level->introductionLayer == nullptr);
        out.Key("busy");
        out.Bool(level->move.busy);
        out.Key("playReady");
        out.Bool(level->flow.playReady);
        out.Key("introduction");
        out.Bool(level->introductionLayer != nullptr);
        out.Key("steps");
        out.Int(level->flow.steps);
        out.Key("levelEnded");
        out.Bool(level->flow.levelEnded);
        int required = 0, realized = 0;
        for (const auto& [type, target] : level->flow.targets) {
            required += target.required;
            realized += target.realized;
        }
        out.Key("required");
        out.Int(required);
        out.Key("realized");
        out.Int(realized);
        out.Key("cells");
        out.StartArray();
        for (int index = 0; index < int(level->board.blocks.size()); ++index) {
            const GameScene::Block& block = level->board.blocks[std::size_t(index)];
            const int row = index / width, col = index % width;
            out.StartObject();
            out.Key("at");
            writePagePoint(out, level->layers.boardLayer->convertToWorldSpace(block.position));
            out.Key("key");
            out.Int(level->matchKey(block));
            out.Key("enabled");
            out.Bool(level->isBlockIndexEnable(index));
            out.Key("right");
            out.Bool(col + 1 < width && level->isBlockIndexEnable(index + 1) && level->isCanSwap(index, index + 1));
            out.Key("down");
            out.Bool(row > 0 && level->isBlockIndexEnable(index - width) && level->isCanSwap(index, index - width));
            out.EndObject();
        }
        out.EndArray();
    }
    out.EndObject();
    g_reply = buffer.GetString();
    return g_reply.c_str();
}

// Stops (1) or restarts (0) the frame loop, so that a picture can be taken of a state that holds still.
EMSCRIPTEN_KEEPALIVE void pebblix_freeze(int frozen) {
    if (frozen) emscripten_pause_main_loop();
    else emscripten_resume_main_loop();
}

// Draws the screen as it stands with the software renderer, at the canvas's
// size, into a PNG file of the page's file system; returns its path ("" on failure).
EMSCRIPTEN_KEEPALIVE const char* pebblix_software_frame() {
    const engine::Size frame = engine::Director::getInstance()->getFrameSize();
    engine::Canvas canvas(int(frame.width), int(frame.height));
    engine::Renderer renderer(canvas);
    engine::drawScreen(renderer);
    g_reply = "/tmp/software-frame.png";
    std::string error;
    if (!engine::PngFile::write(g_reply, canvas, &error)) g_reply.clear();
    return g_reply.c_str();
}

}  // extern "C"

void installPageHooks() {
    // The functions above are kept by EMSCRIPTEN_KEEPALIVE; from now on they may look.
    g_started = true;
}

}  // namespace web
