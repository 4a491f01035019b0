// A headless OpenGL ES 2 context for tests: Mesa's EGL on its surfaceless
// platform (no display needed), with a pbuffer surface of the frame's size,
// current on the calling thread while the object lives. The config asks for
// the context attributes the platform is given.
#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <string>

#include "engine/render/gles/ContextAttributes.h"

namespace testsupport {

// Builds the context in the order EGL demands: display, config, surface, context, then making it
// current. The first step that fails records its name and error code and leaves the constructor
// without throwing, so a test must look at ok() before drawing and can print error(). The
// destructor still runs after such a failure and releases only what was created. The bit counts
// describe the config actually chosen, which may differ from the requested one.
class EglContext {
public:
    EglContext(int width, int height, const engine::ContextAttributes& bits) {
        // An extension entry point is looked up at run time, and a null result ends the setup
        // here.
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay) { fail("no eglGetPlatformDisplayEXT"); return; }
        _display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (_display == EGL_NO_DISPLAY || !eglInitialize(_display, nullptr, nullptr)) { fail("eglInitialize"); return; }
        if (!eglBindAPI(EGL_OPENGL_ES_API)) { fail("eglBindAPI"); return; }
        // Attribute and value pairs, closed by EGL_NONE. The colour, depth and stencil sizes are
        // minimums: asking for 16 depth bits may give 24, hence the queries below.
        const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                 EGL_RED_SIZE, bits.red, EGL_GREEN_SIZE, bits.green, EGL_BLUE_SIZE, bits.blue,
                                 EGL_ALPHA_SIZE, bits.alpha, EGL_DEPTH_SIZE, bits.depth, EGL_STENCIL_SIZE,
                                 bits.stencil, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        // The call can succeed with no match, so count is tested too.
        if (!eglChooseConfig(_display, wanted, &config, 1, &count) || count < 1) { fail("no such config"); return; }
        eglGetConfigAttrib(_display, config, EGL_STENCIL_SIZE, &_stencilBits);
        eglGetConfigAttrib(_display, config, EGL_DEPTH_SIZE, &_depthBits);
        eglGetConfigAttrib(_display, config, EGL_ALPHA_SIZE, &_alphaBits);
        const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        _surface = eglCreatePbufferSurface(_display, config, size);
        if (_surface == EGL_NO_SURFACE) { fail("eglCreatePbufferSurface"); return; }
        // Without this attribute EGL would create an ES 1 context.
        const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        _context = eglCreateContext(_display, config, EGL_NO_CONTEXT, version);
        if (_context == EGL_NO_CONTEXT) { fail("eglCreateContext"); return; }
        if (!eglMakeCurrent(_display, _surface, _surface, _context)) { fail("eglMakeCurrent"); return; }
        _ok = true;
    }
    ~EglContext() {
        if (_display == EGL_NO_DISPLAY) return;
        // A context that is still current is only marked for deletion, so it is released from the
        // thread before being destroyed.
        eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (_context != EGL_NO_CONTEXT) eglDestroyContext(_display, _context);
        if (_surface != EGL_NO_SURFACE) eglDestroySurface(_display, _surface);
    }
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    bool ok() const { return _ok; }
    const std::string& error() const { return _error; }
    int stencilBits() const { return _stencilBits; }
    int depthBits() const { return _depthBits; }
    int alphaBits() const { return _alphaBits; }

private:
    // Must directly follow the failing call, because eglGetError reports the latest EGL call on
    // this thread and resets the code. It prints in decimal: EGL_BAD_MATCH, 0x3009, appears as
    // 12297.
    void fail(const std::string& what) { _error = what + " failed (EGL error " + std::to_string(eglGetError()) + ")"; }

    EGLDisplay _display = EGL_NO_DISPLAY;
    EGLSurface _surface = EGL_NO_SURFACE;
    EGLContext _context = EGL_NO_CONTEXT;
    EGLint _stencilBits = 0, _depthBits = 0, _alphaBits = 0;
    bool _ok = false;
    std::string _error;
};

}  // namespace testsupport
