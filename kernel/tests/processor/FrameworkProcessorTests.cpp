/*
 * Drives a processor the way a host does: parameters, MIDI packets, audio blocks and saved state
 * go in, and the results are read from the processor, its mapper or its kernel. TestInstrument
 * joins the processor to a ParameterRig holding the kernel, table and mapper, and Block supplies
 * the stereo buffers for ProcessBlock. Further tests cover the logger's lifetime, where its
 * configuration is read from, and the absence of allocations, locks and throws while parameters
 * change and blocks run.
 */
#include "CLog.h"
#include "ProcessorRig.h"
#include "RealTimeGuard.h"
#include "Resources.h"
#include "WrapperlibV1Processor.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

namespace Norvane::Processor {
namespace {

using namespace Testing;

// A test instrument: the kernel, the parameter layer and the three pointers.
class TestInstrument : public WrapperlibV1Processor {
  public:
    // The pointers handed to the base class refer to objects inside rig. As a member of this
    // class, rig is destroyed before the base destructor runs, so that destructor must not reach
    // through them.
    TestInstrument()
    {
        rig.communicator.processor = this;
        mDescriptors = &rig.table;
        mMapper = rig.mapper.get();
        StartKernel(rig.communicator, &rig.kernel);
        mKernel = &rig.kernel;
    }
    bool GetOutputParameters(ParameterPacket** list, int32_t* count) override
    {
        *list = nullptr;
        *count = 0;
        return true;
    }
    bool ReceiveKernelMessage(const uint8_t*) override { return true; }

    ParameterRig rig;
};

// The vectors are declared before channels because members are initialised in that order and
// channels takes their addresses. A copied Block would still point at the buffers of the original,
// so pass it by reference. The buffers start at 1.0 to make zeroing visible.
struct Block {
    std::vector<float> left = std::vector<float>(32, 1.0f), right = std::vector<float>(32, 1.0f);
    float* channels[2] = {left.data(), right.data()};
    ProcessData_V3 data;
    Block()
    {
        data.mOutputs = channels;
        data.mNumOutputs = 2;
        data.mNumSamples = 32;
    }
};

TEST(FrameworkProcessor, Slots)
{
    TestInstrument p;
    // The parameter count stays 0 until Initialize has run.
    EXPECT_EQ(p.GetInfo()->mParameterNumber, 0u);
    EXPECT_TRUE(p.Initialize(nullptr, false));
    EXPECT_EQ(p.GetInfo()->mParameterNumber, 235u);
    EXPECT_EQ(p.GetInfo()->mBlockSize, 32u);
    EXPECT_EQ(p.GetBlockSize(96000.0f), 32u);
    EXPECT_FALSE(p.Process(nullptr));
    ParamInfo info;
    ASSERT_TRUE(p.GetParameterInfo(88, &info));
    EXPECT_STREQ(info.mName, "Polyphony Limit");
    EXPECT_EQ(info.mValuesNb, 12u);
    ASSERT_TRUE(p.GetParameterInfo(3, &info));
    EXPECT_EQ(info.mValuesNb, 0u);
    EXPECT_FALSE(p.GetParameterInfo(235, &info));
    // Ids past the table answer false everywhere.
    float value = 5.0f;
    EXPECT_FALSE(p.SetParameter(235, 0.5f));
    EXPECT_FALSE(p.GetParameter(235, &value));
    uint32_t size = 4;
    EXPECT_FALSE(p.SetParameterData(235, &value, &size));
    // Parameter 3 exists, so this refusal comes from the data call itself and not from the range
    // of the id.
    EXPECT_FALSE(p.SetParameterData(3, &value, &size));
}

TEST(FrameworkProcessor, Parameters)
{
    TestInstrument p;
    EXPECT_TRUE(p.SetParameter(3, 0.25f));
    float value = -1.0f;
    ASSERT_TRUE(p.GetParameter(3, &value));
    EXPECT_FLOAT_EQ(value, 0.25f);
    // PresetLoading: above 0 it only raises the flag; at 0 it reaches the mapper.
    EXPECT_TRUE(p.SetParameter(106, 1.0f));
    EXPECT_TRUE(p.OutputPending());
    // The raw value turns into a float once something has been written to the mapper, so IsFloat
    // shows whether SetParameter got that far.
    EXPECT_FALSE(p.rig.mapper->RawInternal(106).IsFloat());
    EXPECT_TRUE(p.SetParameter(106, 0.0f));
    EXPECT_TRUE(p.rig.mapper->RawInternal(106).IsFloat());
    // Note colours are answered here and read back as 0.
    EXPECT_TRUE(p.SetParameter(150, 0.7f));
    ASSERT_TRUE(p.GetParameter(150, &value));
    EXPECT_EQ(value, 0.0f);
    EXPECT_FALSE(p.rig.mapper->RawInternal(150).IsFloat());
    // Internal values 88-105 read back.
    EXPECT_TRUE(p.SetParameter(97, 0.5f));
    ASSERT_TRUE(p.GetParameter(97, &value));
    EXPECT_FLOAT_EQ(value, 0.5f);
    // A value that is not a number is refused even though the id is valid.
    EXPECT_FALSE(p.SetParameter(3, std::nanf("")));
}

TEST(FrameworkProcessor, MidiEvents)
{
    TestInstrument p;
    struct Case {
        uint8_t status, data1, data2;
        uint8_t expected;
    };
    // A note-on with velocity 0 is queued as a note-off on the same channel, 0x93 becoming 0x83.
    // The other rows pass through unchanged, including the second data byte of 0xD2.
    const Case cases[] = {
        {0x93, 60, 0, 0x83}, {0x93, 60, 100, 0x93}, {0x85, 60, 10, 0x85}, {0xD2, 40, 7, 0xD2},
        {0xA1, 61, 9, 0xA1}, {0xB0, 1, 90, 0xB0},   {0xE1, 0, 100, 0xE1},
    };
    for (const Case& c : cases) {
        NorvaneMIDIPacket packet;
        packet.mStatus = c.status;
        packet.mData1 = c.data1;
        packet.mData2 = c.data2;
        EXPECT_TRUE(p.ProcessMidiEvent(&packet));
        const KernelEvent& e = p.Events().events[p.Events().count - 1];
        EXPECT_EQ(e.type, 18);
        EXPECT_EQ(e.status, c.expected);
        EXPECT_EQ(e.data1, c.data1);
        EXPECT_EQ(e.data2, c.data2);
        int32_t length;
        // Copied out with memcpy because the length lies in raw bytes that need not be aligned for
        // an int32_t.
        std::memcpy(&length, e.reserved, 4);
        EXPECT_EQ(length, 4);
    }
    NorvaneMIDIPacket other;
    // This status is accepted but not queued, so the count stays at the seven events of the table
    // above.
    other.mStatus = 0xF8;
    EXPECT_TRUE(p.ProcessMidiEvent(&other));
    EXPECT_EQ(p.Events().count, 7);
    NorvaneMIDIPacket note;
    note.mStatus = 0x90;
    note.mData2 = 1;
    while (p.Events().count < 1024)
        p.ProcessMidiEvent(&note);
    // With the queue full at 1024, the marked note must be the one dropped: the last slot still
    // holds an earlier event, and the count does not move.
    note.mData1 = 99;
    p.ProcessMidiEvent(&note);
    EXPECT_EQ(p.Events().count, 1024);
    EXPECT_NE(p.Events().events[1023].data1, 99);
    Block block;
    EXPECT_TRUE(p.ProcessBlock(&block.data));
    EXPECT_EQ(p.Events().count, 0);
}

TEST(FrameworkProcessor, BlockTakesTempoAndRate)
{
    TestInstrument p;
    Block block;
    block.data.mHeaderV3.mTempo = 97.0f;
    block.data.mHeaderV3.mSampleRate = 48000.0f;
    EXPECT_TRUE(p.ProcessBlock(&block.data));
    EXPECT_EQ(p.rig.kernel.Globals().tempo, 97.0f);
    EXPECT_EQ(p.rig.kernel.Globals().sampleRate, 48000.0f);
    // A block shorter than the kernel's is zeroed and refused.
    block.data.mNumSamples = 16;
    block.left.assign(32, 1.0f);
    // The host's 16 samples are cleared, not the kernel's 32, so sample 15 becomes 0 while sample
    // 16 keeps its 1.0.
    EXPECT_FALSE(p.ProcessBlock(&block.data));
    EXPECT_EQ(block.left[15], 0.0f);
    EXPECT_EQ(block.left[16], 1.0f);
}

TEST(FrameworkProcessor, StateRoundTrip)
{
    TestInstrument p;
    uint64_t size = 0;
    // A null buffer asks for the size alone. A buffer one byte short is refused below, and the
    // size needed is written back over the 971 passed in.
    EXPECT_TRUE(p.GetState(nullptr, &size));
    EXPECT_EQ(size, 972u);
    std::vector<uint8_t> chunk(972);
    size = 971;
    EXPECT_FALSE(p.GetState(chunk.data(), &size));
    EXPECT_EQ(size, 972u);

    for (uint32_t id = 0; id < 88; ++id)
        p.SetParameter(id, static_cast<float>(id % 10) / 10.0f);
    for (uint32_t id = 88; id < 106; ++id)
        p.SetParameter(id, 0.25f);
    size = 972;
    ASSERT_TRUE(p.GetState(chunk.data(), &size));
    // Note colours reach the state only through a restore: put values in the chunk.
    for (uint32_t i = 107 - 88; i < 147; ++i) {
        const float colour = static_cast<float>(i % 17) / 17.0f;
        // The second block's values start at byte 384 with parameter 88. Parameter 107 is i = 19
        // and lands at byte 460; the last one, i = 146, ends at byte 972, the end of the chunk.
        std::memcpy(chunk.data() + 384 + 4 * i, &colour, 4);
    }

    // A fresh instance, so matching bytes can come only from the restored chunk and not from
    // values set earlier.
    TestInstrument q;
    ASSERT_TRUE(q.SetState(chunk.data(), chunk.size()));
    std::vector<uint8_t> again(972);
    size = 972;
    ASSERT_TRUE(q.GetState(again.data(), &size));
    EXPECT_EQ(chunk, again);

    // First block of kind 0: host values come back as zeros, internals applied.
    std::vector<uint8_t> zeroHost = chunk;
    const uint32_t zero = 0;
    std::memcpy(zeroHost.data() + 16, &zero, 4);
    ASSERT_TRUE(q.SetState(zeroHost.data(), zeroHost.size()));
    float value = 1.0f;
    q.GetParameter(5, &value);
    // Parameter 5 was saved as 0.5, so reading 0 shows that it was reset and not just left alone.
    EXPECT_EQ(value, 0.0f);
    q.GetParameter(97, &value);
    EXPECT_FLOAT_EQ(value, 0.25f);

    // Second block of kind 3: refused, nothing changed.
    ASSERT_TRUE(q.SetState(chunk.data(), chunk.size()));
    std::vector<uint8_t> before(972);
    size = 972;
    q.GetState(before.data(), &size);
    struct Bad {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Bad> bad;
    // Built on zeroHost, whose first block would clear the host values. The state was just
    // restored from the full chunk, so applying that first block before refusing the second would
    // show up in the comparison.
    std::vector<uint8_t> kind3 = zeroHost;
    const uint32_t three = 3;
    std::memcpy(kind3.data() + 376, &three, 4);
    bad.push_back({"kind 3", kind3});
    // Byte 500 falls inside the values of the second block, after an intact first block.
    bad.push_back({"truncated", std::vector<uint8_t>(chunk.begin(), chunk.begin() + 500)});
    std::vector<uint8_t> huge = chunk;
    const uint32_t tooLong = 100001;
    std::memcpy(huge.data() + 20, &tooLong, 4);
    bad.push_back({"block over 100000", huge});
    std::vector<uint8_t> overrun = chunk;
    const uint32_t longer = 700;
    // Only 588 bytes follow the second block's header, so a length of 700 runs past the end while
    // staying under the limit of 100000.
    std::memcpy(overrun.data() + 380, &longer, 4);
    bad.push_back({"block past the end", overrun});
    bad.push_back({"header only", std::vector<uint8_t>(chunk.begin(), chunk.begin() + 10)});
    for (const Bad& b : bad) {
        EXPECT_FALSE(q.SetState(b.bytes.data(), b.bytes.size())) << b.name;
        std::vector<uint8_t> after(972);
        size = 972;
        q.GetState(after.data(), &size);
        EXPECT_EQ(before, after) << b.name;
    }
}

TEST(FrameworkProcessor, LoggerStaysWhileAProcessorLives)
{
    auto first = std::make_unique<TestInstrument>();
    {
        TestInstrument second;
        EXPECT_EQ(WrapperlibV1Processor::LiveCount(), 2);
    }
    // One processor has gone and one remains, so the logger must still exist; it goes with the
    // last of them.
    EXPECT_TRUE(CLog::HasInstance());
    first.reset();
    EXPECT_EQ(WrapperlibV1Processor::LiveCount(), 0);
    EXPECT_FALSE(CLog::HasInstance());
}

} // namespace
} // namespace Norvane::Processor

namespace Norvane::Processor {
namespace {

// The processor's resource folder under the data root comes first in the
// search; a log configuration planted there is not read (it could name any
// file the user can write as the log), the one $POLYVAULT_LOG_CONF names is.
TEST(FrameworkProcessor, PutsItsResourceFolderFirstAndReadsTheLogConfOfTheEnvironmentOnly)
{
    const std::string root = Platform::ProgramDataFolder();
    ASSERT_FALSE(root.empty());
    const std::filesystem::path folder = std::filesystem::path(root) / "Norvane" / "Corvell V" / "resources";
    std::filesystem::create_directories(folder);
    // The planted file says debug and the named one notice, so the threshold shows which of them
    // was read, and -1 means neither.
    std::ofstream(folder / "log.conf") << "// planted\ntinecategory debug\n";
    const std::filesystem::path named = std::filesystem::path(root) / ".." / "named-log.conf";
    std::ofstream(named) << "tinecategory notice\n";
    auto threshold = [] {
        const auto thresholds = CLog::GetInstance().GetThresholds();
        const auto it = thresholds.find("tinecategory");
        return it == thresholds.end() ? -1 : it->second;
    };
    {
        // Each instance has its own scope, so the first is gone before the variable is set and the
        // second is constructed with it in place.
        TestInstrument p;
        EXPECT_EQ(Resources::GetInstance().GetSearchFolders().front(), folder.string() + "/");
        EXPECT_EQ(threshold(), -1);
    }
    ::setenv("POLYVAULT_LOG_CONF", named.string().c_str(), 1);
    {
        TestInstrument p;
        EXPECT_EQ(threshold(), kLogNotice);
    }
    ::unsetenv("POLYVAULT_LOG_CONF");
    // The expectations above do not end the test when they fail, so this clean-up still runs and
    // leaves no planted files for later tests.
    std::filesystem::remove_all(folder);
    std::filesystem::remove(named);
}

} // namespace
} // namespace Norvane::Processor

namespace Norvane::Processor {
namespace {

// Every host parameter, at three positions, then a block: nothing allocated,
// locked or thrown, and no parameter posts more than four messages.
TEST(FrameworkProcessorRealTime, ParameterChangesAndBlocks)
{
    TestInstrument p;
    Block block;
    ASSERT_TRUE(p.ProcessBlock(&block.data));
    // The first block and this drain come before the guard, so start-up work and messages already
    // waiting are not counted against the parameter changes.
    p.rig.Drain();
    int32_t mostMessages = 0;
    {
        Norvane::Test::RealTimeGuard guard;
        for (float position : {0.0f, 0.5f, 1.0f}) {
            for (uint32_t id = 0; id < 106; ++id) {
                // Messages pile up until the block at the end of each pass, so the fill level is
                // read anew for each parameter. Dividing the growth by 3 gives an upper bound: 14
                // words count as 4 messages, 15 as 5.
                const int32_t before = p.rig.kernel.MessageRing().Used();
                EXPECT_TRUE(p.SetParameter(id, position)) << id;
                // Every message here is at least three words long.
                mostMessages = std::max(mostMessages, (p.rig.kernel.MessageRing().Used() - before) / 3);
            }
            NorvaneMIDIPacket note;
            note.mStatus = 0x90;
            note.mData1 = 60;
            note.mData2 = 100;
            p.ProcessMidiEvent(&note);
            EXPECT_TRUE(p.ProcessBlock(&block.data));
        }
        // The counts are read while the guard is still alive; the message bound needs no guard and
        // is checked after it.
        EXPECT_EQ(guard.Allocations(), 0);
        EXPECT_EQ(guard.Locks(), 0);
        EXPECT_EQ(guard.Throws(), 0);
    }
    EXPECT_LE(mostMessages, 4);
}

} // namespace
} // namespace Norvane::Processor
