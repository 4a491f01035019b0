// Tutorial helpers: the course flags of the store and the course pieces.
#include "player/CourseUtils.h"

#include <algorithm>
#include <cmath>

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/events/Touch.h"
#include "engine/nodes/ClippingNode.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/ui/ScrollView.h"
#include "services/InfoUtils.h"
#include "services/LocalLanguage.h"

using engine::Node;
using engine::Size;
using engine::Sprite;
using engine::Vec2;

namespace {

// Remembers which courses are finished and builds the nodes that a course puts on screen. The
// public flag functions only form a key; reading and writing the store goes through isOver and
// markOver. Both box functions end in courseBox, which measures the content, wraps it in a scroll
// box if it is too tall, sizes the background, adds the arrow and hint, and mirrors the result
// last. The tap and drag pieces run endless actions on their own sprites, and each round has to
// end in the state it began with.
constexpr const char* kCourseFile = "Course";

bool isOver(const std::string& key) { return !VeskoLibrary::InfoUtils::valueForKey(kCourseFile, key).isNull(); }

void markOver(const std::string& key) { VeskoLibrary::InfoUtils::setValueForKey(kCourseFile, key, engine::Value(true)); }

// The first call for a key returns true and stores the flag, and later calls return false. Asking
// therefore uses the course up, even if the caller ignores the answer.
bool needAndOver(const std::string& key) {
    if (isOver(key)) return false;
    markOver(key);
    return true;
}

const Size& windowSize() { return engine::Director::getInstance()->getWinSize(); }

bool touchInside(const Node* node, const engine::Touch* touch) {
    // Converting the touch into the node's own space undoes its position and scale, so the test
    // also holds for a background mirrored with scale -1. Points on the edges count as inside.
    const Vec2 p = node->convertToNodeSpace(touch->getLocation());
    const Size& s = node->getContentSize();
    return p.x >= 0.f && p.y >= 0.f && p.x <= s.width && p.y <= s.height;
}

// The rectangle a node draws over, in its own space: its children's boxes, or
// its own rectangle when it has none. A node that lays its children around
// its origin draws elsewhere than its content size says.
engine::Rect drawnRect(const Node* node) {
    const Size& size = node->getContentSize();
    if (node->getChildren().empty()) return engine::Rect(0.f, 0.f, size.width, size.height);
    float left = 0.f, bottom = 0.f, right = 0.f, top = 0.f;
    // The first child sets all four edges. Starting from zero instead would stretch the result to
    // the origin: one child from 40 to 90 must give 40 to 90, not 0 to 90.
    bool first = true;
    for (const Node* child : node->getChildren()) {
        const engine::Rect box = child->getBoundingBox();
        left = first ? box.getMinX() : std::min(left, box.getMinX());
        bottom = first ? box.getMinY() : std::min(bottom, box.getMinY());
        right = first ? box.getMaxX() : std::max(right, box.getMaxX());
        top = first ? box.getMaxY() : std::max(top, box.getMaxY());
        first = false;
    }
    return engine::Rect(left, bottom, right - left, top - bottom);
}

// Content too tall for the box, shown through a window of the given height that
// the player drags up and down. It starts scrolled to the content's top.
Node* scrollBox(Node* content, float height) {
    // Where the content draws once it stands at the container's corner: its
    // anchor and the way it lays out its children both count.
    content->setPosition(Vec2::ZERO);
    // If the children cover -100 to 100 across and -300 to 300 upwards, with no scale and the
    // anchor at the corner, the origin is (-100, -300). Moving the content to (100, 300) below
    // then makes it fill 0 to 200 and 0 to 600.
    const engine::Rect drawn = content->getNodeToParentTransform().applyRect(drawnRect(content));
    engine::ScrollView* box = engine::ScrollView::create();
    box->setName(CourseUtils::kScrollName);
    box->setDirection(engine::ScrollView::Direction::VERTICAL);
    box->setContentSize(Size(drawn.size.width, height));
    // courseBox puts what it shows at the middle of the background, so the scroll box has to be
    // anchored at its own middle.
    box->setAnchorPoint(Vec2(0.5f, 0.5f));
    box->setInnerContainerSize(drawn.size);
    // What the content draws fills the inner container.
    content->setPosition(-drawn.origin.x, -drawn.origin.y);
    box->getInnerContainer()->addChild(content);
    box->jumpToTop();
    return box;
}

// Content may be null, which leaves an empty box of the minimum height. The height must be final
// before the arrow, the hint and the holder are placed, since they all use it.
Node* courseBox(Node* content, bool mirrored, bool withContinue, const std::string& continueKey, bool swallow) {
    const Size window = windowSize();
    engine::Scale9Sprite* background =
        engine::Scale9Sprite::createWithSpriteFrameName("window-tips-bg.png", engine::Rect(4.5f, 79.5f, 1.f, 1.f));
    background->setName(CourseUtils::kBackgroundName);
    background->setPreferredSize(Size(window.width, 295.f));

    Node* shown = content;
    // With a window 1280 high, content 700 high is shown through an opening of 640, and the box
    // becomes 808 high.
    if (content && content->getBoundingBox().size.height > window.height * 0.5f)
        shown = scrollBox(content, window.height * 0.5f);
    if (shown) {
        // Content up to 127 high fits the minimum of 295; content 200 high raises the box to 368.
        const float needed = shown->getBoundingBox().size.height + 168.f;
        if (needed > background->getContentSize().height)
            background->setPreferredSize(Size(window.width, needed));
        const Size& size = background->getContentSize();
        shown->setPosition(size.width * 0.5f, size.height * 0.5f);
        background->addChild(shown);
    }

    const Size size = background->getContentSize();
    engine::Label* hint = nullptr;
    if (withContinue) {
        // The arrow hangs under the bottom-right corner; the hint ends 3 points left of it.
        Sprite* arrow = Sprite::createWithSpriteFrameName("course-arrow.png");
        arrow->setName(CourseUtils::kArrowName);
        arrow->setAnchorPoint(Vec2(1.f, 1.f));
        arrow->setPosition(size.width - 6.f, -21.f);
        background->addChild(arrow);
        hint = engine::Label::createWithBMFont("word1.fnt", VeskoLibrary::LocalLanguage::localizedString(continueKey));
        hint->setName(CourseUtils::kContinueName);
        hint->setBMFontSize(25.f);
        hint->setColor(engine::Color3B(131, 172, 114));
        hint->setAnchorPoint(Vec2(1.f, 0.5f));
        // With a box 720 wide and an arrow 40 wide, the hint's right end is at 720 - 6 - 40 - 3 =
        // 671, level with the middle of the arrow.
        hint->setPosition(size.width - 6.f - arrow->getContentSize().width - 3.f,
                          -21.f - arrow->getContentSize().height * 0.5f);
        background->addChild(hint);
    }

    if (mirrored) {
        // The flip carries all children along, so the content and the hint are flipped a second
        // time to read normally. The arrow is not, and moves to the other side with the box.
        background->setScaleX(-1.f);
        if (shown) shown->setScaleX(-1.f);
        if (hint) {
            // Turned back to read normally, on the same place beside the arrow.
            hint->setScaleX(-1.f);
            // Flipped about its right end, the hint would run over the arrow. Flipped about its
            // left end, it covers the same stretch as before, ending at the point set above.
            hint->setAnchorPoint(Vec2(0.f, 0.5f));
        }
    }

    if (swallow) {
        auto* listener = engine::EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(true);
        listener->onTouchBegan = [background](engine::Touch* touch, engine::Event*) {
            return touchInside(background, touch);
        };
        // Scene graph priority lets nodes drawn above the background, such as the scroll box, take
        // a touch before this listener does.
        engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                                     background);
    }

    // The holder itself is never flipped, so a caller can place or scale it without disturbing the
    // -1 on the background.
    Node* holder = Node::create();
    holder->setContentSize(size);
    background->setPosition(size.width * 0.5f, size.height * 0.5f);
    holder->addChild(background);
    return holder;
}

}  // namespace

// ---- course flags -----------------------------------------------------------------

bool CourseUtils::isNeedCourse(CourseIdx course) {
    // This only reads the flag, so the caller must call setOver itself, unlike with the two
    // functions below that also mark the course. Course 3 has the key "Course_3".
    return !isOver("Course_" + std::to_string(static_cast<int32_t>(course)));
}

void CourseUtils::setOver(CourseIdx course) { markOver("Course_" + std::to_string(static_cast<int32_t>(course))); }

bool CourseUtils::propsNeedCourseAndOver(int propsType) {
    return needAndOver("Course_Props_" + std::to_string(propsType));
}

bool CourseUtils::elementNeedCourseAndOver(int code) { return needAndOver("Course_Element_" + std::to_string(code)); }

// ---- course pieces ------------------------------------------------------------------

float CourseUtils::getCourseContentWidth() { return windowSize().width - 120.f; }

Node* CourseUtils::createCourseBoxNode(Node* content, bool mirrored, bool withContinue) {
    return courseBox(content, mirrored, withContinue, "CourseContinueSpace", true);
}

Node* CourseUtils::createCourseMsgNode(const std::string& text, bool mirrored, bool withContinue) {
    engine::Label* label = engine::Label::createWithBMFont("word1.fnt", text);
    label->setBMFontSize(48.f);
    // This must stay equal to getCourseContentWidth. Shorter text keeps its own width and is not
    // wrapped.
    const float limit = windowSize().width - 120.f;
    if (label->getContentSize().width > limit) label->setMaxLineWidth(limit);
    return courseBox(label, mirrored, withContinue, "CourseContinue", false);
}

Node* CourseUtils::createCourseTap(bool withLight) {
    Node* node = Node::create();
    Sprite* light = nullptr;
    if (withLight) {
        light = Sprite::createWithSpriteFrameName("course-tap-light.png");
        light->setVisible(false);
        node->addChild(light);
    }
    Sprite* finger = Sprite::createWithSpriteFrameName("course-finger.png");
    // The anchor is the point that touches the target: it starts at (35, -35), and the press moves
    // it by (-35, 35) onto the node's origin while the finger shrinks around it.
    finger->setAnchorPoint(Vec2(0.077f, 0.899f));
    finger->setPosition(35.f, -35.f);
    finger->setScale(1.2f);
    node->addChild(finger);

    using namespace engine;
    FiniteTimeAction* press = Spawn::create(MoveBy::create(0.5f, Vec2(-35.f, 35.f)), ScaleTo::create(0.5f, 1.f));
    // The lift undoes the move and the scale of the press exactly, so the one-second loop does not
    // drift.
    FiniteTimeAction* lift = Spawn::create(MoveBy::create(0.5f, Vec2(35.f, -35.f)), ScaleTo::create(0.5f, 1.2f));
    if (light) {
        // The flash runs beside the lift, so it starts when the finger reaches the origin. Its
        // scale and fade go to fixed values, so the light is reset at the end, while hidden;
        // without that, later rounds would show no change.
        auto* flash = Sequence::create(Show::create(), Spawn::create(ScaleTo::create(0.5f, 1.5f), FadeTo::create(0.5f, 25)),
                                       Hide::create(), CallFunc::create([light] {
                                           light->setOpacity(255);
                                           light->setScale(1.f);
                                       }));
        // The whole loop runs on the finger, so the flash needs a TargetedAction to act on the
        // light.
        lift = Spawn::create(lift, TargetedAction::create(light, flash));
    }
    finger->runAction(RepeatForever::create(Sequence::create(press, lift)));
    return node;
}

Node* CourseUtils::createCourseDrag(const Vec2& from, const Vec2& to) {
    using namespace engine;
    Node* node = Node::create();
    const Vec2 path = to - from;
    const float length = std::sqrt(path.x * path.x + path.y * path.y);
    // Rotations turn clockwise; the path's angle is counted anticlockwise.
    const float turn = -std::atan2(path.y, path.x) * 180.f / 3.14159265f;

    // The light shows only along the path: a stencil of the light stretched from
    // one end to the other.
    Sprite* stencil = Sprite::createWithSpriteFrameName("course-drag-light.png");
    stencil->setAnchorPoint(Vec2(0.f, 0.5f));
    // A path of 300 and an image 100 wide give a scale of 3. The check avoids dividing by zero for
    // an image without width.
    if (stencil->getContentSize().width > 0.f) stencil->setScaleX(length / stencil->getContentSize().width);
    stencil->setPosition(from);
    stencil->setRotation(turn);
    ClippingNode* clip = ClippingNode::create(stencil);
    // Only stencil pixels with an alpha above 0.1 let the light through, so the clear margin of
    // the image does not count as path.
    clip->setAlphaThreshold(0.1f);
    node->addChild(clip);

    Sprite* light = Sprite::createWithSpriteFrameName("course-drag-light.png");
    light->setPosition(from);
    light->setRotation(turn);
    clip->addChild(light);
    Sprite* finger = Sprite::createWithSpriteFrameName("course-finger.png");
    finger->setPosition(from);
    finger->setRotation(turn);
    node->addChild(finger);

    constexpr float kMove = 0.41667f;
    constexpr float kFade = 0.20833f;
    // Both sprites use the same timing, which keeps the light under the finger. A round lasts 1.25
    // seconds: the move, the fade and the pause.
    auto cycle = [&](Sprite* sprite, bool isFinger) {
        FiniteTimeAction* fade = isFinger ? static_cast<FiniteTimeAction*>(Spawn::create(ScaleTo::create(kFade, 1.3f), FadeOut::create(kFade)))
                                          : FadeOut::create(kFade);
        // MoveBy is relative, so without this reset each round would start where the last one
        // ended. The start point is captured by value because the callback runs after this
        // function has returned.
        auto* back = CallFunc::create([sprite, from] {
            sprite->setPosition(from);
            sprite->setOpacity(255);
            sprite->setScale(1.f);
        });
        sprite->runAction(RepeatForever::create(
            Sequence::create(MoveBy::create(kMove, path), fade, DelayTime::create(0.625f), back)));
    };
    cycle(light, false);
    cycle(finger, true);
    return node;
}
