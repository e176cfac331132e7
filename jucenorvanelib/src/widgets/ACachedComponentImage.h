#pragma once
// The off-screen picture of a component drawn through OpenGL. JUCE reports to
// it every area of its owner that needs repainting; it only collects them
// (JUCE's painting of the owner does nothing: the picture reaches the screen
// as the owner's texture). The owner's render pass brings the picture up to
// date with Update, which repaints only the collected areas while the size
// stays, and says whether anything changed, so the texture is uploaded only
// then.
//
// Threads: JUCE calls invalidate and invalidateAll on the message thread;
// Update runs in the owner's render pass while the message thread is locked.
// Nothing here locks on its own.
#include <juce_gui_basics/juce_gui_basics.h>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class SmartComponent;
}

class ACachedComponentImage : public juce::CachedComponentImage {
  public:
    // owner: not owned; the owner installs this object as its JUCE cached image.
    explicit ACachedComponentImage(DeclarativeUI::SmartComponent* owner);
    ~ACachedComponentImage() override;
    ACachedComponentImage(const ACachedComponentImage&) = delete;
    ACachedComponentImage& operator=(const ACachedComponentImage&) = delete;

    void paint(juce::Graphics& g) override {}
    // The invalid areas become exactly the owner's local bounds (none when empty).
    bool invalidateAll() override;
    bool invalidate(const juce::Rectangle<int>& area) override;
    // The picture stays.
    void releaseResources() override {}

    // False without an owner, or when nothing was invalid at the same size.
    // At the same size the invalid areas are painted again, in list order;
    // otherwise (first use, resize, another display scale) a snapshot of the
    // whole owner replaces the picture. The list is empty afterwards.
    bool Update();

    const juce::Image& GetImage() const { return mImage; }
    const juce::RectangleList<int>& GetInvalidAreas() const { return mInvalidAreas; }

  private:
    juce::RectangleList<int> mInvalidAreas;
    // Null until the first update; a null picture counts as 0 x 0.
    juce::Image mImage;
    DeclarativeUI::SmartComponent* mOwner;
};

} // namespace Norvane::JuceNorvaneLib
