/*
 * Nests the inner container in a clipping node and scrolls by moving that container alone.
 * Positions set here, and the targets of animated scrolls, pass through clampPosition, which
 * depends on the current view and container sizes. An animated scroll is a tagged action on the
 * container, and a new touch, a set position or another scroll stops it first so that two movers
 * don't compete.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInterval.h"
#include "engine/nodes/ClippingNode.h"
#include "engine/nodes/DrawNode.h"

namespace engine {

namespace {

// Finds the scroll action on the container, so stopping it leaves actions with other tags running.
constexpr int kAutoScrollTag = 0x5C011;
constexpr float kEaseRate = 2.f;

}  // namespace

ScrollView* ScrollView::create() { return createWithInit<ScrollView>(); }

bool ScrollView::init() {
    if (!Control::init()) return false;
    setAnchorPoint(Vec2::ZERO);
    _stencil = DrawNode::create();
    _clip = ClippingNode::create(_stencil);
    Node::addChild(_clip);
    _inner = Node::create();
    _clip->addChild(_inner);
    return true;
}

void ScrollView::setContentSize(const Size& size) {
    Node::setContentSize(size);
    // A size may arrive before init has made the container and the stencil.
    if (_inner == nullptr) return;
    redrawStencil();
    // Passing the container its own size again grows it to the new view if needed and clamps its
    // position anew.
    setInnerContainerSize(_inner->getContentSize());
}

void ScrollView::redrawStencil() {
    _stencil->clear();
    _stencil->drawSolidRect(Vec2::ZERO, Vec2(_contentSize.width, _contentSize.height), Color4F(1.f, 1.f, 1.f, 1.f));
}

void ScrollView::setInnerContainerSize(const Size& size) {
    _inner->setContentSize(Size(std::max(size.width, _contentSize.width), std::max(size.height, _contentSize.height)));
    // Comes after the size change because clampPosition reads the container's size.
    _inner->setPosition(clampPosition(_inner->getPosition()));
}

const Size& ScrollView::getInnerContainerSize() const { return _inner->getContentSize(); }

Vec2 ScrollView::clampPosition(const Vec2& position) const {
    const Size& inner = _inner->getContentSize();
    // A view 300 wide over 1000 of content allows x from -700 to 0. The min keeps the lower bound
    // from rising above 0, as std::clamp needs a lower bound no greater than the upper one.
    return Vec2(std::clamp(position.x, std::min(0.f, _contentSize.width - inner.width), 0.f),
                std::clamp(position.y, std::min(0.f, _contentSize.height - inner.height), 0.f));
}

void ScrollView::setInnerContainerPosition(const Vec2& position) {
    stopAutoScroll();
    _inner->setPosition(clampPosition(position));
}

const Vec2& ScrollView::getInnerContainerPosition() const { return _inner->getPosition(); }

void ScrollView::jumpToTop() {
    setInnerContainerPosition(Vec2(_inner->getPositionX(), _contentSize.height - _inner->getContentSize().height));
}

void ScrollView::scrollToPosition(const Vec2& position, float seconds) {
    stopAutoScroll();
    const Vec2 target = clampPosition(position);
    if (seconds <= 0.f) {
        _inner->setPosition(target);
        return;
    }
    Action* move = EaseOut::create(MoveTo::create(seconds, target), kEaseRate);
    // The tag goes on the outer easing action, since that is the one the container runs and looks
    // up.
    move->setTag(kAutoScrollTag);
    _inner->runAction(move);
}

bool ScrollView::isAutoScrolling() const { return _inner->getActionByTag(kAutoScrollTag) != nullptr; }

void ScrollView::stopAutoScroll() { _inner->stopAllActionsByTag(kAutoScrollTag); }

bool ScrollView::onTouchBegan(Touch* touch, Event*) {
    if (!isEnabled() || !hasVisibleParents() || !isTouchInside(touch)) return false;
    stopAutoScroll();
    // Reset at the start of a touch, not at its end, so isDragged still answers for the last touch
    // after release.
    _dragged = false;
    return true;
}

void ScrollView::onTouchMoved(Touch* touch, Event*) {
    // Both points are converted before subtracting, so the content follows the finger in a scaled
    // view too.
    const Vec2 delta = locationInView(touch->getLocation()) - locationInView(touch->getPreviousLocation());
    const Vec2 moved = locationInView(touch->getLocation()) - locationInView(touch->getStartLocation());
    Vec2 position = _inner->getPosition();
    if (_direction == Direction::HORIZONTAL) position.x += delta.x;
    else position.y += delta.y;
    // Measures from where the touch began, so three steps of 4 count as 12 and pass the slop. Once
    // set, the flag stays even if the finger comes back.
    if (std::abs(_direction == Direction::HORIZONTAL ? moved.x : moved.y) > kDragSlop) _dragged = true;
    _inner->setPosition(clampPosition(position));
}

void ScrollView::onTouchEnded(Touch*, Event*) {}

void ScrollView::onTouchCancelled(Touch*, Event*) {}

}  // namespace engine
