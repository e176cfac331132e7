// The shell library built for the product, with the product's plug-in where
// the shell looks for it: found, named to it as the AAX shell, heard through
// the render callback, its editor opened in an X window (drawn and clicked
// while the host's GUI timer runs, as an AAX host runs it the whole time the
// editor is open), and a saved state restored into a fresh instance that
// plays on the plug-in's own threads.
#include "AAXShell_Parameters.h"
#include "AAXTestHost.h"
#include "ControllerRound.h"
#include "WaitScale.h"
#include "WindowManagerAtoms.h"
#include "vst3/CFakeHostVST3.h"

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <regex>
#include <thread>

// Last: their macros would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

using namespace Norvane::AAXTest;

namespace {

constexpr AAX_CTypeID kPlv2 = AAX_FourChar("Plv2");

Norvane::AAXShell::CFakeHostVST3* HostOf(Instance& i)
{
    return static_cast<Norvane::AAXShell::CFakeHostVST3*>(static_cast<AAXShell_Owner*>(i.mEffect)->GetFakeHost());
}

double Peak(const Instance& i, int32_t frames)
{
    double peak = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int32_t f = 0; f < frames; ++f)
            peak = std::max(peak, double(std::fabs(i.mOutputs[c][f])));
    return peak;
}

class ProductShell : public ::testing::Test {
  protected:
    void SetUp() override
    {
        if (!boost::filesystem::exists(PV_PRODUCT_BUNDLE))
            GTEST_SKIP() << "the plug-in bundle is not built: " << PV_PRODUCT_BUNDLE;
        std::string error;
        ASSERT_TRUE(mHost.Load(PV_AAX_SHELL, error)) << error;
    }
    void TearDown() override { mHost.Unload(); }
    // Before the plug-in opens the display.
    Norvane::Test::ScopedWindowManagerAtoms mAtoms;
    AAXTestHost mHost;
};

} // namespace

TEST_F(ProductShell, FindsThePlugInPlaysAndOpensItsEditor)
{
    auto instance = mHost.CreateInstance();
    ASSERT_NE(instance, nullptr);
    auto* effect = static_cast<AAXShell_Parameters*>(instance->mEffect);
    ASSERT_NE(effect->GetFakeHost(), nullptr);
    EXPECT_NE(effect->GetPluginPath().find("x64/Polyvault 3.vst3"), std::string::npos) << effect->GetPluginPath();
    EXPECT_GT(effect->NumParameters(), 10);
    Steinberg::Vst::String128 name{};
    ASSERT_EQ(HostOf(*instance)->GetLoader()->getName(name), Steinberg::kResultOk);
    std::string host;
    for (int i = 0; name[i]; ++i)
        host += char(name[i]);
    EXPECT_EQ(host, "Norvane AAX Shell");

    double peak = 0.0;
    std::thread audio([&] {
        for (int b = 0; b < 200; ++b) {
            instance->mMidiIn.Clear();
            if (b == 5)
                for (uint8_t pitch : {60, 64, 67})
                    instance->mMidiIn.Add(0, 0x90, pitch, 100);
            mHost.Render(*instance, 512);
            if (b > 5)
                peak = std::max(peak, Peak(*instance, 512));
        }
    });
    audio.join();
    EXPECT_GT(peak, 1e-3);
    EXPECT_LT(peak, 1.0);

    if (const char* display = std::getenv("DISPLAY"); display && *display) {
        Display* x = XOpenDisplay(nullptr);
        ASSERT_NE(x, nullptr);
        const Window window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 800, 600, 0, 0, 0);
        XMapWindow(x, window);
        XSync(x, False);
        instance->mView.mType = AAX_eViewContainer_Type_X11;
        instance->mView.mWindow = reinterpret_cast<void*>(static_cast<uintptr_t>(window));
        ASSERT_TRUE(mHost.OpenGUI(*instance));
        EXPECT_NE(HostOf(*instance)->GetView(), nullptr);
        AAX_Point size;
        instance->mGui->GetViewSize(&size);
        EXPECT_GT(size.horz, 100.f);
        EXPECT_GT(size.vert, 100.f);
        for (int i = 0; i < 20; ++i) {
            instance->mGui->TimerWakeup();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        mHost.CloseGUI(*instance);
        EXPECT_EQ(HostOf(*instance)->GetView(), nullptr);
        XDestroyWindow(x, window);
        XCloseDisplay(x);
    }
    mHost.DestroyInstance(instance);
    EXPECT_TRUE(mHost.CanUnloadNow());
}

namespace {

// The editor's window on the test's own X connection: its pixels as the
// server holds them, and clicks sent through the server as a hand's.
class EditorWindow {
  public:
    static constexpr int kX = 120, kY = 80, kWidth = 1000, kHeight = 684;

    EditorWindow() : mDisplay(XOpenDisplay(nullptr))
    {
        if (!mDisplay)
            return;
        mWindow = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), kX, kY, kWidth, kHeight, 0, 0, 0);
        XMapWindow(mDisplay, mWindow);
        XSync(mDisplay, False);
    }
    ~EditorWindow()
    {
        if (!mDisplay)
            return;
        XDestroyWindow(mDisplay, mWindow);
        XCloseDisplay(mDisplay);
    }
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    bool IsOpen() const { return mDisplay != nullptr; }
    Window GetWindow() const { return mWindow; }

    // The RGB of the editor's pixels, row by row; empty when unreadable.
    std::vector<unsigned long> Grab() const
    {
        std::vector<unsigned long> pixels;
        XImage* image = XGetImage(mDisplay, DefaultRootWindow(mDisplay), kX, kY, kWidth, kHeight, AllPlanes, ZPixmap);
        if (!image)
            return pixels;
        pixels.reserve(size_t(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                pixels.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
        XDestroyImage(image);
        return pixels;
    }
    static unsigned long At(const std::vector<unsigned long>& pixels, int x, int y)
    {
        return pixels.empty() ? ~0ul : pixels[size_t(y) * kWidth + size_t(x)];
    }
    // A binary PPM of the grab, to look at when a check fails.
    static void Save(const std::vector<unsigned long>& pixels, const std::string& path)
    {
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << kWidth << " " << kHeight << "\n255\n";
        for (const unsigned long p : pixels)
            out << char((p >> 16) & 0xFF) << char((p >> 8) & 0xFF) << char(p & 0xFF);
    }
    // The pointer comes from the screen's corner, the events spaced as a hand's.
    void Click(int x, int y) const
    {
        XTestFakeMotionEvent(mDisplay, -1, 0, 0, CurrentTime);
        XTestFakeMotionEvent(mDisplay, -1, kX + x, kY + y, 30);
        XTestFakeButtonEvent(mDisplay, 1, True, 50);
        XTestFakeButtonEvent(mDisplay, 1, False, 50);
        XTestFakeMotionEvent(mDisplay, -1, 0, 0, 30);
        XFlush(mDisplay);
    }

  private:
    Display* mDisplay;
    Window mWindow = 0;
};

// The main window's colours: the browser's screen (between its result list
// and its information panel) and its filter column, the header of the slot
// page, and the face of a page button that is on.
constexpr unsigned long kBrowserScreen = 0x11161c, kFilterPane = 0x171e26, kSlotHeader = 0x151c23, kPageOn = 0x1f6f8b;
constexpr int kSlot1PageX = 106 + 45, kPageY = 644 + 20;

} // namespace

// An AAX host calls the GUI's timer on its main thread the whole time the
// editor is open. The shell's own thread served the plug-in's run loop
// before (the plug-in took its host thread from it); the host's main thread
// serves it now, and the editor draws and follows clicks all the same.
TEST_F(ProductShell, TheEditorDrawsAndFollowsClicksUnderTheHostsGuiTimer)
{
    if (const char* display = std::getenv("DISPLAY"); !display || !*display)
        GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    auto instance = mHost.CreateInstance();
    ASSERT_NE(instance, nullptr);
    // The shell's own thread serves the loop while the host calls nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    EditorWindow window;
    ASSERT_TRUE(window.IsOpen());
    instance->mView.mType = AAX_eViewContainer_Type_X11;
    instance->mView.mWindow = reinterpret_cast<void*>(static_cast<uintptr_t>(window.GetWindow()));
    ASSERT_TRUE(mHost.OpenGUI(*instance));
    AAX_Point size;
    instance->mGui->GetViewSize(&size);
    EXPECT_EQ(int(size.horz), EditorWindow::kWidth);
    EXPECT_EQ(int(size.vert), EditorWindow::kHeight);

    // The host's GUI timer, about 30 times a second, until the pixels show or the time is up.
    std::vector<unsigned long> pixels;
    const auto tickUntil = [&](const std::function<bool()>& shown, int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Norvane::Test::ScaledWaitMs(ms));
        while (std::chrono::steady_clock::now() < end) {
            instance->mGui->TimerWakeup();
            pixels = window.Grab();
            if (shown())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(33));
        }
        return false;
    };
    const std::string folder = boost::filesystem::temp_directory_path().string();
    const auto browser = [&] {
        return EditorWindow::At(pixels, 736, 344) == kBrowserScreen && EditorWindow::At(pixels, 3, 344) == kFilterPane;
    };
    const bool drawn = tickUntil(browser, 10000);
    if (!drawn)
        EditorWindow::Save(pixels, folder + "/aaxshell_editor_browser.ppm");
    EXPECT_TRUE(drawn) << "the browser page under the host's GUI timer: " << folder << "/aaxshell_editor_browser.ppm";

    window.Click(kSlot1PageX, kPageY);
    const auto slot1 = [&] {
        return EditorWindow::At(pixels, 700, 44 + 10) == kSlotHeader &&
               EditorWindow::At(pixels, 106 + 6, 644 + 8) == kPageOn;
    };
    const bool clicked = tickUntil(slot1, 10000);
    if (!clicked)
        EditorWindow::Save(pixels, folder + "/aaxshell_editor_slot1.ppm");
    EXPECT_TRUE(clicked) << "slot 1 after a click on its page button: " << folder << "/aaxshell_editor_slot1.ppm";

    mHost.CloseGUI(*instance);
    mHost.DestroyInstance(instance);
    EXPECT_TRUE(mHost.CanUnloadNow());
}

TEST_F(ProductShell, ARestoredStatePlaysWithinASecondWithNothingPumped)
{
    std::vector<char> record;
    {
        auto first = mHost.CreateInstance();
        ASSERT_NE(first, nullptr);
        ASSERT_TRUE(mHost.GetChunk(*first, kPlv2, record));
        mHost.DestroyInstance(first);
    }
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(record.data());
    ASSERT_GT(chunk->fSize, 60);
    // The saved state carries an instrument on slot 1 (the component state's
    // first slot identifier, after its class version).
    uint32_t componentSize = 0;
    std::memcpy(&componentSize, chunk->fData, 4);
    ASSERT_LE(componentSize + 8u, uint32_t(chunk->fSize));
    const std::string component(chunk->fData + 4, componentSize);
    std::smatch slot;
    ASSERT_TRUE(std::regex_search(component, slot, std::regex(R"( 2 \d+ 0  0  (\d+) 0  \d+ )")));
    EXPECT_GT(std::stoi(slot[1]), 0) << "no instrument on slot 1";

    auto fresh = mHost.CreateInstance();
    ASSERT_NE(fresh, nullptr);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(mHost.SetChunk(*fresh, kPlv2, record), AAX_SUCCESS);
    double heardAfterMs = -1.0;
    // A second in the normal build; a sanitizer build restores the state
    // several times slower, so the bound is scaled as every other wait is.
    const double boundMs = Norvane::Test::ScaledWaitMs(1000);
    std::thread audio([&] {
        // About real time: one 512-frame block per 10 ms, a fresh note every 100 ms.
        for (int b = 0; b < 150 * Norvane::Test::WaitScale() && heardAfterMs < 0; ++b) {
            fresh->mMidiIn.Clear();
            if (b % 10 == 0) {
                fresh->mMidiIn.Add(0, 0x80, 60, 0);
                fresh->mMidiIn.Add(1, 0x90, 60, 100);
            }
            mHost.Render(*fresh, 512);
            if (Peak(*fresh, 512) > 1e-3)
                heardAfterMs =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    audio.join();
    EXPECT_GE(heardAfterMs, 0.0) << "the restored instance stayed silent";
    EXPECT_LT(heardAfterMs, boundMs);
    mHost.DestroyInstance(fresh);
}

// The player's controllers as an AAX host delivers them, MIDI packets on the
// instrument's input node: pitch bend, the sustain pedal and all notes off
// reach the product's preset as changes of the parameters its MIDI mapping
// names, at the packets' timestamps.
TEST_F(ProductShell, PitchBendSustainAndAllNotesOffFromTheHostsMidi)
{
    const Norvane::Test::FeaturedPresetScope featured(PV_PRODUCT_BUNDLE,
                                                      Norvane::Test::OnePresetPerInstrument().front().mListed);
    ASSERT_TRUE(featured.Ok());
    auto instance = mHost.CreateInstance();
    ASSERT_NE(instance, nullptr);
    constexpr int32_t kFrames = 256;
    const Norvane::Test::RenderWithMidi render = [&](int frames,
                                                     const std::vector<Norvane::Test::MidiMessage>& messages) {
        std::vector<float> out;
        for (int done = 0; done < frames; done += kFrames) {
            instance->mMidiIn.Clear();
            if (done == 0)
                for (const Norvane::Test::MidiMessage& m : messages)
                    instance->mMidiIn.Add(static_cast<uint32_t>(m.mOffset), m.mBytes[0],
                                          m.mBytes.size() > 1 ? m.mBytes[1] : 0, m.mBytes.size() > 2 ? m.mBytes[2] : 0);
            mHost.Render(*instance, kFrames);
            out.insert(out.end(), instance->mOutputs[0].begin(), instance->mOutputs[0].begin() + kFrames);
        }
        out.resize(static_cast<size_t>(frames));
        return out;
    };
    Norvane::Test::PlayInRealTime(render, 48000.0, kFrames, 1.5);
    const Norvane::Test::ControllerCase& reed = Norvane::Test::OnePresetPerInstrument().front();
    Norvane::Test::ControllerRound round(render, 48000.0, 57, reed.mRelease);
    EXPECT_EQ(Norvane::Test::ControllerRoundFaults(reed, round.Play(reed.mRangeCents)), "");
    mHost.DestroyInstance(instance);
}
