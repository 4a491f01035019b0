/*
 * Actions without a duration: one step marks the action done and applies its whole effect through
 * update, so neither the step's dt nor the fraction given to update matters. A composite calls
 * update directly, without step. Removals and callbacks go through timedCall, which adds their
 * time to a shared total while the clock is on.
 */
#include "engine/actions/ActionInstant.h"

#include "engine/actions/ActionManager.h"
#include "engine/scene/Node.h"

namespace engine {

namespace {

// Runs a call, timed when the action passes are.
template <class Call>
void timedCall(const Call& call) {
    if (!ActionPassClock::on) {
        call();
        return;
    }
    const int64_t start = ActionPassClock::now();
    call();
    ActionPassClock::callNanoseconds += ActionPassClock::now() - start;
}

}  // namespace

void ActionInstant::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    _done = false;
}

void ActionInstant::step(float) {
    // Set before update, so that code run by the effect already sees the action as done.
    _done = true;
    update(1.f);
}

ActionInstant* Show::reverse() const { return Hide::create(); }
void Show::update(float) {
    if (_target) _target->setVisible(true);
}

ActionInstant* Hide::reverse() const { return Show::create(); }
void Hide::update(float) {
    if (_target) _target->setVisible(false);
}

void RemoveSelf::update(float) {
    if (_target) timedCall([this] { _target->removeFromParentAndCleanup(true); });
}

bool CallFunc::init(std::function<void()> function) {
    _function = std::move(function);
    return true;
}

void CallFunc::update(float) {
    // An empty function is accepted by init and simply does nothing here.
    if (_function) timedCall(_function);
}

bool CallFuncN::init(std::function<void(Node*)> function) {
    _function = std::move(function);
    return true;
}

void CallFuncN::update(float) {
    if (_function) timedCall([this] { _function(_target); });
}

}  // namespace engine
