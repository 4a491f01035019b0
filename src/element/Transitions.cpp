// Status changes of a fish shown as a cross-fade from the old look to the new
// one: freezing or turning sad, thawing, and a sad fish cheering up.
#include <string>

#include "element/GameElement.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"

using engine::FadeIn;
using engine::FadeOut;
using engine::FiniteTimeAction;
using engine::ScaleTo;
using engine::Sequence;

void GameElement::playFishTransition(int kind) {
    const FishFrames& frames = fishFrames(_elementType);
    const std::string* previous = nullptr;
    bool cheer = false;
    if ((_elementStatus == FishStatus::Sad || _elementStatus == FishStatus::Iced) && kind == FishStatus::Plain) {
        previous = &frames.plain;
    } else if (_elementStatus == FishStatus::Plain && kind == FishStatus::Iced) {
        previous = &frames.iced;
    } else if (_elementStatus == FishStatus::Plain && kind == FishStatus::Sad) {
        previous = &frames.sad;
        cheer = true;
    } else {
        return;
    }

    constexpr float kFade = 1.f / 6.f;
    constexpr float kBump = 1.f / 8.f;
    engine::Sprite* overlay = frameSprite(*previous);
    overlay->setPosition(getContentSize().width * 0.5f, getContentSize().height * 0.5f);
    addChild(overlay);
    _body->setOpacity(0);
    if (cheer) {
        // The sad face first gives a little jump, then fades into the plain fish.
        overlay->runAction(Sequence::create(ScaleTo::create(kBump, 1.1f), ScaleTo::create(kBump, 1.f),
                                            FadeOut::create(kFade), engine::RemoveSelf::create()));
        _body->runAction(Sequence::create(engine::DelayTime::create(2.f * kBump), FadeIn::create(kFade)));
    } else {
        overlay->runAction(Sequence::create(FadeOut::create(kFade), engine::RemoveSelf::create()));
        _body->runAction(FadeIn::create(kFade));
    }
}
