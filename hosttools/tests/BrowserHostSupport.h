// What the tests driving the browser of the main window through the X server
// share: a data root of their own holding a copy of the factory library, the
// window opened on the library, row clicks awaiting the load, the X keyboard.
#pragma once

#include "EditorTestSupport.h"
// After the toolkit: it brings Xlib, whose macros take some of the toolkit's names.
#include "BrowserLayout.h"
#include "PresetBrowser/Database.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace pvtest::browserhost {

constexpr int kOrmondDovetail = 27;
// The bottom bar's page buttons and the slot view with the west-coast screen's background.
constexpr int kBrowserPageX = 10 + 45, kSlot1PageX = 106 + 45, kPageY = 644 + 20;
constexpr int kSlotViewX = 0, kSlotViewY = 44 + 34, kSlotViewW = 1000, kSlotViewH = 532;
constexpr unsigned long kWestCoastScreen = 0x1b2733;

inline juce::File DataRoot()
{
    return juce::File(juce::SystemStats::getEnvironmentVariable("HOME", {})).getChildFile("browser-host-data-root");
}

// A fresh data root holding a copy of the bundle's factory library and no
// database, to be made before an instance is loaded; false when it could not be made.
inline bool FillDataRoot()
{
    if (DataRoot().getParentDirectory().getFullPathName().isEmpty())
        return false;
    DataRoot().deleteRecursively();
    const std::filesystem::path presets = DataRoot().getChildFile("Norvane/Presets").getFullPathName().toStdString();
    std::error_code failed;
    std::filesystem::create_directories(presets, failed);
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(PV_BUNDLE_PATH) + "/Contents/preset", failed))
        if (entry.path().filename() != "db.db3")
            std::filesystem::copy(entry.path(), presets / entry.path().filename(),
                                  std::filesystem::copy_options::recursive, failed);
    return !failed && setenv("POLYVAULT_PROGRAMDATA", DataRoot().getFullPathName().toRawUTF8(), 1) == 0;
}

// The fresh data root, once per process before the first instance.
inline bool PrepareDataRoot()
{
    static const bool prepared = FillDataRoot();
    return prepared;
}

class BrowserHost : public pvtest::EditorTest {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(PrepareDataRoot());
        pvtest::EditorTest::SetUp();
    }

    struct Loaded {
        std::string mName;
        int mSlot1 = -1;
        bool operator==(const Loaded& other) const { return mName == other.mName && mSlot1 == other.mSlot1; }
        bool operator!=(const Loaded& other) const { return !(*this == other); }
    };
    Loaded Current()
    {
        const auto slots = PvHost::PluginHost::SlotInstruments(PvHost::PluginHost::ComponentState(mHost->GetState()));
        return {mHost->CurrentPresetName(), slots.first};
    }
    // Waits for a preset other than `before` to be loaded; the one loaded then.
    Loaded AwaitChange(const Loaded& before)
    {
        Loaded now = before;
        pvtest::PumpUntil(
            [&] {
                now = Current();
                return now != before;
            },
            kLoadWaitMs, 50);
        // The toolbar repaints its name after the load.
        pvtest::PumpUntil([] { return false; }, 300);
        return now;
    }
    Loaded ClickRow(int row)
    {
        const Loaded before = Current();
        ClickAt(kRowX, kFirstRowY + row * kRowH);
        return AwaitChange(before);
    }
    // The window open on the browser listing the factory library (the first
    // start records it in the background).
    void OpenOnTheLibrary()
    {
        using namespace pvtest;
        ASSERT_NE(mHost->OpenEditor(kEditorX, kEditorY), nullptr);
        ASSERT_TRUE(PumpUntil([&] { return ShowsSkin(); }, 5000));
        ASSERT_TRUE(
            PumpUntil([&] { return LightPixels(kRowX - 138, kFirstRowY + kRowH - 11, 300, kRowH) > 20; }, 30000, 100));
        PumpUntil([] { return false; }, 1500);
    }
    // Clicks the rows in turn up to the first that runs the west-coast engine
    // on slot 1; its index, or kRowsToTry when none does.
    int LoadFirstWestCoastRow(Loaded& loaded)
    {
        int row = 1;
        for (; row < kRowsToTry; ++row) {
            loaded = ClickRow(row);
            if (loaded.mSlot1 == kOrmondDovetail)
                break;
        }
        return row;
    }
    // The processor holds its output until it has taken the preset over from
    // the message thread: blocks rendered between turns of the message loop.
    void RenderUntilTakenOver()
    {
        for (int block = 0; block < 100; ++block) {
            mHost->Render({}, 512, 512);
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        }
    }
    std::vector<unsigned long> NameField() const
    {
        const auto at = OnScreen(kNameX, kNameY);
        return mProbe.Grab(at.x, at.y, kNameW, kNameH);
    }
};


// Keys sent through the X server on a connection of the test's own, spaced as
// typing is. Each call returns once the server has sent its keys on: the
// test's clicks go through another connection and come after them.
class XKeyboard : private pvtest::XConnection {
  public:
    // A click into a toolkit's window gives that window the focus; this
    // does the same without a click: the focus goes to the deepest window
    // under the point that listens to keys. A drawing surface inside it (the
    // OpenGL child window of the plug-in's view) listens to none, and the
    // server drops the keys of a focus window nobody listens on.
    void FocusAt(juce::Point<int> at) const
    {
        XTestFakeMotionEvent(mDisplay, -1, at.x, at.y, 30);
        const Window root = DefaultRootWindow(mDisplay);
        Window from = root, child = 0, listening = 0;
        int x = at.x, y = at.y;
        while (XTranslateCoordinates(mDisplay, root, from, at.x, at.y, &x, &y, &child) && child) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(mDisplay, child, &attributes) && (attributes.all_event_masks & KeyPressMask))
                listening = child;
            from = child;
        }
        if (listening)
            XSetInputFocus(mDisplay, listening, RevertToParent, CurrentTime);
        XSync(mDisplay, False);
    }
    void Press(KeySym key, bool control = false) const
    {
        Send(key, control ? XK_Control_L : NoSymbol);
        XSync(mDisplay, False);
    }
    // Lower-case letters, digits and spaces.
    void Type(const std::string& text) const
    {
        for (const char c : text)
            Send(c == ' ' ? static_cast<KeySym>(XK_space) : static_cast<KeySym>(c), NoSymbol);
        XSync(mDisplay, False);
    }
    // Printable ASCII (paths with capitals, "/", "_", "."), with Shift where
    // the keyboard map puts the character on a shifted level.
    void TypeText(const std::string& text) const
    {
        for (const char c : text) {
            const KeySym sym = static_cast<KeySym>(static_cast<unsigned char>(c));
            const KeyCode code = XKeysymToKeycode(mDisplay, sym);
            if (code)
                Send(sym, XkbKeycodeToKeysym(mDisplay, code, 0, 0) != sym ? XK_Shift_L : NoSymbol);
        }
        XSync(mDisplay, False);
    }

  private:
    // The key, held with the modifier key unless that is NoSymbol.
    void Send(KeySym key, KeySym modifier) const
    {
        const KeyCode code = XKeysymToKeycode(mDisplay, key);
        const KeyCode held = modifier == NoSymbol ? 0 : XKeysymToKeycode(mDisplay, modifier);
        if (held)
            XTestFakeKeyEvent(mDisplay, held, True, 20);
        XTestFakeKeyEvent(mDisplay, code, True, 20);
        XTestFakeKeyEvent(mDisplay, code, False, 20);
        if (held)
            XTestFakeKeyEvent(mDisplay, held, False, 20);
    }
};


// Rows of an SQL query on the data root's database, the columns of each
// joined by "|"; empty when it cannot be read.
inline std::vector<std::string> Recorded(const std::string& sql)
{
    std::vector<std::string> rows;
    const juce::File file = DataRoot().getChildFile("Norvane/Presets/db.db3");
    if (!file.existsAsFile())
        return rows;
    try {
        Norvane::JuceNorvaneLib::Database database(file.getFullPathName().toStdString(), false);
        database.Execute(
            sql,
            [](void* context, int columns, char** values, char**) {
                std::string row;
                for (int i = 0; i < columns; ++i)
                    row += (i ? "|" : "") + std::string(values[i] ? values[i] : "");
                static_cast<std::vector<std::string>*>(context)->push_back(row);
                return 0;
            },
            &rows);
    } catch (const std::exception&) {
        rows.clear();
    }
    return rows;
}

inline std::vector<juce::File> FilesNamed(const juce::String& name)
{
    std::vector<juce::File> files;
    for (const auto& entry :
         juce::RangedDirectoryIterator(DataRoot().getChildFile("Norvane/Presets"), true, "*", juce::File::findFiles))
        if (entry.getFile().getFileNameWithoutExtension() == name)
            files.push_back(entry.getFile());
    return files;
}

// A press, a drag in steps and a release sent through the X server on a
// connection of the test's own, spaced as a hand moves.
class XMouse : private pvtest::XConnection {
  public:
    void Drag(juce::Point<int> from, juce::Point<int> to, int steps = 12) const
    {
        XTestFakeMotionEvent(mDisplay, -1, from.x, from.y, 30);
        XTestFakeButtonEvent(mDisplay, 1, True, 50);
        for (int step = 1; step <= steps; ++step) {
            const juce::Point<int> at = from + (to - from) * step / steps;
            XTestFakeMotionEvent(mDisplay, -1, at.x, at.y, 20);
        }
        XTestFakeButtonEvent(mDisplay, 1, False, 50);
        XFlush(mDisplay);
    }
};

// The slot view's first soft knob (the complex oscillator's pitch on the
// west-coast screen's first page) and its parameter as the processor's state
// names it on slot 1.
constexpr int kPitchKnobX = kSlotViewX + 8 + 12 + 28, kPitchKnobY = kSlotViewY + 40 + 4 + 36 + 28;
constexpr const char* kPitchParameter = "_Slot1_ComplexOscPartOne_PitchAmount";


} // namespace pvtest::browserhost
