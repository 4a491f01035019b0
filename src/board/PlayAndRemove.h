// An effect node's life as an action of another node (the board's top layer,
// so that a clearing pass waits for it): the node plays an action, or only
// waits, and is then removed from its parent with cleanup.
//
// It plays exactly what TargetedAction(node, Sequence(action, RemoveSelf))
// would (a DelayTime for the waiting form, a Spawn of a ScaleTo and a FadeOut
// for the fading one), with the same operations on the same frames, in one
// object.
#pragma once

#include <cstdint>

#include "engine/actions/Action.h"

class PlayAndRemove : public engine::FiniteTimeAction {
public:
    static PlayAndRemove* create(engine::Node* node, engine::FiniteTimeAction* action);
    static PlayAndRemove* create(engine::Node* node, float seconds);
    // The node grows or shrinks to `scale` while it fades out.
    static PlayAndRemove* createFading(engine::Node* node, float seconds, float scale);
    ~PlayAndRemove() override;

    PlayAndRemove* clone() const override;
    bool isDone() const override { return _elapsed + engine::kActionTimeEpsilon >= _duration; }
    void startWithTarget(engine::Node* target) override;
    void stop() override;
    void step(float dt) override;
    void update(float t) override;

    bool init(engine::Node* node, engine::FiniteTimeAction* action, float seconds);

private:
    // The fading form's spawn of its scale and its fade at a completed fraction.
    void startFade();
    void updateFade(float t);

    engine::Node* _node = nullptr;              // retained
    engine::FiniteTimeAction* _action = nullptr;  // retained; null when the node only waits
    double _elapsed = 0.0;
    bool _actionStarted = false;
    bool _removed = false;
    // The fading form.
    bool _fading = false;
    bool _scaleDone = false, _fadeDone = false;
    uint8_t _opacityFrom = 0;
    float _scaleTo = 1.f;
    float _scaleFromX = 1.f, _scaleFromY = 1.f;
};
