// One prop offered for a rewarded video (placement 3), opened from the props
// bar. Its parent is the level scene: a watched video uses the prop there at
// once and closes the dialog.
#pragma once

#include "ui/PopupLayer.h"

class PropsUseLayer : public VideoPopupLayer {
public:
    static constexpr int kPlacement = 3;

    static PropsUseLayer* create(int propsType);
    PropsUseLayer();
    bool init(int propsType);
    std::string dialogClassName() const override { return "PropsUseLayer"; }

    int propsType() const { return _propsType; }

    void useBtnTouchUpInside(engine::Ref* sender, int event);
    // Takes the native ad away before the dialog closes.
    void closeBtnTouchUpInside(engine::Ref* sender, int event) override;

protected:
    void grantReward() override;

private:
    int _propsType = 0;
};
