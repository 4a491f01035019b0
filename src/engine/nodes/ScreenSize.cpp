/*
 * Returns one fixed portrait size, 1080 by 2338, on each call.
 */
#include "engine/nodes/ScreenSize.h"

namespace engine {

Size visibleScreenSize() { return Size(1080.f, 2338.f); }

}  // namespace engine
