// The game's on/off slider switch: two backgrounds (the on and the off look),
// a thumb that slides between the two ends, and optional labels, drawn by
// PellControlSwitchNode inside the control PellControlSwitch.
//
// A tap toggles the switch; a drag moves the thumb with the finger and the
// release decides by where the finger is (on from the middle rightwards). The
// thumb then slides to its end in 0.2 s, and value-changed is sent once.
#pragma once

#include <string>

#include "engine/actions/ActionTween.h"
#include "engine/ui/Control.h"

namespace engine {
class Label;
}  // namespace engine

// Children stand around the node's origin, which is the middle of the switch:
// x runs from off x (left end) to on x (right end).
class PellControlSwitchNode : public engine::Node, public engine::ActionTweenDelegate {
public:
    static PellControlSwitchNode* create(engine::Node* onBackground, engine::Node* offBackground, engine::Node* thumb,
                                         engine::Label* onLabel, engine::Label* offLabel);
    bool initWithMaskNode(engine::Node* onBackground, engine::Node* offBackground, engine::Node* thumb,
                          engine::Label* onLabel, engine::Label* offLabel);
    bool init(engine::Node* onBackground, engine::Node* offBackground, engine::Node* thumb, engine::Label* onLabel,
              engine::Label* offLabel) {
        return initWithMaskNode(onBackground, offBackground, thumb, onLabel, offLabel);
    }

    // Moves the thumb, clamped to the ends, and shows the background of the
    // end reached or, between the ends, of the end it moves towards.
    void setSliderXPosition(float x);
    float getSliderXPosition() const { return _sliderX; }
    // Key "sliderXPosition".
    void updateTweenAction(float value, const std::string& key) override;

    float getOnX() const { return _onX; }
    float getOffX() const { return _offX; }
    engine::Node* getOnBackground() const { return _onBackground; }
    engine::Node* getOffBackground() const { return _offBackground; }
    engine::Node* getThumb() const { return _thumb; }

private:
    float _onX = 0.f;
    float _offX = 0.f;
    float _sliderX = 0.f;
    float _lastEnd = 0.f;
    engine::Node* _onBackground = nullptr;
    engine::Node* _offBackground = nullptr;
    engine::Node* _thumb = nullptr;
    engine::Label* _onLabel = nullptr;
    engine::Label* _offLabel = nullptr;
};

class PellControlSwitch : public engine::Control {
public:
    // Seconds the thumb takes to slide to its end.
    static constexpr float kSlideTime = 0.2f;

    static PellControlSwitch* create(engine::Node* onBackground, engine::Node* offBackground, engine::Node* thumb);
    static PellControlSwitch* create(engine::Node* onBackground, engine::Node* offBackground, engine::Node* thumb,
                                     engine::Label* onLabel, engine::Label* offLabel);
    bool initWithMaskNode(engine::Node* onBackground, engine::Node* offBackground, engine::Node* thumb);
    bool initWithMaskNode(engine::Node* onBackground, engine::Node* offBackground, engine::Node* thumb,
                          engine::Label* onLabel, engine::Label* offLabel);
    bool init(engine::Node* onBackground, engine::Node* offBackground, engine::Node* thumb, engine::Label* onLabel,
              engine::Label* offLabel) {
        return initWithMaskNode(onBackground, offBackground, thumb, onLabel, offLabel);
    }

    bool isOn() const { return _on; }
    // Puts the thumb at its end at once, then sends value-changed.
    void setOn(bool on);
    // With `animated`, the thumb slides there in kSlideTime; value-changed is
    // sent at once either way.
    void setOn(bool on, bool animated);
    // A disabled switch is drawn at half opacity and ignores touches.
    void setEnabled(bool enabled) override;

    engine::Vec2 locationFromTouch(engine::Touch* touch) const;
    PellControlSwitchNode* getSwitchNode() const { return _switchNode; }

protected:
    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void onTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void onTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void onTouchCancelled(engine::Touch* touch, engine::Event* event) override;

private:
    void settle(engine::Touch* touch);

    PellControlSwitchNode* _switchNode = nullptr;
    float _touchOffset = 0.f;
    bool _moved = false;
    bool _on = true;
};
