// The desktop window: an OpenGL ES 2 context (the phone's context attributes)
// in which the frame is drawn, scaled to fit the window with its aspect ratio
// kept (black bars fill the rest), and turns the mouse
// into a touch: button down, motion while held and button up arrive as touch
// began / moved / ended at the design coordinates under the pointer. While an
// edit box has the keyboard, typed text, backspace and return go to it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>

#include "engine/base/Types.h"
#include "engine/render/gles/ContextAttributes.h"

namespace desktop {

class SdlWindow {
public:
    SdlWindow() = default;
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Whether a display can be opened (SDL's video starts).
    static bool isDisplayAvailable(std::string* why = nullptr);

    // Opens a window for frames of frameWidth x frameHeight pixels, as large as
    // fits the screen's usable area, with an OpenGL ES 2 context of the given
    // bits, current on the calling thread.
    bool open(const std::string& title, int frameWidth, int frameHeight, const engine::ContextAttributes& attributes,
              std::string* error = nullptr);
    bool isOpen() const { return _window != nullptr; }

    // Handles the pending events; false once the window has been closed.
    bool pollEvents();
    // Where the frame lies in the window's drawable, in GL's pixels (origin
    // bottom-left): the largest rectangle of the frame's shape, centred.
    void frameViewport(int* x, int* y, int* width, int* height) const;
    // Shows what has been drawn since the last frame.
    void swap();

    // How many input events (mouse, keys, window changes) have arrived so far.
    uint64_t inputEvents() const { return _inputEvents; }
    // Called when the window is minimised (true) and when it is restored (false).
    std::function<void(bool minimized)> onMinimized;

    // The design point under a window point (window pixels, y down).
    engine::Vec2 designPointAt(int windowX, int windowY) const;

    SDL_Window* window() const { return _window; }

private:
    void handle(const SDL_Event& event);
    void setMinimized(bool minimized);
    engine::Vec2 designPointOfFrame(float frameX, float frameY) const;

    SDL_Window* _window = nullptr;
    SDL_GLContext _context = nullptr;
    int _frameWidth = 0;
    int _frameHeight = 0;
    uint64_t _inputEvents = 0;
    bool _pressed = false;
    bool _closed = false;
    bool _minimized = false;
    bool _videoStarted = false;
};

}  // namespace desktop
