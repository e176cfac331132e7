// The test program's JUCE GUI set-up: a message manager and the rest of the
// toolkit exist for every test, and the interface's log categories record
// everything so that tests can read their messages.
#include "UITestKit.h"

#include "CLog.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace Norvane::Test {

namespace {

constexpr const char* kLogThresholds = "gui debug\ngui_event debug\ndescription debug\ninternal debug\n"
                                       "parameters debug\ntiming debug\n";

void LoadThresholds(const std::string& text)
{
    // Tests run with the data root in a folder of their own.
    const char* root = std::getenv("POLYVAULT_PROGRAMDATA");
    const std::filesystem::path folder = root ? std::filesystem::path(root) : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(folder);
    const std::filesystem::path conf = folder / "gui_tests_log.conf";
    std::ofstream(conf) << text;
    CLog::GetInstance().LoadConfFile(conf.string(), "");
}

// A bare X server (Xvfb, no window manager) lacks the atoms that a window
// manager defines, and JUCE, in a plug-in, reads and sets window properties
// with them unchecked: the X library's default error handler would end the
// program. Interned here, they exist before JUCE opens the display. The
// connection stays open: a server resets, and forgets its atoms, when its last
// client leaves.
Display* InternWindowManagerAtoms()
{
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return nullptr;
    Display* display = XOpenDisplay(name);
    if (!display)
        return nullptr;
    for (const char* atom : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                             "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                             "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS",
                             "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE", "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_RESIZE",
                             "_NET_WM_ACTION_FULLSCREEN", "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_CLOSE",
                             "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE_SKIP_TASKBAR",
                             "_NET_WM_STATE_ABOVE"})
        XInternAtom(display, atom, False);
    return display;
}

class GuiTestEnvironment : public ::testing::Environment {
  public:
    void SetUp() override
    {
        mAtomsConnection = InternWindowManagerAtoms();
        mJuce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        LoadThresholds(kLogThresholds);
    }

    void TearDown() override
    {
        mJuce.reset();
        if (mAtomsConnection)
            XCloseDisplay(mAtomsConnection);
        mAtomsConnection = nullptr;
    }

  private:
    Display* mAtomsConnection = nullptr;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mJuce;
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new GuiTestEnvironment);

} // namespace

ScopedLogThresholds::ScopedLogThresholds(const std::string& thresholds)
{
    // The first line of a category counts.
    LoadThresholds(thresholds + kLogThresholds);
}

ScopedLogThresholds::~ScopedLogThresholds()
{
    LoadThresholds(kLogThresholds);
}

} // namespace Norvane::Test
