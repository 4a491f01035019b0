// The texts of the dialogs fit the places the layouts give them, in English and in Chinese: a label that has
// no box of its own lies within the screen, and a label or icon on a button lies within that button.
//
// Each dialog is built as the game builds it, with the shipped fonts and string tables, and its node tree is
// measured once its appearance has run. Needs the content built (the pebblix-art-content target).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/Headless.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "props/PropsType.h"
#include "services/LocalLanguagePrivate.h"
#include "support/TempDir.h"
#include "ui/PropsUseLayer.h"
#include "ui/ReviveLayer.h"
#include "ui/SpinLayer.h"
#include "ui/StartLayer.h"

namespace {

constexpr float kFrame = 1.f / 60.f;
// Rounding of glyph edges and outlines.
constexpr float kTolerance = 1.f;

struct Dialog {
    std::string name;
    std::function<engine::Node*()> build;
};

// Every dialog whose texts come from the string tables, with each variant whose texts differ.
std::vector<Dialog> dialogs() {
    std::vector<Dialog> list;
    for (int prop = PropsType::Anchor; prop <= PropsType::Shuffle; ++prop)
        list.push_back({"PropsUseLayer " + std::to_string(prop), [prop] { return PropsUseLayer::create(prop); }});
    list.push_back({"ReviveLayer", [] { return ReviveLayer::create(); }});
    list.push_back({"SpinLayer", [] { return SpinLayer::create(); }});
    // The first level, and one level offering each special prop (level indices).
    for (int level : {0, 120, 27, 169, 204, 115, 175, 138, 207, 143, 135, 125, 167})
        list.push_back({"StartLayer " + std::to_string(level), [level] { return StartLayer::create(level); }});
    return list;
}

engine::Rect worldBox(engine::Node* node) {
    const engine::Size size = node->getContentSize();
    return node->getNodeToWorldTransform().applyRect(engine::Rect(0, 0, size.width, size.height));
}

std::string describe(engine::Node* node) {
    if (auto* label = dynamic_cast<engine::Label*>(node)) return "label \"" + label->getString() + "\"";
    return "picture";
}

// Checks the subtree: labels without a box within `screen`, and what a button holds within the button.
void checkFit(engine::Node* node, const engine::Rect& screen, engine::Node* button, std::vector<std::string>& faults) {
    if (!node->isVisible() && dynamic_cast<engine::Button*>(node) == nullptr) return;
    const bool measured = dynamic_cast<engine::Label*>(node) != nullptr || dynamic_cast<engine::Sprite*>(node) != nullptr;
    if (measured && node->getContentSize().width > 0) {
        const engine::Rect box = worldBox(node);
        auto* label = dynamic_cast<engine::Label*>(node);
        if (label != nullptr && label->getDimensions().width <= 0 &&
            (box.getMinX() < screen.getMinX() - kTolerance || box.getMaxX() > screen.getMaxX() + kTolerance))
            faults.push_back(describe(node) + " spans x " + std::to_string(int(box.getMinX())) + " to " +
                             std::to_string(int(box.getMaxX())) + ", past the screen");
        if (button != nullptr) {
            const engine::Rect outer = worldBox(button);
            if (box.getMinX() < outer.getMinX() - kTolerance || box.getMaxX() > outer.getMaxX() + kTolerance)
                faults.push_back(describe(node) + " spans x " + std::to_string(int(box.getMinX())) + " to " +
                                 std::to_string(int(box.getMaxX())) + ", past its button (" +
                                 std::to_string(int(outer.getMinX())) + " to " + std::to_string(int(outer.getMaxX())) +
                                 ")");
        }
    }
    engine::Node* holder = dynamic_cast<engine::Button*>(node) != nullptr ? node : button;
    for (engine::Node* child : node->getChildren()) checkFit(child, screen, holder, faults);
}

class TextFit : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        const char* given = std::getenv("PEBBLIX_LANGUAGE");
        if (given) before = given;
        setenv("PEBBLIX_LANGUAGE", GetParam(), 1);
        VeskoLibrary::LocalLanguagePrivate::destroyInstance();
        Headless::Options options;
        options.contentRoot = PEBBLIX_CONTENT_OUT;
        options.writablePath = writable.path();
        options.seed = 7;
        Headless::setUp(options);
    }
    void TearDown() override {
        engine::Director::getInstance()->reset();
        if (!before.empty()) setenv("PEBBLIX_LANGUAGE", before.c_str(), 1);
        else unsetenv("PEBBLIX_LANGUAGE");
        VeskoLibrary::LocalLanguagePrivate::destroyInstance();
    }

    std::string before;
    testsupport::TempDir writable{"pebblix-textfit"};
};

TEST_P(TextFit, EveryDialogTextLiesWithinTheScreenAndItsButton) {
    engine::Director* director = engine::Director::getInstance();
    const engine::Rect screen(director->getVisibleOrigin(), director->getVisibleSize());
    for (const Dialog& dialog : dialogs()) {
        SCOPED_TRACE(dialog.name);
        engine::Scene* scene = engine::Scene::create();
        director->replaceScene(scene);
        director->step(kFrame);
        engine::Node* layer = dialog.build();
        ASSERT_NE(layer, nullptr);
        scene->addChild(layer);
        // Delayed buttons have faded in after 4 s.
        for (int frame = 0; frame < 260; ++frame) director->step(kFrame);
        std::vector<std::string> faults;
        checkFit(layer, screen, nullptr, faults);
        for (const std::string& fault : faults) ADD_FAILURE() << fault;
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, TextFit, ::testing::Values("en", "zh"));

}  // namespace
