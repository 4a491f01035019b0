// Tutorial helpers: which courses the player has already seen, and the pieces a
// course shows (a box around any content, a message box, a tapping finger and a
// dragging finger).
//
// Course flags live in the store file "Course" as property-list booleans, true
// once the course is over. A course is due while its key is missing; any
// stored value, whatever its kind, means the course is over. Keys:
//   "Course_%d"          a CourseIdx value
//   "Course_Props_%d"    a PropsType value
//   "Course_Element_%d"  an element course code: ElementType x 100 + variant
#pragma once

#include <cstdint>
#include <string>

#include "engine/base/Types.h"

namespace engine {
class Node;
}

// Numbered courses. Their values are given by the course sequences that use them.
enum class CourseIdx : int32_t {};

class CourseUtils {
public:
    CourseUtils() = delete;

    static bool isNeedCourse(CourseIdx course);
    static void setOver(CourseIdx course);
    // Due courses are marked over in the same call that reports them due, so a
    // course shows at most once even when the level is left half-way.
    static bool propsNeedCourseAndOver(int propsType);
    static bool elementNeedCourseAndOver(int code);

    // Window width - 120: the width left to content inside a course box.
    static float getCourseContentWidth();

    // A node of the box's size holding the box "window-tips-bg.png" (the window's
    // width, at least 295 high and 168 higher than its content) with the content
    // at its centre. Content taller than half the window is shown in a vertical
    // scroll box of half the window's height, scrolled to its top. withContinue
    // adds the continue arrow and hint under the bottom-right corner. mirrored
    // points the box the other way while its texts read normally. Touches that
    // start on the box are swallowed; others go on to the board.
    static engine::Node* createCourseBoxNode(engine::Node* content, bool mirrored, bool withContinue);
    // The same box around a text (font "word1.fnt", size 48, wrapped to the box's
    // width - 120); it swallows no touches.
    static engine::Node* createCourseMsgNode(const std::string& text, bool mirrored, bool withContinue);
    // A finger tapping at the node's origin, forever; with a light that flashes
    // as the finger presses.
    static engine::Node* createCourseTap(bool withLight);
    // A finger dragging from one point to the other (in the parent's space of the
    // returned node, whose origin is 0), with a light along the path, forever.
    static engine::Node* createCourseDrag(const engine::Vec2& from, const engine::Vec2& to);

    // Names of the parts of a course box.
    static constexpr const char* kBackgroundName = "CourseBackground";
    static constexpr const char* kScrollName = "CourseScroll";
    static constexpr const char* kContinueName = "CourseContinue";
    static constexpr const char* kArrowName = "CourseArrow";
};
