// A special's glow, pulsing for as long as it runs: it fades in while it grows
// to a scale, then fades out while it shrinks back to 1, round after round.
//
// It plays exactly what RepeatForever(Sequence(Spawn(FadeIn(d), ScaleTo(d, s)),
// Spawn(FadeOut(d), ScaleTo(d, 1)))) would, with the same operations on the same
// frames, in one object: a board full of specials steps one action per glow
// instead of a tree of seven.
#pragma once

#include <cstdint>

#include "engine/actions/ActionInterval.h"

class GlowPulse : public engine::ActionInterval {
public:
    static GlowPulse* create(float seconds, float scale) { return engine::createWithInit<GlowPulse>(seconds, scale); }
    bool init(float seconds, float scale);

    GlowPulse* clone() const override { return create(_seconds, _scale); }
    bool isDone() const override { return false; }
    void startWithTarget(engine::Node* target) override;
    void step(float dt) override;

private:
    void startRound();
    // The round's own step and its play at a completed fraction.
    void stepRound(float dt);
    void playRound(float t);
    void enterHalf(int half);
    void startHalf();
    void updateHalf(float t);

    float _seconds = 0.f;  // each half
    float _scale = 1.f;    // reached at the end of the first half
    float _roundDuration = 0.f;
    double _roundElapsed = 0.0;
    int _half = 0;  // 0 growing, 1 shrinking, 2 the round is over
    bool _halfStarted = false;
    bool _fadeDone = false, _scaleDone = false;
    uint8_t _opacityFrom = 0;
    float _scaleFromX = 1.f, _scaleFromY = 1.f;
};
