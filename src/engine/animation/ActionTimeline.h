// The timeline of an animation file: plays the file's frames on the node tree
// loaded from it (see AnimationFile.h for the format).
//
// A timeline belongs to one AnimationNode and runs as an action on that node
// exactly while it plays: getNumberOfRunningActions() on the node counts it
// during a play, a looping play never completes, and a play once completes in
// the frame in which it reaches the last frame of its range. Pausing, standing
// still (gotoFrameAndPause) and stopping the node's actions take it off the node.
//
// Timing. Frame f of a play that started at frame c is shown from the moment
// (f - c) / (frameRate * speed) seconds of frame time have been stepped (with
// the action system's tolerance). The frame given to gotoFrameAndPlay is shown
// at once, when the call is made; the first step comes in the next action pass.
// A loop over [start, end] shows every frame of the range for one frame period,
// the end frame included, then continues at the start frame.
//
// Last-frame callback. Called whenever the play reaches the end frame of its
// range: once for a play once (then the play completes), and on every turn of a
// loop. It may change the play (gotoFrameAndPlay / gotoFrameAndPause), replace
// or clear itself, or remove the node; a play once that is started again from
// inside it goes on running. Set it to null inside the callback to be told only
// once.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/actions/Action.h"

namespace engine {

class AnimationNode;
struct AnimationFileData;

class ActionTimeline : public Action {
public:
    // Plays once from startFrame to the last frame of the timeline.
    void gotoFrameAndPlay(int startFrame);
    // Plays from startFrame to the last frame, once or in a loop.
    void gotoFrameAndPlay(int startFrame, bool loop);
    // Plays the range [startFrame, endFrame], starting at startFrame.
    void gotoFrameAndPlay(int startFrame, int endFrame, bool loop);
    // Plays the range [startFrame, endFrame], starting at currentFrame.
    // Frames are clamped to the timeline, endFrame to at least startFrame and
    // currentFrame into the range.
    void gotoFrameAndPlay(int startFrame, int endFrame, int currentFrame, bool loop);
    // Shows the frame and stands still there.
    void gotoFrameAndPause(int frame);
    // Holds the play at its current frame / carries it on from there.
    void pause();
    void resume();
    bool isPlaying() const { return _playing; }

    // Speed factor of the play (1 = the file's frame rate); negative counts as 0.
    void setTimeSpeed(float speed);
    float getTimeSpeed() const { return _speed; }

    int getCurrentFrame() const { return _currentFrame; }
    int getStartFrame() const { return _startFrame; }
    int getEndFrame() const { return _endFrame; }
    bool isLooping() const { return _loop; }
    // Number of frames of the timeline (frames 0 .. getDuration() - 1).
    int getDuration() const;
    float getFrameRate() const;

    void setLastFrameCallFunc(std::function<void()> callback) { _lastFrameCallback = std::move(callback); }
    void clearLastFrameCallFunc() { _lastFrameCallback = nullptr; }

    // The node the timeline belongs to (null once that node is gone).
    AnimationNode* getNode() const { return _node; }

    // ---- Action ---------------------------------------------------------------
    // A timeline belongs to the node it was loaded with and is not copied:
    // clone gives null (load the file again for a second tree).
    ActionTimeline* clone() const override { return nullptr; }
    bool isDone() const override { return !_playing; }
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;

private:
    friend class AnimationNode;
    friend class AnimationFile;

    ActionTimeline() = default;
    bool init(AnimationNode* node, std::shared_ptr<const AnimationFileData> data);
    void bindTracks();
    // Sets every keyed property of the tree to its value at the frame.
    void applyFrame(int frame);
    void startPlaying();
    void stopPlaying();
    void detachNode() { _node = nullptr; }

    AnimationNode* _node = nullptr;  // owns this timeline
    std::shared_ptr<const AnimationFileData> _data;
    std::vector<Node*> _trackNodes;     // per track of the file; null when not in the tree
    std::vector<RefPtr<Node>> _keepTrackNodes;

    std::function<void()> _lastFrameCallback;
    float _speed = 1.f;
    int _startFrame = 0;
    int _endFrame = 0;
    int _currentFrame = 0;
    int _playStartFrame = 0;  // frame shown when the play (or its current turn) began
    double _elapsed = 0.0;    // frame time stepped since _playStartFrame was shown
    bool _loop = false;
    bool _playing = false;
    bool _inStep = false;
};

}  // namespace engine
