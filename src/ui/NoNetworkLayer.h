// The window shown when the game cannot reach its server at start and the
// device has no network. Its only way out is a retry, which starts the loading
// scene again once the network is back: by the retry button (with the click
// sound) or by the custom event "NetworkReady" (without it).
#pragma once

#include <functional>

#include "ui/PopupLayer.h"

namespace engine {
class Scene;
}

class NoNetworkLayer : public PopupLayer {
public:
    static constexpr const char* kNetworkReadyEvent = "NetworkReady";

    // `makeLoadingScene` makes the scene that replaces the running one on a retry.
    static NoNetworkLayer* create(std::function<engine::Scene*()> makeLoadingScene);
    bool init(std::function<engine::Scene*()> makeLoadingScene);
    std::string dialogClassName() const override { return "NoNetworkLayer"; }

    void retryBtnTouchUpInside(engine::Ref* sender, int event);

private:
    // With a network, the running scene is replaced at once (no transition).
    void restartWhenOnline();

    std::function<engine::Scene*()> _makeLoadingScene;
};
