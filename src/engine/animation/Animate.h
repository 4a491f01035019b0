// Plays a frame animation on a sprite.
//
// The action lasts loops x (total delay units x delay per unit) seconds. Within
// a pass, the frame whose delay units start at u shows from u x delay seconds
// on (frame k of a one-unit-per-frame animation from k x delay), at the frame,
// with the action system's tolerance: at delay 1/24 and 1/60 s frames, frame 1
// shows in the third step. The first frame shows when the action starts. When
// the action ends, or is stopped, the sprite gets back the frame it showed
// before, if the animation asks for it; otherwise it keeps the last frame.
// On a node that is not a Sprite the action only takes its time.
#pragma once

#include <vector>

#include "engine/actions/ActionInterval.h"
#include "engine/animation/Animation.h"

namespace engine {

class Sprite;

class Animate : public ActionInterval {
public:
    static Animate* create(Animation* animation) { return createWithInit<Animate>(animation); }
    bool init(Animation* animation);

    Animation* getAnimation() const { return _animation.get(); }
    // Index of the frame shown last, or -1 before the first.
    int getCurrentFrameIndex() const { return _currentFrame; }

    Animate* clone() const override;
    // The frames in the opposite order.
    Animate* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    void showFrame(int index);

    RefPtr<Animation> _animation;
    std::vector<double> _frameStarts;  // seconds from the start of a pass
    RefPtr<SpriteFrame> _originalFrame;
    Sprite* _sprite = nullptr;
    int _currentFrame = -1;
    unsigned _currentLoop = 0;
};

}  // namespace engine
