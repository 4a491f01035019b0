// The share picture drawn on the GPU: with the OpenGL ES 2 renderer installed
// as the render textures' drawer (as the window and the phone install it), the
// invite's share picture is drawn into a framebuffer object, saved as
// "share.png", read by zbarimg as the invite link, and looks as the software
// renderer's picture does.
#include <memory>
#include <string>

#include "GlesFixture.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/PngFile.h"
#include "engine/render/RenderTexture.h"
#include "support/Zbar.h"
#include "ui/InviteLayers.h"
#include "ui/PlainSceneFixture.h"

namespace glestest {
namespace {

using testsupport::zbarRead;

class SharePicture : public ui_test::PlainSceneTest {
protected:
    void SetUp() override {
        PlainSceneTest::SetUp();
        context = std::make_unique<testsupport::EglContext>(64, 64, Application::kContextAttributes);
        ASSERT_TRUE(context->ok()) << context->error();
        std::string error;
        ASSERT_TRUE(gles.makeContextObjects(&error)) << error;
    }
    void TearDown() override {
        engine::RenderTexture::setOffscreenDrawer(nullptr);
        gles.forgetContext();
        context.reset();
        PlainSceneTest::TearDown();
    }
    // Shares to the chat; the saved picture's path.
    std::string share() {
        const engine::RefPtr<InviteChooseLayer> chooser(InviteChooseLayer::create());
        EXPECT_NE(chooser.get(), nullptr);
        if (!chooser) return {};
        scene->addChild(chooser.get());
        frames(1);
        EXPECT_TRUE(chooser->invokeHandler("inviteBtnTouchUpInside", 0));
        return engine::FileUtils::getInstance()->getWritablePath() + "share.png";
    }
    std::unique_ptr<testsupport::EglContext> context;
    engine::GlesRenderer gles;
};

TEST_F(SharePicture, DrawnByTheGpuItScansAsTheInviteLink) {
    AssistantUtils::setServerUrl("https://play.pebblix.test:8443");
    AssistantUtils::setUserCode("8123456789012345678");
    AssistantUtils::setUserName("Ann");
    const std::string link = "https://play.pebblix.test:8443/pebblix/invite.do?c=8123456789012345678";

    engine::RenderTexture::setOffscreenDrawer(&gles);
    const std::string path = share();
    EXPECT_GT(gles.offscreenPictures(), 0) << "the picture was drawn on the GPU";
    EXPECT_EQ(zbarRead(path), link);
    std::vector<uint8_t> gpu;
    int w = 0, h = 0;
    ASSERT_TRUE(engine::PngFile::read(path, &gpu, &w, &h));
    keep("gles-share.png", gpu.data(), w, h);

    // The same picture by the software renderer.
    engine::RenderTexture::setOffscreenDrawer(nullptr);
    const int drawnOnGpu = gles.offscreenPictures();
    std::vector<uint8_t> software;
    int sw = 0, sh = 0;
    ASSERT_TRUE(engine::PngFile::read(share(), &software, &sw, &sh));
    EXPECT_EQ(gles.offscreenPictures(), drawnOnGpu);
    ASSERT_EQ(std::make_pair(sw, sh), std::make_pair(w, h));
    const Difference d = compare(software.data(), gpu.data(), std::size_t(w) * std::size_t(h));
    report("share picture", d);
    EXPECT_LT(d.meanPerChannel, 1.5);
    EXPECT_LT(d.farShare, 0.01);
}

}  // namespace
}  // namespace glestest
