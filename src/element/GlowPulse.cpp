/*
 * Pulses a node's opacity and scale in endless rounds of two equal halves: up to full opacity and
 * the given scale, then down to opacity 0 and scale 1. Each frame, step adds the time to the
 * round's clock, and playRound turns it into progress within the current half. A half reads its
 * starting values from the target when it begins, so it must begin only after the previous half
 * has written its final ones.
 */
#include "element/GlowPulse.h"

#include <algorithm>

#include "board/CompositeTiming.h"
#include "engine/scene/Node.h"

using composite_timing::reached;
using composite_timing::timeAt;

bool GlowPulse::init(float seconds, float scale) {
    _seconds = std::max(0.f, seconds);
    _scale = scale;
    // The round's duration as a sequence of the two halves sums it: in double,
    // then kept as a float.
    double total = 0.0;
    total += _seconds;
    total += _seconds;
    _roundDuration = std::max(0.f, static_cast<float>(total));
    // The base interval gets no length of its own; rounds are timed by _roundElapsed and
    // _roundDuration.
    return initWithDuration(0.f);
}

void GlowPulse::startWithTarget(engine::Node* target) {
    ActionInterval::startWithTarget(target);
    startRound();
}

void GlowPulse::startRound() {
    _roundElapsed = 0.0;
    enterHalf(0);
}

void GlowPulse::enterHalf(int half) {
    _half = half;
    _halfStarted = false;
}

// One round ends within the frame that reaches its end, and the next starts
// there with the time beyond the end (one round at most per frame).
void GlowPulse::step(float dt) {
    if (!_target) return;
    _elapsed += dt;
    stepRound(dt);
    if (!_target || _roundElapsed + engine::kActionTimeEpsilon < _roundDuration) return;
    // Taken before startRound clears the clock. With a round of 0.8 s and 0.85 s elapsed, the next
    // round begins 0.05 s in.
    const double over = std::max(0.0, _roundElapsed - static_cast<double>(_roundDuration));
    startRound();
    if (_roundDuration > engine::kActionTimeEpsilon) stepRound(static_cast<float>(over));
}

void GlowPulse::stepRound(float dt) {
    _roundElapsed += dt;
    // Ending at exactly 1 lets both halves reach their final values. A round of length 0 also ends
    // here, before the division below.
    if (_roundElapsed + engine::kActionTimeEpsilon >= _roundDuration) {
        playRound(1.f);
        return;
    }
    playRound(static_cast<float>(std::max(0.0, _roundElapsed / _roundDuration)));
}

void GlowPulse::playRound(float t) {
    if (!_target) return;
    const double time = timeAt(t, _roundDuration);
    // A long frame can finish one half and enter the next. With halves of 0.4 s and a time of 0.5
    // s, the first is completed, then the second starts and is shown at a quarter.
    while (_half < 2) {
        if (!_halfStarted) {
            startHalf();
            _halfStarted = true;
        }
        const double duration = _seconds;
        const double start = _half == 0 ? 0.0 : 0.0 + duration;
        if (reached(time, start + duration)) {
            // This comes before enterHalf because updateHalf chooses its end values from _half.
            updateHalf(1.f);
            enterHalf(_half + 1);
            continue;
        }
        updateHalf(duration > 0.0 ? static_cast<float>((time - start) / duration) : 1.f);
        break;
    }
}

void GlowPulse::startHalf() {
    _fadeDone = _scaleDone = false;
    _opacityFrom = _target->getOpacity();
    _scaleFromX = _target->getScaleX();
    _scaleFromY = _target->getScaleY();
}

// The fade and the scale last the whole half; each finishes once.
void GlowPulse::updateHalf(float t) {
    const double time = timeAt(t, _seconds);
    const double part = _seconds;
    if (!_fadeDone) {
        const bool done = reached(time, part);
        _fadeDone = done;
        const uint8_t to = _half == 0 ? 255 : 0;
        _target->setOpacity(composite_timing::lerpByte(_opacityFrom, to, done ? 1.f : static_cast<float>(time / part)));
    }
    if (!_scaleDone) {
        const bool done = reached(time, part);
        _scaleDone = done;
        const float at = done ? 1.f : static_cast<float>(time / part);
        const float to = _half == 0 ? _scale : 1.f;
        // The end value is set directly, so float rounding in the interpolation cannot leave the
        // scale slightly off. Both axes end equal even if they started different.
        if (at >= 1.f) {
            _target->setScaleX(to);
            _target->setScaleY(to);
        } else {
            _target->setScaleX(_scaleFromX + (to - _scaleFromX) * at);
            _target->setScaleY(_scaleFromY + (to - _scaleFromY) * at);
        }
    }
}
