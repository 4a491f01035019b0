// The invite-rewards button below the moves label: an envelope that shakes and
// pulses now and then over falling coins, and the way into the invite flow.
#include <vector>

#include "board/GameScene.h"
#include "engine/actions/ActionInterval.h"
#include "engine/nodes/ClippingNode.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/ui/Button.h"
#include "level/PromotionName.h"
#include "player/AssistantUtils.h"
#include "services/LocalLanguage.h"

namespace {

using VeskoLibrary::LocalLanguage;

// Assembles the invite button from a face, a title and a clipped window in which the envelope
// moves in front of the coins, and opens the invite flow when it is tapped. The display's set-up
// calls the builder while invites are allowed and then measures the finished button to place the
// target icons. The button and its envelope are kept in hud.
const engine::Size kInviteButtonSize(150.f, 180.f);

// Forever: 4 s still, two shakes, three pulses, 1.2 s still.
engine::Action* attentionLoop() {
    // One round lasts 8 s: 4 + 2 x 0.8 + 3 x 0.4 + 1.2. Shakes end at 0 degrees and pulses at
    // scale 1, so the next round starts from rest.
    std::vector<engine::FiniteTimeAction*> steps;
    steps.push_back(engine::DelayTime::create(4.f));
    for (int shake = 0; shake < 2; ++shake) {
        steps.push_back(engine::RotateTo::create(0.2f, -30.f));
        // This turn covers 60 degrees, twice the first one, so it gets twice the time and the
        // speed stays even.
        steps.push_back(engine::RotateTo::create(0.4f, 30.f));
        steps.push_back(engine::RotateTo::create(0.2f, 0.f));
    }
    for (int pulse = 0; pulse < 3; ++pulse) {
        steps.push_back(engine::ScaleTo::create(0.2f, 1.25f));
        steps.push_back(engine::ScaleTo::create(0.2f, 1.f));
    }
    steps.push_back(engine::DelayTime::create(1.2f));
    return engine::RepeatForever::create(engine::Sequence::create(steps));
}

}  // namespace

void GameScene::buildInviteButton(const engine::Vec2& position) {
    engine::Button* button = engine::Button::create();
    button->setContentSize(kInviteButtonSize);
    const engine::Vec2 middle(kInviteButtonSize.width / 2, kInviteButtonSize.height / 2);
    engine::Sprite* face = engine::Sprite::createWithSpriteFrameName("game-red-bg.png");
    face->setScale(0.9f);
    face->setPosition(middle);
    button->addChild(face);

    engine::Label* title = engine::Label::createWithBMFont("word1.fnt", LocalLanguage::localizedString("InviteRewards"));
    title->setBMFontSize(30.f);
    title->setPosition(middle.x, kInviteButtonSize.height - 48.f);
    level_hud::addPromotionName(button, title);

    engine::ClippingNode* clip = engine::ClippingNode::create(engine::Sprite::createWithSpriteFrameName("game-phone-mask.png"));
    // Mask pixels with an alpha of 0.1 or less cut away what lies behind them.
    clip->setAlphaThreshold(0.1f);
    // The middle is (75, 90), which puts the clip at (75, 129); the coins and the envelope are
    // placed relative to that point.
    clip->setPosition(middle.x, middle.y + 39.f);
    button->addChild(clip);
    // The coins are optional: if the particle system cannot be created, the button is built
    // without them.
    if (engine::ParticleSystem* coins = engine::ParticleSystem::create("red-coin.plist")) {
        coins->setPosition(0.f, -13.f);
        clip->addChild(coins);
    }
    engine::Sprite* envelope = engine::Sprite::createWithSpriteFrameName("game-red-1.png");
    // The envelope turns and scales about this anchor, a little below its centre.
    envelope->setAnchorPoint(engine::Vec2(0.5f, 0.4f));
    envelope->setPosition(0.f, -23.f);
    engine::Label* prize =
        engine::Label::createWithBMFont("word1.fnt", LocalLanguage::localizedFormat("CashMoneyWithUnit", 100.0));
    prize->setBMFontSize(30.f);
    prize->setColor(engine::Color3B(197, 23, 26));
    prize->setPosition(envelope->getContentSize().width / 2, envelope->getContentSize().height / 2 + 27.f);
    // As a child of the envelope, the prize text shakes and pulses along with it.
    envelope->addChild(prize);
    clip->addChild(envelope);
    envelope->runAction(attentionLoop());
    hud.inviteEnvelope = envelope;

    button->setPosition(position);
    sceneButtons.bind(button, "inviteBtnTouchUpInside",
                      [this](engine::Ref* sender, int event) { inviteBtnTouchUpInside(sender, event); });
    addChild(button);
    // buildHeadUpDisplay reads this button's bounding box as soon as the method returns, so
    // position and pointer must be set by then.
    hud.inviteButton = button;
}

void GameScene::inviteBtnTouchUpInside(engine::Ref*, int) {
    // After the level has ended a tap does nothing, not even the click sound.
    if (flow.levelEnded) return;
    AssistantUtils::playClickSound();
    AssistantUtils::showInvite(this, nullptr, nullptr);
}
