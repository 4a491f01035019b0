// A piece's endless visual loop (a special's glow, its arrows, a bomb's star)
// as one action: rounds of parts played one after the other, each part either
// a set of tweens of one length played together (a move by, a fade to, a scale
// to, a turn by) or an instant setting of the node's position, scale or
// opacity.
//
// It plays exactly what RepeatForever(Sequence(Spawn(MoveBy, FadeTo, ...),
// CallFunc(set ...), ...)) would, with the same float and double operations on
// the same frames, in one object: a board full of specials steps one action
// per loop instead of a tree of up to forty.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/actions/ActionInterval.h"
#include "engine/base/Types.h"

class VisualLoop : public engine::ActionInterval {
public:
    struct Tween {
        enum class Kind : uint8_t { MoveBy, FadeTo, ScaleTo, RotateBy };
        Kind kind = Kind::MoveBy;
        engine::Vec2 delta;   // MoveBy
        uint8_t opacity = 0;  // FadeTo
        float value = 0.f;    // ScaleTo: the scale (across); RotateBy: the angle
        float valueY = 0.f;   // ScaleTo: the scale up and down
    };
    struct Part {
        // Tweens: all last `seconds`. None: the instant setting below.
        float seconds = 0.f;
        Tween tweens[3];
        int tweenCount = 0;
        bool setsPosition = false, setsScale = false, setsOpacity = false;
        engine::Vec2 position;
        engine::Vec2 scale{1.f, 1.f};
        uint8_t opacity = 0;
    };

    static Part together(float seconds, std::initializer_list<Tween> tweens);
    // The scale, when set, is set across and up and down (x, y).
    static Part setting(const engine::Vec2* position, const engine::Vec2* scale, const uint8_t* opacity);
    static Tween moveBy(const engine::Vec2& delta) { return {Tween::Kind::MoveBy, delta, 0, 0.f, 0.f}; }
    static Tween fadeTo(uint8_t opacity) { return {Tween::Kind::FadeTo, {}, opacity, 0.f, 0.f}; }
    static Tween scaleTo(float scale) { return scaleTo(scale, scale); }
    static Tween scaleTo(float x, float y) { return {Tween::Kind::ScaleTo, {}, 0, x, y}; }
    static Tween rotateBy(float angle) { return {Tween::Kind::RotateBy, {}, 0, angle, 0.f}; }

    static VisualLoop* create(std::vector<Part> parts) { return engine::createWithInit<VisualLoop>(std::move(parts)); }
    bool init(std::vector<Part> parts);

    VisualLoop* clone() const override { return create(_parts); }
    bool isDone() const override { return false; }
    void startWithTarget(engine::Node* target) override;
    void step(float dt) override;

private:
    // What a started tween took from the node.
    struct From {
        bool done = false;
        engine::Vec2 start, previous;  // MoveBy
        uint8_t opacity = 0;           // FadeTo
        float x = 1.f, y = 1.f;        // ScaleTo: the scales; RotateBy: x the rotation
    };

    void startRound();
    void enterPart(std::size_t index);
    void stepRound(float dt);
    void playRound(float t);
    void startPart();
    void updatePart(float t);
    void setAll();

    std::vector<Part> _parts;
    std::vector<double> _starts;  // each part's start in the round, summed in double
    float _roundDuration = 0.f;
    double _roundElapsed = 0.0;
    std::size_t _current = 0;
    bool _currentStarted = false;
    From _from[3];
};
