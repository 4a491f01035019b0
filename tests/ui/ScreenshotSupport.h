// Pictures of screens drawn by the software renderer for the README: a node
// tree over black at full size and at half size (the copies in docs/), written
// under build/screenshots/.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/render/Canvas.h"
#include "engine/render/PngFile.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"

namespace screenshot_support {

// Writes NAME.png and NAME-half.png; returns the full-size picture.
inline engine::Canvas shoot(engine::Node* node, const engine::Size& size, const std::string& name) {
    engine::Canvas canvas(int(size.width), int(size.height));
    engine::Renderer renderer(canvas);
    renderer.clearAndRender(node, engine::Color4B(0, 0, 0, 255));

    engine::Canvas half(int(size.width) / 2, int(size.height) / 2);
    engine::Renderer halfRenderer(half);
    halfRenderer.setWorldToTarget(
        engine::Renderer::fitWorld(engine::Rect(0.f, 0.f, size.width, size.height), half.width(), half.height()));
    halfRenderer.clearAndRender(node, engine::Color4B(0, 0, 0, 255));

    const std::string folder = std::string(PEBBLIX_BINARY_DIR) + "/screenshots/";
    std::filesystem::create_directories(folder);
    std::string error;
    EXPECT_TRUE(engine::PngFile::write(folder + name + ".png", canvas, &error)) << error;
    EXPECT_TRUE(engine::PngFile::write(folder + name + "-half.png", half, &error)) << error;
    return canvas;
}

// The pixel under a point of a node (in the node's space).
inline engine::Color4B pixelAt(const engine::Canvas& canvas, const engine::Node* node, engine::Vec2 local) {
    const engine::Vec2 world = node->convertToWorldSpace(local);
    return canvas.pixel(int(world.x), canvas.height() - 1 - int(world.y));
}

}  // namespace screenshot_support
