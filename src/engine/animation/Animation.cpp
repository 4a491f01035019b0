/*
 * Builds the frame lists that Animate plays and keeps their total of delay units. Frames of every
 * kind go in through addFrame, which updates the total, so the length of a pass needs no walk over
 * the list.
 */
#include "engine/animation/Animation.h"

#include <algorithm>

#include "engine/nodes/SpriteFrameCache.h"

namespace engine {

bool AnimationFrame::init(SpriteFrame* frame, float delayUnits) {
    _spriteFrame = frame;
    // A negative delay becomes 0, so the start times Animate derives never run backwards.
    _delayUnits = std::max(0.f, delayUnits);
    return true;
}

Animation* Animation::createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                                             unsigned loops) {
    Animation* animation = create();
    for (SpriteFrame* frame : frames) animation->addSpriteFrame(frame);
    animation->setDelayPerUnit(delayPerUnit);
    animation->setLoops(loops);
    return animation;
}

void Animation::addSpriteFrame(SpriteFrame* frame) { addFrame(AnimationFrame::create(frame, 1.f)); }

void Animation::addSpriteFrameWithName(const std::string& name) {
    addSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(name));
}

void Animation::addFrame(AnimationFrame* frame) {
    if (!frame) return;
    _frames.emplace_back(frame);
    _totalDelayUnits += frame->getDelayUnits();
}

Animation* Animation::clone() const {
    Animation* copy = create();
    // The copy gets its own slots but shares the sprite frames. addFrame rebuilds the total, so it
    // is not copied below.
    for (const auto& frame : _frames) copy->addFrame(AnimationFrame::create(frame->getSpriteFrame(), frame->getDelayUnits()));
    copy->_delayPerUnit = _delayPerUnit;
    copy->_loops = _loops;
    copy->_restoreOriginalFrame = _restoreOriginalFrame;
    return copy;
}

}  // namespace engine
