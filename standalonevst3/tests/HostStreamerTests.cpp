/*
 * Drives a HostStreamer without real audio hardware: the tests call its MIDI input, audio callback
 * and command queue themselves and judge the outcome by the fixture plug-in's log, the streamer's
 * event list and its process context. A StreamerRig loads the fixture and hands it over as the
 * pending plug-in, which receives blocks only after a connect command has been handled. MIDI then
 * goes in through handleIncomingMidiMessage and reaches the plug-in with the next processed block,
 * or goes straight through ConvertMessage when a test needs a fixed sample offset. Commands are
 * carried out by HandleCommands or at the end of a block.
 */
#include "HostStreamer.h"
#include "LogCapture.h"
#include "RealTimeGuard.h"
#include "StandaloneSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace Norvane::Standalone;
using namespace Steinberg;
using namespace Steinberg::Vst;
using StandaloneTest::FixtureEnv;
using StandaloneTest::Joined;
using StandaloneTest::LoadedLibrary;
using StandaloneTest::MissingInOrder;

namespace {

// A device's output buffers of two channels.
struct DeviceBuffers {
    // The fill is not zero, so Silent() can hold only after something has written zeros over both
    // channels.
    explicit DeviceBuffers(int frames, float fill = 0.5f) : mLeft(frames, fill), mRight(frames, fill) {}
    float* mChannels[2] = {nullptr, nullptr};
    // Takes the pointers afresh at each call, so they still match the vectors after a whole
    // DeviceBuffers has been assigned over this one, as CommandLifeCycle does.
    float* const* Channels()
    {
        mChannels[0] = mLeft.data();
        mChannels[1] = mRight.data();
        return mChannels;
    }
    // Compares exactly with zero and uses the left channel's length for both, which the
    // constructor makes equal.
    bool Silent() const
    {
        for (size_t i = 0; i < mLeft.size(); ++i)
            if (mLeft[i] != 0.0f || mRight[i] != 0.0f)
                return false;
        return true;
    }
    std::vector<float> mLeft, mRight;
};

// The fixture hosted as the standalone program hosts it, with a streamer.
struct StreamerRig {
    // Order matters here: the environment is set up before the library loads and outlives it, and
    // the streamer, declared last of the three, is destroyed first.
    FixtureEnv mEnv;
    LoadedLibrary mLibrary;
    Vst3Plugin* mPlugin = nullptr;
    HostStreamer mStreamer;
    juce::AudioIODeviceCallbackContext mContext{};

    // The parameter count is set before the library loads, so it is in place whenever the fixture
    // looks at it. If loading fails, mPlugin stays null, which is why each test asserts it before
    // anything else.
    explicit StreamerRig(const std::string& variant = "") : mEnv(variant)
    {
        ::setenv("PV_VST3_FIXTURE_PARAMS", "32", 1);
        if (!mLibrary.Load())
            return;
        mPlugin = new Vst3Plugin(mLibrary.MakeLoader());
        mPlugin->InitController();
        juce::AudioDeviceManager::AudioDeviceSetup setup;
        setup.outputDeviceName = "Test Device";
        setup.sampleRate = 48000.0;
        setup.bufferSize = 512;
        // The connection prepares the plug-in from this set-up, so it has to be given before a
        // connect command is handled.
        mStreamer.SetDeviceSetup(setup);
        mStreamer.SetPendingPlugin(mPlugin);
    }
    // The rig owns the plug-in. The streamer has to let go of it first, so the disconnect is
    // handled here, on this thread, before the delete; the library member is unloaded only after
    // this body has run.
    ~StreamerRig()
    {
        mStreamer.PostCommand(HostStreamer::DISCONNECT);
        mStreamer.HandleCommands();
        delete mPlugin;
    }
    // Plays the part of the audio driver for one callback, with no inputs and two outputs. The
    // buffers must hold at least the given number of frames.
    void Block(DeviceBuffers& device, int frames)
    {
        mStreamer.audioDeviceIOCallbackWithContext(nullptr, 0, device.Channels(), 2, frames, mContext);
    }
    // Posting only queues the command; handling it here makes the connection complete on return,
    // without running a block.
    void Connect()
    {
        mStreamer.PostCommand(HostStreamer::CONNECT);
        mStreamer.HandleCommands();
    }
};

// Builds a message from literal bytes, for those that have no handy factory function. Its time
// stamp is zero until the caller sets one.
juce::MidiMessage Raw(std::initializer_list<uint8_t> bytes)
{
    std::vector<uint8_t> data(bytes);
    return juce::MidiMessage(data.data(), static_cast<int>(data.size()));
}

// Stamps the message with the present in seconds on JUCE's high-resolution counter, the clock
// against which incoming MIDI is placed inside a block.
juce::MidiMessage Now(juce::MidiMessage message)
{
    message.setTimeStamp(juce::Time::getMillisecondCounterHiRes() * 0.001);
    return message;
}

// Two digits per byte, so {0xF0, 0x23} gives "f023" and a failed comparison prints readable text.
// The three chars hold two digits and the terminator.
std::string HexBytes(const uint8* bytes, uint32 size)
{
    std::string out;
    char digits[3];
    for (uint32 i = 0; i < size; ++i) {
        std::snprintf(digits, sizeof(digits), "%02x", bytes[i]);
        out += digits;
    }
    return out;
}

struct Edit {
    ParamID id;
    ParamValue value;
};

// Gives one entry per changed parameter, taking the last point of its queue, the value in force at
// the end of the block. It relies on each queue having at least one point. Asking the plug-in for
// its changes also moves its edit buffers on, so a second call does not see the same edits.
std::vector<Edit> Edits(Vst3Plugin& plugin)
{
    std::vector<Edit> out;
    IParameterChanges* changes = plugin.GetInputParameterChanges();
    for (int32 i = 0; i < changes->getParameterCount(); ++i) {
        IParamValueQueue* q = changes->getParameterData(i);
        int32 offset = 0;
        ParamValue value = 0;
        q->getPoint(q->getPointCount() - 1, offset, value);
        out.push_back({q->getParameterId(), value});
    }
    return out;
}

} // namespace

// Feeds each row directly to ConvertMessage, past the time-stamp handling, so the sample offset is
// exactly the 17 passed in. All rows share one streamer and the order counts: the stored mod wheel
// LSB of one row is used by the next.
TEST(HostStreamer, TheConversionTableRowByRow)
{
    StreamerRig rig;
    ASSERT_NE(rig.mPlugin, nullptr) << rig.mLibrary.mError;
    rig.Connect();
    HostStreamer& s = rig.mStreamer;
    // The accessor gives a const list; the test needs to empty it between rows because events pile
    // up in it.
    auto& events = const_cast<Norvane::Vst3Host::EventList&>(s.GetEventList());

    struct Row {
        const char* what;
        std::vector<uint8_t> bytes;
        int eventType;  // -1: no event
        int controller; // -1: no controller sent; the fixture maps controller c to id c % 32
        // Velocity for notes and the normalised parameter value for controllers; rows that yield a
        // data event leave it unused.
        double value;
    };
    // Controller 33 is the LSB partner of controller 1 (1 + 32), so both arrive as controller 1
    // with a 14-bit value: LSB 5 alone gives 5 / 16383, then MSB 64 gives (64 * 128 + 5) / 16383 =
    // 8197 / 16383. Channel 6 has received no LSB and gets 8192 / 16383, which shows that the LSB
    // is kept per channel. Pitch bend sends its low byte first: 0x00, 0x40 is 64 * 128 = 8192.
    const Row rows[] = {
        {"note on", {0x91, 60, 100}, Event::kNoteOnEvent, -1, 100 / 127.0},
        {"note on velocity 0 is a note off", {0x92, 61, 0}, Event::kNoteOffEvent, -1, 0.0},
        {"note off", {0x83, 62, 64}, Event::kNoteOffEvent, -1, 64 / 127.0},
        {"poly pressure", {0xA4, 63, 127}, Event::kPolyPressureEvent, -1, 1.0},
        {"controller 7", {0xB0, 7, 127}, -1, 7, 1.0},
        {"mod wheel LSB on channel 5", {0xB5, 33, 5}, -1, 1, 5 / 16383.0},
        {"mod wheel MSB on channel 5 uses that LSB", {0xB5, 1, 64}, -1, 1, (64 * 128 + 5) / 16383.0},
        {"mod wheel MSB on channel 6 uses its own LSB", {0xB6, 1, 64}, -1, 1, (64 * 128) / 16383.0},
        {"channel pressure", {0xD0, 127}, -1, kAfterTouch, 1.0},
        {"pitch bend centre", {0xE0, 0x00, 0x40}, -1, kPitchBend, 8192 / 16383.0},
        {"program change", {0xC3, 9}, Event::kDataEvent, -1, 0.0},
        {"time-code quarter frame", {0xF1, 0x23}, Event::kDataEvent, -1, 0.0},
        {"system exclusive", {0xF0, 0x7E, 0x01, 0x02, 0xF7}, Event::kDataEvent, -1, 0.0},
        {"one byte is ignored", {0xF8}, -1, -1, 0.0},
        {"long channel message is ignored", {0x90, 60, 100, 1}, -1, -1, 0.0},
    };
    for (const auto& row : rows) {
        events.clear();
        // Edits are double-buffered, so one read may only bring a waiting edit forward; the second
        // leaves nothing for this row to pick up.
        Edits(*rig.mPlugin); // empty the edit buffers
        Edits(*rig.mPlugin);
        juce::MidiMessage message(row.bytes.data(), static_cast<int>(row.bytes.size()));
        s.ConvertMessage(message, 17);
        ASSERT_EQ(events.getEventCount(), row.eventType >= 0 ? 1 : 0) << row.what;
        if (row.eventType >= 0) {
            Event e{};
            events.getEvent(0, e);
            EXPECT_EQ(e.type, row.eventType) << row.what;
            EXPECT_EQ(e.sampleOffset, 17) << row.what;
            EXPECT_EQ(e.busIndex, 0) << row.what;
            EXPECT_EQ(e.flags, 0) << row.what;
            // Only one row yields a note-on, so its channel and pitch can be literals: status 0x91
            // is channel 1 counted from zero.
            if (e.type == Event::kNoteOnEvent) {
                EXPECT_EQ(e.noteOn.channel, 1);
                EXPECT_EQ(e.noteOn.pitch, 60);
                EXPECT_FLOAT_EQ(e.noteOn.velocity, static_cast<float>(row.value));
                EXPECT_EQ(e.noteOn.noteId, 0);
            } else if (e.type == Event::kNoteOffEvent) {
                EXPECT_EQ(e.noteOff.pitch, row.bytes[1]) << row.what;
                EXPECT_FLOAT_EQ(e.noteOff.velocity, static_cast<float>(row.value)) << row.what;
            } else if (e.type == Event::kPolyPressureEvent) {
                EXPECT_EQ(e.polyPressure.channel, 4);
                EXPECT_FLOAT_EQ(e.polyPressure.pressure, 1.0f);
            } else if (e.type == Event::kDataEvent) {
                EXPECT_EQ(e.data.type, static_cast<uint32>(DataEvent::kMidiSysEx)) << row.what;
                // Other messages travel as SysEx data events with a rewritten status byte. A
                // program change loses its channel and is padded to three bytes, so C3 09 becomes
                // c00900; a quarter frame F1 23 becomes f023; a system exclusive message is
                // unchanged.
                std::vector<uint8_t> expected = row.bytes;
                if ((row.bytes[0] & 0xF0) == 0xC0)
                    expected = {0xC0, row.bytes[1], 0};
                expected[0] = (row.bytes[0] & 0xF0) == 0xC0 ? 0xC0 : 0xF0;
                EXPECT_EQ(HexBytes(e.data.bytes, e.data.size), HexBytes(expected.data(), expected.size())) << row.what;
            }
        }
        const auto edits = Edits(*rig.mPlugin);
        // Checked for event rows too: a message that becomes an event must not also edit a
        // parameter.
        ASSERT_EQ(edits.size(), row.controller >= 0 ? 1u : 0u) << row.what;
        if (row.controller >= 0) {
            // After-touch and pitch bend are controller numbers 128 and 129 in VST 3, so they come
            // back as ids 0 and 1.
            EXPECT_EQ(edits[0].id, static_cast<ParamID>(row.controller % 32)) << row.what;
            // One 14-bit step is about 6e-5, so this tolerance still catches a lost LSB.
            EXPECT_NEAR(edits[0].value, row.value, 1e-9) << row.what;
        }
    }
}

TEST(HostStreamer, AFullBlockKeepsEveryReleaseAndTheSysexLimit)
{
    // More events than a block's list holds: the releases all reach the
    // plug-in, the note-ons that came last give way to them.
    StreamerRig rig;
    ASSERT_NE(rig.mPlugin, nullptr) << rig.mLibrary.mError;
    rig.Connect();
    const int ons = HostStreamer::kMaxEvents;
    // Fills the list exactly with note-ons, moving to the next channel after 128 keys: i = 130 is
    // key 2 on channel 2.
    for (int i = 0; i < ons; ++i)
        rig.mStreamer.handleIncomingMidiMessage(nullptr,
                                                Now(juce::MidiMessage::noteOn(1 + (i / 128) % 16, i % 128, 0.5f)));
    // These 64 releases come after the list's worth of note-ons, so the block has 64 events too
    // many.
    for (int key = 0; key < 64; ++key)
        rig.mStreamer.handleIncomingMidiMessage(nullptr, Now(juce::MidiMessage::noteOff(1, key)));
    DeviceBuffers device(512);
    rig.mEnv.ClearLog();
    {
        Norvane::Test::LogCapture dropped;
        rig.Block(device, 512);
        EXPECT_EQ(dropped.Count("did not fit"), 0u) << "the audio thread writes no record: " << dropped.All();
        // The callback only takes note of the loss; this call, made outside it, writes the record.
        rig.mStreamer.ReportAudioNotes();
        EXPECT_EQ(dropped.Count("HOST 64 MIDI events did not fit the block"), 1u) << dropped.All();
    }
    const auto lines = rig.mEnv.Lines();
    ASSERT_EQ(rig.mEnv.Count("component process frames 512"), 1u) << Joined(lines);
    const std::string& process = *std::find_if(
        lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("component process", 0) == 0; });
    // Events are logged as type@offset, where type 0 is a note-on and 1 a note-off. The leading
    // space keeps a longer number ending in the same digit from matching.
    auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = process.find(what); at != std::string::npos; at = process.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count(" 0@"), static_cast<size_t>(ons - 64));
    EXPECT_EQ(count(" 1@"), 64u);

    Norvane::Test::LogCapture log;
    auto& events = const_cast<Norvane::Vst3Host::EventList&>(rig.mStreamer.GetEventList());
    events.clear();
    // The size counts the F0 and F7 bytes, and the limit is inclusive: 257 is refused and 256 is
    // kept. The accepted size comes last, so it also shows that the refusals leave the list
    // usable.
    for (const int size : {300, 257, 256}) {
        std::vector<uint8_t> bytes(static_cast<size_t>(size), 0x11);
        bytes.front() = 0xF0;
        bytes.back() = 0xF7;
        rig.mStreamer.ConvertMessage(juce::MidiMessage(bytes.data(), size), 0);
    }
    EXPECT_TRUE(log.Contains("Sysex data size 300 is superior to max allowed 256")) << log.All();
    EXPECT_TRUE(log.Contains("Sysex data size 257 is superior to max allowed 256")) << log.All();
    ASSERT_EQ(events.getEventCount(), 1);
    Event e{};
    events.getEvent(0, e);
    EXPECT_EQ(e.data.size, 256u);
}

TEST(HostStreamer, TempoFromScriptedMidiClockAndStartStop)
{
    StreamerRig rig;
    ASSERT_NE(rig.mPlugin, nullptr) << rig.mLibrary.mError;
    HostStreamer& s = rig.mStreamer;
    EXPECT_FLOAT_EQ(s.GetTempo(), 120.0f);
    // 24 ticks per 0.25 s, on the framework's clock as a device stamps them:
    // the collector turns a message's distance from the present into a sample
    // position, which has to fit an int. They end a second ago.
    const double start = juce::Time::getMillisecondCounterHiRes() * 0.001 - 7.0;
    // A beat of 0.25 s is 240 per minute. The figures match a mean over four beats that starts at
    // 120 and in which the first beat counts as 0: (120 + 120 + 120 + 0) / 4 = 90, then (120 + 120
    // + 0 + 240) / 4 = 120, 150 and 180, until the zero drops out and 240 holds.
    const float expected[] = {90.0f, 120.0f, 150.0f, 180.0f, 240.0f, 240.0f};
    int tick = 0;
    for (const float tempo : expected) {
        for (int i = 0; i < 24; ++i) {
            // The tick number runs on across beats, so the spacing stays even where one beat ends
            // and the next begins.
            ++tick;
            juce::MidiMessage clock = Raw({0xF8});
            clock.setTimeStamp(start + tick * (0.25 / 24));
            s.handleIncomingMidiMessage(nullptr, clock);
        }
        EXPECT_NEAR(s.GetTempo(), tempo, 0.1f) << "beat " << tick / 24;
    }
    // The clock was followed before any connection; the first connected block already carries the
    // tempo it found.
    rig.Connect();
    DeviceBuffers device(256);
    rig.Block(device, 256);
    EXPECT_EQ(rig.mStreamer.GetProcessContext().state, static_cast<uint32>(ProcessContext::kTempoValid));
    EXPECT_NEAR(rig.mStreamer.GetProcessContext().tempo, 240.0, 0.1);
    // 0xFA is start, 0xFB continue and 0xFC stop. IsPlaying changes when the message arrives,
    // while the process context follows with the next block.
    s.handleIncomingMidiMessage(nullptr, Now(Raw({0xFA})));
    EXPECT_TRUE(s.IsPlaying());
    rig.Block(device, 256);
    // kTempoValid (1024) plus kPlaying (2).
    EXPECT_EQ(rig.mStreamer.GetProcessContext().state, 1026u);
    s.handleIncomingMidiMessage(nullptr, Now(Raw({0xFB})));
    EXPECT_TRUE(s.IsPlaying());
    s.handleIncomingMidiMessage(nullptr, Now(Raw({0xFC})));
    EXPECT_FALSE(s.IsPlaying());
    EXPECT_DOUBLE_EQ(rig.mStreamer.GetProcessContext().sampleRate, 48000.0);
}

TEST(HostStreamer, CommandLifeCycle)
{
    StreamerRig rig;
    ASSERT_NE(rig.mPlugin, nullptr) << rig.mLibrary.mError;
    HostStreamer& s = rig.mStreamer;
    DeviceBuffers device(512);

    // Not connected: the block is skipped, the device's outputs cleared and
    // the MIDI that came in dropped (never played once connected).
    s.handleIncomingMidiMessage(nullptr, Now(juce::MidiMessage::noteOn(1, 64, 0.5f)));
    rig.Block(device, 512);
    EXPECT_TRUE(device.Silent());
    EXPECT_EQ(rig.mEnv.Count("component process"), 0u);

    // 33 posts with no block running: 32 are queued.
    {
        Norvane::Test::LogCapture log;
        // The 33rd post finds the queue full and is the one that logs the failed push.
        for (int i = 0; i < 33; ++i)
            s.PostCommand(HostStreamer::DISCONNECT);
        EXPECT_EQ(log.Count("assert fail  => mCommandFifo.push(inCmd)"), 1u) << log.All();
        EXPECT_TRUE(log.Contains("Cmd:DISCONNECT")) << log.All();
        // Empties the queue, so the RECONNECT below finds room and is not preceded by old
        // disconnects.
        s.HandleCommands();
    }
    // DISCONNECT with nothing connected keeps the pending plug-in: RECONNECT connects it.
    s.PostCommand(HostStreamer::RECONNECT);
    s.HandleCommands();
    EXPECT_TRUE(s.IsConnected());
    EXPECT_EQ(s.GetCurrentPlugin(), rig.mPlugin);
    EXPECT_EQ(MissingInOrder(rig.mEnv.Lines(), {"component setupProcessing 0 0 4096 48000.0", "component setActive 1",
                                                "component setProcessing 1"}),
              "")
        << Joined(rig.mEnv.Lines());

    // The skipped block zeroed the buffers, so they are refilled to prove that the coming silence
    // is written anew.
    device = DeviceBuffers(512);
    rig.Block(device, 512);
    EXPECT_EQ(rig.mEnv.Count("component process frames 512"), 1u);
    EXPECT_TRUE(device.Silent()) << "the fixture writes silence";
    for (const std::string& line : rig.mEnv.Lines()) {
        if (line.rfind("component process", 0) == 0) {
            // With nothing between "events" and "context", the note sent before the connection did
            // not get through.
            EXPECT_NE(line.find(" events context"), std::string::npos) << "no event: " << line;
        }
    }

    // A device change: disconnect, then reconnect the same plug-in, which stays active.
    rig.mEnv.ClearLog();
    s.PostCommand(HostStreamer::DISCONNECT);
    rig.Block(device, 512); // the command takes effect at the end of the block
    EXPECT_FALSE(s.IsConnected());
    // The block in which DISCONNECT was waiting was still processed, because commands are handled
    // after the audio.
    EXPECT_EQ(rig.mEnv.Count("component process"), 1u);
    s.PostCommand(HostStreamer::RECONNECT);
    device = DeviceBuffers(512);
    // RECONNECT is likewise handled at the end of this block, so the plug-in is skipped here and
    // first runs again in the next one.
    rig.Block(device, 512);
    EXPECT_TRUE(device.Silent()) << "skipped while disconnected, and cleared";
    EXPECT_TRUE(s.IsConnected());
    EXPECT_EQ(rig.mEnv.Count("component setActive 0"), 0u);
    // Processing is set up again for the device, although the plug-in was not deactivated.
    EXPECT_EQ(rig.mEnv.Count("component setupProcessing"), 1u);
    rig.Block(device, 512);
    EXPECT_EQ(rig.mEnv.Count("component process"), 2u);

    // Numbers that stand for no command still give a printable name.
    EXPECT_STREQ(HostStreamer::CommandName(3), "ERROR");
    EXPECT_STREQ(HostStreamer::CommandName(7), "ERROR");
}

TEST(HostStreamer, ABlockOver4096FramesIsSkippedAndItsEventsComeWithTheNext)
{
    StreamerRig rig;
    ASSERT_NE(rig.mPlugin, nullptr) << rig.mLibrary.mError;
    rig.Connect();
    DeviceBuffers big(8192);
    Norvane::Test::LogCapture log;
    rig.mStreamer.handleIncomingMidiMessage(nullptr, Now(juce::MidiMessage::noteOn(1, 64, 0.5f)));
    // The rig's device announced 512 frames, so processing was set up for 4096 and this block is
    // too large to pass on.
    rig.Block(big, 8192);
    EXPECT_TRUE(big.Silent()) << "a skipped block clears the device's outputs";
    EXPECT_EQ(rig.mEnv.Count("component process"), 0u);
    EXPECT_FALSE(log.Contains("8192")) << "the audio thread writes no record: " << log.All();
    rig.mStreamer.ReportAudioNotes();
    EXPECT_TRUE(log.Contains("8192")) << log.All();

    DeviceBuffers device(512);
    rig.Block(device, 512);
    const auto lines = rig.mEnv.Lines();
    ASSERT_EQ(rig.mEnv.Count("component process frames 512"), 1u) << Joined(lines);
    const std::string& process = *std::find_if(
        lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("component process", 0) == 0; });
    // The kept note, inside this block, and the device's two channels.
    EXPECT_NE(process.find(" events 0@"), std::string::npos) << process;
    const size_t at = process.find(" events 0@");
    // The text searched for is 10 characters long, so the number read starts right after the "@".
    // An offset of 512 or more would lie outside this block.
    EXPECT_LT(std::stoi(process.substr(at + 10)), 512) << process;
    char pointers[64];
    // The logged output addresses must be the device's own buffers, which shows that the plug-in
    // writes into them directly.
    std::snprintf(pointers, sizeof(pointers), "out0[%p,%p]", static_cast<void*>(device.mLeft.data()),
                  static_cast<void*>(device.mRight.data()));
    EXPECT_NE(process.find(pointers), std::string::npos) << process;
    // State 1024 is kTempoValid alone: the transport is stopped.
    EXPECT_NE(process.find("context 1024 48000.0"), std::string::npos) << process;
}

TEST(HostStreamer, ADeviceWithBlocksOver4096FramesIsPlayedWholeBlocks)
{
    // A JACK period of 8192 frames: the processing set-up holds the device's
    // blocks, and each one is played, not skipped.
    StreamerRig rig;
    ASSERT_NE(rig.mPlugin, nullptr) << rig.mLibrary.mError;
    juce::AudioDeviceManager::AudioDeviceSetup setup = rig.mStreamer.GetDeviceSetup();
    setup.bufferSize = 8192;
    // Changed before connecting, since the block size is taken then: 8192 exceeds the 4096 used
    // for a 512-frame device and replaces it.
    rig.mStreamer.SetDeviceSetup(setup);
    rig.Connect();
    EXPECT_EQ(rig.mEnv.Count("component setupProcessing 0 0 8192 48000.0"), 1u) << Joined(rig.mEnv.Lines());
    DeviceBuffers big(8192);
    rig.Block(big, 8192);
    EXPECT_EQ(rig.mEnv.Count("component process frames 8192"), 1u) << Joined(rig.mEnv.Lines());
}

TEST(HostStreamer, BlocksAllocateNothingAfterTheConnection)
{
    StreamerRig rig("quiet");
    ASSERT_NE(rig.mPlugin, nullptr) << rig.mLibrary.mError;
    rig.Connect();
    DeviceBuffers device(512);
    // One block runs uncounted, so the loop measures the steady state rather than the first use.
    rig.Block(device, 512);
    long allocations = 0;
    long locks = 0;
    for (int block = 0; block < 1000; ++block) {
        // MIDI arrives on its own thread in the program; only the block is counted here.
        rig.mStreamer.handleIncomingMidiMessage(nullptr, Now(juce::MidiMessage::noteOn(1, 40 + block % 40, 0.5f)));
        rig.mStreamer.handleIncomingMidiMessage(nullptr, Now(juce::MidiMessage::controllerEvent(1, 7, block % 128)));
        // Each block gets a note, a controller and an edit, so the conversion and the buffer swap
        // have work to do. The ids stay within the fixture's 32 parameters.
        rig.mPlugin->GetHandler()->performEdit(static_cast<ParamID>(block % 32), 0.5);
        // Created after the input calls and destroyed at the end of each pass, so it covers just
        // the block; its count has to be read before then.
        Norvane::Test::RealTimeGuard guard;
        rig.Block(device, 512);
        allocations += guard.Allocations();
    }
    EXPECT_EQ(allocations, 0);
    (void)locks;
}
