/*
 * Plays an effect on a node and then takes that node off its parent. The effect is a given action,
 * a plain wait, or a change of scale with a fade to nothing. The first update starts it, later
 * ones pass on the progress, and the one that reaches the end removes the node. The node is held
 * separately from the action's own target, and both it and the inner action are retained from init
 * until the destructor.
 */
#include "board/PlayAndRemove.h"

#include <algorithm>

#include "engine/actions/ActionArithmetic.h"
#include "engine/scene/Node.h"

using engine::arithmetic::reached;
using engine::arithmetic::timeAt;

// A null action is refused here; passed on, it would turn into a wait of zero seconds.
PlayAndRemove* PlayAndRemove::create(engine::Node* node, engine::FiniteTimeAction* action) {
    if (action == nullptr) return nullptr;
    return engine::createWithInit<PlayAndRemove>(node, action, 0.f);
}

PlayAndRemove* PlayAndRemove::create(engine::Node* node, float seconds) {
    return engine::createWithInit<PlayAndRemove>(node, nullptr, seconds);
}

// init knows nothing of fading, so the flag and end scale are set afterwards, before the action
// can run.
PlayAndRemove* PlayAndRemove::createFading(engine::Node* node, float seconds, float scale) {
    PlayAndRemove* effect = engine::createWithInit<PlayAndRemove>(node, nullptr, seconds);
    if (effect != nullptr) {
        effect->_fading = true;
        effect->_scaleTo = scale;
    }
    return effect;
}

// Fails on a null node before anything is retained. A given action sets the duration; otherwise
// seconds does, with negative values counted as 0.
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

// The copy gets its own inner action but shares the node, so running it removes the same node.
PlayAndRemove* PlayAndRemove::clone() const {
    if (_fading) return createFading(_node, _duration, _scaleTo);
    return _action != nullptr ? create(_node, _action->clone()) : create(_node, _duration);
}

void PlayAndRemove::startWithTarget(engine::Node* target) {
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0.0;
    _actionStarted = false;
    _removed = false;
}

// The inner action is stopped only if it was started, and before the base class ends this one.
void PlayAndRemove::stop() {
    if (_actionStarted && _action != nullptr) _action->stop();
    _actionStarted = false;
    FiniteTimeAction::stop();
}

void PlayAndRemove::step(float dt) {
    _elapsed += dt;
    update(engine::arithmetic::fractionAt(_elapsed, _duration));
}

// Works from t alone, so an enclosing action can drive it without step. With a duration of 0.5 and
// t = 0.5, time is 0.25 and the effect gets 0.5.
void PlayAndRemove::update(float t) {
    if (!_target || _removed) return;
    const double time = timeAt(t, _duration);
    const double length = _action != nullptr ? static_cast<double>(_action->getDuration()) : static_cast<double>(_duration);
    if (!_actionStarted) {
        // The inner action runs on the held node, not on _target.
        if (_action != nullptr) _action->startWithTarget(_node);
        if (_fading) startFade();
        _actionStarted = _action != nullptr || _fading;
    }
    if (!reached(time, 0.0 + length)) {
        const float part = length > 0.0 ? static_cast<float>((time - 0.0) / length) : 1.f;
        if (_action != nullptr) _action->update(part);
        if (_fading) updateFade(part);
        return;
    }
    // The effect gets its final value of 1 before the node goes, even if a long frame jumped past
    // the end.
    if (_fading) updateFade(1.f);
    if (_action != nullptr) {
        _action->update(1.f);
        if (!_target) return;  // stopped from inside the action
        _action->stop();
        _actionStarted = false;
    }
    // Set before the removal, so any further update returns at once and the node is not removed
    // twice.
    _removed = true;
    _node->removeFromParentAndCleanup(true);
}

// Start values are read at the first update rather than at creation, so changes made to the node
// in between are respected.
void PlayAndRemove::startFade() {
    _scaleDone = _fadeDone = false;
    _scaleFromX = _node->getScaleX();
    _scaleFromY = _node->getScaleY();
    _opacityFrom = _node->getOpacity();
}

// Both parts last the whole spawn; each finishes once.
void PlayAndRemove::updateFade(float t) {
    const double time = timeAt(t, _duration);
    const double part = _duration;
    // On the last pass the fraction is exactly 1, so rounding cannot leave the node short of its
    // end scale; after that this part is skipped. The opacity below follows the same pattern down
    // to 0.
    if (!_scaleDone) {
        const bool done = reached(time, part);
        const float at = done ? 1.f : static_cast<float>(time / part);
        _scaleDone = done;
        engine::arithmetic::scaleToAt(_node, _scaleFromX, _scaleFromY, _scaleTo, _scaleTo, at);
    }
    if (!_fadeDone) {
        const bool done = reached(time, part);
        _fadeDone = done;
        _node->setOpacity(engine::arithmetic::lerpByte(_opacityFrom, 0, done ? 1.f : static_cast<float>(time / part)));
    }
}
