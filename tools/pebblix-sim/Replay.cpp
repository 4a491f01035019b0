// pebblix-sim replay LEVEL [--seed N] [--with-prop] [--no-video] [--script FILE|-]
//
// Plays one level headlessly: after the start sequence, reads one command a
// line, runs frames until the game is idle and prints the state as one JSON
// object a line.
#include <tinyxml2.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "Commands.h"
#include "Script.h"
#include "LevelSource.h"
#include "sim/Simulation.h"
#include "board/GameScene.h"
#include "engine/base/Echo.h"

namespace {

constexpr long kMaxFrames = 3600L * Simulation::kFramesPerSecond;

struct ReplayArgs {
    std::string level;
    std::optional<uint32_t> seed;
    bool withProp = false;
    bool video = true;
    std::string script = "-";
};

// False (with the message) when the arguments are not understood.
bool parseArgs(const std::vector<std::string>& args, ReplayArgs& out, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (const ScriptOption common = parseScriptOption(args, i, out.seed, out.script, error);
            common != ScriptOption::None) {
            if (common == ScriptOption::Bad) return false;
        } else if (arg == "--with-prop") {
            out.withProp = true;
        } else if (arg == "--no-video") {
            out.video = false;
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "replay: unknown option \"" + engine::echoed(arg) + "\"";
            return false;
        } else if (out.level.empty()) {
            out.level = arg;
        } else {
            error = "replay takes one LEVEL";
            return false;
        }
    }
    if (out.level.empty()) {
        error = "replay wants a LEVEL (a level number, a .tmx or a .tmx.bin file)";
        return false;
    }
    return true;
}

// For a level given as a file: the line where its map text goes wrong, so that
// the message points at it. Empty when the file reads as a map (or is no file).
std::string mapFault(const std::string& level) {
    const bool encrypted = endsWith(level, ".tmx.bin");
    if (!encrypted && !endsWith(level, ".tmx")) return {};
    std::string text;
    if (!readWholeFile(level, text)) return {};
    if (encrypted) text = decryptLevelBytes(text);
    if (text.empty()) return {};
    tinyxml2::XMLDocument doc;
    if (doc.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        // Bytes under another key read as noise, so a line number would mislead.
        if (encrypted && text.rfind("<?xml", 0) != 0 && text.rfind("<map", 0) != 0) {
            return level + ": does not decrypt to a level map (another key, or not a level file)";
        }
        return level + ": line " + std::to_string(doc.ErrorLineNum()) + ": the map is not well-formed XML (" +
               doc.ErrorName() + ")";
    }
    const tinyxml2::XMLElement* root = doc.RootElement();
    if (root == nullptr) return level + ": line 1: the file holds no map";
    if (std::string(root->Name()) != "map") {
        return level + ": line " + std::to_string(root->GetLineNum()) + ": the document is a <" + root->Name() +
               ">, not a <map>";
    }
    return {};
}

class Replayer {
public:
    explicit Replayer(Simulation& sim) : _sim(sim) {}

    // Runs one script line; false (with the message) for a bad command.
    bool run(const std::vector<std::string>& words, std::string& error) {
        const std::string& name = words[0];
        const std::size_t argc = words.size() - 1;
        _ignored = false;
        if (name == "state") {
            if (argc != 0) return wrongArgs("state", error);
            return true;
        }
        if (const BoardCommand board = runBoardCommand(_sim, words, error); board != BoardCommand::None) {
            if (board == BoardCommand::Bad) return false;
        } else if (name == "frames") {
            long count = 0;
            if (argc != 1) return wrongArgs("frames N", error);
            if (!parseNumber(words[1], count) || count < 0 || count > kMaxFrames) {
                error = "frames wants a whole number from 0 to " + std::to_string(kMaxFrames);
                return false;
            }
            _sim.runFrames(static_cast<int>(count));
        } else if (name == "video") {
            if (argc != 0) return wrongArgs("video", error);
            if (!_sim.finishVideo()) {
                error = "video: no rewarded video is being shown";
                return false;
            }
        } else if (name == "press") {
            if (argc != 1) return wrongArgs("press HANDLER", error);
            switch (_sim.press(words[1])) {
                case Simulation::Press::Done: break;
                case Simulation::Press::NoDialog: error = "press: no dialog is open"; return false;
                case Simulation::Press::NoHandler:
                    error = "press: the top dialog has no handler \"" + engine::echoed(words[1]) + "\"";
                    return false;
                case Simulation::Press::Ignored:
                    // A finger could not tap it now: nothing happens, not even a frame.
                    _ignored = true;
                    _rested = true;
                    return true;
            }
        } else {
            error = "unknown command \"" + engine::echoed(name) + "\"";
            return false;
        }
        // What a touch or a dialog's button sets off may start in the next
        // frame (a scene change, a posted reward), so a frame always runs.
        if (name != "frames") _sim.runFrames(1);
        _rested = _sim.runUntilIdle();
        return true;
    }

    // The last command's frames ran out before the game came to rest.
    bool rested() const { return _rested; }
    // The last command was a press of a button that could not be tapped.
    bool ignored() const { return _ignored; }

private:
    Simulation& _sim;
    bool _rested = true;
    bool _ignored = false;
};

int play(const ReplayArgs& args, const std::string& writable, ScriptInput& script) {
    Simulation::Options options;
    options.writablePath = writable;
    options.seed = args.seed;
    options.videoFill = args.video;
    Simulation sim(options);

    LevelSource source;
    std::string error;
    if (!source.prepare(args.level, error)) return fail(error);
    if (!source.checkPlayable(error)) return fail(error);
    switch (sim.start(source.index(), args.withProp)) {
        case Simulation::Start::NoScene:
            return fail(source.describeFault(GameScene::setUpFault()));
        case Simulation::Start::NotAtRest:
            std::fprintf(stderr, "pebblix-sim: %s: the start of the level did not come to rest within %d s of game time (%s)\n",
                         source.description().c_str(), Simulation::kRestLimitFrames / Simulation::kFramesPerSecond,
                         sim.activity().c_str());
            break;
        case Simulation::Start::Ready:
            break;
    }

    Replayer replayer(sim);
    ScriptSteps steps;
    steps.run = [&replayer](const std::vector<std::string>& words, std::string& message) {
        return replayer.run(words, message);
    };
    steps.rested = [&replayer] { return replayer.rested(); };
    steps.activity = [&sim] { return sim.activity(); };
    steps.state = [&sim, &replayer](const std::vector<std::string>& words) {
        return sim.stateJson(joinWords(words), sim.takeSounds(), replayer.ignored());
    };
    return runScript(script, steps);
}

}  // namespace

int runReplayCommand(const std::vector<std::string>& argv) {
    ReplayArgs args;
    std::string error;
    if (!parseArgs(argv, args, error)) return fail(error);
    if (const std::string fault = mapFault(args.level); !fault.empty()) return fail(fault);

    ScriptInput script;
    if (!script.open(args.script, error)) return fail(error);
    std::optional<TemporaryFolder> writable;
    if (!makeWritableFolder(writable, "pebblix-sim-state")) return fail("cannot make a temporary folder");
    return play(args, writable ? writable->path() : std::string(), script);
}
