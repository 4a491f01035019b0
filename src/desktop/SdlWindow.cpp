/*
 * Puts the game into a resizable desktop window with an OpenGL ES 2 context and turns SDL's events
 * into the engine's touches, typed text and back key. After a successful open, the owner polls
 * events and swaps buffers each frame. The game's frame keeps its own size and is fitted, centred,
 * into whatever the window offers; the viewport calculation used for that also serves to map mouse
 * positions back into design coordinates. Closing and minimizing are kept as flags, and a change
 * of the second is reported through a callback.
 */
#include "desktop/SdlWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/Application.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/ui/EditBox.h"

namespace desktop {

// Tries the video system out and shuts it down again, so it can be asked before any window exists.
// `why` may be null and is written only when the answer is no.
bool SdlWindow::isDisplayAvailable(std::string* why) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    // A variable that is set but empty counts as unset. A driver chosen by hand passes this test
    // without a display and is judged by its name below.
    if ((!x11 || !*x11) && (!wayland || !*wayland) && (!chosen || !*chosen)) {
        if (why) *why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (why) *why = SDL_GetError();
        return false;
    }
    // SDL falls back to drivers that show nothing; those are no display.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    // The driver's name has been copied into a string by now, as SDL's own text need not survive
    // the shutdown.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (driver == "offscreen" || driver == "dummy" || driver == "evdev") {
        if (why) *why = "only the " + driver + " video driver is available";
        return false;
    }
    return true;
}

// Releases in reverse order of creation: context, window, then the video system. The keyboard hook
// goes first, so no edit box can call into SDL's text input after that. Each step is skipped if
// opening never got that far.
SdlWindow::~SdlWindow() {
    if (_window) engine::EditBox::setKeyboardHook(nullptr);
    if (_context) SDL_GL_DeleteContext(_context);
    if (_window) SDL_DestroyWindow(_window);
    if (_videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Returns false at the first step that fails, with the reason in `error` if one is given. What was
// already made stays in the members for the destructor to release.
bool SdlWindow::open(const std::string& title, int frameWidth, int frameHeight,
                     const engine::ContextAttributes& attributes, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = what + ": " + SDL_GetError();
        return false;
    };
    if (frameWidth <= 0 || frameHeight <= 0) return fail("bad frame size");
    // The flag pairs one start of the video system with one shutdown, even if opening is tried
    // again after a failure.
    if (!_videoStarted) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("no display");
        _videoStarted = true;
    }
    _frameWidth = frameWidth;
    _frameHeight = frameHeight;

    // As tall as the usable screen allows (a little margin), the frame's aspect kept.
    SDL_Rect usable{0, 0, 1280, 720};
    // If SDL cannot tell the usable area, the 1280 x 720 set above stays in force. For a 1080 x
    // 1920 frame that gives a height of 662.4 and a width of 372.6; only a frame too wide for the
    // screen is sized by its width.
    SDL_GetDisplayUsableBounds(0, &usable);
    float h = float(usable.h) * 0.92f;
    float w = h * float(frameWidth) / float(frameHeight);
    if (w > float(usable.w) * 0.92f) {
        w = float(usable.w) * 0.92f;
        h = w * float(frameHeight) / float(frameWidth);
    }
    // The phone's context: OpenGL ES 2.0 with the bits asked for.
    SDL_GL_ResetAttributes();
    // SDL reads these attributes when the window and context are created, so they must all be set
    // before either.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, attributes.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, attributes.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, attributes.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, attributes.alpha);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, attributes.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, attributes.stencil);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The size is kept to at least 1 x 1, because an extreme aspect could round a side down to 0.
    _window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(1, int(w)),
                               std::max(1, int(h)), SDL_WINDOW_RESIZABLE | SDL_WINDOW_OPENGL);
    if (!_window) return fail("cannot open the window");
    _context = SDL_GL_CreateContext(_window);
    if (!_context) return fail("cannot make an OpenGL ES 2 context");
    if (SDL_GL_MakeCurrent(_window, _context) != 0) return fail("cannot use the OpenGL ES 2 context");
    // Frames follow the display's refresh where it has one.
    SDL_GL_SetSwapInterval(1);
    // Typing goes to the edit box that has the keyboard, and only while one has it.
    SDL_StopTextInput();
    engine::EditBox::setKeyboardHook([](bool open) {
        if (open) {
            SDL_StartTextInput();
        } else {
            SDL_StopTextInput();
        }
    });
    return true;
}

// Takes a point in the game's own frame, measured from the top left. If the director's frame is
// 1080 wide and the canvas 540, the factor is 2 and x = 100 becomes 200 before the director
// converts it.
engine::Vec2 SdlWindow::designPointOfFrame(float frameX, float frameY) const {
    engine::Director* director = engine::Director::getInstance();
    const engine::Size& frame = director->getFrameSize();
    // The canvas may differ from the director's frame size; scale between them.
    const float sx = _frameWidth > 0 ? frame.width / float(_frameWidth) : 1.f;
    const float sy = _frameHeight > 0 ? frame.height / float(_frameHeight) : 1.f;
    return director->convertToGL(engine::Vec2(frameX * sx, frameY * sy));
}

// Finds the largest centred rectangle with the frame's aspect, in drawable pixels. A 500 x 1000
// frame in a 1000 x 800 drawable has scale 0.8, so it covers 400 x 800 at x = 300, y = 0. All four
// results are 0 when there is no window or no area, which callers must check.
void SdlWindow::frameViewport(int* x, int* y, int* width, int* height) const {
    int dw = 0, dh = 0;
    if (_window) SDL_GL_GetDrawableSize(_window, &dw, &dh);
    *x = *y = *width = *height = 0;
    if (dw <= 0 || dh <= 0 || _frameWidth <= 0 || _frameHeight <= 0) return;
    const float scale = std::min(float(dw) / float(_frameWidth), float(dh) / float(_frameHeight));
    *width = std::max(1, int(std::lround(float(_frameWidth) * scale)));
    *height = std::max(1, int(std::lround(float(_frameHeight) * scale)));
    *x = (dw - *width) / 2;
    *y = (dh - *height) / 2;
}

void SdlWindow::swap() {
    if (_window && _context) SDL_GL_SwapWindow(_window);
}

// Undoes the fitting of frameViewport. With that same example and a window of 500 x 400 points, a
// click at (250, 200) is drawable pixel (500, 400) and lands at (250, 500), the middle of the
// frame. Clicks in the bars beside the picture are not clamped and give points outside the frame.
engine::Vec2 SdlWindow::designPointAt(int windowX, int windowY) const {
    // Window points to drawable pixels, then into the frame's rectangle.
    int ww = 0, wh = 0, dw = 0, dh = 0;
    if (_window) {
        SDL_GetWindowSize(_window, &ww, &wh);
        SDL_GL_GetDrawableSize(_window, &dw, &dh);
    }
    int vx = 0, vy = 0, vw = 0, vh = 0;
    frameViewport(&vx, &vy, &vw, &vh);
    // Without a usable size there is nothing to scale by, so the position is taken as a frame
    // position.
    if (ww <= 0 || wh <= 0 || vw <= 0 || vh <= 0) return designPointOfFrame(float(windowX), float(windowY));
    const float px = float(windowX) * float(dw) / float(ww), py = float(windowY) * float(dh) / float(wh);
    // The viewport's y counts from the bottom, as OpenGL does, but mouse positions count from the
    // top.
    const float top = float(dh - vy - vh);  // the frame's top edge, from the drawable's top
    return designPointOfFrame((px - float(vx)) * float(_frameWidth) / float(vw),
                              (py - top) * float(_frameHeight) / float(vh));
}

// Empties the whole queue, including events behind a close request. Once the window has been
// closed, this and each later call return false.
bool SdlWindow::pollEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
    return !_closed;
}

// SDL can send several events for one change, such as minimized and hidden, so only a real change
// is passed on. The flag is set before the callback runs.
void SdlWindow::setMinimized(bool minimized) {
    if (minimized == _minimized) return;
    _minimized = minimized;
    if (onMinimized) onMinimized(minimized);
}

void SdlWindow::handle(const SDL_Event& event) {
    engine::EventDispatcher* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    // Counts activity of these types whether or not it has an effect, so mouse movement without a
    // pressed button counts too.
    if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP || event.type == SDL_MOUSEMOTION ||
        event.type == SDL_KEYDOWN || event.type == SDL_TEXTINPUT || event.type == SDL_WINDOWEVENT)
        ++_inputEvents;
    switch (event.type) {
        case SDL_QUIT:
            _closed = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) _closed = true;
            if (event.window.event == SDL_WINDOWEVENT_MINIMIZED || event.window.event == SDL_WINDOWEVENT_HIDDEN) {
                setMinimized(true);
            } else if (event.window.event == SDL_WINDOWEVENT_RESTORED || event.window.event == SDL_WINDOWEVENT_SHOWN ||
                       event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                setMinimized(false);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            // The left button acts as a single finger. `_pressed` ensures that a touch begins
            // once, moves only while held, and ends only after it has begun.
            if (event.button.button == SDL_BUTTON_LEFT && !_pressed) {
                _pressed = true;
                const engine::Vec2 p = designPointAt(event.button.x, event.button.y);
                dispatcher->handleTouchBegin(p.x, p.y);
            }
            break;
        case SDL_MOUSEMOTION:
            if (_pressed) {
                const engine::Vec2 p = designPointAt(event.motion.x, event.motion.y);
                dispatcher->handleTouchMove(p.x, p.y);
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT && _pressed) {
                _pressed = false;
                const engine::Vec2 p = designPointAt(event.button.x, event.button.y);
                dispatcher->handleTouchEnd(p.x, p.y);
            }
            break;
        case SDL_TEXTINPUT:
            // Typed characters arrive here as finished UTF-8 text, apart from the key events;
            // without a focused box they are dropped.
            if (engine::EditBox* box = engine::EditBox::focused()) box->insertText(event.text.text);
            break;
        case SDL_KEYDOWN:
            // Backspace and Return produce no text event, so they are handled as keys. While a box
            // has the focus Escape does nothing here, and the back action is reached only without
            // one.
            if (engine::EditBox* box = engine::EditBox::focused()) {
                if (event.key.keysym.sym == SDLK_BACKSPACE) box->deleteBackward();
                if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER) box->returnKey();
            } else if (event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_AC_BACK) {
                // Escape is the phone's back key.
                Application::backPressed();
            }
            break;
        default:
            break;
    }
}

}  // namespace desktop
