/*
 * Plays rounds of parts on one node by turning frame time into a place in the round and working
 * through the parts up to it. Each step adds its time to the round, and stepRound and playRound
 * carry that down to the part being played. A part reads the node's values only when it is
 * reached, so it continues from what the parts before it left. The current index and its started
 * flag keep the place between frames, and a new round resets both. The parts' start times and the
 * round's length come from init, which must succeed first.
 */
#include "element/VisualLoop.h"

#include <algorithm>

#include "engine/actions/ActionArithmetic.h"
#include "engine/scene/Node.h"

using engine::arithmetic::reached;
using engine::arithmetic::timeAt;

VisualLoop::Part VisualLoop::together(float seconds, std::initializer_list<Tween> tweens) {
    Part part;
    part.seconds = std::max(0.f, seconds);
    // Tweens past the third are dropped silently, as a part and the loop's saved start values have
    // room for three.
    for (const Tween& tween : tweens)
        if (part.tweenCount < 3) part.tweens[part.tweenCount++] = tween;
    return part;
}

// Values are copied, so the pointers need to hold only during the call, and null leaves that
// property alone. The part keeps zero seconds and no tweens, which is how updatePart recognises a
// setting.
VisualLoop::Part VisualLoop::setting(const engine::Vec2* position, const engine::Vec2* scale, const uint8_t* opacity) {
    Part part;
    if (position != nullptr) {
        part.setsPosition = true;
        part.position = *position;
    }
    if (scale != nullptr) {
        part.setsScale = true;
        part.scale = *scale;
    }
    if (opacity != nullptr) {
        part.setsOpacity = true;
        part.opacity = *opacity;
    }
    return part;
}

bool VisualLoop::init(std::vector<Part> parts) {
    if (parts.empty()) return false;
    _parts = std::move(parts);
    // The round's length and its parts' starts as a sequence sums them.
    double total = 0.0;
    _starts.clear();
    for (const Part& part : _parts) {
        // Two parts of 0.25 s start at 0 and 0.25 in a round of 0.5. A setting adds nothing, so
        // the part after it has the same start.
        _starts.push_back(total);
        total += part.seconds;
    }
    _roundDuration = std::max(0.f, static_cast<float>(total));
    // The action's own duration stays 0, since it never finishes; the round is timed by
    // _roundDuration.
    return initWithDuration(0.f);
}

void VisualLoop::startWithTarget(engine::Node* target) {
    ActionInterval::startWithTarget(target);
    startRound();
}

void VisualLoop::startRound() {
    _roundElapsed = 0.0;
    enterPart(0);
}

// The index may equal the number of parts, meaning the round has played out and playRound has
// nothing left to do.
void VisualLoop::enterPart(std::size_t index) {
    _current = index;
    _currentStarted = false;
}

// A round ends within the frame that reaches its end, and the next starts
// there with the time beyond the end (one round at most per frame).
void VisualLoop::step(float dt) {
    if (!_target) return;
    _elapsed += dt;
    stepRound(dt);
    if (!_target || _roundElapsed + engine::kActionTimeEpsilon < _roundDuration) return;
    // With a 0.5 s round at 0.49, a frame of 0.02 reaches 0.51 and the next round opens at 0.01. A
    // round that ends early within the tolerance carries over 0 instead of a negative time.
    const double over = std::max(0.0, _roundElapsed - static_cast<double>(_roundDuration));
    startRound();
    // A round of no length is played once a frame, not a second time here.
    if (_roundDuration > engine::kActionTimeEpsilon) stepRound(static_cast<float>(over));
}

void VisualLoop::stepRound(float dt) {
    _roundElapsed += dt;
    // Playing exactly 1 completes all the parts that remain. A zero-length round always goes this
    // way, so the division below never sees 0.
    if (_roundElapsed + engine::kActionTimeEpsilon >= _roundDuration) {
        playRound(1.f);
        return;
    }
    playRound(static_cast<float>(std::max(0.0, _roundElapsed / _roundDuration)));
}

void VisualLoop::playRound(float t) {
    if (!_target) return;
    const double time = timeAt(t, _roundDuration);
    // One long frame can pass several parts, and each is brought to its end before the next takes
    // its start values. With two parts of 0.25 s and time 0.3, the first finishes and the second
    // plays at 0.05 / 0.25 = 0.2.
    while (_current < _parts.size()) {
        if (!_currentStarted) {
            startPart();
            _currentStarted = true;
        }
        const double start = _starts[_current];
        const double duration = _parts[_current].seconds;
        if (reached(time, start + duration)) {
            updatePart(1.f);
            enterPart(_current + 1);
            continue;
        }
        updatePart(duration > 0.0 ? static_cast<float>((time - start) / duration) : 1.f);
        break;
    }
}

void VisualLoop::startPart() {
    const Part& part = _parts[_current];
    for (int i = 0; i < part.tweenCount; ++i) {
        From& from = _from[i];
        from.done = false;
        switch (part.tweens[i].kind) {
            // Start values are saved in the slot with the tween's own index, where updatePart
            // looks for them.
            case Tween::Kind::MoveBy: from.start = from.previous = _target->getPosition(); break;
            case Tween::Kind::FadeTo: from.opacity = _target->getOpacity(); break;
            case Tween::Kind::ScaleTo:
                from.x = _target->getScaleX();
                from.y = _target->getScaleY();
                break;
            case Tween::Kind::RotateBy: from.x = _target->getRotation(); break;
        }
    }
}

void VisualLoop::setAll() {
    const Part& part = _parts[_current];
    if (part.setsPosition) _target->setPosition(part.position);
    if (part.setsScale) _target->setScale(part.scale.x, part.scale.y);
    if (part.setsOpacity) _target->setOpacity(part.opacity);
}

// The tweens of a part play together; each finishes once.
void VisualLoop::updatePart(float t) {
    const Part& part = _parts[_current];
    // A part made by together with an empty list also comes here; it sets nothing and simply waits
    // out its seconds.
    if (part.tweenCount == 0) {
        setAll();
        return;
    }
    const double time = timeAt(t, part.seconds);
    const double length = part.seconds;
    for (int i = 0; i < part.tweenCount; ++i) {
        From& from = _from[i];
        if (from.done) continue;
        const bool done = reached(time, length);
        from.done = done;
        // The last play uses exactly 1, so rounding in the division cannot leave a tween short of
        // its end.
        const float at = done ? 1.f : static_cast<float>(time / length);
        const Tween& tween = part.tweens[i];
        switch (tween.kind) {
            case Tween::Kind::MoveBy: engine::arithmetic::moveByAt(_target, from.start, from.previous, tween.delta, at); break;
            case Tween::Kind::FadeTo:
                _target->setOpacity(engine::arithmetic::lerpByte(from.opacity, tween.opacity, at));
                break;
            case Tween::Kind::ScaleTo:
                engine::arithmetic::scaleToAt(_target, from.x, from.y, tween.value, tween.valueY, at);
                break;
            // The angle is added to the rotation found at the start of the part, so turns build up
            // from round to round.
            case Tween::Kind::RotateBy: _target->setRotation(from.x + tween.value * at); break;
        }
    }
}
