/*
 * Runs a prize wheel whose spins are paid for with a rewarded video. A tap goes through
 * getBtnTouchUpInside to the video; a watched video comes back as grantReward, which draws the
 * sector first and then turns the wheel to it, and showResult books pieces or opens an envelope
 * once the wheel has stopped. The odds depend on the pieces already stored. While the wheel turns,
 * busy blocks closing and the spin button is disabled, and _wheelAngle carries the stopping angle
 * over to the next spin.
 */
#include "ui/SpinLayer.h"

#include <cmath>
#include <cstdio>

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/ProgressTimer.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/nodes/Sprite.h"
#include "engine/platform/Seams.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/Button.h"
#include "player/AssistantUtils.h"
#include "services/LocalLanguage.h"
#include "services/NumberTexts.h"
#include "services/audio/VeskoAudioEngine.h"
#include "ui/HongBaoLayers.h"

namespace {

using VeskoLibrary::LocalLanguage;

constexpr uint32_t kModulus = 2147483647u;  // 2^31 - 1
// A state below 2^31 times this stays below 2^47, so the product in drawSector needs 64 bits and
// cannot overflow them.
constexpr uint32_t kMultiplier = 48271u;
constexpr float kSectorDegrees = 60.f;
// Eleven full turns (11 x 360). It has to stay a multiple of 360, so that it drops out of the
// stopping angle and leaves the sector alone to decide it.
constexpr float kTurns = 3960.f;
// Turns the angle of a spin into its duration, so the average speed is the same for every sector.
constexpr float kDegreesPerSecond = 720.f;
constexpr float kLabelRadius = 195.f;
constexpr float kPieceScale = 0.615f;
constexpr float kPieceBeat = 0.2f;
constexpr const char* kPrizeName = "iPhone 11 Pro Max 256GB";

std::string localized(const std::string& key) { return LocalLanguage::localizedString(key); }

std::string piecesText(int pieces) {
    // Sixteen bytes are just enough for the longest int: 11 characters, "/100" and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d/100", pieces);
    return text;
}

}  // namespace

SpinLayer::SpinLayer() : VideoPopupLayer(kPlacement, "SpinVideoTips") {}

SpinLayer* SpinLayer::create() { return engine::createWithInit<SpinLayer>(); }

// ---- the draw ---------------------------------------------------------------------

SpinLayer::Odds SpinLayer::oddsFor(int pieces) {
    // Each line pairs sectors with weights by position, so both lists must have the same length.
    // Weights count only relative to their sum, which need not be 100: in the band up to 98,
    // sector 2 has a chance of 1 in 1000. As pieces add up, the larger awards drop out, first
    // sector 5 and then sector 4.
    if (pieces <= 4) return {{2, 4, 5}, {33.34, 33.33, 33.33}};
    if (pieces <= 19) return {{2, 3, 4, 5}, {35, 60, 4, 1}};
    if (pieces <= 59) return {{2, 3, 4, 5}, {16, 80, 3, 1}};
    if (pieces <= 89) return {{2, 3, 4}, {2, 97, 1}};
    if (pieces <= 98) return {{2, 3}, {1, 999}};
    // From 99 pieces on, only sector 3 is left, and piecesOf gives it no pieces. The band before
    // adds at most one, so no draw leads past 98 + 1 = 99.
    return {{3}, {1}};
}

int SpinLayer::drawSector(int pieces, uint32_t randomValue) {
    const Odds odds = oddsFor(pieces);
    // A certain result needs no random number.
    if (odds.sectors.size() == 1) return odds.sectors.front();
    // The minimal-standard generator, seeded as its seed rule says.
    uint64_t state = randomValue % kModulus;
    // Zero would stay zero under multiplication, and every later output with it.
    if (state == 0) state = 1;
    auto next = [&state] {
        state = state * kMultiplier % kModulus;
        return state;
    };
    const double range = double(kModulus) - 1.0;  // the generator's outputs are 1 .. 2^31 - 2
    // The order of the two calls matters: v1 becomes the fine part of u and v2 the coarse part.
    // Swapping them would change the sector drawn for a given randomValue.
    const double v1 = double(next()), v2 = double(next());
    // Both outputs are shifted to start at 0 and read as two digits in base `range`, which spreads
    // u over 0 to 1 more finely than one output could.
    const double u = ((v1 - 1.0) + (v2 - 1.0) * range) / (range * range);
    double total = 0;
    for (double w : odds.weights) total += w;
    double running = 0;
    std::size_t index = 0;
    // Finds the last sector whose lower bound is not above u. With 10 pieces the bounds are 0.35,
    // 0.95 and 0.99, so u = 0.97 passes two of them and gives index 2, sector 4. The last weight
    // is never added, so rounding in the sum cannot push the index past the end.
    for (std::size_t i = 0; i + 1 < odds.weights.size(); ++i) {
        running += odds.weights[i] / total;
        if (running <= u) index = i + 1;
    }
    return odds.sectors[index];
}

int SpinLayer::piecesOf(int sector) {
    switch (sector) {
        case 2: return 1;
        case 4: return 2;
        case 5: return 5;
        // This covers sector 3, which is drawn but carries no pieces.
        default: return 0;
    }
}

// ---- layout ---------------------------------------------------------------------------

bool SpinLayer::init() {
    if (!PopupLayer::init()) return false;
    const engine::Button* back = buildFullScreenWindow(
        "closeBtnTouchUpInside", [this](engine::Ref* sender, int event) { closeBtnTouchUpInside(sender, event); });
    const float titleY = back->getPositionY();
    engine::Label* title = createLabel("word1.fnt", localized("SpinTitle"), 72.f);
    title->setPosition(getContentSize().width / 2, titleY);
    addChild(title);

    // The panel centre lies 330 below the title and the wheel 720 below that. The wheel part also
    // creates _info and _wait, so it must be built before showSpinsLeft writes to them.
    buildWheel(buildPrizePanel(titleY) - 720.f);
    showSpinsLeft(AssistantUtils::canSpinNum());
    return true;
}

float SpinLayer::buildPrizePanel(float titleY) {
    const float x = getContentSize().width / 2;
    engine::Node* panel = engine::Node::create();
    panel->setContentSize(engine::Size(960.f, 240.f));
    panel->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE);
    panel->setPosition(x, titleY - 330.f);
    addChild(panel);

    engine::Sprite* phone = engine::Sprite::createWithSpriteFrameName("window-lucky-pic.png");
    phone->setPosition(phone->getContentSize().width / 2, 120.f);
    panel->addChild(phone);
    // A won piece is a child of this layer and not of the panel, so the picture's position is
    // converted to layer coordinates for its flight.
    _pieceTarget = convertToNodeSpace(panel->convertToWorldSpace(phone->getPosition()));

    engine::Label* name = createLabel("word1.fnt", kPrizeName, 48.f);
    name->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE_LEFT);
    name->setPosition(222.f, 212.f);
    panel->addChild(name);

    engine::Scale9Sprite* track =
        engine::Scale9Sprite::createWithSpriteFrameName("window-lucky-progress1.png", engine::Rect(24.5f, 0.f, 1.f, 0.f));
    track->setPreferredSize(engine::Size(740.f, 40.f));
    track->setPosition(590.f, 150.f);
    panel->addChild(track);

    // The fill is drawn once into a picture that the bar shows part of.
    engine::Scale9Sprite* fill =
        engine::Scale9Sprite::createWithSpriteFrameName("window-lucky-progress2.png", engine::Rect(20.5f, 0.f, 1.f, 0.f));
    fill->setPreferredSize(engine::Size(732.f, 32.f));
    // The centre of the 732 x 32 picture, so that the fill covers it exactly. The picture is 8
    // smaller than the track each way, which leaves a rim of 4 around the bar.
    fill->setPosition(366.f, 16.f);
    engine::RenderTexture* picture = engine::RenderTexture::create(732, 32);
    picture->beginWithClear(0, 0, 0, 0);
    picture->visit(fill);
    picture->end();
    engine::Sprite* fillSprite = engine::Sprite::createWithTexture(picture->getSprite()->getTexture());
    _progress = engine::ProgressTimer::create(fillSprite);
    _progress->setType(engine::ProgressTimer::Type::BAR);
    // The midpoint at the left edge and a change rate in x only make the bar grow from left to
    // right at full height.
    _progress->setMidpoint(engine::Vec2(0.f, 0.5f));
    _progress->setBarChangeRate(engine::Vec2(1.f, 0.f));
    _progress->setPosition(track->getPosition());
    panel->addChild(_progress);

    _progressText = createLabel("word1.fnt", "", 30.f);
    _progressText->setPosition(track->getPosition());
    panel->addChild(_progressText);
    // Needs both _progress and _progressText, so it comes after they are created.
    showPieces();

    auto exchange = [this](engine::Ref* sender, int event) { exchangeBtnTouchUpInside(sender, event); };
    engine::Button* swap = createSlicedButton("btn-s-b.png", 53.5f, engine::Size(480.f, 108.f));
    engine::Label* swapLabel = createLabel("word1.fnt", localized("ExchangePhone"), 40.f);
    swapLabel->setPosition(240.f, 54.f);
    swap->addChild(swapLabel);
    swap->setPosition(460.f, 54.f);
    bindButton(swap, "exchangeBtnTouchUpInside", exchange);
    panel->addChild(swap);

    engine::Label* addressLabel = createLabel("word1.fnt", localized("ExchangeAddress"), 36.f);
    addressLabel->setOpacity(153);
    const engine::Size text = addressLabel->getContentSize();
    engine::Button* address = engine::Button::create();
    // The button is larger than its text by 30 on the left and right and 15 above and below, which
    // makes the small text easier to hit.
    address->setContentSize(engine::Size(text.width + 60.f, text.height + 30.f));
    addressLabel->setPosition(address->getContentSize().width / 2, address->getContentSize().height / 2);
    address->addChild(addressLabel);
    address->setPosition(960.f - text.width / 2, text.height / 2);
    // Shares its name with the button above: for invokeHandler, index 0 is that button and index 1
    // this one.
    bindButton(address, "exchangeBtnTouchUpInside", exchange);
    panel->addChild(address);
    return panel->getPositionY();
}

void SpinLayer::buildWheel(float y) {
    const engine::Vec2 centre(getContentSize().width / 2, y);

    _wheel = engine::Sprite::createWithSpriteFrameName("window-lucky-bg.png");
    _wheel->setPosition(centre);
    addChild(_wheel);
    const engine::Vec2 middle(_wheel->getContentSize().width / 2, _wheel->getContentSize().height / 2);
    for (int d = 0; d < kSectors; ++d) {
        engine::Label* label = createLabel("word1.fnt", localized("SpinItem_" + std::to_string(d)), 40.f);
        const float height = std::max(1.f, label->getContentSize().height);
        // An anchor this far below the label puts its pivot at the wheel's centre and its lower
        // edge 195 away from it. With a height of 40 the anchor is -4.875, and -4.875 x 40 = -195.
        // Rotation then carries the label round the wheel, and the minimum height of 1 avoids
        // dividing by zero for an empty text.
        label->setAnchorPoint(engine::Vec2(0.5f, -kLabelRadius / height));
        label->setPosition(middle);
        label->setRotation(float(d) * kSectorDegrees);
        _wheel->addChild(label);
    }

    _highlight = engine::Sprite::createWithSpriteFrameName("window-lucky-light.png");
    _highlight->setPosition(centre);
    // Invisible until a spin ends; grantReward hides it again when the next one starts.
    _highlight->setOpacity(0);
    addChild(_highlight);
    // The needle points up, at the sector where the wheel stops.
    _pointer = engine::Sprite::createWithSpriteFrameName("window-lucky-fg.png");
    _pointer->setPosition(centre);
    addChild(_pointer);

    _spinButton = createVideoButton("Spin", 60.f, engine::Size(700.f, 172.f));
    _spinButton->setPosition(centre.x, centre.y - 675.f);
    bindButton(_spinButton, "getBtnTouchUpInside",
               [this](engine::Ref* sender, int event) { getBtnTouchUpInside(sender, event); });
    addChild(_spinButton);

    _info = createLabel("word1.fnt", "0", 48.f);
    _info->setPosition(_spinButton->getPositionX(), _spinButton->getPositionY() - 160.f);
    addChild(_info);
    _wait = createLabel("word1.fnt", "00:00:00", 60.f);
    _wait->setPosition(_info->getPositionX(), _info->getPositionY() - 70.f);
    _wait->setVisible(false);
    addChild(_wait);
}

// ---- counters ----------------------------------------------------------------------------

void SpinLayer::showSpinsLeft(int spins) {
    if (spins >= 1) {
        _info->setString(number_texts::withNumber("SpinIntro", spins));
        _wait->setVisible(false);
        return;
    }
    _info->setString(localized("SpinLaterTips"));
    _wait->setString(AssistantUtils::formatWaitTime(long(AssistantUtils::getCanSpinWaitTime())));
    _wait->setVisible(true);
    // Updates the countdown once a second; tickWaitTime stops it under the same key.
    _wait->schedule([this](float) { tickWaitTime(); }, 1.0f, kTimeScheduleKey);
}

void SpinLayer::tickWaitTime() {
    const int64_t left = AssistantUtils::getCanSpinWaitTime();
    // Zero still counts as waiting and is shown; only a negative time brings back the number of
    // spins and ends the timer.
    if (left >= 0) {
        _wait->setString(AssistantUtils::formatWaitTime(long(left)));
        return;
    }
    _info->setString(number_texts::withNumber("SpinIntro", AssistantUtils::canSpinNum()));
    _wait->setVisible(false);
    _wait->unschedule(kTimeScheduleKey);
}

void SpinLayer::showPieces() {
    const int pieces = AssistantUtils::getSpinDebris();
    // One piece is one percent, so the bar is full at 100.
    _progress->setPercentage(float(pieces));
    _progressText->setString(piecesText(pieces));
}

// ---- handlers ------------------------------------------------------------------------------

void SpinLayer::getBtnTouchUpInside(engine::Ref*, int) {
    if (AssistantUtils::canSpinNum() < 1) {
        // The click is played here only because this branch returns early; playRewardedVideo makes
        // its own, and a click before the check would sound twice.
        AssistantUtils::playClickSound();
        AssistantUtils::showMsg(localized("SpinFull"), 1.5f);
        return;
    }
    playRewardedVideo();
}

void SpinLayer::exchangeBtnTouchUpInside(engine::Ref*, int) {
    AssistantUtils::playClickSound();
    AssistantUtils::showMsg(localized("SpinLackOf"), 1.5f);
}

void SpinLayer::grantReward() {
    // The spin is booked before anything moves. If that fails, busy and the button are untouched,
    // so the dialog stays usable.
    if (!AssistantUtils::addOneSpin()) {
        AssistantUtils::showMsg(localized("SpinError"), 1.5f);
        return;  // the video load follows in onCompleted
    }
    showSpinsLeft(AssistantUtils::canSpinNum());
    // Keeps the dialog open while the wheel turns, since the action at the end calls back into it;
    // showResult lifts this again.
    busy = true;
    _spinButton->setEnabled(false);
    _highlight->setOpacity(0);

    // The result is fixed here, from the pieces held before this spin; the animation only shows
    // it.
    const int sector = drawSector(AssistantUtils::getSpinDebris(), engine::seams::readRandomDevice());
    // Subtracting the old angle makes the wheel stop at -60 x sector, which brings that label to
    // the top. From angle 0, sector 3 turns 3960 - 180 = 3780 degrees in 5.25 s. If sector 2
    // follows, the old angle is 180 and the turn 3660, ending at 7440, which is 240 past full
    // turns; its label at 120 then completes the circle.
    const float turn = kTurns - kSectorDegrees * float(sector) - _wheelAngle;
    _wheel->runAction(engine::Sequence::create(
        engine::EaseCircleActionInOut::create(engine::RotateBy::create(turn / kDegreesPerSecond, turn)),
        engine::TargetedAction::create(_highlight, engine::FadeIn::create(0.2f)),
        engine::CallFunc::create([this, sector] { showResult(sector); })));
    VeskoAudioEngine::getInstance()->playEffect("spin", 1.0f);
    // The video load for the next spin follows in onCompleted.
}

void SpinLayer::showResult(int sector) {
    if (sector == kEnvelopeSector) {
        if (PassHongBaoOpenLayer* envelope = PassHongBaoOpenLayer::create()) addChild(envelope);
    } else {
        // The pieces are stored at once, while the bar follows only when the flying piece lands,
        // so closing the dialog early loses nothing.
        AssistantUtils::addSpinDebris(piecesOf(sector));
        engine::Sprite* piece = engine::Sprite::createWithSpriteFrameName("window-lucky-pic.png");
        piece->setScale(kPieceScale);
        piece->setPosition(_wheel->getPositionX(), _wheel->getPositionY() + 318.f);
        addChild(piece);
        // One beat swells and shrinks the piece in 0.4 s. It runs twice, the second time as a
        // clone, because an action object keeps its own progress and cannot stand in a sequence
        // twice. With the flight of 0.2 s the whole takes 1 s.
        engine::ActionInterval* beat = engine::Sequence::create(engine::ScaleTo::create(kPieceBeat, 0.738f),
                                                                engine::ScaleTo::create(kPieceBeat, kPieceScale));
        piece->runAction(engine::Sequence::create(
            beat, beat->clone(),
            engine::Spawn::create(engine::MoveTo::create(kPieceBeat, _pieceTarget),
                                  engine::ScaleTo::create(kPieceBeat, 1.0f)),
            engine::CallFunc::create([this] { showPieces(); })));
    }
    // Closing and spinning are possible again from here, before the piece has landed.
    busy = false;
    _spinButton->setEnabled(true);
    const float rotation = _wheel->getRotation();
    // The wheel's rotation keeps growing from spin to spin, so only what is left after whole turns
    // is kept: 3780 holds 10 turns and leaves 180.
    _wheelAngle = rotation - 360.f * float(int(rotation) / 360);
}
