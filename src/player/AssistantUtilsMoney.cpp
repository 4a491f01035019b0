// The red-envelope money model. All amounts are single-precision floats.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/base/CharConv.h"
#include "engine/platform/Seams.h"
#include "engine/scene/Director.h"
#include "engine/events/EventDispatcher.h"
#include "player/AssistantUtils.h"
#include "services/CommonUtils.h"
#include "services/LocalLanguage.h"
#include "services/PlatformBridgeCommon.h"

namespace {

const char* const kBalanceKey = "FCD1FBA5-0C07-4EB6-B0BC-F6CC2635C6B8";
const char* const kIndexKey = "DFE05192-5B54-4100-B070-B3E359916A8E";
const char* const kCapLevelKey = "AE05603B-43B1-46AB-8AA6-EE67DCC320FF";
const char* const kNextMaxKey = "C972EBEF-EB90-4387-B865-558F02B5CE7C";
const char* const kFirstEnvelopeTimeKey = "A5992ED4-62AC-436C-8B1F-8DED8709D319";

// Per cap level: the cap, the balance from which the upgrade is offered, and the
// envelopes added to the next-max index when upgrading from that level.
struct CapLevel {
    float cap;
    float upgradeFrom;
    unsigned addedEnvelopes;
};
constexpr CapLevel kCapLevels[] = {
    {99.99f, 90.f, 2000},
    {199.99f, 180.f, 6000},
    {499.99f, 460.f, 10000},
    {999.99f, 0.f, 0},
};
constexpr unsigned kTopCapLevel = 3;

float capOf(unsigned level) { return level <= kTopCapLevel ? kCapLevels[level].cap : 0.f; }

// Envelopes come in runs of this length; the last of each run is a big one.
unsigned bigPeriod(unsigned index) { return index < 200 ? 30 : 50; }

float g_inviteHongBao = 0.f;

}  // namespace

// ---- stored money --------------------------------------------------------------------------

float AssistantUtils::readMoney(const char* key) {
    const std::string text = readText(key);
    float value = 0.f;
    const auto [end, error] = engine::fromChars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return 0.f;
    return value;
}

bool AssistantUtils::moneyFromText(const std::string& text, float& amount) {
    const std::size_t point = text.find('.');
    const std::size_t whole = point == std::string::npos ? text.size() : point;
    const auto digits = [&text](std::size_t from, std::size_t to) {
        return std::all_of(text.begin() + static_cast<long>(from), text.begin() + static_cast<long>(to),
                           [](char c) { return c >= '0' && c <= '9'; });
    };
    if (whole == 0 || !digits(0, whole)) return false;
    if (point != std::string::npos && (text.size() - point - 1 > 2 || !digits(point + 1, text.size()))) return false;
    float value = 0.f;
    const auto [end, error] = engine::fromChars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return false;
    amount = value;
    return true;
}

bool AssistantUtils::writeMoney(const char* key, float value) {
    // Six decimals, as printf's "%f" writes them.
    char buffer[64];
    const auto result =
        engine::toChars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, 6);
    return writeText(key, std::string(buffer, result.ptr));
}

float AssistantUtils::drawUnit() {
    std::minstd_rand generator(engine::seams::readRandomDevice());
    const auto x = generator();
    // (x - 1) / 2^31; the largest outputs would round up to 1 in single precision.
    const float u = static_cast<float>(static_cast<double>(x - 1) / 2147483648.0);
    return std::min(u, std::nextafter(1.0f, 0.0f));
}

// ---- queries ---------------------------------------------------------------------------------

float AssistantUtils::getTotalHongBao() { return readMoney(kBalanceKey); }

unsigned AssistantUtils::getHongBaoIndex() { return static_cast<unsigned>(readNumber(kIndexKey, 0, UINT32_MAX)); }

unsigned AssistantUtils::getHongBaoUpdate() { return static_cast<unsigned>(readNumber(kCapLevelKey, 0, UINT32_MAX)); }

unsigned AssistantUtils::getHongBaoNextMaxIndex() { return static_cast<unsigned>(readNumber(kNextMaxKey, 0, UINT32_MAX)); }

float AssistantUtils::getMaxHongBao() { return capOf(getHongBaoUpdate()); }

float AssistantUtils::getVisibleTotalHongBao() { return std::min(getTotalHongBao(), getMaxHongBao()); }

unsigned AssistantUtils::bigHongBaoIdx() {
    const unsigned i = getHongBaoIndex();
    const unsigned p = bigPeriod(i);
    return p - i % p;
}

float AssistantUtils::getInviteHongBao() { return g_inviteHongBao; }

void AssistantUtils::setInviteHongBao(float amount) { g_inviteHongBao = amount; }

// ---- the next envelope ---------------------------------------------------------------------

float AssistantUtils::getNewHongBaoUnSafe() {
    const float t = getTotalHongBao();
    const unsigned i = getHongBaoIndex();
    const unsigned u = getHongBaoUpdate();
    const unsigned m = getHongBaoNextMaxIndex();

    const float cap = capOf(u);
    if (!(t < cap)) return 0.f;
    if (t == 0.f) return 8.88f;  // the first envelope

    const float draw = drawUnit();

    // Each band of the balance has a target G to reach by an index bound; an
    // ordinary envelope is uniform in [lo, hi), where hi is twice the distance
    // left per remaining envelope (so the mean lands on G at the bound), at most K.
    float lo = 0.f;
    float hi = 0.f;
    float g = 0.f;
    float k = 0.f;
    if (t < 20.f) {
        if (i == 29) return 1.88f;
        if (i >= 30) return 20.f - t;
        g = 18.12f;
        lo = 0.05f;
        k = 0.5f;
        hi = std::min(2.f * (g - t) / static_cast<float>(29 - i), k);
    } else if (t < 50.f) {
        if (i >= 200) return 50.f - t;
        g = 50.f;
        lo = 0.05f;
        k = 0.3f;
        hi = std::min(2.f * (g - t) / static_cast<float>(200 - i), k);
    } else if (t < 90.f) {
        if (i >= 1000) return 90.f - t;
        g = 90.f;
        lo = 0.01f;
        k = 0.06f;
        hi = std::min(2.f * (g - t) / static_cast<float>(1000 - i), k);
    } else {
        if (u == 0 || m == 0 || m <= i) return 0.01f;
        if (u == 1 && t < 180.f) {
            g = 180.f;
        } else if (u == 2 && t < 460.f) {
            g = 460.f;
        } else if (u == 3 && t < 900.f) {
            g = 900.f;
        } else {
            return 0.01f;
        }
        lo = 0.01f;
        k = 0.05f;
        hi = std::min(2.f * (g - t) / static_cast<float>(m - i), k);
    }
    if (hi < lo) hi = std::min(std::max(g - t, lo), k);

    const unsigned p = bigPeriod(i);
    if (p - i % p == 1) return 1.0f + draw * (1.1f - 1.0f);
    return lo + draw * (hi - lo);
}

float AssistantUtils::getNewHongBao() {
    const float cap = getMaxHongBao();
    const float amount = getNewHongBaoUnSafe();
    const float room = cap - getTotalHongBao();
    const float result = room < amount ? room : amount;
    return result > 0.f ? result : 0.f;
}

// ---- crediting and upgrades ---------------------------------------------------------------

void AssistantUtils::changeHongBao(float amount) {
    // The index moves first: if it cannot be stored, nothing is credited.
    if (!writeNumber(kIndexKey, static_cast<int64_t>(getHongBaoIndex()) + 1)) return;
    writeMoney(kBalanceKey, getTotalHongBao() + amount);
    engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("RefreshMoney", nullptr);
    if (readText(kFirstEnvelopeTimeKey).empty()) {
        writeNumber(kFirstEnvelopeTimeKey, engine::seams::wallClockSeconds());
        scheduleLocalNotification();
    }
}

void AssistantUtils::scheduleLocalNotification() {
    if (readText(kFirstEnvelopeTimeKey).empty()) return;
    if (!getNotificationAvailable()) {
        VeskoLibrary::PlatformBridgeCommon::cancelLocalNotification();
        return;
    }
    std::vector<std::string> texts;
    for (int n = 1; n <= 3; ++n) {
        texts.push_back(VeskoLibrary::LocalLanguage::localizedString("LocalNotificationAlertBody_" + std::to_string(n)));
    }
    VeskoLibrary::CommonUtils::scheduleLocalNotification(texts);
}

bool AssistantUtils::isNeedShowHongBaoUpdate() {
    const unsigned u = getHongBaoUpdate();
    if (u > 2) return false;
    const float t = getTotalHongBao();
    return t >= kCapLevels[u].upgradeFrom || t >= kCapLevels[u].cap;
}

void AssistantUtils::addHongBaoUpdate() {
    const unsigned u0 = getHongBaoUpdate();
    writeNumber(kCapLevelKey, static_cast<int64_t>(u0) + 1);
    int64_t next = std::max(getHongBaoIndex(), getHongBaoNextMaxIndex());
    if (u0 <= kTopCapLevel) next += kCapLevels[u0].addedEnvelopes;
    writeNumber(kNextMaxKey, next);
}
