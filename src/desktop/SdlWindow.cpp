/*
 * Opens an SDL window with a renderer and a streaming texture, puts finished frames on the screen,
 * and turns SDL's mouse, key and window events into engine calls. open has to succeed before
 * anything can be shown; after it the caller alternates pollEvents, which drains the queue through
 * handle, with present for a software-drawn canvas or presentDrawn for a frame drawn with the
 * renderer itself. Pointer positions go through designPointOfFrame on their way to the dispatcher.
 * The closed flag and the count of input events, both kept by handle, tell the caller when to stop
 * and whether the player is active.
 */
#include "desktop/SdlWindow.h"

#include <algorithm>
#include <cstdlib>

#include "engine/events/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/ui/EditBox.h"

namespace desktop {

bool SdlWindow::isDisplayAvailable(std::string* why) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    // A variable that is set but empty counts as unset. SDL_VIDEODRIVER alone is enough to go on
    // to the real test below.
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
    // The driver's name was copied first, because SDL reports none once video has shut down. This
    // balances the start above; open starts video again for itself.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (driver == "offscreen" || driver == "dummy" || driver == "evdev") {
        if (why) *why = "only the " + driver + " video driver is available";
        return false;
    }
    return true;
}

// Taken down in reverse order of creation: the texture belongs to the renderer and the renderer to
// the window. Each check lets an open that stopped halfway be cleaned up here too.
SdlWindow::~SdlWindow() {
    if (_window) engine::EditBox::setKeyboardHook(nullptr);
    if (_texture) SDL_DestroyTexture(_texture);
    if (_renderer) SDL_DestroyRenderer(_renderer);
    if (_window) SDL_DestroyWindow(_window);
    if (_videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlWindow::open(const std::string& title, int frameWidth, int frameHeight, std::string* error) {
    // Frees nothing: what was made before the failure stays in the members for the destructor.
    auto fail = [&](const std::string& what) {
        if (error) *error = what + ": " + SDL_GetError();
        return false;
    };
    if (frameWidth <= 0 || frameHeight <= 0) return fail("bad frame size");
    if (!_videoStarted) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("no display");
        _videoStarted = true;
    }
    _frameWidth = frameWidth;
    _frameHeight = frameHeight;

    // As tall as the usable screen allows (a little margin), the frame's aspect kept.
    SDL_Rect usable{0, 0, 1280, 720};
    // If this fails, the 1280 x 720 above stands in for the screen.
    SDL_GetDisplayUsableBounds(0, &usable);
    float h = float(usable.h) * 0.92f;
    float w = h * float(frameWidth) / float(frameHeight);
    // Height is tried first, then width. On a 1280 x 720 area a 2000 x 1000 frame gives h 662.4
    // and w 1324.8, over the limit of 1177.6, so the window becomes 1177 x 588.
    if (w > float(usable.w) * 0.92f) {
        w = float(usable.w) * 0.92f;
        h = w * float(frameHeight) / float(frameWidth);
    }
    _window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(1, int(w)),
                               std::max(1, int(h)), SDL_WINDOW_RESIZABLE);
    if (!_window) return fail("cannot open the window");
    _renderer = SDL_CreateRenderer(_window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!_renderer) _renderer = SDL_CreateRenderer(_window, -1, SDL_RENDERER_SOFTWARE);
    if (!_renderer) return fail("cannot draw in the window");
    // SDL reads this hint when a texture is created, so it has to come before the frame texture.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // The frame keeps its aspect ratio inside the window; mouse positions
    // arrive in frame pixels.
    SDL_RenderSetLogicalSize(_renderer, frameWidth, frameHeight);
    // RGBA32 means the bytes R, G, B, A in memory on any machine, four to a pixel, which is the
    // row length present passes on.
    _texture = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, frameWidth, frameHeight);
    if (!_texture) return fail("cannot make the frame texture");
    // Typing goes to the edit box that has the keyboard, and only while one has it.
    SDL_StopTextInput();
    // The hook captures nothing, so it holds no pointer to this window; the destructor removes it.
    engine::EditBox::setKeyboardHook([](bool open) {
        if (open) {
            SDL_StartTextInput();
        } else {
            SDL_StopTextInput();
        }
    });
    return true;
}

engine::Vec2 SdlWindow::designPointOfFrame(float frameX, float frameY) const {
    engine::Director* director = engine::Director::getInstance();
    const engine::Size& frame = director->getFrameSize();
    // The canvas may differ from the director's frame size; scale between them.
    const float sx = _frameWidth > 0 ? frame.width / float(_frameWidth) : 1.f;
    // A canvas 500 high under a director frame 1000 high gives sy 2, so y 100 becomes 200 before
    // the conversion to design points.
    const float sy = _frameHeight > 0 ? frame.height / float(_frameHeight) : 1.f;
    return director->convertToGL(engine::Vec2(frameX * sx, frameY * sy));
}

engine::Vec2 SdlWindow::designPointAt(int windowX, int windowY) const {
    float fx = float(windowX), fy = float(windowY);
    if (_renderer) {
        // Needed only for raw window positions. The mouse events in handle skip it, as SDL has
        // already turned theirs into logical coordinates.
        SDL_RenderWindowToLogical(_renderer, windowX, windowY, &fx, &fy);
    }
    return designPointOfFrame(fx, fy);
}

bool SdlWindow::pollEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
    // _closed is never cleared, so every later call returns false as well.
    return !_closed;
}

void SdlWindow::setMinimized(bool minimized) {
    // Several SDL events can report one change, such as restored followed by exposed; the listener
    // hears of it once.
    if (minimized == _minimized) return;
    _minimized = minimized;
    if (onMinimized) onMinimized(minimized);
}

void SdlWindow::handle(const SDL_Event& event) {
    engine::EventDispatcher* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    // Counted before the switch, so that input which leads to no touch or edit, such as plain
    // mouse motion, still counts as activity.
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
            // A second press while one is held is ignored, so a touch begins once and ends once.
            if (event.button.button == SDL_BUTTON_LEFT && !_pressed) {
                _pressed = true;
                const engine::Vec2 p = designPointOfFrame(float(event.button.x), float(event.button.y));
                dispatcher->handleTouchBegin(p.x, p.y);
            }
            break;
        case SDL_MOUSEMOTION:
            if (_pressed) {
                const engine::Vec2 p = designPointOfFrame(float(event.motion.x), float(event.motion.y));
                dispatcher->handleTouchMove(p.x, p.y);
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT && _pressed) {
                _pressed = false;
                const engine::Vec2 p = designPointOfFrame(float(event.button.x), float(event.button.y));
                dispatcher->handleTouchEnd(p.x, p.y);
            }
            break;
        case SDL_TEXTINPUT:
            if (engine::EditBox* box = engine::EditBox::focused()) box->insertText(event.text.text);
            break;
        case SDL_KEYDOWN:
            if (engine::EditBox* box = engine::EditBox::focused()) {
                // Backspace and return arrive as key presses, not as text. SDL repeats the press
                // while a key is held, so holding backspace goes on deleting.
                if (event.key.keysym.sym == SDLK_BACKSPACE) box->deleteBackward();
                if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER) box->returnKey();
            }
            break;
        default:
            break;
    }
}

void SdlWindow::presentDrawn() {
    if (_renderer) SDL_RenderPresent(_renderer);
}

void SdlWindow::present(const engine::Canvas& canvas) {
    if (!_renderer || !_texture) return;
    // A canvas of another size is not uploaded, as its rows would not fit the texture; the
    // previous picture is shown again.
    if (canvas.width() == _frameWidth && canvas.height() == _frameHeight)
        SDL_UpdateTexture(_texture, nullptr, canvas.data(), canvas.width() * 4);
    // The clear covers the whole window, including the bars outside the logical area that the copy
    // does not reach.
    SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 255);
    SDL_RenderClear(_renderer);
    SDL_RenderCopy(_renderer, _texture, nullptr, nullptr);
    SDL_RenderPresent(_renderer);
}

}  // namespace desktop
