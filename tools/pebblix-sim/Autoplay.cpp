// pebblix-sim autoplay [--from A --to B] [--seeds K] [--first-seed S] [--jobs N] [--bot hint|lookahead]
//                      [--json FILE]
//
// A bot plays every level from A to B once per seed S..S+K-1 (S is 1 unless
// given) and checks the board
// model after every move. The hint bot (the default) always takes the hinted
// move; the look-ahead bot tries the moves it sees and takes the best. The runs are
// shared among N worker processes (the engine belongs to one thread, so the
// work is split by process); a worker that dies is replaced and its run is
// reported as a fault. The report (Markdown) goes to standard output, the
// measurements per run to the JSON file; a progress bar on a terminal.
//
// Exit status 1 when a run broke a board invariant, left a move unresolved
// for 120 s of game time, or could not be played; 2 for bad arguments.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <algorithm>
#include <csignal>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "AutoplayRun.h"
#include "Commands.h"
#include "sim/Headless.h"
#include "sim/Simulation.h"
#include "board/GameScene.h"
#include "board/GameUtils.h"
#include "engine/platform/FileUtils.h"
#include "player/AssistantUtils.h"

namespace {

// Options of one run, holding usable defaults before parsing: all levels, three seeds, one worker
// and the hint bot. parseArgs overwrites only what the command line names.
struct AutoplayArgs {
    int from = 1;
    int to = AssistantUtils::getMaxLevel();
    int seeds = 3;
    int firstSeed = 1;
    int jobs = 1;
    Bot bot = Bot::Hint;
    // While this is empty, runAutoplayCommand writes no JSON file.
    std::string json;
};

const char* botName(Bot bot) { return bot == Bot::Lookahead ? "lookahead" : "hint"; }

// Accepts the text only if the number takes up all of it: "12" passes, while "12x" fails because
// ptr stops at the x. In that second case value has already become 12, so a caller must not use it
// after a false return. A number too large for int fails through ec.
bool parseInt(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return !text.empty() && ec == std::errc() && ptr == end;
}

// Walks the arguments once, storing each value straight into out, so a repeated option keeps its
// last value. On false, error holds the message and out may be partly filled.
bool parseArgs(const std::vector<std::string>& args, AutoplayArgs& out, std::string& error) {
    const int maxLevel = AssistantUtils::getMaxLevel();
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--json") {
            if (i + 1 >= args.size()) {
                error = "--json wants a file";
                return false;
            }
            out.json = args[++i];
            continue;
        }
        if (arg == "--bot") {
            const std::string name = i + 1 < args.size() ? args[i + 1] : "";
            if (name != "hint" && name != "lookahead") {
                error = "--bot wants hint or lookahead";
                return false;
            }
            out.bot = name == "lookahead" ? Bot::Lookahead : Bot::Hint;
            ++i;
            continue;
        }
        // The whole-number options share one path: the chain picks the field to fill, and a null
        // pointer means that no option matched. A new numeric option needs a link here and a range
        // check after the loop.
        int* target = arg == "--from" ? &out.from : arg == "--to" ? &out.to : arg == "--seeds" ? &out.seeds
                      : arg == "--first-seed"                       ? &out.firstSeed
                      : arg == "--jobs"                             ? &out.jobs
                                                                    : nullptr;
        if (target == nullptr) {
            error = "autoplay: unknown argument \"" + arg + "\"";
            return false;
        }
        if (i + 1 >= args.size() || !parseInt(args[i + 1], *target)) {
            error = arg + " wants a whole number";
            return false;
        }
        // Steps over the value just read, which would otherwise be taken for an option on the next
        // turn.
        ++i;
    }
    // Ranges are checked once all arguments are in, so --from and --to may come in either order,
    // and a lone --from is compared with the default upper end.
    if (out.from < 1 || out.to > maxLevel || out.from > out.to) {
        error = "--from and --to name levels from 1 to " + std::to_string(maxLevel) + ", from <= to";
        return false;
    }
    if (out.seeds < 1 || out.seeds > 1000) {
        error = "--seeds wants 1 to 1000";
        return false;
    }
    if (out.firstSeed < 1 || out.firstSeed > 1000000) {
        error = "--first-seed wants 1 to 1000000";
        return false;
    }
    if (out.jobs < 1 || out.jobs > 64) {
        error = "--jobs wants 1 to 64";
        return false;
    }
    return true;
}

// One run to play. Its position in the task vector is its identity: that number travels through
// the pipes and indexes both the results and the flags of what has been reported.
struct Task {
    int level;
    uint32_t seed;
};

// ---- worker processes ----------------------------------------------------------

struct Worker {
    // The coordinator's record of one child process. A descriptor of -1 means that this end is
    // closed or was never opened; the poll loop passes over workers whose results end is -1.
    pid_t pid = -1;
    int tasks = -1;    // parent writes task numbers here
    int results = -1;  // and reads result lines here
    // Bytes received but not yet ended by a newline, since one read may stop in the middle of a
    // result line.
    std::string pending;
    int running = -1;  // task number being played, -1 when idle
};

// Repeats write until the whole text is out, because a pipe may take only part of it, and retries
// when a signal interrupts the call. False means the text did not go through completely, for
// example because the reader has gone.
bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The worker's side: plays the task numbers it is sent, one result line each.
// Every run has a throwaway writable folder (under `scratch`), and the engine is
// set up once per worker: the sprite sheet read for the first run serves all
// later ones.
[[noreturn]] void workerLoop(const std::vector<Task>& tasks, Bot bot, const std::string& scratch, int in, int out) {
    engine::FileUtils::getInstance()->setSyncWrites(false);
    Headless::setKeepSpriteSheet(true);
    std::string buffer;
    char chunk[256];
    for (;;) {
        const std::size_t newline = buffer.find('\n');
        // A number counts only once its newline is here; otherwise "123" arriving as "12" and "3"
        // would start the wrong task.
        if (newline == std::string::npos) {
            const ssize_t n = read(in, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            // End of input is the order to stop: the coordinator closes the task pipe when nothing
            // is left. _exit ends the forked copy without running exit handlers or flushing output
            // buffers inherited from the parent.
            if (n <= 0) _exit(0);
            buffer.append(chunk, static_cast<std::size_t>(n));
            continue;
        }
        const int number = std::atoi(buffer.substr(0, newline).c_str());
        buffer.erase(0, newline + 1);
        // The child received its own copy of the task list with the fork, so a bare index is
        // enough to name the level and the seed.
        const Task& task = tasks[static_cast<std::size_t>(number)];
        const RunResult result = playLevel(task.level, task.seed, bot, scratch);
        // The task number goes in front, cut off by the first tab, so that the coordinator can
        // file the result by task. If the coordinator no longer reads, the write fails and the
        // worker ends.
        if (!writeAll(out, std::to_string(number) + "\t" + encodeResult(result) + "\n")) _exit(1);
    }
}

// Starts a child joined by two pipes, one for each direction. Only the parent returns from here;
// the child goes into workerLoop and stays there until it exits. The caller then hands out the
// first task with feed.
bool spawnWorker(Worker& worker, const std::vector<Task>& tasks, Bot bot, const std::string& scratch,
                 const std::vector<Worker>& others) {
    int toWorker[2];
    int fromWorker[2];
    if (pipe(toWorker) != 0) return false;
    if (pipe(fromWorker) != 0) {
        close(toWorker[0]);
        close(toWorker[1]);
        return false;
    }
    // Text still buffered at the fork would exist in both processes and could be printed twice.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // The child drops the parent's ends of its own pipes. Holding the write end of its own
        // task pipe would keep it from ever seeing the end of input.
        close(toWorker[1]);
        close(fromWorker[0]);
        // A fork also copies the pipe ends of workers started earlier. If this child kept another
        // worker's task pipe open, closing it in the coordinator would not end that worker's
        // input, and it would wait forever.
        for (const Worker& other : others) {
            if (other.tasks >= 0) close(other.tasks);
            if (other.results >= 0) close(other.results);
        }
        workerLoop(tasks, bot, scratch, toWorker[0], fromWorker[1]);
    }
    // The parent must give up the child's ends. With the write end of the result pipe still open
    // here, a dead worker would never show up as end of file.
    close(toWorker[0]);
    close(fromWorker[1]);
    worker.pid = pid;
    worker.tasks = toWorker[1];
    worker.results = fromWorker[0];
    // The slot may have belonged to a worker that died halfway through a line; its leftover bytes
    // must not be joined to the first line of the new one.
    worker.pending.clear();
    worker.running = -1;
    return true;
}

// Draws the bar on standard error, and only if that is a terminal, which keeps it out of the
// report on standard output. The carriage return makes each update overwrite the last.
class Progress {
public:
    explicit Progress(std::size_t total) : _total(total), _shown(isatty(STDERR_FILENO) != 0) {}
    void update(std::size_t done, int level) {
        if (!_shown) return;
        constexpr int kWidth = 40;
        // Integer arithmetic rounds down: 5 of 12 runs give 40 * 5 / 12 = 16 marks, and the bar is
        // full only when the last run is done. The lower bound of 1 prevents a division by zero.
        const int filled = static_cast<int>(kWidth * done / std::max<std::size_t>(_total, 1));
        std::fprintf(stderr, "\r[%s%s] %zu/%zu runs, level %d ", std::string(static_cast<std::size_t>(filled), '#').c_str(),
                     std::string(static_cast<std::size_t>(kWidth - filled), '.').c_str(), done, _total, level);
        std::fflush(stderr);
    }
    void finish() {
        if (_shown) std::fputc('\n', stderr);
    }

private:
    std::size_t _total;
    bool _shown;
};

// Runs every task in `jobs` worker processes; results in task order.
std::vector<RunResult> runAll(const std::vector<Task>& tasks, int jobs, Bot bot) {
    // A worker that dies must not take the coordinator with it when it is
    // sent its next task.
    std::signal(SIGPIPE, SIG_IGN);
    // The runs' writable folders, removed with everything in them at the end.
    const TemporaryFolder scratch("pebblix-autoplay", scratchParent());
    std::vector<RunResult> results(tasks.size());
    std::vector<bool> have(tasks.size(), false);
    std::size_t next = 0;
    std::size_t done = 0;
    Progress progress(tasks.size());
    // There are never more workers than tasks. The vector keeps its size from here on, which the
    // poll loop needs because it holds pointers to the elements.
    std::vector<Worker> workers(static_cast<std::size_t>(std::min<std::size_t>(static_cast<std::size_t>(jobs), tasks.size())));

    // Gives a worker its next task, or closes its task pipe to let it finish. A worker holds one
    // task at a time, so quick workers simply come back sooner and a crash costs a single run.
    const auto feed = [&](Worker& worker) {
        if (next < tasks.size()) {
            worker.running = static_cast<int>(next);
            if (writeAll(worker.tasks, std::to_string(next) + "\n")) {
                // Moves on only after the number was written whole; a task that a worker could not
                // take stays next in line for whichever worker is fed after it.
                ++next;
                return;
            }
            worker.running = -1;
        }
        close(worker.tasks);
        worker.tasks = -1;
    };
    // Files a result under its task number rather than in order of arrival, so the report lists
    // the runs in the same order for any number of jobs.
    const auto record = [&](int number, RunResult result) {
        results[static_cast<std::size_t>(number)] = std::move(result);
        have[static_cast<std::size_t>(number)] = true;
        progress.update(++done, tasks[static_cast<std::size_t>(number)].level);
    };

    for (Worker& worker : workers) {
        if (!spawnWorker(worker, tasks, bot, scratch.path(), workers)) break;
        feed(worker);
    }

    for (;;) {
        // The list is rebuilt on each turn because workers finish and replacements bring new
        // descriptors; owners[i] is the worker behind fds[i].
        std::vector<pollfd> fds;
        std::vector<Worker*> owners;
        for (Worker& worker : workers) {
            if (worker.results < 0) continue;
            fds.push_back({worker.results, POLLIN, 0});
            owners.push_back(&worker);
        }
        if (fds.empty()) break;
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            // Compares with zero instead of testing for POLLIN, as poll may report a closed pipe
            // by POLLHUP alone, and that is how a worker's end is noticed.
            if (fds[i].revents == 0) continue;
            Worker& worker = *owners[i];
            char chunk[4096];
            const ssize_t n = read(worker.results, chunk, sizeof chunk);
            if (n > 0) {
                worker.pending.append(chunk, static_cast<std::size_t>(n));
                for (std::size_t newline; (newline = worker.pending.find('\n')) != std::string::npos;) {
                    const std::string line = worker.pending.substr(0, newline);
                    worker.pending.erase(0, newline + 1);
                    const std::size_t tab = line.find('\t');
                    const int number = std::atoi(line.substr(0, tab).c_str());
                    const Task& task = tasks[static_cast<std::size_t>(number)];
                    // Level and seed come from the coordinator's own task list; the line supplies
                    // what follows the first tab.
                    record(number, decodeResult(task.level, task.seed, line.substr(tab + 1)));
                    worker.running = -1;
                    feed(worker);
                }
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // The worker has gone: normally after its task pipe closed; with a
            // run still open it died in that run.
            close(worker.results);
            worker.results = -1;
            if (worker.tasks >= 0) {
                close(worker.tasks);
                worker.tasks = -1;
            }
            int status = 0;
            // Collects the exit status, which the fault message below needs, and keeps the ended
            // child from staying behind as a zombie.
            waitpid(worker.pid, &status, 0);
            // A task still marked as running was sent but never answered, so it is recorded as a
            // fault and not tried again. A worker that ended after its task pipe closed is idle
            // and adds nothing.
            if (worker.running >= 0) {
                const Task& task = tasks[static_cast<std::size_t>(worker.running)];
                RunResult crashed;
                crashed.level = task.level;
                crashed.seed = task.seed;
                crashed.outcome = RunOutcome::Fault;
                crashed.faultMove = -1;
                crashed.fault = WIFSIGNALED(status)
                                    ? "the worker process died of signal " + std::to_string(WTERMSIG(status))
                                    : "the worker process ended with status " + std::to_string(WEXITSTATUS(status));
                record(worker.running, std::move(crashed));
                worker.running = -1;
                // The replacement takes over the same slot, and only while tasks remain.
                if (next < tasks.size() && spawnWorker(worker, tasks, bot, scratch.path(), workers)) feed(worker);
            }
        }
    }
    progress.finish();

    // Anything never reported (a worker could not be started) is a fault too.
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        if (have[i]) continue;
        results[i].level = tasks[i].level;
        results[i].seed = tasks[i].seed;
        results[i].outcome = RunOutcome::Fault;
        results[i].fault = "not run: no worker process could be started";
    }
    return results;
}

// ---- the report ------------------------------------------------------------------

struct LevelSummary {
    // Totals of one level over its seeds. Sums are kept rather than averages, so that printReport
    // can add levels into chapters and divide only at the end.
    int level = 0;
    int steps = 0;
    int runs = 0;
    int passed = 0;
    int faults = 0;
    double moves = 0;        // sum over runs
    double passMoves = 0;    // sum over passed runs
    double logicMicros = 0;  // sum over moves
    int64_t totalMoves = 0;
    double maxLogicMicros = 0;
};

std::map<int, LevelSummary> summarise(const std::vector<RunResult>& results) {
    std::map<int, LevelSummary> levels;
    for (const RunResult& r : results) {
        LevelSummary& s = levels[r.level];
        s.level = r.level;
        // Takes the largest value because a run whose worker died has no move count set by the
        // coordinator; any run that was really played supplies it.
        s.steps = std::max(s.steps, r.initialSteps);
        ++s.runs;
        if (r.outcome == RunOutcome::Passed) {
            ++s.passed;
            s.passMoves += r.moves;
        }
        if (r.outcome == RunOutcome::Fault) ++s.faults;
        // Faulty runs count here too, so the mean of moves used per level covers them, while
        // passMoves covers passed runs alone.
        s.moves += r.moves;
        s.logicMicros += r.logicMicros;
        s.totalMoves += r.moves;
        s.maxLogicMicros = std::max(s.maxLogicMicros, r.maxLogicMicros);
    }
    return levels;
}

// Rounds to a whole percentage; a whole of 0 gives "0%" instead of dividing by zero.
std::string percent(int part, int whole) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f%%", whole == 0 ? 0.0 : 100.0 * part / whole);
    return text;
}

void printReport(const AutoplayArgs& args, const std::vector<RunResult>& results) {
    const std::map<int, LevelSummary> levels = summarise(results);
    constexpr int kChapter = 20;
    std::printf("# Autoplay\n\n");
    std::printf("Levels %d to %d, seeds %d to %d, %zu runs. %s; the board model is checked after every move.\n\n",
                args.from, args.to, args.firstSeed, args.firstSeed + args.seeds - 1, results.size(),
                args.bot == Bot::Lookahead ? "The look-ahead bot tries the moves it sees in copies of the game and "
                                             "takes the one whose trials end best"
                                           : "The bot always takes the hinted move");

    std::map<RunOutcome, int> outcomes;
    for (const RunResult& r : results) ++outcomes[r.outcome];
    std::printf("## Outcomes\n\n| outcome | runs |\n|---|---|\n");
    // The fixed list sets the order of the rows, and looking up an outcome that never occurred
    // yields 0, so its row is still printed.
    for (RunOutcome outcome : {RunOutcome::Passed, RunOutcome::OutOfMoves, RunOutcome::ButterflyEscaped, RunOutcome::Fault}) {
        std::printf("| %s | %d |\n", outcomeName(outcome), outcomes[outcome]);
    }
    double logic = 0;
    double thinking = 0;
    double slowest = 0;
    int64_t moves = 0;
    int slowestLevel = 0;
    for (const RunResult& r : results) {
        logic += r.logicMicros;
        thinking += r.botMicros;
        moves += r.moves;
        // The strict comparison keeps the first run in task order when several are equally slow.
        if (r.maxLogicMicros > slowest) {
            slowest = r.maxLogicMicros;
            slowestLevel = r.level;
        }
    }
    std::printf("\n%lld moves. Processor time of the game logic per move: %.2f ms on average, %.2f ms at most "
                "(level %d).\n\n",
                static_cast<long long>(moves), moves ? logic / 1000.0 / static_cast<double>(moves) : 0.0,
                slowest / 1000.0, slowestLevel);
    if (args.bot == Bot::Lookahead) {
        std::printf("The bot took %.1f ms of wall-clock time per move to choose it.\n\n",
                    moves ? thinking / 1000.0 / static_cast<double>(moves) : 0.0);
    }

    std::printf("## Pass rate per chapter of %d levels\n\n", kChapter);
    std::printf("A run that ends in a fault is left out of the pass rate: it says nothing of the level's "
                "difficulty.\n\n");
    std::printf("| chapter | levels | runs | faults | passed | pass rate | moves used of moves given (passed runs) | "
                "levels never passed |\n|---|---|---|---|---|---|---|---|\n");
    std::map<int, std::vector<const LevelSummary*>> chapters;
    // Levels count from 1, hence the shift: level 20 gives 19 / 20 + 1 = 1 and level 21 gives 20 /
    // 20 + 1 = 2. The map is walked in level order, so the first and last members bound the
    // chapter. The pointers refer into levels, which must stay unchanged while they are used.
    for (const auto& [level, summary] : levels) chapters[(level - 1) / kChapter + 1].push_back(&summary);
    for (const auto& [chapter, members] : chapters) {
        int runs = 0;
        int faults = 0;
        int passed = 0;
        int never = 0;
        double used = 0;
        double given = 0;
        for (const LevelSummary* s : members) {
            runs += s->runs;
            faults += s->faults;
            passed += s->passed;
            // Counts a level only if at least one run ended without a fault: 3 runs with 1 fault
            // and no pass count, 3 runs with 3 faults do not.
            if (s->passed == 0 && s->faults < s->runs) ++never;
            used += s->passMoves;
            given += static_cast<double>(s->steps) * s->passed;
        }
        // Compares passed runs only. Two passes of a 20-move level in 12 and 16 moves give 28 of
        // 40, or 70%. Without a pass there is nothing to compare, and a dash is shown.
        const std::string share = given > 0 ? percent(static_cast<int>(used + 0.5), static_cast<int>(given + 0.5)) : "-";
        std::printf("| %d | %d-%d | %d | %d | %d | %s | %s | %d |\n", chapter, members.front()->level,
                    members.back()->level, runs, faults, passed, percent(passed, runs - faults).c_str(), share.c_str(),
                    never);
    }

    std::printf("\n## Faults\n\nThe bot's moves of every run are in the JSON report; `pebblix-sim replay LEVEL --seed "
                "SEED` plays them again.\n\n");
    bool anyFault = false;
    constexpr std::size_t kShown = 240;
    for (const RunResult& r : results) {
        if (r.outcome != RunOutcome::Fault) continue;
        anyFault = true;
        // Shortens long messages in the Markdown list only; the JSON file and standard error carry
        // them in full.
        const std::string text = r.fault.size() > kShown ? r.fault.substr(0, kShown) + " ..." : r.fault;
        std::printf("- level %d, seed %u, move %d: %s\n", r.level, r.seed, r.faultMove, text.c_str());
    }
    if (!anyFault) std::printf("None.\n");

    std::printf("\n## Levels the bot never passed\n\nLevels whose every run ended without a pass (faults aside).\n\n");
    std::string never;
    for (const auto& [level, s] : levels) {
        // Uses the same test as the chapter table, so both agree on which levels were never
        // passed.
        if (s.passed == 0 && s.faults < s.runs) never += (never.empty() ? "" : ", ") + std::to_string(level);
    }
    std::printf("%s\n", never.empty() ? "None." : never.c_str());

    std::printf("\n## Per level\n\nLogic time is the processor time the game logic took per move, mean and "
                "largest.\n\n| level | moves given | passed | faults | mean moves used | logic ms/move | max ms |\n"
                "|---|---|---|---|---|---|---|\n");
    for (const auto& [level, s] : levels) {
        std::printf("| %d | %d | %d/%d | %d | %.1f | %.2f | %.2f |\n", level, s.steps, s.passed, s.runs, s.faults,
                    s.runs ? s.moves / s.runs : 0.0, s.totalMoves ? s.logicMicros / 1000.0 / s.totalMoves : 0.0,
                    s.maxLogicMicros / 1000.0);
    }
}

// Builds the whole document in memory before opening the file, then writes it in one go. False
// covers a file that cannot be opened as well as a failed write or close.
bool writeJson(const std::string& path, Bot bot, const std::vector<RunResult>& results) {
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> out(buffer);
    out.StartObject();
    out.Key("bot");
    out.String(botName(bot));
    out.Key("runs");
    out.StartArray();
    for (const RunResult& r : results) {
        out.StartObject();
        out.Key("level");
        out.Int(r.level);
        out.Key("seed");
        out.Uint(r.seed);
        out.Key("outcome");
        out.String(outcomeName(r.outcome));
        out.Key("movesGiven");
        out.Int(r.initialSteps);
        out.Key("moves");
        out.Int(r.moves);
        out.Key("gameSeconds");
        // Game time is counted in frames, 60 to the second: 90 frames become 1.5 seconds.
        out.Double(r.gameFrames / 60.0);
        out.Key("logicMsPerMove");
        out.Double(r.moves ? r.logicMicros / 1000.0 / r.moves : 0.0);
        out.Key("maxLogicMs");
        out.Double(r.maxLogicMicros / 1000.0);
        out.Key("botMsPerMove");
        out.Double(r.moves ? r.botMicros / 1000.0 / r.moves : 0.0);
        out.Key("movesLeft");
        if (r.outcome == RunOutcome::Passed) {
            out.Int(r.initialSteps - r.moves);
        } else {
            out.Null();
        }
        // The bot's moves, for pebblix-sim replay LEVEL --seed SEED.
        out.Key("script");
        out.StartArray();
        // Splits the script at each "; " into one string per move: "a; b" becomes two entries.
        // After the last piece, at lies beyond the end, which stops the loop; an empty script
        // gives an empty array.
        for (std::size_t at = 0; at < r.script.size();) {
            std::size_t end = r.script.find("; ", at);
            if (end == std::string::npos) end = r.script.size();
            out.String(r.script.substr(at, end - at).c_str());
            at = end + 2;
        }
        out.EndArray();
        out.Key("fault");
        if (r.outcome == RunOutcome::Fault) {
            out.StartObject();
            out.Key("move");
            out.Int(r.faultMove);
            out.Key("message");
            out.String(r.fault.c_str());
            out.EndObject();
        } else {
            out.Null();
        }
        out.EndObject();
    }
    out.EndArray();
    out.EndObject();
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) return false;
    const bool ok = std::fwrite(buffer.GetString(), 1, buffer.GetSize(), file) == buffer.GetSize() &&
                    std::fputc('\n', file) != EOF;
    // The close comes first in the test so that it happens even after a failed write. It also
    // matters for the result, since buffered data may reach the disk only then.
    return std::fclose(file) == 0 && ok;
}

// The first level of the range that cannot be played at all, as a message:
// a map the game cannot read, or random pieces that never let it settle.
std::string unplayableLevel(int from, int to) {
    Headless::setUp();
    for (int level = from; level <= to; ++level) {
        std::string fault;
        // The map reader counts levels from 0, while the command line counts from 1. Only a map
        // that could be read goes on to the settling check.
        const engine::TMXTiledMap* map = GameScene::readLevelMap(level - 1, fault);
        if (map != nullptr) fault = GameUtils::settleFault(map);
        if (!fault.empty()) return "level " + std::to_string(level) + ": " + fault;
    }
    return {};
}

}  // namespace

int runAutoplayCommand(const std::vector<std::string>& argv) {
    AutoplayArgs args;
    std::string error;
    if (!parseArgs(argv, args, error)) return fail(error);
    // Checked before any worker starts, so one unplayable level stops the command at once instead
    // of turning up as a fault for every seed.
    if (const std::string fault = unplayableLevel(args.from, args.to); !fault.empty()) return fail(fault);

    std::vector<Task> tasks;
    for (int level = args.from; level <= args.to; ++level) {
        // Orders tasks by level, then by seed. With --from 5 and three seeds from 1, level 6 with
        // seed 2 is task 1 * 3 + 1 = 4.
        for (int seed = args.firstSeed; seed < args.firstSeed + args.seeds; ++seed) tasks.push_back({level, static_cast<uint32_t>(seed)});
    }
    const std::vector<RunResult> results = runAll(tasks, args.jobs, args.bot);
    printReport(args, results);
    // Pushes the report out before anything goes to standard error, so the fault lines follow it
    // when both streams reach the same terminal.
    std::fflush(stdout);
    if (!args.json.empty() && !writeJson(args.json, args.bot, results)) return fail(args.json + ": cannot write the file");

    bool faulty = false;
    for (const RunResult& r : results) {
        if (r.outcome != RunOutcome::Fault) continue;
        faulty = true;
        std::fprintf(stderr, "pebblix-sim: level %d, seed %u, move %d: %s\n", r.level, r.seed, r.faultMove,
                     r.fault.c_str());
    }
    // Only faults change the status here; a run that merely loses the level still leaves it at 0.
    return faulty ? 1 : 0;
}
