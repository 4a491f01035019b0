// The desktop runner as a program: screenshots without a display, and its
// handling of bad arguments.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/platform/FileUtils.h"
#include "engine/render/PngFile.h"
#include "services/InfoUtils.h"
#include "services/InfoUtilsPrivate.h"

namespace {

namespace fs = std::filesystem;

// Starts the built runner as a separate process through the shell and judges it by its exit
// status, its stderr text and the pictures it leaves. SetUp finds the binary and makes a folder
// for the test, run() starts the program inside that folder, and TearDown deletes it. Arguments
// are passed as shell text, so paths in them carry their own single quotes. The tests expect
// status 0 for a finished run, 1 for a swap the board refuses and 2 for arguments that are
// refused.
class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        runner = fs::path(PEBBLIX_BINARY_DIR) / "pebblix";
        if (!fs::exists(runner)) GTEST_SKIP() << "the runner is not built: " << runner;
        // The process id keeps test programs that run at the same time out of each other's
        // folders.
        folder = fs::temp_directory_path() / ("pebblix_runner_" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override {
        // GoogleTest calls TearDown even after SetUp has skipped, and `folder` is still empty
        // then.
        if (!folder.empty()) fs::remove_all(folder);
    }

    // Runs the runner without a display; returns its exit status, stderr in `err`.
    int run(const std::string& arguments, std::string* err = nullptr) {
        const fs::path errFile = folder / "stderr.txt";
        // The `cd` makes relative names such as s.png land in the test's folder, so TearDown
        // removes them too.
        const std::string command = "cd '" + folder.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " +
                                    "PEBBLIX_WRITABLE_DIR='" + (folder / "writable").string() + "' '" +
                                    runner.string() + "' " + arguments + " >/dev/null 2>'" + errFile.string() + "'";
        const int status = std::system(command.c_str());
        if (err) {
            std::ifstream in(errFile);
            std::stringstream text;
            text << in.rdbuf();
            *err = text.str();
        }
        // A run ended by a signal gives -1, or 128 plus the signal number when the shell reports
        // it; neither equals a status the tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path runner;
    fs::path folder;
};

TEST_F(RunnerTest, ScreenshotIsAPictureOfTheDesignSize) {
    const fs::path shot = folder / "shot.png";
    ASSERT_EQ(run("--offline --screenshot '" + shot.string() + "' --frames 5"), 0);
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(engine::PngFile::read(shot.string(), &pixels, &w, &h));
    EXPECT_EQ(w, 1080);
    EXPECT_EQ(h, 2338);
    // Something was drawn: not one colour all over.
    const bool uniform = std::all_of(pixels.begin(), pixels.end(), [&](uint8_t v) { return v == pixels[0]; });
    EXPECT_FALSE(uniform);
}

TEST_F(RunnerTest, WithoutADisplayItSaysSoAndWritesTheScreenshotWhereItTells) {
    std::string err;
    ASSERT_EQ(run("--offline --frames 2", &err), 0);
    EXPECT_NE(err.find("no display"), std::string::npos) << err;
    // No --screenshot was given, so the picture goes into the folder that run() passes as
    // PEBBLIX_WRITABLE_DIR.
    const fs::path expected = folder / "writable" / "screenshot.png";
    EXPECT_NE(err.find(expected.string()), std::string::npos) << err;
    EXPECT_TRUE(fs::exists(expected));
}

TEST_F(RunnerTest, ASwapOffTheBoardIsRefusedWithoutAPicture) {
    std::string err;
    const fs::path shot = folder / "off.png";
    // The two cells are neighbours, so only their place is wrong: the arguments parse, and the
    // refusal gives 1 instead of 2.
    EXPECT_EQ(run("--offline --level 1 --screenshot '" + shot.string() + "' --swap 40 0 40 1", &err), 1);
    EXPECT_NE(err.find("--swap needs cells of the"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(shot));
}

TEST_F(RunnerTest, TheStoredLevelStartsTheLastPlayableLevel) {
    // The player's level as a damaged or foreign store may hold it.
    const auto startPicture = [&](const std::string& storedLevel, const std::string& arguments) {
        // This process writes the store the runner will read, so both must use the same folder.
        // The store's instance is dropped before and after the write so that none carries over
        // between calls.
        engine::FileUtils::getInstance()->setWritablePath((folder / "writable").string());
        VeskoLibrary::InfoUtilsPrivate::destroyInstance();
        if (!storedLevel.empty())
            VeskoLibrary::InfoUtils::setStringForKey("Base", "E7A99881-2DDE-4D99-B66E-A8C60BFAA83C", storedLevel);
        VeskoLibrary::InfoUtilsPrivate::destroyInstance();
        engine::FileUtils::getInstance()->setWritablePath("");
        const fs::path shot = folder / "start.png";
        std::string err;
        // The fixed seed makes runs repeatable, which lets the pictures be compared byte by byte.
        EXPECT_EQ(run(arguments + " --seed 3 --frames 1 --screenshot '" + shot.string() + "'", &err), 0) << err;
        fs::remove_all(folder / "writable");
        std::ifstream in(shot, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // The start goes through the loading scene, which asks the runner's own
    // server for the money features and then opens the stored level.
    const std::string last = startPicture("615", "");
    // The stored number counts from zero and --level from one: 0 is level 1 and 615 is level 616.
    const std::string first = startPicture("0", "");
    // If these two pictures were equal, the comparisons below would prove nothing.
    ASSERT_NE(last, first);
    // Passed every level, or beyond what any number of levels could reach.
    EXPECT_EQ(startPicture("616", ""), last);
    // 4294967300 is 2^32 + 4; cut to 32 bits it would become 4, the fifth level.
    EXPECT_EQ(startPicture("4294967300", ""), last);  // not level 5
    EXPECT_EQ(startPicture("-1", ""), first);
}

TEST_F(RunnerTest, ABadLevelIsOneMessageBeforeAnythingElse) {
    // 0 and 617 lie just outside the range, the twenty digits exceed 64 bits, and the 300 sevens
    // show that the message shortens long input to 80 characters and "...".
    for (const std::string& level : std::vector<std::string>{"0", "617", "-1", "99999999999999999999", "x", std::string(300, '7')}) {
        std::string err;
        EXPECT_EQ(run("--level " + level + " --frames 1", &err), 2) << level;
        const std::string wanted = "pebblix: --level needs a level number from 1 to 616, not \"" +
                                   (level.size() > 80 ? level.substr(0, 80) + "..." : level) + "\"\n";
        // Only the start of stderr is compared: the message has to come first, and more text may
        // follow.
        EXPECT_EQ(err.substr(0, wanted.size()), wanted) << err;
    }
}

TEST_F(RunnerTest, BadArgumentsAreRefused) {
    // Besides malformed values, these cover a swap of cells two apart, a swap with three numbers
    // or without a screenshot, and --offline together with --server.
    for (const char* arguments : {"--level 0", "--level x", "--frames", "--bogus", "--screenshot ''", "--seed x",
                                  "--screenshot s.png --swap 0 0 0 2", "--screenshot s.png --swap 0 0 1",
                                  "--swap 0 0 0 1", "--server", "--server ftp://x", "--offline --server https://x"}) {
        std::string err;
        EXPECT_EQ(run(arguments, &err), 2) << arguments;
        EXPECT_NE(err.find("usage"), std::string::npos) << arguments;
    }
}

}  // namespace
