// Replays of shipped levels and runs of the whole app through the real tool,
// checked byte for byte against the outputs stored beside them. Each script in
// replays/ (for `replay`) or apps/ (for `app`) names its arguments on its first
// line ("# args: 11 --seed 3"); its expected output is expected/NAME.jsonl.
// When the game changes on purpose, regenerate.sh writes new expected outputs,
// to be read and committed by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "sim/SimToolSupport.h"

using namespace sim_test;

namespace {

std::vector<std::string> scriptArgs(const std::string& command, const std::string& script) {
    const std::string header = "# args: ";
    std::istringstream in(script);
    std::string first;
    std::getline(in, first);
    std::vector<std::string> args = {command};
    if (first.rfind(header, 0) != 0) return {};
    std::istringstream words(first.substr(header.size()));
    for (std::string word; words >> word;) args.push_back(word);
    return args;
}

std::vector<std::filesystem::path> storedScripts(const std::string& folder) {
    std::vector<std::filesystem::path> scripts;
    for (const auto& entry : std::filesystem::directory_iterator(kSimTests + "/" + folder)) {
        if (entry.path().extension() == ".txt") scripts.push_back(entry.path());
    }
    std::sort(scripts.begin(), scripts.end());
    return scripts;
}

// Runs every stored script of the folder with the command and compares each
// printed object with the stored one. Standard error may hold only the lines
// the start itself writes (those starting with `allowedErr`).
void expectStoredOutputs(const std::string& command, const std::string& folder, const std::string& allowedErr) {
    requireBuilt();
    const std::vector<std::filesystem::path> scripts = storedScripts(folder);
    ASSERT_FALSE(scripts.empty());
    for (const std::filesystem::path& path : scripts) {
        const std::string name = path.stem().string();
        const std::string script = readFile(path.string());
        const std::vector<std::string> args = scriptArgs(command, script);
        ASSERT_FALSE(args.empty()) << name << ": the first line must be \"# args: ...\"";
        const std::string expectedPath = kSimTests + "/expected/" + name + ".jsonl";
        ASSERT_TRUE(std::filesystem::exists(expectedPath)) << name << ": no stored output; run tests/sim/regenerate.sh";

        const ToolRun run = runTool(args, script);
        ASSERT_EQ(run.status, 0) << name << ": " << run.err;
        std::istringstream err(run.err);
        for (std::string line; std::getline(err, line);) {
            EXPECT_TRUE(!allowedErr.empty() && line.rfind(allowedErr, 0) == 0) << name << ": " << line;
        }
        const std::vector<std::string> got = run.lines();
        ToolRun stored;
        stored.out = readFile(expectedPath);
        const std::vector<std::string> want = stored.lines();
        ASSERT_EQ(got.size(), want.size()) << name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            if (got[i] == want[i]) continue;
            const auto diff = std::mismatch(got[i].begin(), got[i].end(), want[i].begin(), want[i].end());
            const std::size_t at = static_cast<std::size_t>(diff.first - got[i].begin());
            const std::size_t from = at < 80 ? 0 : at - 80;
            ADD_FAILURE() << name << ": object " << i + 1 << " differs at byte " << at << "\n  got:    ..."
                          << got[i].substr(from, 160) << "\n  stored: ..." << want[i].substr(from, 160);
            break;
        }
    }
}

TEST(StoredReplays, ShippedLevelsReplayAsStored) { expectStoredOutputs("replay", "replays", ""); }

TEST(StoredReplays, AppRunsAsStored) { expectStoredOutputs("app", "apps", "D/main: "); }

}  // namespace
