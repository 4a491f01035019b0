// Every shipped level loads into a board and the simulator prints it; the
// level file commands of the simulator.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "board/setup/BoardTestUtil.h"
#include "player/AssistantUtils.h"
#include "sim/Headless.h"

using namespace board_test;

namespace {

const std::string kContent = PEBBLIX_CONTENT_OUT;
const std::string kSim = std::string(PEBBLIX_BINARY_DIR) + "/tools/pebblix-sim";

struct SimRun {
    // Stays -1 when the simulator could not be started, which no exit code can equal.
    int status = -1;
    std::string output;
};

// Runs the simulator with the arguments (already quoted), stdout and stderr together.
SimRun runSim(const std::string& args) {
    SimRun run;
    // The variable in front of the command sets the content folder for this one run. popen reads
    // standard output only, so errors are sent there too and the tests can search both in one
    // string.
    const std::string command = "PEBBLIX_CONTENT_DIR='" + kContent + "' '" + kSim + "' " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    // pclose waits for the command and returns a wait status, not the exit code: on Linux an exit
    // with 2 arrives as 512, so it has to be unpacked.
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Reads in binary so that encrypted bytes come through unchanged. A file that cannot be opened
// gives an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Looks for the first level file and the simulator, so that a build without them fails with the
// name of the target to build.
void requireBuilt() {
    ASSERT_TRUE(std::filesystem::exists(kContent + "/data/level_1.tmx.bin"))
        << "the shipped levels are missing: build the target pebblix-levels";
    ASSERT_TRUE(std::filesystem::exists(kSim)) << "build the target pebblix-sim";
}

}  // namespace

TEST(ShippedLevels, EveryLevelLoadsAndIsShown) {
    requireBuilt();
    Sandbox sandbox;
    Headless::Options options;
    // Content comes from the shipped levels, while anything the scenes save goes to the sandbox
    // and is kept apart from them.
    options.contentRoot = kContent;
    options.writablePath = sandbox.root() + "/writable/";
    Headless::setUp(options);
    for (int level = 0; level < AssistantUtils::getMaxLevel(); ++level) {
        GameScene* scene = GameScene::create(level, true);
        ASSERT_NE(scene, nullptr) << "level " << level + 1;
        EXPECT_FALSE(scene->board.fishTypes.empty()) << "level " << level + 1;
        EXPECT_FALSE(scene->flow.targets.empty()) << "level " << level + 1;
        for (const auto& [kind, target] : scene->flow.targets) {
            EXPECT_GT(target.required, 0) << "level " << level + 1 << " target " << kind;
        }
        EXPECT_GT(scene->flow.steps, 0) << "level " << level + 1;
        // Releases the scene before the next level is created, so that they don't pile up over the
        // whole run. The scene pointer must not be used after this.
        engine::AutoreleasePool::getInstance().clear();

        // The simulator runs as its own process and takes the level number from 1, hence the + 1.
        const SimRun shown = runSim("level show " + std::to_string(level + 1));
        ASSERT_EQ(shown.status, 0) << "level " << level + 1 << ": " << shown.output;
        EXPECT_EQ(shown.output.rfind("level " + std::to_string(level + 1) + ": ", 0), 0u) << shown.output;
        EXPECT_NE(shown.output.find("targets: "), std::string::npos);
    }
}

TEST(ShippedLevels, SimulatorLevelFiles) {
    requireBuilt();
    Sandbox sandbox;
    const std::string dir = sandbox.root();
    const std::string source = std::string(PEBBLIX_SOURCE_DIR) + "/content/levels/level_86.tmx";

    // Compile and decrypt give back the map; the shipped file is the same bytes.
    ASSERT_EQ(runSim("level compile '" + source + "' '" + dir + "/86.tmx.bin'").status, 0);
    // Equal bytes mean that compiling gives the same result each time for the same map; anything
    // random in the encryption would break this check.
    EXPECT_EQ(readFile(dir + "/86.tmx.bin"), readFile(kContent + "/data/level_86.tmx.bin"));
    ASSERT_EQ(runSim("level decrypt '" + dir + "/86.tmx.bin' '" + dir + "/86.tmx'").status, 0);
    EXPECT_EQ(readFile(dir + "/86.tmx"), readFile(source));

    // A map file is shown as it is, plain or encrypted, with its portals and walls.
    const SimRun plain = runSim("level show --seed 7 '" + source + "'");
    const SimRun encrypted = runSim("level show --seed 7 '" + dir + "/86.tmx.bin'");
    ASSERT_EQ(plain.status, 0) << plain.output;
    ASSERT_EQ(encrypted.status, 0) << encrypted.output;
    EXPECT_EQ(plain.output.substr(plain.output.find('\n')), encrypted.output.substr(encrypted.output.find('\n')));
    EXPECT_NE(plain.output.find("portal 1: in "), std::string::npos) << plain.output;
    EXPECT_NE(plain.output.find("8 x 9 cells, 26 moves"), std::string::npos) << plain.output;

    // Bad files: exit status 2 and a message naming the file.
    std::ofstream(dir + "/junk.tmx") << "this is not a map";
    std::ofstream(dir + "/junk.tmx.bin") << "seventeen bytes!!";
    // 64 bytes get past the length check that stops the 17 in junk.tmx.bin, so this file fails one
    // step later, when the decrypted text turns out not to be a map.
    std::ofstream(dir + "/words.tmx.bin") << std::string(64, 'x');
    const std::string noFish = basicMap({"FishRed"}, "Numismatics").toTmx();
    std::ofstream(dir + "/nofish.tmx") << noFish;
    std::ofstream(dir + "/two.tmx") << basicMap({"FishRed FishGreen"}, "FishRed,FishGreen").toTmx();
    std::ofstream(dir + "/rate.tmx") << basicMap({"FishRed"}, "FishRed:150,FishGreen,FishBlue").toTmx();
    // One red fish and 24 more make a row of 25, one over the limit.
    std::ofstream(dir + "/wide.tmx") << basicMap({[] {
        std::string row = "FishRed";
        for (int col = 1; col < 25; ++col) row += " FishRed";
        return row;
    }()}).toTmx();
    std::ofstream(dir + "/empty.tmx.bin");
    std::string lost = basicMap({"FishRed"}).toTmx();
    // The extra tileset is placed before the map's own, so the missing file is met while the map
    // is being read.
    lost.replace(lost.find("<tileset "), 0, "<tileset firstgid=\"900\" source=\"gone.tsx\"/>");
    std::ofstream(dir + "/lost.tmx") << lost;
    // Messages are matched in part, so each entry holds the words that tell its fault from the
    // others.
    const struct {
        std::string args;
        std::string message;
    } bad[] = {
        {"level show '" + dir + "/junk.tmx'", "junk.tmx: not a level map"},
        {"level show '" + dir + "/junk.tmx.bin'", "junk.tmx.bin: not an encrypted level file"},
        {"level show '" + dir + "/nofish.tmx'", "nofish.tmx: the level names no fish colour"},
        {"level show '" + dir + "/missing.tmx'", "missing.tmx: cannot read the file"},
        {"level show 617", "not a level of the game"},
        {"level decrypt '" + dir + "/words.tmx.bin' '" + dir + "/out.tmx'", "does not decrypt to a level map"},
        {"level compile '" + dir + "/junk.tmx' '" + dir + "/out.bin'", "junk.tmx: not a level map"},
        {"level frobnicate", "unknown level command"},
        {"level show '" + dir + "/empty.tmx.bin'", "empty.tmx.bin: the file is empty"},
        {"level show '" + dir + "/lost.tmx'", "lost.tmx: <tileset> (line 8): tileset file 'gone.tsx' not found"},
        {"level compile '" + dir + "/two.tmx' '" + dir + "/out.bin'",
         "two.tmx: \"Element\" names 2 fish colours; with fewer than three every refill can match again"},
        {"level compile '" + dir + "/rate.tmx' '" + dir + "/out.bin'",
         "rate.tmx: the rate of FishRed in \"Element\" comes to 150"},
        {"level compile '" + dir + "/wide.tmx' '" + dir + "/out.bin'", "wide.tmx: the board is 25 x 1 cells"},
    };
    for (const auto& b : bad) {
        const SimRun run = runSim(b.args);
        EXPECT_EQ(run.status, 2) << b.args << "\n" << run.output;
        EXPECT_NE(run.output.find(b.message), std::string::npos) << b.args << "\n" << run.output;
    }
    // Failed commands must leave no output behind. The compile cases all name the same out.bin, so
    // this one check covers them together.
    EXPECT_FALSE(std::filesystem::exists(dir + "/out.tmx"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/out.bin"));
}
