// The message toast over a running scene: replacing, timing out, closing on a
// touch that nothing under it sees, and the size of its box.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/base/Ref.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/nodes/BMFont.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "player/AssistantUtils.h"
#include "sim/Headless.h"
#include "support/TempDir.h"

namespace {

constexpr float kFrame = 1.f / 60.f;

// Runs an empty scene with a font of known widths and finds the toast again by name: a layer
// directly under the scene, a box of the same name inside it, and a label inside the box. Time
// passes only through director()->step, so the timings do not depend on the speed of the machine.
class ToastTest : public ::testing::Test {
protected:
    void SetUp() override {
        Headless::Options options;
        options.writablePath = root.path();
        Headless::setUp(options);
        writeTestFont();
        scene = engine::Scene::create();
        director()->runWithScene(scene);
        director()->step(kFrame);
    }
    void TearDown() override {
        director()->reset();
        engine::AutoreleasePool::getInstance().clear();
        engine::FileUtils::getInstance()->setWritablePath("");
        // The cached font came from this test's own folder and must not be handed to whatever runs
        // next.
        engine::BMFont::clearCache();
    }
    // A font in front of the content in which every letter and the space is 24
    // wide and lines are 50 high, so that sizes are known.
    void writeTestFont() const {
        // The count of 27 is the space plus 26 letters and must follow the codes string below.
        // With an advance of 24, a line of n characters is 24 * n wide.
        std::string fnt = "info face=\"test\" size=48\ncommon lineHeight=50 base=40 scaleW=256 scaleH=256 pages=1\n"
                          "page id=0 file=\"word1.png\"\nchars count=27\n";
        std::string codes = " abcdefghijklmnopqrstuvwxyz";
        for (char c : codes)
            fnt += "char id=" + std::to_string(int(c)) +
                   " x=0 y=0 width=20 height=40 xoffset=0 yoffset=0 xadvance=24 page=0 chnl=15\n";
        std::filesystem::create_directories(root.path("fonts"));
        engine::FileUtils::getInstance()->writeStringToFile(fnt, root.path("fonts/word1.fnt"));
        // Placed in front, so that this word1.fnt is found before any other of that name; the
        // cache is cleared next because a font loaded earlier would be used without a search.
        engine::FileUtils::getInstance()->addSearchPath(root.path("fonts/"), true);
        engine::BMFont::clearCache();
    }
    static engine::Director* director() { return engine::Director::getInstance(); }
    // Rounds up to whole frames and may run slightly past the time asked for, so the tests keep
    // clear of exact end times.
    void run(float seconds) {
        for (float t = 0; t < seconds; t += kFrame) director()->step(kFrame);
    }
    // Counts every match instead of asking for one child by name, so a toast left behind by a
    // replacement shows up as 2.
    int toastCount() const {
        int count = 0;
        for (engine::Node* child : scene->getChildren())
            if (child->getName() == AssistantUtils::kMsgBoxName) ++count;
        return count;
    }
    engine::Scale9Sprite* box() const {
        engine::Node* layer = scene->getChildByName(AssistantUtils::kMsgBoxName);
        return layer ? layer->getChildByName<engine::Scale9Sprite*>(AssistantUtils::kMsgBoxName) : nullptr;
    }
    engine::Label* label() const {
        engine::Scale9Sprite* b = box();
        if (b == nullptr) return nullptr;
        for (engine::Node* child : b->getChildren())
            if (auto* l = dynamic_cast<engine::Label*>(child)) return l;
        return nullptr;
    }

    testsupport::TempDir root{"pebblix-toast"};
    // Not owned here; it must not be used after director()->reset().
    engine::Scene* scene = nullptr;
};

// The second toast appears at 0.5 s and so ends at about 2.0 s, while the first would have ended
// at 1.5 s. The checks fall at about 1.7 s, between the two, and at 2.2 s, after both. The
// callback of a replaced toast is dropped, not run early.
TEST_F(ToastTest, SecondToastReplacesFirstAndOnlyItsCallbackRuns) {
    int first = 0;
    int second = 0;
    AssistantUtils::showMsg("first", 1.5f, [&] { ++first; });
    run(0.5f);
    AssistantUtils::showMsg("second", 1.5f, [&] { ++second; });
    EXPECT_EQ(toastCount(), 1);
    ASSERT_NE(label(), nullptr);
    EXPECT_EQ(label()->getString(), "second");

    run(1.2f);  // past the first toast's end, before the second's
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(toastCount(), 1);

    run(0.5f);
    EXPECT_EQ(toastCount(), 0);
    EXPECT_EQ(second, 1);
    // Long enough to show that neither callback runs late or a second time.
    run(2.f);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(ToastTest, TouchClosesItOnceAndDoesNotReachTheSceneBelow) {
    int underneath = 0;
    engine::Node* below = engine::Node::create();
    // Covers the whole scene, so a touch the toast lets through cannot miss it.
    below->setContentSize(scene->getContentSize());
    scene->addChild(below);
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](engine::Touch*, engine::Event*) {
        ++underneath;
        return true;
    };
    director()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, below);

    int closed = 0;
    AssistantUtils::showMsg("tip", 3.f, [&] { ++closed; });
    director()->step(kFrame);
    engine::EventDispatcher* events = director()->getEventDispatcher();
    events->handleTouchBegin(10.f, 10.f);
    EXPECT_EQ(closed, 0);  // it closes when the touch ends
    events->handleTouchEnd(10.f, 10.f);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(toastCount(), 0);
    EXPECT_EQ(underneath, 0);

    run(4.f);  // its timer went with it
    EXPECT_EQ(closed, 1);

    // The same touch now arrives below, which shows that the toast was what held it back before.
    events->handleTouchBegin(10.f, 10.f);
    events->handleTouchEnd(10.f, 10.f);
    EXPECT_EQ(underneath, 1);
}

TEST_F(ToastTest, BoxFitsTheTextWithAMinimumWidthAndLongTextWraps) {
    AssistantUtils::showMsg("ok", 1.5f, nullptr);
    ASSERT_NE(box(), nullptr);
    ASSERT_NE(label(), nullptr);
    EXPECT_FLOAT_EQ(label()->getContentSize().width, 48.f);
    // The long text below gets a box 260 wider than its label. With that margin "ok" would need 48
    // + 260 = 308, so the minimum of 380 applies.
    EXPECT_FLOAT_EQ(box()->getContentSize().width, 380.f);
    EXPECT_FLOAT_EQ(box()->getContentSize().height, label()->getContentSize().height + 120.f);

    std::string text;
    for (int i = 0; i < 12; ++i) text += "message ";
    AssistantUtils::showMsg(text, 1.5f, nullptr);
    ASSERT_NE(label(), nullptr);
    // 12 times 8 characters at 24 each would be 2304 on one line; the label is held to 720 and
    // wraps. The box is then 720 + 260 = 980 wide.
    EXPECT_FLOAT_EQ(label()->getContentSize().width, 720.f);
    EXPECT_GT(label()->getStringNumLines(), 1);
    EXPECT_FLOAT_EQ(box()->getContentSize().width, 980.f);
    EXPECT_FLOAT_EQ(box()->getContentSize().height, label()->getContentSize().height + 120.f);
    // The label sits in the middle of the box.
    EXPECT_FLOAT_EQ(label()->getPositionX(), 490.f);
}

// The callback is not run either, so a caller cannot count on it to carry on when no scene is
// running.
TEST_F(ToastTest, NothingHappensWithoutARunningScene) {
    director()->reset();
    int closed = 0;
    AssistantUtils::showMsg("none", 0.1f, [&] { ++closed; });
    run(0.5f);
    EXPECT_EQ(closed, 0);
}

}  // namespace
