#pragma once
// Counts the repaints a visible component asks for, through JUCE's own repaint
// path: a component with a cached image hands every repaint to it. For tests
// and benchmarks of widgets that must not repaint when nothing changes.
#include <juce_gui_basics/juce_gui_basics.h>

namespace Norvane::Test {

// The component owns the counter.
class RepaintCounter : public juce::CachedComponentImage {
  public:
    // Installs a new counter on the component.
    static RepaintCounter& On(juce::Component& component)
    {
        auto* counter = new RepaintCounter();
        component.setCachedComponentImage(counter);
        // Installing it repaints the whole component once.
        counter->mCount = 0;
        counter->mWholeCount = 0;
        return *counter;
    }

    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++mCount;
        ++mWholeCount;
        return false;
    }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        ++mCount;
        mArea = mArea.getUnion(area);
        return false;
    }
    void releaseResources() override {}

    int mCount = 0;
    // Of those, the repaints of the whole component; the union of the others' areas.
    int mWholeCount = 0;
    juce::Rectangle<int> mArea;

  private:
    RepaintCounter() = default;
};

} // namespace Norvane::Test
