// pebblix-sim: runs the game headlessly for tools and checks.
//
//   pebblix-sim level compile IN.tmx OUT.tmx.bin
//   pebblix-sim level decrypt IN.tmx.bin OUT.tmx
//   pebblix-sim level show LEVEL [--seed N]
//   pebblix-sim replay LEVEL [--seed N] [--with-prop] [--no-video] [--script FILE|-]
//   pebblix-sim autoplay [--from A --to B] [--seeds K] [--first-seed S] [--jobs N] [--json FILE]
//   pebblix-sim app [--seed N] [--no-video] [--server URL | --offline] [--script FILE|-]
//
// LEVEL is a .tmx file, a .tmx.bin file or a level number of the shipped content.
#include <cstdio>
#include <string>
#include <vector>

#include "Commands.h"
#include "engine/base/Echo.h"
#include "engine/base/Ref.h"

namespace {

const char* kUsage =
    "usage: pebblix-sim level compile IN.tmx OUT.tmx.bin\n"
    "       pebblix-sim level decrypt IN.tmx.bin OUT.tmx\n"
    "       pebblix-sim level show LEVEL [--seed N]\n"
    "       pebblix-sim replay LEVEL [--seed N] [--with-prop] [--no-video] [--script FILE|-]\n"
    "       pebblix-sim autoplay [--from A --to B] [--seeds K] [--first-seed S] [--jobs N] [--json FILE]\n"
    "       pebblix-sim app [--seed N] [--no-video] [--server URL | --offline] [--script FILE|-]\n"
    "LEVEL is a .tmx file, a .tmx.bin file or a level number of the shipped content.\n";

}  // namespace

int fail(const std::string& message) {
    std::fprintf(stderr, "pebblix-sim: %s\n", message.c_str());
    return 2;
}

namespace {

int runCommand(const std::string& command, const std::vector<std::string>& args) {
    if (command == "level") return runLevelCommand(args);
    if (command == "replay") return runReplayCommand(args);
    if (command == "autoplay") return runAutoplayCommand(args);
    if (command == "app") return runAppCommand(args);
    std::fputs(kUsage, stderr);
    return fail("unknown command \"" + engine::echoed(command) + "\"");
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        std::fputs(kUsage, args.empty() ? stderr : stdout);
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
