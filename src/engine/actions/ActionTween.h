// Tweens a named float of a node that implements ActionTweenDelegate.
#pragma once

#include <string>

#include "engine/actions/ActionInterval.h"

namespace engine {

class ActionTweenDelegate {
public:
    virtual ~ActionTweenDelegate() = default;
    virtual void updateTweenAction(float value, const std::string& key) = 0;
};

class ActionTween : public ActionInterval {
public:
    // Goes from `from` to `to` over the duration; the node must be an ActionTweenDelegate.
    static ActionTween* create(float duration, const std::string& key, float from, float to) {
        return createWithInit<ActionTween>(duration, key, from, to);
    }
    bool init(float duration, const std::string& key, float from, float to);
    ActionTween* clone() const override { return create(_duration, _key, _from, _to); }
    ActionTween* reverse() const override { return create(_duration, _key, _to, _from); }
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    std::string _key;
    float _from = 0.f;
    float _to = 0.f;
    ActionTweenDelegate* _delegate = nullptr;
};

}  // namespace engine
