// The visible screen size in design units, for nodes that fill the screen.
#pragma once

#include "engine/base/Types.h"

namespace engine {

Size visibleScreenSize();

}  // namespace engine
