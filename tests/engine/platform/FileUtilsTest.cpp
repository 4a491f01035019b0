/*
 * Checks how the file singleton finds, reads, writes and removes files, using throwaway content
 * and writable folders. A lookup goes through the search paths in order and falls back on the
 * writable folder, and results are remembered, so several tests change files or paths between two
 * lookups to catch stale answers. Writing is tested for replacing a file as a whole or leaving the
 * old one untouched. Some tests change the working folder, the environment or the file size limit,
 * which belong to the whole process, and they put these back before they end.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "engine/platform/FileUtils.h"
#include "support/SavedFileSettings.h"
#include "support/TempDir.h"

using engine::FileUtils;
using engine::Value;
using engine::ValueMap;
using testsupport::TempDir;

namespace {

// Points the file singleton at fresh content and writable folders and puts
// its old settings back afterwards.
class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fu = FileUtils::getInstance();
        fu->setContentRoot(content.path());
        fu->setSearchPaths({});
        fu->setWritablePath(writable.path());
    }
    // An empty path drops the test's folder and makes the singleton choose its default again. This
    // runs before the members are destroyed, so while the folders still exist.
    void TearDown() override { fu->setWritablePath(""); }

    FileUtils* fu = nullptr;
    TempDir content, writable;
    // Constructed before SetUp changes anything. As the last member it is also destroyed first,
    // before the two temporary folders go away.
    testsupport::SavedFileSettings saved;
};

TEST_F(FileUtilsTest, RelativeFoldersAreTakenFromTheWorkingFolder) {
    // Full paths are final: reading one must not search for it a second time.
    const std::string file = content.write("data/level.txt", "L");
    const std::filesystem::path before = std::filesystem::current_path();
    const std::filesystem::path root(content.root());
    // Standing in the parent folder makes the bare folder name a valid relative content root.
    std::filesystem::current_path(root.parent_path());
    fu->setContentRoot(root.filename().string());
    fu->setWritablePath("./" + std::filesystem::path(writable.root()).filename().string());
    // Results are collected first and checked only after the old working folder is back, so that a
    // failing check cannot leave later tests in the wrong folder.
    const std::string found = fu->fullPathForFilename("data/level.txt");
    const std::string text = fu->getStringFromFile("data/level.txt");
    const std::string writableFolder = fu->getWritablePath();
    std::filesystem::current_path(before);

    EXPECT_EQ(std::filesystem::path(found), std::filesystem::path(file));
    EXPECT_EQ(text, "L");
    // A path kept relative would point elsewhere once the working folder changes.
    EXPECT_TRUE(std::filesystem::path(writableFolder).is_absolute()) << writableFolder;
}

TEST_F(FileUtilsTest, SearchOrderDecidesWhichFileIsFound) {
    const std::string inA = content.write("a/level.txt", "A");
    const std::string inB = content.write("b/level.txt", "B");
    const std::string atRoot = content.write("level.txt", "root");
    // The same name also exists in the writable folder, which must lose as long as the content has
    // a match.
    writable.write("level.txt", "writable");

    fu->setSearchPaths({"a", "b"});
    EXPECT_EQ(fu->fullPathForFilename("level.txt"), inA);
    EXPECT_EQ(fu->getStringFromFile("level.txt"), "A");

    // Changing the order clears what was remembered.
    fu->setSearchPaths({"b/", "a"});
    EXPECT_EQ(fu->fullPathForFilename("level.txt"), inB);

    // Without search paths the content root comes before the writable folder.
    fu->setSearchPaths({});
    EXPECT_EQ(fu->fullPathForFilename("level.txt"), atRoot);
    std::filesystem::remove(atRoot);
    // No folder c exists, so the search passes over it, and with the root copy deleted only the
    // writable file is left.
    fu->setSearchPaths({"c"});
    EXPECT_EQ(fu->getStringFromFile("level.txt"), "writable");

    // An absolute search path in front wins over the content.
    TempDir extra;
    const std::string override = extra.write("level.txt", "extra");
    fu->setSearchPaths({"a"});
    fu->addSearchPath(extra.path(), true);
    EXPECT_EQ(fu->fullPathForFilename("level.txt"), override);
    EXPECT_EQ(fu->getSearchPaths().front(), extra.path());

    EXPECT_EQ(fu->fullPathForFilename("missing.txt"), "");
    EXPECT_FALSE(fu->isFileExist("missing.txt"));
    EXPECT_FALSE(fu->isFileExist("a")) << "a folder is not a file";
    // An absolute path comes back unchanged even if nothing is there, while a relative name that
    // is not found gives an empty string.
    EXPECT_EQ(fu->fullPathForFilename("/no/such/file"), "/no/such/file");
}

TEST_F(FileUtilsTest, ReadsWholeFilesAsBytes) {
    // The explicit length is needed because the first byte is zero, which would end a C string at
    // once. The CR LF pair would show up any translation of line ends.
    const std::string bytes("\x00\x01\xff\r\n\x00end", 8);
    const std::string path = content.write("data/blob.bin", bytes);
    fu->setSearchPaths({"data"});

    const auto data = fu->getDataFromFile("blob.bin");
    EXPECT_EQ(std::string(data.begin(), data.end()), bytes);
    // The same bytes must come back through a full path, without help from the search paths.
    EXPECT_EQ(fu->getStringFromFile(path), bytes);
    EXPECT_TRUE(fu->getDataFromFile("nothing.bin").empty());
    EXPECT_TRUE(fu->getDataFromFile(content.path("data")).empty()) << "a folder reads as nothing";
}

TEST_F(FileUtilsTest, FoldersAndRemoval) {
    const std::string deep = writable.path("players/x/y");
    EXPECT_FALSE(fu->isDirectoryExist(deep));
    EXPECT_TRUE(fu->createDirectory(deep));
    EXPECT_TRUE(fu->isDirectoryExist(deep));
    EXPECT_TRUE(fu->createDirectory(deep + "/")) << "an existing folder is fine";

    const std::string file = writable.write("blocker", "x");
    // The parent is a regular file, so no folder can be made below it.
    EXPECT_FALSE(fu->createDirectory(file + "/sub"));

    content.write("gone.txt", "x");
    // This lookup succeeds first, so that there is a remembered result for removeFile to forget.
    ASSERT_TRUE(fu->isFileExist("gone.txt"));
    EXPECT_TRUE(fu->removeFile(content.path("gone.txt")));
    EXPECT_FALSE(fu->isFileExist("gone.txt")) << "a removed file is not remembered";
    EXPECT_FALSE(fu->removeFile(content.path("gone.txt")));
}

TEST_F(FileUtilsTest, WritableFolderComesFromTheEnvironmentAndIsCreated) {
    EXPECT_EQ(fu->getWritablePath(), writable.path());

    TempDir base;
    const std::string fromEnv = base.path("from/env");
    ::setenv("PEBBLIX_WRITABLE_DIR", fromEnv.c_str(), 1);
    // The environment is consulted when the path is set to empty, so the variable has to be in
    // place before this call.
    fu->setWritablePath("");
    EXPECT_EQ(fu->getWritablePath(), fromEnv + "/");
    EXPECT_TRUE(fu->isDirectoryExist(fromEnv));

    ::unsetenv("PEBBLIX_WRITABLE_DIR");
    ::setenv("XDG_DATA_HOME", base.path("xdg").c_str(), 1);
    fu->setWritablePath("");
    // With the first variable gone, XDG_DATA_HOME is used, with a pebblix folder of its own below
    // it.
    EXPECT_EQ(fu->getWritablePath(), base.path("xdg/pebblix/"));
    ::unsetenv("XDG_DATA_HOME");
}

std::vector<std::string> entriesOf(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
    // A directory iterator promises no order, so the names are sorted to be comparable.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(FileUtilsTest, WriteReplacesTheWholeFile) {
    const std::string target = writable.path("store.txt");
    ASSERT_TRUE(fu->writeStringToFile("a long first content", target));
    // Shorter than the first content on purpose: writing over the old bytes in place would leave
    // its tail behind.
    ASSERT_TRUE(fu->writeDataToFile({'n', 'e', 'w'}, target));
    EXPECT_EQ(fu->getStringFromFile(target), "new");
    EXPECT_EQ(entriesOf(writable.path()), std::vector<std::string>{"store.txt"}) << "no temporary file left";
}

TEST_F(FileUtilsTest, FailedWriteLeavesTheOldFile) {
    const std::string target = writable.path("VeskoGameBase.plist");
    ValueMap old{{"level", Value("3")}};
    ASSERT_TRUE(fu->writeValueMapToFile(old, target));

    // The file system refuses to grow files beyond a few bytes, so the write
    // fails half-way, after the temporary file was made.
    struct rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write return an error instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, since a lowered hard limit could not be raised again without
    // privileges. 16 bytes are too few for even the start of a property list.
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is checked only after the limit is restored, because the limit would also hit
    // test output that goes to a file.
    const bool wrote = fu->writeValueMapToFile({{"level", Value("4")}, {"money", Value("1.5")}}, target);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(wrote);
    EXPECT_EQ(fu->getValueMapFromFile(target), old);
    EXPECT_EQ(entriesOf(writable.path()), std::vector<std::string>{"VeskoGameBase.plist"});

    // A folder that cannot exist (its parent is a regular file), and a target
    // that is a folder.
    const std::string file = writable.write("plainfile", "x");
    EXPECT_FALSE(fu->writeValueMapToFile(old, file + "/store.plist"));
    EXPECT_FALSE(fu->writeStringToFile("x", writable.path()));
    // The inner folder makes the target non-empty, so the checks below can tell that a refused
    // write neither removed nor emptied it.
    fu->createDirectory(writable.path("dir/inner"));
    EXPECT_FALSE(fu->writeStringToFile("x", writable.path("dir")));
    EXPECT_TRUE(fu->isDirectoryExist(writable.path("dir/inner")));
    EXPECT_EQ(entriesOf(writable.path("dir")), std::vector<std::string>{"inner"});

    // A text that XML cannot carry is refused rather than written unreadable.
    EXPECT_FALSE(fu->writeValueMapToFile({{"bad", Value(std::string("a\x01z"))}}, target));
    EXPECT_EQ(fu->getValueMapFromFile(target), old);
}

}  // namespace
