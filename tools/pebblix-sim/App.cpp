// pebblix-sim app [--seed N] [--no-video] [--server URL | --offline] [--script FILE|-]
//
// Runs the whole module headlessly from the application start. Unless a
// server is given (or --offline), the reference game server is started on a
// free loopback port with a fresh database in the writable folder. After the
// start, reads one command a line, runs frames until the module waits for the
// player and prints the state as one JSON object a line.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "Commands.h"
#include "Script.h"
#include "sim/AppSimulation.h"
#include "app/ReferenceServer.h"
#include "engine/base/Echo.h"

namespace {

// Checks the arguments, prepares a writable folder and a server, starts the application and feeds
// it script lines. AppRunner turns one line into calls on the AppSimulation and then lets frames
// run until the module is idle; runScript drives it through the callbacks set up in play. The
// environment variables that name the server are set before the application is built. For a bad
// line the runner returns an error text and runs no frames of its own.
constexpr long kMaxFrames = 3600L * Simulation::kFramesPerSecond;
// A hundred years of 365 days, 3153600000 seconds. This is beyond 32 bits, so long must have 64.
constexpr long kMaxClockJump = 100L * 365 * 24 * 3600;

// The defaults describe a run without options: video on, a server started here, and "-" as the
// script. The seed stays empty unless one is given.
struct AppArgs {
    std::optional<uint32_t> seed;
    bool video = true;
    std::string server;
    bool offline = false;
    std::string script = "-";
};

// Stops at the first bad argument, when out may already be partly filled.
bool parseArgs(const std::vector<std::string>& args, AppArgs& out, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        // Options shared through parseScriptOption are tried first; None means the argument is not
        // one of them and the names below get their turn.
        if (const ScriptOption common = parseScriptOption(args, i, out.seed, out.script, error);
            common != ScriptOption::None) {
            if (common == ScriptOption::Bad) return false;
        } else if (arg == "--server") {
            // rfind at position 0 tests for a prefix only. hasValue comes first, as args[i + 1]
            // would otherwise run past the end.
            if (!hasValue || (args[i + 1].rfind("https://", 0) != 0 && args[i + 1].rfind("http://", 0) != 0)) {
                error = "--server wants the server's base URL (https://HOST[:PORT])";
                return false;
            }
            out.server = args[++i];
        } else if (arg == "--offline") {
            out.offline = true;
        } else if (arg == "--no-video") {
            out.video = false;
        } else {
            error = "app: unknown argument \"" + engine::echoed(arg) + "\"";
            return false;
        }
    }
    // Tested after the loop, so the order of the two options does not matter.
    if (out.offline && !out.server.empty()) {
        error = "app takes --server or --offline, not both";
        return false;
    }
    return true;
}

// Keeps a reference to the simulation, which must outlive it. The two flags describe the last
// command and are read after run returns.
class AppRunner {
public:
    explicit AppRunner(AppSimulation& app) : _app(app) {}

    // Runs one script line; false (with the message) for a bad command.
    bool run(const std::vector<std::string>& words, std::string& error) {
        // words must hold at least the command name; argc counts what follows it.
        const std::string& name = words[0];
        const std::size_t argc = words.size() - 1;
        // Cleared first, so that the mark of an ignored press does not stick to the next command.
        _ignored = false;
        bool runsFrame = true;
        if (name == "state") {
            if (argc != 0) return wrongArgs("state", error);
            // No frame is forced, yet the command still passes through runUntilIdle at the end.
            runsFrame = false;
        } else if (name == "tap" || name == "drag" || name == "swap" || name == "prop") {
            // Asked before level() is used, since board commands need a level in play.
            if (!_app.levelRunning()) {
                error = name + ": no level is being played (the scene is " + _app.sceneName() + ")";
                return false;
            }
            if (runBoardCommand(_app.level(), words, error) == BoardCommand::Bad) return false;
        } else if (name == "touch") {
            long x = 0;
            long y = 0;
            if (argc != 2) return wrongArgs("touch X Y", error);
            // Points off the screen, negative ones too, are allowed. Whole numbers in this range
            // convert to float exactly.
            if (!parseNumber(words[1], x) || !parseNumber(words[2], y) || x < -100000 || x > 100000 || y < -100000 ||
                y > 100000) {
                error = "touch wants two whole numbers, x and y in screen units";
                return false;
            }
            _app.touch(static_cast<float>(x), static_cast<float>(y));
        } else if (name == "press") {
            long index = 0;
            if (argc != 1 && argc != 2) return wrongArgs("press HANDLER [K]", error);
            if (argc == 2 && (!parseNumber(words[2], index) || index < 0 || index > 100000)) {
                error = "press: K is a button's number from 0, not \"" + engine::echoed(words[2]) + "\"";
                return false;
            }
            // Done goes on to the frames below, Ignored leaves at once as a success, and NoHandler
            // is an error of the script line.
            switch (_app.press(words[1], static_cast<int>(index))) {
                case AppSimulation::Press::Done: break;
                case AppSimulation::Press::Ignored:
                    // A finger could not tap it now: nothing happens, not even a frame.
                    _ignored = true;
                    _rested = true;
                    return true;
                case AppSimulation::Press::NoHandler: return noHandler(words[1], static_cast<int>(index), error);
            }
        } else if (name == "input") {
            long index = 0;
            if (argc < 2) return wrongArgs("input K TEXT", error);
            if (!parseNumber(words[1], index) || index < 0 || index > 1000) {
                error = "input: K is an edit box's number from 0, not \"" + engine::echoed(words[1]) + "\"";
                return false;
            }
            // The line arrives split into words, so the text is joined again from the third word
            // on.
            const std::vector<std::string> text(words.begin() + 2, words.end());
            if (!_app.input(static_cast<int>(index), joinWords(text))) {
                error = "input: the top dialog has no edit box " + engine::echoed(words[1]);
                return false;
            }
        } else if (name == "video") {
            // Left at 0, watched, when R is not given.
            long result = 0;
            if (argc > 1) return wrongArgs("video [R]", error);
            if (argc == 1 && (!parseNumber(words[1], result) || result < 0 || result > 1000)) {
                error = "video: R is a result number (0 watched, 3 not watched to the end)";
                return false;
            }
            if (!_app.finishVideo(static_cast<int>(result))) {
                error = "video: no rewarded video is being shown";
                return false;
            }
        } else if (name == "login") {
            // CODE is required with ok and refused with fail and cancel. The command sets the
            // answer and forces no frame.
            if (argc == 2 && words[1] == "ok") {
                _app.setLoginAnswer(AppSimulation::Login::Ok, words[2]);
            } else if (argc == 1 && words[1] == "fail") {
                _app.setLoginAnswer(AppSimulation::Login::Fail, {});
            } else if (argc == 1 && words[1] == "cancel") {
                _app.setLoginAnswer(AppSimulation::Login::Cancel, {});
            } else {
                return wrongArgs("login ok CODE|fail|cancel", error);
            }
            runsFrame = false;
        } else if (name == "clock") {
            long seconds = 0;
            if (argc != 1) return wrongArgs("clock S", error);
            // Negative values are refused, so this command cannot turn the clock back.
            if (!parseNumber(words[1], seconds) || seconds < 0 || seconds > kMaxClockJump) {
                error = "clock wants a whole number of seconds from 0 to " + std::to_string(kMaxClockJump);
                return false;
            }
            _app.advanceClock(seconds);
        } else if (name == "background" || name == "foreground") {
            if (argc != 0) return wrongArgs(name, error);
            if (name == "background") _app.background();
            else _app.foreground();
        } else if (name == "frames") {
            long count = 0;
            if (argc != 1) return wrongArgs("frames N", error);
            // The limit is one hour of frames, and it is checked before the cast to int.
            if (!parseNumber(words[1], count) || count < 0 || count > kMaxFrames) {
                error = "frames wants a whole number from 0 to " + std::to_string(kMaxFrames);
                return false;
            }
            _app.runFrames(static_cast<int>(count));
            // The requested frames have run, so no extra one is forced. runUntilIdle may still add
            // more, which makes N a minimum.
            runsFrame = false;
        } else {
            error = "unknown command \"" + engine::echoed(name) + "\"";
            return false;
        }
        // What a touch or a button sets off may start in the next frame (a
        // scene change, a posted reward), so a frame runs after them.
        if (runsFrame) _app.runFrames(1);
        // Not coming to rest is no error of the line: run still returns true, and rested() passes
        // the fact on to the script loop.
        _rested = _app.runUntilIdle();
        return true;
    }

    bool rested() const { return _rested; }
    bool ignored() const { return _ignored; }

private:
    // Returns false so that run can pass it straight on. With onPlay and onShop on the screen,
    // "press onBack" reports no button 0 of "onBack" and adds (it has onPlay, onShop).
    bool noHandler(const std::string& handler, int index, std::string& error) const {
        std::string offered;
        for (const std::string& name : _app.handlerNames()) offered += (offered.empty() ? "" : ", ") + name;
        error = "press: no button " + std::to_string(index) + " of \"" + engine::echoed(handler) + "\" on the screen" +
                (offered.empty() ? std::string(" (it has no buttons)") : " (it has " + offered + ")");
        return false;
    }

    AppSimulation& _app;
    bool _rested = true;
    bool _ignored = false;
};

// Builds the application and runs the script to its end. The callbacks hold references to app and
// runner, which is sound because runScript is finished before these locals go away.
int play(const AppArgs& args, const std::string& writable, ScriptInput& script) {
    AppSimulation::Options options;
    options.writablePath = writable;
    options.seed = args.seed;
    options.videoFill = args.video;
    options.offline = args.offline;
    AppSimulation app(options);
    // A start that does not settle is only a warning and the script still runs. The message goes
    // to the error stream, apart from the JSON lines.
    if (!app.launch()) {
        std::fprintf(stderr, "pebblix-sim: the start did not come to rest within %d s of game time (%s)\n",
                     Simulation::kRestLimitFrames / Simulation::kFramesPerSecond, app.activity().c_str());
    }

    AppRunner runner(app);
    ScriptSteps steps;
    steps.run = [&runner](const std::vector<std::string>& words, std::string& error) { return runner.run(words, error); };
    steps.rested = [&runner] { return runner.rested(); };
    steps.activity = [&app] { return app.activity(); };
    steps.state = [&app, &runner](const std::vector<std::string>& words) {
        std::string json = app.stateJson(joinWords(words));
        // Inserted before the closing brace: {"a":1} becomes {"a":1,"ignored":true}. This needs an
        // object with at least one member and nothing after the brace.
        if (runner.ignored()) json.insert(json.size() - 1, ",\"ignored\":true");
        return json;
    };
    return runScript(script, steps);
}

}  // namespace

// The arguments and the script are checked first, so a mistake there ends the run before a folder
// is made or a server started.
int runAppCommand(const std::vector<std::string>& argv) {
    AppArgs args;
    std::string error;
    if (!parseArgs(argv, args, error)) return fail(error);

    ScriptInput script;
    if (!script.open(args.script, error)) return fail(error);
    std::optional<TemporaryFolder> temporary;
    if (!makeWritableFolder(temporary, "pebblix-sim-app")) return fail("cannot make a temporary folder");
    // Without a temporary folder the path comes from the environment. This relies on
    // makeWritableFolder succeeding that way only if the variable holds a non-empty path, as a
    // null pointer here or an empty string in the next line would be undefined behaviour.
    std::string writable = temporary ? temporary->path() : std::getenv("PEBBLIX_WRITABLE_DIR");
    // The slash is needed because names are appended directly: /tmp/x becomes /tmp/x/server below.
    if (writable.back() != '/') writable += '/';

    // Declared outside the branch so that a started server lives until play returns. Coming after
    // temporary, it is destroyed before the folder object.
    ReferenceServer server;
    if (!args.server.empty()) {
        // The final 1 replaces a value already in the environment. With --offline neither branch
        // runs and the variables stay as they were.
        setenv("PEBBLIX_SERVER_URL", args.server.c_str(), 1);
    } else if (!args.offline) {
        if (!server.start(ReferenceServer::defaultProgram(), writable + "server", &error)) {
            std::fprintf(stderr, "pebblix-sim: %s\n", error.c_str());
            return 1;
        }
        // The address and the certificate file are read only after start has succeeded.
        setenv("PEBBLIX_SERVER_URL", server.url().c_str(), 1);
        setenv("PEBBLIX_CA_FILE", server.certificateFile().c_str(), 1);
    }
    // Only the path of a temporary folder is handed on; for a folder taken from the environment
    // play gets an empty path.
    return play(args, temporary ? writable : std::string(), script);
}
