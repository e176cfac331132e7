// Voice and control file records: the code table's limits and refusals, the
// control file's own scaling, the name field, and files cut short.
#include "SampleFixtures.h"
#include "VoiceParams.h"

#include "LogCapture.h"

using namespace Norvane::PalmyreEngine;
using namespace Norvane::PalmyreEngine::VoiceFile;

namespace {

// A fresh voice with its own mixers. The tests read vp and aux after the call, so the Context from
// Of() must refer to these members, and it must not outlive the Voice.
struct Voice {
    VoiceParams vp;
    MainMixer main;
    AuxSendMixer aux;
    Context Of(int channel = 0) { return Context{vp, main, aux, channel}; }
};

// Byte 0 selects the parameter, byte 2 carries on or off for switches, and bytes 3 and 4 hold the
// number.
ControlRecord Record(uint8_t code, uint8_t switchByte, uint8_t high, uint8_t value)
{
    ControlRecord r;
    r.bytes[0] = code;
    r.bytes[2] = switchByte;
    r.bytes[3] = high;
    r.bytes[4] = value;
    return r;
}

} // namespace

TEST(VoiceFileRecords, CodesLimitsAndRefusals)
{
    struct Case {
        const char* what;
        ControlRecord record;
        uint32_t slot;
        // Differs from the expected result wherever a record must take effect, so a record that
        // did nothing would fail. Refused and ignored records expect the starting value back.
        float before;   // position set first
        float expected; // plain value after
    };
    // Out-of-range values are handled per code: 200 / 128 = 1.5625 exceeds the loop length's range
    // and leaves 0.5 standing, while a vibrato depth of 200 is cut to 127. A switch is on only for
    // exactly 0xC0, and damp mode byte 2 gives the zero-based step 1.
    const Case cases[] = {
        {"loop length 0 turns the loop off", Record(0xF4, 0, 0, 0), VoiceSlot::kLoopActive, 1.0f, 0.0f},
        {"loop length 0", Record(0xF4, 0, 0, 0), VoiceSlot::kLoopLength, 0.5f, 0.0f},
        {"loop length 200/128 is refused", Record(0xF4, 0, 0, 200), VoiceSlot::kLoopLength, 0.5f, 0.5f},
        {"loop length 200 keeps the loop", Record(0xF4, 0, 0, 200), VoiceSlot::kLoopActive, 1.0f, 1.0f},
        {"vibrato depth limited to 127", Record(0x80, 0, 0, 200), VoiceSlot::kVibratoDepth, 0.0f, 127.0f},
        {"cutoff byte 0", Record(0x50, 0, 0, 0), VoiceSlot::kFilterCutoff, 0.5f, 0.0f},
        {"cutoff byte 255 clamps", Record(0x50, 0, 0, 255), VoiceSlot::kFilterCutoff, 0.5f, 1.0f},
        {"switch on", Record(0xB0, 0xC0, 0, 0), VoiceSlot::kPortamento, 0.0f, 1.0f},
        {"any other switch byte is off", Record(0xB0, 0xC1, 0, 0), VoiceSlot::kPortamento, 1.0f, 0.0f},
        {"damp mode 2", Record(0xFE, 0, 0, 2), VoiceSlot::kDampMode, 0.0f, 1.0f},
        {"code 0 is ignored", Record(0x00, 0xC0, 1, 1), VoiceSlot::kSustain, 0.0f, 0.0f},
        {"code 49 is ignored", Record(49, 0xC0, 1, 1), VoiceSlot::kSustain, 0.0f, 0.0f},
        {"code 241 is ignored", Record(241, 0xC0, 0, 1), VoiceSlot::kLoopActive, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new voice for each case keeps one record's effect out of the next.
        Voice v;
        ASSERT_TRUE(v.vp.SetParameter(c.slot, c.before));
        ApplyControlRecord(c.record, v.Of());
        EXPECT_FLOAT_EQ(v.vp.GetParameterValue(c.slot), c.expected);
    }
    // The aux level of the preview voice's channel (10) has no aux-mixer slot.
    Voice v;
    // Slot 0 is the one compared: a level for channel 10 must not land there.
    const float kept = v.aux.GetParameter(0);
    ApplyControlRecord(Record(0xFD, 0, 0, 127), v.Of(10));
    EXPECT_EQ(v.aux.GetParameter(0), kept);
}

TEST(VoiceFileRecords, ControlFileNameField)
{
    struct Case {
        const char* voicePath;
        // A view with an explicit length, because a field may contain a NUL or fill all its bytes
        // without a terminator.
        std::string_view field;
        const char* expected;
    };
    // The folder comes from the voice path with its own separator style, and the name from the
    // field up to a NUL, without trailing blanks. A blank field or nine characters without padding
    // gives an empty path.
    const Case cases[] = {
        {"D:/lib/A/PIANO1.VC", "PIANO    ", "D:/lib/A/PIANO.CO"},
        {"D:\\lib\\B\\ORGAN.VC", "ORGAN", "D:\\lib\\B\\ORGAN.CO"},
        {"BARE.VC", "BARE", "BARE.CO"},
        {"/x/A.VC", "        ", ""},
        {"/x/A.VC", std::string_view("ABCDEFGHI", 9), ""},
        {"/x/A.VC", std::string_view("AB\0CD", 5), "/x/AB.CO"},
        // Names that would reach another folder are refused.
        {"/x/A.VC", "../../ab", ""},
        {"/x/A.VC", "..\\B", ""},
        {"/x/A.VC", "/etc/ab", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ControlFilePath(c.voicePath, c.field), c.expected) << c.voicePath;
    // The folder takes 252 characters and PIANO.CO another 8; the resulting 260 are too many, so
    // the path comes back empty.
    EXPECT_EQ(ControlFilePath("/" + std::string(250, 'a') + "/A.VC", "PIANO"), "");
}

TEST(VoiceFileRecords, ControlFileScalingAndShortFiles)
{
    const std::string folder = halvextest::FixtureFolder("control");
    halvextest::ControlFileBuilder co;
    co.Record(4, 0, 0, 100)   // Damping1, applied at the end
        .Record(6, 0, 0, 200) // VibratoDepth 200 lies outside its 128 steps
        .Record(7, 0, 0, 10)  // VibratoSpeed 10 x 0.1043307 + 1/12
        .Record(13, 0xC0, 0, 0);
    halvextest::WriteBytes(folder + "/FULL.CO", co.bytes);
    Voice v;
    // Starts at 5 so that a refused 200 is visible: here the value is dropped, not limited to 127
    // as in a voice file record.
    v.vp.SetParameter(VoiceSlot::kVibratoDepth, 5.0f / 127.0f);
    EXPECT_TRUE(LoadControlFile(v.vp, v.main, v.aux, 0, folder + "/FULL.CO"));
    EXPECT_EQ(v.vp.GetParameterValue(VoiceSlot::kVibratoDepth), 5.0f);
    // 1.043307 + 0.083333 gives about 1.1266.
    EXPECT_NEAR(v.vp.GetParameterValue(VoiceSlot::kVibratoSpeed), 10.0f * 0.1043307f + 0.083333336f, 1e-3f);
    EXPECT_NEAR(v.vp.GetParameterValue(VoiceSlot::kDamping1), 100.0f, 0.5f);
    // Loop length 0 turns off the loop record 13 had turned on.
    EXPECT_EQ(v.vp.GetParameterValue(VoiceSlot::kLoopActive), 0.0f);

    // 200 bytes: records 0 to 8, then the loop and damping values.
    co.Record(25, 0, 1, 0);
    // Cuts off record 25 just added, so its 256 must not show up below.
    co.bytes.resize(200);
    halvextest::WriteBytes(folder + "/SHORT.CO", co.bytes);
    Voice s;
    // Non-zero starting values prove that the missing fields are written as zero and not skipped.
    s.vp.SetParameter(VoiceSlot::kDamping2, 0.5f);
    s.vp.SetParameter(VoiceSlot::kLoopLength, 0.5f);
    // False reports the short file, yet the values that were read still apply, such as Damping1.
    EXPECT_FALSE(LoadControlFile(s.vp, s.main, s.aux, 0, folder + "/SHORT.CO"));
    EXPECT_NEAR(s.vp.GetParameterValue(VoiceSlot::kDamping1), 100.0f, 0.5f);
    EXPECT_EQ(s.vp.GetParameterValue(VoiceSlot::kDamping2), 0.0f);
    EXPECT_EQ(s.vp.GetParameterValue(VoiceSlot::kLoopLength), 0.0f);
    EXPECT_EQ(s.vp.GetParameterValue(VoiceSlot::kLoopStart), 0.0f);

    Norvane::Test::LogCapture log;
    EXPECT_FALSE(LoadControlFile(s.vp, s.main, s.aux, 0, folder + "/NONE.CO"));
    EXPECT_TRUE(log.Contains("Failed to load CO file : \"" + folder + "/NONE.CO\""));
    // A name field that names no control file reads none and logs nothing.
    halvextest::VoiceFileBuilder vc;
    vc.Name("         ");
    halvextest::WriteBytes(folder + "/BLANK.VC", vc.bytes);
    // The message about NONE.CO also contains "Failed" and would otherwise be counted below.
    log.Clear();
    EXPECT_TRUE(LoadVoiceFile(s.vp, s.main, s.aux, 0, folder + "/BLANK.VC"));
    EXPECT_EQ(log.Count("Failed"), 0u);
}
