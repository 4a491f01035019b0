// The class of a scene as the app's scenes name themselves ("LoadingScene",
// "MenuScene", "GameScene", "Scene" for any other), "" for none: what the
// tools and test hooks report as the scene on screen.
#pragma once

namespace engine {
class Scene;
}

const char* sceneClassName(engine::Scene* scene);
