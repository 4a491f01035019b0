// Actions with a duration.
//
// Timing at the frame: an action run in frame k is stepped in frame k's action
// pass (unless it was run from inside that pass, then from frame k + 1) and each
// step adds the frame's dt. It finishes in the frame in which the accumulated time
// reaches its duration (see kActionTimeEpsilon); DelayTime(0.5) stepped at 1/60 s
// finishes on its 30th step.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <new>
#include <span>
#include <type_traits>
#include <vector>

#include "engine/actions/Action.h"
#include "engine/base/Types.h"

namespace engine {

class ActionInterval : public FiniteTimeAction {
public:
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    ActionInterval* clone() const override = 0;
    ActionInterval* reverse() const override { return nullptr; }

    // Seconds stepped since the start.
    double getElapsed() const { return _elapsed; }
    // The steps have reached the duration (isDone of all but RepeatForever).
    bool hasReachedEnd() const { return _elapsed + kActionTimeEpsilon >= _duration; }

protected:
    ActionInterval() = default;
    explicit ActionInterval(ActionKind kind) : FiniteTimeAction(kind) {}

    bool initWithDuration(float duration);
    // The completed fraction for update() after a step, 1 once the duration is reached.
    float stepTo(float dt) {
        _elapsed += dt;
        if (_elapsed + kActionTimeEpsilon >= _duration) return 1.f;
        return static_cast<float>(std::max(0.0, _elapsed / _duration));
    }

    double _elapsed = 0.0;
};

// The retained parts of a Sequence or a Spawn, each with the composite's own
// record of it. Up to three are kept inside the composite itself, so that the
// common short composites allocate nothing more and stay small.
template <class Part>
class ActionParts {
public:
    ActionParts() = default;
    ~ActionParts() { clear(); }
    ActionParts(const ActionParts&) = delete;
    ActionParts& operator=(const ActionParts&) = delete;

    // Retains the actions (null entries are left out), each with a fresh record.
    void assign(std::span<FiniteTimeAction* const> actions) {
        static_assert(std::is_trivially_destructible_v<Part>);
        clear();
        if (actions.size() > kInline) {
            void* block = Action::takeBlock(actions.size() * sizeof(Part));
            if (block == nullptr) throw std::bad_alloc();
            _data = static_cast<Part*>(block);
            _capacity = static_cast<uint32_t>(actions.size());
        }
        for (FiniteTimeAction* action : actions) {
            if (!action) continue;
            action->retain();
            new (&_data[_size++]) Part{action};
        }
    }
    uint32_t size() const { return _size; }
    Part& operator[](std::size_t i) { return _data[i]; }
    const Part& operator[](std::size_t i) const { return _data[i]; }
    Part* begin() { return _data; }
    Part* end() { return _data + _size; }
    const Part* begin() const { return _data; }
    const Part* end() const { return _data + _size; }

private:
    static constexpr uint32_t kInline = 3;

    void clear() {
        for (Part& part : *this) part.action->release();
        if (_data != _inline) Action::giveBlock(_data, _capacity * sizeof(Part));
        _data = _inline;
        _capacity = kInline;
        _size = 0;
    }

    Part* _data = _inline;
    uint32_t _capacity = kInline;
    uint32_t _size = 0;
    Part _inline[kInline] = {};
};

// How a Sequence or a Spawn is made: from a span, a vector or a brace list of
// parts, or from the parts one by one.
template <class Composite>
class ComposedAction : public ActionInterval {
public:
    static Composite* create(std::span<FiniteTimeAction* const> actions) { return createWithInit<Composite>(actions); }
    static Composite* create(const std::vector<FiniteTimeAction*>& actions) {
        return create(std::span<FiniteTimeAction* const>(actions));
    }
    static Composite* create(std::initializer_list<FiniteTimeAction*> actions) {
        return create(std::span<FiniteTimeAction* const>(actions.begin(), actions.size()));
    }
    template <class... Ts>
    static Composite* create(FiniteTimeAction* first, Ts*... rest) {
        FiniteTimeAction* const actions[] = {first, rest...};
        return create(std::span<FiniteTimeAction* const>(actions));
    }
    static Composite* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two) { return create(one, two); }

protected:
    explicit ComposedAction(ActionKind kind) : ActionInterval(kind) {}
};

// Runs its actions one after another. An instant action in the list fires in the
// frame in which the time of the actions before it has passed.
class Sequence final : public ComposedAction<Sequence> {
public:
    Sequence() : ComposedAction(ActionKind::Sequence) {}
    bool init(std::span<FiniteTimeAction* const> actions);
    Sequence* clone() const override;
    Sequence* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    // ActionInterval's step, calling this class's update directly.
    void step(float dt) override;
    void update(float t) override;

private:
    struct Part {
        FiniteTimeAction* action;
        double start = 0.0;  // the time at which the part begins
    };
    void enterPart(uint32_t index);

    // The part at _current with its start and duration (null and 0 past the
    // last part), read every frame; kept beside the timing fields so that a
    // frame touches the part itself only to update it.
    FiniteTimeAction* _currentAction = nullptr;
    double _currentStart = 0.0;
    double _currentDuration = 0.0;
    uint32_t _current = 0;  // first part not yet finished
    bool _currentStarted = false;
    ActionParts<Part> _parts;
};

// Runs its actions together; lasts as long as the longest of them.
class Spawn final : public ComposedAction<Spawn> {
public:
    Spawn() : ComposedAction(ActionKind::Spawn) {}
    bool init(std::span<FiniteTimeAction* const> actions);
    Spawn* clone() const override;
    Spawn* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    void update(float t) override;

private:
    static constexpr uint32_t kNoPart = UINT32_MAX;
    struct Part {
        FiniteTimeAction* action;
        // What a frame updates: the action, or what it runs where it only
        // passes the time on to another action (see TargetedAction). Taken
        // when the spawn starts, like the duration.
        FiniteTimeAction* updated = nullptr;
        double duration = 0.0;
        uint32_t next = kNoPart;   // the next unfinished part
        bool finished = false;     // has had its last update
    };
    // The unfinished parts in order, linked through Part::next: a frame visits
    // only those, and a finished part drops out of the list.
    uint32_t _firstRunning = kNoPart;
    ActionParts<Part> _parts;
};

// Runs an action `times` times in a row.
class Repeat : public ActionInterval {
public:
    static Repeat* create(FiniteTimeAction* action, unsigned times) {
        return createWithInit<Repeat>(action, times);
    }
    ~Repeat() override;
    bool init(FiniteTimeAction* action, unsigned times);
    Repeat* clone() const override;
    Repeat* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    FiniteTimeAction* getInnerAction() const { return _inner; }

private:
    FiniteTimeAction* _inner = nullptr;  // retained
    unsigned _times = 0;
    unsigned _completed = 0;
    bool _innerRunning = false;
};

// Runs an action again and again; never done (stop it to end it).
class RepeatForever final : public ActionInterval {
public:
    static RepeatForever* create(ActionInterval* action) { return createWithInit<RepeatForever>(action); }
    RepeatForever() : ActionInterval(ActionKind::RepeatForever) {}
    ~RepeatForever() override;
    bool init(ActionInterval* action);
    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    bool isDone() const override { return false; }
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    ActionInterval* getInnerAction() const { return _inner; }

private:
    ActionInterval* _inner = nullptr;  // retained
    bool _innerEndless = false;        // the inner action is itself never done
};

class DelayTime final : public ActionInterval {
public:
    static DelayTime* create(float duration) { return createWithInit<DelayTime>(duration); }
    DelayTime() : ActionInterval(ActionKind::Delay) {}
    bool init(float duration) { return initWithDuration(duration); }
    DelayTime* clone() const override { return create(_duration); }
    DelayTime* reverse() const override { return create(_duration); }
    void update(float) override {}
};

// Runs an action on another node than the one it is run on.
class TargetedAction final : public ActionInterval {
public:
    static TargetedAction* create(Node* target, FiniteTimeAction* action) {
        return createWithInit<TargetedAction>(target, action);
    }
    TargetedAction() : ActionInterval(ActionKind::Targeted) {}
    ~TargetedAction() override;
    bool init(Node* target, FiniteTimeAction* action);
    TargetedAction* clone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    void update(float t) override;
    Node* getForcedTarget() const { return _forcedTarget; }
    FiniteTimeAction* getInnerAction() const { return _inner; }
    // The action whose update an update of `action` comes down to while it
    // runs inside a composite: the innermost action of targeted actions.
    static FiniteTimeAction* updatedBy(FiniteTimeAction* action) {
        while (action->getKind() == ActionKind::Targeted) action = static_cast<TargetedAction*>(action)->_inner;
        return action;
    }

private:
    Node* _forcedTarget = nullptr;        // retained
    FiniteTimeAction* _inner = nullptr;   // retained
};

// Moves by a distance. Several moves on one node add up.
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& delta) { return createWithInit<MoveBy>(duration, delta); }
    MoveBy() : ActionInterval(ActionKind::Move) {}
    bool init(float duration, const Vec2& delta);
    MoveBy* clone() const override { return create(_duration, _delta); }
    MoveBy* reverse() const override { return create(_duration, -_delta); }
    void startWithTarget(Node* target) override;
    bool isDone() const final { return hasReachedEnd(); }
    void step(float dt) final;
    void update(float t) final;

protected:
    Vec2 _delta;
    Vec2 _start;
    Vec2 _previous;
};

class MoveTo final : public MoveBy {
public:
    static MoveTo* create(float duration, const Vec2& position) {
        return createWithInit<MoveTo>(duration, position);
    }
    bool init(float duration, const Vec2& position);
    MoveTo* clone() const override { return create(_duration, _end); }
    MoveTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;

private:
    Vec2 _end;
};

class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float duration, float scale) { return createWithInit<ScaleTo>(duration, scale, scale); }
    static ScaleTo* create(float duration, float sx, float sy) { return createWithInit<ScaleTo>(duration, sx, sy); }
    ScaleTo() : ActionInterval(ActionKind::Scale) {}
    bool init(float duration, float sx, float sy);
    ScaleTo* clone() const override { return create(_duration, _paramX, _paramY); }
    void startWithTarget(Node* target) override;
    bool isDone() const final { return hasReachedEnd(); }
    void step(float dt) final;
    void update(float t) final;

protected:
    float _paramX = 1.f, _paramY = 1.f;  // end scale (ScaleTo) or factor (ScaleBy)
    float _startX = 1.f, _startY = 1.f;
    float _toX = 1.f, _toY = 1.f;
};

// Multiplies the scale the node has when the action starts.
class ScaleBy final : public ScaleTo {
public:
    static ScaleBy* create(float duration, float scale) { return createWithInit<ScaleBy>(duration, scale, scale); }
    static ScaleBy* create(float duration, float sx, float sy) { return createWithInit<ScaleBy>(duration, sx, sy); }
    ScaleBy* clone() const override { return create(_duration, _paramX, _paramY); }
    ScaleBy* reverse() const override { return create(_duration, 1.f / _paramX, 1.f / _paramY); }
    void startWithTarget(Node* target) override;
};

// Degrees, clockwise.
class RotateBy final : public ActionInterval {
public:
    static RotateBy* create(float duration, float angle) { return createWithInit<RotateBy>(duration, angle); }
    RotateBy() : ActionInterval(ActionKind::RotateBy) {}
    bool init(float duration, float angle);
    RotateBy* clone() const override { return create(_duration, _angle); }
    RotateBy* reverse() const override { return create(_duration, -_angle); }
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void update(float t) override;

private:
    float _angle = 0.f;
    float _start = 0.f;
};

// Turns to an angle the short way round (at most 180 degrees).
class RotateTo final : public ActionInterval {
public:
    static RotateTo* create(float duration, float angle) { return createWithInit<RotateTo>(duration, angle); }
    RotateTo() : ActionInterval(ActionKind::RotateTo) {}
    bool init(float duration, float angle);
    RotateTo* clone() const override { return create(_duration, _end); }
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void update(float t) override;

private:
    float _end = 0.f;
    float _start = 0.f;
    float _diff = 0.f;
};

class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity) { return createWithInit<FadeTo>(duration, opacity); }
    FadeTo() : ActionInterval(ActionKind::Fade) {}
    bool init(float duration, uint8_t opacity);
    FadeTo* clone() const override { return create(_duration, _to); }
    void startWithTarget(Node* target) override;
    bool isDone() const final { return hasReachedEnd(); }
    void step(float dt) final;
    void update(float t) final;

protected:
    uint8_t _to = 255;
    uint8_t _from = 255;
};

class FadeIn final : public FadeTo {
public:
    static FadeIn* create(float duration) { return createWithInit<FadeIn>(duration); }
    bool init(float duration) { return FadeTo::init(duration, 255); }
    FadeIn* clone() const override { return create(_duration); }
    FadeTo* reverse() const override;
};

class FadeOut final : public FadeTo {
public:
    static FadeOut* create(float duration) { return createWithInit<FadeOut>(duration); }
    bool init(float duration) { return FadeTo::init(duration, 0); }
    FadeOut* clone() const override { return create(_duration); }
    FadeTo* reverse() const override;
};

class TintTo : public ActionInterval {
public:
    static TintTo* create(float duration, uint8_t r, uint8_t g, uint8_t b) {
        return createWithInit<TintTo>(duration, Color3B(r, g, b));
    }
    static TintTo* create(float duration, const Color3B& color) { return createWithInit<TintTo>(duration, color); }
    bool init(float duration, const Color3B& color);
    TintTo* clone() const override { return create(_duration, _to); }
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    Color3B _to;
    Color3B _from;
};

class TintBy : public ActionInterval {
public:
    static TintBy* create(float duration, int16_t dr, int16_t dg, int16_t db) {
        return createWithInit<TintBy>(duration, dr, dg, db);
    }
    bool init(float duration, int16_t dr, int16_t dg, int16_t db);
    TintBy* clone() const override { return create(_duration, _dr, _dg, _db); }
    TintBy* reverse() const override {
        return create(_duration, static_cast<int16_t>(-_dr), static_cast<int16_t>(-_dg), static_cast<int16_t>(-_db));
    }
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    int16_t _dr = 0, _dg = 0, _db = 0;
    int16_t _fromR = 0, _fromG = 0, _fromB = 0;
};

struct BezierConfig {
    Vec2 controlPoint1;
    Vec2 controlPoint2;
    Vec2 endPosition;
};

// Cubic Bezier path relative to the start position. Several on one node add up.
class BezierBy : public ActionInterval {
public:
    static BezierBy* create(float duration, const BezierConfig& config) {
        return createWithInit<BezierBy>(duration, config);
    }
    bool init(float duration, const BezierConfig& config);
    BezierBy* clone() const override { return create(_duration, _config); }
    BezierBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    BezierConfig _config;
    Vec2 _start;
    Vec2 _previous;
};

// Cubic Bezier path in the parent's space, ending at config.endPosition.
class BezierTo : public BezierBy {
public:
    static BezierTo* create(float duration, const BezierConfig& config) {
        return createWithInit<BezierTo>(duration, config);
    }
    bool init(float duration, const BezierConfig& config);
    BezierTo* clone() const override { return create(_duration, _toConfig); }
    BezierTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;

private:
    BezierConfig _toConfig;
};

// Toggles visibility `times` times over the duration; restores it when stopped.
class Blink : public ActionInterval {
public:
    static Blink* create(float duration, int times) { return createWithInit<Blink>(duration, times); }
    bool init(float duration, int times);
    Blink* clone() const override { return create(_duration, _times); }
    Blink* reverse() const override { return create(_duration, _times); }
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    int _times = 1;
    bool _originalVisible = true;
};

}  // namespace engine
