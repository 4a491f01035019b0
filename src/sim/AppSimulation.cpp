/*
 * Drives the whole app one frame at a time and reports its state as JSON. The constructor puts a
 * clock and a request observer that use this object on engine-wide hooks. launch starts the
 * application, and runUntilIdle then alternates isIdle and frame until nothing is pending.
 * Commands such as press, touch, input and finishVideo act at once on the running scene or the
 * desktop bridge, while delayed effects need further frames. Toasts and requests gather between
 * reports, and stateJson writes them out and clears them. While a level runs, _sim answers for the
 * level, and the code here adds dialogs, network, platform and toasts.
 */
#include "sim/AppSimulation.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "app/Application.h"
#include "app/SceneNames.h"
#include "board/GameScene.h"
#include "engine/actions/ActionManager.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/HeadlessAudioBackend.h"
#include "engine/events/EventDispatcher.h"
#include "engine/network/NetworkActivity.h"
#include "engine/nodes/Label.h"
#include "engine/platform/Seams.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"
#include "engine/ui/Button.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/ScrollView.h"
#include "player/AssistantUtils.h"
#include "services/PlatformBridgeDesktop.h"
#include "ui/PopupLayer.h"

namespace {

// The longest wait for a reply from the server before a frame goes on without it.
constexpr auto kReplyLimit = std::chrono::seconds(90);

engine::Director* director() { return engine::Director::getInstance(); }

VeskoLibrary::DesktopPlatformBridge* bridge() { return VeskoLibrary::DesktopPlatformBridge::getInstance(); }

engine::Node* toastOf(engine::Scene* scene) {
    return scene != nullptr ? scene->getChildByName(AssistantUtils::kMsgBoxName) : nullptr;
}

engine::Rect worldBox(const engine::Node* node) {
    const engine::Size& size = node->getContentSize();
    return node->getNodeToWorldTransform().applyRect(engine::Rect(0.f, 0.f, size.width, size.height));
}

// `window`: the part of the screen the node can show in (the screen, narrowed
// by the scroll and page views it lies in).
void collectTexts(engine::Node* node, const engine::Rect& window, std::vector<std::string>& texts) {
    // Returning here drops the whole subtree, so a visible label under a hidden parent is not
    // reported. Toasts are left out because noteToast records them separately.
    if (node == nullptr || !node->isVisible() || node->getName() == AssistantUtils::kMsgBoxName) return;
    engine::Rect inner = window;
    if (dynamic_cast<const engine::ScrollView*>(node) != nullptr) {
        const engine::Rect view = worldBox(node);
        // The view's box is cut to the window it was given, so nested views narrow it step by
        // step: a view from x 100 to 300 in a window from 0 to 250 leaves 100 to 250.
        const float left = std::max(window.getMinX(), view.getMinX());
        const float bottom = std::max(window.getMinY(), view.getMinY());
        const float right = std::min(window.getMaxX(), view.getMaxX());
        const float top = std::min(window.getMaxY(), view.getMaxY());
        // Nothing of the view is on screen, so nothing inside it can be either.
        if (right <= left || top <= bottom) return;
        inner = engine::Rect(left, bottom, right - left, top - bottom);
    }
    // Children below zero are drawn before the node, the others after it.
    const std::vector<engine::Node*>& children = node->getChildren();
    // Both loops share this iterator and rely on the children being sorted by z-order: the first
    // stops at the first child at zero or above, and the second goes on from there. The texts thus
    // come out in drawing order.
    auto it = children.begin();
    for (; it != children.end() && (*it)->getLocalZOrder() < 0; ++it) collectTexts(*it, inner, texts);
    // The label's box only has to meet the window, so a partly scrolled-out label is still
    // reported with its full text.
    if (const auto* label = dynamic_cast<const engine::Label*>(node);
        label != nullptr && !label->getString().empty() && worldBox(label).intersectsRect(inner)) {
        texts.push_back(label->getString());
    }
    for (; it != children.end(); ++it) collectTexts(*it, inner, texts);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Turns "%41" into "A" (4 * 16 + 1 = 65). A percent sign without two hex digits after it stays as
// it is, and so does a plus sign.
std::string percentDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Passes the length along, so a zero byte inside the text does not cut it short. Inside an object
// the same call also serves for member names, because the writer tells names from values by their
// turn.
template <class Writer>
void writeString(Writer& out, const std::string& text) {
    out.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
}

// Money as the screens show it, to the cent; JSON has no number that is not finite.
template <class Writer>
void writeMoney(Writer& out, float amount) {
    // Rounding is done in double: the float 0.3 widens to about 0.30000001, which becomes 30 cents
    // and prints as 0.3.
    const double value = std::round(static_cast<double>(amount) * 100.0) / 100.0;
    if (std::isfinite(value)) out.Double(value);
    else out.Null();
}

}  // namespace

// The level simulation is built first, from the options it shares with the app; the hooks are set
// in the body, when _sim already exists.
AppSimulation::AppSimulation(const Options& options)
    : _sim([&options] {
          Simulation::Options level;
          level.writablePath = options.writablePath;
          level.seed = options.seed;
          level.videoFill = options.videoFill;
          return level;
      }()) {
    // Game time stands still between frames: it moves only with the director's frame count and
    // with advanceClock, so runs do not depend on the real clock.
    engine::seams::setWallClock([this] {
        return Simulation::kStartWallClock + _clockOffset +
               static_cast<int64_t>(director()->getTotalFrames() / Simulation::kFramesPerSecond);
    });
    engine::NetworkActivity::setOffline(options.offline);
    engine::NetworkActivity::setRequestObserver([this](const std::string& url, const std::vector<char>& body) {
        _requests.push_back(readRequest(url, std::string(body.begin(), body.end())));
    });
    AssistantUtils::resetFeatureSwitches();
}

AppSimulation::~AppSimulation() {
    // Replies still on their way are waited for, so none reaches a later run.
    awaitReplies();
    director()->reset();
    // The observer writes into this object's _requests, so it must be gone before the object is.
    // Offline mode and the feature switches are shared state too and are put back for the next
    // run.
    engine::NetworkActivity::setRequestObserver({});
    engine::NetworkActivity::setOffline(false);
    Application::destroyInstance();
    AssistantUtils::resetFeatureSwitches();
}

bool AppSimulation::launch() {
    Application::start()->applicationDidFinishLaunching();
    return runUntilIdle();
}

// Waiting for replies before the frame keeps the result independent of how fast the server
// answers, up to the reply limit. The gate is closed just while the frame runs and is open again
// before anything waits in awaitReplies.
void AppSimulation::frame() {
    awaitReplies();
    engine::NetworkActivity::setGateOpen(false);
    _sim.runFrames(1);
    engine::NetworkActivity::setGateOpen(true);
    noteToast();
}

// Polls in real time while game time stands still. When the limit passes it returns without an
// error, although requests may still be in flight.
void AppSimulation::awaitReplies() {
    const auto deadline = std::chrono::steady_clock::now() + kReplyLimit;
    while (engine::NetworkActivity::inFlight() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void AppSimulation::runFrames(int count) {
    for (int i = 0; i < count; ++i) frame();
}

// Called after each frame and after each command that may raise a toast, so that a toast replaced
// soon afterwards is still recorded.
void AppSimulation::noteToast() {
    engine::Node* toast = toastOf(director()->getRunningScene());
    if (toast == nullptr) {
        _toastSeen = nullptr;
        return;
    }
    // The box carries the toast's name too, which visibleTexts leaves out: read what lies on it.
    std::string text;
    if (engine::Node* box = toast->getChildByName(AssistantUtils::kMsgBoxName)) {
        for (engine::Node* child : box->getChildren()) {
            for (const std::string& part : visibleTexts(child)) text += part;
        }
    }
    // A toast stays up for many frames but is recorded once. A different node or a changed text
    // counts as a new one, and a gap without a toast clears the node, so the same message shown
    // again later is recorded again.
    if (toast == _toastSeen && text == _toastText) return;
    _toastSeen = toast;
    _toastText = text;
    _toasts.push_back(text);
}

// The null check matters: with no level scene and no running scene the comparison alone would be
// true.
bool AppSimulation::levelRunning() const {
    return _sim.scene() != nullptr && director()->getRunningScene() == _sim.scene();
}

std::string AppSimulation::sceneName() const { return sceneClassName(director()->getRunningScene()); }

// Walks the whole subtree and fails at the first node with an ending action or job. Actions and
// jobs that the engine does not count as ending do not hold it up, so a screen that has them can
// still settle.
bool AppSimulation::screenSettled(engine::Node* root) const {
    if (root == nullptr) return true;
    if (director()->getActionManager()->hasEndingActions(root) || director()->getScheduler()->hasEndingJobs(root)) {
        return false;
    }
    return std::all_of(root->getChildren().begin(), root->getChildren().end(),
                       [this](engine::Node* child) { return screenSettled(child); });
}

bool AppSimulation::isIdle() const {
    // Pending work is ignored while the director is not animating, so runUntilIdle returns instead
    // of using up its limit.
    if (!director()->isAnimating()) return true;
    if (engine::NetworkActivity::undelivered() > 0 || bridge()->hasPendingAnswers()) return false;
    // A platform callback (a watched video, a login) waits for its frame.
    if (director()->getScheduler()->hasPostedFunctions()) return false;
    if (director()->hasPendingScene() || director()->isInTransition()) return false;
    engine::Scene* scene = director()->getRunningScene();
    if (scene == nullptr) return true;
    // A toast on screen counts as activity, so runUntilIdle goes on until it has left.
    if (toastOf(scene) != nullptr) return false;
    if (!levelRunning()) return screenSettled(scene);
    // In a level the scene tree is not walked: _sim judges the level, and only the open dialogs
    // are checked for timed steps.
    if (!_sim.isIdle()) return false;
    const std::vector<PopupLayer*> dialogs = PopupLayer::openDialogs(scene);
    return std::all_of(dialogs.begin(), dialogs.end(), [this](PopupLayer* dialog) { return screenSettled(dialog); });
}

// Puts the reasons why isIdle says no into words, joined as in "a request is on its way; a message
// is shown"; empty when idle. A new condition in isIdle needs a line here as well, or it is
// reported as timed steps.
std::string AppSimulation::activity() const {
    if (isIdle()) return {};
    std::vector<std::string> parts;
    if (engine::NetworkActivity::undelivered() > 0) parts.emplace_back("a request is on its way");
    if (bridge()->hasPendingAnswers()) parts.emplace_back("the platform has not answered yet");
    if (director()->getScheduler()->hasPostedFunctions()) parts.emplace_back("a platform callback waits for its frame");
    if (director()->hasPendingScene() || director()->isInTransition()) parts.emplace_back("the scene changes");
    engine::Scene* scene = director()->getRunningScene();
    if (toastOf(scene) != nullptr) parts.emplace_back("a message is shown");
    if (levelRunning()) {
        if (const std::string level = _sim.activity(); !level.empty()) parts.push_back(level);
    }
    if (parts.empty()) parts.emplace_back("the screen has timed steps pending");
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
    return text;
}

// Runs at most `limit` frames and tells whether the app came to rest. The check after the loop
// counts the last frame too; with a limit of 0 it only reports the present state.
bool AppSimulation::runUntilIdle(int limit) {
    for (int i = 0; i < limit; ++i) {
        // Repeated before every check, since a level may start during any of these frames.
        if (levelRunning()) _sim.dismissIntroduction();
        if (isIdle()) return true;
        frame();
    }
    return isIdle();
}

// Begin and end come at the same point with no frame between them, so nothing timed can happen
// during the touch.
void AppSimulation::touch(float x, float y) {
    director()->getEventDispatcher()->handleTouchBegin(x, y);
    director()->getEventDispatcher()->handleTouchEnd(x, y);
    noteToast();
}

// Lists the buttons of the top dialog if there is one, otherwise those of the scene; press picks
// its target in the same order.
std::vector<std::string> AppSimulation::handlerNames() const {
    engine::Scene* scene = director()->getRunningScene();
    if (PopupLayer* dialog = PopupLayer::topDialog(scene)) return dialog->handlerNames();
    if (auto* owner = dynamic_cast<NamedButtonsOwner*>(scene)) return owner->buttonHandlers().names();
    return {};
}

// Calls a button's handler by name, without going through touch coordinates; `index` tells apart
// buttons that share a handler. Ignored means the handler exists but invoke refused the press.
AppSimulation::Press AppSimulation::press(const std::string& handler, int index) {
    engine::Scene* scene = director()->getRunningScene();
    engine::Node* screen = PopupLayer::topDialog(scene);
    if (screen == nullptr) screen = scene;
    auto* owner = dynamic_cast<NamedButtonsOwner*>(screen);
    // A dialog without named buttons ends here as well: the press never falls through to the scene
    // behind it.
    if (owner == nullptr || index < 0 || index >= owner->buttonHandlers().count(handler)) return Press::NoHandler;
    // The handler may take the screen away; keep it until it returns.
    const engine::RefPtr<engine::Node> keep(screen);
    const bool pressed = owner->buttonHandlers().invoke(handler, index, screen);
    noteToast();
    return pressed ? Press::Done : Press::Ignored;
}

// Types into the edit box at this position in the order findIn returns them. Works on the top
// dialog only; without one, or with an index out of range, it returns false and changes nothing.
bool AppSimulation::input(int index, const std::string& text) {
    PopupLayer* dialog = PopupLayer::topDialog(director()->getRunningScene());
    if (dialog == nullptr || index < 0) return false;
    const std::vector<engine::EditBox*> boxes = engine::EditBox::findIn(dialog);
    if (index >= static_cast<int>(boxes.size())) return false;
    boxes[static_cast<std::size_t>(index)]->typeText(text);
    noteToast();
    return true;
}

// Result 0 ends the video with the outcome set on the bridge; any other result closes it without a
// reward. False when no video is playing.
bool AppSimulation::finishVideo(int result) {
    if (!bridge()->isVideoPlaying()) return false;
    if (result == 0) return bridge()->finishShownVideo();
    bridge()->setVideoOutcome(VeskoLibrary::DesktopPlatformBridge::VideoOutcome::Closed);
    const bool ended = bridge()->finishShownVideo();
    // The bridge keeps its outcome from one video to the next, so without this line a later result
    // 0 would end without a reward too.
    bridge()->setVideoOutcome(VeskoLibrary::DesktopPlatformBridge::VideoOutcome::Rewarded);
    return ended;
}

// Sets how the bridge answers a login; the code is used for Ok only.
void AppSimulation::setLoginAnswer(Login answer, const std::string& code) {
    using Outcome = VeskoLibrary::DesktopPlatformBridge::LoginOutcome;
    switch (answer) {
        case Login::Ok: bridge()->setLoginOutcome(Outcome::Succeed, code); break;
        case Login::Fail: bridge()->setLoginOutcome(Outcome::Fail); break;
        case Login::Cancel: bridge()->setLoginOutcome(Outcome::Cancel); break;
    }
}

// Moves the wall clock without running frames, so waits counted in game time, such as the bridge's
// delays, do not get shorter.
void AppSimulation::advanceClock(int64_t seconds) { _clockOffset += seconds; }

void AppSimulation::background() {
    if (Application* application = Application::getInstance()) application->applicationDidEnterBackground();
}

void AppSimulation::foreground() {
    if (Application* application = Application::getInstance()) application->applicationWillEnterForeground();
}

std::vector<std::string> AppSimulation::visibleTexts(engine::Node* root) {
    std::vector<std::string> texts;
    collectTexts(root, engine::Rect(director()->getVisibleOrigin(), director()->getVisibleSize()), texts);
    return texts;
}

// Splits a request into an endpoint and decoded parameters. "/pebblix/login.do?a=1" gives the
// endpoint "login"; a path of another form is kept whole. Parameters come from the body alone, as
// the query is cut off.
AppSimulation::Request AppSimulation::readRequest(const std::string& url, const std::string& body) {
    Request request;
    const std::string prefix = "/pebblix/";
    const std::string suffix = ".do";
    std::string path = url;
    if (const std::size_t scheme = path.find("://"); scheme != std::string::npos) {
        // The search starts after the three characters of "://", so it finds the slash that ends
        // the host. Without one the path is empty.
        const std::size_t slash = path.find('/', scheme + 3);
        path = slash == std::string::npos ? std::string() : path.substr(slash);
    }
    if (const std::size_t query = path.find('?'); query != std::string::npos) path.resize(query);
    // The length must exceed prefix and suffix together, so "/pebblix/.do" is kept as a path and
    // does not give an empty endpoint.
    if (path.rfind(prefix, 0) == 0 && path.size() > prefix.size() + suffix.size() &&
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0) {
        request.endpoint = path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
    } else {
        request.endpoint = path;
    }
    std::size_t start = 0;
    while (start < body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string::npos) end = body.size();
        const std::string pair = body.substr(start, end - start);
        if (!pair.empty()) {
            // Only the first equals sign splits: "k=a=b" gives "k" and "a=b", and a bare "k" gets
            // an empty value. Decoding comes after the split, so an encoded "&" or "=" stays part
            // of its text.
            const std::size_t equals = pair.find('=');
            request.params.emplace_back(percentDecoded(pair.substr(0, equals)),
                                        equals == std::string::npos ? std::string() : percentDecoded(pair.substr(equals + 1)));
        }
        start = end + 1;
    }
    // Sorted by name and then value, so the report does not depend on the order in which the body
    // was put together.
    std::sort(request.params.begin(), request.params.end());
    return request;
}

// Not a pure read: toasts, sounds and requests are taken out as they are written, so each report
// holds what came since the one before, and a second call straight away would not repeat them.
std::string AppSimulation::stateJson(const std::string& command) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> out(buffer);
    engine::Scene* scene = director()->getRunningScene();
    out.StartObject();
    out.Key("command");
    writeString(out, command);
    out.Key("scene");
    if (scene == nullptr) out.Null();
    else writeString(out, sceneName());
    out.Key("dialogs");
    out.StartArray();
    for (const std::string& name : _sim.dialogNames()) writeString(out, name);
    out.EndArray();

    out.Key("texts");
    out.StartArray();
    PopupLayer* top = PopupLayer::topDialog(scene);
    // With a dialog open only its texts are listed, not those of the scene behind it. A null scene
    // gives an empty list.
    for (const std::string& text : visibleTexts(top != nullptr ? static_cast<engine::Node*>(top) : scene)) {
        writeString(out, text);
    }
    out.EndArray();
    out.Key("toasts");
    out.StartArray();
    for (const std::string& text : _toasts) writeString(out, text);
    out.EndArray();
    _toasts.clear();
    out.Key("sounds");
    out.StartArray();
    for (const std::string& name : _sim.takeSounds()) writeString(out, name);
    out.EndArray();

    out.Key("music");
    const auto* audio = dynamic_cast<const engine::HeadlessAudioBackend*>(engine::AudioBackend::getCurrent());
    if (audio != nullptr && audio->isMusicPlaying()) {
        std::string name = audio->getMusicFile();
        // "click.mp3" is reported as "click", the form in which the game names its sounds.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".mp3") == 0) name.resize(name.size() - 4);
        writeString(out, name);
    } else {
        out.Null();
    }

    out.Key("requests");
    out.StartArray();
    for (const Request& request : _requests) {
        out.StartObject();
        out.Key("endpoint");
        writeString(out, request.endpoint);
        out.Key("params");
        out.StartObject();
        for (const auto& [name, value] : request.params) {
            writeString(out, name);
            writeString(out, value);
        }
        out.EndObject();
        out.EndObject();
    }
    out.EndArray();
    _requests.clear();

    out.Key("player");
    out.StartObject();
    out.Key("nowLevel");
    out.Int(AssistantUtils::getNowLevel());
    out.Key("money");
    writeMoney(out, AssistantUtils::getVisibleTotalHongBao());
    out.Key("inviteMoney");
    writeMoney(out, AssistantUtils::getInviteHongBao());
    out.Key("spinDebris");
    out.Int(AssistantUtils::getSpinDebris());
    // Read without opening a spin window: printing the state changes nothing.
    out.Key("spinsLeft");
    out.Int(AssistantUtils::getSpinNumNow());
    out.Key("userCode");
    writeString(out, AssistantUtils::getUserCode());
    out.Key("fullFunc");
    out.Bool(AssistantUtils::isFullFunc());
    out.Key("gameHongBao");
    out.Bool(AssistantUtils::canGameHongBaoFunc());
    out.Key("gameSpin");
    out.Bool(AssistantUtils::canGameSpinFunc());
    out.Key("invite");
    out.Bool(AssistantUtils::canInvite());
    out.Key("music");
    out.Bool(AssistantUtils::getMusicAvailable());
    out.Key("sound");
    out.Bool(AssistantUtils::getSoundAvailable());
    out.EndObject();

    if (levelRunning()) {
        // The level's own fields, as `replay` writes them.
        rapidjson::Document level;
        // The level's report is parsed and its members are copied one by one into the object still
        // open here, so they stand beside the app's own fields. If it does not parse, they are
        // left out and the rest remains valid.
        const std::string text = _sim.stateJson(command, {});
        level.Parse(text.c_str(), text.size());
        if (!level.HasParseError() && level.IsObject()) {
            for (const auto& member : level.GetObject()) {
                const std::string name(member.name.GetString(), member.name.GetStringLength());
                // These three were already written above; copying them would put the same name
                // into the object twice.
                if (name == "command" || name == "dialogs" || name == "sounds") continue;
                writeString(out, name);
                member.value.Accept(out);
            }
        }
    }
    out.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}
