// The first scene: the launch picture with the "Loading" line and its dots,
// while the game asks its server which money features are on. The answer (or
// its failure) leads into the player's level, or to the menu when every money
// feature is off.
#pragma once

#include <string>

#include "engine/scene/Scene.h"

namespace engine {
class Label;
}

class LoadingScene : public engine::Scene {
public:
    static constexpr const char* kLabelRefreshKey = "LoadingLabelRefresh";
    static constexpr float kLabelRefreshInterval = 0.5f;
    static constexpr int kStatusTimeout = 5;

    static LoadingScene* create() { return engine::createWithInit<LoadingScene>(); }
    bool init() override;
    // Sends the "status" request.
    void onEnterTransitionDidFinish() override;

    // What the reply (or its failure) leads to; only the first one counts.
    void onStatusReply(bool ok, const std::string& body);
    // The level the game opens: the player's level, at most the last one.
    static int startLevel();

    engine::Label* loadingLabel() const { return _label; }

private:
    engine::Label* _label = nullptr;
    int _dots = 0;
    bool _replied = false;
};
