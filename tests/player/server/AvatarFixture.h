// Avatar nodes in a running scene, with a 64 x 64 picture to serve and the
// places where a downloaded avatar is cached.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ServerTestSupport.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/Texture2D.h"
#include "engine/render/PngFile.h"
#include "engine/scene/Scene.h"
#include "services/MD5.h"

namespace servertest {

// Tests add nodes with addAvatar and then judge them through pictureOf, so a change in how
// getUserImageNode nests its children reaches every check here.
class AvatarFixture : public ServerTest {
protected:
    // The base set-up runs first because the sandbox is used below. The picture is 64 * 64 * 4 =
    // 16384 bytes, each 200. If writing it fails, the assertion leaves SetUp early and `picture`
    // stays empty.
    void SetUp() override {
        ServerTest::SetUp();
        scene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene);
        engine::Director::getInstance()->step(1.f / 60.f);
        const std::vector<uint8_t> pixels(64 * 64 * 4, 200);
        ASSERT_TRUE(engine::PngFile::write(sandbox.path("face.png"), pixels.data(), 64, 64));
        picture = testsupport::readFile(sandbox.path("face.png"));
    }
    // The avatar picture inside a node from getUserImageNode.
    static engine::Sprite* pictureOf(engine::Node* node) {
        // The cast gives null when the grandchild is no Sprite, and the callers use the result
        // unchecked.
        return dynamic_cast<engine::Sprite*>(node->getChildren().at(0)->getChildren().at(0));
    }
    static bool showsDefault(engine::Node* node) {
        const engine::Texture2D* texture = pictureOf(node)->getTexture();
        // Only the file name is compared, so the folder does not matter. A node without a texture
        // counts as not showing the default.
        return texture != nullptr && std::filesystem::path(texture->getPath()).filename() == "user-default.png";
    }
    std::string cachePath(const std::string& url) const {
        // The name depends on the URL alone, not on the bytes served: two URLs with the same
        // picture get two files.
        return sandbox.path("players/" + VeskoLibrary::MD5(url).toString() + ".png");
    }
    bool showsDownload(engine::Node* node, const std::string& url) const {
        engine::Sprite* avatar = pictureOf(node);
        return avatar->getTexture() != nullptr && avatar->getTexture()->getPath() == cachePath(url);
    }
    engine::Node* addAvatar(const std::string& url) {
        engine::Node* node = AssistantUtils::getUserImageNode(url);
        scene->addChild(node);
        return node;
    }

    engine::Scene* scene = nullptr;
    std::string picture;
};

}  // namespace servertest
