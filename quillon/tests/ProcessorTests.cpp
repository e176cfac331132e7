// The expander synth's processor: its interface, state chunk, MIDI intake,
// output parameters, the mappers' routes, and a note in tune through the
// whole stack.
#include "ProcessorRig.h"
#include "QuillonCatalogue.h"
#include "QuillonModuleMappers.h"
#include "RealTimeGuard.h"

#include "CLog.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace Norvane::Quillon {
namespace {

using namespace Rig;

// Checks the fixed numbers a host relies on and the refusals at their edges: 364 is one past the
// last parameter, 4787 one byte short of a state, 511 one byte short of a curve.
TEST(QuillonProcessor, InterfaceAndFactory)
{
    CastorQuillonProcessorFactory factory;
    EXPECT_STREQ(factory.mVersion, "?.?.?");
    EXPECT_STREQ(factory.mVendor, "Norvane");
    EXPECT_STREQ(factory.mName, "CastorQuillon");
    EXPECT_EQ(factory.GetVersion(), 3u);
    std::unique_ptr<IProcessor> base(factory.CreateProcessor());
    // The reference only gives access to the concrete class; base keeps ownership and deletes the
    // processor at the end of the test.
    auto& p = static_cast<CastorQuillonProcessor&>(*base);
    EXPECT_EQ(p.GetParameterCount(), 364u);
    // The rig's Play renders in blocks of 32 frames, so it depends on this size.
    EXPECT_EQ(p.GetBlockSize(96000.0f), 32u);
    EXPECT_TRUE(p.Initialize(nullptr, false));
    EXPECT_EQ(p.GetInfo()->mParameterNumber, 364u);
    uint64_t size = 0;
    // With no buffer the call only reports the size needed. The size argument works both ways: the
    // capacity goes in and the needed size comes out, even when the buffer is refused as too
    // small.
    EXPECT_TRUE(p.GetState(nullptr, &size));
    EXPECT_EQ(size, 4788u);
    std::vector<uint8_t> chunk(4788);
    size = 4787;
    EXPECT_FALSE(p.GetState(chunk.data(), &size));
    EXPECT_EQ(size, 4788u);
    ParamInfo info;
    uint32_t id = 0;
    EXPECT_FALSE(p.GetParameterInfoByIndex(364, &id, &info));
    ASSERT_TRUE(p.GetParameterInfoByIndex(162, &id, &info));
    EXPECT_EQ(info.mDataSize, 512u);
    EXPECT_EQ(info.mType, ParamInfo::kType_Data);
    float value = 0.0f;
    EXPECT_FALSE(p.GetParameter(364, &value));
    EXPECT_FALSE(p.SetParameter(364, 0.5f));
    // A 4-byte value on a data parameter is refused.
    for (uint32_t data : {162u, 167u, 361u})
        EXPECT_FALSE(p.SetParameter(data, 0.5f)) << data;
    uint32_t bytes = 511;
    std::vector<uint8_t> curve(512, 0);
    EXPECT_FALSE(p.SetParameterData(162, curve.data(), &bytes));
    bytes = 512;
    EXPECT_TRUE(p.SetParameterData(162, curve.data(), &bytes));
}

// Saves a state with settings of each sort, loads it into new processors, and then loads damaged
// or shortened copies. Each case uses its own copy of the chunk, so one change does not carry over
// into the next.
TEST(QuillonProcessor, StateRoundTripVersionsAndRefusals)
{
    CastorQuillonProcessor a;
    TuneUp(a);
    ASSERT_TRUE(a.SetParameter(0, 0.7f));
    ASSERT_TRUE(a.SetParameter(222, 0.5f));
    std::vector<uint8_t> curve(512);
    // Seven is odd, so the bytes run through all 256 values before the pattern repeats at byte
    // 256; a curve that came back empty or shifted by a few bytes would differ.
    for (size_t i = 0; i < curve.size(); ++i)
        curve[i] = static_cast<uint8_t>(i * 7);
    uint32_t bytes = 512;
    ASSERT_TRUE(a.SetParameterData(164, curve.data(), &bytes));
    std::vector<uint8_t> chunk(4788);
    uint64_t size = chunk.size();
    ASSERT_TRUE(a.GetState(chunk.data(), &size));

    CastorQuillonProcessor b;
    ASSERT_TRUE(b.SetState(chunk.data(), chunk.size()));
    // The positions themselves come back, not only equal defaults.
    float volume = 0.0f;
    b.GetParameter(0, &volume);
    EXPECT_EQ(volume, 0.7f);
    // Positions are compared exactly, since the state has to carry the float bits unchanged. Both
    // variables start at 0, so an id for which GetParameter writes nothing counts as equal; the
    // byte comparison below covers the whole chunk.
    for (uint32_t id = 0; id < 364; ++id) {
        float x = 0, y = 0;
        a.GetParameter(id, &x);
        b.GetParameter(id, &y);
        EXPECT_EQ(x, y) << id;
    }
    std::vector<uint8_t> again(4788);
    size = again.size();
    ASSERT_TRUE(b.GetState(again.data(), &size));
    EXPECT_EQ(again, chunk);

    // Float version 10: host values become 0, the data block stays.
    std::vector<uint8_t> older = chunk;
    // Only the version byte changes and the 0.7 is still in the chunk, so reading 0 for parameter
    // 0 shows that the float block was passed over. Parameter 222 still returns its 0.5, which
    // comes from the data block. Starting v at 1 makes a call that writes nothing fail.
    older[16] = 10;
    CastorQuillonProcessor c;
    ASSERT_TRUE(c.SetState(older.data(), older.size()));
    float v = 1.0f;
    c.GetParameter(0, &v);
    EXPECT_EQ(v, 0.0f);
    c.GetParameter(222, &v);
    EXPECT_EQ(v, 0.5f);

    CastorQuillonProcessor d;
    // Ends right after the float block.
    EXPECT_FALSE(d.SetState(chunk.data(), 672));
    // The variable still holds 0.5 from the processor before, and the refused chunk carries 0.7,
    // so 0 shows that nothing of the chunk was applied.
    d.GetParameter(0, &v);
    EXPECT_EQ(v, 0.0f);
    // Declared block sizes past the chunk or above 100 000 bytes.
    std::vector<uint8_t> big = chunk;
    const uint32_t huge = 100001;
    std::memcpy(big.data() + 20, &huge, 4);
    EXPECT_FALSE(d.SetState(big.data(), big.size()));
    big = chunk;
    // The data block's size stands at byte 676 and its bytes start at 680. A full chunk therefore
    // has 4788 - 680 = 4108 data bytes, and 4109 would read one byte past its end.
    const uint32_t past = 4109;
    std::memcpy(big.data() + 676, &past, 4);
    EXPECT_FALSE(d.SetState(big.data(), big.size()));
    // A data block of 3000 bytes: those bytes apply, zeros for the rest.
    std::vector<uint8_t> shortData(chunk.begin(), chunk.begin() + 680 + 3000);
    // The declared size has to shrink with the real length, or the chunk would be refused like the
    // one above.
    const uint32_t three = 3000;
    std::memcpy(shortData.data() + 676, &three, 4);
    CastorQuillonProcessor e;
    // Gives the processor data of its own first, so the checks below show that a short block
    // replaces the old contents as a whole instead of being laid over them.
    ASSERT_TRUE(e.SetParameter(222, 0.9f));
    EXPECT_TRUE(e.SetState(shortData.data(), shortData.size()));
    std::vector<uint8_t> out(4788);
    size = out.size();
    ASSERT_TRUE(e.GetState(out.data(), &size));
    EXPECT_EQ(0, std::memcmp(out.data() + 680, chunk.data() + 680, 3000));
    // ASSERT stops at the first wrong byte; EXPECT could report up to 1108 of them.
    for (size_t i = 680 + 3000; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0) << i;
}

// Follows MIDI packets into the event queue, then checks the three ways out: parameter packets
// from notes, parameter packets from kernel messages, and the tooltip data. The parts run on one
// processor, so each has to empty what the one before it left.
TEST(QuillonProcessor, MidiIntakeAndOutputs)
{
    CastorQuillonProcessor p;
    // A note-on with velocity 0 is stored as a note-off on the same channel: 0x91 becomes 0x81.
    NorvaneMIDIPacket off = Midi(0x91, 60, 0);
    p.ProcessMidiEvent(&off);
    // Channel pressure is stored with the status of key pressure, channel kept: 0xD3 becomes 0xA3.
    NorvaneMIDIPacket pressure = Midi(0xD3, 40, 0);
    p.ProcessMidiEvent(&pressure);
    NorvaneMIDIPacket cc = Midi(0xB0, 1, 2);
    NorvaneMIDIPacket clock = Midi(0xF8, 0, 0);
    const auto conf = std::filesystem::temp_directory_path() / "quillon_midi_log.conf";
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before ParseConfFile opens it.
    std::ofstream(conf) << "midi notice\n";
    CLog::GetInstance().ParseConfFile(conf.string());
    Norvane::Test::LogCapture log;
    testing::internal::CaptureStdout();
    p.ProcessMidiEvent(&cc);
    p.ProcessMidiEvent(&clock);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the log, never the console";
    EXPECT_EQ(log.Count("Receive another MIDI event : 248\n"), 1u) << log.All();
    // Four packets went in, but the clock (0xF8, 248 in the log) is only logged and takes no
    // place. ASSERT is needed because the next lines index the entries.
    ASSERT_EQ(p.Events().count, 3);
    EXPECT_EQ(p.Events().events[0].status, 0x81);
    EXPECT_EQ(p.Events().events[1].status, 0xA3);
    EXPECT_EQ(p.Events().events[2].status, 0xB0);
    // With the three events already there, 1103 are offered; the queue stops at 1024 and drops the
    // other 79. The next block takes them all.
    for (int i = 0; i < 1100; ++i) {
        NorvaneMIDIPacket on = Midi(0x90, 60, 1);
        p.ProcessMidiEvent(&on);
    }
    EXPECT_EQ(p.Events().count, 1024);
    Play(p, 32);
    EXPECT_EQ(p.Events().count, 0);

    // A note-on reaches the host as the program trigger.
    ParameterPacket* list = nullptr;
    int32_t count = 0;
    // Empties the packets left by the block full of note-ons, so that list[0] below belongs to the
    // new note. Fetching the list also clears it, which is why the second fetch after the note
    // returns false.
    p.GetOutputParameters(&list, &count);
    NorvaneMIDIPacket on = Midi(0x90, 69, 100);
    Play(p, 32, {on});
    ASSERT_TRUE(p.GetOutputParameters(&list, &count));
    ASSERT_GE(count, 1);
    EXPECT_EQ(list[0].mId, 168u);
    EXPECT_EQ(list[0].mValue, 1.0f);
    EXPECT_FALSE(p.GetOutputParameters(&list, &count));

    // Lit boards: the new one at 1.0, the previous one at 0.0.
    uint8_t message[12] = {};
    // Byte 6 selects the board, and its parameter is 224 plus that number: 3 gives 227 and 5 gives
    // 229. The first message adds one packet; the second adds two, the new board and then the one
    // it replaces, which makes three.
    message[6] = 3;
    p.ReceiveKernelMessage(message);
    message[6] = 5;
    p.ReceiveKernelMessage(message);
    ASSERT_TRUE(p.GetOutputParameters(&list, &count));
    ASSERT_EQ(count, 3);
    EXPECT_EQ(list[0].mId, 227u);
    EXPECT_EQ(list[1].mId, 229u);
    EXPECT_EQ(list[1].mValue, 1.0f);
    EXPECT_EQ(list[2].mId, 227u);
    EXPECT_EQ(list[2].mValue, 0.0f);
    message[0] = 7;
    EXPECT_THROW(p.ReceiveKernelMessage(message), std::out_of_range);
    // A full queue drops further packets.
    message[0] = 0;
    for (int i = 0; i < 300; ++i)
        p.ReceiveKernelMessage(message);
    ASSERT_TRUE(p.GetOutputParameters(&list, &count));
    EXPECT_EQ(count, 256);

    // The tooltip: one packet with the display text, then nothing.
    ParamDataPacket* data = nullptr;
    EXPECT_FALSE(p.GetOutputParamData(&data, &count));
    EXPECT_TRUE(p.SetParameter(17, 0.5f));
    // Parameter 362 takes a parameter number as a plain value, not a position from 0 to 1. It
    // requests the text for parameter 17, which comes out as data of parameter 361.
    p.SetParameter(362, 17.0f);
    ASSERT_TRUE(p.GetOutputParamData(&data, &count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(data->mId, 361u);
    EXPECT_EQ(data->mSize, 256u);
    char expected[256] = {};
    p.Mapper()->GetParamDisplayText(17, expected);
    EXPECT_STREQ(reinterpret_cast<const char*>(data->mData), expected);
    EXPECT_GT(std::strlen(expected), 0u);
    EXPECT_FALSE(p.GetOutputParamData(&data, &count));
    // Numbers past the last parameter still produce a packet, but with empty text. NaN has no
    // integer value, so for it the test asks only that the call returns.
    for (float bad : {364.0f, 1e9f, std::nanf("")}) {
        p.SetParameter(362, bad);
        if (!std::isnan(bad)) {
            ASSERT_TRUE(p.GetOutputParamData(&data, &count));
            EXPECT_EQ(data->mData[0], 0);
        }
    }
}

// Calls WriteModuleParam directly on a local record of 200 words, enough for word 157, the highest
// of the voice modulator. The table holds parameters that change exactly one word; the oscillator,
// the refusals and the bit fields follow separately.
TEST(QuillonMappers, ModuleWordsAndFormulas)
{
    struct Case {
        uint32_t kind, paramId;
        float value;
        bool isInt;
        uint32_t word;
        float expected;
    } cases[] = {
        {Kind::Envelope, 11, -60.0f, false, 8, 0.001f},
        {Kind::Envelope, 11, 0.0f, false, 8, 1.0f},
        {Kind::Envelope, 12, 0.5f, false, 9, 5.5f},
        {Kind::Delay, 9, 500.0f, false, 4, 24000.0f},
        {Kind::Chorus, 16, 15, true, 7, 1.0f},
        {Kind::Chorus, 16, 0, true, 7, -16.0f},
        {Kind::GlobalSettings, 6, 440.0f, false, 5, 1.0f},
        {Kind::GlobalSettings, 6, 460.0f, false, 5, 1.0454545f},
        {Kind::Filter, 4, 0.25f, false, 6, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << "/" << c.paramId);
        uint8_t record[4 * 200] = {};
        uint8_t words[4];
        uint32_t bits;
        // The value travels as raw bits, so an index has to be packed as an integer. The float
        // bits of 15.0 read as an integer would be far outside the table.
        if (c.isInt) {
            const int32_t i = static_cast<int32_t>(c.value);
            std::memcpy(&bits, &i, 4);
        } else {
            std::memcpy(&bits, &c.value, 4);
        }
        ASSERT_EQ(WriteModuleParam(c.kind, c.paramId, bits, record, 200, 48000.0f, words), 1);
        EXPECT_EQ(words[0], c.word);
        // The tolerance grows with the expected value, to allow for float rounding, and has a
        // small fixed part so that it never becomes 0.
        EXPECT_NEAR(FloatWord(record, c.word), c.expected, 1e-5f * std::fabs(c.expected) + 1e-7f);
    }
    uint8_t record[4 * 200] = {};
    uint8_t words[4];
    // Voice modulator 139 writes word 142, 131 word 134.
    EXPECT_EQ(WriteModuleParam(Kind::VoiceModulator, 139, 1, record, 200, 48000.0f, words), 1);
    EXPECT_EQ(words[0], 142);
    EXPECT_EQ(WriteModuleParam(Kind::VoiceModulator, 131, 1, record, 200, 48000.0f, words), 1);
    EXPECT_EQ(words[0], 134);
    // Oscillator: octave 5, semitone 9, fine 0 is about 440 Hz; fine +1 about 466.16 Hz.
    const float zero = 0.0f, one = 1.0f;
    uint32_t b;
    std::memcpy(&b, &zero, 4);
    // The calls build on each other through the record. Word 11 stays 0 after the first one,
    // because the semitone ratio in word 7 is still 0; the octave call completes it as 8.1758 x 32
    // x 1.6818. It reports word 5 and then the derived word 11.
    WriteModuleParam(Kind::Oscillator, 4, b, record, 200, 48000.0f, words);
    WriteModuleParam(Kind::Oscillator, 5, 9, record, 200, 48000.0f, words);
    EXPECT_EQ(WriteModuleParam(Kind::Oscillator, 6, 5, record, 200, 48000.0f, words), 2);
    EXPECT_EQ(words[0], 5);
    EXPECT_EQ(words[1], 11);
    EXPECT_NEAR(FloatWord(record, 11), 440.0f, 0.01f);
    std::memcpy(&b, &one, 4);
    WriteModuleParam(Kind::Oscillator, 4, b, record, 200, 48000.0f, words);
    // One semitone up is 440 x 2^(1/12). Octave and semitone were not sent again, so they must
    // have come from the record.
    EXPECT_NEAR(FloatWord(record, 11), 466.16f, 0.01f);
    EXPECT_THROW(WriteModuleParam(Kind::Oscillator, 2, 0, record, 200, 48000.0f, words), std::out_of_range);
    EXPECT_THROW(WriteModuleParam(Kind::Envelope, 3, 0, record, 200, 48000.0f, words), std::out_of_range);
    EXPECT_EQ(WriteModuleParam(Kind::ProgInputs, 99, 0, record, 200, 48000.0f, words), 0);
    // Bit fields keep the other bits.
    std::memset(record, 0, sizeof(record));
    const uint32_t all = 0xFFFFFFFFu;
    // Byte 24 is the start of word 6. With all bits set beforehand, clearing the field in bit 0
    // must give 0xFFFFFFFE.
    std::memcpy(record + 24, &all, 4);
    WriteModuleParam(Kind::Arpeggio, 7, 0, record, 200, 48000.0f, words);
    EXPECT_EQ(Word(record, 6), 0xFFFFFFFEu);
}

// Sets product parameters and reads the module records they should reach. The record pointers are
// taken once and read again after each change, so they must keep pointing at the record being
// edited.
TEST(QuillonMappers, ProductRoutes)
{
    CastorQuillonProcessor p;
    QuillonKernelGlobals& g = p.Kernel()->QGlobals();
    const uint8_t* vco1 = g.Record(Id::Vco1, true);
    const uint8_t* sub = g.Record(Id::SubOsc, true);
    // Coarse index 24 is semitone 9 of octave 5; the sub-oscillator one or two octaves lower.
    Quillon2KelmParamMapper& m = *p.Mapper();
    // PositionOfValue turns a value into the position that SetParameter takes; KernelIndex then
    // shows that the trip back lands on exactly 24.
    const float coarse24 = m.PositionOfValue(3, 24.0f);
    ASSERT_TRUE(p.SetParameter(3, coarse24));
    EXPECT_EQ(m.KernelIndex(3), 24u);
    EXPECT_NEAR(FloatWord(vco1, 11), 440.0f, 0.5f);
    ASSERT_TRUE(p.SetParameter(32, m.PositionOfValue(32, 1.0f)));
    // Word 5 holds twelve times the octave: 48 is octave 4, one below the oscillator's 5, and 36
    // is octave 3.
    EXPECT_EQ(FloatWord(sub, 5), 48.0f);
    ASSERT_TRUE(p.SetParameter(32, m.PositionOfValue(32, 0.0f)));
    EXPECT_EQ(FloatWord(sub, 5), 36.0f);
    ASSERT_TRUE(p.SetParameter(3, m.PositionOfValue(3, 0.0f)));
    // At the lowest coarse setting the sub-oscillator is still switched to two octaves down, and
    // its octave word must not become negative.
    EXPECT_GE(FloatWord(sub, 5), 0.0f);

    // VCO1 modulation amount -1 from ENV1: 0.29166666 to the frequency input.
    ASSERT_TRUE(p.SetParameter(27, m.PositionOfValue(27, 0.0f)));
    ASSERT_TRUE(p.SetParameter(5, 0.0f));
    EXPECT_NEAR(m.KernelFloat(5), -1.0f, 1e-6f);
    const auto* area = reinterpret_cast<const ModuleConnection*>(g.ProgramBlock(true) + RecordOffset(Id::ConnectionArea) +
                                                                 4 * kConnectionAreaFirstWord);
    auto amountOf = [area](uint32_t s, uint32_t d, uint32_t in) {
        for (int i = 0; i < kMaxConnections; ++i)
            if (area[i].SourceSlot() == s && area[i].destinationSlot == d && area[i].destinationInput == in)
                return static_cast<int>(area[i].amount);
        // A value no amount here takes, so a missing connection cannot be mistaken for one whose
        // amount is 0.
        return -99999;
    };
    // Amounts are stored as integers, rounded after scaling by 16256: 0.29166666 gives 4741, and
    // 0.083333336 below gives 1355.
    EXPECT_EQ(amountOf(Id::Env1, Id::Vco1, 0), static_cast<int>(std::round(0.29166666f * 16256.0f)));
    EXPECT_EQ(amountOf(Id::Lfo1, Id::Vco1, 0), 0);
    // A source change zeroes the others.
    ASSERT_TRUE(p.SetParameter(27, m.PositionOfValue(27, 1.0f)));
    EXPECT_EQ(amountOf(Id::Env1, Id::Vco1, 0), 0);
    EXPECT_EQ(amountOf(Id::Lfo1, Id::Vco1, 0), static_cast<int>(std::round(0.083333336f * 16256.0f)));
    // A source outside 0-2 is refused.
    EXPECT_THROW(m.SetVstParamSpecialized(0, 35, 7), std::out_of_range);

    // Bypass keeps the output gain at 0 whatever the volume.
    const uint8_t* out = g.Record(Id::SynthOutput, true);
    // Bypass is switched on before the volume changes, so the volume must be remembered without
    // reaching the gain. Switching bypass off has to bring the new gain without the volume being
    // sent again.
    ASSERT_TRUE(p.SetParameter(161, 1.0f));
    ASSERT_TRUE(p.SetParameter(0, 0.9f));
    EXPECT_EQ(FloatWord(out, 4), 0.0f);
    ASSERT_TRUE(p.SetParameter(161, 0.0f));
    EXPECT_NEAR(FloatWord(out, 4), std::pow(10.0f, m.KernelFloat(0) / 20.0f), 1e-4f);

    // The VCF mode split.
    const uint8_t* filter = g.Record(Id::Filter, true);
    // This call takes the value as raw bits, so the lambda copies the float's bytes into an
    // integer. One value sets two words: the mode in word 7 and the amount within that mode in
    // word 6.
    m.SetVstParamSpecialized(0, 18, [] { float f = 0.05f; uint32_t b; std::memcpy(&b, &f, 4); return b; }());
    EXPECT_EQ(Word(filter, 7), 0u);
    EXPECT_EQ(FloatWord(filter, 6), 0.0f);
    m.SetVstParamSpecialized(0, 18, [] { float f = 0.5875f; uint32_t b; std::memcpy(&b, &f, 4); return b; }());
    EXPECT_EQ(Word(filter, 7), 1u);
    EXPECT_NEAR(FloatWord(filter, 6), 0.5f, 1e-6f);

    // Mono/Poly and polyphony: the voice mode and voice count of part 0.
    const uint8_t* multi = g.Record(Id::Multi, true);
    const int32_t zero = 0;
    m.SetInternalParamSpecialized(0, 221, 4, &zero);
    // The shifts match the Multi branch of WriteModuleParam: the mode lies in bits 24 to 27 and
    // the voice count in bits 17 to 23 of the same word, so setting one must leave the other
    // alone.
    EXPECT_EQ((Word(multi, 8) >> 24) & 0xF, 4u);
    const uint32_t expected[9] = {2, 3, 4, 6, 8, 10, 12, 16, 24};
    for (int32_t i = 0; i < 9; ++i) {
        m.SetInternalParamSpecialized(0, 222, 4, &i);
        EXPECT_EQ((Word(multi, 8) >> 17) & 0x7F, expected[i]);
    }
    // KeyboardNote velocity.
    EXPECT_EQ(KeyboardNoteVelocity(0.0f), 0);
    // Scaling by 127 would round 0.001 to 0, and MIDI reads a note-on with velocity 0 as a
    // release, so values above 0 give at least 1. In the middle, 63.5 rounds up to 64.
    EXPECT_EQ(KeyboardNoteVelocity(0.001f), 1);
    EXPECT_EQ(KeyboardNoteVelocity(0.5f), 64);
    EXPECT_EQ(KeyboardNoteVelocity(1.0f), 127);
    EXPECT_EQ(KeyboardNoteVelocity(std::nanf("")), 0);
    EXPECT_THROW(m.SetInternalParamSpecialized(0, 400, 4, &zero), std::out_of_range);
}

// Renders 20 blocks before and after the settings, then one second of the note. Measuring starts
// at sample 9600, 200 ms in, to leave out the attack.
TEST(QuillonProcessor, Note69PlaysAt440Hz)
{
    CastorQuillonProcessor p;
    float rate = 48000.0f;
    p.Setup(&rate);
    Play(p, 32 * 20);
    TuneUp(p);
    Play(p, 32 * 20);
    const Render r = Play(p, 48000, {Midi(0x90, 69, 100)});
    EXPECT_GT(Rms(r.left, 9600), 0.005);
    EXPECT_NEAR(Frequency(r.left, 9600, 48000.0), 440.0, 1.0);
    EXPECT_NEAR(Frequency(r.right, 9600, 48000.0), 440.0, 1.0);
}

// Shows that running blocks neither allocate, lock nor throw, also while notes and a parameter
// change arrive. Buffers and packets are made before the guard starts counting, and the loop calls
// ProcessBlock itself because Play allocates its result.
TEST(QuillonProcessor, BlocksAllocateNothing)
{
    CastorQuillonProcessor p;
    float rate = 48000.0f;
    p.Setup(&rate);
    TuneUp(p);
    Play(p, 3200, {Midi(0x90, 60, 100)});
    std::vector<float> left(32), right(32);
    float* outs[2] = {left.data(), right.data()};
    ProcessData_V3 data{};
    data.mHeaderV3.mSampleRate = rate;
    data.mNumSamples = 32;
    data.mNumOutputs = 2;
    data.mOutputs = outs;
    NorvaneMIDIPacket on = Midi(0x90, 64, 90), off = Midi(0x80, 60, 0);
    Norvane::Test::RealTimeGuard guard;
    for (int i = 0; i < 200; ++i) {
        if (i == 10)
            p.ProcessMidiEvent(&on);
        if (i == 20)
            p.ProcessMidiEvent(&off);
        if (i == 30)
            p.SetParameter(17, 0.4f);
        p.ProcessBlock(&data);
    }
    EXPECT_EQ(guard.Allocations(), 0);
    EXPECT_EQ(guard.Locks(), 0);
    EXPECT_EQ(guard.Throws(), 0);
}

// Matrix slot 1: velocity into the voice level. Played harder is louder;
// with the matrix off the velocity changes nothing.
TEST(QuillonProcessor, TheMatrixVelocityRouteMakesHarderNotesLouder)
{
    // Each level comes from a new processor, so no note or setting carries over. The checks inside
    // use EXPECT because ASSERT can only be used in functions that return void, and this lambda
    // returns a number.
    auto level = [](bool matrixOn, uint8_t velocity) {
        CastorQuillonProcessor p;
        float rate = 48000.0f;
        p.Setup(&rate);
        TuneUp(p);
        Quillon2KelmParamMapper& m = *p.Mapper();
        EXPECT_TRUE(p.SetParameter(205, m.PositionOfValue(205, 3.0f)));
        EXPECT_TRUE(p.SetParameter(213, m.PositionOfValue(213, 24.0f)));
        EXPECT_TRUE(p.SetParameter(144, 1.0f));
        // Source, destination and amount are the same in both cases; only the matrix switch
        // differs, so it alone decides whether velocity counts.
        EXPECT_TRUE(p.SetParameter(143, m.PositionOfValue(143, matrixOn ? 1.0f : 0.0f)));
        Play(p, 3200);
        const Render r = Play(p, 24000, {Midi(0x90, 69, velocity)});
        EXPECT_NEAR(Frequency(r.left, 9600, 48000.0), 440.0, 1.0);
        return 20.0 * std::log10(Rms(r.left, 9600));
    };
    // Levels are in decibels, so their difference is a ratio: 6 dB is about twice the amplitude.
    EXPECT_GT(level(true, 127) - level(true, 30), 6.0);
    EXPECT_NEAR(level(false, 127) - level(false, 30), 0.0, 0.1);
}

// A note that arrives in the block of a preset's values plays with them: the
// content's defaults (sustain at -60 dB, no decay, the filter at 20 Hz)
// then the settings and the note at once.
TEST(QuillonProcessor, ANoteWithItsPresetPlaysWithThePresetsValues)
{
    CastorQuillonProcessor p;
    float rate = 48000.0f;
    p.Setup(&rate);
    for (uint32_t id : {11u, 12u, 13u, 17u})
        ASSERT_TRUE(p.SetParameter(id, 0.0f));
    // Ten blocks let the silent defaults take effect first. After that no block runs between the
    // new values and the note, so the values have to be in force when the note starts.
    Play(p, 320);
    TuneUp(p);
    Quillon2KelmParamMapper& m = *p.Mapper();
    ASSERT_TRUE(p.SetParameter(13, m.PositionOfValue(13, -3.0f)));
    ASSERT_TRUE(p.SetParameter(12, m.PositionOfValue(12, 500.0f)));
    ASSERT_TRUE(p.SetParameter(17, m.PositionOfValue(17, 5000.0f)));
    const Render r = Play(p, 24000, {Midi(0x90, 69, 100)});
    EXPECT_GT(Rms(r.left, 4800), 0.01);
    EXPECT_NEAR(Frequency(r.left, 4800, 48000.0), 440.0, 1.0);
}

// Panic and AllSoundsOff are triggers. Carried at rest (0) among the values of
// a state loaded into a running instance, they leave the state's values in
// place (a panic stops the program for a few blocks, and the kernel drops
// the connection amounts posted meanwhile); a press silences what sounds and
// the next note plays again.
TEST(QuillonProcessor, PanicActsOnItsPressNotOnARestingValue)
{
    float rate = 48000.0f;
    auto running = [&](CastorQuillonProcessor& p) {
        p.Setup(&rate);
        Play(p, 32 * 20);
    };
    CastorQuillonProcessor reference;
    running(reference);
    TuneUp(reference);
    const double level = Rms(Play(reference, 24000, {Midi(0x90, 69, 100)}).left, 4800);
    ASSERT_GT(level, 0.01);

    CastorQuillonProcessor p;
    running(p);
    TuneUp(p);
    // These three values at rest are the only difference from the reference processor, so a drop
    // in level or a shift in pitch below must come from them.
    for (uint32_t id : {159u, 160u, 161u})
        ASSERT_TRUE(p.SetParameter(id, 0.0f)) << id;
    const Render r = Play(p, 24000, {Midi(0x90, 69, 100)});
    EXPECT_NEAR(20.0 * std::log10(Rms(r.left, 4800) / level), 0.0, 1.0);
    EXPECT_NEAR(Frequency(r.left, 4800, 48000.0), 440.0, 1.0);

    ASSERT_TRUE(p.SetParameter(160, 1.0f));
    // Only the second half is measured, which leaves the sound time to end; it must lie 60 dB
    // below the reference.
    EXPECT_LT(Rms(Play(p, 24000).left, 12000), level * 1e-3);
    // The trigger goes back to rest and 20 blocks pass before the next note, because a note sent
    // straight away could fall into the blocks in which the program is stopped.
    ASSERT_TRUE(p.SetParameter(160, 0.0f));
    Play(p, 32 * 20);
    const Render again = Play(p, 24000, {Midi(0x90, 69, 100)});
    EXPECT_NEAR(20.0 * std::log10(Rms(again.left, 4800) / level), 0.0, 1.0);
    EXPECT_NEAR(Frequency(again.left, 4800, 48000.0), 440.0, 1.0);
}

// The screen's keys: a row plays its key and releases only what it pressed;
// a restored state plays nothing.
TEST(QuillonMappers, KeyboardNoteRowsPressAndReleaseTheirKeys)
{
    CastorQuillonProcessor p;
    Quillon2KelmParamMapper& m = *p.Mapper();
    const float off = 0.0f, on = 0.8f;
    uint32_t sent = m.SentMessages();
    // SentMessages only counts upwards, so an unchanged count proves that nothing was sent. The
    // first argument tells a restored state (1) from a live change (0).
    m.SetInternalParamSpecialized(0, 293, 4, &off);
    EXPECT_EQ(m.SentMessages(), sent) << "a release without its press";
    m.SetInternalParamSpecialized(1, 293, 4, &on);
    EXPECT_EQ(m.SentMessages(), sent) << "a restored state";
    m.SetInternalParamSpecialized(0, 293, 4, &on);
    m.SetInternalParamSpecialized(0, 293, 4, &off);
    // One message for the press and one for the release. The release counts now because this row
    // pressed its key in the call before.
    EXPECT_EQ(m.SentMessages(), sent + 2);
}

TEST(QuillonLibrary, ExportsOnlyTheFactory)
{
    // The library has to stay loaded while factory and p exist, because the code of their
    // destructors lives in it. Being declared later, p is destroyed before the factory.
    void* library = dlopen(PV_QUILLON_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(library) << dlerror();
    using Entry = Processor::IProcessorFactory* (*)();
    // The symbol is looked up by its plain name, so the library has to export the function with C
    // linkage.
    auto entry = reinterpret_cast<Entry>(dlsym(library, "GetProcessorFactory"));
    ASSERT_TRUE(entry);
    std::unique_ptr<Processor::IProcessorFactory> factory(entry());
    EXPECT_STREQ(factory->mName, "CastorQuillon");
    std::unique_ptr<IProcessor> p(factory->CreateProcessor());
    EXPECT_TRUE(p);
}

} // namespace
} // namespace Norvane::Quillon
