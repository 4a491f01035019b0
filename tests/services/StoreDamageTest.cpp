// The store against damaged files, failing writes and writes cut short.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ServicesTestSupport.h"
#include "StoreFixture.h"
#include "engine/platform/FileUtils.h"
#include "services/InfoUtils.h"
#include "services/InfoUtilsPrivate.h"

using VeskoLibrary::InfoUtils;
using VeskoLibrary::InfoUtilsPrivate;
using namespace servicestest;
namespace fs = std::filesystem;

namespace {

const char* const kLevel = "E7A99881-2DDE-4D99-B66E-A8C60BFAA83C";
const char* const kBalance = "0E7B9C44-2F1A-4D6B-8C3E-9A5F7D1E2B30";
const char* const kSound = "DDA25635-FD35-4BA1-B23E-51B3FE103554";

class StoreDamage : public StoreFixture {
protected:
    std::string mainPath() const { return storePath("Base"); }
    std::string backupPath() const { return writable.path("VeskoGameBase.plist.bak"); }

    // Progress as a player would have it: a level, a balance and a setting.
    void saveProgress() {
        ASSERT_TRUE(InfoUtils::setStringForKey("Base", kLevel, "37"));
        ASSERT_TRUE(InfoUtils::setStringForKey("Base", kBalance, "12.500000"));
        ASSERT_TRUE(InfoUtils::setStringForKey("Base", kSound, "0"));
    }
    void expectProgress() {
        EXPECT_EQ(InfoUtils::stringForKey("Base", kLevel), "37");
        EXPECT_EQ(InfoUtils::stringForKey("Base", kBalance), "12.500000");
        EXPECT_EQ(InfoUtils::stringForKey("Base", kSound), "0");
    }
    // The store loaded afresh, with the lines it printed while loading.
    std::string restartAndLoad() {
        restart();
        ::testing::internal::CaptureStderr();
        InfoUtilsPrivate::getInstance()->getInfo("Base");
        return ::testing::internal::GetCapturedStderr();
    }
    std::vector<std::string> filesInFolder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(writable.root())) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
};

std::string flipped(std::string text, std::size_t at) {
    text[at] = static_cast<char>(text[at] ^ 0x5a);
    return text;
}

}  // namespace

TEST_F(StoreDamage, EveryWriteLeavesTwoEqualCopies) {
    saveProgress();
    EXPECT_EQ(readFile(mainPath()), readFile(backupPath()));
    EXPECT_EQ(filesInFolder(), (std::vector<std::string>{"VeskoGameBase.plist", "VeskoGameBase.plist.bak"}));
}

TEST_F(StoreDamage, ADamagedFileIsKeptAsideAndTheBackupReadInItsPlace) {
    saveProgress();
    const std::string good = readFile(mainPath());
    const std::string damage[] = {
        good.substr(0, good.size() / 2),                 // cut short
        "",                                              // emptied
        flipped(good, good.find("<dict>") + 1),          // a flipped byte in the structure
        std::string("\x00\xff\xfe\x01 binary", 10),      // overwritten
    };
    for (const std::string& content : damage) {
        writeFile(mainPath(), content);
        const std::string lines = restartAndLoad();
        expectProgress();
        EXPECT_EQ(readFile(mainPath() + ".damaged-1"), content);
        EXPECT_FALSE(fs::exists(mainPath()));
        EXPECT_NE(lines.find("VeskoGameBase.plist cannot be read"), std::string::npos) << lines;
        EXPECT_NE(lines.find("read VeskoGameBase.plist.bak in place of VeskoGameBase.plist"), std::string::npos);

        // The next write makes both copies whole again.
        ASSERT_TRUE(InfoUtils::setStringForKey("Base", kLevel, "37"));
        EXPECT_EQ(readFile(mainPath()), good);
        EXPECT_EQ(readFile(backupPath()), good);
        fs::remove(mainPath() + ".damaged-1");
    }
}

TEST_F(StoreDamage, ADamagedBackupLosesNothing) {
    saveProgress();
    writeFile(backupPath(), "truncat");
    restartAndLoad();
    expectProgress();
    EXPECT_TRUE(fs::exists(backupPath()));  // not even looked at while the file reads
}

TEST_F(StoreDamage, OnlyWhenBothCopiesAreUnreadableDoesTheStoreStartEmpty) {
    saveProgress();
    writeFile(mainPath(), "<plist><dict><key>");
    writeFile(backupPath(), "");
    const std::string lines = restartAndLoad();
    EXPECT_EQ(InfoUtils::stringForKey("Base", kLevel), "");
    EXPECT_NE(lines.find("VeskoGameBase starts empty"), std::string::npos) << lines;
    EXPECT_EQ(filesInFolder(),
              (std::vector<std::string>{"VeskoGameBase.plist.bak.damaged-1", "VeskoGameBase.plist.damaged-1"}));

    // A second damaged file does not take the name of the first.
    ASSERT_TRUE(InfoUtils::setStringForKey("Base", kLevel, "1"));
    writeFile(mainPath(), "x");
    restartAndLoad();
    EXPECT_EQ(InfoUtils::stringForKey("Base", kLevel), "1");
    EXPECT_EQ(readFile(mainPath() + ".damaged-1"), "<plist><dict><key>");
    EXPECT_EQ(readFile(mainPath() + ".damaged-2"), "x");
}

TEST_F(StoreDamage, DamageInsideOneValueLosesOnlyThatValue) {
    saveProgress();
    // The same damage in both copies: a byte of the level's cipher text flipped.
    const std::string stored = InfoUtils::valueForKey("Base", kLevel).asString();
    std::string text = readFile(mainPath());
    const std::size_t at = text.find(stored);
    ASSERT_NE(at, std::string::npos);
    text[at + 2] = text[at + 2] == 'A' ? 'B' : 'A';
    writeFile(mainPath(), text);
    writeFile(backupPath(), text);
    restartAndLoad();
    EXPECT_NE(InfoUtils::stringForKey("Base", kLevel), "37");
    EXPECT_EQ(InfoUtils::stringForKey("Base", kBalance), "12.500000");
    EXPECT_EQ(InfoUtils::stringForKey("Base", kSound), "0");
}

TEST_F(StoreDamage, AValueThatCannotBeWrittenIsDroppedAndTheRestIsWritten) {
    saveProgress();
    // A damaged file brought in a control character, which the format cannot carry.
    std::string text = readFile(mainPath());
    const std::string stored = InfoUtils::valueForKey("Base", kSound).asString();
    text.replace(text.find(stored), stored.size(), "AB&#1;CD");
    writeFile(mainPath(), text);
    writeFile(backupPath(), text);
    restartAndLoad();
    ASSERT_EQ(InfoUtils::valueForKey("Base", kSound).asString(), "AB\x01" "CD");

    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(InfoUtils::setStringForKey("Base", kLevel, "38"));
    const std::string lines = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(lines.find("dropped the value under key \"" + std::string(kSound) + "\""), std::string::npos) << lines;
    EXPECT_TRUE(InfoUtils::setStringForKey("Base", kBalance, "13.000000"));
    restart();
    EXPECT_EQ(InfoUtils::stringForKey("Base", kLevel), "38");
    EXPECT_EQ(InfoUtils::stringForKey("Base", kBalance), "13.000000");
    EXPECT_TRUE(InfoUtils::valueForKey("Base", kSound).isNull());
}

TEST_F(StoreDamage, AFailedWriteIsReportedAndTheNextSuccessHoldsEverything) {
    saveProgress();
    // A folder in the file's place: the file can neither be replaced nor read.
    fs::remove(mainPath());
    fs::create_directory(mainPath());
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(InfoUtils::setStringForKey("Base", kLevel, "38"));
    EXPECT_FALSE(InfoUtils::setStringForKey("Base", kBalance, "14.000000"));
    const std::string lines = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(lines.find("cannot write VeskoGameBase.plist (a folder stands in its place)"), std::string::npos)
        << lines;
    EXPECT_EQ(InfoUtils::stringForKey("Base", kLevel), "38");

    // Started now, the game reads the backup: the state of the last good write.
    EXPECT_NE(restartAndLoad().find("read VeskoGameBase.plist.bak"), std::string::npos);
    expectProgress();
    ASSERT_TRUE(fs::is_directory(mainPath()));

    ASSERT_FALSE(InfoUtils::setStringForKey("Base", kLevel, "38"));
    fs::remove(mainPath());
    EXPECT_TRUE(InfoUtils::setStringForKey("Base", kBalance, "14.000000"));
    restart();
    EXPECT_EQ(InfoUtils::stringForKey("Base", kLevel), "38");
    EXPECT_EQ(InfoUtils::stringForKey("Base", kBalance), "14.000000");
    EXPECT_EQ(InfoUtils::stringForKey("Base", kSound), "0");
}

TEST_F(StoreDamage, AReadOnlyFolderFailsTheWriteUntilItIsWritableAgain) {
    saveProgress();
    fs::permissions(writable.root(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // Folder permissions do not hold the superuser back: write as nobody then.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::seteuid(65534), 0);
    }
    ::testing::internal::CaptureStderr();
    const bool written = InfoUtils::setStringForKey("Base", kLevel, "38");
    const std::string lines = ::testing::internal::GetCapturedStderr();
    if (root) {
        ASSERT_EQ(::seteuid(0), 0);
    }
    fs::permissions(writable.root(), fs::perms::owner_all);
    EXPECT_FALSE(written);
    EXPECT_NE(lines.find("cannot write VeskoGameBase.plist (its folder is not writable)"), std::string::npos)
        << lines;

    restart();
    expectProgress();
    ASSERT_TRUE(InfoUtils::setStringForKey("Base", kLevel, "38"));
    restart();
    EXPECT_EQ(InfoUtils::stringForKey("Base", kLevel), "38");
    EXPECT_EQ(InfoUtils::stringForKey("Base", kBalance), "12.500000");
}

TEST_F(StoreDamage, TemporaryFilesOfACutShortWriteAreRemovedAtTheNextStart) {
    saveProgress();
    writeFile(mainPath() + ".tmpA1b2C3", "<?xml");
    writeFile(backupPath() + ".tmpZ9y8X7", "");
    writeFile(writable.path("VeskoGameCourse.plist.tmpQ1w2E3"), "");  // another file's, not loaded yet
    const std::string lines = restartAndLoad();
    expectProgress();
    EXPECT_EQ(filesInFolder(), (std::vector<std::string>{"VeskoGameBase.plist", "VeskoGameBase.plist.bak",
                                                         "VeskoGameCourse.plist.tmpQ1w2E3"}));
    EXPECT_NE(lines.find("removed VeskoGameBase.plist.tmpA1b2C3"), std::string::npos) << lines;
}

// A writer killed at any moment: the store always reads back a state that was
// once written, progress never goes backwards, and the next start leaves no
// temporary file behind.
TEST_F(StoreDamage, AWriterKilledAtRandomMomentsLosesNoProgress) {
    std::mt19937 random(20261225);
    std::uniform_int_distribution<int> writesFirst(0, 3);
    std::uniform_int_distribution<int> pause(0, 3000);  // microseconds
    long lastLevel = -1;
    for (int round = 0; round < 120; ++round) {
        restart();
        int done[2];
        ASSERT_EQ(::pipe(done), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Each write step stores the level and then the same number as the
            // balance: a state once written has balance = level or level - 1.
            // A byte down the pipe tells of every finished write.
            ::close(done[0]);
            const auto write = [&](const char* key, long value) {
                InfoUtils::setStringForKey("Base", key, std::to_string(value));
                [[maybe_unused]] const auto sent = ::write(done[1], "w", 1);
            };
            const std::string stored = InfoUtils::stringForKey("Base", kLevel);
            long level = stored.empty() ? 0 : std::stol(stored);
            // A step the last writer did not finish is finished first.
            write(kBalance, level);
            for (;;) {
                ++level;
                write(kLevel, level);
                write(kBalance, level);
            }
        }
        ::close(done[1]);
        // However slow the machine, the kill falls among the writes: after a
        // few of them, at a random moment of the next ones.
        char byte = 0;
        for (int n = writesFirst(random); n > 0; --n) ASSERT_EQ(::read(done[0], &byte, 1), 1);
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(done[0]);

        restart();
        const std::string levelText = InfoUtils::stringForKey("Base", kLevel);
        for (const std::string& name : filesInFolder()) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
        if (levelText.empty()) {
            EXPECT_EQ(lastLevel, -1) << "round " << round;  // nothing written yet
            continue;
        }
        const long level = std::stol(levelText);
        const std::string balanceText = InfoUtils::stringForKey("Base", kBalance);
        const long balance = balanceText.empty() ? 0 : std::stol(balanceText);
        EXPECT_TRUE(balance == level || balance == level - 1) << level << " " << balance;
        EXPECT_GE(level, lastLevel) << "round " << round;
        lastLevel = level;
    }
    EXPECT_GT(lastLevel, 0);
}
