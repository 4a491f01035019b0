// The phone button of the head-up display: the way to the lucky wheel, with
// a phone that slides aside, shows a piece and comes back every few seconds.
#include "board/GameScene.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/nodes/ClippingNode.h"
#include "engine/nodes/DrawNode.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/Button.h"
#include "level/PromotionName.h"
#include "player/AssistantUtils.h"
#include "services/LocalLanguage.h"
#include "ui/SpinLayer.h"

namespace {

using engine::Vec2;

const engine::Size kButtonSize(150.f, 180.f);
// The phone's pieces: where they stand and how large before the loop moves them.
const Vec2 kPhoneAt(0.f, -22.f);
// Starts 14.5 units left of the phone's x, and the loop's first move of +14.5 brings the piece to
// x = 0.
const Vec2 kPieceAt(-14.5f, -22.f);
constexpr float kPhoneScale = 0.38f;

}  // namespace

// Builds the still parts first, then two clipped areas, the window with phone and piece and the
// slot with the prize, and finally one endless action that moves all three. The position is in
// scene coordinates, since the button is added to the scene itself.
void GameScene::buildPhoneButton(const Vec2& position) {
    engine::Button* button = engine::Button::create();
    button->setContentSize(kButtonSize);
    const Vec2 middle(kButtonSize.width / 2, kButtonSize.height / 2);

    engine::Sprite* face = engine::Sprite::createWithSpriteFrameName("game-phone-bg.png");
    face->setScale(0.9f);
    face->setPosition(middle);
    button->addChild(face);
    engine::Label* name =
        engine::Label::createWithBMFont("word1.fnt", VeskoLibrary::LocalLanguage::localizedString("SpinPhone"));
    name->setBMFontSize(30.f);
    name->setPosition(middle.x, kButtonSize.height - 48.f);
    // Must follow the name's setPosition, because the dark band copies the label's position when
    // it is added.
    level_hud::addPromotionName(button, name);

    engine::ClippingNode* window = engine::ClippingNode::create(engine::Sprite::createWithSpriteFrameName("game-phone-mask.png"));
    window->setAlphaThreshold(0.1f);
    // The loop fades the window node, and only with cascading does that opacity reach the phone
    // and the piece inside it.
    window->setCascadeOpacityEnabled(true);
    window->setPosition(middle.x, middle.y + 39.f);
    button->addChild(window);
    engine::Sprite* phone = engine::Sprite::createWithSpriteFrameName("game-phone-1.png");
    phone->setScale(kPhoneScale);
    phone->setPosition(kPhoneAt);
    window->addChild(phone);
    engine::Sprite* piece = engine::Sprite::createWithSpriteFrameName("game-phone-2.png");
    // Scaling works around the anchor, so the piece grows about a point roughly a third of the way
    // in from its left edge.
    piece->setAnchorPoint(Vec2(0.337f, 0.5f));
    piece->setScale(kPhoneScale);
    piece->setPosition(kPieceAt);
    window->addChild(piece);

    // A rectangle 148 x 188 hanging 9 units below the top, over which the prize slides up.
    engine::DrawNode* frame = engine::DrawNode::create();
    frame->drawSolidRect(Vec2(0.f, -188.f), Vec2(148.f, 0.f), engine::Color4F(1.f, 1.f, 1.f, 1.f));
    engine::ClippingNode* slot = engine::ClippingNode::create(frame);
    // The rectangle is drawn downwards from the slot's origin, so this point is its top edge: y
    // runs from 171 down to 171 - 188 = -17, a little below the button.
    slot->setPosition(1.f, kButtonSize.height - 9.f);
    button->addChild(slot);
    engine::Sprite* prize = engine::Sprite::createWithSpriteFrameName("game-phone-3.png");
    prize->setPosition(74.f, -94.f);
    slot->addChild(prize);

    using namespace engine;
    // One action on the button drives several nodes, hence the TargetedAction wrappers. A round
    // lasts 8 seconds: 0.6 for the phone and piece, 0.2 of waiting, 0.1 for the piece to swell and
    // vanish, 0.6 for the prize, 0.5 to fade back in and 6 at rest.
    ActionInterval* round = Sequence::create(
        Spawn::create(TargetedAction::create(phone, Sequence::create(MoveBy::create(0.2f, Vec2(-15.f, 0.f)), Hide::create())),
                      TargetedAction::create(piece, Sequence::create(MoveBy::create(0.2f, Vec2(14.5f, 0.f)),
                                                                      Spawn::create(MoveBy::create(0.4f, Vec2(0.f, -81.f)),
                                                                                    ScaleTo::create(0.4f, 0.97f))))),
        DelayTime::create(0.2f),
        TargetedAction::create(piece, Spawn::create(ScaleTo::create(0.1f, 2.f), FadeOut::create(0.1f))),
        TargetedAction::create(prize, Sequence::create(MoveBy::create(0.2f, Vec2(0.f, 134.f)), DelayTime::create(0.3f),
                                                       MoveBy::create(0.1f, Vec2(0.f, -134.f)))),
        CallFunc::create([window, phone, piece] {
            // The moves are relative, so without this reset the phone and piece would drift
            // further each round. The window goes transparent first and the fade-in then reveals
            // both at their starting places. The prize needs no reset, as its +134 and -134 cancel
            // out. The captured pointers stay valid because the nodes are descendants of the
            // button that runs the loop.
            window->setOpacity(0);
            phone->setVisible(true);
            phone->setPosition(kPhoneAt);
            piece->setScale(kPhoneScale);
            piece->setPosition(kPieceAt);
            piece->setOpacity(255);
        }),
        TargetedAction::create(window, FadeIn::create(0.5f)), DelayTime::create(6.f));
    button->runAction(RepeatForever::create(round));

    button->setPosition(position);
    sceneButtons.bind(button, "spinBtnTouchUpInside",
                      [this](Ref* sender, int event) { spinBtnTouchUpInside(sender, event); });
    addChild(button);
    hud.phoneButton = button;
}

// A tap after the level's end does nothing, not even the click. Otherwise the wheel opens as a
// child of this scene.
void GameScene::spinBtnTouchUpInside(engine::Ref*, int) {
    if (flow.levelEnded) return;
    AssistantUtils::playClickSound();
    if (SpinLayer* spin = SpinLayer::create()) addChild(spin);
}
