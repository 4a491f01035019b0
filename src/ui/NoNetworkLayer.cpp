/*
 * Fills the window with a gradient, two texts and a retry button, and waits for the network. The
 * button and the custom event both lead to restartWhenOnline, which makes the loading scene with
 * the function handed to create and swaps it in.
 */
#include "ui/NoNetworkLayer.h"

#include <utility>

#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/nodes/Label.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "player/AssistantUtils.h"
#include "services/LocalLanguage.h"

NoNetworkLayer* NoNetworkLayer::create(std::function<engine::Scene*()> makeLoadingScene) {
    return engine::createWithInit<NoNetworkLayer>(std::move(makeLoadingScene));
}

bool NoNetworkLayer::init(std::function<engine::Scene*()> makeLoadingScene) {
    if (!PopupLayer::init()) return false;
    _makeLoadingScene = std::move(makeLoadingScene);
    const engine::Size size = getContentSize();
    const float x = size.width / 2;
    using VeskoLibrary::LocalLanguage;

    // Fully opaque and added first, so it covers what lies behind the window and stays below the
    // texts.
    addChild(engine::LayerGradient::create(engine::Color4B(9, 7, 38, 255), engine::Color4B(29, 27, 49, 255)));

    engine::Label* title = createLabel("word1.fnt", LocalLanguage::localizedString("NoNetworkTitle"), 72.f);
    title->setMaxLineWidth(1020.f);
    // The line width must be set first: it wraps the text, and the height read here is that of the
    // wrapped lines.
    title->setDimensions(1020.f, title->getContentSize().height);
    title->setAlignment(engine::TextHAlignment::LEFT);
    title->setPosition(x, 1680.f);
    addChild(title);

    engine::Label* intro = createLabel("word1.fnt", LocalLanguage::localizedString("NoNetworkIntro"), 60.f);
    intro->setMaxLineWidth(1020.f);
    intro->setDimensions(1020.f, intro->getContentSize().height);
    intro->setAlignment(engine::TextHAlignment::LEFT);
    intro->setOpacity(204);
    // Anchored at its top edge, the text grows downwards from y = 1560 however many lines a
    // translation needs.
    intro->setAnchorPoint(engine::Vec2(0.5f, 1.f));
    intro->setPosition(x, 1560.f);
    addChild(intro);

    engine::Button* retry = bindButton(createTextButton("NoNetworkRetry", 60.f), "retryBtnTouchUpInside",
                                       [this](engine::Ref* sender, int event) { retryBtnTouchUpInside(sender, event); });
    retry->setPosition(x, 900.f);
    addChild(retry);

    auto* listener = engine::EventListenerCustom::create(kNetworkReadyEvent, [this](engine::EventCustom*) {
        restartWhenOnline();
    });
    // Bound to this layer, the listener goes away with it, so the captured pointer is not used
    // after the layer is gone.
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void NoNetworkLayer::retryBtnTouchUpInside(engine::Ref*, int) {
    AssistantUtils::playClickSound();
    restartWhenOnline();
}

void NoNetworkLayer::restartWhenOnline() {
    // Without a network, or with an empty function, nothing happens and the window stays up for
    // another try.
    if (!AssistantUtils::haveNetwork() || !_makeLoadingScene) return;
    // A null scene leaves the running one in place.
    if (engine::Scene* scene = _makeLoadingScene()) engine::Director::getInstance()->replaceScene(scene);
}
