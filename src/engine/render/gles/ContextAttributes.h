// The bits a graphics context is asked for where the platform makes it (the
// desktop window, the phone's GL view, the test's headless context).
#pragma once

namespace engine {

struct ContextAttributes {
    int red = 8;
    int green = 8;
    int blue = 8;
    int alpha = 8;
    int depth = 24;
    int stencil = 8;
};

}  // namespace engine
