#pragma once
// What the editor tests share: the bundle loaded into JUCE's VST3 hosting
// with a connection of the test's own to the X server, the place of the
// editor's window on the shared display, and the message loop pumped until
// the screen shows what a test waits for.
#include "PluginTestSupport.h"
#include "WaitScale.h"
#include "X11Probe.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <regex>
#include <string>

namespace pvtest {

// Pumps the host's message loop until the condition holds or the time is up
// (the normal build's `milliseconds`, scaled for this build), looking at the
// condition every `everyMilliseconds`: a condition that reads the screen
// leaves the server and the plug-in's painting time in between.
inline bool PumpUntil(const std::function<bool()>& done, int milliseconds, int everyMilliseconds = 10)
{
    const auto end =
        juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(Norvane::Test::ScaledWaitMs(milliseconds));
    while (!done()) {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(everyMilliseconds);
    }
    return true;
}

// Pumps the host's message loop for the time given, as it is.
inline void PumpFor(int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
    while (juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
}

class EditorTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
        mJuce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        mHost = std::make_unique<PvHost::PluginHost>();
        const std::string bundle = BundlePath();
        ASSERT_FALSE(bundle.empty());
        juce::String error;
        ASSERT_TRUE(mHost->Load(bundle, kRate, kMaxBlock, error)) << error;
        ASSERT_TRUE(mProbe.IsOpen());
    }
    // The bundle the test loads: the built one unless a test installs its own copy.
    virtual std::string BundlePath() { return PV_BUNDLE_PATH; }
    void TearDown() override
    {
        mHost.reset();
        mJuce.reset();
    }

    // The screen position of a point of the editor.
    juce::Point<int> OnScreen(int x, int y) const
    {
        return mHost->Editor()->getScreenPosition() + juce::Point<int>(x, y);
    }
    bool ShowsSkin() const
    {
        const auto origin = OnScreen(0, 0);
        return ShowsSkinAt(mProbe, origin.x, origin.y);
    }
    unsigned long PixelAt(int x, int y) const
    {
        const auto at = OnScreen(x, y);
        return mProbe.Pixel(at.x, at.y);
    }
    void ClickAt(int x, int y) const
    {
        const auto at = OnScreen(x, y);
        mProbe.Click(at.x, at.y);
    }
    void ClickResting(int x, int y) const
    {
        const auto at = OnScreen(x, y);
        mProbe.ClickResting(at.x, at.y);
    }
    // Pixels of a rectangle of the editor lighter than the skin's dim text (the browser's texts).
    int LightPixels(int x, int y, int w, int h) const
    {
        const auto at = OnScreen(x, y);
        int count = 0;
        for (const unsigned long pixel : mProbe.Grab(at.x, at.y, w, h))
            if (((pixel >> 16) & 0xFF) > 0xB0 && ((pixel >> 8) & 0xFF) > 0xB0 && (pixel & 0xFF) > 0xB0)
                ++count;
        return count;
    }

    // Pixels of a rectangle of the editor of exactly that colour, or for which `is` holds.
    int Count(unsigned long colour, int x, int y, int w, int h) const
    {
        return CountWhere(x, y, w, h, [colour](unsigned long pixel) { return pixel == colour; });
    }
    int CountWhere(int x, int y, int w, int h, const std::function<bool(unsigned long)>& is) const
    {
        const auto at = OnScreen(x, y);
        int count = 0;
        for (const unsigned long pixel : mProbe.Grab(at.x, at.y, w, h))
            count += is(pixel);
        return count;
    }
    // Lets what a gesture changed reach the processor and come back: 40
    // silent blocks with the message loop run between them.
    void Settle()
    {
        for (int block = 0; block < 40; ++block) {
            mHost->Render({}, 512, 512);
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        }
    }
    // The processor's own value of a parameter of slot 1, as its state holds it.
    float SlotOneValue(const std::string& name)
    {
        return StoredValue(Text(PvHost::PluginHost::ComponentState(mHost->GetState())), "_Slot1_" + name);
    }
    // The controller's modified mark of its preset, as its state records it
    // (a text value, its length before it).
    bool MarkedModified()
    {
        const std::string text = Text(PvHost::PluginHost::ControllerState(mHost->GetState()));
        std::smatch match;
        return std::regex_search(text, match, std::regex("__STATE__RESERVED__MODIFIED (?:[0-9]+ )?([01])")) &&
               match[1] == "1";
    }

    // A picture of a rectangle of the editor as the screen shows it, kept in the
    // test program's "snapshots" folder (the CI keeps it with the build).
    void SaveSnapshot(const juce::String& name, int x, int y, int w, int h) const
    {
        const auto at = OnScreen(x, y);
        const std::vector<unsigned long> pixels = mProbe.Grab(at.x, at.y, w, h);
        if (pixels.size() != static_cast<size_t>(w) * static_cast<size_t>(h))
            return;
        juce::Image image(juce::Image::RGB, w, h, false);
        for (int row = 0; row < h; ++row)
            for (int column = 0; column < w; ++column)
                image.setPixelAt(column, row,
                                 juce::Colour(static_cast<juce::uint32>(0xFF000000u | pixels[row * w + column])));
        const juce::File file = SnapshotFolder().getChildFile(name);
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
    void SaveEditorSnapshot(const juce::String& name) const
    {
        SaveSnapshot(name, 0, 0, kEditorWidth, kEditorHeight);
    }
    static juce::File SnapshotFolder()
    {
        const juce::File folder = juce::File(PV_TEST_BINARY_DIR).getChildFile("snapshots");
        folder.createDirectory();
        return folder;
    }

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mJuce;
    std::unique_ptr<PvHost::PluginHost> mHost;
    XProbe mProbe;
};

// Where a skin puts a component: its bounds in the skin's root, the positions
// of its enclosing components added up; empty when no component has that title.
inline juce::Rectangle<int> SkinBounds(const juce::XmlElement& element, const juce::String& title,
                                       juce::Point<int> origin = {})
{
    for (const juce::XmlElement* child : element.getChildIterator()) {
        const juce::Point<int> at = origin + juce::Point<int>(child->getIntAttribute("x"), child->getIntAttribute("y"));
        if (child->getStringAttribute("title") == title)
            return {at.x, at.y, child->getIntAttribute("w"), child->getIntAttribute("h")};
        if (const juce::Rectangle<int> found = SkinBounds(*child, title, at); !found.isEmpty())
            return found;
    }
    return {};
}

} // namespace pvtest
