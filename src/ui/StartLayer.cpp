/*
 * Reads a level's map for its targets and its offered prop, shows both, and starts the level with
 * or without that prop. init must parse the map before it builds anything below the title, because
 * _levelProp decides both the layout and whether the prop box exists. Touching that box swaps two
 * start buttons that share one place: the plain one starts the level directly, the other goes
 * through a rewarded video and grantReward. Both ways meet in startLevel, which replaces the
 * scene.
 */
#include "ui/StartLayer.h"

#include <cstdio>

#include "board/GameScene.h"
#include "board/GameUtils.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/tiled/TMXTiledMap.h"
#include "engine/ui/Button.h"
#include "player/AssistantUtils.h"
#include "props/PropsInfo.h"
#include "services/CommonUtils.h"
#include "services/LocalLanguage.h"
#include "ui/LevelSelectLayer.h"

namespace {

using VeskoLibrary::LocalLanguage;

// With a prop, the target box is centred at 2010 - 201 = 1809 and ends at 1659, which leaves room
// for the prop caption at 1605. Without one, the targets move down 200 units into the free space.
constexpr float kCaptionWithProp = 2010.f;
constexpr float kCaptionWithoutProp = 1810.f;
constexpr float kPropsCaptionY = 1605.f;
constexpr float kBoxBelowCaption = 201.f;
constexpr float kStartButtonY = 1121.f;
constexpr float kTargetSpacing = 170.f;
constexpr float kNativeAdY = 500.f;
const engine::Size kBoxSize(960.f, 300.f);
// Only the single unit in the middle stretches, so the rounded corners keep their shape at any box
// size.
const engine::Rect kBoxInsets(64.5f, 64.5f, 1.f, 1.f);

engine::Scale9Sprite* createBox() {
    engine::Scale9Sprite* box = engine::Scale9Sprite::createWithSpriteFrameName("window-start-box.png", kBoxInsets);
    box->setPreferredSize(kBoxSize);
    // Opacity runs to 255, so this is a faint tint of about 8%.
    box->setOpacity(20);
    return box;
}

engine::Label* createCaption(const std::string& key, float x, float y) {
    engine::Label* caption = PopupLayer::createLabel("word1.fnt", LocalLanguage::localizedString(key), 48.f);
    caption->setOpacity(102);
    caption->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE_LEFT);
    caption->setPosition(x, y);
    return caption;
}

// "LevelIdx" with the level number in place of its placeholder. The text comes
// from a content file, so it is never used as a format string.
std::string levelTitle(int number) {
    std::string text = LocalLanguage::localizedString("LevelIdx");
    const std::size_t at = text.find("%d");
    // A translation without the placeholder is shown as it is, without a number.
    if (at == std::string::npos) return text;
    return text.replace(at, 2, std::to_string(number));
}

}  // namespace

StartLayer::StartLayer() : VideoPopupLayer(kPlacement, "StartGameVideoTips") {}

StartLayer* StartLayer::create(int level) { return engine::createWithInit<StartLayer>(level); }

bool StartLayer::init(int level) {
    _level = level;
    if (!PopupLayer::init()) return false;

    char name[32];
    // Levels count from 0 in code but from 1 in file names and in the title: level 0 reads
    // level_1.tmx.bin.
    std::snprintf(name, sizeof name, "level_%d.tmx.bin", level + 1);
    const std::string text = VeskoLibrary::CommonUtils::getBinFileContents(name);
    // A negative level, a file without content or a map that cannot be parsed makes init fail
    // before any of the window's content is built.
    if (level < 0 || text.empty()) return false;
    engine::TMXTiledMap* map = engine::TMXTiledMap::createWithXML(text, "");
    if (map == nullptr) return false;
    std::map<ElementType, TargetAndRealized> targetTable;
    // Fills the targets and the level's prop; the null arguments are results this screen does not
    // use. A prop value of 0 means that the level offers none.
    GameUtils::analyzeTMXProperties(map, &targetTable, nullptr, nullptr, nullptr, &_levelProp);
    std::vector<std::pair<int, int>> targets;
    // The table is a std::map, so the icons appear in the order of their element types, whatever
    // the order in the map file.
    for (const auto& [type, target] : targetTable) targets.emplace_back(type, target.required);

    const engine::Size size = getContentSize();
    const float x = size.width / 2;

    // Full-screen window: the gradient, the back button and the title.
    buildFullScreenWindow("backBtnTouchUpInside",
                          [this](engine::Ref* sender, int event) { backBtnTouchUpInside(sender, event); });

    engine::Label* title = createLabel("word1.fnt", levelTitle(level + 1), 72.f);
    title->setPosition(x, 2100.f);
    addChild(title);

    buildTargets(targets, _levelProp != 0 ? kCaptionWithProp : kCaptionWithoutProp);
    if (_levelProp != 0) buildPropsChoice();

    _normalStart = bindButton(createTextButton("StartGame", 80.f), "normalStartBtnTouchUpInside",
                              [this](engine::Ref* sender, int event) { normalStartBtnTouchUpInside(sender, event); });
    _normalStart->setPosition(x, kStartButtonY);
    addChild(_normalStart);

    showNativeAdSlot(kNativeAdY);
    return true;
}

void StartLayer::buildTargets(const std::vector<std::pair<int, int>>& targets, float captionY) {
    const float x = getContentSize().width / 2;
    // Half the box width to the left of the centre, so the caption lines up with the box's left
    // edge.
    _targetsCaption = createCaption("LevelTarget", x - 480.f, captionY);
    addChild(_targetsCaption);

    engine::Scale9Sprite* box = createBox();
    box->setPosition(x, captionY - kBoxBelowCaption);
    addChild(box);
    _targetsBox = box;

    const float count = static_cast<float>(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const auto [type, required] = targets[i];
        engine::Sprite* icon =
            engine::Sprite::createWithSpriteFrameName(GameUtils::targetSpriteFrameName(static_cast<ElementType>(type)));
        // Spreads the icons evenly around the middle of the box. Two targets stand at 395 and 565,
        // three at 310, 480 and 650.
        icon->setPosition(kBoxSize.width / 2 + (static_cast<float>(i) - (count - 1.f) / 2.f) * kTargetSpacing,
                          kBoxSize.height / 2);
        engine::Label* number = createLabel("word4.fnt", std::to_string(required), 60.f);
        number->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE_RIGHT);
        const engine::Size iconSize = icon->getContentSize();
        // The number belongs to the icon and is placed by its size, near the lower right corner.
        // Being anchored on the right, longer numbers grow to the left.
        number->setPosition(iconSize.width * 0.95f, iconSize.height * 0.2f);
        icon->addChild(number);
        box->addChild(icon);
        _targetItems.push_back(icon);
    }
}

void StartLayer::buildPropsChoice() {
    const float x = getContentSize().width / 2;
    const auto prop = static_cast<PropsType>(_levelProp);
    addChild(createCaption("LevelProps", x - 480.f, kPropsCaptionY));

    _propsBox = engine::Button::create("window-start-box.png");
    _propsBox->setScale9Enabled(true);
    _propsBox->setCapInsets(kBoxInsets);
    _propsBox->setContentSize(kBoxSize);
    // Only the button's background is faded; fading the button itself could also affect the
    // picture and texts placed on it.
    if (engine::Scale9Sprite* face = _propsBox->getRendererNormal()) face->setOpacity(20);
    // The tag holds the choice: 0 for not chosen, 1 for chosen. selectPropsBtnTouchUpInside reads
    // and flips it.
    _propsBox->setTag(0);
    _propsBox->setPosition(x, kPropsCaptionY - kBoxBelowCaption);
    bindButton(_propsBox, "selectPropsBtnTouchUpInside",
               [this](engine::Ref* sender, int event) { selectPropsBtnTouchUpInside(sender, event); });
    addChild(_propsBox);

    engine::Sprite* picture = engine::Sprite::createWithSpriteFrameName(PropsInfo::getSpriteName(prop, PropsSize::Big));
    picture->setScale(0.5f);
    picture->setPosition(123.f, kBoxSize.height / 2);
    _propsBox->addChild(picture);

    engine::Label* name = createLabel("word5.fnt", PropsInfo::getName(prop), 48.f);
    name->setColor(engine::Color3B(255, 244, 87));
    name->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE_LEFT);
    name->setPosition(250.f, kBoxSize.height / 2 + 48.f);
    _propsBox->addChild(name);

    engine::Label* intro = createLabel("word1.fnt", PropsInfo::getIntro(prop), 48.f);
    // The height is measured while the text is still unbounded. Fixing it together with the width
    // makes SHRINK reduce a long text to fit instead of letting it run out of the box.
    intro->setDimensions(672.f, intro->getContentSize().height);
    intro->setOverflow(engine::Label::Overflow::SHRINK);
    intro->setAlignment(engine::TextHAlignment::LEFT, engine::TextVAlignment::CENTER);
    intro->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE_LEFT);
    intro->setPosition(250.f, kBoxSize.height / 2 - 48.f);
    _propsBox->addChild(intro);

    _checkMark = engine::Sprite::createWithSpriteFrameName("window-start-add.png");
    _checkMark->setPosition(kBoxSize.width - 68.f, kBoxSize.height - 68.f);
    _propsBox->addChild(_checkMark);

    _propsStart = bindButton(createVideoButton("StartGame", 60.f), "propsStartBtnTouchUpInside",
                             [this](engine::Ref* sender, int event) { propsStartBtnTouchUpInside(sender, event); });
    // The same place as the plain start button. It starts hidden to match the tag of 0, and just
    // one of the two is visible at a time.
    _propsStart->setPosition(x, kStartButtonY);
    _propsStart->setVisible(false);
    addChild(_propsStart);
}

void StartLayer::onEnterTransitionDidFinish() {
    VideoPopupLayer::onEnterTransitionDidFinish();
    // The level is recorded only once the screen has fully entered, not when it is created.
    AssistantUtils::setPlayLevel(_level);
}

void StartLayer::startLevel(bool withProp) {
    GameScene* scene = GameScene::create(_level, withProp);
    // If the scene cannot be created, this screen stays up.
    if (scene != nullptr) engine::Director::getInstance()->replaceScene(scene);
}

void StartLayer::normalStartBtnTouchUpInside(engine::Ref*, int) {
    AssistantUtils::playClickSound();
    // The ad is removed before the scene is replaced; the other ways out of this screen do the
    // same.
    cleanUpNativeAd();
    startLevel(false);
}

// Nothing starts here: the level begins in grantReward, so without the reward the player stays on
// this screen with the prop still chosen.
void StartLayer::propsStartBtnTouchUpInside(engine::Ref*, int) { playRewardedVideo(); }

void StartLayer::grantReward() {
    cleanUpNativeAd();
    startLevel(true);
}

void StartLayer::selectPropsBtnTouchUpInside(engine::Ref* sender, int) {
    AssistantUtils::playClickSound();
    auto* box = dynamic_cast<engine::Node*>(sender);
    // The check mark and the video start button are made in the same method, so this test covers
    // both.
    if (box == nullptr || _checkMark == nullptr) return;
    // The state before this touch, so the lines below set the opposite: a box that was chosen gets
    // the add picture and the plain start button back.
    const bool chosen = box->getTag() != 0;
    box->setTag(chosen ? 0 : 1);
    _checkMark->setSpriteFrame(chosen ? "window-start-add.png" : "game-props-selected.png");
    _normalStart->setVisible(chosen);
    _propsStart->setVisible(!chosen);
}

void StartLayer::backBtnTouchUpInside(engine::Ref*, int) {
    AssistantUtils::playClickSound();
    cleanUpNativeAd();
    // The level list opens on top as a child; this window is not closed here.
    if (LevelSelectLayer* levels = LevelSelectLayer::create()) addChild(levels);
}
