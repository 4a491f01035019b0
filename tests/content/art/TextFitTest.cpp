// The texts of every dialog and of the level's head-up display fit the places the layouts give them, in English
// and in Chinese, measured with the real letter widths (the bitmap fonts' metrics, the system font's outlines):
// - a label lies within the screen, and within its button or the panel (picture) it stands on;
// - a label is clear of its neighbours: no other label, no other button and no picture overlaps it, save the
//   pictures it stands on (drawn before it, holding it whole);
// - a text that wraps breaks between words, never inside one (toasts break anywhere once a text is too wide).
// Moving pictures inside clipping windows and particles are left out: the window decides what shows of them.
//
// Each dialog is built as the game builds it, with the shipped fonts and string tables, and its node tree is
// measured once its appearance has run. Needs the content built (the pebblix-art-content target).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "board/GameScene.h"
#include "engine/nodes/ClippingNode.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/LayerColor.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/nodes/Sprite.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/EditBox.h"
#include "player/AssistantUtils.h"
#include "player/InviteInfo.h"
#include "props/PropsType.h"
#include "services/LocalLanguage.h"
#include "services/LocalLanguagePrivate.h"
#include "sim/Headless.h"
#include "support/TempDir.h"
#include "ui/CashLayer.h"
#include "ui/HongBaoLayers.h"
#include "ui/InviteCashLayer.h"
#include "ui/InviteLayers.h"
#include "ui/LevelSelectLayer.h"
#include "ui/LoadingLayer.h"
#include "ui/LoginLayer.h"
#include "ui/NeedRateLayer.h"
#include "ui/NoNetworkLayer.h"
#include "ui/PropsUseLayer.h"
#include "ui/ReviveLayer.h"
#include "ui/SettingLayer.h"
#include "ui/SpinLayer.h"
#include "ui/StartLayer.h"

namespace {

using engine::Rect;

constexpr float kFrame = 1.f / 60.f;
// Rounding of glyph edges.
constexpr float kTolerance = 1.f;
// Labels set side by side (an amount and its unit) may touch with the halo of their outlines.
constexpr float kHalo = 5.f;
// A picture this many times a label's size, drawn before it, is a background it may straddle.
constexpr float kBackgroundArea = 8.f;

struct Dialog {
    std::string name;
    std::function<void()> prepare;  // player state the dialog shows
    std::function<engine::Node*()> build;
};

std::vector<InviteInfo> friends(int count, bool active) {
    const char* names[] = {"Mia", "A very long nickname here", "Bartholomew-Maximilian", "一个很长很长的中文昵称啊",
                           "Noah", "Lin"};
    std::vector<InviteInfo> list;
    for (int i = 0; i < count; ++i) list.push_back({names[i % 6], "", active ? 3.2f : 0.f, active});
    return list;
}

// Every dialog whose texts come from the string tables, with each variant whose texts differ.
std::vector<Dialog> dialogs() {
    std::vector<Dialog> list;
    const auto none = [] {};
    const auto nearCap = [] { AssistantUtils::changeHongBao(99.5f); };
    for (int prop : {int(PropsType::Anchor), 2, 3, 4, int(PropsType::Shuffle)})
        list.push_back({"PropsUseLayer " + std::to_string(prop), none, [prop] { return PropsUseLayer::create(prop); }});
    list.push_back({"ReviveLayer", none, [] { return ReviveLayer::create(); }});
    list.push_back({"SpinLayer", none, [] { return SpinLayer::create(); }});
    list.push_back({"SpinLayer with the phone won", [] { AssistantUtils::addSpinDebris(100); },
                    [] { return SpinLayer::create(); }});
    // The first level, and one level offering each special prop (level indices).
    for (int level : {0, 120, 27, 169, 204, 115, 175, 138, 207, 143, 135, 125, 167})
        list.push_back({"StartLayer " + std::to_string(level), none, [level] { return StartLayer::create(level); }});
    list.push_back({"CashLayer", none, [] { return CashLayer::create(); }});
    list.push_back({"CashLayer near the cap", nearCap, [] { return CashLayer::create(); }});
    list.push_back({"NewbieHongBaoLayer", none, [] { return NewbieHongBaoLayer::create(); }});
    list.push_back({"PassHongBaoLayer", [] { AssistantUtils::changeHongBao(8.88f); },
                    [] { return PassHongBaoLayer::create(); }});
    list.push_back({"PassHongBaoOpenLayer", [] { AssistantUtils::changeHongBao(8.88f); },
                    [] { return PassHongBaoOpenLayer::create(); }});
    list.push_back({"PassHongBaoOpenLayer near the cap", nearCap, [] { return PassHongBaoOpenLayer::create(); }});
    list.push_back({"InGameHongBaoLayer", [] { AssistantUtils::changeHongBao(8.88f); },
                    [] { return InGameHongBaoLayer::create(); }});
    list.push_back({"HongBaoUpdateLayer", nearCap, [] { return HongBaoUpdateLayer::create(); }});
    list.push_back({"HongBaoUpdateConfirmLayer", none, [] {
                        HongBaoUpdateConfirmLayer* confirm = HongBaoUpdateConfirmLayer::create();
                        confirm->targetLevel = 1;
                        return confirm;
                    }});
    list.push_back({"InviteCashLayer", none, [] { return InviteCashLayer::create(); }});
    list.push_back({"Invite2Layer", [] { AssistantUtils::setInviteHongBao(62.5f); },
                    [] {
                        std::vector<InviteInfo> all = friends(3, true);
                        for (const InviteInfo& waiting : friends(3, false)) all.push_back(waiting);
                        return Invite2Layer::create(all);
                    }});
    list.push_back({"Invite1Layer", [] { AssistantUtils::setInviteHongBao(12.5f); },
                    [] {
                        std::vector<InviteInfo> some = friends(1, true);
                        for (const InviteInfo& waiting : friends(1, false)) some.push_back(waiting);
                        return Invite1Layer::create(some);
                    }});
    list.push_back({"Invite1Layer without friends", none, [] { return Invite1Layer::create({}); }});
    list.push_back({"InviteChooseLayer", none, [] { return InviteChooseLayer::create(); }});
    list.push_back({"LevelSelectLayer", none, [] { return LevelSelectLayer::create(); }});
    list.push_back({"LoadingLayer", none,
                    [] { return LoadingLayer::create(VeskoLibrary::LocalLanguage::localizedString("Loading")); }});
    list.push_back({"LoginLayer", none, [] { return LoginLayer::create(); }});
    list.push_back({"NeedRateLayer", none, [] { return NeedRateLayer::create(); }});
    list.push_back({"NoNetworkLayer", none, [] { return NoNetworkLayer::create([]() -> engine::Scene* { return nullptr; }); }});
    list.push_back({"SettingLayer", [] {
                        AssistantUtils::setUserCode("U123");
                        AssistantUtils::setUserName("A very long nickname here");
                        AssistantUtils::setInviteHongBao(12.5f);
                    },
                    [] { return SettingLayer::create(); }});
    list.push_back({"SimpleSettingLayer", none, [] { return SimpleSettingLayer::create(); }});
    list.push_back({"LogoutLayer", none, [] { return LogoutLayer::create(); }});
    return list;
}

// The keys shown as toasts, with the number of those that carry one.
const std::vector<std::pair<const char*, double>>& toastKeys() {
    static const std::vector<std::pair<const char*, double>> keys = {
        {"NeedRefresh", 0}, {"CannotRefreshOver", 0}, {"LoadFailed", 0}, {"LoginFailed", 0}, {"LoginCancel", 0},
        {"RateTips", 0}, {"SpinFull", 0}, {"SpinLackOf", 0}, {"SpinError", 0}, {"CashLackOf", 37.5},
        {"LackOfMoney", 0}, {"NoCashRecord", 0}, {"VideoNotReady", 0}, {"InviteCashIptTips", 0},
        {"InviteCashOK", 0}, {"InviteCashDid", 0}, {"InviteCashLack", 0}, {"HongBaoVideoTips", 0},
        {"PropsVideoTips", 0}, {"ReviveVideoTips", 0}, {"SpinVideoTips", 0}, {"StartGameVideoTips", 0}};
    return keys;
}

// ---- the measured parts of a screen ---------------------------------------------------------------------------

struct Part {
    enum class Kind { Label, Button, Picture } kind;
    engine::Node* node = nullptr;
    Rect box;      // screen space; for labels the ink of their glyphs
    int order = 0;  // drawing order
    engine::Node* holder = nullptr;  // a label's button or panel (the nearest button or picture above it)
};

Rect worldBox(engine::Node* node, const Rect& local) { return node->getNodeToWorldTransform().applyRect(local); }

Rect unite(const Rect& a, const Rect& b) {
    if (a.size.width <= 0 && a.size.height <= 0) return b;
    const float x0 = std::min(a.getMinX(), b.getMinX()), y0 = std::min(a.getMinY(), b.getMinY());
    return Rect(x0, y0, std::max(a.getMaxX(), b.getMaxX()) - x0, std::max(a.getMaxY(), b.getMaxY()) - y0);
}

Rect inkOf(engine::Label* label) {
    Rect ink;
    for (const engine::Label::Glyph& g : label->getGlyphs()) ink = unite(ink, g.rect);
    return worldBox(label, ink);
}

bool overlaps(const Rect& a, const Rect& b, float tolerance = kTolerance) {
    return a.getMaxX() - tolerance > b.getMinX() && b.getMaxX() - tolerance > a.getMinX() &&
           a.getMaxY() - tolerance > b.getMinY() && b.getMaxY() - tolerance > a.getMinY();
}

bool insideAcross(const Rect& inner, const Rect& outer) {
    return inner.getMinX() >= outer.getMinX() - kTolerance && inner.getMaxX() <= outer.getMaxX() + kTolerance;
}

bool inside(const Rect& inner, const Rect& outer) {
    return insideAcross(inner, outer) && inner.getMinY() >= outer.getMinY() - kTolerance &&
           inner.getMaxY() <= outer.getMaxY() + kTolerance;
}

float area(const Rect& r) { return r.size.width * r.size.height; }

bool isAncestor(const engine::Node* ancestor, const engine::Node* node) {
    for (const engine::Node* n = node ? node->getParent() : nullptr; n; n = n->getParent())
        if (n == ancestor) return true;
    return false;
}

std::string describe(const Part& part) {
    std::string what;
    if (auto* label = dynamic_cast<engine::Label*>(part.node)) what = "label \"" + label->getString() + "\"";
    else if (auto* sprite = dynamic_cast<engine::Sprite*>(part.node)) what = "picture " + sprite->getRequestedName();
    else if (auto* nine = dynamic_cast<engine::Scale9Sprite*>(part.node)) what = "picture " + nine->getRequestedName();
    else what = part.kind == Part::Kind::Button ? "button" : "picture";
    if (part.kind == Part::Kind::Button && !part.node->getName().empty()) what += " " + part.node->getName();
    const Rect& b = part.box;
    return what + " [" + std::to_string(int(b.getMinX())) + ".." + std::to_string(int(b.getMaxX())) + " x " +
           std::to_string(int(b.getMinY())) + ".." + std::to_string(int(b.getMaxY())) + "]";
}

// Walks the visible tree in drawing order.
void collect(engine::Node* node, engine::Node* holder, std::vector<Part>& parts, int& order) {
    if (!node->isVisible() || node->getDisplayedOpacity() == 0) return;
    if (dynamic_cast<engine::ClippingNode*>(node) || dynamic_cast<engine::ParticleSystem*>(node)) return;
    const engine::Size size = node->getContentSize();
    Part self{Part::Kind::Picture, node, worldBox(node, Rect(0, 0, size.width, size.height)), 0, holder};
    bool measured = false;
    engine::Node* nextHolder = holder;
    if (auto* label = dynamic_cast<engine::Label*>(node)) {
        if (!label->getGlyphs().empty()) {
            self.kind = Part::Kind::Label;
            self.box = inkOf(label);
            measured = true;
        }
    } else if (dynamic_cast<engine::Button*>(node) || dynamic_cast<engine::EditBox*>(node)) {
        self.kind = Part::Kind::Button;
        measured = size.width > 0 && size.height > 0;
        nextHolder = node;
    } else if (dynamic_cast<engine::Sprite*>(node) || dynamic_cast<engine::Scale9Sprite*>(node)) {
        measured = size.width > 0 && size.height > 0;
        // A picture inside a button is part of that button; else a label on it stands on it.
        if (holder == nullptr || dynamic_cast<engine::Button*>(holder) == nullptr) nextHolder = node;
    }
    const std::vector<engine::Node*>& children = node->getChildren();
    std::size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) collect(children[i], nextHolder, parts, order);
    if (measured) {
        self.order = order++;
        parts.push_back(self);
    }
    for (; i < children.size(); ++i) collect(children[i], nextHolder, parts, order);
}

// Whether a wrapped label breaks a line inside a word of Latin letters or digits.
bool breaksAWord(engine::Label* label) {
    const std::vector<engine::Label::Glyph>& glyphs = label->getGlyphs();
    const std::u32string& text = label->getCodePoints();
    auto latin = [](char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9'); };
    std::size_t g = 0;
    char32_t previous = 0;
    int previousLine = -1;
    bool spaceBetween = true;
    for (char32_t c : text) {
        if (g >= glyphs.size()) break;
        if (glyphs[g].code != c) {
            spaceBetween = true;  // a space, a line break or an undrawn character
            continue;
        }
        if (!spaceBetween && glyphs[g].line != previousLine && latin(previous) && latin(c)) return true;
        previous = c;
        previousLine = glyphs[g].line;
        spaceBetween = false;
        ++g;
    }
    return false;
}

void checkScreen(engine::Node* root, const Rect& screen, std::vector<std::string>& faults) {
    std::vector<Part> parts;
    int order = 0;
    collect(root, nullptr, parts, order);
    for (const Part& label : parts) {
        if (label.kind != Part::Kind::Label) continue;
        if (!inside(label.box, screen)) faults.push_back(describe(label) + " leaves the screen");
        if (label.holder != nullptr) {
            const Part* holder = nullptr;
            for (const Part& p : parts)
                if (p.node == label.holder) holder = &p;
            // A label on a plain picture (a count on an icon) keeps within its width; one on a button or a
            // 9-slice panel within the whole of it.
            const bool plainPicture = holder != nullptr && dynamic_cast<engine::Sprite*>(holder->node) != nullptr;
            if (holder != nullptr && !(plainPicture ? insideAcross(label.box, holder->box) : inside(label.box, holder->box)))
                faults.push_back(describe(label) + " leaves its " + describe(*holder));
        }
        if (breaksAWord(static_cast<engine::Label*>(label.node))) faults.push_back(describe(label) + " breaks a word");
        for (const Part& other : parts) {
            if (other.node == label.node || isAncestor(other.node, label.node) || !overlaps(label.box, other.box)) continue;
            if (other.kind == Part::Kind::Label) {
                if (other.order > label.order && overlaps(label.box, other.box, kHalo))
                    faults.push_back(describe(label) + " overlaps " + describe(other));
            } else if (other.kind == Part::Kind::Button) {
                // A button's own label overlaps the button, and so do the labels it holds.
                if (!isAncestor(other.node, label.node))
                    faults.push_back(describe(label) + " overlaps " + describe(other));
            } else if (isAncestor(label.node, other.node)) {
                // A picture on the label itself (a unit sign, an icon) is the label's affair.
            } else if (other.order > label.order) {
                faults.push_back(describe(label) + " is covered by " + describe(other));
            } else if (!inside(label.box, other.box) && area(other.box) < kBackgroundArea * area(label.box) &&
                       !(label.holder && isAncestor(label.holder, other.node) &&
                         dynamic_cast<engine::Button*>(label.holder))) {
                faults.push_back(describe(label) + " half covers " + describe(other));
            }
        }
    }
}

class TextFit : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        const char* given = std::getenv("PEBBLIX_LANGUAGE");
        if (given) before = given;
        setenv("PEBBLIX_LANGUAGE", GetParam(), 1);
        VeskoLibrary::LocalLanguagePrivate::destroyInstance();
        setUpGame(writable.path());
    }
    // The game on shipped content with a writable folder of its own, every feature on.
    static void setUpGame(const std::string& folder) {
        Headless::Options options;
        options.contentRoot = PEBBLIX_CONTENT_OUT;
        options.writablePath = folder;
        options.seed = 7;
        Headless::setUp(options);
        AssistantUtils::setFullFunc(true);
    }
    void TearDown() override {
        AssistantUtils::resetFeatureSwitches();
        engine::Director::getInstance()->reset();
        if (!before.empty()) setenv("PEBBLIX_LANGUAGE", before.c_str(), 1);
        else unsetenv("PEBBLIX_LANGUAGE");
        VeskoLibrary::LocalLanguagePrivate::destroyInstance();
    }
    static void frames(int n) {
        for (int frame = 0; frame < n; ++frame) engine::Director::getInstance()->step(kFrame);
    }
    static Rect screen() {
        const engine::Director* director = engine::Director::getInstance();
        return Rect(director->getVisibleOrigin(), director->getVisibleSize());
    }

    std::string before;
    testsupport::TempDir writable{"pebblix-textfit"};
};

TEST_P(TextFit, EveryDialogTextLiesWithinItsPlaceAndClearOfItsNeighbours) {
    engine::Director* director = engine::Director::getInstance();
    for (const Dialog& dialog : dialogs()) {
        SCOPED_TRACE(dialog.name);
        // Each dialog on a fresh store, so that one's money does not show in the next.
        testsupport::TempDir store{"pebblix-textfit-store"};
        setUpGame(store.path());
        dialog.prepare();
        engine::Scene* scene = engine::Scene::create();
        director->replaceScene(scene);
        frames(1);
        engine::Node* layer = dialog.build();
        ASSERT_NE(layer, nullptr);
        scene->addChild(layer);
        // Delayed buttons have faded in after 4 s.
        frames(260);
        std::vector<std::string> faults;
        checkScreen(layer, screen(), faults);
        for (const std::string& fault : faults) ADD_FAILURE() << fault;
    }
}

TEST_P(TextFit, TheHeadUpDisplayTextsLieWithinTheirPlaces) {
    // The first level, and one with three targets (the most a shipped level has), with every feature on.
    for (int level : {0, 591}) {
        SCOPED_TRACE(level);
        GameScene* scene = GameScene::create(level, false);
        ASSERT_NE(scene, nullptr);
        engine::Director::getInstance()->replaceScene(scene);
        frames(60);
        std::vector<std::string> faults;
        checkScreen(scene->hud.topBar, screen(), faults);
        for (engine::Node* part : {static_cast<engine::Node*>(scene->hud.movesLabel), scene->hud.inviteButton, scene->hud.phoneButton})
            if (part) checkScreen(part, screen(), faults);
        for (const auto& [kind, target] : scene->flow.targets) checkScreen(target.icon, screen(), faults);
        for (const auto& [type, button] : scene->hud.propsButtons) checkScreen(button, screen(), faults);
        for (const std::string& fault : faults) ADD_FAILURE() << fault;
    }
}

TEST_P(TextFit, ToastsBreakNoWord) {
    engine::Scene* scene = engine::Scene::create();
    engine::Director::getInstance()->replaceScene(scene);
    frames(1);
    for (const auto& [key, number] : toastKeys()) {
        SCOPED_TRACE(key);
        AssistantUtils::showMsg(number != 0 ? VeskoLibrary::LocalLanguage::localizedFormat(key, number)
                                            : VeskoLibrary::LocalLanguage::localizedString(key));
        engine::Node* toast = scene->getChildByName(AssistantUtils::kMsgBoxName);
        ASSERT_NE(toast, nullptr);
        std::vector<std::string> faults;
        checkScreen(toast, screen(), faults);
        for (const std::string& fault : faults) ADD_FAILURE() << fault;
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, TextFit, ::testing::Values("en", "zh"));

}  // namespace
