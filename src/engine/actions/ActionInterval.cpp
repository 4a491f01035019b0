/*
 * Drives actions that last for a time: a step adds dt to the elapsed time, turns it into a
 * completed fraction from 0 to 1, and update applies that fraction to the node. Composites turn
 * their own fraction back into seconds and hand each part a fraction of its own, so parts inside
 * them get update calls and not steps. startWithTarget must come before the first update, because
 * it records the state that the effect is computed from. A part's update can run code that stops
 * the composite, so the loops look at _target again after each part and leave at once when it is
 * null.
 */
#include "engine/actions/ActionInterval.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/actions/ActionArithmetic.h"
#include "engine/scene/Node.h"

namespace engine {

namespace {

using arithmetic::lerpByte;
using arithmetic::reached;
using arithmetic::timeAt;

// update(t) of a part of a composite: for the known kinds the class's own
// code, reached without the virtual table and inlined where it is short.
inline void updatePart(FiniteTimeAction* action, float t) {
    // The qualified calls pass over any override, which is right only because update is final in
    // MoveBy, ScaleTo and FadeTo and the other classes named here are final themselves. MoveTo,
    // for instance, differs from MoveBy in how it starts but shares its update. A class with its
    // own update needs its own kind or the virtual call in the default case.
    switch (action->getKind()) {
        case ActionKind::Delay:
            return;  // a delay does nothing but take its time
        case ActionKind::Move:
            static_cast<MoveBy*>(action)->MoveBy::update(t);
            return;
        case ActionKind::Scale:
            static_cast<ScaleTo*>(action)->ScaleTo::update(t);
            return;
        case ActionKind::Fade:
            static_cast<FadeTo*>(action)->FadeTo::update(t);
            return;
        case ActionKind::RotateBy:
            static_cast<RotateBy*>(action)->RotateBy::update(t);
            return;
        case ActionKind::RotateTo:
            static_cast<RotateTo*>(action)->RotateTo::update(t);
            return;
        case ActionKind::Sequence:
            static_cast<Sequence*>(action)->Sequence::update(t);
            return;
        case ActionKind::Spawn:
            static_cast<Spawn*>(action)->Spawn::update(t);
            return;
        case ActionKind::Targeted:
            static_cast<TargetedAction*>(action)->TargetedAction::update(t);
            return;
        default:
            action->update(t);
            return;
    }
}

}  // namespace

// ---- ActionInterval ---------------------------------------------------------

bool ActionInterval::initWithDuration(float duration) {
    // A negative duration becomes 0, which the first step already reaches.
    _duration = std::max(0.f, duration);
    return true;
}

bool ActionInterval::isDone() const { return hasReachedEnd(); }

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0.0;
}

void ActionInterval::step(float dt) { update(stepTo(dt)); }

// ---- Sequence -----------------------------------------------------------------

bool Sequence::init(std::span<FiniteTimeAction* const> actions) {
    _parts.assign(actions);
    // The starts are summed in double and only the total is narrowed to float, so rounding does
    // not pile up along a long list. Parts of 0.5, 0 and 1 seconds start at 0, 0.5 and 0.5, with a
    // total of 1.5. The loop runs over _parts because assign has left out null entries.
    double total = 0.0;
    for (Part& part : _parts) {
        part.start = total;
        total += part.action->getDuration();
    }
    return initWithDuration(static_cast<float>(total));
}

Sequence* Sequence::clone() const {
    std::vector<FiniteTimeAction*> copies;
    copies.reserve(_parts.size());
    for (const Part& part : _parts) copies.push_back(part.action->clone());
    return create(copies);
}

Sequence* Sequence::reverse() const {
    std::vector<FiniteTimeAction*> reversed;
    reversed.reserve(_parts.size());
    for (std::size_t i = _parts.size(); i-- > 0;) {
        FiniteTimeAction* r = _parts[i].action->reverse();
        // One part without a reverse leaves the whole sequence without one.
        if (!r) return nullptr;
        reversed.push_back(r);
    }
    return create(reversed);
}

void Sequence::enterPart(uint32_t index) {
    _current = index;
    _currentStarted = false;
    const bool inRange = index < _parts.size();
    // Past the last part the action is null, which ends the loop in update and turns later updates
    // into no-ops.
    _currentAction = inRange ? _parts[index].action : nullptr;
    _currentStart = inRange ? _parts[index].start : 0.0;
    _currentDuration = inRange ? static_cast<double>(_currentAction->getDuration()) : 0.0;
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Only selects the first part. Each part is started by update when its turn comes, so that it
    // reads the node as the parts before it have left it.
    enterPart(0);
}

void Sequence::stop() {
    // Earlier parts were stopped by update as they finished and later ones have not started, so at
    // most the current part needs stopping.
    if (_currentStarted && _currentAction) _currentAction->stop();
    _currentStarted = false;
    ActionInterval::stop();
}

void Sequence::step(float dt) { Sequence::update(stepTo(dt)); }

void Sequence::update(float t) {
    if (!_target) return;
    // At t = 1 the time is infinite, so rounding in the float total cannot leave the last part
    // unfinished.
    const double time = timeAt(t, _duration);
    // One update can finish several parts. With parts of 0.5, 0 and 1 seconds and t = 0.5, the
    // time is 0.75: the first part gets its final update, the second starts and ends at 0.5, and
    // the third gets (0.75 - 0.5) / 1 = 0.25.
    while (FiniteTimeAction* action = _currentAction) {
        if (!_currentStarted) {
            action->startWithTarget(_target);
            _currentStarted = true;
        }
        if (reached(time, _currentStart + _currentDuration)) {
            updatePart(action, 1.f);
            // In that case stop() has already stopped the part, and going on would stop it twice
            // and enter the next one.
            if (!_target) return;  // stopped from inside the part
            action->stop();
            enterPart(_current + 1);
            continue;
        }
        const double duration = _currentDuration;
        // The check keeps a part of no length from causing a division by zero.
        updatePart(action, duration > 0.0 ? static_cast<float>((time - _currentStart) / duration) : 1.f);
        break;
    }
}

// ---- Spawn --------------------------------------------------------------------

bool Spawn::init(std::span<FiniteTimeAction* const> actions) {
    _parts.assign(actions);
    float longest = 0.f;
    for (const Part& part : _parts) longest = std::max(longest, part.action->getDuration());
    return initWithDuration(longest);
}

Spawn* Spawn::clone() const {
    std::vector<FiniteTimeAction*> copies;
    copies.reserve(_parts.size());
    for (const Part& part : _parts) copies.push_back(part.action->clone());
    return create(copies);
}

Spawn* Spawn::reverse() const {
    std::vector<FiniteTimeAction*> reversed;
    reversed.reserve(_parts.size());
    for (const Part& part : _parts) {
        FiniteTimeAction* r = part.action->reverse();
        if (!r) return nullptr;
        reversed.push_back(r);
    }
    return create(reversed);
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // An empty spawn starts with the end marker, so update has nothing to visit.
    _firstRunning = _parts.size() > 0 ? 0 : kNoPart;
    for (std::size_t i = 0; i < _parts.size(); ++i) {
        Part& part = _parts[i];
        part.finished = false;
        part.duration = part.action->getDuration();
        // Updates go straight to the innermost action, past any targeted wrappers. This works
        // because a TargetedAction has the duration of its inner action and passes the fraction on
        // unchanged; start and stop still go through part.action, which gives the inner action its
        // own node.
        part.updated = TargetedAction::updatedBy(part.action);
        part.next = i + 1 < _parts.size() ? static_cast<uint32_t>(i + 1) : kNoPart;
    }
    // All parts start before any is updated, so each records the same initial state of the node.
    for (Part& part : _parts) part.action->startWithTarget(target);
}

void Spawn::stop() {
    if (_target)
        for (Part& part : _parts)
            if (!part.finished) part.action->stop();
    for (Part& part : _parts) part.finished = true;
    ActionInterval::stop();
}

void Spawn::step(float dt) { Spawn::update(stepTo(dt)); }

void Spawn::update(float t) {
    if (!_target) return;
    const double time = timeAt(t, _duration);
    // `link` is where the index of the next unfinished part is kept: a part
    // that finishes is unlinked behind it.
    uint32_t* link = &_firstRunning;
    // When part 1 of 0, 1 and 2 finishes, part 0's next becomes 2 and later updates go straight
    // from 0 to 2. After an unlink `link` stays where it is, since it already holds the index of
    // the following part.
    for (uint32_t i = *link; i != kNoPart; i = *link) {
        Part& part = _parts[i];
        // Only a hint to the processor: the next action is loaded into the cache while this one is
        // being updated.
        if (part.next != kNoPart) __builtin_prefetch(_parts[part.next].updated);
        if (reached(time, part.duration)) {
            part.finished = true;
            *link = part.next;
            updatePart(part.updated, 1.f);
            if (!_target) return;
            part.action->stop();
        } else {
            // The division needs no check for zero: a part of no length is already reached at time
            // 0.
            updatePart(part.updated, static_cast<float>(time / part.duration));
            if (!_target) return;
            // Moves on only past a part that stays in the list.
            link = &part.next;
        }
    }
}

// ---- Repeat -------------------------------------------------------------------

Repeat::~Repeat() {
    if (_inner) _inner->release();
}

bool Repeat::init(FiniteTimeAction* action, unsigned times) {
    if (!action) return false;
    // Held until the destructor releases it. When init turns down a null action, _inner stays
    // null, hence the check there.
    action->retain();
    _inner = action;
    _times = times;
    // Three rounds of 0.5 seconds last 1.5; with `times` 0 the duration is 0 and the inner action
    // is never started.
    return initWithDuration(action->getDuration() * static_cast<float>(times));
}

Repeat* Repeat::clone() const { return create(_inner->clone(), _times); }

Repeat* Repeat::reverse() const {
    FiniteTimeAction* r = _inner->reverse();
    return r ? create(r, _times) : nullptr;
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _completed = 0;
    _innerRunning = false;
}

void Repeat::stop() {
    if (_innerRunning) _inner->stop();
    _innerRunning = false;
    ActionInterval::stop();
}

void Repeat::update(float t) {
    if (!_target) return;
    const double time = timeAt(t, _duration);
    const double each = _inner->getDuration();
    // Round n, counted from 0, ends at each * (n + 1), and one update can finish several rounds.
    // With three rounds of 0.5 seconds and t = 0.5, the time is 0.75: round 0 finishes at 0.5 and
    // round 1 gets (0.75 - 0.5) / 0.5 = 0.5. An inner action of no length runs all its rounds in
    // one update.
    while (_completed < _times) {
        if (!_innerRunning) {
            // Started anew for each round, so a relative action such as MoveBy goes on from where
            // the last round left the node.
            _inner->startWithTarget(_target);
            _innerRunning = true;
        }
        if (reached(time, each * (_completed + 1))) {
            updatePart(_inner, 1.f);
            // stop() has then already stopped the inner action and cleared _innerRunning.
            if (!_target) return;
            _inner->stop();
            _innerRunning = false;
            ++_completed;
            continue;
        }
        updatePart(_inner, each > 0.0 ? static_cast<float>((time - each * _completed) / each) : 1.f);
        break;
    }
}

// ---- RepeatForever ------------------------------------------------------------

RepeatForever::~RepeatForever() {
    if (_inner) _inner->release();
}

bool RepeatForever::init(ActionInterval* action) {
    if (!action) return false;
    action->retain();
    _inner = action;
    // A RepeatForever has duration 0, so hasReachedEnd holds for it from the start. Without this
    // flag step would restart such an inner action every frame.
    _innerEndless = action->getKind() == ActionKind::RepeatForever;
    // The 0 does not end the action, because isDone is overridden to return false.
    return initWithDuration(0.f);
}

RepeatForever* RepeatForever::clone() const { return create(_inner->clone()); }

RepeatForever* RepeatForever::reverse() const {
    ActionInterval* r = _inner->reverse();
    return r ? create(r) : nullptr;
}

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(target);
}

void RepeatForever::stop() {
    _inner->stop();
    ActionInterval::stop();
}

void RepeatForever::step(float dt) {
    if (!_target) return;
    _elapsed += dt;
    // The inner action is stepped with dt rather than updated with a fraction, since an endless
    // action has no total to take a fraction of.
    _inner->step(dt);
    // Of the interval actions only a RepeatForever ends otherwise than by its time.
    if (!_target || _innerEndless || !_inner->hasReachedEnd()) return;
    // The next round starts where this one ended, within this frame; the time
    // beyond the end carries over (one round at most per frame).
    const double over = std::max(0.0, _inner->getElapsed() - _inner->getDuration());
    // Starting again sets the inner elapsed time to 0, which is why `over` is taken first. An
    // inner action of 0.5 seconds that has reached 0.52 begins its next round with a step of 0.02.
    _inner->stop();
    _inner->startWithTarget(_target);
    // An inner action of no length is left for the next frame; stepping it here as well would run
    // it twice in this one.
    if (_inner->getDuration() > kActionTimeEpsilon) _inner->step(static_cast<float>(over));
}

// ---- TargetedAction -----------------------------------------------------------

TargetedAction::~TargetedAction() {
    if (_inner) _inner->release();
    if (_forcedTarget) _forcedTarget->release();
}

bool TargetedAction::init(Node* target, FiniteTimeAction* action) {
    if (!target || !action) return false;
    target->retain();
    action->retain();
    _forcedTarget = target;
    _inner = action;
    return initWithDuration(action->getDuration());
}

// The copy acts on the same node but has its own inner action.
TargetedAction* TargetedAction::clone() const { return create(_forcedTarget, _inner->clone()); }

void TargetedAction::startWithTarget(Node* target) {
    // The node passed in is kept only as this action's own target, which update tests to see
    // whether it is running; the effect goes to _forcedTarget.
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(_forcedTarget);
}

void TargetedAction::stop() {
    _inner->stop();
    ActionInterval::stop();
}

void TargetedAction::step(float dt) { TargetedAction::update(stepTo(dt)); }

void TargetedAction::update(float t) {
    if (_target) updatePart(_inner, t);
}

// ---- MoveBy / MoveTo ----------------------------------------------------------

bool MoveBy::init(float duration, const Vec2& delta) {
    _delta = delta;
    return initWithDuration(duration);
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // With _previous equal to the current position, the first update finds no movement by others.
    _start = _previous = target->getPosition();
}

void MoveBy::step(float dt) { MoveBy::update(stepTo(dt)); }

void MoveBy::update(float t) {
    // Suppose a move by 10 from 0 has put the node at 4 and something else shifts it to 7. The
    // start then becomes 0 + (7 - 4) = 3, and at t = 0.5 the node goes to 3 + 5 = 8, keeping the
    // shift.
    if (_target) arithmetic::moveByAt(_target, _start, _previous, _delta, t);
}

bool MoveTo::init(float duration, const Vec2& position) {
    _end = position;
    // The real delta depends on where the node is, so zero stands in until startWithTarget.
    return MoveBy::init(duration, Vec2::ZERO);
}

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    // Needs the _start that MoveBy has just recorded, and is worked out again at each start. Since
    // update keeps movement made by others, the node ends at _end plus that movement.
    _delta = _end - _start;
}

// ---- ScaleTo / ScaleBy --------------------------------------------------------

bool ScaleTo::init(float duration, float sx, float sy) {
    _paramX = sx;
    _paramY = sy;
    return initWithDuration(duration);
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _startX = target->getScaleX();
    _startY = target->getScaleY();
    // The end scale is held apart from the parameters so that ScaleBy can replace it at each start
    // while clone still copies the values given to init.
    _toX = _paramX;
    _toY = _paramY;
}

void ScaleTo::step(float dt) { ScaleTo::update(stepTo(dt)); }

void ScaleTo::update(float t) {
    // Written from the recorded start without reading the node again, so two scales running on one
    // node overwrite each other instead of adding up as moves do.
    if (_target) arithmetic::scaleToAt(_target, _startX, _startY, _toX, _toY, t);
}

void ScaleBy::startWithTarget(Node* target) {
    ScaleTo::startWithTarget(target);
    // Overrides the end scale set by the base start: a node at scale 2 with factor 1.5 goes to 3.
    // A second run starts from 3 and goes to 4.5.
    _toX = _startX * _paramX;
    _toY = _startY * _paramY;
}

// ---- RotateBy / RotateTo ------------------------------------------------------

bool RotateBy::init(float duration, float angle) {
    _angle = angle;
    return initWithDuration(duration);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _start = target->getRotation();
}

void RotateBy::step(float dt) { RotateBy::update(stepTo(dt)); }

void RotateBy::update(float t) {
    // The angle is not wrapped, so a turn of 720 degrees makes two full rounds.
    if (_target) _target->setRotation(_start + _angle * t);
}

bool RotateTo::init(float duration, float angle) {
    _end = angle;
    return initWithDuration(duration);
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _start = std::fmod(target->getRotation(), 360.f);
    // From 350 to 10 the raw difference is -340, and adding 360 makes it 20. The node turns on to
    // 370, which looks the same as 10, instead of going nearly all the way back.
    _diff = std::fmod(_end, 360.f) - _start;
    if (_diff > 180.f) _diff -= 360.f;
    if (_diff < -180.f) _diff += 360.f;
}

void RotateTo::step(float dt) { RotateTo::update(stepTo(dt)); }

void RotateTo::update(float t) {
    if (_target) _target->setRotation(_start + _diff * t);
}

// ---- FadeTo / FadeIn / FadeOut ------------------------------------------------

bool FadeTo::init(float duration, uint8_t opacity) {
    _to = opacity;
    return initWithDuration(duration);
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Read at the start and not in init, so the fade begins from whatever opacity the node has by
    // then.
    _from = target->getOpacity();
}

void FadeTo::step(float dt) { FadeTo::update(stepTo(dt)); }

void FadeTo::update(float t) {
    if (_target) _target->setOpacity(lerpByte(_from, _to, t));
}

// The two fades reverse into each other because their end values are fixed. A plain FadeTo has no
// reverse, as it does not know its starting opacity in advance.
FadeTo* FadeIn::reverse() const { return FadeOut::create(_duration); }
FadeTo* FadeOut::reverse() const { return FadeIn::create(_duration); }

// ---- TintTo / TintBy ----------------------------------------------------------

bool TintTo::init(float duration, const Color3B& color) {
    _to = color;
    return initWithDuration(duration);
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _from = target->getColor();
}

void TintTo::update(float t) {
    // placeholder
    if (_target)
        _target->setColor(Color3B(lerpByte(_from.r, _to.r, t), lerpByte(_from.g, _to.g, t), lerpByte(_from.b, _to.b, t)));
}

bool TintBy::init(float duration, int16_t dr, int16_t dg, int16_t db) {
    _dr = dr;
    _dg = dg;
    _db = db;
    return initWithDuration(duration);
}

void TintBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    const Color3B& c = target->getColor();
    // Widened to signed 16 bits to go with the deltas, which can be negative.
    _fromR = c.r;
    _fromG = c.g;
    _fromB = c.b;
}

void TintBy::update(float t) {
    if (!_target) return;
    auto channel = [t](int16_t from, int16_t delta) {
        // Computed from the starting colour each time, so rounding to a byte does not add up over
        // the frames.
        return roundToByte(from + delta * t);
    };
    _target->setColor(Color3B(channel(_fromR, _dr), channel(_fromG, _dg), channel(_fromB, _db)));
}

// ---- BezierBy / BezierTo ------------------------------------------------------

namespace {
float bezierAt(float a, float b, float c, float d, float t) {
    const float u = 1.f - t;
    // The four weights add up to 1: at t = 0 only `a` counts, at t = 1 only `d`, and at t = 0.5
    // they are 0.125, 0.375, 0.375 and 0.125.
    return u * u * u * a + 3.f * t * u * u * b + 3.f * t * t * u * c + t * t * t * d;
}
}  // namespace

bool BezierBy::init(float duration, const BezierConfig& config) {
    _config = config;
    return initWithDuration(duration);
}

BezierBy* BezierBy::reverse() const {
    BezierConfig r;
    // The same curve seen from its end: the control points swap places and are measured from the
    // old end point. Along one axis, 10, 30 and end 40 become -10, -30 and end -40.
    r.controlPoint1 = _config.controlPoint2 - _config.endPosition;
    r.controlPoint2 = _config.controlPoint1 - _config.endPosition;
    r.endPosition = -_config.endPosition;
    return create(_duration, r);
}

void BezierBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _start = _previous = target->getPosition();
}

void BezierBy::update(float t) {
    if (!_target) return;
    // The curve begins at 0, so this is an offset from the start position and not a place in the
    // parent's space.
    const Vec2 offset(bezierAt(0.f, _config.controlPoint1.x, _config.controlPoint2.x, _config.endPosition.x, t),
                      bezierAt(0.f, _config.controlPoint1.y, _config.controlPoint2.y, _config.endPosition.y, t));
    const Vec2 current = _target->getPosition();
    // Takes in movement made by others since the last update, as moveByAt does for moves.
    _start += current - _previous;
    const Vec2 next = _start + offset;
    _target->setPosition(next);
    _previous = next;
}

bool BezierTo::init(float duration, const BezierConfig& config) {
    // The absolute points are kept separately because each start overwrites _config with relative
    // ones; clone copies these.
    _toConfig = config;
    return BezierBy::init(duration, config);
}

void BezierTo::startWithTarget(Node* target) {
    BezierBy::startWithTarget(target);
    // Must follow the base start, which records the _start subtracted here.
    _config.controlPoint1 = _toConfig.controlPoint1 - _start;
    _config.controlPoint2 = _toConfig.controlPoint2 - _start;
    _config.endPosition = _toConfig.endPosition - _start;
}

// ---- Blink --------------------------------------------------------------------

bool Blink::init(float duration, int times) {
    // At least one blink, since update divides by this number.
    _times = std::max(1, times);
    return initWithDuration(duration);
}

void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _originalVisible = target->isVisible();
}

void Blink::stop() {
    // Has to come before the base stop, while the target is still set. It undoes a hidden half
    // that was cut short and also brings back a node that was hidden to begin with.
    if (_target) _target->setVisible(_originalVisible);
    ActionInterval::stop();
}

void Blink::update(float t) {
    if (!_target) return;
    // Each of the `times` periods is a hidden half followed by a shown half.
    const float slice = 1.f / static_cast<float>(_times);
    // With two blinks a slice is 0.5: the node is hidden up to t = 0.25, shown until just before
    // 0.5, then hidden again up to 0.75. At t = 1 the remainder would be 0 and count as hidden,
    // which is why the end is tested separately.
    const float m = std::fmod(t, slice);
    _target->setVisible(t >= 1.f || m > slice / 2.f);
}

}  // namespace engine
