// Running frames until network callbacks have arrived.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "engine/scene/Director.h"

namespace nettest {

// Steps frames (sleeping a little between them) until done() holds; gives up
// after about 20 s of waiting. Returns whether done() held.
inline bool stepUntil(const std::function<bool()>& done) {
    for (int frame = 0; frame < 4000; ++frame) {
        engine::Director::getInstance()->step(1.0f / 60.0f);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Frames enough for a stray second delivery to show up.
inline void stepAFewMore() {
    for (int frame = 0; frame < 20; ++frame) {
        engine::Director::getInstance()->step(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace nettest
