// The in-level red envelope: offered at a hand-over, it floats on the board
// until it is tapped (or the targets are reached).
#include <limits>
#include <random>
#include <vector>

#include "board/GameScene.h"
#include "element/GameElement.h"
#include "engine/actions/ActionInterval.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/Button.h"
#include "player/AssistantUtils.h"
#include "services/VideoAds.h"
#include "ui/HongBaoLayers.h"

namespace {

// Decides at a hand-over whether the player gets a red envelope, and either opens the newcomer's
// dialog at once or floats an animated button over a randomly chosen fish. A placed button is
// recorded in hud.envelopeButton, which guards against a second one, and in flow.envelopeOffered,
// which makes later offers return at once. The tap handler opens a dialog, removes the button and
// clears the pointer, but leaves the flag set.
constexpr int kEnvelopeOrder = 8;
// Moves of the level that must be used before an envelope floats onto the board.
constexpr int kMovesBeforeEnvelope = 4;

engine::FiniteTimeAction* scaleTo(float seconds, float sx, float sy) { return engine::ScaleTo::create(seconds, sx, sy); }

}  // namespace

void GameScene::offerEnvelope() {
    if (flow.envelopeOffered || !AssistantUtils::canGameHongBaoFunc()) return;
    // Without a ready video there is no offer this time; the load is started and the flag stays
    // unset, so a later hand-over can try again.
    if (!VeskoLibrary::VideoAds::isReady()) {
        VeskoLibrary::VideoAds::load();
        return;
    }
    // A total of zero skips the move count and the coin toss below, and this branch leaves
    // flow.envelopeOffered unset.
    if (AssistantUtils::getVisibleTotalHongBao() == 0.f) {
        // The first envelope, at every hand-over until it is taken; one at a time.
        for (PopupLayer* open : PopupLayer::openDialogs(this))
            if (dynamic_cast<NewbieHongBaoLayer*>(open) != nullptr) return;
        if (NewbieHongBaoLayer* first = NewbieHongBaoLayer::create()) addChild(first);
        return;
    }
    // With 20 initial moves, 17 left still returns (17 > 16), while 16 left, four used, goes on.
    if (flow.steps > flow.initialSteps - kMovesBeforeEnvelope) return;
    // The draw lies from 0 up to but not including 1, so about half of the offers that get this
    // far stop here. It also advances the board's own generator.
    if (std::generate_canonical<double, std::numeric_limits<double>::digits>(board.random) >= 0.5) return;
    std::vector<int> fishCells;
    for (const Block& block : board.blocks)
        if (block.enabled && block.element != nullptr && isFishElement(block.element->getElementType()))
            fishCells.push_back(block.index);
    if (fishCells.empty()) return;
    // The empty list has to be ruled out first, as the upper bound would otherwise be -1.
    placeEnvelopeButton(fishCells[static_cast<std::size_t>(randomInt(0, static_cast<int>(fishCells.size()) - 1))]);
}

void GameScene::placeEnvelopeButton(int cell) {
    // hud.envelopeButton holds one button, so a second would overwrite the pointer to the first
    // and leave that one on the board.
    if (hud.envelopeButton != nullptr || cell < 0 || cell >= static_cast<int>(board.blocks.size())) return;
    engine::Button* button = engine::Button::create();
    engine::Sprite* bubble = engine::Sprite::createWithSpriteFrameName("game-red-bubble.png");
    engine::Sprite* envelope = engine::Sprite::createWithSpriteFrameName("game-red.png");
    button->setContentSize(bubble->getContentSize());
    const engine::Vec2 middle(bubble->getContentSize().width / 2, bubble->getContentSize().height / 2);
    bubble->setPosition(middle);
    envelope->setPosition(middle);
    button->addChild(bubble);
    button->addChild(envelope);
    button->setPosition(board.blocks[cell].position);
    // Starting from zero lets the first scale action grow the button out of nothing.
    button->setScale(0.f);
    sceneButtons.bind(button, "hongbaoBtnTouchUpInside",
                      [this](engine::Ref* sender, int event) { hongbaoBtnTouchUpInside(sender, event); });
    layers.elementLayer->addChild(button, kEnvelopeOrder);

    // Arrival: it pops up, squashes while the envelope swings, then idles.
    auto* squash = engine::Repeat::create(
        engine::Sequence::create(scaleTo(0.2f, 1.2f, 0.8f), scaleTo(0.2f, 0.8f, 1.2f)), 3);
    // Arrival takes 2.0 s: three scales of 0.2 s, three squashes of 0.4 s and a last 0.2 s back to
    // normal size.
    button->runAction(engine::Sequence::create(scaleTo(0.2f, 1.5f, 1.5f), scaleTo(0.2f, 0.6f, 0.6f),
                                               scaleTo(0.2f, 1.f, 1.f), squash, scaleTo(0.2f, 1.f, 1.f)));
    auto* swingIdle = engine::RepeatForever::create(engine::Sequence::create(
        engine::Repeat::create(engine::Sequence::create(engine::RotateTo::create(0.1f, -10.f),
                                                        engine::RotateTo::create(0.2f, 10.f),
                                                        engine::RotateTo::create(0.1f, 0.f)),
                               2),
        engine::DelayTime::create(0.8f)));
    // The 0.6 s wait covers the button's three opening scales, so the swing starts with the
    // squash; its 1.4 s then end together with the arrival.
    envelope->runAction(engine::Sequence::create(
        engine::DelayTime::create(0.6f), engine::RotateTo::create(0.2f, -15.f), engine::RotateTo::create(0.4f, 15.f),
        engine::RotateTo::create(0.4f, -15.f), engine::RotateTo::create(0.4f, 0.f), swingIdle));
    // The wait of 2.2 s outlasts the 2.0 s arrival, so the bubble's own scaling does not mix with
    // the button's.
    bubble->runAction(engine::Sequence::create(
        engine::DelayTime::create(2.2f),
        engine::RepeatForever::create(engine::Sequence::create(scaleTo(0.4f, 1.05f, 0.9f), scaleTo(0.4f, 0.9f, 1.05f),
                                                               scaleTo(0.4f, 1.f, 1.f),
                                                               engine::DelayTime::create(0.8f)))));
    flow.envelopeOffered = true;
    hud.envelopeButton = button;
}

void GameScene::hongbaoBtnTouchUpInside(engine::Ref* sender, int) {
    if (flow.levelEnded) return;
    AssistantUtils::playClickSound();
    PopupLayer* envelope = nullptr;
    if (AssistantUtils::getVisibleTotalHongBao() != 0.f) {
        envelope = InGameHongBaoLayer::create();
    } else {
        envelope = NewbieHongBaoLayer::create();
    }
    if (envelope != nullptr) addChild(envelope);
    // The envelope goes either way.
    auto* tapped = dynamic_cast<engine::Node*>(sender);
    // A sender that is not a node falls back to the stored button.
    if (tapped == nullptr) tapped = hud.envelopeButton;
    if (tapped != nullptr) {
        // The binding is undone before the removal, while the button is still held by its parent.
        if (auto* control = dynamic_cast<engine::Control*>(tapped)) sceneButtons.unbind(control);
        tapped->removeFromParent();
    }
    // Just the addresses are compared here, since the node may be gone after its removal.
    if (tapped == hud.envelopeButton) hud.envelopeButton = nullptr;
}
