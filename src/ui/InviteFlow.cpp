// The invite flow: login first when needed, then the player's invite data
// from the server ("info", then "inviteelist"), then the invite window that
// fits the number of paid-out friends.
#include <vector>

#include "engine/scene/Node.h"
#include "player/AssistantUtils.h"
#include "services/LocalLanguage.h"
#include "ui/InviteLayers.h"
#include "ui/LoadingLayer.h"
#include "ui/LoginLayer.h"

namespace {

using VeskoLibrary::LocalLanguage;
using Callback = std::function<void()>;

constexpr const char* kShowLoadingKey = "ShowLoading";
constexpr const char* kLoadingName = "LoadingLayer";
constexpr float kShowLoadingAfter = 0.5f;
constexpr int kTimeout = 30;
// From this many paid-out friends on, the full window with the list opens.
constexpr int kPaidForFullWindow = 5;

void run(const Callback& callback) {
    if (callback) callback();
}

void hideLoading(engine::Node* parent) {
    parent->unschedule(kShowLoadingKey);
    parent->removeChildByName(kLoadingName);
}

void loadFailed(const Callback& second) {
    AssistantUtils::showMsg(LocalLanguage::localizedString("LoadFailed"), 1.5f, second);
}

void openInviteWindow(engine::Node* parent, const std::vector<InviteInfo>& friends, int paid, const Callback& second) {
    PopupLayer* window = nullptr;
    if (paid < kPaidForFullWindow) window = Invite1Layer::create(friends);
    else window = Invite2Layer::create(friends);
    if (window == nullptr) return;
    window->closeCallback = second;
    parent->addChild(window);
}

}  // namespace

void AssistantUtils::showInvite(engine::Node* parent, const Callback& first, const Callback& second) {
    if (parent == nullptr) return;
    if (!canInvite() || getUserCode().empty()) {
        run(first);
        LoginLayer* login = LoginLayer::create();
        if (login == nullptr) return;
        // The dialog is the parent's child, so the parent is there when it closes
        // (a held reference here would keep both alive for ever).
        login->closeCallback = [parent, first, second] {
            run(second);
            if (canInvite() && !getUserCode().empty()) showInvite(parent, first, second);
        };
        parent->addChild(login);
        return;
    }

    const std::string code = getUserCode();
    // The parent stays alive until the answers are in, whatever happens to the screen meanwhile.
    const engine::RefPtr<engine::Node> holder(parent);
    connect(
        "info", {{"code", code}},
        [holder, first, second, code](bool ok, const std::string& body) {
            hideLoading(holder.get());
            if (!applyInfoReply(ok, body)) {
                loadFailed(second);
                return;
            }
            connect(
                "inviteelist", {{"code", code}},
                [holder, first, second](bool listOk, const std::string& listBody) {
                    hideLoading(holder.get());
                    std::vector<InviteInfo> friends;
                    int paid = 0;
                    if (!readInviteList(listOk, listBody, friends, paid)) {
                        loadFailed(second);
                        return;
                    }
                    run(second);
                    run(first);
                    openInviteWindow(holder.get(), friends, paid, second);
                },
                kTimeout);
        },
        kTimeout);
    parent->scheduleOnce(
        [parent](float) {
            if (parent->getChildByName(kLoadingName) != nullptr) return;
            LoadingLayer* overlay = LoadingLayer::create(LocalLanguage::localizedString("Loading"));
            if (overlay == nullptr) return;
            overlay->setName(kLoadingName);
            parent->addChild(overlay);
        },
        kShowLoadingAfter, kShowLoadingKey);
    run(first);
}
