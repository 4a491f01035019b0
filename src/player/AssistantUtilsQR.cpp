// The QR-code node of a text.
#include <cstdlib>
#include <memory>
#include <sstream>

#include "engine/nodes/DrawNode.h"
#include "player/AssistantUtils.h"
#include "player/QR_Encode.h"

namespace {

constexpr float kModule = 8.f;

// "rr:gg:bb" in hexadecimal; parts that are missing or not a number read as 0.
engine::Color4F parseColour(const std::string& colour) {
    float channels[3] = {0.f, 0.f, 0.f};
    std::istringstream parts(colour);
    std::string part;
    for (float& channel : channels) {
        if (!std::getline(parts, part, ':')) break;
        const long value = std::strtol(part.c_str(), nullptr, 16);
        channel = static_cast<float>(value < 0 ? 0 : value > 255 ? 255 : value) / 255.f;
    }
    return engine::Color4F(channels[0], channels[1], channels[2], 1.f);
}

}  // namespace

engine::Node* AssistantUtils::getQRNode(const std::string& text, const std::string& colour) {
    // Too big for the stack of a small thread.
    auto qr = std::make_unique<tessel::CQR_Encode>();
    if (!qr->EncodeData(0, 0, true, -1, text.c_str(), static_cast<int>(text.size()))) return nullptr;
    const int n = qr->m_nSymbolSize;
    const engine::Color4F white(1.f, 1.f, 1.f, 1.f);
    const engine::Color4F dark = parseColour(colour);

    engine::DrawNode* node = engine::DrawNode::create();
    const float side = kModule * static_cast<float>(n) + 2 * kModule;
    node->drawSolidRect(engine::Vec2::ZERO, engine::Vec2(side, side), white);
    node->setContentSize(engine::Size(side, side));
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            // The encoder's row 0 is the symbol's top row; the node's y grows
            // upwards, so row y is drawn n - 1 - y modules above the border.
            const float left = kModule * static_cast<float>(x) + kModule;
            const float bottom = kModule * static_cast<float>(n - 1 - y) + kModule;
            node->drawSolidRect(engine::Vec2(left, bottom), engine::Vec2(left + kModule, bottom + kModule),
                                qr->m_byModuleData[x][y] != 0 ? dark : white);
        }
    }
    return node;
}
