// The desktop runner's window loop: the running scene drawn through the
// window's renderer (or by the software renderer where it cannot) and shown in
// an SDL window at the frame rate, the mouse acting as the touch.
#pragma once

#include <functional>
#include <string>

#include "desktop/SdlWindow.h"

namespace desktop {

// Opens the window for the director's frame size and runs frames in real time
// until the window is closed or `afterFrame` (called once a frame has been
// shown) returns false. False, with `error` set, when the window cannot open.
bool runWindow(const std::function<bool(SdlWindow&)>& afterFrame, std::string* error);

}  // namespace desktop
