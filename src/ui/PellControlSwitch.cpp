/*
 * Implements the switch as two parts: the node draws a thumb position, and the control holds the
 * on/off value and reads touches. Touches and setOn reach the node through setSliderXPosition,
 * either directly or step by step through a tween that calls updateTweenAction. Releases and
 * cancelled touches meet in settle, which picks the value and calls setOn. The value changes at
 * once, while the thumb may still be sliding towards it.
 */
#include "ui/PellControlSwitch.h"

#include <algorithm>

#include "engine/nodes/Label.h"

namespace {

constexpr const char* kSliderKey = "sliderXPosition";
// Marks the slide action, so that it can be stopped without touching other actions on the node.
constexpr int kSlideTag = 0x5117C4;

}  // namespace

// ---- the drawn switch --------------------------------------------------------------------

PellControlSwitchNode* PellControlSwitchNode::create(engine::Node* onBackground, engine::Node* offBackground,
                                                     engine::Node* thumb, engine::Label* onLabel,
                                                     engine::Label* offLabel) {
    return engine::createWithInit<PellControlSwitchNode>(onBackground, offBackground, thumb, onLabel, offLabel);
}

bool PellControlSwitchNode::initWithMaskNode(engine::Node* onBackground, engine::Node* offBackground,
                                             engine::Node* thumb, engine::Label* onLabel, engine::Label* offLabel) {
    // The backgrounds and the thumb are required, as later code uses them unchecked; either label
    // may be null.
    if (!Node::init() || onBackground == nullptr || offBackground == nullptr || thumb == nullptr) return false;
    _onBackground = onBackground;
    _offBackground = offBackground;
    _thumb = thumb;
    _onLabel = onLabel;
    _offLabel = offLabel;

    const engine::Size on = onBackground->getContentSize();
    const engine::Size off = offBackground->getContentSize();
    const engine::Size size(std::max(on.width, off.width), std::max(on.height, off.height));
    setContentSize(size);
    const engine::Size thumbSize = thumb->getContentSize();
    // The thumb keeps the same gap at the ends as above and below. A switch of 200 by 100 with a
    // thumb of 80 by 80 has a margin of 20, so on x is 100 - 40 - 10 = 50 and off x is 10 + 40 -
    // 100 = -50.
    const float margin = size.height - thumbSize.height;
    _onX = size.width / 2 - thumbSize.width / 2 - margin / 2;
    _offX = margin / 2 + thumbSize.width / 2 - size.width / 2;
    _lastEnd = _offX;

    // The order is the drawing order: the thumb comes last and lies over the backgrounds and
    // labels.
    for (engine::Node* child : {onBackground, offBackground, static_cast<engine::Node*>(onLabel),
                                static_cast<engine::Node*>(offLabel), thumb}) {
        if (child == nullptr) continue;
        child->setPosition(0.f, 0.f);
        addChild(child);
    }
    // Lets the half opacity that the control sets on this node reach the children.
    setCascadeOpacityEnabled(true);
    setSliderXPosition(_offX);
    return true;
}

// Both labels are hidden first, so a label shows only while the thumb rests at its end.
void PellControlSwitchNode::setSliderXPosition(float x) {
    const engine::Size size = getContentSize();
    if (_onLabel) _onLabel->setVisible(false);
    if (_offLabel) _offLabel->setVisible(false);
    if (x <= _offX) {
        x = _offX;
        _lastEnd = _offX;
        _offBackground->setVisible(true);
        _onBackground->setVisible(false);
        if (_offLabel) {
            const engine::Size label = _offLabel->getContentSize();
            _offLabel->setVisible(true);
            // The off label stands on the right, in the room the thumb has left, with the same gap
            // to the side as above and below. In a switch of 200 by 100, a label of 60 by 40 gets
            // x = 100 - 30 - 30 = 40; the on label mirrors this at -40.
            _offLabel->setPosition(size.width / 2 - label.width / 2 - (size.height - label.height) / 2, 0.f);
        }
    } else if (x >= _onX) {
        x = _onX;
        _lastEnd = _onX;
        _onBackground->setVisible(true);
        _offBackground->setVisible(false);
        if (_onLabel) {
            const engine::Size label = _onLabel->getContentSize();
            _onLabel->setVisible(true);
            _onLabel->setPosition(label.width / 2 - size.width / 2 + (size.height - label.height) / 2, 0.f);
        }
    } else {
        // Between the ends: the look of the end the thumb moves towards.
        const bool towardsOff = _lastEnd == _onX;
        // _lastEnd changes only when an end is reached, so a thumb that left the on end keeps the
        // off look until it arrives at either end, even if it is dragged partly back.
        _offBackground->setVisible(towardsOff);
        _onBackground->setVisible(!towardsOff);
    }
    _sliderX = x;
    _thumb->setPosition(x, 0.f);
}

void PellControlSwitchNode::updateTweenAction(float value, const std::string& key) {
    if (key == kSliderKey) setSliderXPosition(value);
}

// ---- the control -------------------------------------------------------------------------

PellControlSwitch* PellControlSwitch::create(engine::Node* onBackground, engine::Node* offBackground,
                                             engine::Node* thumb) {
    return create(onBackground, offBackground, thumb, nullptr, nullptr);
}

PellControlSwitch* PellControlSwitch::create(engine::Node* onBackground, engine::Node* offBackground,
                                             engine::Node* thumb, engine::Label* onLabel, engine::Label* offLabel) {
    return engine::createWithInit<PellControlSwitch>(onBackground, offBackground, thumb, onLabel, offLabel);
}

bool PellControlSwitch::initWithMaskNode(engine::Node* onBackground, engine::Node* offBackground,
                                         engine::Node* thumb) {
    return initWithMaskNode(onBackground, offBackground, thumb, nullptr, nullptr);
}

bool PellControlSwitch::initWithMaskNode(engine::Node* onBackground, engine::Node* offBackground, engine::Node* thumb,
                                         engine::Label* onLabel, engine::Label* offLabel) {
    if (!Control::init()) return false;
    _on = true;
    _switchNode = PellControlSwitchNode::create(onBackground, offBackground, thumb, onLabel, offLabel);
    if (_switchNode == nullptr) return false;
    const engine::Size size = _switchNode->getContentSize();
    // The node's origin is its middle, so it is moved by half the size to fill the control's space
    // from 0 to the full width.
    _switchNode->setPosition(size.width / 2, size.height / 2);
    addChild(_switchNode);
    // Matches the initial _on without going through setOn, so building the switch sends no
    // value-changed.
    _switchNode->setSliderXPosition(_switchNode->getOnX());
    setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE);
    setIgnoreAnchorPointForPosition(false);
    setContentSize(size);
    return true;
}

void PellControlSwitch::setOn(bool on) { setOn(on, false); }

// _on is set before the event goes out, so a handler that calls isOn gets the new value even while
// the thumb slides. The event is sent even if the value stays the same.
void PellControlSwitch::setOn(bool on, bool animated) {
    _on = on;
    const float target = on ? _switchNode->getOnX() : _switchNode->getOffX();
    // A slide still under way gives way to the new one.
    _switchNode->stopAllActionsByTag(kSlideTag);
    if (animated) {
        // Starts from the thumb's present position, so a release halfway slides on without a jump.
        engine::Action* slide =
            engine::ActionTween::create(kSlideTime, kSliderKey, _switchNode->getSliderXPosition(), target);
        slide->setTag(kSlideTag);
        _switchNode->runAction(slide);
    } else {
        _switchNode->setSliderXPosition(target);
    }
    sendActionsForControlEvents(VALUE_CHANGED);
}

void PellControlSwitch::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    // The check covers a call made before the node exists.
    if (_switchNode) _switchNode->setOpacity(enabled ? 255 : 128);
}

engine::Vec2 PellControlSwitch::locationFromTouch(engine::Touch* touch) const {
    return convertToNodeSpace(touch->getLocation());
}

bool PellControlSwitch::onTouchBegan(engine::Touch* touch, engine::Event*) {
    if (!isTouchInside(touch) || !isEnabled() || !hasVisibleParents()) return false;
    _moved = false;
    // Remembers how far the finger is from the thumb, so the thumb does not jump under it. It also
    // absorbs the shift between the two spaces: with a width of 200 and the thumb at 50, a touch
    // at 160 gives 110, and moving to 120 puts the thumb at 10.
    _touchOffset = locationFromTouch(touch).x - _switchNode->getSliderXPosition();
    return true;
}

void PellControlSwitch::onTouchMoved(engine::Touch* touch, engine::Event*) {
    const engine::Vec2 delta = touch->getDelta();
    // A move event without movement must not turn a tap into a drag.
    if (delta.x == 0.f && delta.y == 0.f) return;
    _moved = true;
    // A slide still running would otherwise pull the thumb away from the finger.
    _switchNode->stopAllActionsByTag(kSlideTag);
    _switchNode->setSliderXPosition(locationFromTouch(touch).x - _touchOffset);
}

void PellControlSwitch::onTouchEnded(engine::Touch* touch, engine::Event*) { settle(touch); }

void PellControlSwitch::onTouchCancelled(engine::Touch* touch, engine::Event*) { settle(touch); }

// After a drag the finger's place decides, not the thumb's: with a width of 200, a release at 100
// means on and at 99 off. Without a drag the value flips, for a cancelled touch too.
void PellControlSwitch::settle(engine::Touch* touch) {
    const bool on = _moved ? locationFromTouch(touch).x >= _switchNode->getContentSize().width / 2 : !_on;
    setOn(on, true);
}
