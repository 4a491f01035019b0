// The life of the app's GL view, as a platform drives it (the phone's Java
// part through src/jni/, the browser page): where the content and the writable
// folder are, the surface made (again, after a lost context) and resized, one
// frame, touches by id in view pixels and the back key. Shared by the
// platforms, so it knows none of them.
//
// The surface and frame calls come on the view's GL thread, which is the
// engine's main thread. Touches and the back key may come on any thread: they
// wait in a queue and are delivered at the start of the next frame, before the
// director's step, as the engine's frame order wants input.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/events/Touch.h"
#include "engine/render/Canvas.h"
#include "engine/render/Renderer.h"
#include "engine/render/gles/GlesRenderer.h"

class GlView {
public:
    struct TouchPoint {
        int id;
        float x, y;  // view pixels, origin top-left
    };
    enum class Input { Began, Moved, Ended, Cancelled, Back };

    static GlView& instance();

    // Where the content is (the search paths lie under it) and the writable folder.
    void setFolders(const std::string& content, const std::string& writable);
    // The view's context is new: every GL object is made in it (the old ones
    // went with the old context). False, with `error`, when the renderer
    // cannot be made.
    bool surfaceCreated(std::string* error);
    // The surface is width x height pixels: the frame size, the design
    // resolution applied to it.
    void surfaceChanged(int width, int height);
    // One frame: the input that arrived is delivered, the director steps on
    // the real clock and the screen is drawn. With the frame loop stopped (the
    // app in the background) the picture is drawn as it stands.
    void drawFrame();
    // Queued for the next frame, from any thread.
    void queue(Input kind, const std::vector<TouchPoint>& points);

    engine::GlesRenderer& renderer() { return _gles; }

private:
    GlView() = default;
    void deliver();
    void draw();

    std::mutex _mutex;
    std::vector<std::pair<Input, std::vector<TouchPoint>>> _pending;
    std::map<int, engine::RefPtr<engine::Touch>> _touches;
    engine::GlesRenderer _gles;
    engine::Canvas _sizeOnly;
    std::unique_ptr<engine::Renderer> _walk;
    int _width = 0;
    int _height = 0;
};
