/*
 * Plays the step lists of many nodes as a single action. The caller adds a piece, then its steps,
 * then the next piece; all steps lie in one array, and a script marks its piece's range. While
 * running, update passes the time to updatePieces, which visits the unfinished scripts, and
 * updateScript plays the steps that are due. When the longest script has ended, the closing
 * callback runs. `_stage` holds 0 before the first update, 1 while pieces move and 2 after the
 * end.
 */
#include "board/FallMotion.h"

#include <algorithm>
#include <utility>

#include "engine/actions/ActionArithmetic.h"
#include "engine/scene/Node.h"

using engine::arithmetic::reached;
using engine::arithmetic::timeAt;

// `landed` is called at each land step of any piece, `then` once when all scripts are through.
// Either may be empty.
FallMotion* FallMotion::create(std::function<void()> landed, std::function<void()> then) {
    return engine::createWithInit<FallMotion>(std::move(landed), std::move(then));
}

bool FallMotion::init(std::function<void()> landed, std::function<void()> then) {
    _landed = std::move(landed);
    _then = std::move(then);
    return true;
}

// Balances the retain taken for each script in addPiece or clone.
FallMotion::~FallMotion() {
    for (Script& script : _scripts) script.piece->release();
}

// The retain keeps the node alive for the action even if it leaves the scene tree. The script
// starts with an empty range at the end of `_steps`, so all steps of a piece must be added before
// the next piece.
void FallMotion::addPiece(engine::Node* piece) {
    piece->retain();
    Script script;
    script.piece = piece;
    script.first = script.end = static_cast<uint32_t>(_steps.size());
    _scripts.push_back(script);
}

void FallMotion::addStep(Kind kind, float duration, const engine::Vec2& value) {
    if (_scripts.empty()) return;  // a step belongs to the piece added before it
    Script& script = _scripts.back();
    const float length = std::max(0.f, duration);
    // A step stores the script's total so far as its start: a wait of 0.1 and then a move of 0.3
    // start at 0 and 0.1, and the total becomes 0.4. Negative durations count as 0.
    _steps.push_back(Step{kind, length, script.total, value});
    script.total += length;
    script.end = static_cast<uint32_t>(_steps.size());
    // A script only grows longer, so the longest so far is the longest of all.
    script.duration = static_cast<float>(script.total);
    _longest = std::max(_longest, script.duration);
    // The added 0.0 is the length of the end call that follows the pieces in the sequence.
    _duration = static_cast<float>(static_cast<double>(_longest) + 0.0);
}

void FallMotion::moveTo(float duration, const engine::Vec2& position) { addStep(Kind::Move, duration, position); }
void FallMotion::hide() { addStep(Kind::Hide, 0.f, engine::Vec2()); }
void FallMotion::show() { addStep(Kind::Show, 0.f, engine::Vec2()); }
void FallMotion::wait(float duration) { addStep(Kind::Wait, duration, engine::Vec2()); }
void FallMotion::scaleTo(float duration, float scale) { addStep(Kind::Scale, duration, engine::Vec2(scale, scale)); }
void FallMotion::land() { addStep(Kind::Land, 0.f, engine::Vec2()); }

// The copy drives the same nodes, not copies of them, and needs its own retains because its
// destructor releases them. Progress copied with the scripts does no harm, since the first update
// resets it.
FallMotion* FallMotion::clone() const {
    FallMotion* copy = create(_landed, _then);
    if (copy == nullptr) return nullptr;
    copy->_steps = _steps;
    copy->_scripts = _scripts;
    for (Script& script : copy->_scripts) script.piece->retain();
    copy->_longest = _longest;
    copy->_duration = _duration;
    return copy;
}

void FallMotion::startWithTarget(engine::Node* target) {
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0.0;
    // Stage 0 makes the next update rewind every script, so the action can be run again.
    _stage = 0;
}

void FallMotion::step(float dt) {
    _elapsed += dt;
    update(engine::arithmetic::fractionAt(_elapsed, _duration));
}

// The outer sequence: the spawn of the pieces for the whole duration, then
// the end call.
void FallMotion::update(float t) {
    if (!_target || _stage == 2) return;
    const double time = timeAt(t, _duration);
    if (_stage == 0) {
        // The spawn starts: every script from its first step.
        _firstRunning = _scripts.empty() ? kNone : 0;
        for (std::size_t i = 0; i < _scripts.size(); ++i) {
            Script& script = _scripts[i];
            script.current = script.first;
            script.started = false;
            // The running scripts form a list linked by index, in the order they were added.
            script.next = i + 1 < _scripts.size() ? static_cast<uint32_t>(i + 1) : kNone;
        }
        _stage = 1;
    }
    const double spawnDuration = static_cast<double>(_longest);
    if (!reached(time, 0.0 + spawnDuration)) {
        updatePieces(spawnDuration > 0.0 ? static_cast<float>((time - 0.0) / spawnDuration) : 1.f);
        return;
    }
    // A fraction of 1 finishes all scripts still running, however large the last time step was.
    updatePieces(1.f);
    // A landing callback may have stopped the action; then the closing callback is not called.
    if (!_target) return;
    // The stage is set before the call, so an update made from inside it returns at once.
    _stage = 2;
    if (_then) _then();
}

void FallMotion::updatePieces(float t) {
    const double time = timeAt(t, _longest);
    // `link` points at the slot that holds the current index, so a finished script is taken out by
    // overwriting that slot. If script 1 of 0, 1, 2 ends, the `next` of 0 becomes 2, and later
    // updates skip 1.
    uint32_t* link = &_firstRunning;
    for (uint32_t i = *link; i != kNone; i = *link) {
        Script& script = _scripts[i];
        const double duration = script.duration;
        if (reached(time, duration)) {
            *link = script.next;
            updateScript(script, 1.f);
            if (!_target) return;
        } else {
            // The duration is above 0 here, because a script of length 0 has already been reached
            // at time 0.
            updateScript(script, static_cast<float>(time / duration));
            if (!_target) return;
            link = &script.next;
        }
    }
}

// One piece's sequence of steps.
void FallMotion::updateScript(Script& script, float t) {
    const double time = timeAt(t, script.duration);
    // One update can pass several steps. With a wait of 0.1, a show and a move of 0.3, time 0.2
    // ends the wait, shows the piece and plays the move at (0.2 - 0.1) / 0.3, a third of its way.
    while (script.current < script.end) {
        const Step& step = _steps[script.current];
        // A step reads its starting values only when its turn comes, so a move sets out from where
        // the step before it left the piece.
        if (!script.started) {
            startStep(script, step);
            script.started = true;
        }
        const double start = step.start;
        const double duration = static_cast<double>(step.duration);
        if (reached(time, start + duration)) {
            playStep(script, step, 1.f);
            if (!_target) return;  // stopped from inside the step
            ++script.current;
            script.started = false;
            continue;
        }
        playStep(script, step, duration > 0.0 ? static_cast<float>((time - start) / duration) : 1.f);
        break;
    }
}

void FallMotion::startStep(Script& script, const Step& step) {
    engine::Node* piece = script.piece;
    switch (step.kind) {
        case Kind::Move:
            script.moveStart = script.movePrevious = piece->getPosition();
            script.moveDelta = step.value - script.moveStart;
            break;
        case Kind::Scale:
            script.scaleStartX = piece->getScaleX();
            script.scaleStartY = piece->getScaleY();
            break;
        default:
            break;
    }
}

// Hide, show and land have no length, so they are reached on the first look and played once; only
// moves, scales and waits see fractions below 1.
void FallMotion::playStep(Script& script, const Step& step, float t) {
    engine::Node* piece = script.piece;
    switch (step.kind) {
        case Kind::Move:
            engine::arithmetic::moveByAt(piece, script.moveStart, script.movePrevious, script.moveDelta, t);
            break;
        case Kind::Scale:
            engine::arithmetic::scaleToAt(piece, script.scaleStartX, script.scaleStartY, step.value.x, step.value.y, t);
            break;
        case Kind::Hide:
            piece->setVisible(false);
            break;
        case Kind::Show:
            piece->setVisible(true);
            break;
        case Kind::Land:
            if (_landed) _landed();
            break;
        case Kind::Wait:
            break;
    }
}
