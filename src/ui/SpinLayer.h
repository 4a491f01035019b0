// The lucky wheel: a full-screen window where each spin costs a rewarded video
// (placement 2). The sector is drawn with weights that depend on the phone
// pieces already held; most sectors add pieces towards the phone (a progress
// bar out of 100), one opens a red envelope. Spins are limited per two-hour
// window by the spin counters, which the screen shows and counts down.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/base/Types.h"
#include "ui/PopupLayer.h"

namespace engine {
class Label;
class ProgressTimer;
class Sprite;
}  // namespace engine

class SpinLayer : public VideoPopupLayer {
public:
    static constexpr int kPlacement = 2;
    static constexpr int kSectors = 6;
    static constexpr int kEnvelopeSector = 3;
    static constexpr const char* kTimeScheduleKey = "SpinTimeSchedule";

    static SpinLayer* create();
    SpinLayer();
    bool init() override;
    std::string dialogClassName() const override { return "SpinLayer"; }

    void getBtnTouchUpInside(engine::Ref* sender, int event);
    void exchangeBtnTouchUpInside(engine::Ref* sender, int event);

    // The sectors that can be drawn with `pieces` held, and their weights, in table order.
    struct Odds {
        std::vector<int> sectors;
        std::vector<double> weights;
    };
    static Odds oddsFor(int pieces);
    // The sector drawn with `pieces` held by a fresh minimal-standard generator
    // seeded from `randomValue` (one value of the system random device).
    static int drawSector(int pieces, uint32_t randomValue);
    // Pieces a sector adds (0 for the envelope and the sectors never drawn).
    static int piecesOf(int sector);

    // The wheel's rotation reduced to [0, 360) after the last spin (0 at first).
    float wheelAngle() const { return _wheelAngle; }
    engine::Sprite* wheel() const { return _wheel; }
    engine::Sprite* pointer() const { return _pointer; }
    engine::Sprite* highlight() const { return _highlight; }
    engine::Button* spinButton() const { return _spinButton; }
    engine::Label* infoLabel() const { return _info; }
    engine::Label* waitLabel() const { return _wait; }
    engine::Label* progressLabel() const { return _progressText; }
    engine::ProgressTimer* progressBar() const { return _progress; }

protected:
    // A watched video spins the wheel.
    void grantReward() override;

private:
    // Returns the panel's height on the screen; the wheel stands 720 units below it.
    float buildPrizePanel(float titleY);
    void buildWheel(float y);
    // The counter display for `spins` spins left, with the countdown tick when none is left.
    void showSpinsLeft(int spins);
    void tickWaitTime();
    void showResult(int sector);
    void showPieces();

    engine::Sprite* _wheel = nullptr;
    engine::Sprite* _highlight = nullptr;
    engine::Sprite* _pointer = nullptr;
    engine::Button* _spinButton = nullptr;
    float _wheelAngle = 0.f;
    engine::Vec2 _pieceTarget;
    engine::ProgressTimer* _progress = nullptr;
    engine::Label* _progressText = nullptr;
    engine::Label* _info = nullptr;
    engine::Label* _wait = nullptr;
};
