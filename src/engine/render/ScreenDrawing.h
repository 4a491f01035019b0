// What the screen shows, drawn by any renderer: the director's running scene
// over black, fitted to the renderer's target (during a transition the leaving
// scene first, under it).
#pragma once

#include "engine/render/Renderer.h"

namespace engine {

void drawScreen(Renderer& renderer);

}  // namespace engine
