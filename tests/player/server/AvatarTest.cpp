// Avatar nodes: the picture downloaded once over HTTPS into "players/", shared
// by every node that waits for it, and the default picture when it fails.
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "AvatarFixture.h"
#include "engine/nodes/SpriteFrameCache.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/Texture2D.h"

namespace servertest {
namespace {

using Avatars = AvatarFixture;

TEST_F(Avatars, OneFinishedDownloadShowsThePictureOnEveryWaitingNode) {
    // Any path but /face.png gets an empty 404, so a wrongly built request cannot pass as a
    // success.
    TlsTestServer server(certificate("trusted"), key("trusted"), [this](const nettest::ServedRequest& request) {
        return request.path == "/face.png" ? httpReply(picture) : httpReply("", 404);
    });
    ASSERT_TRUE(server.ok());
    const std::string url = server.baseUrl() + "/face.png";

    engine::Node* first = addAvatar(url);
    engine::Node* second = addAvatar(url);
    const float maskWidth = engine::Sprite::createWithSpriteFrameName("user-mask.png")->getContentSize().width;
    // Width times scale is the width on screen, so this holds whatever size the default picture
    // has.
    EXPECT_FLOAT_EQ(pictureOf(first)->getContentSize().width * pictureOf(first)->getScaleX(), maskWidth);
    EXPECT_FALSE(showsDownload(first, url));

    ASSERT_TRUE(nettest::stepUntil([&] { return showsDownload(first, url); }));
    // The wait above watched only `first`. No frame runs in between, so both nodes must have
    // switched by the same step.
    EXPECT_TRUE(showsDownload(second, url)) << "both nodes switch with the first finished download";
    // The downloaded picture is 64 pixels wide, so a mask 96 wide, for example, would need a scale
    // of 1.5.
    EXPECT_FLOAT_EQ(pictureOf(second)->getScaleX(), maskWidth / 64.f);
    EXPECT_EQ(testsupport::readFile(cachePath(url)), picture);
    // The second node fetched the same file as well; once both downloads are done, a cached picture is
    // not fetched again.
    ASSERT_TRUE(nettest::stepUntil([&] { return server.requests().size() == 2u; }));
    // The count shows that the second request arrived, not that its result was handled. These
    // frames give it time to be, and the picture must survive that.
    nettest::stepAFewMore();
    EXPECT_TRUE(showsDownload(second, url));

    engine::Node* later = addAvatar(url);
    // Checked before any frame is stepped, so the picture must come from the cache file while the
    // node is being made.
    EXPECT_TRUE(showsDownload(later, url)) << "a cached picture shows at once";
    nettest::stepAFewMore();
    EXPECT_EQ(server.requests().size(), 2u) << "and is not downloaded again";
    EXPECT_EQ(server.requests().front().method, "GET");
}

TEST_F(Avatars, AFailedDownloadKeepsTheDefaultPictureAndALaterNodeTriesAgain) {
    std::atomic<int> served{0};
    TlsTestServer server(certificate("trusted"), key("trusted"), [this, &served](const nettest::ServedRequest&) {
        // Request 1 makes `served` 1 and gets the 404; request 2 makes it 2 and gets the picture.
        // A client that retried by itself would get the picture too early and fail the checks
        // below.
        return ++served == 1 ? httpReply("gone", 404) : httpReply(picture);
    });
    ASSERT_TRUE(server.ok());
    const std::string url = server.baseUrl() + "/missing.png";
    engine::Node* node = addAvatar(url);
    const engine::Texture2D* before = pictureOf(node)->getTexture();
    ASSERT_TRUE(nettest::stepUntil([&] { return !server.requests().empty(); }));
    // The wait ends once the request is recorded, perhaps before the reply is handled, so more
    // frames run before checking that nothing changed.
    nettest::stepAFewMore();
    nettest::stepAFewMore();
    EXPECT_EQ(pictureOf(node)->getTexture(), before);
    // The 404 carries the body "gone", so this also shows that an error body is not stored as a
    // picture.
    EXPECT_FALSE(std::filesystem::exists(cachePath(url)));

    // A node made after the failure downloads the picture again.
    engine::Node* retried = addAvatar(url);
    EXPECT_TRUE(nettest::stepUntil([&] { return showsDownload(retried, url); }));
    // Two requests in all, one for each node.
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(Avatars, AnEmptyUrlShowsTheStoredUsersAvatar) {
    TlsTestServer server(certificate("trusted"), key("trusted"),
                         [this](const nettest::ServedRequest&) { return httpReply(picture); });
    ASSERT_TRUE(server.ok());
    const std::string url = server.baseUrl() + "/me.png";
    // The stored URL has to be set before the node is made with an empty one.
    AssistantUtils::setUserImage(url);
    engine::Node* node = addAvatar("");
    EXPECT_TRUE(nettest::stepUntil([&] { return showsDownload(node, url); }));

    // With both the argument and the stored URL empty, the node has to ask for the default picture
    // by name.
    AssistantUtils::setUserImage("");
    engine::Node* nobody = addAvatar("");
    nettest::stepAFewMore();
    EXPECT_EQ(pictureOf(nobody)->getRequestedName(), "user-default.png");
}

}  // namespace
}  // namespace servertest
