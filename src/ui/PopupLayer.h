// Base of every dialog and full-screen window: a dimmed layer over the whole
// screen that swallows every touch, hides the banner ad while it is open and
// closes through closeBtnTouchUpInside.
//
// Buttons of a dialog are bound by name (bindButton), so that a tool can find
// the top-most open dialog (topDialog), list its handlers and run one as a tap
// on its button would run it.
//
// VideoPopupLayer adds what the dialogs that pay through a rewarded video
// share: the listener registration while the dialog is open, the video button
// flow with the dialog's placement id, the handling of the video's result and
// the native-ad slot.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/nodes/LayerColor.h"
#include "services/NativeAds.h"
#include "ui/ButtonHandlers.h"
#include "services/VideoAds.h"

namespace engine {
class Button;
class Control;
class Label;
}  // namespace engine

class PopupLayer : public engine::LayerColor, public NamedButtonsOwner {
public:
    // The control events a button handler receives.
    static constexpr int kTouchUpInside = 32;
    static constexpr int kTouchUpOutside = 64;

    bool init() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;

    // Plays the click sound for a tap (event 32), runs the close callback and
    // removes the dialog. Code that closes a dialog by itself passes a null
    // sender and event 64: no click sound. Does nothing while busy.
    virtual void closeBtnTouchUpInside(engine::Ref* sender, int event);

    // Set by the opener; run once, just before the dialog removes itself.
    std::function<void()> closeCallback;
    // While set, closeBtnTouchUpInside does nothing.
    bool busy = false;

    // ---- named handlers -------------------------------------------------------
    // The class name of the dialog, as shown to tools.
    virtual std::string dialogClassName() const { return "PopupLayer"; }
    // Names of the handlers bound to this dialog's buttons, in binding order.
    std::vector<std::string> handlerNames() const { return _buttons.names(); }
    // Whether a finger could tap the named handler's button (the index-th bound
    // to it) now (see ButtonHandlers::isTappable).
    bool isTappable(const std::string& name, std::size_t index = 0) const {
        return _buttons.isTappable(name, static_cast<int>(index), this);
    }
    // Runs the named handler as a tap on its button runs it (sender: the button,
    // event 32). Where several buttons share a handler, `index` picks one (from
    // 0, in binding order). False, running nothing, when there is no such
    // handler or button, or the button is not tappable now.
    bool invokeHandler(const std::string& name, std::size_t index = 0);
    // How many buttons are bound to the named handler.
    std::size_t handlerButtonCount(const std::string& name) const {
        return static_cast<std::size_t>(_buttons.count(name));
    }
    ButtonHandlers& buttonHandlers() override { return _buttons; }

    // The open dialogs under a node (the running scene): every PopupLayer child,
    // and the dialogs opened on top of a dialog, bottom (drawn first) first.
    static std::vector<PopupLayer*> openDialogs(engine::Node* root);
    // The last of openDialogs, or null.
    static PopupLayer* topDialog(engine::Node* root);

    // ---- shared parts -----------------------------------------------------------
    // A bitmap-font label of a localised key.
    static engine::Label* createLabel(const std::string& font, const std::string& text, float size);
    // The face of a button that starts a rewarded video: "btn-l-g.png" stretched
    // to `size` with the video icon and the label side by side, the pair
    // centred on the button.
    static engine::Button* createVideoButton(const std::string& labelKey, float fontSize = 60.f,
                                             const engine::Size& size = engine::Size(612.f, 172.f));
    // A 612 x 172 button (green unless another picture is given) with a centred label.
    static engine::Button* createTextButton(const std::string& labelKey, float fontSize,
                                            const std::string& picture = "btn-l-g.png");
    // A button of a 9-slice picture (cap insets x, 0, 1, 0) stretched to `size`.
    static engine::Button* createSlicedButton(const std::string& frame, float insetX, const engine::Size& size);
    // A label of the localised key in "word1.fnt" boxed to `width` by its own
    // height, centred and shrunk to fit.
    static engine::Label* createBoxedLabel(const std::string& key, float size, float width);
    // The main button of a red-envelope dialog pulses for ever (1.0 to 1.1 and back, 0.5 s each way).
    static void pulse(engine::Node* node);
    // A button of the given size showing only a centred label (handed out
    // through `label` when given).
    static engine::Button* createPlainButton(const std::string& labelKey, float fontSize, const engine::Size& size,
                                             engine::Label** label = nullptr);
    // The corner close button's face: "common-close.png" at 0.8, tinted red, in 120 x 120.
    static engine::Button* createCornerCloseButton();
    // A 120 x 120 button showing the sprite frame at its centre.
    static engine::Button* createSpriteButton(const std::string& frameName);

protected:
    // Binds `handler` to the button's touch-up-inside under `name`; several
    // buttons may share a name.
    engine::Button* bindButton(engine::Button* button, const std::string& name,
                               const std::function<void(engine::Ref*, int)>& handler);
    // Names a control whose own events are wired by the dialog: `tap` does what
    // a tap on it does.
    void bindControl(engine::Control* control, const std::string& name, const std::function<void()>& tap);
    // The full-screen window look: the dark gradient and the back button at the
    // top left, bound to `handler` under `name`. Returns the back button.
    engine::Button* buildFullScreenWindow(const std::string& name,
                                          const std::function<void(engine::Ref*, int)>& handler);
    // Forgets every binding (for a dialog that builds its buttons anew).
    void unbindAllButtons();
    // The dark gradient that full-screen windows lie on, as the first child.
    void addWindowGradient();
    // The node shows up late: invisible and transparent at first, shown after
    // 3 s and faded in over 1 s.
    void delayAppearance(engine::Node* node);
    // The red-envelope panel (972 x 1292) centred above the banner, with its
    // foreground picture. Panel coordinates start at its lower left.
    engine::Node* addRedEnvelopePanel();
    // The corner close button of a panel that offers money, shown after 3 s.
    engine::Button* addDelayedCloseButton(engine::Node* panel, const std::string& name,
                                          const std::function<void(engine::Ref*, int)>& handler);
    // Replaces this dialog by the next step of the same flow: the follow-up
    // takes over the close callback and this dialog goes without running it.
    void handOver(PopupLayer* next);

private:
    ButtonHandlers _buttons;
};

class VideoPopupLayer : public PopupLayer,
                        public VeskoLibrary::VideoAdsDelegate,
                        public VeskoLibrary::NativeAdsDelegate {
public:
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;

    // Ignores other placements. For this dialog's: result 3 shows the tips,
    // result 0 grants the reward, others do nothing; then a new video is loaded.
    void onCompleted(int result, int placement) override;
    void nativeAdReady() override;

    int placement() const { return _placement; }
    bool isNativeAdShown() const { return _nativeAdShown; }

protected:
    // `tipsKey`: the message shown for 3 s when the video was not watched to its end.
    VideoPopupLayer(int placement, std::string tipsKey);

    // The rewarded-video button: the click sound, then the video of this
    // dialog's placement if one is ready, else a load and "VideoNotReady".
    void playRewardedVideo();
    // The reward of a watched video.
    virtual void grantReward() = 0;

    // Shows the native ad at (width / 2, y) when one is ready, else asks for one.
    void showNativeAdSlot(float y);
    // Removes the shown native ad and asks for the next one.
    void cleanUpNativeAd();

private:
    int _placement;
    std::string _tipsKey;
    float _nativeAdY = 750.f;
    bool _nativeAdShown = false;
};
