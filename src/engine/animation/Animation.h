// Frame animations: a list of sprite frames, each shown for a number of delay
// units, with the length of one unit in seconds.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/nodes/SpriteFrame.h"

namespace engine {

class AnimationFrame : public Ref {
public:
    // `frame` may be null (a frame that could not be found): the slot keeps its
    // time and the sprite goes on showing what it showed before.
    static AnimationFrame* create(SpriteFrame* frame, float delayUnits) {
        return createWithInit<AnimationFrame>(frame, delayUnits);
    }
    bool init(SpriteFrame* frame, float delayUnits);

    SpriteFrame* getSpriteFrame() const { return _spriteFrame.get(); }
    float getDelayUnits() const { return _delayUnits; }

private:
    RefPtr<SpriteFrame> _spriteFrame;
    float _delayUnits = 1.f;
};

class Animation : public Ref {
public:
    static Animation* create() { return createWithInit<Animation>(); }
    // One delay unit per frame.
    static Animation* createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                                             unsigned loops = 1);
    bool init() { return true; }

    // Adds a frame of one delay unit.
    void addSpriteFrame(SpriteFrame* frame);
    // Adds the named frame of the sprite-frame cache (a missing name is recorded
    // there and keeps its slot).
    void addSpriteFrameWithName(const std::string& name);
    void addFrame(AnimationFrame* frame);
    const std::vector<RefPtr<AnimationFrame>>& getFrames() const { return _frames; }

    void setDelayPerUnit(float seconds) { _delayPerUnit = seconds; }
    float getDelayPerUnit() const { return _delayPerUnit; }
    float getTotalDelayUnits() const { return _totalDelayUnits; }
    // Seconds of one pass: total delay units x delay per unit.
    float getDuration() const { return _totalDelayUnits * _delayPerUnit; }

    // Passes an Animate makes over the frames (at least 1).
    void setLoops(unsigned loops) { _loops = loops == 0 ? 1 : loops; }
    unsigned getLoops() const { return _loops; }

    // Whether an Animate puts back the sprite's earlier frame when it ends.
    void setRestoreOriginalFrame(bool restore) { _restoreOriginalFrame = restore; }
    bool getRestoreOriginalFrame() const { return _restoreOriginalFrame; }

    Animation* clone() const;

private:
    std::vector<RefPtr<AnimationFrame>> _frames;
    float _delayPerUnit = 0.f;
    float _totalDelayUnits = 0.f;
    unsigned _loops = 1;
    bool _restoreOriginalFrame = false;
};

}  // namespace engine
