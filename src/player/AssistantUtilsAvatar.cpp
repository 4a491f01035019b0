// Round avatars. Each picture is downloaded once into "players/" in the
// writable folder, named by the MD5 of its URL; every node waiting for that
// picture hears of the finished download through the custom event of that name.
// Every node that finds no picture starts its own download of it; whichever
// finishes first shows the picture on all of them. Only a picture the engine
// can show is kept (at most kDownloadSizeLimit bytes, kPictureSideLimit
// pixels a side); anything else leaves the default picture.
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/network/Downloader.h"
#include "engine/nodes/ClippingNode.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/Texture2D.h"
#include "engine/nodes/TextureCache.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "player/AssistantUtils.h"
#include "services/MD5.h"

namespace {

void fitWidth(engine::Sprite* sprite, float width) {
    const float own = sprite->getContentSize().width;
    if (own > 0.f) sprite->setScale(width / own);
}

// Shows the picture of the file, or keeps the one shown when the file is no
// picture the engine takes.
void showFile(engine::Sprite* sprite, const std::string& path) {
    if (engine::TextureCache::getInstance()->addImage(path) != nullptr) sprite->setTexture(path);
}

// Starts the download of url into path; the event fires once the file is there.
void startDownload(const std::string& url, const std::string& path, const std::string& eventName) {
    auto* downloader = new engine::Downloader();
    downloader->setContentCheck(engine::Texture2D::isUsablePicture);
    downloader->onFileTaskSuccess = [downloader, eventName](const engine::DownloadTask&) {
        engine::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(eventName);
        downloader->release();
    };
    downloader->onTaskError = [downloader](const engine::DownloadTask&, long, const std::string&) {
        downloader->release();
    };
    downloader->createDownloadFileTask(url, path, eventName);
}

}  // namespace

engine::Node* AssistantUtils::getUserImageNode(const std::string& url) {
    engine::Sprite* mask = engine::Sprite::createWithSpriteFrameName("user-mask.png");
    engine::Sprite* avatar = engine::Sprite::create("user-default.png");
    const float maskWidth = mask->getContentSize().width;

    const std::string source = url.empty() ? getUserImageUrl() : url;
    if (!source.empty()) {
        engine::FileUtils* files = engine::FileUtils::getInstance();
        const std::string name = VeskoLibrary::MD5(source).toString();
        const std::string folder = files->getWritablePath() + "players/";
        files->createDirectory(folder);
        const std::string path = folder + name + ".png";
        if (files->isFileExist(path)) {
            showFile(avatar, path);
        } else {
            auto* listener = engine::EventListenerCustom::create(name, [avatar, path, maskWidth](engine::EventCustom*) {
                if (!engine::FileUtils::getInstance()->isFileExist(path)) return;
                showFile(avatar, path);
                fitWidth(avatar, maskWidth);
            });
            engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                                        avatar);
            startDownload(source, path, name);
        }
    }

    fitWidth(avatar, maskWidth);
    engine::ClippingNode* clip = engine::ClippingNode::create(mask);
    clip->setAlphaThreshold(0.1f);
    clip->addChild(avatar);

    engine::Sprite* ring = engine::Sprite::createWithSpriteFrameName("user-fg.png");
    const engine::Size size = ring->getContentSize();
    engine::Node* node = engine::Node::create();
    node->setContentSize(size);
    // Placed by its centre, wherever it goes.
    node->setAnchorPoint(engine::Vec2::ANCHOR_MIDDLE);
    clip->setPosition(size.width / 2, size.height / 2);
    ring->setPosition(size.width / 2, size.height / 2);
    node->addChild(clip);
    node->addChild(ring);
    return node;
}
