// Timed actions run on nodes by the ActionManager.
//
// Life of an action: startWithTarget(node) when it is run, then step(dt) once a
// frame until isDone(), then stop(). Finite actions turn step(dt) into
// update(t) with t the completed fraction in [0, 1]. An action can be run again
// after it has stopped; one action object runs on one target at a time.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>

#include "engine/base/Ref.h"

namespace engine {

class Node;

// The classes whose update the composites call directly, without the virtual
// table: each is final or has a final update, so that the kind names exactly
// the code that runs. Everything else is Other.
enum class ActionKind : uint8_t {
    Other,
    Delay,          // DelayTime
    Move,           // MoveBy, MoveTo
    Scale,          // ScaleTo, ScaleBy
    Fade,           // FadeTo, FadeIn, FadeOut
    RotateBy,
    RotateTo,
    Sequence,
    Spawn,
    Targeted,       // TargetedAction
    RepeatForever,
};

class Action : public Ref {
public:
    static constexpr int INVALID_TAG = -1;

    // Actions are made and dropped by the hundred in every move: a freed one's
    // memory is kept, by size, for the next action of that size (per thread).
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* block, std::size_t size) noexcept;
    static void operator delete(void* block, const std::nothrow_t&) noexcept;
    // The same for other blocks that come and go with actions (the parts of a
    // composite); null when there is no memory.
    static void* takeBlock(std::size_t size) noexcept;
    static void giveBlock(void* block, std::size_t size) noexcept;

    // A copy that has not been started.
    virtual Action* clone() const = 0;
    // The opposite action where one exists, or null.
    virtual Action* reverse() const { return nullptr; }

    virtual bool isDone() const { return true; }
    virtual void startWithTarget(Node* target);
    // Ends the action: it no longer touches its target.
    virtual void stop();
    virtual void step(float dt) {}
    virtual void update(float t) {}

    // The node the action runs on; null when it is not running.
    Node* getTarget() const { return _target; }
    void setTarget(Node* target) { _target = target; }

    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }

    ActionKind getKind() const { return _kind; }

protected:
    Action() = default;
    explicit Action(ActionKind kind) : _kind(kind) {}

    // In this order the fields fill what Ref leaves free, and the kind shares
    // its word with a finite action's duration.
    int _tag = INVALID_TAG;
    Node* _target = nullptr;
    ActionKind _kind = ActionKind::Other;
};

// An action with a duration in seconds (0 for instant actions).
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }

    FiniteTimeAction* clone() const override = 0;
    FiniteTimeAction* reverse() const override { return nullptr; }

protected:
    FiniteTimeAction() = default;
    explicit FiniteTimeAction(ActionKind kind) : Action(kind) {}
    float _duration = 0.f;
};

// Elapsed times are compared with this tolerance, so that 30 frames of 1/60 s
// complete a 0.5 s action although the float sum falls a hair short.
inline constexpr double kActionTimeEpsilon = 1e-5;

// The byte an opacity or colour channel gets for a value: rounded half away
// from zero, then clamped to 0..255 (what std::lround and a clamp give). The
// usual range takes the short way without the library call: there v + 0.5 is
// exact or rounds without crossing an integer, so truncating it rounds v.
inline uint8_t roundToByte(float v) {
    if (v >= 0.5f && v < 255.5f) return static_cast<uint8_t>(static_cast<int>(v + 0.5f));
    if (v >= 0.f && v < 0.5f) return 0;
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

}  // namespace engine
