#pragma once
// A container whose content can be drawn blurred along one axis, used by the
// sliding tabbed group to smear pages in motion. Mode 0 is no blur, 1 a
// horizontal blur, 2 a vertical one; the amount is the blur's reach in pixels.
// Painting in software shows the content unblurred.
//
// Message thread only.
#include "DeclarativeUI/SmartComponent.h"

#include <string>

namespace Norvane::JuceNorvaneLib {

class BlurableComponent : public DeclarativeUI::SmartComponent {
  public:
    explicit BlurableComponent(const std::string& name) : SmartComponent(name) {}

    virtual void SetBlur(int mode, float amount)
    {
        mBlurMode = mode;
        mBlurAmount = mode == 0 ? 0.0f : amount;
    }
    int GetBlurMode() const { return mBlurMode; }
    float GetBlurAmount() const { return mBlurAmount; }

  private:
    int mBlurMode = 0;
    float mBlurAmount = 0.0f;
};

} // namespace Norvane::JuceNorvaneLib
