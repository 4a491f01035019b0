// The browser's start: the page's program. The content is the page's
// preloaded data file (mounted at /content), the writable folder is kept in
// the browser's storage, the game draws through WebGL with the engine's
// OpenGL ES 2 renderer, the mouse and the fingers are the touches, and the
// game server is the page's own origin. Like the phone app it starts with the
// loading scene.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/Application.h"
#include "engine/audio/AudioBackend.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/ui/EditBox.h"
#include "platform/GlView.h"
#include "web/PageHooks.h"
#include "web/PersistentStorage.h"
#include "web/WebAudioBackend.h"

namespace {

constexpr const char* kCanvas = "#canvas";
constexpr const char* kContentFolder = "/content";
constexpr const char* kWritableFolder = "/persist";

EMSCRIPTEN_WEBGL_CONTEXT_HANDLE g_context = 0;
bool g_contextLost = false;
bool g_firstFrameShown = false;
double g_pixelRatio = 1.0;

// The string is allocated on the C heap, and the caller has to free it.
EM_JS(char*, js_page_origin, (), {
    return allocateUTF8(window.location.origin);
});

EM_JS(void, js_started, (), {
    if (Module.pebblixStarted) Module.pebblixStarted();
});

EM_JS(void, js_storage_missing, (), {
    if (Module.pebblixStorageMissing) Module.pebblixStorageMissing();
});

// Borrows the page's onAbort handler to show the text; the program itself is not aborted, so
// callers must return on their own.
EM_JS(void, js_show_problem, (const char* text), {
    if (Module.onAbort) Module.onAbort(UTF8ToString(text));
});

// The canvas's drawing buffer follows its size on the page in device pixels.
void fitCanvas() {
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
    // Refreshed with every fit, because pointOf() scales the touches by the same ratio as the
    // surface.
    g_pixelRatio = emscripten_get_device_pixel_ratio();
    // Adding 0.5 rounds to the nearest pixel: 411 CSS pixels at ratio 2.625 are 1078.875, which
    // gives 1079.
    const int width = int(cssWidth * g_pixelRatio + 0.5);
    const int height = int(cssHeight * g_pixelRatio + 0.5);
    // A canvas that is not laid out measures 0; the surface then keeps its last size.
    if (width <= 0 || height <= 0) return;
    int current = 0, currentHeight = 0;
    emscripten_get_canvas_element_size(kCanvas, &current, &currentHeight);
    // Setting a canvas size clears its drawing buffer even when the size is the same, so it is set
    // only on a change.
    if (current != width || currentHeight != height) emscripten_set_canvas_element_size(kCanvas, width, height);
    GlView::instance().surfaceChanged(width, height);
}

EM_BOOL onResize(int, const EmscriptenUiEvent*, void*) {
    fitCanvas();
    return EM_FALSE;
}

// Turns CSS pixels into the device pixels of the surface: at ratio 2 the point (100, 40) becomes
// (200, 80).
GlView::TouchPoint pointOf(long id, long x, long y) {
    return {int(id), float(double(x) * g_pixelRatio), float(double(y) * g_pixelRatio)};
}

// The left mouse button is one finger.
EM_BOOL onMouse(int type, const EmscriptenMouseEvent* event, void*) {
    // Moves and releases are heard on the whole window, so a drag can leave the canvas. This flag
    // drops moves without a press and releases whose press began elsewhere.
    static bool pressed = false;
    const std::vector<GlView::TouchPoint> points{pointOf(0, event->targetX, event->targetY)};
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN && event->button == 0 && !pressed) {
        pressed = true;
        GlView::instance().queue(GlView::Input::Began, points);
    } else if (type == EMSCRIPTEN_EVENT_MOUSEMOVE && pressed) {
        GlView::instance().queue(GlView::Input::Moved, points);
    } else if (type == EMSCRIPTEN_EVENT_MOUSEUP && event->button == 0 && pressed) {
        pressed = false;
        GlView::instance().queue(GlView::Input::Ended, points);
    }
    return EM_TRUE;
}

// Fingers by their ids; handled here, so the browser makes no mouse events of them.
EM_BOOL onTouch(int type, const EmscriptenTouchEvent* event, void*) {
    std::vector<GlView::TouchPoint> points;
    for (int i = 0; i < event->numTouches; ++i) {
        const EmscriptenTouchPoint& t = event->touches[i];
        // The event lists the unchanged fingers on the page too, and those are left out. Ids are
        // shifted by one because 0 is the mouse: finger 0 becomes touch 1.
        if (t.isChanged) points.push_back(pointOf(t.identifier + 1, t.targetX, t.targetY));
    }
    if (points.empty()) return EM_TRUE;
    const GlView::Input kind = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? GlView::Input::Began
                               : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? GlView::Input::Moved
                               : type == EMSCRIPTEN_EVENT_TOUCHEND  ? GlView::Input::Ended
                                                                     : GlView::Input::Cancelled;
    GlView::instance().queue(kind, points);
    return EM_TRUE;
}

// Escape is the phone's back key; typing goes to the focused edit box.
EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* event, void*) {
    const std::string key = event->key;
    if (type == EMSCRIPTEN_EVENT_KEYDOWN && key == "Escape") {
        // Handled before the edit box is looked up, so Escape goes back even while the player is
        // typing.
        GlView::instance().queue(GlView::Input::Back, {});
        return EM_TRUE;
    }
    engine::EditBox* box = engine::EditBox::focused();
    if (box == nullptr || type != EMSCRIPTEN_EVENT_KEYDOWN) return EM_FALSE;
    // Named keys such as "Shift" are several ASCII letters, so text is told by a length of one
    // byte or a first byte with the high bit set: "é" is two bytes starting with 0xC3. Shortcuts
    // with Ctrl, Alt or Meta and other named keys return false and stay with the browser.
    if (key == "Backspace") {
        box->deleteBackward();
    } else if (key == "Enter") {
        box->returnKey();
    } else if (!event->ctrlKey && !event->metaKey && !event->altKey && key.size() >= 1 &&
               (key.size() == 1 || (static_cast<unsigned char>(key[0]) & 0x80) != 0)) {
        box->insertText(key);  // one character (in UTF-8)
    } else {
        return EM_FALSE;
    }
    return EM_TRUE;
}

// A hidden page is the app in the background.
EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    Application* application = Application::getInstance();
    if (application == nullptr) return EM_FALSE;
    if (event->hidden) application->applicationDidEnterBackground();
    else application->applicationWillEnterForeground();
    return EM_FALSE;
}

EM_BOOL onContextLost(int, const void*, void*) {
    g_contextLost = true;
    // Returning true prevents the event's default action; without that the browser would not
    // restore the context.
    return EM_TRUE;
}

// The handle stays valid, but textures, shaders and buffers are gone after a loss, so the view
// sets up its surface again as it did at the start.
EM_BOOL onContextRestored(int, const void*, void*) {
    g_contextLost = false;
    emscripten_webgl_make_context_current(g_context);
    std::string error;
    if (!GlView::instance().surfaceCreated(&error)) js_show_problem(("WebGL: " + error).c_str());
    return EM_TRUE;
}

bool makeContext(std::string* error) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    // An opaque canvas keeps the page behind from showing through where the game writes alpha
    // below 1.
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_TRUE;
    // WebGL gives no stencil buffer unless it is asked for.
    attributes.stencil = EM_TRUE;
    attributes.antialias = EM_FALSE;
    attributes.premultipliedAlpha = EM_TRUE;
    // WebGL 1 is the counterpart of OpenGL ES 2.
    attributes.majorVersion = 1;
    attributes.minorVersion = 0;
    g_context = emscripten_webgl_create_context(kCanvas, &attributes);
    // Failure comes back as 0 or a negative result code, so testing for 0 alone is not enough.
    if (g_context <= 0) {
        *error = "this browser offers no WebGL context for the page";
        return false;
    }
    emscripten_webgl_make_context_current(g_context);
    return GlView::instance().surfaceCreated(error);
}

void frame() {
    // GL calls have no effect on a lost context; the loop keeps running and drawing resumes once
    // the context is restored.
    if (g_contextLost) return;
    GlView::instance().drawFrame();
    // The page is told once, after a frame has been drawn rather than when loading ends.
    if (!g_firstFrameShown) {
        g_firstFrameShown = true;
        js_started();
    }
}

// Runs when the storage read has ended, well or not; without storage the game still starts.
// Folders, change listener, server address and audio backend are set before the application
// launches, so that it finds them in place.
void start(bool storageAvailable) {
    if (!storageAvailable) js_storage_missing();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    GlView::instance().setFolders(kContentFolder, std::string(kWritableFolder) + "/");
    files->setChangeListener([](const std::string& path) {
        // rfind from position 0 tests for a prefix: "/persist/a.png" is saved, "/content/a.png" is
        // not.
        if (path.rfind(kWritableFolder, 0) == 0) web::PersistentStorage::changed(path);
    });

    // The game's requests go to the page's own server.
    char* origin = js_page_origin();
    // setenv copies the value, so the string can be freed right after.
    setenv("PEBBLIX_SERVER_URL", origin, 1);
    std::free(origin);

    engine::AudioBackend::setCurrent(std::make_unique<web::WebAudioBackend>());

    std::string error;
    // On failure no input callbacks and no frame loop are set up, and the page is left with the
    // message.
    if (!makeContext(&error)) {
        js_show_problem(error.c_str());
        return;
    }
    // Needs the surface that makeContext() has just created, since it reports the first size to
    // the view.
    fitCanvas();
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onResize);
    emscripten_set_mousedown_callback(kCanvas, nullptr, EM_TRUE, onMouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onMouse);
    emscripten_set_touchstart_callback(kCanvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_touchmove_callback(kCanvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_touchend_callback(kCanvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onKey);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, onVisibility);
    emscripten_set_webglcontextlost_callback(kCanvas, nullptr, EM_TRUE, onContextLost);
    emscripten_set_webglcontextrestored_callback(kCanvas, nullptr, EM_TRUE, onContextRestored);

    Application::start()->applicationDidFinishLaunching();
    web::installPageHooks();
    // A rate of 0 runs frame() on the browser's requestAnimationFrame. The last 0 lets this call
    // return, so start() ends normally and the browser drives the game from here on.
    emscripten_set_main_loop(frame, 0, 0);
}

}  // namespace

int main() {
    // start() usually runs after main() has returned, once IndexedDB has been read; if the folder
    // cannot be mounted or there is no IndexedDB, it runs inside this call.
    web::PersistentStorage::mount(kWritableFolder, start);
    return 0;
}
