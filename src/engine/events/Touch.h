// One finger on the screen, in world coordinates (design units, origin at the
// bottom-left of the visible area).
#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace engine {

class Touch : public Ref {
public:
    static Touch* create() { return createWithInit<Touch>(); }
    bool init() { return true; }

    int getId() const { return _id; }
    int getID() const { return _id; }
    Vec2 getLocation() const { return _point; }
    Vec2 getPreviousLocation() const { return _previousPoint; }
    Vec2 getStartLocation() const { return _startPoint; }
    Vec2 getDelta() const { return _point - _previousPoint; }

    // Starts a touch at a point: location, previous and start location all become it.
    void setTouchInfo(int id, const Vec2& point);
    // Moves the touch: the old location becomes the previous one.
    void moveTo(const Vec2& point);

private:
    int _id = 0;
    Vec2 _point;
    Vec2 _previousPoint;
    Vec2 _startPoint;
};

}  // namespace engine
