// The built plug-in loaded through its VST2 entry by a VST2 host of our own,
// side by side with JUCE's VST3 hosting of the same bundle.
#include "ControllerRound.h"
#include "PluginTestSupport.h"
#include "Vst2Host.h"
#include "WaitScale.h"
#include "X11Probe.h"

#include "RealTimeGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Drives the plug-in through its VST2 entry and checks identity, parameters, saved state, audio,
// real-time behaviour, editor and MIDI. Instruments are mostly chosen by editing state: GetChunk
// gives the chunk, SplitChunk cuts it in two, the component part is rewritten and JoinChunk packs
// it for SetChunk. ComponentText exposes that same part as text, so tests can tell whether a value
// reached the processor. Where a reference is needed, a second instance gets the same calls: a
// VST3 host for the samples, an untouched VST2 host for the automation. Waits on deferred work
// poll with an upper limit.
constexpr double kRate = 44100.0;
constexpr int kBlock = 512;
// The instrument id that is written into the state; the chunk test also looks for it there as the
// literal 27, so the two must change together.
constexpr int kDovetail = 27;
constexpr int kHalvex = 26;

const std::string kLibrary = std::string(PV_BUNDLE_PATH) + "/Contents/x86_64-linux/Polyvault.so";

// The two byte blocks carried by a chunk, without their length fields. Both are copies, so they
// can be edited while the chunk they came from stays as it was.
struct Parts {
    std::vector<uint8_t> mComponent;
    std::vector<uint8_t> mController;
};

// Reads an unsigned number stored lowest byte first, whatever the byte order of the machine. The
// bytes 2C 01 give 0x2C + (0x01 << 8) = 300. The caller must make sure that many bytes are
// readable, and 8 is the most that fits the result.
uint64_t Little(const uint8_t* at, int bytes)
{
    uint64_t value = 0;
    // Each byte is widened to 64 bits before the shift, because shifting a plain int by 32 or more
    // is undefined.
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<uint64_t>(at[i]) << (8 * i);
    return value;
}

// The chunk's two parts, read the way the plug-in lays them out.
bool SplitChunk(const std::vector<uint8_t>& chunk, Parts& parts)
{
    // 24 bytes is the smallest chunk: a 4-byte mark, 4 further bytes and two 8-byte lengths with
    // both parts empty. The size is tested first, so the mark and the first length are read only
    // when they exist, and the subtractions of 24 below cannot wrap around.
    if (chunk.size() < 24 || std::memcmp(chunk.data(), "NV2C", 4) != 0)
        return false;
    // The length is compared with what remains, not added to an offset first, so a huge value
    // cannot overflow its way past the check. Passing it also guarantees that the second length
    // field lies inside the chunk.
    const uint64_t component = Little(chunk.data() + 8, 8);
    if (component > chunk.size() - 24)
        return false;
    // The second part must fill the rest exactly. In a chunk of 100 bytes with a first part of 60,
    // its length is read at offset 76 and must be 100 - 24 - 60 = 16; a single trailing byte makes
    // the split fail.
    const uint64_t controller = Little(chunk.data() + 16 + component, 8);
    if (controller != chunk.size() - 24 - component)
        return false;
    // The parts are filled only after every check has passed, so a refused chunk leaves the
    // caller's Parts unchanged. The first part starts at 16, the second 8 bytes after the first
    // one's end, past its own length field.
    parts.mComponent.assign(chunk.begin() + 16, chunk.begin() + 16 + static_cast<long>(component));
    parts.mController.assign(chunk.begin() + 24 + static_cast<long>(component), chunk.end());
    return true;
}

// The reverse of SplitChunk: mark, four fixed bytes, then each part behind its length as 8 bytes,
// lowest first. The lengths are taken from the parts as they are now, so a part may be replaced by
// one of another size.
std::vector<uint8_t> JoinChunk(const Parts& parts)
{
    std::vector<uint8_t> out = {'N', 'V', '2', 'C', 1, 0, 0, 0};
    auto put = [&](uint64_t value) {
        for (int i = 0; i < 8; ++i)
            out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    put(parts.mComponent.size());
    out.insert(out.end(), parts.mComponent.begin(), parts.mComponent.end());
    put(parts.mController.size());
    out.insert(out.end(), parts.mController.begin(), parts.mController.end());
    return out;
}

// The processor's half of the state as a string, used to compare states and to search for values.
// An unreadable chunk gives an empty string, not a test failure, so callers that need certainty
// check the split themselves.
std::string ComponentText(PvHost::Vst2Host& host)
{
    Parts parts;
    if (!SplitChunk(host.GetChunk(), parts))
        return {};
    return std::string(parts.mComponent.begin(), parts.mComponent.end());
}

// A slot gets the instrument through the state, as PluginHost::ChooseInstrument does.
bool ChooseInstrument(PvHost::Vst2Host& host, int instrumentId, int slot = 1)
{
    // Only the component part is replaced; the controller's bytes go back exactly as they came.
    // False means that the chunk could not be split, the slot could not be rewritten or the
    // plug-in refused the result, so callers assert on it.
    Parts parts;
    if (!SplitChunk(host.GetChunk(), parts))
        return false;
    const juce::MemoryBlock component(parts.mComponent.data(), parts.mComponent.size());
    const juce::MemoryBlock replaced = PvHost::PluginHost::WithSlotInstrument(component, instrumentId, slot);
    if (replaced.isEmpty())
        return false;
    const auto* bytes = static_cast<const uint8_t*>(replaced.getData());
    parts.mComponent.assign(bytes, bytes + replaced.getSize());
    return host.SetChunk(JoinChunk(parts));
}

// Gives each test a freshly loaded plug-in, since gtest builds a new fixture object per test. A
// failed load is a fatal failure in SetUp, and gtest then doesn't run the test body, so the bodies
// can use mHost at once.
class Vst2Test : public ::testing::Test {
  protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(mHost.Load(kLibrary, kRate, kBlock, error)) << error;
    }
    PvHost::Vst2Host mHost;
};

} // namespace

TEST(Vst2Entry, HostTooOldGetsNoEffectAndNothingIsAskedOfIt)
{
    // The fixture isn't used here, because the version answer has to be in place before the
    // plug-in's entry is called.
    PvHost::Vst2Host host;
    host.SetVersionAnswer(0);
    std::string error;
    EXPECT_FALSE(host.Create(kLibrary, error));
    EXPECT_EQ(host.Effect(), nullptr);
    // The version query is the only call: nothing was built that could ask more.
    ASSERT_EQ(host.Calls().size(), 1u);
    EXPECT_EQ(host.Calls()[0].mOpcode, audioMasterVersion);
}

TEST_F(Vst2Test, PublishesTheProductIdentityAsASynthWithAnEditor)
{
    AEffect* effect = mHost.Effect();
    EXPECT_EQ(effect->magic, kEffectMagic);
    EXPECT_EQ(effect->uniqueID, 0x506C7632); // 'Plv2'
    EXPECT_NE(effect->flags & effFlagsIsSynth, 0);
    EXPECT_NE(effect->flags & effFlagsCanReplacing, 0);
    EXPECT_NE(effect->flags & effFlagsProgramChunks, 0);
    EXPECT_NE(effect->flags & effFlagsHasEditor, 0);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_EQ(effect->numPrograms, 1);
    EXPECT_EQ(mHost.Dispatch(effGetPlugCategory), kPlugCategSynth);
    EXPECT_EQ(mHost.Text(effGetEffectName, 0), "Polyvault 3");
    EXPECT_EQ(mHost.Text(effGetVendorString, 0), "Norvane");
    EXPECT_EQ(mHost.Dispatch(effGetVstVersion), 2400);
    EXPECT_EQ(mHost.Dispatch(effCanDo, 0, 0, const_cast<char*>("receiveVstMidiEvent")), 1);
    // An editor needs a window to open into.
    EXPECT_EQ(mHost.Dispatch(effEditOpen), 0);
}

TEST_F(Vst2Test, ParametersMatchTheVst3View)
{
    PvHost::PluginHost vst3;
    juce::String error;
    ASSERT_TRUE(vst3.Load(PV_BUNDLE_PATH, kRate, kBlock, error)) << error;
    const auto& parameters = vst3.Instance()->getParameters();
    AEffect* effect = mHost.Effect();
    ASSERT_GT(effect->numParams, 0);
    ASSERT_EQ(effect->numParams, parameters.size());
    for (int i = 0; i < effect->numParams; ++i) {
        const std::string name = mHost.Text(effGetParamName, i);
        const std::string full = parameters[i]->getName(1024).toStdString();
        // VST2 names are cut short, so the name has to be a prefix of the full VST3 name at the
        // same index. That also pins the order of the parameters, which hosts rely on for
        // automation.
        EXPECT_LE(name.size(), 8u);
        EXPECT_EQ(full.compare(0, name.size(), name), 0) << i << " " << name << " / " << full;
        EXPECT_NEAR(mHost.GetParameter(i), parameters[i]->getValue(), 1e-6) << i << " " << full;
    }
}

TEST_F(Vst2Test, ParameterValuesReachControllerAndProcessor)
{
    // A parameter that the state keeps: the chunk's processor part changes with it.
    ASSERT_TRUE(ChooseInstrument(mHost, kDovetail));
    // Taken after the instrument is chosen, so that the choice itself isn't mistaken for a
    // parameter's effect.
    const std::string before = ComponentText(mHost);
    int changed = -1;
    for (int i = 0; i < mHost.Effect()->numParams && changed < 0; ++i) {
        const float old = mHost.GetParameter(i);
        // The new value lies on the other side of the middle, at least 0.25 away: 0.2 becomes 0.75
        // and 0.6 becomes 0.25. Setting a value the parameter already has would prove nothing.
        const float wanted = old < 0.5f ? 0.75f : 0.25f;
        mHost.SetParameter(i, wanted);
        EXPECT_NEAR(mHost.GetParameter(i), wanted, 1e-6) << i;
        std::vector<std::vector<float>> block;
        // The processor gets a block to take the change in before its state is read.
        mHost.RenderBlock(block, 0, kBlock, {});
        // Not every parameter has to show in the state. One that leaves the text as it was is set
        // back and the next is tried; the loop ends at the first that changes it.
        if (ComponentText(mHost) != before)
            changed = i;
        else
            mHost.SetParameter(i, old);
    }
    EXPECT_GE(changed, 0) << "no parameter reached the processor's state";
    // The display follows the value.
    EXPECT_FALSE(mHost.Text(effGetParamDisplay, std::max(changed, 0)).empty());
}

TEST_F(Vst2Test, RendersTheSameSamplesAsTheVst3Path)
{
    PvHost::PluginHost vst3;
    juce::String error;
    ASSERT_TRUE(vst3.Load(PV_BUNDLE_PATH, kRate, kBlock, error)) << error;
    ASSERT_TRUE(vst3.ChooseInstrument(kDovetail));
    ASSERT_TRUE(ChooseInstrument(mHost, kDovetail));
    // A third instance takes 64-bit blocks.
    PvHost::Vst2Host wide;
    // Set before Load, so that the instance is set up for 64-bit blocks from the start.
    wide.SetDoublePrecision(true);
    std::string wideError;
    ASSERT_TRUE(wide.Load(kLibrary, kRate, kBlock, wideError)) << wideError;
    ASSERT_TRUE(ChooseInstrument(wide, kDovetail));

    const auto notes = PvHost::MakePhrase(kRate);
    const int frames = static_cast<int>(kRate * 1.0);
    const juce::AudioBuffer<float> expected = vst3.Render(notes, frames, kBlock);
    const auto rendered = mHost.Render(notes, frames, kBlock);
    const auto renderedWide = wide.Render(notes, frames, kBlock);
    // Without this check two silent renders would agree perfectly and the comparison below would
    // pass.
    const float peak = PvHost::PluginHost::Peak(expected);
    EXPECT_GT(peak, 1e-3f);
    // The first note sounds already: the first render after the choice is not silent.
    float firstNote = 0.0f;
    for (int i = 0; i < notes[0].mLengthFrames; ++i)
        firstNote = std::max(firstNote, std::abs(rendered[0][static_cast<size_t>(i)]));
    EXPECT_GT(firstNote, 1e-3f);
    // The largest difference from the VST3 samples over both channels and both VST2 instances, so
    // one number covers the 32-bit and the 64-bit path.
    double worst = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            for (const auto* r : {&rendered, &renderedWide})
                worst = std::max(worst, std::abs(static_cast<double>(expected.getSample(c, i)) -
                                                 (*r)[static_cast<size_t>(c)][static_cast<size_t>(i)]));
    // The same block size gives the same samples.
    EXPECT_LE(worst, 1e-6) << "peak " << peak;
}

TEST_F(Vst2Test, ChunkRestoresTheSameStateInAnotherInstance)
{
    ASSERT_TRUE(ChooseInstrument(mHost, kDovetail));
    // Moves the parameter clearly away from its present value, so the saved state isn't simply
    // that of a freshly chosen instrument.
    mHost.SetParameter(0, mHost.GetParameter(0) < 0.5f ? 0.8f : 0.2f);
    mHost.Render(PvHost::MakePhrase(kRate), 4096, kBlock);
    const std::vector<uint8_t> saved = mHost.GetChunk();
    Parts parts;
    ASSERT_TRUE(SplitChunk(saved, parts));
    const std::string component(parts.mComponent.begin(), parts.mComponent.end());
    EXPECT_NE(component.find(" 2 7 0  0  27 "), std::string::npos) << "slot 1 holds the instrument";

    PvHost::Vst2Host other;
    std::string error;
    ASSERT_TRUE(other.Load(kLibrary, kRate, kBlock, error)) << error;
    // A fresh instance must differ first; otherwise the equality after SetChunk could hold without
    // anything having been restored.
    EXPECT_NE(ComponentText(other), component);
    EXPECT_TRUE(other.SetChunk(saved));
    EXPECT_EQ(ComponentText(other), component);
    // The whole chunk is compared here, which includes the controller's part that the text above
    // leaves out.
    EXPECT_EQ(other.GetChunk(), saved);
}

TEST_F(Vst2Test, BadChunksAreRefusedAndLeaveTheStateAsItWas)
{
    ASSERT_TRUE(ChooseInstrument(mHost, kDovetail));
    const std::vector<uint8_t> good = mHost.GetChunk();
    Parts parts;
    ASSERT_TRUE(SplitChunk(good, parts));
    const std::string before(parts.mComponent.begin(), parts.mComponent.end());

    // Each variant spoils one thing in a chunk known to be good, so a refusal can be put down to
    // that one fault.
    auto truncated = good;
    truncated.resize(good.size() / 2);
    auto tooLong = good;
    tooLong.push_back(0);
    auto wrongSize = good;
    // Byte 8 is the lowest of the component length, so flipping this bit moves the length by 64 up
    // or down and the second length is looked for in the wrong place.
    wrongSize[8] ^= 0x40;
    auto hugeSize = good;
    // Byte 15 is the highest byte of the component length. The value becomes at least
    // 0x7F00000000000000, which tests that the reader checks the length before using it as an
    // offset.
    hugeSize[15] = 0x7F;
    auto wrongMark = good;
    wrongMark[0] = 'X';
    Parts garbageParts = parts;
    const std::string text = "garbage that is no archive";
    // JoinChunk writes lengths that fit this text, so the framing is correct and only the content
    // can be the reason for refusal.
    garbageParts.mComponent.assign(text.begin(), text.end());
    const std::string garbageRandom = "\x01\x02\x03 nothing";
    struct Case {
        const char* mName;
        std::vector<uint8_t> mChunk;
    };
    // The 12 bytes of the second case end in the middle of the first length field.
    const Case cases[] = {
        {"empty", {}},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 12)},
        {"truncated", truncated},
        {"trailing byte", tooLong},
        {"wrong component size", wrongSize},
        {"huge component size", hugeSize},
        {"wrong mark", wrongMark},
        {"garbage component", JoinChunk(garbageParts)},
        {"garbage bytes", std::vector<uint8_t>(garbageRandom.begin(), garbageRandom.end())},
    };
    for (const Case& c : cases) {
        // The cases run on one instance in turn. Checking the state after each shows which chunk
        // changed it, should one do so.
        EXPECT_FALSE(mHost.SetChunk(c.mChunk)) << c.mName;
        EXPECT_EQ(ComponentText(mHost), before) << c.mName;
    }
    // A null pointer with a size is refused too.
    EXPECT_EQ(mHost.Dispatch(effSetChunk, 0, 100, nullptr), 0);
    EXPECT_EQ(ComponentText(mHost), before);
}

TEST_F(Vst2Test, VendorSpecificRequestsReachTheNotifier)
{
    // Starts at a value other than the expected one, so the 3 must have been written through the
    // pointer. The same request without a pointer has to return 0.
    int32_t answer = 0;
    EXPECT_EQ(mHost.Dispatch(effVendorSpecific, static_cast<int>(0x4E49000C), 0, &answer), 1);
    EXPECT_EQ(answer, 3);
    EXPECT_EQ(mHost.Dispatch(effVendorSpecific, static_cast<int>(0x4E49000C), 0, nullptr), 0);
}

TEST_F(Vst2Test, AudioCallsWithBothInstrumentsNeitherAllocateNorLock)
{
    ASSERT_TRUE(ChooseInstrument(mHost, kDovetail, 1));
    ASSERT_TRUE(ChooseInstrument(mHost, kHalvex, 2));
    // Warmed up: a phrase played through both slots.
    mHost.Render(PvHost::MakePhrase(kRate), static_cast<int>(kRate), kBlock);
    // Recording stays off during the measured loop, so that the test host's own bookkeeping can't
    // add to the counts.
    mHost.SetRecordCalls(false);

    AEffect* effect = mHost.Effect();
    std::vector<float> left(kBlock), right(kBlock), inLeft(kBlock), inRight(kBlock);
    float* outputs[2] = {left.data(), right.data()};
    float* inputs[2] = {inLeft.data(), inRight.data()};
    VstMidiEvent midi[2] = {};
    // An event list with room for two pointers, kept on the stack: building and sending events
    // then allocates nothing that the guard would count against the plug-in.
    alignas(VstEvents) char storage[sizeof(VstEvents) + 2 * sizeof(VstEvent*)] = {};
    auto* events = reinterpret_cast<VstEvents*>(storage);
    // Sends a note event at frame 3 and a controller 1 change at frame 100 of the next block. It
    // calls the dispatcher directly, with buffers that outlive the processReplacing call that
    // follows.
    auto send = [&](uint8_t status, uint8_t note, uint8_t velocity, uint8_t ccValue) {
        midi[0].type = midi[1].type = kVstMidiType;
        midi[0].byteSize = midi[1].byteSize = sizeof(VstMidiEvent);
        midi[0].deltaFrames = 3;
        midi[0].midiData[0] = static_cast<char>(status);
        midi[0].midiData[1] = static_cast<char>(note);
        midi[0].midiData[2] = static_cast<char>(velocity);
        midi[1].deltaFrames = 100;
        midi[1].midiData[0] = static_cast<char>(0xB0);
        midi[1].midiData[1] = 1;
        midi[1].midiData[2] = static_cast<char>(ccValue);
        events->numEvents = 2;
        events->events[0] = reinterpret_cast<VstEvent*>(&midi[0]);
        events->events[1] = reinterpret_cast<VstEvent*>(&midi[1]);
        effect->dispatcher(effect, effProcessEvents, 0, 0, events, 0.0f);
    };

    {
        // The counters see this program's allocations at all.
        Norvane::Test::RealTimeGuard guard;
        std::unique_ptr<char[]> probe(new char[64]);
        // Makes the compiler treat the pointer as used; it could otherwise remove the allocation,
        // and the check that the counters work would fail.
        asm volatile("" : : "r"(probe.get()) : "memory");
        ASSERT_GT(guard.Allocations(), 0);
    }
    long allocations = 0, locks = 0, throws = 0;
    for (int b = 0; b < 400; ++b) {
        // A new guard for each block, made before the events are sent, so that effProcessEvents is
        // held to the same rule as the rendering.
        Norvane::Test::RealTimeGuard guard;
        // Each 40 blocks hold one note: on at the first, off 20 blocks later. Block 40 starts note
        // 49 and block 60 stops it, as 40 / 40 and 60 / 40 both give 1. Over 400 blocks the notes
        // run from 48 to 57.
        if (b % 40 == 0)
            send(0x90, static_cast<uint8_t>(48 + b / 40), 100, static_cast<uint8_t>(b % 128));
        else if (b % 40 == 20)
            send(0x80, static_cast<uint8_t>(48 + b / 40), 0, static_cast<uint8_t>((b * 3) % 128));
        effect->processReplacing(effect, inputs, outputs, kBlock);
        allocations += guard.Allocations();
        locks += guard.Locks();
        throws += guard.Throws();
    }
    mHost.SetRecordCalls(true);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);
    EXPECT_EQ(throws, 0);
    // The buffers are reused, so this looks at the last block rendered.
    for (int i = 0; i < kBlock; ++i)
        ASSERT_TRUE(std::isfinite(left[static_cast<size_t>(i)]) && std::isfinite(right[static_cast<size_t>(i)]));
}

// A host with no editor open gives no idle calls: the plug-in's deferred work
// runs on its own message thread all the same.
TEST_F(Vst2Test, ARestoredInstrumentPlaysWithinASecondWithoutIdleCalls)
{
    ASSERT_TRUE(ChooseInstrument(mHost, kDovetail));
    const std::vector<uint8_t> saved = mHost.GetChunk();
    PvHost::Vst2Host other;
    std::string error;
    ASSERT_TRUE(other.Load(kLibrary, kRate, kBlock, error)) << error;
    ASSERT_TRUE(other.SetChunk(saved));
    // Held for 10 seconds of audio, so the note is still down whenever the instrument becomes
    // ready. At 8 ms or more per block of 11.6 ms, the unscaled 5-second limit covers at most
    // about 7.3 seconds of audio.
    const std::vector<PvHost::Note> held = {{0, static_cast<int>(kRate * 10), 60, 0.8f}};
    std::vector<std::vector<float>> block;
    const auto start = std::chrono::steady_clock::now();
    bool sounds = false;
    // The limit is longer than the second allowed below, which tells an instrument that sounds
    // late from one that stays silent.
    for (int64_t position = 0;
         !sounds && std::chrono::steady_clock::now() - start < Norvane::Test::ScaledWait(std::chrono::seconds(5));
         position += kBlock) {
        other.RenderBlock(block, position, kBlock, held);
        for (const auto& channel : block)
            for (float sample : channel)
                sounds = sounds || std::abs(sample) > 1e-3f;
        std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }
    EXPECT_TRUE(sounds);
    // A second in the normal build, scaled as every other wait in a sanitizer build.
    EXPECT_LT(std::chrono::steady_clock::now() - start, Norvane::Test::ScaledWait(std::chrono::seconds(1)));
}

// The editor opens into a plain window of the host's own, paints its skin
// while the host idles it, follows nothing but its own size, and closes.
TEST_F(Vst2Test, TheEditorOpensIntoTheHostsOwnWindowAndPaints)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
    pvtest::XProbe probe;
    ASSERT_TRUE(probe.IsOpen());
    constexpr int kX = pvtest::kEditorX, kY = pvtest::kEditorY;
    ASSERT_TRUE(mHost.OpenEditor(kX, kY));
    EXPECT_EQ(mHost.EditorWidth(), pvtest::kEditorWidth);
    EXPECT_EQ(mHost.EditorHeight(), pvtest::kEditorHeight);
    bool painted = false;
    // Painting needs the host's idle calls, so each try idles first, then waits, then looks at the
    // screen: 500 tries of 10 ms, about 5 seconds at most.
    for (int i = 0; i < 500 && !painted; ++i) {
        mHost.EditorIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        painted = pvtest::ShowsSkinAt(probe, kX, kY);
    }
    EXPECT_TRUE(painted) << std::hex << probe.Pixel(kX + pvtest::kScreenProbe.x, kY + pvtest::kScreenProbe.y);
    mHost.CloseEditor();
    // Opening again works as the first time.
    ASSERT_TRUE(mHost.OpenEditor(kX, kY));
    mHost.EditorIdle();
    mHost.CloseEditor();
}

// An open editor's idle calls run the deferred work on the host's thread (the
// plug-in's own thread ends meanwhile); closing the editor gives it back.
TEST_F(Vst2Test, AnOpenEditorsIdleCallsTakeTheDeferredWorkAndGiveItBack)
{
    const int program = mHost.FindParameter("VST_ProgramChange");
    ASSERT_GE(program, 0);
    // With no editor open the plug-in has its own message thread. This part needs no display, so
    // it is checked before the test may be skipped.
    EXPECT_EQ(pvtest::ThreadsNamedOnceSettled(pvtest::kMessageThreadName, 1), 1);
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (scripts/test.sh runs the tests under Xvfb)";
    ASSERT_TRUE(mHost.OpenEditor(420, 600));
    // One idle call is enough for the handover; the count below is given time to settle because
    // the thread needs a moment to end.
    mHost.Dispatch(effEditIdle);
    EXPECT_EQ(pvtest::ThreadsNamedOnceSettled(pvtest::kMessageThreadName, 0), 0);

    // The processor's report of a program change reaches the controller through the idle calls.
    std::vector<std::vector<float>> block;
    // Program 5 of 0..127 is the normalized value 5 / 127, about 0.0394, which the loop below
    // waits for during at most 200 waits of 5 ms.
    mHost.SendMidi({{0, {0xC0, 5}}});
    mHost.RenderBlock(block, 0, kBlock, {});
    for (int i = 0; i < 200 && std::abs(mHost.GetParameter(program) - 5.0f / 127.0f) > 1e-6f; ++i) {
        mHost.Dispatch(effEditIdle);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_NEAR(mHost.GetParameter(program), 5.0f / 127.0f, 1e-6f);

    mHost.CloseEditor();
    EXPECT_EQ(pvtest::ThreadsNamedOnceSettled(pvtest::kMessageThreadName, 1), 1);
    // A different program from before, so the old value can't pass for the new one. The loop below
    // makes no idle calls: only the plug-in's own thread can deliver the report.
    mHost.SendMidi({{0, {0xC0, 7}}});
    mHost.RenderBlock(block, kBlock, kBlock, {});
    for (int i = 0; i < 200 && std::abs(mHost.GetParameter(program) - 7.0f / 127.0f) > 1e-6f; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_NEAR(mHost.GetParameter(program), 7.0f / 127.0f, 1e-6f);
}

// Through the VST2 entry: Macro1 set by the host before each block moves the
// west-coast synth's mapped parameter (shipped mapping file) in that block;
// the controller, told at once, leaves the target to the audio path.
TEST(Vst2Macro, AutomationMovesTheMappedEngineParameterInTheBlockItArrives)
{
    // Declared before the hosts, so it is destroyed after them and the guarded folder stays in
    // place while they are loaded.
    pvtest::PresetsFolderGuard presets;
    ASSERT_TRUE(pvtest::FeatureWestCoastSolo());
    PvHost::Vst2Host host, still;
    std::string error;
    ASSERT_TRUE(host.Load(kLibrary, kRate, kBlock, error)) << error;
    ASSERT_TRUE(still.Load(kLibrary, kRate, kBlock, error)) << error;
    // The host's idle calls run the plug-in's deferred work: the controller
    // loads its part of the initial preset.
    for (int i = 0; i < 100; ++i) {
        host.Dispatch(effEditIdle);
        still.Dispatch(effEditIdle);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    int macro = -1;
    // The name is short enough to survive the cut to 8 characters, so it can be compared whole.
    for (int i = 0; i < host.Effect()->numParams && macro < 0; ++i)
        if (host.Text(effGetParamName, i) == "Macro 1")
            macro = i;
    ASSERT_GE(macro, 0);
    const char* target = "_Slot1_ComplexOscPartTwo_TimbreAmount";
    const float before = pvtest::StoredValue(ComponentText(host), target);
    ASSERT_FALSE(std::isnan(before));

    constexpr int kJumpBlock = 10;
    const int rampBlocks = static_cast<int>(2.0 * kRate / kBlock);
    // Ten blocks without automation, one with the jump, one at zero and the ramp: 2 seconds are
    // 88200 / 512 = 172 whole blocks, which makes 184 in all.
    const int blocks = kJumpBlock + 2 + rampBlocks;
    // Twice as long as the whole render, so no release falls into the comparison.
    const std::vector<PvHost::Note> note = {{0, blocks * kBlock * 2, 48, 0.8f}};
    std::vector<std::vector<float>> moving, steady;
    int wrongBlocks = 0;
    int firstDifference = -1;
    for (int b = 0; b < blocks; ++b) {
        const int rampStep = b - kJumpBlock;
        // Block 10 jumps to 0.5, block 11 falls to 0, block 12 is 1 / 172, and the last, block
        // 183, reaches 172 / 172 = 1. The value is used only from block 10 on.
        const float value = rampStep == 0 ? 0.5f : std::min(1.0f, static_cast<float>(rampStep - 1) / rampBlocks);
        if (rampStep >= 0)
            host.SetParameter(macro, value);
        host.RenderBlock(moving, static_cast<int64_t>(b) * kBlock, kBlock, note);
        still.RenderBlock(steady, static_cast<int64_t>(b) * kBlock, kBlock, note);
        // Exact comparison of the left channel: until the jump both instances get identical calls,
        // so their samples must be identical too.
        for (int i = 0; i < kBlock && firstDifference < 0; ++i)
            if (moving[0][static_cast<size_t>(i)] != steady[0][static_cast<size_t>(i)])
                firstDifference = b * kBlock + i;
        // Read right after the block that followed the change, so a target that lags by even one
        // block is counted.
        if (rampStep >= 0 && pvtest::StoredValue(ComponentText(host), target) != value)
            ++wrongBlocks;
    }
    EXPECT_EQ(wrongBlocks, 0);
    EXPECT_EQ(pvtest::StoredValue(ComponentText(host), target), 1.0f);
    EXPECT_EQ(pvtest::StoredValue(ComponentText(still), target), before);
    // The first difference must lie in the jump's own block, samples 5120 to 5631. An earlier one
    // means the instances drift apart by themselves, a later one that the change came late; -1, no
    // difference at all, fails here as well.
    EXPECT_GE(firstDifference, kJumpBlock * kBlock);
    EXPECT_LT(firstDifference, (kJumpBlock + 1) * kBlock);
}

namespace {

using Norvane::Test::ControllerCase;

// Doesn't derive from Vst2Test, because the preset has to be featured before the plug-in is
// loaded.
class Vst2Controllers : public ::testing::TestWithParam<ControllerCase> {};

} // namespace

// The player's controllers through the VST2 entry, as MIDI events of a VST2
// host: pitch bend, the sustain pedal and all notes off reach one preset of
// each instrument (the adapter turns them into changes of the parameters the
// controller's MIDI mapping names).
TEST_P(Vst2Controllers, PitchBendSustainAndAllNotesOffArriveAsMidiEvents)
{
    const ControllerCase& c = GetParam();
    pvtest::PresetsFolderGuard presets;
    std::string error;
    ASSERT_TRUE(Norvane::Test::FeatureFactoryPreset(PV_BUNDLE_PATH, c.mListed));
    PvHost::Vst2Host host;
    ASSERT_TRUE(host.Load(kLibrary, 48000.0, kBlock, error)) << error;
    // Captured by reference and kept across calls of render, so consecutive calls continue one
    // timeline.
    int64_t position = 0;
    // Renders in blocks and returns the left channel. The messages go out with the first block,
    // their offsets counted from its start; later blocks get an empty list. 1200 frames become
    // blocks of 512, 512 and 176. No notes are passed to RenderBlock, so whatever is played comes
    // from the MIDI messages.
    const Norvane::Test::RenderWithMidi render = [&](int frames,
                                                     const std::vector<Norvane::Test::MidiMessage>& messages) {
        std::vector<float> left;
        std::vector<std::vector<float>> block;
        for (int done = 0; done < frames; done += kBlock) {
            std::vector<std::pair<int, std::vector<uint8_t>>> events;
            if (done == 0)
                for (const Norvane::Test::MidiMessage& m : messages)
                    events.push_back({m.mOffset, m.mBytes});
            host.SendMidi(events);
            const int n = std::min(kBlock, frames - done);
            host.RenderBlock(block, position, n, {});
            position += n;
            left.insert(left.end(), block[0].begin(), block[0].begin() + n);
        }
        return left;
    };
    Norvane::Test::PlayInRealTime(render, 48000.0, kBlock, 1.5);
    Norvane::Test::ControllerRound round(render, 48000.0, 57, c.mRelease);
    const Norvane::Test::ControllerRoundFigures f = round.Play(c.mRangeCents);
    std::cout << c.mListed << ": " << f.Text() << std::endl;
    EXPECT_EQ(Norvane::Test::ControllerRoundFaults(c, f), "");
}

// The generator turns each case into the test's name suffix; gtest needs these to be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(OnePresetPerInstrument, Vst2Controllers,
                         ::testing::ValuesIn(Norvane::Test::OnePresetPerInstrument()),
                         [](const ::testing::TestParamInfo<ControllerCase>& info) {
                             return Norvane::Test::ControllerCaseName(info.param);
                         });
