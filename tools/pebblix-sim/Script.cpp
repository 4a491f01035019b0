/*
 * Turns script text into actions on a running simulation and prints the outcome of each line.
 * runScript drives the loop: it splits a line into words, hands them to the caller's steps, and
 * writes the state those steps return. A caller's run step can pass the words to runBoardCommand,
 * which checks them in full before touching the simulation and answers None for a name it does not
 * know, so that the caller can try its own commands. Failures travel as a false or Bad result with
 * the text in an error string.
 */
#include "Script.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "Commands.h"
#include "board/GameScene.h"
#include "engine/base/Echo.h"
#include "engine/platform/FileUtils.h"
#include "props/PropsType.h"

namespace {

// Bounds a coordinate while it is still a long. Where long is 64 bits, 4294967296 would otherwise
// narrow to 0 and pass as a real row.
constexpr long kCellLimit = 1000000;

// Writes row and col only on success. A level must be loaded, since the off-board message reads
// the scene's map size.
bool cell(const Simulation& sim, const std::string& rowText, const std::string& colText, int& row, int& col,
          std::string& error) {
    long r = 0;
    long c = 0;
    if (!parseNumber(rowText, r) || !parseNumber(colText, c)) {
        error = "a cell is two whole numbers, row and column, not \"" + engine::echoed(rowText + " " + colText) + "\"";
        return false;
    }
    const GameScene* scene = sim.scene();
    // The limit tests come first, so the casts run only on values that fit an int.
    if (r < -kCellLimit || r > kCellLimit || c < -kCellLimit || c > kCellLimit ||
        !sim.isOnBoard(static_cast<int>(r), static_cast<int>(c))) {
        error = "cell (" + engine::echoed(rowText) + ", " + engine::echoed(colText) + ") is off the board (" +
                std::to_string(static_cast<int>(scene->board.mapSize.height)) + " rows, " +
                std::to_string(static_cast<int>(scene->board.mapSize.width)) + " columns)";
        return false;
    }
    row = static_cast<int>(r);
    col = static_cast<int>(c);
    return true;
}

}  // namespace

// Runs of spaces or tabs count as one separator and there is no quoting, so no word is ever empty.
// A blank line gives an empty list.
std::vector<std::string> splitWords(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

std::string joinWords(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        if (!text.empty()) text += ' ';
        text += word;
    }
    return text;
}

// A leading minus is accepted; a plus sign, a leading space or an overflowing number is not. For
// "12x" parsing stops at the x, so ptr differs from end and the result is false, though value
// already holds 12: use value only after true.
bool parseNumber(const std::string& text, long& value) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

bool wrongArgs(const std::string& usage, std::string& error) {
    error = "expected \"" + usage + "\"";
    return false;
}

// Expects at least one word, the command's name.
BoardCommand runBoardCommand(Simulation& sim, const std::vector<std::string>& words, std::string& error) {
    const std::string& name = words[0];
    const std::size_t argc = words.size() - 1;
    const auto bad = [](bool ok) { return ok ? BoardCommand::Done : BoardCommand::Bad; };
    if (name == "tap") {
        int row = 0;
        int col = 0;
        if (argc != 2) return bad(wrongArgs("tap R C", error));
        if (!cell(sim, words[1], words[2], row, col, error)) return BoardCommand::Bad;
        sim.tap(row, col);
        return BoardCommand::Done;
    }
    if (name == "drag") {
        int row = 0;
        int col = 0;
        if (argc != 3) return bad(wrongArgs("drag R C up|down|left|right", error));
        if (!cell(sim, words[1], words[2], row, col, error)) return BoardCommand::Bad;
        Simulation::Direction direction;
        if (words[3] == "up") direction = Simulation::Direction::Up;
        else if (words[3] == "down") direction = Simulation::Direction::Down;
        else if (words[3] == "left") direction = Simulation::Direction::Left;
        else if (words[3] == "right") direction = Simulation::Direction::Right;
        else {
            error = "drag goes up, down, left or right, not \"" + engine::echoed(words[3]) + "\"";
            return BoardCommand::Bad;
        }
        sim.drag(row, col, direction);
        return BoardCommand::Done;
    }
    if (name == "swap") {
        int r1 = 0;
        int c1 = 0;
        int r2 = 0;
        int c2 = 0;
        if (argc != 4) return bad(wrongArgs("swap R1 C1 R2 C2", error));
        // Both cells are checked before the first tap, so a bad second cell cannot leave the first
        // one tapped.
        if (!cell(sim, words[1], words[2], r1, c1, error) || !cell(sim, words[3], words[4], r2, c2, error)) {
            return BoardCommand::Bad;
        }
        sim.tap(r1, c1);
        sim.tap(r2, c2);
        return BoardCommand::Done;
    }
    if (name == "prop") {
        long type = 0;
        if (argc != 1) return bad(wrongArgs("prop T", error));
        // Valid types form two separate runs, so one low and one high bound would let the numbers
        // in the gap through.
        if (!parseNumber(words[1], type) || !((type >= PropsType::Anchor && type <= PropsType::Double) ||
                                              (type >= PropsType::Defibrillator && type <= PropsType::Weeder))) {
            error = "prop wants a prop's number (1 to 7, 51 to 62), not \"" + engine::echoed(words[1]) + "\"";
            return BoardCommand::Bad;
        }
        sim.scene()->useProps(static_cast<int>(type));
        return BoardCommand::Done;
    }
    return BoardCommand::None;
}

// On Taken, i rests on the value and the caller's own loop step moves past it: with "--seed" at 1
// and "7" at 2, i comes back as 2. On Bad, i, seed and script are unchanged. A repeated option
// overwrites the earlier value.
ScriptOption parseScriptOption(const std::vector<std::string>& args, std::size_t& i, std::optional<uint32_t>& seed,
                               std::string& script, std::string& error) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == "--seed") {
        long value = 0;
        // hasValue is tested first, so args is never read past its end. The upper bound is the
        // largest uint32_t, so the cast below loses nothing.
        if (!hasValue || !parseNumber(args[i + 1], value) || value < 0 || value > 0xFFFFFFFFL) {
            error = "--seed wants a whole number from 0 to 4294967295";
            return ScriptOption::Bad;
        }
        seed = static_cast<uint32_t>(value);
        ++i;
        return ScriptOption::Taken;
    }
    if (arg == "--script") {
        if (!hasValue) {
            error = "--script wants a file, or - for standard input";
            return ScriptOption::Bad;
        }
        script = args[++i];
        return ScriptOption::Taken;
    }
    return ScriptOption::None;
}

// The switch away from standard input happens only once the file is open; "-" keeps the defaults.
bool ScriptInput::open(const std::string& script, std::string& error) {
    if (script == "-") return true;
    _file.open(script);
    if (!_file) {
        error = script + ": cannot read the script";
        return false;
    }
    _standardInput = false;
    _name = script;
    return true;
}

std::istream& ScriptInput::stream() { return _standardInput ? std::cin : _file; }

// When the variable names a folder, this returns true and leaves the optional empty, so callers
// must test it before asking for a path.
bool makeWritableFolder(std::optional<TemporaryFolder>& folder, const std::string& prefix) {
    if (const char* given = std::getenv("PEBBLIX_WRITABLE_DIR"); given != nullptr && *given != '\0') return true;
    folder.emplace(prefix);
    // A throwaway folder goes with the process: its writes need not reach the disk.
    engine::FileUtils::getInstance()->setSyncWrites(false);
    return !folder->path().empty();
}

// Stops at the first bad command; states already printed stay printed. A game that does not come
// to rest only earns a warning, and its state is still printed.
int runScript(ScriptInput& input, const ScriptSteps& steps) {
    std::string line;
    std::string error;
    for (int number = 1; std::getline(input.stream(), line); ++number) {
        const std::vector<std::string> words = splitWords(line);
        // Skipped lines still count in number, so messages match the file. A # matters only at the
        // start of the first word: "tap 1 2 # x" is a tap with four arguments, and fails.
        if (words.empty() || words[0][0] == '#') continue;
        if (!steps.run(words, error)) {
            std::fflush(stdout);
            return fail(input.name() + ": line " + std::to_string(number) + ": " + error);
        }
        if (!steps.rested()) {
            std::fprintf(stderr, "pebblix-sim: %s: line %d: the game did not come to rest within %d s of game time (%s)\n",
                         input.name().c_str(), number, Simulation::kRestLimitFrames / Simulation::kFramesPerSecond,
                         steps.activity().c_str());
        }
        const std::string json = steps.state(words);
        std::fwrite(json.data(), 1, json.size(), stdout);
        std::fputc('\n', stdout);
        // Piped output is normally held back in a buffer; flushing here lets a program that feeds
        // commands read each answer before it sends the next.
        std::fflush(stdout);
    }
    return 0;
}
