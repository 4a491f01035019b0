// A window onto content larger than itself: the content lives in an inner
// container that the player drags along one direction, and only the part over
// the view's own rectangle is drawn.
//
// The inner container's bottom-left corner sits at the container position in
// the view's space. The position is kept where the view shows nothing but
// content: from (view width - inner width, view height - inner height) up to
// (0, 0). So a vertical view is at its top when y = view height - inner height.
//
// A drag claims touches that begin inside the view while it is enabled and it
// and all its ancestors are visible (the control's touch listener); it moves the container by the
// touch's movement along the direction and swallows the touch. Content in front
// of the view sees the touch first; isDragged tells it whether the touch has
// become a drag of the view.
#pragma once

#include "engine/ui/Control.h"

namespace engine {

class ClippingNode;
class DrawNode;

class ScrollView : public Control {
public:
    enum class Direction { VERTICAL, HORIZONTAL };

    static ScrollView* create();
    bool init() override;

    void setDirection(Direction direction) { _direction = direction; }
    Direction getDirection() const { return _direction; }

    // The view's own size: the window the content shows through.
    void setContentSize(const Size& size) override;
    // What children of the content are added to.
    Node* getInnerContainer() const { return _inner; }
    // Never smaller than the view.
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;
    // Clamped as described above; stops a running scroll.
    void setInnerContainerPosition(const Vec2& position);
    const Vec2& getInnerContainerPosition() const;
    // The content's top edge at the view's top edge.
    void jumpToTop();

    // Moves the container to the position (clamped) over `seconds`, slowing
    // down towards the end; at once when `seconds` is not above 0.
    void scrollToPosition(const Vec2& position, float seconds);
    bool isAutoScrolling() const;
    void stopAutoScroll();

    // The touch now on the view has moved it further than a tap's jitter;
    // content that reacts to taps leaves such a touch alone.
    bool isDragged() const { return _dragged; }
    static constexpr float kDragSlop = 10.f;

protected:
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    Vec2 clampPosition(const Vec2& position) const;
    // The touch's location in the view's space.
    Vec2 locationInView(const Vec2& worldPoint) const { return convertToNodeSpace(worldPoint); }

private:
    void redrawStencil();

    Direction _direction = Direction::VERTICAL;
    bool _dragged = false;
    ClippingNode* _clip = nullptr;
    DrawNode* _stencil = nullptr;
    Node* _inner = nullptr;
};

}  // namespace engine
