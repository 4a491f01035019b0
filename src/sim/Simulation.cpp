/*
 * Drives one level frame by frame, turning cells and handler names into touches and button calls,
 * and reports the outcome as text or JSON. The constructor prepares the engine and ties both
 * clocks to the director's frame counter; start then creates the level and keeps it in _scene,
 * which the idle checks, touches and reports read. Game time passes only in runFrames, which also
 * moves _scene on when a dialog has opened another level. The director, audio backend and platform
 * bridge are shared by the whole process, so the destructor resets what the next run would
 * otherwise inherit.
 */
#include "sim/Simulation.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "board/GameScene.h"
#include "element/GameElement.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/HeadlessAudioBackend.h"
#include "engine/base/Ref.h"
#include "engine/events/EventDispatcher.h"
#include "engine/nodes/LayerColor.h"
#include "engine/platform/Seams.h"
#include "engine/scene/Director.h"
#include "player/AssistantUtils.h"
#include "services/PlatformBridge.h"
#include "services/PlatformBridgeDesktop.h"
#include "services/audio/VeskoAudioEngine.h"
#include "sim/Headless.h"
#include "ui/PopupLayer.h"

namespace {

constexpr float kFrameTime = 1.f / Simulation::kFramesPerSecond;

// The per-frame jobs that carry a move from the swap to the next hand-over.
constexpr const char* kMoveJobs[] = {"WaitReadyForClear", GameScene::kWaitClearingKey,
                                     GameScene::kWaitElementsActionKey, GameScene::kButterflyEscapeKey};

engine::Director* director() { return engine::Director::getInstance(); }
engine::EventDispatcher* events() { return director()->getEventDispatcher(); }

// Null when the current backend is not the recording one; takeSounds then returns an empty list.
engine::HeadlessAudioBackend* recorder() {
    return dynamic_cast<engine::HeadlessAudioBackend*>(engine::AudioBackend::getCurrent());
}

// A null node counts as still, so cells without a piece need no check of their own.
bool hasRunningActions(const engine::Node* node) { return node != nullptr && node->getNumberOfRunningActions() > 0; }

}  // namespace

Simulation::Simulation(const Options& options) {
    Headless::Options headless;
    headless.writablePath = options.writablePath;
    headless.seed = options.seed;
    Headless::setUp(headless);

    // Both clocks follow the frames, which start at 0 with every set-up.
    engine::seams::setWallClock([] {
        // Whole seconds only: frames 0 to 59 give kStartWallClock, frame 60 gives one second more.
        return kStartWallClock + static_cast<int64_t>(director()->getTotalFrames() / kFramesPerSecond);
    });
    engine::seams::setProcessorClock([] {
        // Multiplying before dividing keeps the part of a second: frame 1 gives 16666 and frame 60
        // gives 1000000.
        return static_cast<int64_t>(director()->getTotalFrames() * 1000000 / kFramesPerSecond);
    });

    // A fresh record of sounds; the one-by-one starts of an earlier run are forgotten.
    VeskoAudioEngine::getInstance()->stopAllEffects();
    engine::AudioBackend::setCurrent(nullptr);

    VeskoLibrary::PlatformBridge::setInstance(nullptr);
    VeskoLibrary::DesktopPlatformBridge* bridge = VeskoLibrary::DesktopPlatformBridge::getInstance();
    bridge->reset();
    bridge->setVideoFill(options.videoFill);
    bridge->setVideoLoadDelay(0.f);
    bridge->setRewardDelay(-1.f);
}

// The director is reset before the reference held here is given up, and the pool is emptied after
// both, so that objects autoreleased on the way are freed now and not during a later run. The
// frame clocks stay installed until that is done.
Simulation::~Simulation() {
    director()->reset();
    if (_scene != nullptr) _scene->release();
    engine::AutoreleasePool::getInstance().clear();
    VeskoLibrary::DesktopPlatformBridge::getInstance()->reset();
    engine::seams::setWallClock({});
    engine::seams::setProcessorClock({});
}

// Expects that no scene is held yet. The scene is retained before the director gets it, so _scene
// stays valid even after a dialog replaces the level. One frame passes before the first idle
// check, which looks at the director's running scene.
Simulation::Start Simulation::start(int levelIndex, bool withLevelProp) {
    GameScene* scene = GameScene::create(levelIndex, withLevelProp);
    if (scene == nullptr) return Start::NoScene;
    scene->retain();
    _scene = scene;
    director()->runWithScene(scene);
    runFrames(1);
    return runUntilIdle() ? Start::Ready : Start::NotAtRest;
}

void Simulation::runFrames(int count) {
    for (int i = 0; i < count; ++i) {
        director()->step(kFrameTime);
        followRunningScene();
    }
}

void Simulation::followRunningScene() {
    // A dialog may start another level (or the same one again) in a new scene.
    auto* running = dynamic_cast<GameScene*>(director()->getRunningScene());
    // A running scene of another kind, or none, leaves _scene on the last level, still retained
    // and readable.
    if (running == nullptr || running == _scene) return;
    running->retain();
    if (_scene != nullptr) _scene->release();
    _scene = running;
}

bool Simulation::dismissIntroduction() {
    if (_scene == nullptr || _scene->introductionLayer == nullptr) return false;
    // The overlay takes any touch; one near the bottom-left corner of the
    // screen, away from the box in its middle (which scrolls by dragging).
    const engine::Vec2 origin = director()->getVisibleOrigin();
    const float x = origin.x + 5.f;
    const float y = origin.y + 5.f;
    events()->handleTouchBegin(x, y);
    events()->handleTouchEnd(x, y);
    // True says that the touch was sent, not that the overlay has gone; runUntilIdle looks again
    // before each frame.
    return true;
}

uint64_t Simulation::frameCount() const { return director()->getTotalFrames(); }

// Needs a scene; isIdle and its callers see to that before asking.
bool Simulation::moveStill() const {
    if (hasRunningActions(_scene->layers.boardLayer) || hasRunningActions(_scene->layers.elementLayer) ||
        hasRunningActions(_scene->layers.topLayer)) {
        return false;
    }
    // A layer's count covers only actions on the layer node itself, so the pieces are asked one by
    // one.
    for (const GameScene::Block& block : _scene->board.blocks) {
        if (hasRunningActions(block.element)) return false;
    }
    // A message toast takes the next touch to close it; it goes by its timer.
    if (_scene->getChildByName(AssistantUtils::kMsgBoxName) != nullptr) return false;
    // A job may be pending at a moment when no action runs, so stillness needs both to be over.
    return std::none_of(std::begin(kMoveJobs), std::end(kMoveJobs),
                        [this](const char* key) { return _scene->isScheduled(key); });
}

bool Simulation::isIdle() const {
    if (_scene == nullptr) return true;
    // A dialog waits for the player whatever the board does behind it.
    if (PopupLayer::topDialog(director()->getRunningScene()) != nullptr) return true;
    // The introduction counts as not idle although it waits for a touch, because runUntilIdle
    // supplies that touch itself.
    if (!_scene->flow.playReady || _scene->introductionLayer != nullptr) return false;
    if (!moveStill()) return false;
    // With busy set and no outcome the move is still going on; with busy set and an outcome
    // decided, the level is over and counts as idle.
    return !_scene->move.busy || _scene->flow.levelOutcome != GameScene::LevelOutcome::None;
}

// Names the conditions that isIdle and moveStill test, so a change there belongs here too. The
// early return also covers a missing scene, which counts as idle; the lines below rely on it.
std::string Simulation::activity() const {
    if (isIdle()) return {};
    std::vector<std::string> parts;
    if (!_scene->flow.playReady) parts.emplace_back("the start sequence has not ended");
    if (_scene->introductionLayer != nullptr) parts.emplace_back("the introduction is shown");
    if (_scene->move.busy) parts.emplace_back("busy");
    const auto running = [](const engine::Node* node) { return hasRunningActions(node); };
    if (running(_scene->layers.boardLayer)) parts.emplace_back("the board layer runs actions");
    if (running(_scene->layers.elementLayer)) parts.emplace_back("the element layer runs actions");
    if (running(_scene->layers.topLayer)) parts.emplace_back("the top layer runs actions");
    for (const GameScene::Block& block : _scene->board.blocks) {
        if (running(block.element)) parts.push_back("the piece of cell " + std::to_string(block.index) + " runs actions");
    }
    for (const char* key : kMoveJobs) {
        if (_scene->isScheduled(key)) parts.push_back(std::string(key) + " pending");
    }
    if (_scene->getChildByName(AssistantUtils::kMsgBoxName) != nullptr) parts.emplace_back("a message is shown");
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
    return text;
}

// Checks before each frame and once more after the last: a limit of 3 runs at most 3 frames with
// up to 4 checks, and a limit of 0 only tests the present state. The default of 7200 frames is two
// minutes of game time. The overlay is touched first, since it alone would keep isIdle false.
bool Simulation::runUntilIdle(int limit) {
    for (int frame = 0; frame < limit; ++frame) {
        dismissIntroduction();
        if (isIdle()) return true;
        runFrames(1);
    }
    return isIdle();
}

// Ask this before tap or drag, which use the scene and the cell without checking them.
bool Simulation::isOnBoard(int row, int col) const {
    if (_scene == nullptr) return false;
    return row >= 0 && col >= 0 && row < static_cast<int>(_scene->board.mapSize.height) &&
           col < static_cast<int>(_scene->board.mapSize.width);
}

engine::Vec2 Simulation::cellCentre(int row, int col) const {
    // Cells lie row by row: on a board 9 wide, row 2, column 3 is 2 * 9 + 3 = 21. A column past
    // the edge would land in the next row, as row 0, column 9 gives 9, and at() throws only beyond
    // the whole list.
    const int index = row * static_cast<int>(_scene->board.mapSize.width) + col;
    // Block positions are relative to the board layer, while touches are given in world
    // coordinates.
    return _scene->layers.boardLayer->convertToWorldSpace(_scene->board.blocks.at(static_cast<std::size_t>(index)).position);
}

// Both events go out with no frame between them; what the tap sets off plays in the frames run
// afterwards.
void Simulation::tap(int row, int col) {
    const engine::Vec2 p = cellCentre(row, col);
    events()->handleTouchBegin(p.x, p.y);
    events()->handleTouchEnd(p.x, p.y);
}

// Sends a single move along one axis and ends the touch at the same point. Up adds to y: a drag
// from (300, 400) ends at (300, 461).
void Simulation::drag(int row, int col, Direction direction) {
    const engine::Vec2 p = cellCentre(row, col);
    float dx = 0.f;
    float dy = 0.f;
    switch (direction) {
        case Direction::Up: dy = kDragDistance; break;
        case Direction::Down: dy = -kDragDistance; break;
        case Direction::Left: dx = -kDragDistance; break;
        case Direction::Right: dx = kDragDistance; break;
    }
    events()->handleTouchBegin(p.x, p.y);
    events()->handleTouchMove(p.x + dx, p.y + dy);
    events()->handleTouchEnd(p.x + dx, p.y + dy);
}

std::vector<std::string> Simulation::dialogNames() const {
    std::vector<std::string> names;
    for (const PopupLayer* dialog : PopupLayer::openDialogs(director()->getRunningScene())) {
        names.push_back(dialog->dialogClassName());
    }
    return names;
}

Simulation::Press Simulation::press(const std::string& handler) {
    PopupLayer* dialog = PopupLayer::topDialog(director()->getRunningScene());
    if (dialog == nullptr) return Press::NoDialog;
    const std::vector<std::string> names = dialog->handlerNames();
    // Looking the name up first keeps the two failures apart: an unknown name is NoHandler, while
    // Ignored means that the handler exists but was not run.
    if (std::find(names.begin(), names.end(), handler) == names.end()) return Press::NoHandler;
    return dialog->invokeHandler(handler) ? Press::Done : Press::Ignored;
}

bool Simulation::finishVideo() { return VeskoLibrary::DesktopPlatformBridge::getInstance()->finishShownVideo(); }

std::vector<std::string> Simulation::takeSounds() {
    std::vector<std::string> names;
    engine::HeadlessAudioBackend* audio = recorder();
    if (audio == nullptr) return names;
    for (const engine::AudioCall& call : audio->takeCalls()) {
        // Calls of other kinds are taken from the record as well and dropped. Names keep the order
        // of playing, with repeats.
        if (call.kind != engine::AudioCall::Kind::PlayEffect) continue;
        std::string name = call.file;
        // Turns "swap.mp3" into "swap"; a name that is nothing but the ending, or has another one,
        // stays whole.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".mp3") == 0) name.resize(name.size() - 4);
        names.push_back(std::move(name));
    }
    return names;
}

// The shape stays the same without a scene: counts are 0, flags false and lists empty. Only
// "ignored" comes and goes, written just when true. Sounds are passed in because reading them
// empties the record, which a const method should not hide.
std::string Simulation::stateJson(const std::string& command, const std::vector<std::string>& sounds,
                                  bool ignored) const {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> out(buffer);
    const GameScene* scene = _scene;
    out.StartObject();
    out.Key("command");
    out.String(command.c_str(), static_cast<rapidjson::SizeType>(command.size()));
    if (ignored) {
        out.Key("ignored");
        out.Bool(true);
    }
    out.Key("steps");
    out.Int(scene != nullptr ? scene->flow.steps : 0);
    out.Key("busy");
    out.Bool(scene != nullptr && scene->move.busy);
    out.Key("levelEnded");
    out.Bool(scene != nullptr && scene->flow.levelEnded);
    out.Key("dialogs");
    out.StartArray();
    for (const std::string& name : dialogNames()) out.String(name.c_str(), static_cast<rapidjson::SizeType>(name.size()));
    out.EndArray();

    out.Key("targets");
    out.StartArray();
    if (scene != nullptr) {
        for (const auto& [type, target] : scene->flow.targets) {
            out.StartObject();
            out.Key("type");
            out.Int(static_cast<int>(type));
            out.Key("required");
            out.Int(target.required);
            out.Key("realized");
            out.Int(target.realized);
            out.EndObject();
        }
    }
    out.EndArray();

    out.Key("width");
    out.Int(scene != nullptr ? static_cast<int>(scene->board.mapSize.width) : 0);
    out.Key("height");
    out.Int(scene != nullptr ? static_cast<int>(scene->board.mapSize.height) : 0);

    out.Key("cells");
    out.StartArray();
    if (scene != nullptr) {
        for (const GameScene::Block& block : scene->board.blocks) {
            out.StartObject();
            out.Key("row");
            out.Int(block.row);
            out.Key("col");
            out.Int(block.col);
            out.Key("enabled");
            out.Bool(block.enabled);
            out.Key("element");
            // A cell without a piece still gets its "element" key, with null as the value.
            if (block.element == nullptr) {
                out.Null();
            } else {
                out.StartObject();
                out.Key("type");
                out.Int(static_cast<int>(block.element->getElementType()));
                out.Key("status");
                out.Int(block.element->getElementStatus());
                out.Key("multiple");
                out.Int(block.element->getMultiple());
                out.EndObject();
            }
            out.Key("layers");
            out.StartArray();
            for (const GameElement* layer : block.subElements) {
                out.StartObject();
                out.Key("type");
                out.Int(static_cast<int>(layer->getElementType()));
                out.Key("status");
                out.Int(layer->getElementStatus());
                out.EndObject();
            }
            out.EndArray();
            out.EndObject();
        }
    }
    out.EndArray();

    out.Key("hint");
    out.StartArray();
    if (scene != nullptr) {
        // Sorted in a copy, so the text does not depend on the order in which the scene holds the
        // cells.
        std::vector<int> hint(scene->move.hintSet.begin(), scene->move.hintSet.end());
        std::sort(hint.begin(), hint.end());
        for (int cell : hint) out.Int(cell);
    }
    out.EndArray();

    out.Key("sounds");
    out.StartArray();
    for (const std::string& name : sounds) out.String(name.c_str(), static_cast<rapidjson::SizeType>(name.size()));
    out.EndArray();
    out.EndObject();
    // The writer adds no white space and escapes control characters, so even a command containing
    // a line break stays on one line.
    return buffer.GetString();
}

TemporaryFolder::TemporaryFolder(const std::string& prefix, const std::string& parent) {
    // A slash is added only where needed: "/tmp/" and "sim" give "/tmp/sim-XXXXXX", and "out"
    // gives "out/sim-XXXXXX". An empty parent means the current folder. mkdtemp needs the six X at
    // the end and overwrites them in place, hence the writable string.
    std::string pattern = parent + (parent.empty() || parent.back() == '/' ? "" : "/") + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) _path = pattern + "/";
}

TemporaryFolder::~TemporaryFolder() {
    // Empty when the folder could not be made, so there is nothing to remove.
    if (_path.empty()) return;
    std::error_code ec;
    // The error_code form reports a failed removal without throwing, which a destructor must not
    // do.
    std::filesystem::remove_all(_path, ec);
}
