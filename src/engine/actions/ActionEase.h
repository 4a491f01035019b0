// Easings: run an inner action with a reshaped time curve.
#pragma once

#include "engine/actions/ActionInterval.h"

namespace engine {

// Holds one inner ActionInterval for every easing and leaves the curve, ease(), to the subclass.
// An easing's init stores its own parameter, if it has one, and then hands the inner action to
// initWithAction, whose result becomes the result of init. Starting, stopping and updating are
// overridden once here, so a subclass supplies just its curve, clone() and reverse(). reverse()
// returns the base type, which lets the reverse of an easing be an easing of another class.
class ActionEase : public ActionInterval {
public:
    ~ActionEase() override;
    bool initWithAction(ActionInterval* action);
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    ActionInterval* getInnerAction() const { return _inner; }

    // The eased fraction for a linear fraction t.
    virtual float ease(float t) const = 0;

protected:
    // Null until an init has set it, so getInnerAction() can return null before that.
    ActionInterval* _inner = nullptr;  // retained
};

// Eases with a power curve: t^rate (in), t^(1/rate) (out).
class EaseIn : public ActionEase {
public:
    static EaseIn* create(ActionInterval* action, float rate) { return createWithInit<EaseIn>(action, rate); }
    bool init(ActionInterval* action, float rate) { _rate = rate; return initWithAction(action); }
    EaseIn* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;

private:
    // The exponent of the curve: with rate 2, half the time gives 0.5^2 = 0.25 of the way. The
    // default of 1 leaves the time linear.
    float _rate = 1.f;
};

class EaseOut : public ActionEase {
public:
    static EaseOut* create(ActionInterval* action, float rate) { return createWithInit<EaseOut>(action, rate); }
    bool init(ActionInterval* action, float rate) { _rate = rate; return initWithAction(action); }
    EaseOut* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;

private:
    // Used as 1/rate: with rate 2, a quarter of the time already gives 0.25^0.5 = 0.5 of the way.
    float _rate = 1.f;
};

// Pulls back a little before moving forward.
class EaseBackIn : public ActionEase {
public:
    static EaseBackIn* create(ActionInterval* action) { return createWithInit<EaseBackIn>(action); }
    bool init(ActionInterval* action) { return initWithAction(action); }
    EaseBackIn* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;
};

// Overshoots a little and settles back.
class EaseBackOut : public ActionEase {
public:
    static EaseBackOut* create(ActionInterval* action) { return createWithInit<EaseBackOut>(action); }
    bool init(ActionInterval* action) { return initWithAction(action); }
    EaseBackOut* clone() const override;
    ActionEase* reverse() const override;
    // Overshooting takes fractions above 1. MoveBy extrapolates with such a fraction, while
    // ScaleTo and FadeTo hold their end value from t >= 1.
    float ease(float t) const override;
};

class EaseSineInOut : public ActionEase {
public:
    static EaseSineInOut* create(ActionInterval* action) { return createWithInit<EaseSineInOut>(action); }
    bool init(ActionInterval* action) { return initWithAction(action); }
    EaseSineInOut* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;
};

class EaseCircleActionInOut : public ActionEase {
public:
    static EaseCircleActionInOut* create(ActionInterval* action) {
        return createWithInit<EaseCircleActionInOut>(action);
    }
    bool init(ActionInterval* action) { return initWithAction(action); }
    EaseCircleActionInOut* clone() const override;
    ActionEase* reverse() const override;
    float ease(float t) const override;
};

}  // namespace engine
