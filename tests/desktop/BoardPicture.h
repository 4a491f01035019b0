// Telling the board from a picture of it: the dominant hue of a region, and
// the hue of each fish colour's picture in the sprite sheet.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "board/GameScene.h"
#include "board/GameUtils.h"
#include "element/GameElement.h"
#include "engine/nodes/SpriteFrame.h"
#include "engine/nodes/SpriteFrameCache.h"
#include "engine/nodes/Texture2D.h"

namespace boardpicture {

using namespace engine;

inline constexpr ElementType kFish[] = {FishRed, FishGreen, FishBlue, FishYellow, FishPurple, FishWhite};
inline constexpr int kHueBins = 36;

inline bool isPlainFish(const GameScene::Block& block) {
    const GameElement* piece = block.element;
    return block.enabled && piece && block.subElements.empty() && GameScene::isFishElement(piece->getElementType()) &&
           piece->getElementStatus() == 0;
}

// The most frequent hue (in bins of ten degrees) among the strongly coloured
// pixels of a straight RGBA picture region; -1 when there are none.
class HueHistogram {
public:
    void add(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        if (a < 200) return;
        const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
        if (mx < 90 || mx - mn < mx * 2 / 5) return;
        float h;
        const float d = float(mx - mn);
        if (mx == r) h = 60.f * std::fmod((float(g) - float(b)) / d + 6.f, 6.f);
        else if (mx == g) h = 60.f * ((float(b) - float(r)) / d + 2.f);
        else h = 60.f * ((float(r) - float(g)) / d + 4.f);
        ++_bins[std::size_t(int(h / 10.f) % kHueBins)];
    }
    int dominant() const {
        int best = -1, count = 0;
        for (int i = 0; i < kHueBins; ++i)
            if (_bins[std::size_t(i)] > count) count = _bins[std::size_t(best = i)];
        return best;
    }

private:
    std::array<int, kHueBins> _bins{};
};

inline int binDistance(int a, int b) {
    const int d = std::abs(a - b) % kHueBins;
    return std::min(d, kHueBins - d);
}

// The dominant hue of each fish colour's plain picture in the sprite sheet.
inline std::vector<int> fishHues() {
    std::vector<int> hues;
    for (ElementType kind : kFish) {
        // A plain fish on the board shows the same picture as its target icon.
        SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(GameUtils::targetSpriteFrameName(kind));
        HueHistogram histogram;
        if (frame && frame->getTexture()) {
            Texture2D* texture = frame->getTexture();
            const std::vector<uint8_t>& pixels = texture->getPixels();
            const Rect r = frame->getRect();
            const int w = int(frame->isRotated() ? r.size.height : r.size.width);
            const int h = int(frame->isRotated() ? r.size.width : r.size.height);
            for (int y = int(r.origin.y); y < int(r.origin.y) + h; ++y)
                for (int x = int(r.origin.x); x < int(r.origin.x) + w; ++x) {
                    const uint8_t* p = &pixels[(std::size_t(y) * std::size_t(texture->getPixelsWide()) + std::size_t(x)) * 4];
                    histogram.add(p[0], p[1], p[2], p[3]);
                }
        }
        hues.push_back(histogram.dominant());
    }
    return hues;
}

inline int fishIndex(ElementType kind) {
    for (int i = 0; i < 6; ++i)
        if (kFish[i] == kind) return i;
    return -1;
}

}  // namespace boardpicture
