/*
 * Interpolates a float and hands it to the target, or does nothing if the target is no
 * ActionTweenDelegate.
 */
#include "engine/actions/ActionTween.h"

#include "engine/scene/Node.h"

namespace engine {

bool ActionTween::init(float duration, const std::string& key, float from, float to) {
    _key = key;
    _from = from;
    _to = to;
    return initWithDuration(duration);
}

void ActionTween::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _delegate = dynamic_cast<ActionTweenDelegate*>(target);
}

void ActionTween::update(float t) {
    // From t = 1 on, _to itself is passed, free of rounding.
    if (_delegate && _target) _delegate->updateTweenAction(t >= 1.f ? _to : _from + (_to - _from) * t, _key);
}

}  // namespace engine
