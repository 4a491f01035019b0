// Running the built pebblix-sim as a separate process, the way scripts and
// checks drive it: arguments, a script on standard input, and its standard
// output, standard error and exit status read back.
#pragma once

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "sim/Simulation.h"

namespace sim_test {

// Wraps one run of the tool as a function call and turns its printed lines into values a test can
// check. runTool passes data through files in a temporary folder: input is written, a shell
// command redirects the three streams, and the results come back in a ToolRun. Its lines() splits
// the output, and each line can be given to a State, which parses it as JSON. The paths come from
// macros set by the build, so requireBuilt belongs before a first run.
inline const std::string kContent = PEBBLIX_CONTENT_OUT;
inline const std::string kSim = std::string(PEBBLIX_BINARY_DIR) + "/tools/pebblix-sim";
inline const std::string kSimTests = std::string(PEBBLIX_SOURCE_DIR) + "/tests/sim";

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Makes one shell word in which nothing is expanded. A single quote cannot stand inside single
// quotes, so each one closes the string, adds an escaped quote and reopens it: it's becomes
// 'it'\''s'.
inline std::string quoted(const std::string& word) {
    std::string text = "'";
    for (char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
}

struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;

    // A final newline adds no empty entry: "a\nb\n" gives two lines, and empty output gives none.
    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) result.push_back(line);
        return result;
    }
};

// Runs pebblix-sim with the arguments and `input` on standard input, in a
// scratch folder of its own (the tool makes its own writable folder).
inline ToolRun runTool(const std::vector<std::string>& args, const std::string& input = "") {
    TemporaryFolder scratch("pebblix-simtest");
    const std::string in = scratch.path() + "in.txt";
    const std::string out = scratch.path() + "out.txt";
    const std::string err = scratch.path() + "err.txt";
    writeFile(in, input);
    // Dropping the variable keeps a writable folder set in the caller's environment from reaching
    // the tool.
    std::string command = "env -u PEBBLIX_WRITABLE_DIR PEBBLIX_CONTENT_DIR=" + quoted(kContent) + " " + quoted(kSim);
    for (const std::string& arg : args) command += " " + quoted(arg);
    command += " < " + quoted(in) + " > " + quoted(out) + " 2> " + quoted(err);
    const int status = std::system(command.c_str());
    ToolRun run;
    // std::system returns a wait status, which must be decoded: on Linux an exit status of 3
    // arrives as 768.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readFile(out);
    run.err = readFile(err);
    return run;
}

inline void requireBuilt() {
    ASSERT_TRUE(std::filesystem::exists(kContent + "/data/level_1.tmx.bin"))
        << "the shipped levels are missing: build the target pebblix-levels";
    ASSERT_TRUE(std::filesystem::exists(kSim)) << "build the target pebblix-sim";
}

// One printed state.
struct State {
    rapidjson::Document doc;

    // A parse failure is only recorded here, so check valid() before the accessors, which expect
    // their members to exist.
    explicit State(const std::string& line) { doc.Parse(line.c_str()); }
    bool valid() const { return !doc.HasParseError() && doc.IsObject(); }
    int steps() const { return doc["steps"].GetInt(); }
    int width() const { return doc["width"].GetInt(); }
    const rapidjson::Value& cell(int row, int col) const {
        // Cells are stored row by row: with width 9, row 2 and column 3 give index 21.
        return doc["cells"][static_cast<rapidjson::SizeType>(row * width() + col)];
    }
    // -1 for an empty cell.
    int pieceType(int row, int col) const {
        const rapidjson::Value& element = cell(row, col)["element"];
        return element.IsNull() ? -1 : element["type"].GetInt();
    }
    // Returns -1 when no target has this type, which keeps that case apart from a target with 0
    // realized.
    int realized(int type) const {
        for (const auto& target : doc["targets"].GetArray()) {
            if (target["type"].GetInt() == type) return target["realized"].GetInt();
        }
        return -1;
    }
    std::vector<std::string> sounds() const {
        std::vector<std::string> names;
        for (const auto& name : doc["sounds"].GetArray()) names.emplace_back(name.GetString());
        return names;
    }
    bool played(const std::string& name) const {
        for (const std::string& s : sounds())
            if (s == name) return true;
        return false;
    }
};

}  // namespace sim_test
