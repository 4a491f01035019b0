#include "engine/animation/ActionTimeline.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/AnimationFileData.h"
#include "engine/animation/AnimationNode.h"
#include "engine/nodes/Sprite.h"

namespace engine {

namespace {

Node* findByName(Node* node, const std::string& name) {
    if (node->getName() == name) return node;
    for (Node* child : node->getChildren())
        if (Node* found = findByName(child, name)) return found;
    return nullptr;
}

// Index of the last key at or before the frame, or -1.
template <class T>
long keyAtOrBefore(const AnimationTrackData::Keys<T>& keys, int frame) {
    auto it = std::upper_bound(keys.begin(), keys.end(), frame,
                               [](int f, const std::pair<int, T>& key) { return f < key.first; });
    return static_cast<long>(it - keys.begin()) - 1;
}

// Value of a linearly tweened property at the frame.
template <class T>
T tweened(const AnimationTrackData::Keys<T>& keys, int frame) {
    const long i = keyAtOrBefore(keys, frame);
    if (i < 0) return keys.front().second;
    if (i + 1 >= static_cast<long>(keys.size())) return keys[i].second;
    const auto& [fromFrame, from] = keys[i];
    const auto& [toFrame, to] = keys[i + 1];
    if (toFrame == fromFrame) return to;
    const float t = static_cast<float>(frame - fromFrame) / static_cast<float>(toFrame - fromFrame);
    return from + (to - from) * t;
}

// Value of a held property at the frame.
template <class T>
const T& held(const AnimationTrackData::Keys<T>& keys, int frame) {
    const long i = keyAtOrBefore(keys, frame);
    return keys[i < 0 ? 0 : i].second;
}

}  // namespace

bool ActionTimeline::init(AnimationNode* node, std::shared_ptr<const AnimationFileData> data) {
    if (!node || !data) return false;
    _node = node;
    _data = std::move(data);
    _endFrame = _data->frameCount - 1;
    bindTracks();
    applyFrame(0);
    return true;
}

void ActionTimeline::bindTracks() {
    _trackNodes.clear();
    _keepTrackNodes.clear();
    for (const AnimationTrackData& track : _data->tracks) {
        Node* found = _node ? findByName(_node, track.node) : nullptr;
        _trackNodes.push_back(found);
        // Children are kept alive for the timeline; the root owns the timeline
        // and is not retained by it.
        if (found && found != _node) _keepTrackNodes.emplace_back(found);
    }
}

int ActionTimeline::getDuration() const { return _data ? _data->frameCount : 0; }

float ActionTimeline::getFrameRate() const { return _data ? _data->frameRate : 24.f; }

void ActionTimeline::setTimeSpeed(float speed) { _speed = std::max(0.f, speed); }

void ActionTimeline::applyFrame(int frame) {
    if (!_node || !_data) return;
    for (std::size_t i = 0; i < _trackNodes.size(); ++i) {
        Node* node = _trackNodes[i];
        if (!node) continue;
        const AnimationTrackData& track = _data->tracks[i];
        if (!track.position.empty()) node->setPosition(tweened(track.position, frame));
        if (!track.scale.empty()) {
            const Vec2 s = tweened(track.scale, frame);
            node->setScale(s.x, s.y);
        }
        if (!track.rotation.empty()) node->setRotation(tweened(track.rotation, frame));
        if (!track.opacity.empty())
            node->setOpacity(static_cast<uint8_t>(std::lround(std::clamp(tweened(track.opacity, frame), 0.f, 255.f))));
        if (!track.visible.empty()) node->setVisible(held(track.visible, frame));
        if (!track.spriteFrame.empty()) {
            auto* sprite = dynamic_cast<Sprite*>(node);
            const std::string& name = held(track.spriteFrame, frame);
            if (sprite && sprite->getRequestedName() != name) sprite->setSpriteFrame(name);
        }
    }
}

void ActionTimeline::gotoFrameAndPlay(int startFrame) { gotoFrameAndPlay(startFrame, getDuration() - 1, false); }

void ActionTimeline::gotoFrameAndPlay(int startFrame, bool loop) {
    gotoFrameAndPlay(startFrame, getDuration() - 1, loop);
}

void ActionTimeline::gotoFrameAndPlay(int startFrame, int endFrame, bool loop) {
    gotoFrameAndPlay(startFrame, endFrame, startFrame, loop);
}

void ActionTimeline::gotoFrameAndPlay(int startFrame, int endFrame, int currentFrame, bool loop) {
    const int last = std::max(0, getDuration() - 1);
    _startFrame = std::clamp(startFrame, 0, last);
    _endFrame = std::clamp(endFrame, _startFrame, last);
    _currentFrame = std::clamp(currentFrame, _startFrame, _endFrame);
    _playStartFrame = _currentFrame;
    _elapsed = 0.0;
    _loop = loop;
    applyFrame(_currentFrame);
    startPlaying();
}

void ActionTimeline::gotoFrameAndPause(int frame) {
    const int last = std::max(0, getDuration() - 1);
    _currentFrame = std::clamp(frame, 0, last);
    _playStartFrame = _currentFrame;
    _elapsed = 0.0;
    applyFrame(_currentFrame);
    stopPlaying();
}

void ActionTimeline::pause() { stopPlaying(); }

void ActionTimeline::resume() {
    if (_playing) return;
    // A play once that has reached its end has nothing left to play.
    if (!_loop && _currentFrame >= _endFrame) return;
    startPlaying();
}

void ActionTimeline::startPlaying() {
    _playing = true;
    // While on the node (also inside its own step) the action manager keeps it
    // because it is not done; otherwise it goes onto the node again.
    if (_node && getTarget() == nullptr) _node->runAction(this);
}

void ActionTimeline::stopPlaying() {
    _playing = false;
    if (_inStep || !_node || getTarget() == nullptr) return;
    // Taking the action off the node may release the node and with it this
    // timeline: hold on to it until the call returns.
    RefPtr<ActionTimeline> self(this);
    _node->stopAction(this);
}

void ActionTimeline::startWithTarget(Node* target) { Action::startWithTarget(target); }

void ActionTimeline::stop() {
    _playing = false;
    Action::stop();
}

void ActionTimeline::step(float dt) {
    if (!_playing || !_data) return;
    _inStep = true;

    const double fps = _data->frameRate;
    const double before = _elapsed;
    _elapsed += static_cast<double>(dt) * _speed;
    const auto passed = [fps](double elapsed) {
        return static_cast<long long>(std::floor((elapsed + kActionTimeEpsilon) * fps));
    };
    const long long framesBefore = passed(before);
    const long long framesNow = passed(_elapsed);

    bool reachedEnd = false;
    if (!_loop) {
        const long long frame = _playStartFrame + framesNow;
        if (frame >= _endFrame) {
            reachedEnd = true;
            _playing = false;
            _currentFrame = _endFrame;
        } else {
            _currentFrame = static_cast<int>(frame);
        }
    } else {
        const long long period = _endFrame - _startFrame + 1;
        const long long offset = _playStartFrame - _startFrame;
        const long long unwrappedBefore = offset + framesBefore;
        const long long unwrapped = offset + framesNow;
        // The end frame is frame period - 1 of each turn.
        reachedEnd = (unwrapped + 1) / period > (unwrappedBefore + 1) / period;
        _currentFrame = static_cast<int>(_startFrame + unwrapped % period);
        // Keep the stepped time within one turn so that it never loses precision.
        const long long turns = unwrapped / period;
        if (turns > 0) _elapsed -= static_cast<double>(turns * period) / fps;
    }
    applyFrame(_currentFrame);

    if (reachedEnd && _lastFrameCallback) {
        // The callback may replace itself; call a copy.
        const std::function<void()> callback = _lastFrameCallback;
        callback();
    }
    // A play that was stopped or paused inside the callback is done now, and the
    // action manager takes it off the node after this step.
    _inStep = false;
}

}  // namespace engine
