// An effect node's life as an action of another node (the board's top layer,
// so that a clearing pass waits for it): the node plays an action, or only
// waits, and is then removed from its parent with cleanup.
//
// It plays exactly what TargetedAction(node, Sequence(action, RemoveSelf))
// would (a DelayTime for the waiting form), with the same operations on the
// same frames, in one object.
#pragma once

#include "engine/actions/Action.h"

class PlayAndRemove : public engine::FiniteTimeAction {
public:
    static PlayAndRemove* create(engine::Node* node, engine::FiniteTimeAction* action);
    static PlayAndRemove* create(engine::Node* node, float seconds);
    ~PlayAndRemove() override;

    PlayAndRemove* clone() const override;
    bool isDone() const override { return _elapsed + engine::kActionTimeEpsilon >= _duration; }
    void startWithTarget(engine::Node* target) override;
    void stop() override;
    void step(float dt) override;
    void update(float t) override;

    bool init(engine::Node* node, engine::FiniteTimeAction* action, float seconds);

private:
    engine::Node* _node = nullptr;              // retained
    engine::FiniteTimeAction* _action = nullptr;  // retained; null when the node only waits
    double _elapsed = 0.0;
    bool _actionStarted = false;
    bool _removed = false;
};
