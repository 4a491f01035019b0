/*
 * Builds the row of stars and turns touches on it into a rating, which the rate button then acts
 * on. The touch listener converts each touch to the row's own space and hands its x to
 * refreshStars, which keeps _rating and the star colours in step. The rating outlasts the touch,
 * so lifting the finger keeps the choice. Both ways of closing without five stars pass through the
 * closeBtnTouchUpInside override.
 */
#include "ui/NeedRateLayer.h"

#include <cmath>

#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/events/Touch.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/ui/Button.h"
#include "player/AssistantUtils.h"
#include "services/AdUtils.h"
#include "services/CommonUtils.h"
#include "services/LocalLanguage.h"

namespace {

constexpr int kStars = 5;
const engine::Color3B kGrey(122, 126, 153);
const engine::Color3B kGold(252, 194, 20);

}  // namespace

bool NeedRateLayer::init() {
    if (!PopupLayer::init()) return false;
    const engine::Size size = getContentSize();
    const float x = size.width / 2;
    const float centreY = size.height / 2 + VeskoLibrary::AdUtils::bannerHeight() / 2;
    using VeskoLibrary::LocalLanguage;

    engine::Button* close = createSpriteButton("common-close.png");
    close->setPosition(size.width - 150.f,
                       size.height - 150.f - VeskoLibrary::CommonUtils::fullScreenMarginTopCompact());
    bindButton(close, "closeBtnTouchUpInside",
               [this](engine::Ref* sender, int event) { closeBtnTouchUpInside(sender, event); });
    addChild(close);

    engine::Label* title = createLabel("word1.fnt", LocalLanguage::localizedString("RateTitle"), 60.f);
    title->setPosition(x, centreY + 230.f);
    addChild(title);

    _row = engine::Node::create();
    for (int i = 0; i < kStars; ++i) {
        engine::Sprite* star = engine::Sprite::createWithSpriteFrameName("window-rate-star.png");
        star->setColor(kGrey);
        // One star's width plus a gap of 30 is the pitch for the whole row; it must be set before
        // the row is sized and the stars are placed.
        if (i == 0) _starPitch = star->getContentSize().width + 30.f;
        _stars.push_back(star);
    }
    const float rowHeight = _stars.front()->getContentSize().height;
    _row->setContentSize(engine::Size(kStars * _starPitch, rowHeight));
    for (int i = 0; i < kStars; ++i) {
        // Each star stands in the middle of its own pitch-wide cell: with a pitch of 150 the row
        // is 750 wide and the centres are at 75, 225, 375, 525 and 675.
        _stars[i]->setPosition(_starPitch / 2 + i * _starPitch, rowHeight / 2);
        _row->addChild(_stars[i]);
    }
    _row->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    _row->setPosition(x, centreY);
    addChild(_row);

    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](engine::Touch* touch, engine::Event*) {
        const engine::Vec2 local = _row->convertToNodeSpace(touch->getLocation());
        // Returning false leaves a touch outside the row to other listeners, and no moves of it
        // arrive here.
        if (!insideRow(local)) return false;
        refreshStars(local.x);
        return true;
    };
    listener->onTouchMoved = [this](engine::Touch* touch, engine::Event*) {
        const engine::Vec2 delta = touch->getDelta();
        if (delta.x == 0.f && delta.y == 0.f) return;
        const engine::Vec2 local = _row->convertToNodeSpace(touch->getLocation());
        // Sliding off the row passes 0, which turns all stars off; sliding back in during the same
        // touch lights them again.
        refreshStars(insideRow(local) ? local.x : 0.f);
    };
    // A cancelled touch clears the rating, unlike a normal release, which has no handler here.
    listener->onTouchCancelled = [this](engine::Touch*, engine::Event*) { refreshStars(0.f); };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, _row);

    engine::Button* rate = bindButton(createTextButton("RateBtn", 80.f), "rateBtnTouchUpInside",
                                      [this](engine::Ref* sender, int event) { rateBtnTouchUpInside(sender, event); });
    rate->setPosition(x, centreY - 280.f);
    addChild(rate);
    return true;
}

// The edges count as inside. The right edge still gives five stars, as 750 / 150 is exactly 5, so
// the rating stays within 0 to 5.
bool NeedRateLayer::insideRow(const engine::Vec2& local) const {
    const engine::Size size = _row->getContentSize();
    return local.x >= 0.f && local.y >= 0.f && local.x <= size.width && local.y <= size.height;
}

// With a pitch of 150, x = 310 gives ceil(2.07) = 3 stars and x = 300 gives 2; x = 0 gives none.
// An unchanged count returns early, so small moves within a cell recolour nothing.
void NeedRateLayer::refreshStars(float x) {
    const int lit = static_cast<int>(std::ceil(x / _starPitch));
    if (lit == _rating) return;
    _rating = lit;
    for (int i = 0; i < kStars; ++i) _stars[i]->setColor(i < lit ? kGold : kGrey);
}

void NeedRateLayer::closeBtnTouchUpInside(engine::Ref* sender, int event) {
    VeskoLibrary::CommonUtils::rateIGVersion();
    PopupLayer::closeBtnTouchUpInside(sender, event);
}

void NeedRateLayer::rateBtnTouchUpInside(engine::Ref* sender, int event) {
    if (_rating == kStars) {
        VeskoLibrary::CommonUtils::rate();
        // Calls the base class directly, so that rateIGVersion in the override is not run on top
        // of rate.
        PopupLayer::closeBtnTouchUpInside(sender, event);
    } else if (_rating > 0) {
        closeBtnTouchUpInside(sender, event);
    } else {
        AssistantUtils::showMsg(VeskoLibrary::LocalLanguage::localizedString("RateTips"), 1.5f);
    }
}
