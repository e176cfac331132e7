// MIDI assignments through the built bundle in JUCE's VST3 hosting. Without
// a display: the user's configuration file drives the processor from a
// controller, within the range it gives. On the display: MIDI learn from the
// interface, the learn dialog beside the clicked widget, a controller sent
// through the host, MIN and MAX, remove, and the end of learn mode.
#include "EditorTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using namespace pvtest;

constexpr const char* kVolume = "MasterVolume";

juce::File UserMidiConfigFile()
{
    return juce::File(juce::SystemStats::getEnvironmentVariable("POLYVAULT_PROGRAMDATA", {}))
        .getChildFile("Norvane/polyvault2_vst3/tmp/plugin.prefmidi.xml");
}

// The user's configuration file is the test's for its length; the next
// instances start without it.
class UserMidiConfigGuard {
  public:
    UserMidiConfigGuard() { UserMidiConfigFile().deleteFile(); }
    ~UserMidiConfigGuard() { UserMidiConfigFile().deleteFile(); }
};

// The plug-in's identifier of a host parameter, -1 when there is none.
int ParameterId(const PvHost::PluginHost& host, const juce::String& name)
{
    auto* parameter = dynamic_cast<juce::HostedAudioProcessorParameter*>(host.FindParameter(name));
    return parameter ? parameter->getParameterID().getIntValue() : -1;
}

float ProcessorValue(PvHost::PluginHost& host, const std::string& name)
{
    return StoredValue(Text(PvHost::PluginHost::ComponentState(host.GetState())), name);
}

// Controller `number` of channel `channel` (from 1) at `value`, then a few
// blocks for the processor to apply it, on an audio thread of their own as a
// host runs them: the controller answers on the message thread meanwhile.
void SendController(PvHost::PluginHost& host, int channel, int number, int value)
{
    std::thread audio([&] {
        juce::AudioBuffer<float> block;
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::controllerEvent(channel, number, value), 0);
        host.RenderMidi(block, 512, midi);
        for (int i = 0; i < 3; ++i)
            host.RenderMidi(block, 512, {});
    });
    audio.join();
}

} // namespace

TEST(PluginMidiAssignments, TheProcessorFollowsTheUsersConfigurationWithinItsRange)
{
    UserMidiConfigGuard guard;
    int volume = -1;
    {
        PvHost::PluginHost probe;
        juce::String error;
        ASSERT_TRUE(probe.Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) << error;
        volume = ParameterId(probe, kVolume);
    }
    ASSERT_GE(volume, 0);
    // What a controller that learnt controller 7 of channel 1 and narrowed its range wrote at its end.
    ASSERT_TRUE(UserMidiConfigFile().replaceWithText(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n  <defaultmidiconfig name=\"Learnt\"/>\n"
        "  <midiconfig name=\"Learnt\">\n    <assignment controller=\"7\" channel=\"0\" paramid=\"" +
        juce::String(volume) + "\" min=\"0.251969\" max=\"0.748031\" isrelative=\"0\"/>\n  </midiconfig>\n</rootnode>\n"));

    PvHost::PluginHost host;
    juce::String error;
    ASSERT_TRUE(host.Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) << error;
    const float start = ProcessorValue(host, kVolume);
    ASSERT_FALSE(std::isnan(start));

    const struct {
        int channel, value;
        float expected;
    } cases[] = {
        {1, 127, 95.0f / 127.0f},                                    // MAX
        {1, 0, 32.0f / 127.0f},                                      // MIN
        {1, 64, 32.0f / 127.0f + 64.0f / 127.0f * (63.0f / 127.0f)}, // between
        {2, 127, 32.0f / 127.0f + 64.0f / 127.0f * (63.0f / 127.0f)}, // another channel: no change
    };
    for (const auto& c : cases) {
        SendController(host, c.channel, 7, c.value);
        EXPECT_NEAR(ProcessorValue(host, kVolume), c.expected, 1e-3) << "channel " << c.channel << " value " << c.value;
    }
}

namespace {

// The editor's master volume slider and MIDI learn button (from the main
// skin's top bar); the button is probed below its text.
constexpr int kSliderX = 832, kSliderY = 18, kSliderW = 154, kSliderH = 20;
const juce::Point<int> kLearnButton{688, 33};
// Its face off and on.
constexpr unsigned long kLearnOff = 0x253240;
constexpr unsigned long kLearnOn = 0xf39c12;

// Where the dialog goes for the slider: the slider lies more than 330 pixels
// from the editor's left edge and less than 140 from its top, so the box
// stands to its left, 20 pixels below it, its pointer at the top-right corner.
constexpr int kDialogX = kSliderX - 330;
constexpr int kDialogY = kSliderY + kSliderH + 20;
constexpr int kDialogW = 310, kDialogH = 120;

bool Near(unsigned long pixel, unsigned long rgb, int tolerance)
{
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((pixel >> shift) & 0xFF);
        const int b = static_cast<int>((rgb >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance)
            return false;
    }
    return true;
}

class MidiLearnEditor : public EditorTest {
  protected:
    // The instance starts without a user's configuration and leaves none behind.
    void SetUp() override
    {
        UserMidiConfigFile().deleteFile();
        EditorTest::SetUp();
    }
    void TearDown() override
    {
        EditorTest::TearDown();
        UserMidiConfigFile().deleteFile();
    }

    // A point of the dialog, in the editor.
    unsigned long DialogPixel(int x, int y) const { return PixelAt(kDialogX + x, kDialogY + y); }
    // A click of the editor, then the loop runs while the server plays the
    // click's spaced events out: the screen is read only once they are through.
    void Click(int x, int y) const
    {
        ClickAt(x, y);
        Pump(800);
    }
    void ClickDialog(int x, int y) const { Click(kDialogX + x, kDialogY + y); }
    // Light pixels (text) in a rectangle of the dialog.
    int DialogLightPixels(int x, int y, int w, int h) const { return LightPixels(kDialogX + x, kDialogY + y, w, h); }
    // The controller label ("CC# 7, Ch 1") and the status label ("ASSIGNED TO:", grey "UNASSIGNED").
    int ControllerText() const { return DialogLightPixels(110, 55, 114, 20); }
    int StatusText() const { return DialogLightPixels(12, 55, 98, 20); }
    bool DialogShown() const { return Near(DialogPixel(155, 20), 0x2a2f39, 12); }
    void Pump(int milliseconds) const { PumpFor(milliseconds); }
    // Waits for what the screen shows, looking at it ten times a second.
    bool Await(const std::function<bool()>& done, int milliseconds) const { return PumpUntil(done, milliseconds, 100); }
    // Clicks the MIDI learn button once its face shows the other state, and
    // waits for the face to show this one.
    bool SetLearnButton(bool on) const
    {
        const unsigned long face = on ? kLearnOn : kLearnOff;
        if (!Await([&] { return PixelAt(kLearnButton.x, kLearnButton.y) == (on ? kLearnOff : kLearnOn); }, 5000))
            return PixelAt(kLearnButton.x, kLearnButton.y) == face;
        Click(kLearnButton.x, kLearnButton.y);
        return Await([&] { return PixelAt(kLearnButton.x, kLearnButton.y) == face; }, 10000);
    }

};

} // namespace

// One pass as a user makes it, each step checked on the screen and, where it
// changes what the plug-in plays, in the processor's state.
TEST_F(MidiLearnEditor, LearnLimitAndRemoveAControllerFromTheInterface)
{
    ASSERT_NE(mHost->OpenEditor(kEditorX, kEditorY), nullptr);
    ASSERT_TRUE(Await([&] { return ShowsSkin(); }, 5000));
    const unsigned long underCorner = DialogPixel(305, 115);
    const unsigned long underMargin = DialogPixel(5, 60);

    // Learn mode on (the slider's learn veil tells it reached the widgets), then a
    // click on the slider opens the dialog beside it.
    const unsigned long sliderBefore = PixelAt(kSliderX + kSliderW / 2, kSliderY + kSliderH / 2);
    ASSERT_TRUE(SetLearnButton(true)) << std::hex << PixelAt(kLearnButton.x, kLearnButton.y);
    ASSERT_TRUE(Await([&] { return PixelAt(kSliderX + kSliderW / 2, kSliderY + kSliderH / 2) != sliderBefore; },
                          5000));
    Pump(300);
    Click(kSliderX + kSliderW / 2, kSliderY + kSliderH / 2);
    const bool shown = Await([&] { return DialogShown(); }, 5000);
    if (!shown)
        SaveEditorSnapshot("midi_learn_no_dialog.png");
    ASSERT_TRUE(shown) << std::hex << DialogPixel(155, 20);
    Pump(200);
    // The pointer at the top-right corner, toward the slider; the opposite corner
    // and the margin show what lies under the dialog.
    EXPECT_TRUE(Near(DialogPixel(305, 5), 0x303030, 16)) << std::hex << DialogPixel(305, 5);
    EXPECT_EQ(DialogPixel(305, 115), underCorner);
    EXPECT_EQ(DialogPixel(5, 60), underMargin);
    EXPECT_TRUE(Near(DialogPixel(150, 100), 0x262626, 16)) << std::hex << DialogPixel(150, 100);
    EXPECT_EQ(ControllerText(), 0) << "nothing assigned yet";

    // Controller 7 on channel 1 through the host: the dialog names it.
    SendController(*mHost, 1, 7, 100);
    EXPECT_TRUE(Await([&] { return ControllerText() > 20; }, 5000));
    Pump(200);
    EXPECT_GT(StatusText(), 20) << "ASSIGNED TO: in the text colour";
    SaveSnapshot("midi_learn_dialog.png", kDialogX, kDialogY, kDialogW, kDialogH);
    SaveEditorSnapshot("midi_learn_editor.png");
    // The processor now follows controller 7 over the whole range.
    SendController(*mHost, 1, 7, 127);
    EXPECT_NEAR(ProcessorValue(*mHost, kVolume), 1.0f, 1e-3);
    SendController(*mHost, 1, 7, 0);
    EXPECT_NEAR(ProcessorValue(*mHost, kVolume), 0.0f, 1e-3);

    // MIN low on its slider, MAX high on its own; each shows its value bubble for a second.
    ClickDialog(240, 90);
    Pump(700);
    ClickDialog(285, 76);
    Pump(700);
    SendController(*mHost, 1, 7, 0);
    const float low = ProcessorValue(*mHost, kVolume);
    SendController(*mHost, 1, 7, 127);
    const float high = ProcessorValue(*mHost, kVolume);
    EXPECT_GT(low, 0.05f);
    EXPECT_LT(high, 0.95f);
    EXPECT_LT(low, high);

    // Remove: the dialog shows no controller and the processor stops following it.
    ClickDialog(150, 85);
    EXPECT_TRUE(Await([&] { return ControllerText() == 0 && StatusText() == 0; }, 5000))
        << ControllerText() << " " << StatusText();
    SendController(*mHost, 1, 7, 0);
    EXPECT_FLOAT_EQ(ProcessorValue(*mHost, kVolume), high);

    // Learn mode off closes the dialog.
    ASSERT_TRUE(SetLearnButton(false));
    EXPECT_TRUE(Await([&] { return !DialogShown(); }, 5000)) << std::hex << DialogPixel(155, 20);
}
