/*
 * Updates a touch's points so that getDelta covers only the latest moveTo step.
 */
#include "engine/events/Touch.h"

namespace engine {

void Touch::setTouchInfo(int id, const Vec2& point) {
    _id = id;
    _point = _previousPoint = _startPoint = point;
}

void Touch::moveTo(const Vec2& point) {
    _previousPoint = _point;
    _point = point;
}

}  // namespace engine
