/*
 * Wraps an interval action and changes its pace without changing its duration. Starting and
 * stopping are passed on to the inner action, and update sends it the completed fraction bent by
 * the subclass's ease curve. The wrapper holds its own reference to the inner action from init
 * until destruction. Clones wrap a clone of the inner action, so the two can run separately;
 * reverse gives null when the inner action has no reverse.
 */
#include "engine/actions/ActionEase.h"

#include <cmath>
#include <numbers>

namespace engine {

namespace {
constexpr float kBackOvershoot = 1.70158f;
}

ActionEase::~ActionEase() {
    if (_inner) _inner->release();
}

bool ActionEase::initWithAction(ActionInterval* action) {
    if (!action) return false;
    action->retain();
    _inner = action;
    return initWithDuration(action->getDuration());
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(target);
}

void ActionEase::stop() {
    _inner->stop();
    ActionInterval::stop();
}

// The end is passed as exactly 1, so rounding in a curve cannot leave the inner action short of
// its final value.
void ActionEase::update(float t) { _inner->update(t >= 1.f ? 1.f : ease(t)); }

EaseIn* EaseIn::clone() const { return create(_inner->clone(), _rate); }
ActionEase* EaseIn::reverse() const {
    ActionInterval* r = _inner->reverse();
    return r ? EaseIn::create(r, 1.f / _rate) : nullptr;
}
float EaseIn::ease(float t) const { return std::pow(t, _rate); }

EaseOut* EaseOut::clone() const { return create(_inner->clone(), _rate); }
ActionEase* EaseOut::reverse() const {
    ActionInterval* r = _inner->reverse();
    return r ? EaseOut::create(r, 1.f / _rate) : nullptr;
}
float EaseOut::ease(float t) const { return std::pow(t, 1.f / _rate); }

EaseBackIn* EaseBackIn::clone() const { return create(_inner->clone()); }
ActionEase* EaseBackIn::reverse() const {
    ActionInterval* r = _inner->reverse();
    return r ? EaseBackOut::create(r) : nullptr;
}
// Dips to about -0.1 near t = 0.42, so the inner action must accept fractions below 0.
float EaseBackIn::ease(float t) const { return t * t * ((kBackOvershoot + 1.f) * t - kBackOvershoot); }

EaseBackOut* EaseBackOut::clone() const { return create(_inner->clone()); }
ActionEase* EaseBackOut::reverse() const {
    ActionInterval* r = _inner->reverse();
    return r ? EaseBackIn::create(r) : nullptr;
}
// Mirrors EaseBackIn, peaking at about 1.1 near t = 0.58 before settling at 1.
float EaseBackOut::ease(float t) const {
    t -= 1.f;
    return t * t * ((kBackOvershoot + 1.f) * t + kBackOvershoot) + 1.f;
}

EaseSineInOut* EaseSineInOut::clone() const { return create(_inner->clone()); }
ActionEase* EaseSineInOut::reverse() const {
    ActionInterval* r = _inner->reverse();
    return r ? EaseSineInOut::create(r) : nullptr;
}
float EaseSineInOut::ease(float t) const { return -0.5f * (std::cos(std::numbers::pi_v<float> * t) - 1.f); }

EaseCircleActionInOut* EaseCircleActionInOut::clone() const { return create(_inner->clone()); }
ActionEase* EaseCircleActionInOut::reverse() const {
    ActionInterval* r = _inner->reverse();
    return r ? EaseCircleActionInOut::create(r) : nullptr;
}
// Two quarter circles joined at the middle: 0.25 gives about 0.067 and 0.75 about 0.933.
float EaseCircleActionInOut::ease(float t) const {
    t *= 2.f;
    if (t < 1.f) return -0.5f * (std::sqrt(1.f - t * t) - 1.f);
    t -= 2.f;
    return 0.5f * (std::sqrt(std::max(0.f, 1.f - t * t)) + 1.f);
}

}  // namespace engine
