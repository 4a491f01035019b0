// The downloader against servers on 127.0.0.1: whole files on success,
// nothing (and the old file untouched) on failure, callbacks on the main
// thread, and a downloader released by its owner at any time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "LoopbackServer.h"
#include "NetTestSupport.h"
#include "engine/network/Downloader.h"
#include "engine/scene/Director.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using engine::DownloadTask;
using engine::Downloader;
using testsupport::readFile;

namespace {

// Each test starts a loopback server, makes a downloader whose callbacks write into an Outcome,
// and starts a task. It then steps until a callback has run, and checks the Outcome together with
// what is in the temporary folder. The callbacks hold the Outcome by reference, so it has to stay
// in scope until they have run. The code starts at -1, which tells a callback that never came from
// one that reported 0, the value for a failure without an HTTP status.
struct Outcome {
    int successes = 0;
    int errors = 0;
    bool onMainThread = false;
    DownloadTask task;
    long code = -1;
    std::string error;
};

class DownloaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The Director is shared by the whole process, so each test starts it afresh.
        engine::Director::getInstance()->reset();
    }

    // A downloader whose callbacks fill the outcome; `releaseInCallback` makes
    // the callbacks drop the owner's reference, as the avatar cache does.
    Downloader* makeDownloader(Outcome& outcome, bool releaseInCallback) {
        // The new downloader comes with one reference, which the test owns and has to give up
        // exactly once: in the callback or by its own release().
        auto* downloader = new Downloader();
        const std::thread::id mainThread = std::this_thread::get_id();
        // The downloader is captured as a bare pointer. A counted reference would make it hold
        // itself through its own callback and never go away.
        downloader->onFileTaskSuccess = [&outcome, mainThread, downloader, releaseInCallback](const DownloadTask& t) {
            ++outcome.successes;
            outcome.onMainThread = std::this_thread::get_id() == mainThread;
            outcome.task = t;
            // Comes last because it may drop the final reference. The task has been copied by
            // then, and nothing captured is used afterwards.
            if (releaseInCallback) downloader->release();
        };
        downloader->onTaskError = [&outcome, mainThread, downloader, releaseInCallback](
                                      const DownloadTask& t, long code, const std::string& error) {
            ++outcome.errors;
            outcome.onMainThread = std::this_thread::get_id() == mainThread;
            outcome.task = t;
            outcome.code = code;
            outcome.error = error;
            if (releaseInCallback) downloader->release();
        };
        return downloader;
    }

    // A failed ASSERT leaves this helper but not the test that called it, so the checks after the
    // call still run.
    static void awaitOne(const Outcome& outcome) {
        ASSERT_TRUE(nettest::stepUntil([&] { return outcome.successes + outcome.errors > 0; })) << "no outcome";
        // Further steps give a second, unwanted callback the chance to arrive before the sum is
        // checked.
        nettest::stepAFewMore();
        EXPECT_EQ(outcome.successes + outcome.errors, 1);
        EXPECT_TRUE(outcome.onMainThread);
    }

    // Every file in the folder, by name.
    std::vector<std::string> filesInDir() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
        // A directory is listed in no fixed order, so the names are sorted to make them
        // comparable.
        std::sort(names.begin(), names.end());
        return names;
    }

    testsupport::TempDir temp{"pebblix-download"};
    // Initialised from temp, so it must stay declared after it.
    const fs::path dir = temp.root();
};

TEST_F(DownloaderTest, SuccessWritesTheWholeFile) {
    std::string picture("\x89PNG\r\n\x1a\n", 8);
    // Since 7 and 256 share no factor, i * 7 goes through every byte value once in 256 steps, zero
    // bytes included. With the 8 bytes in front the body is 100008 bytes long, and a text-mode
    // write or a cut at a zero byte would show.
    for (int i = 0; i < 100000; ++i) picture.push_back(static_cast<char>(i * 7));
    nettest::LoopbackServer server([&](const nettest::ServedRequest& r) {
        // Any other path is answered with 404, so a mangled URL ends as an error and not as a
        // success.
        return r.path == "/avatar/1.png" ? nettest::Reply{200, picture} : nettest::Reply{404, "no"};
    });
    ASSERT_TRUE(server.ok());
    const std::string target = (dir / "a.png").string();

    Outcome outcome;
    Downloader* downloader = makeDownloader(outcome, true);
    downloader->createDownloadFileTask(server.url("/avatar/1.png"), target, "a");
    awaitOne(outcome);

    EXPECT_EQ(outcome.successes, 1);
    EXPECT_EQ(outcome.task.requestURL, server.url("/avatar/1.png"));
    EXPECT_EQ(outcome.task.storagePath, target);
    EXPECT_EQ(outcome.task.identifier, "a");
    EXPECT_EQ(readFile(target), picture);
    EXPECT_EQ(filesInDir(), std::vector<std::string>{"a.png"}) << "no temporary file is left";
    EXPECT_EQ(server.requests().at(0).method, "GET");
}

TEST_F(DownloaderTest, FailuresLeaveNoFileAndTheOldOneUntouched) {
    nettest::LoopbackServer server([](const nettest::ServedRequest& r) {
        return r.path == "/missing" ? nettest::Reply{404, "not here"} : nettest::Reply{500, "broken"};
    });
    ASSERT_TRUE(server.ok());
    struct Case {
        std::string url;
        long code;
    };
    // The first two cases get an answer and report its status. The third never gets a connection,
    // so its code is 0.
    const Case cases[] = {
        {server.url("/missing"), 404},
        {server.url("/broken"), 500},
        {"http://127.0.0.1:" + std::to_string(nettest::closedPort()) + "/a.png", 0},
    };
    // The unnamed stream closes at the end of this statement, so the file is complete on disk
    // before the first download starts.
    std::ofstream(dir / "old.png") << "old picture";
    for (const Case& c : cases) {
        // Each failure is tried on a target that does not exist and on one that does: the first
        // must not appear, the second must keep its content.
        for (const char* name : {"new.png", "old.png"}) {
            Outcome outcome;
            Downloader* downloader = makeDownloader(outcome, true);
            downloader->createDownloadFileTask(c.url, (dir / name).string());
            awaitOne(outcome);
            EXPECT_EQ(outcome.errors, 1) << c.url;
            EXPECT_EQ(outcome.code, c.code) << c.url;
            EXPECT_FALSE(outcome.error.empty());
            EXPECT_EQ(outcome.task.storagePath, (dir / name).string());
        }
        EXPECT_EQ(filesInDir(), std::vector<std::string>{"old.png"}) << c.url;
        EXPECT_EQ(readFile(dir / "old.png"), "old picture");
    }
}

TEST_F(DownloaderTest, ABodyOverTheLimitOrRefusedByTheCheckLeavesNoFile) {
    const std::string data(1000, 'd');
    nettest::LoopbackServer server([&](const nettest::ServedRequest&) { return nettest::Reply{200, data}; });
    ASSERT_TRUE(server.ok());
    struct Case {
        std::size_t limit;
        bool checkPasses;
        // The limit is inclusive: 1000 bytes pass a limit of 1000 and fail one of 999. In the last
        // case the size is fine and the check alone turns the body down.
        bool kept;
    } cases[] = {{1000, true, true}, {999, true, false}, {1000, false, false}};
    for (const Case& c : cases) {
        // Removes what an earlier round kept, so that the file's presence speaks for this round
        // alone.
        fs::remove(dir / "d");
        std::size_t checked = 0;
        Outcome outcome;
        Downloader* downloader = makeDownloader(outcome, true);
        downloader->setSizeLimit(c.limit);
        // The check refers to variables of this round, which is why the round waits for the
        // outcome before it ends.
        downloader->setContentCheck([&checked, &c](const std::vector<uint8_t>& bytes) {
            checked = bytes.size();
            return c.checkPasses;
        });
        downloader->createDownloadFileTask(server.url("/d"), (dir / "d").string());
        awaitOne(outcome);
        EXPECT_EQ(outcome.successes, c.kept ? 1 : 0) << c.limit << c.checkPasses;
        EXPECT_EQ(fs::exists(dir / "d"), c.kept);
        // With the limit at 999 the check is never called and the count stays 0. In the other two
        // cases it gets all 1000 bytes in one piece.
        EXPECT_EQ(checked, c.limit >= data.size() ? data.size() : 0u) << "the check sees the whole body";
        EXPECT_EQ(filesInDir().size(), c.kept ? 1u : 0u) << "no temporary file is left";
    }
}

TEST_F(DownloaderTest, AMissingFolderIsAnError) {
    nettest::LoopbackServer server([](const nettest::ServedRequest&) { return nettest::Reply{200, "data"}; });
    ASSERT_TRUE(server.ok());
    Outcome outcome;
    Downloader* downloader = makeDownloader(outcome, true);
    // The downloader does not create folders: the task fails and "players" is still absent
    // afterwards.
    downloader->createDownloadFileTask(server.url("/a.png"), (dir / "players" / "a.png").string());
    awaitOne(outcome);
    EXPECT_EQ(outcome.errors, 1);
    EXPECT_FALSE(fs::exists(dir / "players"));
}

TEST_F(DownloaderTest, TheOwnerMayLetGoBeforeTheDownloadEnds) {
    nettest::LoopbackServer server([](const nettest::ServedRequest&) { return nettest::Reply{200, "data"}; });
    ASSERT_TRUE(server.ok());
    Outcome outcome;
    // The callbacks must not release here, because the owner's one reference is given up below
    // while the tasks may still be running.
    Downloader* downloader = makeDownloader(outcome, false);
    downloader->createDownloadFileTask(server.url("/1"), (dir / "1").string());
    downloader->createDownloadFileTask(server.url("/2"), (dir / "2").string());
    downloader->release();
    // Waits for both tasks instead of using awaitOne, which expects exactly one callback.
    ASSERT_TRUE(nettest::stepUntil([&] { return outcome.successes == 2; }));
    EXPECT_EQ(readFile(dir / "1"), "data");
    EXPECT_EQ(readFile(dir / "2"), "data");
}

}  // namespace
