// Course flags in the store, and the course pieces: the box, its scroll and
// mirrored forms, touch swallowing, the tapping and dragging fingers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/SpriteFrameCache.h"
#include "engine/platform/FileUtils.h"
#include "services/LocalLanguagePrivate.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/ScrollView.h"
#include "player/CourseUtils.h"
#include "services/InfoUtils.h"
#include "services/InfoUtilsPrivate.h"
#include "support/SavedFileSettings.h"
#include "support/TempDir.h"

using engine::Director;
using engine::Node;
using engine::Size;
using engine::Vec2;

namespace {

// Checks the stored course flags and the nodes that CourseUtils builds to explain the game. The
// fixture gives each test its own writable folder, an empty content folder and a running scene in
// a 1080 by 2338 window. Flag tests ask, mark and ask again, dropping the cached store in between
// to imitate a restart. Node tests build a piece, add it to the scene where needed, step the
// director by whole frames and read positions, scales and visibility from the children.
constexpr float kFrame = 1.f / 60.f;

class CourseTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::FileUtils::getInstance()->setWritablePath(dir.path());
        // An empty content root: no string table, so texts show their keys.
        engine::FileUtils::getInstance()->setContentRoot(dir.root());
        // These singletons outlive a test, so they are dropped once the new paths are set; the
        // next use then builds them afresh instead of returning what an earlier test left.
        VeskoLibrary::LocalLanguagePrivate::destroyInstance();
        VeskoLibrary::InfoUtilsPrivate::destroyInstance();
        Director::getInstance()->reset();
        // Frame and design size are equal, so nothing is scaled and the distances in the tests are
        // plain points.
        Director::getInstance()->setFrameSize(1080.f, 2338.f);
        Director::getInstance()->setDesignResolutionSize(1080.f, 2338.f, engine::ResolutionPolicy::FIXED_HEIGHT);
        scene = engine::Scene::create();
        Director::getInstance()->runWithScene(scene);
        Director::getInstance()->step(kFrame);
    }
    void TearDown() override {
        // The scene goes first, while the services its nodes may use still exist, and the store is
        // dropped before its folder is unset.
        Director::getInstance()->reset();
        VeskoLibrary::InfoUtilsPrivate::destroyInstance();
        engine::FileUtils::getInstance()->setWritablePath("");
        VeskoLibrary::LocalLanguagePrivate::destroyInstance();
        // The frame cache is shared by the whole process, so the arrow frame registered by one
        // test would otherwise be found by the next.
        engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
    }

    // Reads the file itself rather than asking the store, so it shows what was really written and
    // in which form.
    std::string storeText() const { return dir.read("VeskoGameCourse.plist"); }

    static Node* background(Node* box) { return box->getChildByName(CourseUtils::kBackgroundName); }
    // Gives the world direction of the node's own x axis: positive when it reads left to right,
    // negative when mirrored. Two mirrorings, of a parent and its child, cancel out.
    static float worldDirectionX(const Node* node) {
        return node->convertToWorldSpace(Vec2(1.f, 0.f)).x - node->convertToWorldSpace(Vec2::ZERO).x;
    }
    // Rounds up to whole frames after taking off a small margin, so that a rounding error adds no
    // frame: 0.41667 s is 25.0002 frames and runs 25, not 26.
    static void run(float seconds) {
        Director::getInstance()->stepFrames(static_cast<int>(std::ceil(seconds * 60.f - 1e-3f)));
    }

    testsupport::TempDir dir{"pebblix-course"};
    testsupport::SavedFileSettings savedFiles;
    engine::Scene* scene = nullptr;
};

}  // namespace

TEST_F(CourseTest, ACourseIsDueUntilItsFlagIsStoredAndStaysOverAfterARestart) {
    // The element and props forms ask and mark in one call, so their markOver is empty.
    // isNeedCourse() only asks, so that row needs setOver() to end the course.
    struct Family {
        std::string key;
        std::function<bool()> due;  // asks, and for the test-and-mark forms marks
        std::function<void()> markOver;
    };
    const Family families[] = {
        {"Course_Element_1300", [] { return CourseUtils::elementNeedCourseAndOver(1300); }, [] {}},
        {"Course_Props_52", [] { return CourseUtils::propsNeedCourseAndOver(52); }, [] {}},
        {"Course_3", [] { return CourseUtils::isNeedCourse(static_cast<CourseIdx>(3)); },
         [] { CourseUtils::setOver(static_cast<CourseIdx>(3)); }},
    };
    for (const Family& f : families) {
        SCOPED_TRACE(f.key);
        EXPECT_TRUE(f.due());
        f.markOver();
        EXPECT_FALSE(f.due());
        // Dropping the cached store forces the next question to be answered from the file, as
        // after a restart.
        VeskoLibrary::InfoUtilsPrivate::destroyInstance();
        EXPECT_FALSE(f.due());
        const engine::Value stored = VeskoLibrary::InfoUtils::valueForKey("Course", f.key);
        EXPECT_EQ(stored.getType(), engine::Value::Type::BOOLEAN);
        EXPECT_TRUE(stored.asBool());
        // A property-list boolean, not an encrypted text.
        EXPECT_NE(storeText().find("<key>" + f.key + "</key>"), std::string::npos);
    }
    EXPECT_NE(storeText().find("<true/>"), std::string::npos);
    // Other codes stay due.
    EXPECT_TRUE(CourseUtils::elementNeedCourseAndOver(1301));
}

TEST_F(CourseTest, AnyStoredValueMeansTheCourseIsOver) {
    // The three values "0", false and 0 would all count as "not over" if their content were read;
    // the key being present is what ends the course.
    ASSERT_TRUE(VeskoLibrary::InfoUtils::setValueForKey("Course", "Course_Element_500", engine::Value("0")));
    ASSERT_TRUE(VeskoLibrary::InfoUtils::setValueForKey("Course", "Course_Props_1", engine::Value(false)));
    ASSERT_TRUE(VeskoLibrary::InfoUtils::setValueForKey("Course", "Course_0", engine::Value(0)));
    EXPECT_FALSE(CourseUtils::elementNeedCourseAndOver(500));
    EXPECT_FALSE(CourseUtils::propsNeedCourseAndOver(1));
    EXPECT_FALSE(CourseUtils::isNeedCourse(static_cast<CourseIdx>(0)));
    // Asking did not overwrite them.
    EXPECT_EQ(VeskoLibrary::InfoUtils::valueForKey("Course", "Course_Element_500").asString(), "0");
}

TEST_F(CourseTest, TheBoxSpansTheWindowAndGrowsWithItsContent) {
    const Size window = Director::getInstance()->getWinSize();
    // 1080 - 120 leaves 960 points for the content.
    EXPECT_FLOAT_EQ(CourseUtils::getCourseContentWidth(), window.width - 120.f);

    struct Case {
        float contentHeight;
        float boxHeight;
        bool scrolls;
    };
    // The box adds 168 to the content but is never lower than 295 here: 100 + 168 = 268 becomes
    // 295, and 200 + 168 = 368 stands. The last content is 3507 high, so it is shown through a
    // scroll view of half the window, 1169, in a box of 1337.
    for (const Case& c : {Case{100.f, 295.f, false}, Case{200.f, 368.f, false},
                          Case{window.height * 1.5f, window.height * 0.5f + 168.f, true}}) {
        SCOPED_TRACE(c.contentHeight);
        Node* content = Node::create();
        content->setContentSize(Size(500.f, c.contentHeight));
        // With its anchor in the middle, the content's position can be compared directly with the
        // centre of the box.
        content->setAnchorPoint(Vec2(0.5f, 0.5f));
        Node* box = CourseUtils::createCourseBoxNode(content, false, false);
        Node* bg = background(box);
        ASSERT_NE(bg, nullptr);
        EXPECT_EQ(box->getContentSize(), Size(window.width, c.boxHeight));
        EXPECT_EQ(bg->getContentSize(), box->getContentSize());
        Node* shown = bg->getChildByName(CourseUtils::kScrollName);
        EXPECT_EQ(shown != nullptr, c.scrolls);
        // Long content sits inside the scroll view and short content directly on the background,
        // so the checks below apply to whichever of the two is centred there.
        if (!shown) shown = content;
        EXPECT_EQ(shown->getParent() == bg, true);
        EXPECT_EQ(shown->getPosition(), Vec2(window.width / 2, c.boxHeight / 2));
        if (c.scrolls) {
            EXPECT_FLOAT_EQ(shown->getContentSize().height, window.height * 0.5f);
            // Scrolled to the start: the content's top meets the window's top.
            auto* scroll = dynamic_cast<engine::ScrollView*>(shown);
            ASSERT_NE(scroll, nullptr);
            // The content's top, moved by the container's offset, must equal the view height of
            // 1169. If the 3507 points fill the container exactly, that offset is 1169 - 3507 =
            // -2338.
            const engine::Rect frame = content->getBoundingBox();
            EXPECT_FLOAT_EQ(scroll->getInnerContainerPosition().y + frame.origin.y + frame.size.height,
                            window.height * 0.5f);
        }
    }
}

TEST_F(CourseTest, AMirroredBoxPointsTheOtherWayWithItsTextsReadingNormally) {
    // Registers a frame of known size, so the arrow measures 40 by 30 without an image file; the
    // 30, 40, 43 and 46 below rest on it.
    engine::SpriteFrameCache::getInstance()->addSpriteFrame(engine::SpriteFrame::create(Size(40.f, 30.f)),
                                                            "course-arrow.png");
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored);
        Node* content = Node::create();
        content->setContentSize(Size(300.f, 100.f));
        Node* box = CourseUtils::createCourseBoxNode(content, mirrored, true);
        scene->addChild(box);
        Node* bg = background(box);
        auto* hint = bg->getChildByName<engine::Label*>(CourseUtils::kContinueName);
        Node* arrow = bg->getChildByName(CourseUtils::kArrowName);
        ASSERT_NE(hint, nullptr);
        ASSERT_NE(arrow, nullptr);
        EXPECT_EQ(hint->getString(), "CourseContinueSpace");  // no string table here: the key shows
        EXPECT_EQ(hint->getColor(), engine::Color3B(131, 172, 114));
        // The background is what gets mirrored. The content and the hint must be mirrored back
        // inside it, or their texts would read backwards.
        EXPECT_EQ(worldDirectionX(bg) < 0.f, mirrored);
        EXPECT_GT(worldDirectionX(content), 0.f);
        EXPECT_GT(worldDirectionX(hint), 0.f);

        // The arrow hangs 21 points under the box, 6 points in from its corner.
        const Vec2 boxOrigin = box->convertToWorldSpace(Vec2::ZERO);
        const float boxWidth = box->getContentSize().width;
        const float arrowTop = arrow->convertToWorldSpace(Vec2(0.f, 30.f)).y;
        EXPECT_NEAR(arrowTop, boxOrigin.y - 21.f, 1e-3f);
        // In a mirrored box the arrow's own left corner lies on the right, so the smaller world x
        // of its two bottom corners is taken as the left edge.
        const float arrowLeft = std::min(arrow->convertToWorldSpace(Vec2::ZERO).x,
                                         arrow->convertToWorldSpace(Vec2(40.f, 0.f)).x);
        // 46 is the arrow's width of 40 plus the inset of 6: in a box 1080 wide the arrow runs
        // from 1034 to 1074, and in the mirrored one from 6 to 46.
        EXPECT_NEAR(arrowLeft, mirrored ? boxOrigin.x + 6.f : boxOrigin.x + boxWidth - 46.f, 1e-3f);
        // The hint's anchor sits 3 points beside the arrow, on the box's side.
        const float hintEdge = hint->convertToWorldSpace(hint->getAnchorPointInPoints()).x;
        // Mirrored, the hint starts past the arrow's width and the gap, 40 + 3 from its left edge;
        // otherwise it ends 3 points before that edge.
        EXPECT_NEAR(hintEdge, mirrored ? arrowLeft + 43.f : arrowLeft - 3.f, 1e-3f);
        box->removeFromParent();
    }
}

TEST_F(CourseTest, TheBoxSwallowsTouchesThatStartOnIt) {
    int reachedBoard = 0;
    auto* board = engine::EventListenerTouchOneByOne::create();
    // Stands in for the board and counts the touches that were not swallowed on the way.
    board->onTouchBegan = [&](engine::Touch*, engine::Event*) {
        ++reachedBoard;
        return true;
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(board, 1);

    Node* box = CourseUtils::createCourseBoxNode(Node::create(), true, false);
    box->setPosition(0.f, 1000.f);
    scene->addChild(box);
    run(kFrame);
    auto* dispatcher = Director::getInstance()->getEventDispatcher();
    // The box stands at height 1000, so a touch at 1100 starts on it, while the one at 500 below
    // misses it and reaches the board.
    dispatcher->handleTouchBegin(540.f, 1100.f);
    dispatcher->handleTouchEnd(540.f, 1100.f);
    EXPECT_EQ(reachedBoard, 0);
    dispatcher->handleTouchBegin(540.f, 500.f);
    dispatcher->handleTouchEnd(540.f, 500.f);
    EXPECT_EQ(reachedBoard, 1);

    // The message box lets every touch through.
    box->removeFromParent();
    Node* message = CourseUtils::createCourseMsgNode("Swap two fish", false, true);
    message->setPosition(0.f, 1000.f);
    scene->addChild(message);
    run(kFrame);
    dispatcher->handleTouchBegin(540.f, 1100.f);
    dispatcher->handleTouchEnd(540.f, 1100.f);
    EXPECT_EQ(reachedBoard, 2);
    // The message carries its hint under the same child name as the box, but with a different text
    // key.
    auto* text = background(message)->getChildByName<engine::Label*>(CourseUtils::kContinueName);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getString(), "CourseContinue");
}

TEST_F(CourseTest, TheTappingFingerPressesAndLiftsWithItsLight) {
    Node* tap = CourseUtils::createCourseTap(true);
    scene->addChild(tap);
    // The light is the first child and the finger the second, so the finger is drawn over its
    // light.
    ASSERT_EQ(tap->getChildrenCount(), 2u);
    auto* light = dynamic_cast<engine::Sprite*>(tap->getChildren()[0]);
    auto* finger = dynamic_cast<engine::Sprite*>(tap->getChildren()[1]);
    ASSERT_NE(light, nullptr);
    ASSERT_NE(finger, nullptr);
    EXPECT_EQ(light->getRequestedName(), "course-tap-light.png");
    EXPECT_EQ(finger->getRequestedName(), "course-finger.png");
    EXPECT_FALSE(light->isVisible());
    // The anchor lies near the upper left corner of the picture, so moving and scaling act on that
    // point rather than on the middle.
    EXPECT_EQ(finger->getAnchorPoint(), Vec2(0.077f, 0.899f));
    EXPECT_EQ(finger->getPosition(), Vec2(35.f, -35.f));
    EXPECT_FLOAT_EQ(finger->getScale(), 1.2f);

    // Half a second is the press: the finger goes from 35 to 0 and shrinks from 1.2 to 1.
    run(0.5f);
    EXPECT_NEAR(finger->getPositionX(), 0.f, 1e-3f);
    EXPECT_NEAR(finger->getScale(), 1.f, 1e-3f);
    run(0.25f);
    EXPECT_TRUE(light->isVisible());
    EXPECT_GT(light->getScale(), 1.f);
    // The three runs add up to one second, a full round, plus one frame. At an even pace the
    // finger covers 35 / 30, about 1.2 points, in that frame, which the tolerance of 1.5 allows.
    run(0.25f + kFrame);
    EXPECT_NEAR(finger->getPositionX(), 35.f, 1.5f);  // one frame into the next press
    EXPECT_FALSE(light->isVisible());
    // The light is hidden but already back at full opacity, ready to be shown in the next round.
    EXPECT_EQ(light->getOpacity(), 255);

    Node* plain = CourseUtils::createCourseTap(false);
    ASSERT_EQ(plain->getChildrenCount(), 1u);
    EXPECT_EQ(dynamic_cast<engine::Sprite*>(plain->getChildren()[0])->getRequestedName(), "course-finger.png");
}

TEST_F(CourseTest, TheDraggingFingerFollowsThePathThenStartsOver) {
    const Vec2 from(100.f, 100.f), to(100.f, 340.f);
    Node* drag = CourseUtils::createCourseDrag(from, to);
    scene->addChild(drag);
    engine::Sprite* finger = nullptr;
    // The drag node may hold other children as well, so the finger is recognised by the name of
    // its picture.
    for (Node* child : drag->getChildren())
        if (auto* sprite = dynamic_cast<engine::Sprite*>(child); sprite && sprite->getRequestedName() == "course-finger.png")
            finger = sprite;
    ASSERT_NE(finger, nullptr);
    // Turned to point up the path (rotations turn clockwise).
    EXPECT_FLOAT_EQ(finger->getRotation(), -90.f);

    // 25 frames take the finger along the whole path of 240 points.
    run(0.41667f);
    EXPECT_NEAR(finger->getPositionY(), to.y, 1e-2f);
    // 12.5 frames are rounded up to 13, enough for the finger to finish growing to 1.3 and fading
    // out at the end of the path.
    run(0.20833f);
    EXPECT_NEAR(finger->getScale(), 1.3f, 1e-3f);
    EXPECT_EQ(finger->getOpacity(), 0);
    // 35.5 frames are rounded up to 36, which makes 25 + 13 + 36 = 74, one short of the 75 frames
    // of a 1.25 s round. The finger is still waiting at the end.
    run(0.625f - 2 * kFrame);
    EXPECT_NEAR(finger->getPositionY(), to.y, 1e-2f);
    // Back at the start, shown and at scale 1 at once; it is then on its way again.
    run(3 * kFrame);
    // After 77 frames the new round is two frames old. At 240 / 25 = 9.6 points a frame the finger
    // is about 19 points up, inside the margin of 30.
    EXPECT_LT(finger->getPositionY(), from.y + 30.f);
    EXPECT_EQ(finger->getOpacity(), 255);
    EXPECT_FLOAT_EQ(finger->getScale(), 1.f);
}
