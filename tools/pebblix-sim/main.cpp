// pebblix-sim: runs the game headlessly for tools and checks.
//
//   pebblix-sim level compile IN.tmx OUT.tmx.bin
//   pebblix-sim level decrypt IN.tmx.bin OUT.tmx
//   pebblix-sim level show LEVEL [--seed N]
//   pebblix-sim replay LEVEL [--seed N] [--with-prop] [--no-video] [--script FILE|-]
//   pebblix-sim autoplay [--from A --to B] [--seeds K] [--first-seed S] [--jobs N] [--bot hint|lookahead] [--json FILE]
//   pebblix-sim app [--seed N] [--no-video] [--server URL | --offline] [--script FILE|-]
//
// LEVEL is a .tmx file, a .tmx.bin file or a level number of the shipped content.
// `--help` (or -h) on the tool or after a command prints the usage and exits 0.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Commands.h"
#include "engine/base/Echo.h"
#include "engine/base/Ref.h"

namespace {

const char* const kLevelNote = "LEVEL is a .tmx file, a .tmx.bin file or a level number of the shipped content.\n";

// What each command takes, and what its `--help` prints.
struct CommandHelp {
    const char* name;
    const char* usage;
    const char* details;
    bool takesLevel;
};

const CommandHelp kCommands[] = {
    {"level",
     "pebblix-sim level compile IN.tmx OUT.tmx.bin\n"
     "       pebblix-sim level decrypt IN.tmx.bin OUT.tmx\n"
     "       pebblix-sim level show LEVEL [--seed N]\n",
     "compile encrypts a map into a level file (refused when its pieces could never settle), decrypt\n"
     "turns a level file back into a map, show prints the board as text.\n",
     true},
    {"replay", "pebblix-sim replay LEVEL [--seed N] [--with-prop] [--no-video] [--script FILE|-]\n",
     "Plays one level headlessly. Commands, one a line, each answered by one JSON line of state:\n"
     "  tap R C | drag R C up|down|left|right | swap R1 C1 R2 C2 | prop T | video | press HANDLER |\n"
     "  frames N | state   (rows and columns from 0, row 0 at the bottom)\n",
     true},
    {"autoplay", "pebblix-sim autoplay [--from A --to B] [--seeds K] [--first-seed S] [--jobs N] [--bot hint|lookahead] [--json FILE]\n",
     "A bot plays the levels, checks the board after every move and reports pass rates.\n", false},
    {"app", "pebblix-sim app [--seed N] [--no-video] [--server URL | --offline] [--script FILE|-]\n",
     "Runs the whole game headlessly from its start; unless --server or --offline is given it starts\n"
     "the reference game server. Commands, one a line, each answered by one JSON line of state:\n"
     "  those of replay (the board ones while a level runs), touch X Y, press HANDLER [K],\n"
     "  input K TEXT, video [R], login ok CODE|fail|cancel, clock S, background, foreground, state\n",
     false},
};

std::string usage() {
    std::string text;
    // Every line of a command's usage but its first is indented already.
    for (const CommandHelp& command : kCommands) text += (text.empty() ? "usage: " : "       ") + std::string(command.usage);
    return text + kLevelNote;
}

bool asksForHelp(const std::vector<std::string>& args) {
    return std::any_of(args.begin(), args.end(), [](const std::string& arg) { return arg == "--help" || arg == "-h"; });
}

}  // namespace

int fail(const std::string& message) {
    std::fprintf(stderr, "pebblix-sim: %s\n", message.c_str());
    return 2;
}

namespace {

int runCommand(const std::string& command, const std::vector<std::string>& args) {
    for (const CommandHelp& help : kCommands) {
        if (command != help.name || !asksForHelp(args)) continue;
        std::printf("usage: %s%s%s", help.usage, help.details, help.takesLevel ? kLevelNote : "");
        return 0;
    }
    if (command == "level") return runLevelCommand(args);
    if (command == "replay") return runReplayCommand(args);
    if (command == "autoplay") return runAutoplayCommand(args);
    if (command == "app") return runAppCommand(args);
    std::fputs(usage().c_str(), stderr);
    return fail("unknown command \"" + engine::echoed(command) + "\"");
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::fputs(usage().c_str(), args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    const std::string command = args[0];
    args.erase(args.begin());
    const int status = runCommand(command, args);
    // Level checks read maps outside any frame; what they left for the
    // autorelease pool goes here rather than with the process.
    engine::AutoreleasePool::getInstance().clear();
    return status;
}
