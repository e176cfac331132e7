// The legacy adapter with a fixture instrument, in both of its instances:
// MIDI dispatch, the state chunk, the outgoing key reports and the tooltip,
// the information record, the block, the two name sets and the real-time
// rules of the block path.
#include "LegacyFixture.h"
#include "LegacyLog.h"

#include "LogCapture.h"
#include "RealTimeGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace {

using namespace Norvane::Legacy;
using Norvane::Legacy::Test::Event;
using Norvane::Legacy::Test::FixtureInstrument;
using Norvane::Processor::ProcessData_V3;

// Googletest builds a new fixture object for each test, so a test starts with empty records and an
// empty key queue. Inside a test, proc is reached through this-> because the base class depends on
// the type parameter.
template <class T> class LegacyAdapterTest : public ::testing::Test {
  protected:
    // Default-constructed: one voice, recording on, and a state block of zeros until LoadDefaults
    // has run.
    T proc;
};

using Instances = ::testing::Types<FixtureInstrument<2, 2, 44>, FixtureInstrument<0, 2, 32>>;
// Each typed test runs once per instance, with 2 inputs and blocks of 44, then with no inputs and
// blocks of 32. Expected sizes therefore come from the type's constants; only the output count, 2
// in both, may be written as a literal.
TYPED_TEST_SUITE(LegacyAdapterTest, Instances);

// ---------------------------------------------------------------------------
TYPED_TEST(LegacyAdapterTest, MidiReachesNotesAndPressureOnly)
{
    // kNone stands for a message that is accepted, with a true result, but reaches neither
    // PlayNote nor PolyPressure.
    enum Kind { kNone, kNote, kPressure };
    struct Case {
        uint8_t status, data1, data2;
        Kind kind;
        // value is the velocity of a note or the amount of a pressure. The channel is checked for
        // notes only, since PolyPressure takes none.
        int32_t note, value, channel;
    };
    // The high half of the status selects the message and the low half is the channel: 0x9F is a
    // note on for channel 15. Its data bytes lose the top bit, 0xBC giving 60 and 0x85 giving 5.
    // For key pressure only the key is masked (0xC0 gives 64), so an amount of 200 arrives as 200.
    const Case cases[] = {
        {0x90, 60, 100, kNote, 60, 100, 0},
        {0x93, 61, 0, kNote, 61, 0, 3},       // note on with velocity 0 is a note off
        {0x85, 62, 90, kNote, 62, 0, 5},      // release velocity dropped
        {0x9F, 0xBC, 0x85, kNote, 60, 5, 15}, // data bytes masked to 7 bits
        {0xF8, 0, 0, kNone, 0, 0, 0},         // timing clock
        {0xB0, 7, 0, kNone, 0, 0, 0},         // controller with value 0
        {0xD0, 64, 0, kNone, 0, 0, 0},        // channel pressure
        {0xE0, 0, 64, kNone, 0, 0, 0},        // pitch bend
        {0xA2, 0xC0, 100, kPressure, 64, 100, 0},
        {0xA0, 10, 200, kPressure, 10, 200, 0}, // pressure value unchanged
    };
    for (const Case& c : cases) {
        // The cast to int makes the status print as a number; a uint8_t would be streamed as a
        // character.
        SCOPED_TRACE(testing::Message() << "status 0x" << std::hex << int(c.status));
        // One instrument serves all the cases, so the records of the previous case must go before
        // the counts below can mean anything.
        this->proc.ClearRecords();
        Norvane::Processor::NorvaneMIDIPacket packet;
        packet.mStatus = c.status;
        packet.mData1 = c.data1;
        packet.mData2 = c.data2;
        packet.mSize = 3;
        EXPECT_TRUE(this->proc.ProcessMidiEvent(&packet));
        // These two have to be ASSERTs: they end the test before element 0 of an empty vector is
        // read. They also show that a note leaves no pressure record and the other way round.
        ASSERT_EQ(this->proc.mNotes.size(), c.kind == kNote ? 1u : 0u);
        ASSERT_EQ(this->proc.mPressures.size(), c.kind == kPressure ? 1u : 0u);
        if (c.kind == kNote) {
            EXPECT_EQ(this->proc.mNotes[0].note, c.note);
            EXPECT_EQ(this->proc.mNotes[0].velocity, c.value);
            EXPECT_EQ(this->proc.mNotes[0].channel, c.channel);
        } else if (c.kind == kPressure) {
            EXPECT_EQ(this->proc.mPressures[0].note, c.note);
            EXPECT_EQ(this->proc.mPressures[0].value, c.value);
        }
    }
    EXPECT_FALSE(this->proc.ProcessMidiEvent(nullptr));
}

// ---------------------------------------------------------------------------
TYPED_TEST(LegacyAdapterTest, StateChunk)
{
    using P = TypeParam;
    constexpr uint64_t S = P::kStateSize;
    auto& proc = this->proc;
    // Initialize loads the defaults, bytes 1 to 40, into a block that was all zeros; the queries
    // below compare against them.
    ASSERT_TRUE(proc.Initialize(nullptr, false));
    const auto defaults = P::Defaults();
    ASSERT_EQ(proc.mBlock, defaults);

    struct Query {
        uint64_t size;
        bool withBuffer;
        bool result;
        // Whatever the outcome, the size comes back as S, so a caller can learn the right size
        // from a refused call as well as from a query.
        uint64_t sizeAfter;
        bool copied;
    };
    // Only the exact size copies. With S at 40, both 39 and 41 are refused, and a size of 0 counts
    // as a query even though a buffer is given, which then stays unwritten.
    const Query queries[] = {
        {0, true, true, S, false},      // size query
        {S - 1, true, false, S, false}, // too small
        {S + 1, true, false, S, false}, // too large
        {S, false, false, S, false},    // right size, no buffer
        {S, true, true, S, true},
    };
    for (const Query& q : queries) {
        SCOPED_TRACE(testing::Message() << "size " << q.size << (q.withBuffer ? "" : " without buffer"));
        // The filler 0xEE is 238, outside the default values 1 to 40, so a first byte still
        // holding it proves that nothing was copied. The 8 spare bytes at the end show a write
        // past S.
        std::vector<uint8_t> buffer(S + 8, 0xEE);
        uint64_t size = q.size;
        EXPECT_EQ(proc.GetState(q.withBuffer ? buffer.data() : nullptr, &size), q.result);
        EXPECT_EQ(size, q.sizeAfter);
        if (q.copied)
            EXPECT_EQ(0, std::memcmp(buffer.data(), defaults.data(), S));
        else
            EXPECT_EQ(buffer[0], 0xEE);
        EXPECT_EQ(buffer[S], 0xEE);
    }
    // Without a place for the size there is nothing to answer, so the call is refused.
    EXPECT_FALSE(proc.GetState(nullptr, nullptr));

    struct Load {
        uint64_t size;
        bool withData;
        bool result;
        size_t changed; // leading bytes that take the chunk's 0xAA
        bool reset;     // stop, defaults, apply ran
    };
    // A load copies the smaller of the chunk size and S over fresh defaults. A chunk of 10 gives
    // 0xAA in bytes 0 to 9 and the default 11 in byte 10; a chunk of 60 fills all 40 bytes and
    // stops there.
    const Load loads[] = {
        {10, true, true, 10, true},                                 // shorter chunk: the rest keeps the defaults
        {S + 20, true, true, S, true},                              // bytes beyond the block ignored
        {0, true, true, 0, true},                                   // empty chunk: the default patch
        {0, false, true, 0, true},     {5, false, false, 0, false}, // null data with a size: nothing changes
    };
    for (const Load& l : loads) {
        SCOPED_TRACE(testing::Message() << "chunk of " << l.size << (l.withData ? "" : " without data"));
        // 0x33 is 51, neither a default value nor the chunk's 0xAA, so each byte afterwards tells
        // whether it was kept, reset or loaded.
        proc.mBlock.fill(0x33); // a patch that is not the default one
        proc.ClearRecords();
        // The buffer is S + 20 bytes long in every case; only the size passed to SetState changes,
        // so even the longest load reads memory that exists.
        const std::vector<uint8_t> chunk(S + 20, 0xAA);
        EXPECT_EQ(proc.SetState(l.withData ? chunk.data() : nullptr, l.size), l.result);
        // The refusal has to come before StopSound: a rejected chunk must neither cut the sound
        // nor alter the patch.
        if (!l.reset) {
            EXPECT_TRUE(proc.mEvents.empty());
            for (uint8_t b : proc.mBlock)
                EXPECT_EQ(b, 0x33);
            continue;
        }
        // Defaults come before the copy, or they would overwrite the loaded bytes; the byte check
        // below proves that order, since the copy itself leaves no event. ApplyState comes last.
        EXPECT_EQ(proc.mEvents, (std::vector<Event>{Event::kStop, Event::kDefaults, Event::kApply}));
        for (size_t i = 0; i < S; ++i)
            EXPECT_EQ(proc.mBlock[i], i < l.changed ? 0xAA : defaults[i]) << "byte " << i;
        // The guard arrays are declared on either side of the block, so a copy of 60 bytes not cut
        // to 40 would run into the rear one.
        EXPECT_TRUE(proc.GuardsIntact());
    }
}

// ---------------------------------------------------------------------------
TYPED_TEST(LegacyAdapterTest, KeyReportsAndTooltip)
{
    auto& proc = this->proc;
    Norvane::NKSHostNotifier* facet = proc.GetHostNotifier();
    // The null pointer and the -1 are markers: with an empty queue the call returns false and
    // leaves both arguments as they were.
    Norvane::Processor::NorvaneMIDIPacket* list = nullptr;
    int32_t count = -1;
    EXPECT_FALSE(proc.GetOutputMidiEvents(&list, &count));
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, -1);

    EXPECT_TRUE(facet->NotifyKeyState(60, true));
    // 200 masked to 7 bits is 72, and the low byte of 0x100 is 0, so this queues a key-off for key
    // 72. The third argument leaves no trace in the packet.
    EXPECT_TRUE(proc.NotifyKeyState(200, 0x100, 3)); // key masked to 7 bits; only the low byte is the flag
    // Key colour and the one-byte notification go nowhere and queue nothing.
    EXPECT_TRUE(facet->NotifyKeyColour(60, 3));
    EXPECT_TRUE(facet->NotifyByte22(1));
    ASSERT_TRUE(proc.GetOutputMidiEvents(&list, &count));
    ASSERT_EQ(count, 2);
    // A pressed key is reported as a note on with velocity 64, a released one as a note off with
    // velocity 0, both on channel 0 and in the order they were notified.
    const uint8_t expected[2][3] = {{0x90, 60, 64}, {0x80, 72, 0}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(list[i].mStatus, expected[i][0]);
        EXPECT_EQ(list[i].mData1, expected[i][1]);
        EXPECT_EQ(list[i].mData2, expected[i][2]);
        EXPECT_EQ(list[i].mPadding1, 0);
        EXPECT_EQ(list[i].mSampleOffset, 0);
        EXPECT_EQ(list[i].mSize, 3u);
    }
    list = nullptr;
    count = -1;
    // Collecting empties the queue, so the same report is never handed out twice.
    EXPECT_FALSE(proc.GetOutputMidiEvents(&list, &count)); // right after a collection
    EXPECT_EQ(count, -1);

    // A full queue drops further reports instead of writing past it.
    for (int i = 0; i < kLegacyMidiOutCapacity; ++i)
        EXPECT_TRUE(facet->NotifyKeyState(static_cast<uint8_t>(i), true));
    // The dropped reports are key-offs while the queued ones are all key-ons, so the 0x90 checked
    // in the last entry shows that it was not overwritten.
    EXPECT_FALSE(facet->NotifyKeyState(1, false));
    EXPECT_FALSE(facet->NotifyKeyState(2, false));
    ASSERT_TRUE(proc.GetOutputMidiEvents(&list, &count));
    ASSERT_EQ(count, kLegacyMidiOutCapacity);
    // Key numbers are masked to 7 bits, so this comparison holds for a capacity of up to 128.
    EXPECT_EQ(list[kLegacyMidiOutCapacity - 1].mData1, kLegacyMidiOutCapacity - 1);
    EXPECT_EQ(list[kLegacyMidiOutCapacity - 1].mStatus, 0x90);

    // The address of proc serves only as a pointer that is not null and is never followed; it
    // makes visible that the calls below write null. The counts start at 5 for the same reason.
    Norvane::Processor::ParameterPacket* params = reinterpret_cast<Norvane::Processor::ParameterPacket*>(&proc);
    Norvane::Processor::ParamDataPacket* data = reinterpret_cast<Norvane::Processor::ParamDataPacket*>(&proc);
    int32_t paramCount = 5, dataCount = 5;
    // Unlike the MIDI queue, these two lists answer true when they have nothing to give, with a
    // null list and a count of 0.
    EXPECT_TRUE(proc.GetOutputParameters(&params, &paramCount));
    EXPECT_TRUE(proc.GetOutputParamData(&data, &dataCount));
    EXPECT_EQ(params, nullptr);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(paramCount, 0);
    EXPECT_EQ(dataCount, 0);

    // Tooltip: a text is published with the flag; an empty one keeps both.
    EXPECT_FALSE(proc.IsTooltipChanged());
    proc.UpdateTooltip(1);
    EXPECT_STREQ(proc.GetTooltipText(), "440 Hz");
    EXPECT_TRUE(proc.IsTooltipChanged());
    // Parameter 2 formats to an empty text. The flag seen here is still the one raised by
    // parameter 1, because only ClearTooltipChanged lowers it.
    proc.UpdateTooltip(2);
    EXPECT_STREQ(proc.GetTooltipText(), "440 Hz");
    EXPECT_TRUE(proc.IsTooltipChanged());
    proc.ClearTooltipChanged();
    // With the flag lowered first, this call shows that an empty text does not raise it either.
    proc.UpdateTooltip(2);
    EXPECT_STREQ(proc.GetTooltipText(), "440 Hz");
    EXPECT_FALSE(proc.IsTooltipChanged());
    // The fixture fills the whole text buffer with 'x' and leaves no terminator, so publishing has
    // to cut the text to kLegacyTextSize - 1 characters and end it; otherwise strlen would run on
    // past the buffer.
    proc.UpdateTooltip(3); // an unterminated text of 256 characters
    EXPECT_EQ(std::strlen(proc.GetTooltipText()), kLegacyTextSize - 1);
    EXPECT_TRUE(proc.IsTooltipChanged());
}

// ---------------------------------------------------------------------------
TYPED_TEST(LegacyAdapterTest, InformationAndFixedAnswers)
{
    using P = TypeParam;
    auto& proc = this->proc;
    // The pointer is taken once and read again after Initialize, so the record must be updated in
    // place: its parameter count goes from 0 to 7.
    const auto* info = proc.GetInfo();
    EXPECT_EQ(info->mParameterNumber, 0u);
    EXPECT_EQ(info->mInputNumber, P::kInputs);
    EXPECT_EQ(info->mOutputNumber, 2u);
    EXPECT_EQ(info->mFeedbackNumber, 0u);
    EXPECT_EQ(info->mBlockSize, P::kBlockSize);
    EXPECT_EQ(info->mInterfaceVersion, 3u);
    EXPECT_EQ(proc.mHandler, nullptr);

    struct Handler : Norvane::Processor::IProcessorHandler {
        void Log(const char*, int32_t) override {}
        void DumpBinary(const uint8_t*, uint64_t) override {}
    } handler;
    // The defaults start at 1, so a block of zeros cannot be mistaken for them in the comparison
    // after Initialize.
    proc.mBlock.fill(0);
    ASSERT_TRUE(proc.Initialize(&handler, true));
    EXPECT_EQ(proc.mHandler, &handler);
    EXPECT_EQ(info->mParameterNumber, P::kParameterCount);
    // Initialize stops the sound and loads the defaults but does not call ApplyState, unlike a
    // state load.
    EXPECT_EQ(proc.mEvents, (std::vector<Event>{Event::kStop, Event::kDefaults}));
    EXPECT_EQ(proc.mBlock, P::Defaults());

    // The block size is fixed by the template argument, so the rate has no influence on it, not
    // even a rate of 0.
    for (float rate : {96000.0f, 44100.0f, 0.0f, 192000.0f})
        EXPECT_EQ(proc.GetBlockSize(rate), P::kBlockSize) << rate;
    EXPECT_EQ(proc.GetVersion(), 3u);
    EXPECT_TRUE(proc.Terminate());
    // proc is a member of the fixture, so Release must not delete the object; the calls that
    // follow still use it.
    EXPECT_TRUE(proc.Release());
    EXPECT_TRUE(proc.BeginBlock());
    EXPECT_TRUE(proc.EndParameterChanges());
    EXPECT_FALSE(proc.Process(nullptr));
    EXPECT_FALSE(proc.Reserved1());
    EXPECT_FALSE(proc.Reserved2());
    uint32_t value = 4;
    EXPECT_FALSE(proc.GetParameterData(0, &value, &value));
    EXPECT_FALSE(proc.SetParameterData(0, &value, &value));
    // The plug-in finds the block operations through this cast.
    Norvane::Processor::IProcessor* base = &proc;
    // The cast starts from the plain IProcessor base and has to find the wider interface at run
    // time; a null result would mean that the adapter does not derive from it.
    EXPECT_EQ(dynamic_cast<Norvane::Processor::IProcessor_V3*>(base), &proc);
}

// ---------------------------------------------------------------------------
TYPED_TEST(LegacyAdapterTest, BlockForwardsExactlyOneEngineBlock)
{
    using P = TypeParam;
    constexpr uint32_t N = P::kBlockSize;
    auto& proc = this->proc;
    // Differs from both the 0 of a cleared sample and the 0.5 the fixture renders, so each sample
    // shows what happened to it.
    constexpr float kUntouched = -7.0f;

    struct Case {
        const char* name;
        uint32_t frames;
        bool nullOutputs, nullRight, nullInputs;
        bool result;
    };
    // Only exactly N frames with both outputs present are rendered. Missing inputs do not prevent
    // it, whereas one missing output is enough for a refusal.
    const Case cases[] = {
        {"one engine block", N, false, false, false, true},     {"inputs missing", N, false, false, true, true},
        {"one frame short", N - 1, false, false, false, false}, {"two blocks", 2 * N, false, false, false, false},
        {"no frames", 0, false, false, false, false},           {"no output array", N, true, false, false, false},
        {"right output missing", N, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        proc.ClearRecords();
        // Three blocks of room, so that the case of two blocks still leaves N samples in which a
        // write past the given count would show.
        std::vector<float> left(3 * N, kUntouched), right(3 * N, kUntouched);
        std::vector<float> inL(N, 0.25f), inR(N, 0.25f);
        float* outputs[2] = {left.data(), c.nullRight ? nullptr : right.data()};
        const float* inputs[2] = {inL.data(), inR.data()};
        ProcessData_V3 record;
        record.mOutputs = c.nullOutputs ? nullptr : outputs;
        // The instance without inputs gets a null array in every case, so for it "inputs missing"
        // is the same as the first case.
        record.mInputs = c.nullInputs || P::kInputs == 0 ? nullptr : inputs;
        record.mNumOutputs = 2;
        record.mNumInputs = c.nullInputs ? 0 : P::kInputs;
        record.mNumSamples = c.frames;
        record.mHeaderV3.mSampleRate = 48000.0f;
        record.mHeaderV3.mTempo = 133.0f;
        record.mHeaderV3.mPlaying = true;
        EXPECT_EQ(proc.ProcessBlock(&record), c.result);
        if (!c.result) {
            EXPECT_TRUE(proc.mRenders.empty());
            // Without an output array the adapter never saw these vectors, so there is nothing to
            // compare.
            if (c.nullOutputs)
                continue;
            // The given count is cleared, nothing beyond it is touched.
            for (uint32_t i = 0; i < 3 * N; ++i) {
                // With N at 44, the case of two blocks must leave 88 zeros and then 44 untouched
                // samples; the case of no frames leaves everything untouched.
                const float expected = i < c.frames ? 0.0f : kUntouched;
                ASSERT_EQ(left[i], expected) << "left " << i;
                if (!c.nullRight) {
                    ASSERT_EQ(right[i], expected) << "right " << i;
                }
            }
            continue;
        }
        ASSERT_EQ(proc.mRenders.size(), 1u);
        const auto& render = proc.mRenders[0];
        EXPECT_EQ(render.frames, static_cast<int32_t>(N));
        // The output array and the header are compared by address: the instrument gets the
        // caller's own, not copies.
        EXPECT_EQ(render.outputs, outputs);
        EXPECT_EQ(render.header, &record.mHeaderV3);
        EXPECT_EQ(render.header->mTempo, 133.0f);
        if (P::kInputs == 0) {
            EXPECT_EQ(render.inputs, nullptr);
        } else {
            for (uint32_t ch = 0; ch < P::kInputs; ++ch) {
                // The instrument can read its inputs without a null check: a missing one is
                // replaced by N samples of silence. The test reads them after ProcessBlock has
                // returned, so that silence has to outlive the call.
                if (c.nullInputs) {
                    for (uint32_t i = 0; i < N; ++i)
                        ASSERT_EQ(render.inputs[ch][i], 0.0f);
                } else {
                    EXPECT_EQ(render.inputs[ch], inputs[ch]);
                }
            }
        }
        // The last sample of the block is rendered and the one after it is not, so exactly N
        // frames were written.
        EXPECT_EQ(left[N - 1], 0.5f);
        EXPECT_EQ(left[N], kUntouched);
    }
    EXPECT_FALSE(proc.ProcessBlock(nullptr));
}

// ---------------------------------------------------------------------------
// The two name sets of slots 28 to 34 reach the same operation, and the
// operations sit in their slots. Virtual-call slots as the Itanium ABI encodes
// them in a pointer to member: 1 + the byte offset in the table, where the
// destructor (slot 13) takes two entries.
template <class P, class F> size_t VirtualSlot(F P::*member)
{
    // The two words of a pointer to member: ptr holds the function address or the encoded table
    // offset, adjust the correction applied to the object pointer.
    struct Representation {
        uintptr_t ptr;
        intptr_t adjust;
    } representation;
    static_assert(sizeof(member) == sizeof(representation));
    // A pointer to member cannot be cast to an integer, so its bytes are copied out; the assertion
    // above makes sure that the sizes agree.
    std::memcpy(&representation, &member, sizeof(member));
    // Function addresses are aligned and table offsets are multiples of the pointer size, so a
    // remainder of 1 marks a virtual function.
    EXPECT_EQ(representation.ptr % sizeof(void*), 1u) << "not virtual";
    const size_t entry = (representation.ptr - 1) / sizeof(void*);
    // GetBlockSize with 8-byte pointers: ptr is 217, less 1 is 216, divided by 8 is entry 27. The
    // destructor's second entry lies before it, so 1 comes off and the slot is 26.
    return entry > 13 ? entry - 1 : entry;
}

TYPED_TEST(LegacyAdapterTest, BothNameSetsReachTheSameSlot)
{
    using P = TypeParam;
    using A = ILegacyProcessor<P::kInputs, P::kOutputs, P::kBlockSize>;
    // The second names are checked at compile time, so a lost name or a changed parameter list
    // stops the build before any test runs.
    static_assert(std::is_same_v<decltype(&A::PublishParameterText), void (A::*)(uint32_t)>);
    static_assert(std::is_invocable_v<decltype(&A::RenderBlock), A&, const float* const*, float* const*, int32_t,
                                      const ProcessHeader*>);
    static_assert(std::is_invocable_v<decltype(&A::ProcessAudio), A&, const float* const*, float* const*, int32_t,
                                      const ProcessHeader*>);
    static_assert(std::is_invocable_v<decltype(&A::NoteEvent), A&, int32_t, int32_t, int32_t>);
    static_assert(std::is_invocable_v<decltype(&A::PlayNote), A&, int32_t, int32_t, int32_t>);
    static_assert(std::is_invocable_v<decltype(&A::GetParameterBlock), A&, void**, uint64_t*>);
    static_assert(std::is_invocable_v<decltype(&A::GetStateBlock), A&, void**, uint64_t*>);

    // Table entries follow the order of declaration, so a virtual function added, removed or moved
    // ahead of these shifts the numbers after it. Code built against the old table would then call
    // the wrong function.
    EXPECT_EQ(VirtualSlot(&A::GetBlockSize), 26u);
    EXPECT_EQ(VirtualSlot(&A::ProcessBlock), 27u);
    EXPECT_EQ(VirtualSlot(&A::UpdateTooltip), 28u);
    EXPECT_EQ(VirtualSlot(&A::ProcessAudio), 29u);
    EXPECT_EQ(VirtualSlot(&A::StopSound), 30u);
    EXPECT_EQ(VirtualSlot(&A::LoadDefaults), 31u);
    EXPECT_EQ(VirtualSlot(&A::GetStateBlock), 32u);
    EXPECT_EQ(VirtualSlot(&A::ApplyState), 33u);
    EXPECT_EQ(VirtualSlot(&A::PlayNote), 34u);
    EXPECT_EQ(VirtualSlot(&A::PolyPressure), 35u);
    EXPECT_EQ(VirtualSlot(&A::TransportStart), 36u);
    EXPECT_EQ(VirtualSlot(&A::TransportStop), 37u);
    EXPECT_EQ(VirtualSlot(&A::FormatParameterText), 38u);

    // One call under each second name, through the adapter's type.
    A& adapter = this->proc;
    auto& proc = this->proc;
    adapter.PublishParameterText(1);
    EXPECT_STREQ(proc.GetTooltipText(), "440 Hz");
    std::vector<float> left(P::kBlockSize), right(P::kBlockSize);
    float* outputs[2] = {left.data(), right.data()};
    ProcessHeader header;
    // Null inputs are allowed here because the fixture only records the pointer and never reads
    // through it.
    adapter.RenderBlock(nullptr, outputs, P::kBlockSize, &header);
    adapter.AllNotesOff();
    adapter.LoadDefaultParameters();
    adapter.ApplyAllParameters();
    adapter.NoteEvent(64, 90, 9);
    // The order is that of the calls above. PublishParameterText comes first but records no event;
    // it is checked through the tooltip instead.
    EXPECT_EQ(proc.mEvents, (std::vector<Event>{Event::kRender, Event::kStop, Event::kDefaults, Event::kApply}));
    ASSERT_EQ(proc.mNotes.size(), 1u);
    EXPECT_EQ(proc.mNotes[0].channel, 9);
    void* block = nullptr;
    uint64_t size = 0;
    adapter.GetParameterBlock(&block, &size);
    EXPECT_EQ(block, proc.mBlock.data());
    EXPECT_EQ(size, P::kStateSize);
}

// ---------------------------------------------------------------------------
// A host block's worth of the audio-thread calls neither allocates nor locks.
TYPED_TEST(LegacyAdapterTest, BlockPathAllocatesNothing)
{
    using P = TypeParam;
    auto& proc = this->proc;
    ASSERT_TRUE(proc.Initialize(nullptr, false));
    // Recording appends to vectors, which may allocate as they grow; left on, it would be counted
    // against the adapter.
    proc.mRecord = false;
    std::vector<float> left(P::kBlockSize), right(P::kBlockSize), in(P::kBlockSize);
    float* outputs[2] = {left.data(), right.data()};
    // Only one of the two inputs is present, so for the instance with inputs the missing one is
    // part of what must not allocate.
    const float* inputs[2] = {in.data(), nullptr};
    ProcessData_V3 record;
    record.mOutputs = outputs;
    record.mInputs = inputs;
    record.mNumSamples = P::kBlockSize;
    // One packet for each path of the dispatch: note on, note off, key pressure and an ignored
    // clock.
    Norvane::Processor::NorvaneMIDIPacket packets[4];
    packets[0].mStatus = 0x90, packets[0].mData1 = 60, packets[0].mData2 = 100;
    packets[1].mStatus = 0x80, packets[1].mData1 = 60;
    packets[2].mStatus = 0xA0, packets[2].mData1 = 60, packets[2].mData2 = 3;
    packets[3].mStatus = 0xF8;

    // Created after the vectors, the packets and Initialize, whose allocations are not meant to
    // count. Nothing in the loop uses a test assertion either, since those may allocate.
    Norvane::Test::RealTimeGuard guard;
    for (int block = 0; block < 100; ++block) {
        proc.BeginBlock();
        proc.EndParameterChanges();
        for (const auto& packet : packets)
            proc.ProcessMidiEvent(&packet);
        // Key-on in even blocks, key-off in odd ones. The queue is collected at the end of each
        // pass, so it never fills up over the 100 blocks.
        proc.GetHostNotifier()->NotifyKeyState(60, block % 2 == 0);
        proc.UpdateTooltip(1);
        proc.ProcessBlock(&record);
        Norvane::Processor::ParameterPacket* params = nullptr;
        Norvane::Processor::ParamDataPacket* data = nullptr;
        Norvane::Processor::NorvaneMIDIPacket* midi = nullptr;
        int32_t count = 0;
        proc.GetOutputParameters(&params, &count);
        proc.GetOutputParamData(&data, &count);
        proc.GetOutputMidiEvents(&midi, &count);
    }
    EXPECT_EQ(guard.Allocations(), 0);
    EXPECT_EQ(guard.Locks(), 0);
    // The counter runs with recording off too. Reaching 100 shows that the blocks were rendered; a
    // refused block would have been cleared without calling the instrument.
    EXPECT_EQ(proc.mRenderCount, 100u);
}

// ---------------------------------------------------------------------------
TEST(LegacyLog, SampleRateForSetupAndSizeError)
{
    Norvane::Test::LogCapture log;
    const char* warning =
        "You're trying to set sample rate to 0, which is not supported. We automatically force sample rate to 44100";
    struct Case {
        // When false, a null pointer is passed in place of a rate, which must be treated like a
        // rate of 0.
        bool given;
        float rate;
        float expected;
        bool warned;
    };
    // Negative zero compares equal to zero, but a NaN compares equal to nothing, so it needs its
    // own handling to end at 44100. The 22050 row shows that a low rate passes unchanged and
    // without a warning.
    const Case cases[] = {
        {true, 0.0f, 44100.0f, true},
        {true, -0.0f, 44100.0f, true},
        {true, std::numeric_limits<float>::quiet_NaN(), 44100.0f, true},
        {false, 0.0f, 44100.0f, true},
        {true, 48000.0f, 48000.0f, false},
        {true, 22050.0f, 22050.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << (c.given ? "" : " (none)"));
        // The capture collects across cases, so without this a warning from an earlier row would
        // be counted again.
        log.Clear();
        EXPECT_EQ(SampleRateForSetup(c.given ? &c.rate : nullptr), c.expected);
        EXPECT_EQ(log.Count(warning), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_TRUE(log.Contains("dsp")) << log.All();
        }
    }

    log.Clear();
    LogParameterSizeFailed(826, 12);
    // Both lines are expected in one piece, joined by a line break and with the second prefix
    // inside the text, so splitting the message into two log calls could break this match.
    EXPECT_TRUE(log.Contains("Set Parameter size failed for paramId 826\n[LOG] ## inByteSize = 12")) << log.All();
}

} // namespace
