/*
 * Turns a platform's surface, input and frame calls into work for the engine. Input gathers in a
 * locked queue, and drawFrame empties it into the event dispatcher before the director steps, so
 * handlers run on the GL thread. Drawing passes through a renderer whose sink is the GL one; it is
 * skipped until a surface has been created and given a size.
 */
#include "platform/GlView.h"

#include <cstdio>

#include "app/Application.h"
#include "engine/events/EventDispatcher.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/ScreenDrawing.h"
#include "engine/scene/Director.h"

GlView& GlView::instance() {
    static GlView view;
    return view;
}

// An empty path leaves that folder as it was.
void GlView::setFolders(const std::string& content, const std::string& writable) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    if (!content.empty()) files->setContentRoot(content);
    if (!writable.empty()) files->setWritablePath(writable);
}

// The offscreen drawer is detached first and attached again only on success, so a failed start
// leaves none set. The renderer in _walk is made once and outlives a lost context, since its sink
// is the member _gles.
bool GlView::surfaceCreated(std::string* error) {
    // Whatever was made before belonged to a context that is gone.
    engine::RenderTexture::setOffscreenDrawer(nullptr);
    _gles.forgetContext();
    if (!_gles.makeContextObjects(error)) return false;
    engine::RenderTexture::setOffscreenDrawer(&_gles);
    if (!_walk) {
        _walk = std::make_unique<engine::Renderer>(_sizeOnly);
        _walk->setSink(&_gles);
    }
    return true;
}

void GlView::surfaceChanged(int width, int height) {
    if (width <= 0 || height <= 0) return;
    _width = width;
    _height = height;
    engine::Director::getInstance()->setFrameSize(float(width), float(height));
}

void GlView::queue(Input kind, const std::vector<TouchPoint>& points) {
    std::lock_guard lock(_mutex);
    _pending.emplace_back(kind, points);
}

void GlView::deliver() {
    std::vector<std::pair<Input, std::vector<TouchPoint>>> pending;
    {
        // Swapping keeps the lock short and lets handlers run without it. Input queued meanwhile
        // waits for the next frame.
        std::lock_guard lock(_mutex);
        pending.swap(_pending);
    }
    engine::Director* director = engine::Director::getInstance();
    engine::EventDispatcher* events = director->getEventDispatcher();
    using Code = engine::EventTouch::EventCode;
    for (const auto& [kind, points] : pending) {
        if (kind == Input::Back) {
            Application::backPressed();
            continue;
        }
        for (const TouchPoint& p : points) {
            const engine::Vec2 at = director->convertToGL(engine::Vec2(p.x, p.y));
            auto known = _touches.find(p.id);
            if (kind == Input::Began) {
                // A finger that went down again without lifting starts afresh.
                engine::RefPtr<engine::Touch> touch(engine::Touch::create());
                touch->setTouchInfo(p.id, at);
                _touches[p.id] = touch;
                events->dispatchTouchEvent(Code::BEGAN, touch.get());
                continue;
            }
            if (known == _touches.end()) continue;  // a touch that never began here
            // This reference keeps the touch alive through its last dispatch, after the map entry
            // has been erased.
            const engine::RefPtr<engine::Touch> touch = known->second;
            touch->moveTo(at);
            if (kind == Input::Moved) {
                events->dispatchTouchEvent(Code::MOVED, touch.get());
                continue;
            }
            _touches.erase(known);
            events->dispatchTouchEvent(kind == Input::Ended ? Code::ENDED : Code::CANCELLED, touch.get());
        }
    }
}

void GlView::draw() {
    if (!_gles.isReady() || !_walk || _width <= 0 || _height <= 0) return;
    _gles.beginFrame(_width, _height);
    engine::drawScreen(*_walk);
    _gles.endFrame();
}

// Input is delivered even while the director is stopped. When it runs, drawing is handed to it as
// the frame drawer for its main loop.
void GlView::drawFrame() {
    engine::Director* director = engine::Director::getInstance();
    deliver();
    if (!director->isAnimating()) {
        draw();
        return;
    }
    director->setFrameDrawer([this] { draw(); });
    director->mainLoop();
}
