// Actions that happen at once: done after their first step.
#pragma once

#include <functional>
#include <utility>

#include "engine/actions/Action.h"

namespace engine {

// Gives actions without a duration their single effect through update(). step() sets _done and
// calls update(), while Sequence, Spawn and Repeat call update() directly, so an effect belongs in
// update() and not in step(). Show and Hide are each other's reverse; the other actions here keep
// the base reverse(), whose null makes the reverse of a Sequence or Spawn holding them null as
// well.
class ActionInstant : public FiniteTimeAction {
public:
    bool isDone() const override { return _done; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    ActionInstant* clone() const override = 0;
    ActionInstant* reverse() const override { return nullptr; }

protected:
    // Only step() sets this. Under a composite, which goes by durations and calls update() itself,
    // it stays false.
    bool _done = false;
};

class Show : public ActionInstant {
public:
    static Show* create() { return createWithInit<Show>(); }
    bool init() { return true; }
    Show* clone() const override { return create(); }
    ActionInstant* reverse() const override;
    void update(float t) override;
};

class Hide : public ActionInstant {
public:
    static Hide* create() { return createWithInit<Hide>(); }
    bool init() { return true; }
    Hide* clone() const override { return create(); }
    ActionInstant* reverse() const override;
    void update(float t) override;
};

// Removes the node from its parent, with cleanup.
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create() { return createWithInit<RemoveSelf>(); }
    bool init() { return true; }
    RemoveSelf* clone() const override { return create(); }
    void update(float t) override;
};

class CallFunc : public ActionInstant {
public:
    static CallFunc* create(std::function<void()> function) { return createWithInit<CallFunc>(std::move(function)); }
    bool init(std::function<void()> function);
    // Copies the function with its captured values; what it captured by pointer or reference is
    // shared between the clones.
    CallFunc* clone() const override { return create(_function); }
    void update(float t) override;

private:
    std::function<void()> _function;
};

// Calls the function with the node the action runs on.
class CallFuncN : public ActionInstant {
public:
    static CallFuncN* create(std::function<void(Node*)> function) {
        return createWithInit<CallFuncN>(std::move(function));
    }
    bool init(std::function<void(Node*)> function);
    CallFuncN* clone() const override { return create(_function); }
    void update(float t) override;

private:
    std::function<void(Node*)> _function;
};

}  // namespace engine
