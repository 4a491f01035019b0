/*
 * Holds a sprite and a clamped percentage, and computes which part of the sprite's area a bar
 * display shows.
 */
#include "engine/nodes/ProgressTimer.h"

#include <algorithm>

namespace engine {

ProgressTimer* ProgressTimer::create(Sprite* sprite) { return createWithInit<ProgressTimer>(sprite); }

bool ProgressTimer::init(Sprite* sprite) {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setSprite(sprite);
    return true;
}

void ProgressTimer::setSprite(Sprite* sprite) {
    _sprite = sprite;
    // The size is copied at this moment, so a later resize of the sprite does not reach the timer.
    setContentSize(sprite ? sprite->getContentSize() : Size::ZERO);
}

void ProgressTimer::setPercentage(float percentage) { _percentage = std::clamp(percentage, 0.f, 100.f); }

void ProgressTimer::setMidpoint(const Vec2& midpoint) {
    _midpoint = Vec2(std::clamp(midpoint.x, 0.f, 1.f), std::clamp(midpoint.y, 0.f, 1.f));
}

void ProgressTimer::setBarChangeRate(const Vec2& rate) {
    _barChangeRate = Vec2(std::clamp(rate.x, 0.f, 1.f), std::clamp(rate.y, 0.f, 1.f));
}

Rect ProgressTimer::getBarRect() const {
    const float alpha = _percentage / 100.f;
    // Per axis, the shown share: the percentage where the bar grows, whole where it does not.
    const float ax = alpha * _barChangeRate.x + (1.f - _barChangeRate.x);
    const float ay = alpha * _barChangeRate.y + (1.f - _barChangeRate.y);
    // The hidden share is split around the midpoint, so the bar grows outwards from it. At 25
    // percent with midpoint x 0.5 and rate x 1, the bar spans 0.375 to 0.625: on a width of 200 it
    // starts at 75 and is 50 wide.
    const float minX = _midpoint.x * (1.f - ax);
    const float maxX = _midpoint.x + (1.f - _midpoint.x) * ax;
    const float minY = _midpoint.y * (1.f - ay);
    const float maxY = _midpoint.y + (1.f - _midpoint.y) * ay;
    return Rect(minX * _contentSize.width, minY * _contentSize.height, (maxX - minX) * _contentSize.width,
                (maxY - minY) * _contentSize.height);
}

}  // namespace engine
