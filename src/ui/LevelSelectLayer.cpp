/*
 * Builds a paged grid of level tiles with two arrows and a page label, and turns touches on them
 * into page steps or a level start. Levels are indexed from 0 in the code and numbered from 1 on
 * screen. The pages are built once, in ascending order, and their tiles are kept in one flat list
 * indexed by level. A held arrow carries its own state: a timer under kAutoDoKey does the
 * stepping, and the arrow's name tells the release whether that timer has fired. Events of the
 * page view rewrite the label.
 */
#include "ui/LevelSelectLayer.h"

#include <cstdio>

#include "engine/actions/ActionInterval.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"
#include "engine/ui/Button.h"
#include "engine/ui/PageView.h"
#include "player/AssistantUtils.h"
#include "services/LocalLanguage.h"
#include "ui/SettingLayer.h"
#include "ui/StartLayer.h"

namespace {

const engine::Size kBoxSize(1000.f, 1356.f);
constexpr float kBoxY = 1136.f;
constexpr float kArrowY = 135.f;
constexpr float kArrowSpread = 250.f;
// Centred in the 1000 wide box, the page view leaves 63 free on each side; from y 249 it reaches
// up to 1143.
const engine::Size kPageSize(874.f, 894.f);
constexpr float kPageMargin = 100.f;
constexpr float kPageY = 249.f;
// Seconds. A press released inside the arrow before the first delay is over counts as a tap; one
// held for 1.25 s steps at about 1.0, 1.1 and 1.2 s.
constexpr float kFirstRepeat = 1.0f;
constexpr float kRepeatInterval = 0.1f;
constexpr float kPressedScale = 0.95f;

// The touch is converted into the node's own space, so the node's position and scale, and those of
// its parents, count in the test.
bool touchInside(const engine::Node* node, const engine::Touch* touch) {
    const engine::Vec2 p = node->convertToNodeSpace(touch->getLocation());
    return engine::Rect(engine::Vec2::ZERO, node->getContentSize()).containsPoint(p);
}

}  // namespace

LevelSelectLayer* LevelSelectLayer::create() { return create(AssistantUtils::getMaxLevel()); }

LevelSelectLayer* LevelSelectLayer::create(int levelCount) {
    return engine::createWithInit<LevelSelectLayer>(levelCount);
}

// The order matters: the box must exist before the arrows, which are added to it, and the page
// view before the pages, whose tiles capture its pointer. The label must exist before the first
// refresh.
bool LevelSelectLayer::init(int levelCount) {
    if (!PopupLayer::init()) return false;
    const engine::Size size = getContentSize();
    engine::Button* back = buildFullScreenWindow(
        "closeBtnTouchUpInside", [this](engine::Ref* sender, int event) { closeBtnTouchUpInside(sender, event); });
    const float titleY = back->getPositionY();

    engine::Label* title =
        createLabel("word1.fnt", VeskoLibrary::LocalLanguage::localizedString("LevelSelect"), 72.f);
    title->setPosition(size.width / 2, titleY);
    addChild(title);

    engine::Button* setting = createSpriteButton("game-setting.png");
    setting->setZoomScale(1.05f);
    setting->setPosition(size.width - 82.f, titleY);
    bindButton(setting, "settingBtnTouchUpInside",
               [this](engine::Ref* sender, int event) { settingBtnTouchUpInside(sender, event); });
    addChild(setting);

    engine::Scale9Sprite* box = engine::Scale9Sprite::createWithSpriteFrameName(
        "window-level-box.png", engine::Rect(149.5f, 149.5f, 1.f, 1.f));
    box->setPreferredSize(kBoxSize);
    box->setPosition(size.width / 2, kBoxY);
    addChild(box);
    _levelBox = box;

    engine::Sprite* mascot = engine::Sprite::createWithSpriteFrameName("window-course-mascot.png");
    mascot->setPosition(kBoxSize.width / 2, kBoxSize.height);
    box->addChild(mascot);

    _previous = buildArrow("window-level-arrow1.png", 0, kBoxSize.width / 2 - kArrowSpread, "preBtnTouchUpInside",
                           &LevelSelectLayer::preBtnTouchUpInside);
    _next = buildArrow("window-level-arrow2.png", 1, kBoxSize.width / 2 + kArrowSpread, "nextBtnTouchUpInside",
                       &LevelSelectLayer::nextBtnTouchUpInside);

    _pageLabel = createLabel("word1.fnt", "1 - 9", 60.f);
    _pageLabel->setPosition(kBoxSize.width / 2, kArrowY);
    box->addChild(_pageLabel);

    _pageView = engine::PageView::create();
    _pageView->setContentSize(kPageSize);
    _pageView->setItemsMargin(kPageMargin);
    _pageView->setPosition((kBoxSize.width - kPageSize.width) / 2, kPageY);
    box->addChild(_pageView);

    const int reached = AssistantUtils::getNowLevel();
    // Rounds up, so a partly filled page counts: 20 levels give 28 / 9 = 3 pages, 18 give 26 / 9 =
    // 2, and 0 give none.
    const int pages = (levelCount + kLevelsPerPage - 1) / kLevelsPerPage;
    for (int page = 0; page < pages; ++page) _pageView->addPage(buildPage(page, levelCount, reached));
    _pageView->addEventListener([this](engine::Ref*, engine::PageView::EventType) { refreshPageLabel(); });

    // The same division that spreads the levels over pages: level index 13 lies on page 1, the
    // second one. The label is refreshed directly afterwards, so it is right without waiting for a
    // page event.
    _pageView->setCurrentPageIndex(AssistantUtils::lastPlayLevel() / kLevelsPerPage);
    refreshPageLabel();
    return true;
}

// An arrow is wired twice: press, cancel and release outside drive the repeat timer, while a
// release inside goes through bindButton to the given member function. The tag must be 0 for the
// backward arrow, since the press handler takes its direction from it.
engine::Button* LevelSelectLayer::buildArrow(const char* picture, int tag, float x, const std::string& name,
                                             void (LevelSelectLayer::*upInside)(engine::Ref*, int)) {
    engine::Button* arrow = engine::Button::create(picture);
    arrow->setZoomScale(1.05f);
    arrow->setTag(tag);
    arrow->setPosition(x, kArrowY);
    arrow->addTargetWithActionForControlEvents(
        [this](engine::Ref* sender, engine::Control::EventType event) {
            // Only three events are registered, so the last branch is the release outside.
            if (event == engine::Control::TOUCH_DOWN) preNextBtnTouchDown(sender, event);
            else if (event == engine::Control::TOUCH_CANCEL) preNextBtnTouchCancel(sender, event);
            else preNextBtnTouchUpOutside(sender, event);
        },
        engine::Control::TOUCH_DOWN | engine::Control::TOUCH_CANCEL | engine::Control::TOUCH_UP_OUTSIDE);
    bindButton(arrow, name, [this, upInside](engine::Ref* sender, int event) { (this->*upInside)(sender, event); });
    _levelBox->addChild(arrow);
    return arrow;
}

// Fills the page from left to right and top to bottom. The last page may stay short: with 20
// levels, page 2 gets indices 18 and 19 and then stops.
engine::Node* LevelSelectLayer::buildPage(int page, int levelCount, int reached) {
    engine::Node* layout = engine::Node::create();
    layout->setContentSize(kPageSize);
    for (int slot = 0; slot < kLevelsPerPage; ++slot) {
        const int level = page * kLevelsPerPage + slot;
        if (level >= levelCount) break;
        engine::Node* tile = buildTile(level, reached);
        const engine::Size picture = tile->getContentSize();
        const int column = slot % 3;
        const int row = slot / 3;
        // The outer tiles touch the page's edges and the middle ones are centred. As y grows
        // upwards, row 0 takes the largest y; slot 5 is column 2, row 1, at the right edge at half
        // height.
        const float xs[] = {picture.width / 2, kPageSize.width / 2, kPageSize.width - picture.width / 2};
        const float ys[] = {kPageSize.height - picture.height / 2, kPageSize.height / 2, picture.height / 2};
        tile->setPosition(xs[column], ys[row]);
        layout->addChild(tile);
        // Appending in level order is what lets tile() use the level as the index.
        _tiles.push_back(tile);
    }
    return layout;
}

// Levels up to and including the reached one are open, and the reached one also gets the light. A
// locked tile returns before the listener is made, so it reacts to no touch.
engine::Node* LevelSelectLayer::buildTile(int level, int reached) {
    const bool open = level <= reached;
    engine::Sprite* tile = engine::Sprite::createWithSpriteFrameName(open ? "window-level-2.png" : "window-level-1.png");
    tile->setTag(level);
    const engine::Vec2 centre(tile->getContentSize().width / 2, tile->getContentSize().height / 2);
    if (level == reached) {
        engine::Sprite* light = engine::Sprite::createWithSpriteFrameName("window-level-light.png");
        light->setPosition(centre);
        tile->addChild(light);
    }
    engine::Label* number = engine::Label::createWithBMFont("word6.fnt", std::to_string(level + 1));
    number->setPosition(centre);
    tile->addChild(number);
    if (!open) return tile;

    // The page view sees the touch after the tile: a touch that has become a
    // swipe of the pages opens nothing. Tiles of other pages lie outside the
    // page view and are not touched.
    engine::PageView* pages = _pageView;
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [tile, pages](engine::Touch* touch, engine::Event*) {
        if (!touchInside(tile, touch) || !touchInside(pages, touch)) return false;
        tile->setScale(kPressedScale);
        return true;
    };
    listener->onTouchEnded = [this, tile, pages, level](engine::Touch* touch, engine::Event*) {
        // The scale goes back first, so the release is tested against the full-size tile; at 0.95
        // a touch near the edge that began inside would miss.
        tile->setScale(1.f);
        if (!touchInside(tile, touch) || pages->isDragged()) return;
        AssistantUtils::playClickSound();
        if (StartLayer* start = StartLayer::create(level)) addChild(start);
    };
    // Without this a cancelled touch would leave the tile at its pressed size.
    listener->onTouchCancelled = [tile](engine::Touch*, engine::Event*) { tile->setScale(1.f); };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, tile);
    return tile;
}

engine::Node* LevelSelectLayer::tile(int level) const {
    return level >= 0 && static_cast<std::size_t>(level) < _tiles.size() ? _tiles[static_cast<std::size_t>(level)]
                                                                          : nullptr;
}

// Page 0 reads "1 - 9" and page 2 "19 - 27", however many tiles the page holds. Two ints of up to
// 11 characters, the separator and the terminator need 26 bytes, so the buffer is large enough.
void LevelSelectLayer::refreshPageLabel() {
    const int page = _pageView->getCurrentPageIndex();
    char text[32];
    std::snprintf(text, sizeof text, "%d - %d", kLevelsPerPage * page + 1, kLevelsPerPage * page + kLevelsPerPage);
    _pageLabel->setString(text);
}

// Ends a press inside the arrow. The timer is stopped before the name is looked at, so the repeat
// ends on either path. After a short tap the name is still empty and the page moves once, with the
// click sound.
void LevelSelectLayer::stepPage(engine::Ref* sender, int step) {
    auto* arrow = dynamic_cast<engine::Node*>(sender);
    if (arrow == nullptr) return;
    arrow->unschedule(kAutoDoKey);
    // The held arrow has stepped already: the release adds no step.
    if (!arrow->getName().empty()) return;
    AssistantUtils::playClickSound();
    _pageView->scrollToPage(_pageView->getCurrentPageIndex() + step);
}

void LevelSelectLayer::preBtnTouchUpInside(engine::Ref* sender, int) { stepPage(sender, -1); }

void LevelSelectLayer::nextBtnTouchUpInside(engine::Ref* sender, int) { stepPage(sender, 1); }

void LevelSelectLayer::preNextBtnTouchDown(engine::Ref* sender, int) {
    auto* arrow = dynamic_cast<engine::Node*>(sender);
    if (arrow == nullptr) return;
    // Drops a timer left from an earlier press, so a single one runs per arrow.
    arrow->unschedule(kAutoDoKey);
    const int step = arrow->getTag() == 0 ? -1 : 1;
    arrow->schedule(
        [this, arrow, step](float) {
            // Marks the press as a hold, which the release reads in stepPage. The page index is
            // read anew at each firing, so the steps follow the page view's current page.
            arrow->setName("1");
            _pageView->scrollToPage(_pageView->getCurrentPageIndex() + step);
        },
        kRepeatInterval, engine::REPEAT_FOREVER, kFirstRepeat, kAutoDoKey);
    // Clears the mark of an earlier hold; if it stayed, the release of the next short tap would do
    // nothing.
    arrow->setName("");
}

// Stops the repeat without a step of its own; pages already stepped stay stepped. The name may
// keep its mark, since the next press clears it.
void LevelSelectLayer::preNextBtnTouchCancel(engine::Ref* sender, int) {
    if (auto* arrow = dynamic_cast<engine::Node*>(sender)) arrow->unschedule(kAutoDoKey);
}

void LevelSelectLayer::preNextBtnTouchUpOutside(engine::Ref* sender, int event) { preNextBtnTouchCancel(sender, event); }

void LevelSelectLayer::settingBtnTouchUpInside(engine::Ref*, int) {
    AssistantUtils::playClickSound();
    if (SimpleSettingLayer* settings = SimpleSettingLayer::create()) addChild(settings);
}
