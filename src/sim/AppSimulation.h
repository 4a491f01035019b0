// Running the whole module headlessly from the application start, as
// `pebblix-sim app` and end-to-end checks do: launch, the loading scene, the
// menu or a level, and every dialog, on the seams of Simulation (seeded random
// device, clocks that follow the frames, the desktop platform bridge).
//
// Server replies come in real time from a worker thread; so that a run is
// exact, no frame starts while a request is on its way: each reply reaches
// the game in the frame after the one that sent it.
//
// One AppSimulation at a time; it owns the engine while it lives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/Simulation.h"

namespace engine {
class Node;
class Scene;
}  // namespace engine

class AppSimulation {
public:
    struct Options {
        // Writable folder; empty keeps $PEBBLIX_WRITABLE_DIR or the default.
        std::string writablePath;
        std::optional<uint32_t> seed;
        bool videoFill = true;
        // Every request fails at once, as without a network.
        bool offline = false;
    };

    explicit AppSimulation(const Options& options);
    ~AppSimulation();
    AppSimulation(const AppSimulation&) = delete;
    AppSimulation& operator=(const AppSimulation&) = delete;

    // The application start (launch finished), then frames until the module
    // waits for the player; false when it does not come to rest in time.
    bool launch();

    void runFrames(int count);
    // The module waits for the player: no request or download on its way, no
    // scene change, no message shown, no move under way, and no timed step of
    // the screen pending (actions and jobs that end by themselves; endless idle
    // animations do not count). Always true while the app is in the background.
    bool isIdle() const;
    bool runUntilIdle(int limit = Simulation::kRestLimitFrames);
    // What keeps the module from being idle, for messages; empty when idle.
    std::string activity() const;

    // The level part (board commands); a level runs when levelRunning().
    Simulation& level() { return _sim; }
    bool levelRunning() const;
    // Class name of the running scene ("LoadingScene", "MenuScene", "GameScene").
    std::string sceneName() const;

    // A touch that begins and ends at a point of the screen (design units).
    void touch(float x, float y);
    enum class Press { Done, Ignored, NoHandler };
    // The named handler of the top-most dialog, or of the running scene when no
    // dialog is open, runs as a tap on its button (the index-th of the buttons
    // sharing it) would. A button a finger could not tap now is not pressed.
    Press press(const std::string& handler, int index);
    // The edit box `index` (in creation order) of the top-most dialog takes the
    // text as if typed; false when there is no such box.
    bool input(int index, const std::string& text);
    // Handler names offered now (of the top dialog, else of the scene).
    std::vector<std::string> handlerNames() const;
    // The rewarded video on screen ends: result 0 with the reward, any other
    // without it. False when no video is shown.
    bool finishVideo(int result);
    enum class Login { Ok, Fail, Cancel };
    // How the platform's login answers the next time.
    void setLoginAnswer(Login answer, const std::string& code);
    // The wall clock jumps ahead.
    void advanceClock(int64_t seconds);
    void background();
    void foreground();

    // The state as one line of JSON (no line break); starts new records of
    // sounds, toasts and requests.
    std::string stateJson(const std::string& command);

    // Label texts under a node in drawing order, of the labels a player can see:
    // shown, on the screen and inside the scroll and page views they lie in
    // (message toasts left out).
    static std::vector<std::string> visibleTexts(engine::Node* root);
    // Endpoint and parameters of a request to the game server, from its URL and form body.
    struct Request {
        std::string endpoint;
        std::vector<std::pair<std::string, std::string>> params;  // sorted by name
    };
    static Request readRequest(const std::string& url, const std::string& body);

private:
    // One frame, started once every reply on its way has been queued; none is
    // queued while it runs.
    void frame();
    static void awaitReplies();
    void noteToast();
    bool screenSettled(engine::Node* root) const;

    Simulation _sim;
    int64_t _clockOffset = 0;
    std::vector<std::string> _toasts;
    std::vector<Request> _requests;
    const engine::Node* _toastSeen = nullptr;
    std::string _toastText;
};
