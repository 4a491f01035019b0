// The fall phase on screen: every piece's steps in one action of the element
// layer, held in two flat lists, with one countdown for the end of the fall.
//
// It plays exactly what a Sequence of a Spawn of one TargetedAction per piece
// (each a Sequence of its MoveTos, Hides, Shows, DelayTimes, ScaleTos and a
// landing call) followed by the end call would play: the same positions,
// scales and calls in the same frames and in the same order, worked out with
// the same float and double operations. It only skips the objects, the calls
// through them and their making and freeing.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/actions/Action.h"
#include "engine/base/Types.h"

namespace engine {
class Node;
}

class FallMotion : public engine::FiniteTimeAction {
public:
    // `landed` is what a piece's land step calls, `then` is called once at the
    // end of the fall.
    static FallMotion* create(std::function<void()> landed, std::function<void()> then);
    ~FallMotion() override;

    // Building, before the action runs: a piece's steps follow its addPiece,
    // each as the action of the same name would play it.
    void addPiece(engine::Node* piece);
    void moveTo(float duration, const engine::Vec2& position);
    void hide();
    void show();
    void wait(float duration);
    void scaleTo(float duration, float scale);
    void land();

    std::size_t pieceCount() const { return _scripts.size(); }

    FallMotion* clone() const override;
    bool isDone() const override { return _elapsed + engine::kActionTimeEpsilon >= _duration; }
    void startWithTarget(engine::Node* target) override;
    void step(float dt) override;
    void update(float t) override;

    bool init(std::function<void()> landed, std::function<void()> then);

private:
    enum class Kind : uint8_t { Move, Hide, Show, Wait, Scale, Land };
    struct Step {
        Kind kind;
        float duration;
        double start;        // within the piece's steps
        engine::Vec2 value;  // the end of a move, the scale of a ScaleTo (x)
    };
    struct Script {
        engine::Node* piece;  // retained
        double total = 0.0;   // the sum of the step durations so far
        float duration = 0.f;
        uint32_t first = 0;    // its steps: [first, end)
        uint32_t end = 0;
        uint32_t current = 0;  // the step under way
        uint32_t next = 0;     // the next unfinished script
        bool started = false;  // the step under way has started
        // The state of the step under way.
        engine::Vec2 moveStart, movePrevious, moveDelta;
        float scaleStartX = 0.f, scaleStartY = 0.f;
    };
    static constexpr uint32_t kNone = UINT32_MAX;

    void addStep(Kind kind, float duration, const engine::Vec2& value);
    // The spawn of all scripts at a completed fraction, and one script at its own.
    void updatePieces(float t);
    void updateScript(Script& script, float t);
    void startStep(Script& script, const Step& step);
    void playStep(Script& script, const Step& step, float t);

    std::vector<Script> _scripts;
    std::vector<Step> _steps;
    std::function<void()> _landed;
    std::function<void()> _then;
    float _longest = 0.f;  // the slowest piece's duration
    double _elapsed = 0.0;
    uint32_t _firstRunning = kNone;
    // 0: the pieces have not started, 1: they play, 2: the end call is made.
    uint8_t _stage = 0;
};
