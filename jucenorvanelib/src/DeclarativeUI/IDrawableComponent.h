#pragma once
// A widget the user draws on, whose drawing a container can suspend: a range
// selector over a curve editor turns it off while a handle is dragged, so that
// the drag does not also draw. Message thread only.

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

class IDrawableComponent {
  public:
    virtual ~IDrawableComponent() = default;

    bool IsDrawingEnabled() const { return mDrawingEnabled; }
    void SetDrawingEnabled(bool enabled) { mDrawingEnabled = enabled; }

  private:
    bool mDrawingEnabled = true;
};

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
