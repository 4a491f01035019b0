/*
 * Makes the picture's sprite, scales it evenly to leave no bare strip, and adds it as a child.
 */
#include "app/SceneBackground.h"

#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"

engine::Sprite* addCoverBackground(engine::Node* scene, const std::string& file) {
    engine::Sprite* picture = engine::Sprite::create(file);
    if (picture == nullptr) return nullptr;
    const engine::Director* director = engine::Director::getInstance();
    const engine::Size area = director->getVisibleSize();
    const engine::Vec2 origin = director->getVisibleOrigin();
    const engine::Size size = picture->getContentSize();
    if (size.width > 0.f && size.height > 0.f) {
        // A 1080 x 1920 picture on a 1080 x 2338 area: 0.56 is not below 0.46, so the scale is
        // 2338 / 1920 = 1.22 and the width overhangs.
        const bool narrower = size.width / size.height < area.width / area.height;
        picture->setScale(narrower ? area.width / size.width : area.height / size.height);
    }
    picture->setPosition(origin.x + area.width / 2, origin.y + area.height / 2);
    scene->addChild(picture);
    return picture;
}
