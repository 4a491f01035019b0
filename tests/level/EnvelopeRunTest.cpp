// Thirty envelopes through the real dialogs - the first one, then envelopes
// floating on the board, each collected after its video - against the money
// model worked out here on its own for the same draws of the random device,
// and the balance read back after a restart.
#include "level/LevelFlowFixture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "engine/platform/Seams.h"
#include "services/InfoUtilsPrivate.h"
#include "ui/HongBaoLayers.h"

namespace level_test {
namespace {

// The money model under cap level 0 with no raise: the amount of the next
// envelope for balance t after i envelopes, drawing from `draw` when it needs
// a random number.
struct MoneyModel {
    float t = 0.f;
    unsigned i = 0;

    float next(const std::function<uint32_t()>& draw) const {
        const float cap = 99.99f;
        if (!(t < cap)) return 0.f;
        float raw = 0.f;
        if (t == 0.f) {
            raw = 8.88f;
        } else {
            uint32_t seed = draw() % 2147483647u;
            if (seed == 0) seed = 1;
            const uint64_t x = uint64_t(seed) * 48271u % 2147483647u;
            const float u = std::min(float(double(x - 1) / 2147483648.0), std::nextafter(1.f, 0.f));
            raw = rawAmount(u);
        }
        const float room = cap - t;
        return std::max(0.f, room < raw ? room : raw);
    }
    float rawAmount(float u) const {
        float lo = 0.f, hi = 0.f, g = 0.f, k = 0.f;
        if (t < 20.f) {
            if (i == 29) return 1.88f;
            if (i >= 30) return 20.f - t;
            g = 18.12f, lo = 0.05f, k = 0.5f, hi = std::min(2.f * (g - t) / float(29 - i), k);
        } else if (t < 50.f) {
            if (i >= 200) return 50.f - t;
            g = 50.f, lo = 0.05f, k = 0.3f, hi = std::min(2.f * (g - t) / float(200 - i), k);
        } else if (t < 90.f) {
            if (i >= 1000) return 90.f - t;
            g = 90.f, lo = 0.01f, k = 0.06f, hi = std::min(2.f * (g - t) / float(1000 - i), k);
        } else {
            return 0.01f;  // cap level 0
        }
        if (hi < lo) hi = std::min(std::max(g - t, lo), k);
        const unsigned period = i < 200 ? 30 : 50;
        if (period - i % period == 1) return 1.f + u * 0.10000002f;
        return lo + u * (hi - lo);
    }
    // The balance is kept as text with six decimals.
    void credit(float amount) {
        char text[64];
        std::snprintf(text, sizeof text, "%f", double(t + amount));
        t = std::strtof(text, nullptr);
        ++i;
    }
};

TEST_F(LevelFlowTest, ThirtyEnvelopesPayWhatTheMoneyModelGivesForTheSameDrawsAndOutliveARestart) {
    AssistantUtils::setFullFunc(true);
    ASSERT_NE(play(), nullptr);
    declineFirstEnvelope();
    bridge().setRewardDelay(-1.f);
    std::vector<uint32_t> draws;
    auto device = std::make_shared<std::mt19937>(2024);
    engine::seams::setRandomDevice([device, &draws] {
        draws.push_back(static_cast<uint32_t>((*device)()));
        return draws.back();
    });

    std::vector<std::string> opened;
    for (int envelope = 0; envelope < 30; ++envelope) {
        scene->placeEnvelopeButton(envelope % 20);
        ASSERT_NE(scene->hud.envelopeButton, nullptr);
        frames(1);
        scene->hongbaoBtnTouchUpInside(scene->hud.envelopeButton, PopupLayer::kTouchUpInside);
        PopupLayer* dialog = PopupLayer::topDialog(scene);
        ASSERT_NE(dialog, nullptr);
        opened.push_back(dialog->dialogClassName());
        ASSERT_TRUE(dialog->invokeHandler("getBtnTouchUpInside"));
        ASSERT_TRUE(bridge().finishShownVideo());
        frames(2);
        ASSERT_TRUE(dialogs().empty()) << "envelope " << envelope;
    }
    engine::seams::setRandomDevice({});
    EXPECT_EQ(opened.front(), "NewbieHongBaoLayer");
    EXPECT_EQ(std::count(opened.begin(), opened.end(), "InGameHongBaoLayer"), 29);

    MoneyModel model;
    std::size_t used = 0;
    std::vector<float> amounts;
    for (int envelope = 0; envelope < 30; ++envelope) {
        amounts.push_back(model.next([&] { return used < draws.size() ? draws[used++] : 0u; }));
        model.credit(amounts.back());
    }
    EXPECT_EQ(used, draws.size()) << "one draw for each envelope after the first";
    EXPECT_EQ(draws.size(), 29u);
    EXPECT_EQ(AssistantUtils::getHongBaoIndex(), 30u);
    EXPECT_FLOAT_EQ(AssistantUtils::getTotalHongBao(), model.t);
    // The first is 8.88 and the 30th the fixed 1.88 that ends the first run.
    EXPECT_FLOAT_EQ(amounts.front(), 8.88f);
    EXPECT_FLOAT_EQ(amounts.back(), 1.88f);

    // A restart reads the store anew from its file.
    const float balance = AssistantUtils::getTotalHongBao();
    director()->reset();
    VeskoLibrary::InfoUtilsPrivate::destroyInstance();
    EXPECT_FLOAT_EQ(AssistantUtils::getTotalHongBao(), balance);
    EXPECT_EQ(AssistantUtils::getHongBaoIndex(), 30u);
}

}  // namespace
}  // namespace level_test
