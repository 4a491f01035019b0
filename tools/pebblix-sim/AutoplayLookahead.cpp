// The look-ahead bot: candidate moves tried in forked copies of the game.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>

#include "AutoplayBots.h"
#include "board/ElementType.h"
#include "board/GameScene.h"
#include "element/GameElement.h"
#include "sim/Simulation.h"

namespace {

// The hinted move and the best ranked visible ones are the candidates. Every
// candidate is tried once with a continuation of kFirstDepth moves; the
// kFinalists best are tried kTrials times more with continuations of kDepth.
constexpr std::size_t kCandidates = 6;
constexpr int kFirstDepth = 0;
constexpr std::size_t kFinalists = 2;
constexpr int kTrials = 2;
constexpr int kDepth = 2;
// Share of continuation moves that follow the hint; the others are drawn from
// the visible moves.
constexpr double kHintShare = 0.5;

// A trial that could not be played (the move was refused, the game did not
// come to rest, the copy died) ranks below every played one.
constexpr double kRefused = -10.0;

uint64_t mix(uint64_t value) {
    value += 0x9e3779b97f4a7c15ull;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ull;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebull;
    return value ^ (value >> 31);
}

bool targetsMet(const GameScene& scene) {
    if (scene.flow.targets.empty()) return false;
    for (const auto& [kind, target] : scene.flow.targets) {
        if (target.realized < target.required) return false;
    }
    return true;
}

// How far the level has come: 2 and more when its targets are met (more for
// more moves left), the mean share of the targets otherwise, less one when
// the moves are spent, -1.5 when a butterfly escaped.
double outcomeScore(const GameScene& scene, int movesGiven) {
    if (targetsMet(scene)) return 2.0 + static_cast<double>(std::max(scene.flow.steps, 0)) / std::max(movesGiven, 1);
    if (scene.flow.levelOutcome == GameScene::LevelOutcome::ButterflyEscaped) return -1.5;
    double share = 0;
    for (const auto& [kind, target] : scene.flow.targets) {
        share += target.required > 0 ? std::min(1.0, static_cast<double>(target.realized) / target.required) : 1.0;
    }
    share /= static_cast<double>(std::max<std::size_t>(scene.flow.targets.size(), 1));
    return scene.flow.levelOutcome == GameScene::LevelOutcome::None ? share : share - 1.0;
}

// Runs frames until the move has come to rest or the targets are met (the
// bonus time after that changes nothing the bot weighs).
bool settle(Simulation& sim) {
    for (int frame = 0; frame < Simulation::kRestLimitFrames; ++frame) {
        if (sim.isIdle() || targetsMet(*sim.scene())) return true;
        sim.runFrames(1);
    }
    return false;
}

bool play(Simulation& sim, const Swap& move) {
    const int width = static_cast<int>(sim.scene()->board.mapSize.width);
    sim.tap(move.from / width, move.from % width);
    sim.tap(move.to / width, move.to % width);
    return settle(sim);
}

// One trial, played in the forked copy: the candidate, then the continuation.
double trial(Simulation& sim, const Swap& candidate, int movesGiven, uint64_t key, int depthLimit) {
    GameScene& scene = *sim.scene();
    scene.board.random.seed(static_cast<uint32_t>(key % 2147483646u) + 1u);
    std::minstd_rand choose(static_cast<uint32_t>((key >> 32) % 2147483646u) + 1u);
    const int stepsBefore = scene.flow.steps;
    if (!play(sim, candidate)) return kRefused;
    if (scene.flow.steps == stepsBefore && scene.flow.levelOutcome == GameScene::LevelOutcome::None && !targetsMet(scene)) {
        return kRefused;
    }
    for (int depth = 0; depth < depthLimit; ++depth) {
        GameScene& now = *sim.scene();
        if (targetsMet(now) || now.flow.levelOutcome != GameScene::LevelOutcome::None) break;
        Swap next;
        const bool byHint = std::uniform_real_distribution<double>(0.0, 1.0)(choose) < kHintShare;
        if (!byHint || !hintedMove(now, next)) {
            const std::vector<Swap> moves = visibleMoves(now);
            if (moves.empty() && !hintedMove(now, next)) break;
            if (!moves.empty()) next = moves[std::uniform_int_distribution<std::size_t>(0, moves.size() - 1)(choose)];
        }
        if (!play(sim, next)) break;
    }
    return outcomeScore(*sim.scene(), movesGiven);
}

// Plays a trial in a child process and returns its score.
double forkedTrial(Simulation& sim, const Swap& candidate, int movesGiven, uint64_t key, int depth) {
    int channel[2];
    if (pipe(channel) != 0) return kRefused;
    const pid_t pid = fork();
    if (pid < 0) {
        close(channel[0]);
        close(channel[1]);
        return kRefused;
    }
    if (pid == 0) {
        close(channel[0]);
        const double score = trial(sim, candidate, movesGiven, key, depth);
        const ssize_t written = write(channel[1], &score, sizeof score);
        // No destructors: the copy shares the parent's temporary folder.
        _exit(written == static_cast<ssize_t>(sizeof score) ? 0 : 1);
    }
    close(channel[1]);
    double score = kRefused;
    std::size_t got = 0;
    auto* bytes = reinterpret_cast<char*>(&score);
    while (got < sizeof score) {
        const ssize_t n = read(channel[0], bytes + got, sizeof score - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(channel[0]);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return got == sizeof score ? score : kRefused;
}

bool sameSwap(const Swap& a, const Swap& b) {
    return (a.from == b.from && a.to == b.to) || (a.from == b.to && a.to == b.from);
}

}  // namespace

std::vector<Swap> visibleMoves(const GameScene& scene) {
    const int width = static_cast<int>(scene.board.mapSize.width);
    const int height = static_cast<int>(scene.board.mapSize.height);
    const int count = static_cast<int>(scene.board.blocks.size());
    std::vector<int> key(scene.board.blocks.size());
    std::vector<char> pickable(scene.board.blocks.size());
    // Cells whose piece or layers are of a target's kind.
    std::vector<char> wanted(scene.board.blocks.size());
    const auto isTarget = [&scene](const GameElement* piece) {
        return piece != nullptr && scene.flow.targets.count(piece->getElementType()) != 0;
    };
    for (int cell = 0; cell < count; ++cell) {
        const GameScene::Block& block = scene.board.blocks[cell];
        key[cell] = scene.matchKey(block);
        pickable[cell] = scene.isBlockIndexEnable(cell) && block.element != nullptr;
        wanted[cell] = isTarget(block.element) ||
                       std::any_of(block.subElements.begin(), block.subElements.end(), isTarget);
    }
    const auto status = [&scene](int cell) { return scene.board.blocks[cell].element->getElementStatus(); };
    const auto fish = [&scene](int cell) { return GameScene::isFishElement(scene.board.blocks[cell].element->getElementType()); };
    const auto special = [](int s) {
        return s == FishStatus::RowLine || s == FishStatus::ColumnLine || s == FishStatus::Bomb;
    };
    const auto inBoard = [width, height](int r, int c) { return r >= 0 && r < height && c >= 0 && c < width; };
    // The cells lined up when the piece keyed `moved` comes into `at` from
    // `from` (runs of three or more through `at`), added to `lined`.
    const auto lines = [&](int moved, int at, int from, std::vector<int>& lined) {
        if (moved < 0) return;
        const int row = at / width;
        const int col = at % width;
        for (int horizontal = 1; horizontal >= 0; --horizontal) {
            std::vector<int> run = {at};
            for (int direction = 1; direction >= -1; direction -= 2) {
                for (int r = row + (horizontal ? 0 : direction), c = col + (horizontal ? direction : 0);
                     inBoard(r, c) && r * width + c != from && key[r * width + c] == moved;
                     r += horizontal ? 0 : direction, c += horizontal ? direction : 0) {
                    run.push_back(r * width + c);
                }
            }
            if (run.size() >= 3) lined.insert(lined.end(), run.begin(), run.end());
        }
    };
    // Moves ranked by how much they line up and how many target pieces lie
    // in or beside the lines; combinations of two special pieces first.
    std::vector<std::pair<int, Swap>> ranked;
    std::vector<int> lined;
    std::vector<char> seen(scene.board.blocks.size());
    for (int a = 0; a < count; ++a) {
        if (!pickable[a]) continue;
        const int row = a / width;
        const int col = a % width;
        for (const int b : {col < width - 1 ? a + 1 : -1, row < height - 1 ? a + width : -1}) {
            if (b < 0 || !pickable[b] || !scene.isCanSwap(a, b)) continue;
            bool combination = false;
            if (fish(a) && fish(b)) {
                const int sa = status(a);
                const int sb = status(b);
                combination = (sa == FishStatus::ColorBomb && sb != FishStatus::Iced) ||
                              (sb == FishStatus::ColorBomb && sa != FishStatus::Iced) || (special(sa) && special(sb));
            }
            lined.clear();
            if (key[a] != key[b]) {
                lines(key[a], b, a, lined);
                lines(key[b], a, b, lined);
            }
            if (!combination && lined.empty()) continue;
            int near = 0;
            std::fill(seen.begin(), seen.end(), 0);
            for (int cell : lined) {
                const int r = cell / width;
                const int c = cell % width;
                for (const auto& [dr, dc] : {std::pair{0, 0}, {0, 1}, {1, 0}, {0, -1}, {-1, 0}}) {
                    if (!inBoard(r + dr, c + dc)) continue;
                    const int other = (r + dr) * width + c + dc;
                    if (seen[other]) continue;
                    seen[other] = 1;
                    near += wanted[other];
                }
            }
            ranked.push_back({(combination ? 1000 : 0) + 3 * near + static_cast<int>(lined.size()), Swap{a, b}});
        }
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    std::vector<Swap> moves;
    for (const auto& entry : ranked) moves.push_back(entry.second);
    return moves;
}

bool lookaheadMove(Simulation& sim, uint32_t seed, int moveNumber, Swap& move) {
    const GameScene& scene = *sim.scene();
    std::vector<Swap> candidates;
    Swap hinted;
    if (hintedMove(scene, hinted)) candidates.push_back(hinted);
    for (const Swap& visible : visibleMoves(scene)) {
        if (candidates.size() >= kCandidates) break;
        if (candidates.empty() || !sameSwap(visible, candidates.front())) candidates.push_back(visible);
    }
    if (candidates.empty()) return false;
    if (candidates.size() == 1) {
        move = candidates.front();
        return true;
    }
    const int movesGiven = scene.flow.initialSteps;
    // Every candidate meets the same refills in its t-th trial.
    const auto key = [seed, moveNumber](int t) {
        return mix(mix(mix(seed) ^ static_cast<uint64_t>(moveNumber)) ^ static_cast<uint64_t>(t));
    };
    struct Scored {
        std::size_t index;
        double score;
    };
    // First every candidate with one short trial, then the best few with
    // longer ones; the first of equal scores is kept (the hinted move leads).
    std::vector<Scored> scored;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        scored.push_back({i, forkedTrial(sim, candidates[i], movesGiven, key(0), kFirstDepth)});
    }
    std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) { return a.score > b.score; });
    if (scored.front().score <= kRefused) return false;
    scored.resize(std::min(scored.size(), kFinalists));
    for (Scored& finalist : scored) {
        for (int t = 1; t <= kTrials; ++t) {
            finalist.score += forkedTrial(sim, candidates[finalist.index], movesGiven, key(t), kDepth);
        }
    }
    std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
        return a.score > b.score || (a.score == b.score && a.index < b.index);
    });
    move = candidates[scored.front().index];
    return true;
}
