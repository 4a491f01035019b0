// The simulator's script reader: any text as the script of a replay of the
// first shipped level.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Commands.h"
#include "FuzzSupport.h"

int fail(const std::string& message) {
    std::fprintf(stderr, "pebblix-sim: %s\n", message.c_str());
    return 2;
}

namespace {

// Scripts that ask for long stretches of game time say nothing new about the
// reader and only slow the search down.
bool quickEnough(const std::string& script) {
    std::istringstream lines(script);
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        if (++count > 64) return false;
        std::istringstream words(line);
        std::string command;
        long frames = 0;
        if (words >> command && command == "frames" && words >> frames && frames > 600) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The printed states are not looked at; the messages of bad lines are.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
    // Each replay makes a fresh writable folder of its own, so that no run
    // leaves the next one a different store.
    ::unsetenv("PEBBLIX_WRITABLE_DIR");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string script(reinterpret_cast<const char*>(data), size);
    if (!quickEnough(script)) return 0;
    const std::string path = fuzzsupport::scratchFolder() + "script.txt";
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    runReplayCommand({"1", "--seed", "1", "--script", path});
    return 0;
}
