/*
 * Turns elapsed time into a sprite frame and sets it on the target sprite. init works out when
 * each frame starts within a pass, startWithTarget resets the state, update picks the pass and
 * frame from t, and showFrame touches the sprite only when the index differs from the one shown
 * last. stop puts back the saved frame, if there is one, and lets go of the sprite.
 */
#include "engine/animation/Animate.h"

#include <cmath>

#include "engine/nodes/Sprite.h"

namespace engine {

bool Animate::init(Animation* animation) {
    if (!animation) return false;
    _animation = animation;
    _frameStarts.clear();
    // Delay units 1, 2, 1 at 0.5 s per unit give starts 0, 0.5 and 1.5 in a pass of 2 s.
    double units = 0.0;
    for (const auto& frame : animation->getFrames()) {
        _frameStarts.push_back(units * animation->getDelayPerUnit());
        units += frame->getDelayUnits();
    }
    return initWithDuration(animation->getDuration() * static_cast<float>(animation->getLoops()));
}

Animate* Animate::clone() const { return create(_animation.get()); }

Animate* Animate::reverse() const {
    Animation* reversed = Animation::create();
    const auto& frames = _animation->getFrames();
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
        reversed->addFrame(AnimationFrame::create((*it)->getSpriteFrame(), (*it)->getDelayUnits()));
    reversed->setDelayPerUnit(_animation->getDelayPerUnit());
    reversed->setLoops(_animation->getLoops());
    reversed->setRestoreOriginalFrame(_animation->getRestoreOriginalFrame());
    return create(reversed);
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _sprite = dynamic_cast<Sprite*>(target);
    _originalFrame = _sprite && _animation->getRestoreOriginalFrame() ? _sprite->getSpriteFrame() : nullptr;
    // With -1 here, showFrame(0) goes through even if an earlier run ended on frame 0.
    _currentFrame = -1;
    _currentLoop = 0;
    showFrame(0);
}

void Animate::stop() {
    if (_sprite && _originalFrame) _sprite->setSpriteFrame(_originalFrame.get());
    _originalFrame = nullptr;
    _sprite = nullptr;
    ActionInterval::stop();
}

void Animate::update(float t) {
    if (!_target || _frameStarts.empty()) return;
    const int last = static_cast<int>(_frameStarts.size()) - 1;
    // Computed from the time, the end of the last pass would count as the start of another and
    // show frame 0.
    if (t >= 1.f) {
        showFrame(last);
        return;
    }
    // Composite actions drive their parts through update(t) alone, so the time
    // comes from t rather than from the stepped time.
    const double time = static_cast<double>(t) * _duration;
    const double pass = _animation->getDuration();
    double position = time;
    unsigned loop = 0;
    if (pass > 0.0) {
        // With passes of 2 s, time 2.5 gives loop 1 and position 0.5.
        loop = static_cast<unsigned>(std::floor((time + kActionTimeEpsilon) / pass));
        position = time - loop * pass;
    }
    int index = 0;
    while (index < last && _frameStarts[index + 1] <= position + kActionTimeEpsilon) ++index;
    if (loop != _currentLoop) {
        _currentLoop = loop;
        // Forces the frame to be set again in a new pass, even for the same index.
        _currentFrame = -1;
    }
    showFrame(index);
}

void Animate::showFrame(int index) {
    if (index == _currentFrame || index < 0 || index >= static_cast<int>(_frameStarts.size())) return;
    _currentFrame = index;
    SpriteFrame* frame = _animation->getFrames()[index]->getSpriteFrame();
    if (_sprite && frame) _sprite->setSpriteFrame(frame);
}

}  // namespace engine
