// Touch listeners: the single-touch listener is the one the engine offers.
#pragma once

#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/events/Touch.h"
