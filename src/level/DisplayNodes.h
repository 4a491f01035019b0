// The nodes of the head-up display around the board, built once during the
// set-up; any may be absent. Held by the level scene as `hud`.
#pragma once

#include <map>

#include "props/PropsType.h"

namespace engine {
class Label;
class Node;
}

struct DisplayNodes {
    engine::Node* background = nullptr;
    engine::Node* topBar = nullptr;
    engine::Label* levelLabel = nullptr;
    engine::Node* settingButton = nullptr;
    // With the in-game red-envelope feature on: the money button on the top bar
    // and its label, rebuilt on every "RefreshMoney".
    engine::Node* moneyButton = nullptr;
    engine::Label* moneyLabel = nullptr;
    engine::Label* movesLabel = nullptr;
    // With the game spin on: the phone button under the moves label on the right.
    engine::Node* phoneButton = nullptr;
    // While invites are allowed: the invite-rewards button below the moves
    // label, with its envelope running the attention loop.
    engine::Node* inviteButton = nullptr;
    engine::Node* inviteEnvelope = nullptr;
    // The floating red-envelope button on the board.
    engine::Node* envelopeButton = nullptr;
    // The target panel while it shows, null otherwise.
    engine::Node* targetPanel = nullptr;
    // The props bar: five buttons by prop.
    std::map<PropsType, engine::Node*> propsButtons;
};
