#include "board/PlayAndRemove.h"

#include <algorithm>

#include "board/CompositeTiming.h"
#include "engine/scene/Node.h"

using composite_timing::reached;
using composite_timing::timeAt;

PlayAndRemove* PlayAndRemove::create(engine::Node* node, engine::FiniteTimeAction* action) {
    if (action == nullptr) return nullptr;
    return engine::createWithInit<PlayAndRemove>(node, action, 0.f);
}

PlayAndRemove* PlayAndRemove::create(engine::Node* node, float seconds) {
    return engine::createWithInit<PlayAndRemove>(node, nullptr, seconds);
}

bool PlayAndRemove::init(engine::Node* node, engine::FiniteTimeAction* action, float seconds) {
    if (node == nullptr) return false;
    node->retain();
    _node = node;
    if (action != nullptr) action->retain();
    _action = action;
    // The sequence's duration: its parts' in double, the removal adding none.
    const float part = action != nullptr ? action->getDuration() : std::max(0.f, seconds);
    _duration = static_cast<float>(static_cast<double>(part) + 0.0);
    return true;
}

PlayAndRemove::~PlayAndRemove() {
    if (_action != nullptr) _action->release();
    if (_node != nullptr) _node->release();
}

PlayAndRemove* PlayAndRemove::clone() const {
    return _action != nullptr ? create(_node, _action->clone()) : create(_node, _duration);
}

void PlayAndRemove::startWithTarget(engine::Node* target) {
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0.0;
    _actionStarted = false;
    _removed = false;
}

void PlayAndRemove::stop() {
    if (_actionStarted && _action != nullptr) _action->stop();
    _actionStarted = false;
    FiniteTimeAction::stop();
}

void PlayAndRemove::step(float dt) {
    _elapsed += dt;
    update(composite_timing::fractionAt(_elapsed, _duration));
}

void PlayAndRemove::update(float t) {
    if (!_target || _removed) return;
    const double time = timeAt(t, _duration);
    const double length = _action != nullptr ? static_cast<double>(_action->getDuration()) : static_cast<double>(_duration);
    if (_action != nullptr && !_actionStarted) {
        _action->startWithTarget(_node);
        _actionStarted = true;
    }
    if (!reached(time, 0.0 + length)) {
        if (_action != nullptr) _action->update(length > 0.0 ? static_cast<float>((time - 0.0) / length) : 1.f);
        return;
    }
    if (_action != nullptr) {
        _action->update(1.f);
        if (!_target) return;  // stopped from inside the action
        _action->stop();
        _actionStarted = false;
    }
    _removed = true;
    _node->removeFromParentAndCleanup(true);
}
