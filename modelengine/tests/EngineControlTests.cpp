// The engines' entry: registration and flavours, instances, parameters,
// presets, refusals and what the calls after creation may not do.
#include "EngineFixture.h"
#include "RealTimeGuard.h"

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <limits>

using namespace Norvane;
using namespace Norvane::Test;

namespace {

const FlavourCase* const kFlavours[] = {&kTineCase, &kReedCase, &kClavichordCase};

class EveryFlavour : public ::testing::TestWithParam<const FlavourCase*> {};

// GoogleTest puts this in the test's name, so labels must be unique and made of letters, digits
// and underscores.
std::string FlavourName(const ::testing::TestParamInfo<const FlavourCase*>& info)
{
    return info.param->mLabel;
}

// The rate index of the flavour a fresh instance plays, read after a format at 48000 Hz.
int FlavourOf(const EngineLibrary& engine, void* instance)
{
    // The flavours of one library keep the rate at different indices, so the index that reads
    // 48000 tells which one plays. Cases of the other library are skipped, and -1 means no match.
    // The answer holds only while no other candidate index has been set to 48000.
    const FlavourCase* found = nullptr;
    for (const FlavourCase* c : kFlavours) {
        float value = 0.0f;
        if (&c->mLibrary() == &engine && Get(engine, instance, c->mRateIndex, value) == 0 && value == 48000.0f)
            found = c;
    }
    return found ? int(found->mTag) : -1;
}

std::array<float, 64> ReadAll(const EngineLibrary& engine, void* instance)
{
    // A refused read goes unnoticed here, as Get's answer is dropped; comparisons between two
    // snapshots rest on the values alone.
    std::array<float, 64> values{};
    for (int32_t i = 0; i < 64; ++i)
        Get(engine, instance, i, values[size_t(i)]);
    return values;
}

} // namespace

// Registers a name, creates one instance and finds its flavour from where the sample rate lands.
// An unknown name, or one the library does not play, must still be accepted and yield the
// library's default with one warning.
TEST(EngineRegistration, EachNameSetsTheFlavourOfTheNextInstances)
{
    struct Case {
        EngineLibrary& (*mLibrary)();
        const char* mName;
        uint32_t mExpected;
        bool mWarns;
    };
    const Case cases[] = {
        {Vw64, "Corvell V", ModelEngine::kTineTag, false},
        {Vw64, "Brisant V", ModelEngine::kReedTag, false},
        {Vw64, "Someone Else", ModelEngine::kTineTag, true},
        {Vw64, "VelmoraProcessor", ModelEngine::kTineTag, true}, // the pianos' engine plays no clavichord
        {Vlengine, "VelmoraProcessor", ModelEngine::kClavichordTag, false},
        {Vlengine, "Corvell V", ModelEngine::kClavichordTag, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        const EngineLibrary& engine = c.mLibrary();
        ASSERT_NE(engine.mCall, nullptr);
        // Emptied per case, or the count below would include the warnings of earlier names.
        TraceLog::Records().clear();
        const int32_t numbers[3] = {4, 46, 60};
        EXPECT_EQ(Register(engine, c.mName, numbers), 0);
        EXPECT_EQ(TraceLog::Count(1), c.mWarns ? 1 : 0);
        void* instance = Create(engine);
        ASSERT_NE(instance, nullptr);
        // FlavourOf looks for 48000, so the format has to come first.
        EXPECT_EQ(Format(engine, instance, 48000), 0);
        EXPECT_EQ(FlavourOf(engine, instance), int(c.mExpected));
        EXPECT_EQ(Destroy(engine, instance), 0);
    }
}

// Two instances of different flavours live side by side; neither a later registration nor a
// ReleaseAll may change or free them.
TEST(EngineRegistration, InstancesKeepTheirFlavourAndSurviveReleaseAll)
{
    const EngineLibrary& engine = Vw64();
    Register(engine, "Corvell V", kTineCase.mNumbers);
    void* tine = Create(engine);
    Register(engine, "Brisant V", kReedCase.mNumbers);
    void* reed = Create(engine);
    ASSERT_NE(tine, nullptr);
    ASSERT_NE(reed, nullptr);
    // Each processor registers again before its instance: nothing changes for the live ones.
    Register(engine, "Corvell V", kTineCase.mNumbers);
    Format(engine, tine, 48000);
    Format(engine, reed, 48000);
    EXPECT_EQ(FlavourOf(engine, tine), int(ModelEngine::kTineTag));
    EXPECT_EQ(FlavourOf(engine, reed), int(ModelEngine::kReedTag));

    // The pianos send ReleaseAll at each destruction, twice from the clavichord: live instances stay.
    EXPECT_NE(engine.Send(kVleReleaseAll, nullptr, nullptr), 0);
    EXPECT_NE(engine.Send(kVleReleaseAll, nullptr, nullptr), 0);
    std::vector<float> left(32), right(32);
    for (void* instance : {tine, reed}) {
        EXPECT_EQ(Note(engine, instance, true, 60, 0.8f), 0);
        EXPECT_EQ(Render(engine, instance, left.data(), right.data(), 32), 0);
        float value = 0.0f;
        EXPECT_EQ(Get(engine, instance, 0, value), 0);
    }
    EXPECT_EQ(FlavourOf(engine, tine), int(ModelEngine::kTineTag));
    EXPECT_EQ(Destroy(engine, tine), 0);
    EXPECT_EQ(Destroy(engine, reed), 0);
    // With no instance left the release goes through, and a second one with nothing left to free
    // is accepted too.
    EXPECT_EQ(engine.Send(kVleReleaseAll, nullptr, nullptr), 0);
    EXPECT_EQ(engine.Send(kVleReleaseAll, nullptr, nullptr), 0);
}

// Needs an empty table at the start: an instance left alive by an earlier test would make one of
// the 64 creations fail.
TEST(EngineInstances, AFullTableWritesNullAndRefuses)
{
    const EngineLibrary& engine = Vw64();
    Register(engine, "Corvell V", kTineCase.mNumbers);
    std::vector<void*> instances;
    for (int i = 0; i < 64; ++i) {
        void* instance = Create(engine);
        ASSERT_NE(instance, nullptr) << i;
        instances.push_back(instance);
    }
    VleMessageBlock block;
    // A non-null start value shows that the engine itself writes the null, as CreateInstance does
    // before it looks for a slot.
    block.mPointer0 = &block;
    EXPECT_NE(engine.Send(kVleCreateInstance, nullptr, &block), 0);
    EXPECT_EQ(block.mPointer0, nullptr);
    for (void* instance : instances)
        EXPECT_EQ(Destroy(engine, instance), 0);
    // A destroyed handle is unknown from then on.
    EXPECT_NE(Destroy(engine, instances[0]), 0);
    // The address still lies on a slot of the table, but Resolve finds the slot empty and gives
    // null.
    float value = 0.0f;
    EXPECT_NE(Get(engine, instances[5], 0, value), 0);
}

// The whole table is written before a value is read back, so a write that lands on a neighbour's
// index shows up. Halves such as 63.5 are exact in a float, which allows the plain equality.
TEST_P(EveryFlavour, ParametersAnswerTheirLastSetAndRefuseTheRest)
{
    const FlavourCase& flavour = *GetParam();
    ScopedInstance instance(flavour);
    const EngineLibrary& engine = instance.mEngine;
    ASSERT_NE(instance.mHandle, nullptr);
    for (int32_t i = 0; i < 64; ++i)
        ASSERT_EQ(Set(engine, instance.mHandle, i, 0.5f + float(i)), 0) << i;
    for (int32_t i = 0; i < 64; ++i) {
        float value = 0.0f;
        ASSERT_EQ(Get(engine, instance.mHandle, i, value), 0);
        EXPECT_EQ(value, 0.5f + float(i)) << i;
    }

    const std::array<float, 64> before = ReadAll(engine, instance.mHandle);
    struct Refused {
        int32_t mIndex;
        float mValue;
    };
    // Indices just outside 0..63 and one far out, then a good index with values that are not
    // finite, so those two are refused for the value alone.
    const Refused refused[] = {{64, 1.0f},
                               {-1, 1.0f},
                               {1000, 1.0f},
                               {3, std::numeric_limits<float>::quiet_NaN()},
                               {3, std::numeric_limits<float>::infinity()}};
    for (const Refused& r : refused)
        EXPECT_NE(Set(engine, instance.mHandle, r.mIndex, r.mValue), 0) << r.mIndex;
    // A stored NaN would fail this too, since it never equals itself.
    EXPECT_EQ(ReadAll(engine, instance.mHandle), before);
    for (int32_t index : {64, -1, 1 << 30}) {
        // Starts at 7 so that the zero of a refused read can be told from an untouched variable.
        float value = 7.0f;
        EXPECT_NE(Get(engine, instance.mHandle, index, value), 0);
        EXPECT_EQ(value, 0.0f);
    }
}

TEST_P(EveryFlavour, PresetsRestoreTheDefaultsOrApplyOnlyTheirPairs)
{
    const FlavourCase& flavour = *GetParam();
    ScopedInstance instance(flavour);
    const EngineLibrary& engine = instance.mEngine;
    void* handle = instance.mHandle;
    const std::array<float, 64> defaults = ReadAll(engine, handle);
    EXPECT_EQ(defaults[size_t(flavour.mRateIndex)], 48000.0f);

    // The rate is left alone, so 48000 must survive both loads. The others become 100 plus their
    // index: index 2 reads 102 until a pair sets it to 0.25.
    for (int32_t i = 0; i < 64; ++i)
        if (i != flavour.mRateIndex)
            Set(engine, handle, i, 100.0f + float(i));
    const std::vector<std::pair<int32_t, float>> pairs = {{2, 0.25f}, {11, 0.75f}, {63, 3.0f}};
    const std::vector<uint8_t> blob = MakeBlob(flavour.mMagic, flavour.mTag, pairs, 2059);

    // Flag 1: only the pairs change.
    ASSERT_EQ(LoadBlob(engine, handle, blob, 1), 0);
    std::array<float, 64> expected{};
    for (int32_t i = 0; i < 64; ++i)
        expected[size_t(i)] = i == flavour.mRateIndex ? 48000.0f : 100.0f + float(i);
    for (const auto& [index, value] : pairs)
        expected[size_t(index)] = value;
    EXPECT_EQ(ReadAll(engine, handle), expected);

    // Flag 0: the defaults (the format's rate, and the clavichord's block size, kept), then the pairs.
    ASSERT_EQ(LoadBlob(engine, handle, blob, 0), 0);
    expected = defaults;
    // 149 is the 100 + 49 written by the loop above; flag 0 does not reset this index for the
    // clavichord.
    if (flavour.mTag == ModelEngine::kClavichordTag)
        expected[49] = 149.0f;
    for (const auto& [index, value] : pairs)
        expected[size_t(index)] = value;
    EXPECT_EQ(ReadAll(engine, handle), expected);

    // Malformed blobs change nothing and leave an error trace for the next global call.
    const std::array<float, 64> before = ReadAll(engine, handle);
    std::vector<uint8_t> badMagic = blob;
    badMagic[0] = 'X';
    // A magic that belongs to a different flavour, whichever is tested; the tag in that blob stays
    // right, so the magic alone is at fault.
    const char* otherMagic = flavour.mTag == ModelEngine::kReedTag ? "TnPs" : "RdVr";
    struct Bad {
        const char* mLabel;
        std::vector<uint8_t> mBlob;
        int32_t mSize;
        int32_t mFlag;
    };
    // A header takes 12 bytes and a pair 8, so three pairs need 36; the short size of 28 covers
    // two of them. In the case with index 64 the pair before it is valid, so the pairs must be
    // checked as a whole before one is applied.
    const Bad bad[] = {
        {"bad magic", badMagic, kWholeBlob, 0},
        {"another flavour's blob", MakeBlob(otherMagic, flavour.mTag, pairs), kWholeBlob, 0},
        {"another flavour's tag", MakeBlob(flavour.mMagic, flavour.mTag + 7, pairs), kWholeBlob, 0},
        {"short size", blob, 12 + 8 * 2, 0},
        {"shorter than a header", blob, 8, 0},
        {"negative size", blob, -5, 1},
        {"index above 63", MakeBlob(flavour.mMagic, flavour.mTag, {{5, 1.0f}, {64, 1.0f}}), kWholeBlob, 1},
        {"negative index", MakeBlob(flavour.mMagic, flavour.mTag, {{-1, 1.0f}}), kWholeBlob, 0},
        {"value not finite", MakeBlob(flavour.mMagic, flavour.mTag, {{5, std::numeric_limits<float>::quiet_NaN()}}),
         kWholeBlob, 0},
        {"unknown flag", blob, kWholeBlob, 2},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.mLabel);
        TraceLog::Records().clear();
        EXPECT_NE(LoadBlob(engine, handle, b.mBlob, b.mFlag, b.mSize), 0);
        EXPECT_EQ(ReadAll(engine, handle), before);
        EXPECT_TRUE(TraceLog::Records().empty()); // never from the call that may run on the audio thread
        // The call itself is refused, as an instance lives, but DeliverPending runs before that
        // check and empties the ring.
        engine.Send(kVleReleaseAll, nullptr, nullptr);
        EXPECT_EQ(TraceLog::Count(2), 1);
    }
    VleMessageBlock block;
    block.mInt30 = 100;
    EXPECT_NE(engine.Send(kVleLoadPreset, handle, &block), 0); // null blob
}

TEST_P(EveryFlavour, StatusIsWrittenAtOffsetFour)
{
    ScopedInstance instance(*GetParam());
    std::array<uint8_t, 48> record;
    // The pattern makes a byte written outside offsets 4 to 7 stand out.
    record.fill(0xAB);
    VleMessageBlock block;
    block.mPointer0 = record.data();
    ASSERT_EQ(instance.mEngine.Send(kVleGetStatus, instance.mHandle, &block), 0);
    int32_t status = 0;
    std::memcpy(&status, record.data() + 4, 4);
    EXPECT_EQ(status, 1);
    for (size_t i = 0; i < record.size(); ++i) {
        if (i < 4 || i >= 8) {
            EXPECT_EQ(record[i], 0xAB) << i;
        }
    }
}

TEST_P(EveryFlavour, RefusedCallsAnswerNonZeroAndWriteNothing)
{
    ScopedInstance instance(*GetParam());
    const EngineLibrary& engine = instance.mEngine;
    void* handle = instance.mHandle;
    int stranger = 0;
    const std::array<float, 64> before = ReadAll(engine, handle);

    // The refusal may come from the missing block or from the unknown code, depending on where the
    // number lies; the test accepts either.
    for (int32_t code : {0, -1, 41, 51, 52, 53, 60, 1000})
        EXPECT_NE(engine.Send(code, handle, nullptr), 0) << code;
    for (int32_t code : {kVleSetAudioFormat, kVleGetParameter, kVleSetParameter, kVleLoadPreset, kVleGetStatus,
                         kVleNoteOn, kVleNoteOff, kVleRender}) {
        VleMessageBlock block;
        // The three bad handles are refused before a field is read, so one filling serves all
        // these codes.
        block.mInt30 = 32, block.mInt34 = 2, block.mInt40 = 32;
        EXPECT_NE(engine.Send(code, nullptr, &block), 0) << code;   // null handle
        EXPECT_NE(engine.Send(code, &stranger, &block), 0) << code; // unknown handle
        // One byte into a slot: inside the table's range, but the remainder of 1 makes Resolve
        // refuse it.
        EXPECT_NE(engine.Send(code, reinterpret_cast<char*>(handle) + 1, &block), 0) << code;
        EXPECT_NE(engine.Send(code, handle, nullptr), 0) << code; // null block
        EXPECT_EQ(block.mValue, 0.0f);
    }
    for (int32_t code : {kVleRegisterHost, kVleLoadResource, kVleCreateInstance})
        EXPECT_NE(engine.Send(code, nullptr, nullptr), 0) << code;
    // These codes take no block, so the handle is the sole reason left to refuse them.
    EXPECT_NE(engine.Send(kVleStop, &stranger, nullptr), 0);
    EXPECT_NE(engine.Send(kVleControl, nullptr, nullptr), 0);
    EXPECT_NE(engine.Send(kVleDestroyInstance, &stranger, nullptr), 0);

    // Notes outside 0..127 and velocities outside 0..1.
    EXPECT_NE(Note(engine, handle, true, 128, 0.5f), 0);
    EXPECT_NE(Note(engine, handle, true, -1, 0.5f), 0);
    EXPECT_NE(Note(engine, handle, false, 200, 0.5f), 0);
    EXPECT_NE(Note(engine, handle, true, 60, 1.5f), 0);
    // NaN is tried on its own because it compares false with both bounds and slips through a check
    // written as below 0 or above 1.
    EXPECT_NE(Note(engine, handle, true, 60, std::numeric_limits<float>::quiet_NaN()), 0);

    // Formats outside the range.
    for (const std::array<int32_t, 3>& f :
         {std::array<int32_t, 3>{8000, 2, 32}, {250000, 2, 32}, {48000, 1, 32}, {48000, 2, 0}, {48000, 2, 4096}}) {
        VleMessageBlock block;
        // Rate, channels and frames. One value is out of range in each case: 8000 is under 11025,
        // 250000 over 192000, one channel is not stereo, and 0 and 4096 frames lie outside
        // 1..2048.
        block.mInt30 = f[0], block.mInt34 = f[1], block.mInt40 = f[2];
        EXPECT_NE(engine.Send(kVleSetAudioFormat, handle, &block), 0) << f[0] << " " << f[1] << " " << f[2];
    }
    EXPECT_EQ(ReadAll(engine, handle), before);

    // Render: 0 or more than 2048 frames, or a null pointer, writes nothing.
    const float sentinel = 9.0f;
    // Large enough for the biggest request, 4096 frames, so a render that should have been refused
    // shows up in the sentinels and does not run past the buffers.
    std::vector<float> left(4096, sentinel), right(4096, sentinel);
    Note(engine, handle, true, 60, 1.0f);
    for (int32_t frames : {0, -32, 2049, 4096})
        EXPECT_NE(Render(engine, handle, left.data(), right.data(), frames), 0) << frames;
    EXPECT_NE(Render(engine, handle, nullptr, right.data(), 32), 0);
    EXPECT_NE(Render(engine, handle, left.data(), nullptr, 32), 0);
    // mPointer0 stays null, so there is no channel array at all, unlike the two calls above with
    // one null channel.
    VleMessageBlock noChannels;
    noChannels.mInt30 = 32;
    EXPECT_NE(engine.Send(kVleRender, handle, &noChannels), 0);
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_TRUE(left[i] == sentinel && right[i] == sentinel) << i;

    // 2048 is the largest block allowed; the sentinels at index 2048 show that the output ends
    // exactly there.
    ASSERT_EQ(Render(engine, handle, left.data(), right.data(), 2048), 0);
    size_t written = 0;
    for (size_t i = 0; i < 2048; ++i)
        written += left[i] != sentinel && right[i] != sentinel && std::isfinite(left[i]) && std::isfinite(right[i]);
    EXPECT_EQ(written, 2048u);
    EXPECT_EQ(left[2048], sentinel);
    EXPECT_EQ(right[2048], sentinel);
}

// A counting allocator watches every call after CreateInstance: the calls of
// the audio thread and the repeated registrations of the next processors.
TEST_P(EveryFlavour, NoCallAfterCreationAllocatesOrLocksOnTheAudioPath)
{
    // Setup that may allocate, such as registration, the first load of the pack and creation,
    // stays outside the guard.
    const FlavourCase& flavour = *GetParam();
    const EngineLibrary& engine = flavour.mLibrary();
    Register(engine, flavour.mName, flavour.mNumbers);
    const std::vector<uint8_t> pack = MakeBlob("VlRs", flavour.mTag, {{1, 2.0f}}, 4096);
    VleMessageBlock packBlock;
    packBlock.mPointer0 = const_cast<uint8_t*>(pack.data());
    packBlock.mInt30 = int32_t(pack.size());
    ASSERT_EQ(engine.Send(kVleLoadResource, nullptr, &packBlock), 0);
    void* handle = Create(engine);
    ASSERT_NE(handle, nullptr);
    const std::vector<uint8_t> blob = MakeBlob(flavour.mMagic, flavour.mTag, {{2, 0.5f}, {0, 1.0f}}, 3537);
    // A refused blob has to leave its trace in the instance's ring without allocating, so it is
    // part of the guarded calls.
    const std::vector<uint8_t> badBlob = MakeBlob("Xxxx", flavour.mTag, {{2, 0.5f}});
    std::vector<float> left(2048), right(2048);
    std::array<uint8_t, 48> status{};

    // Copied out of the guard's scope, so the assertions below run unwatched and cannot add to the
    // counts.
    long audioAllocations = 0, audioLocks = 0;
    {
        RealTimeGuard guard;
        Format(engine, handle, 48000);
        float value = 0.0f;
        for (int32_t i = 0; i < 64; ++i) {
            // Moving the rate to 96000 and back must fit the buffers made at creation, which are
            // sized for 192000 Hz.
            Set(engine, handle, i, flavour.mRateIndex == i ? 96000.0f : 0.5f);
            Get(engine, handle, i, value);
        }
        Set(engine, handle, flavour.mRateIndex, 48000.0f);
        LoadBlob(engine, handle, blob, 0);
        LoadBlob(engine, handle, blob, 1);
        LoadBlob(engine, handle, badBlob, 0);
        for (int32_t note = 30; note < 100; note += 3)
            Note(engine, handle, true, note, 0.9f);
        Render(engine, handle, left.data(), right.data(), 2048);
        // Of the 24 notes sent above, the 12 even ones are struck again at velocity 0 and the 12
        // odd ones released, so both paths run under the guard.
        for (int32_t note = 30; note < 100; note += 3)
            Note(engine, handle, note % 2 == 0, note, 0.0f);
        Render(engine, handle, left.data(), right.data(), 32);
        VleMessageBlock block;
        block.mPointer0 = status.data();
        engine.Send(kVleGetStatus, handle, &block);
        engine.Send(kVleControl, handle, nullptr);
        engine.Send(kVleStop, handle, nullptr);
        Render(engine, handle, left.data(), right.data(), 32);
        audioAllocations = guard.Allocations();
        audioLocks = guard.Locks();
    }
    EXPECT_EQ(audioAllocations, 0);
    EXPECT_EQ(audioLocks, 0);
    engine.Send(kVleReleaseAll, nullptr, nullptr); // hands the refused blob's trace to the test's recorder
    {
        // The next processor registers and hands over the same pack.
        RealTimeGuard guard;
        // These are global codes that take the engine's mutex, so allocations are checked here and
        // locks are not. LoadResource finds the pack by comparison and makes no copy, and
        // ReleaseAll is refused while the handle lives, which keeps the pack.
        Register(engine, flavour.mName, flavour.mNumbers);
        engine.Send(kVleLoadResource, nullptr, &packBlock);
        engine.Send(kVleReleaseAll, nullptr, nullptr);
        EXPECT_EQ(guard.Allocations(), 0);
    }
    EXPECT_EQ(Destroy(engine, handle), 0);
    EXPECT_EQ(engine.Send(kVleReleaseAll, nullptr, nullptr), 0);
    // The counters do see what the engine allocates: a new instance.
    EXPECT_GT(AllocationsOf([&] { Destroy(engine, Create(engine)); }), 0);
}

// Every code with a block that ends where readable memory ends: the engine
// reads no byte past 0x50 (0x58 for the clavichord).
TEST_P(EveryFlavour, NoCodeReadsPastTheBlock)
{
    const FlavourCase& flavour = *GetParam();
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // Two neighbouring pages, the second soon closed to access: a read one byte past the block
    // then ends the test with a fault.
    auto* area =
        static_cast<uint8_t*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(area, MAP_FAILED);
    ASSERT_EQ(mprotect(area + page, page, PROT_NONE), 0);
    const size_t readable =
        flavour.mTag == ModelEngine::kClavichordTag ? kVleClavichordBlockReadSize : kVleBlockReadSize;
    // Placed so that its last readable byte is the last of the first page. With 4096-byte pages
    // and 0x50 bytes it starts at offset 4016, a multiple of 8, so its pointers stay aligned.
    auto* block = reinterpret_cast<VleMessageBlock*>(area + page - readable);
    const EngineLibrary& engine = flavour.mLibrary();
    // Clears the readable bytes and no more: a length of sizeof(VleMessageBlock) could run into
    // the closed page.
    auto fresh = [&] { std::memset(static_cast<void*>(block), 0, readable); };

    // The cleared block also registers a null trace, so CallTrace stays silent until another
    // registration.
    fresh();
    block->mPointer0 = const_cast<char*>("Norvane");
    block->mPointer8 = const_cast<char*>(flavour.mName);
    block->mPointer10 = const_cast<char*>("1.0.0");
    EXPECT_EQ(engine.Send(kVleRegisterHost, nullptr, block), 0);
    const std::vector<uint8_t> pack = MakeBlob("VlRs", flavour.mTag, {{1, 2.0f}}, 256);
    fresh();
    block->mPointer0 = const_cast<uint8_t*>(pack.data());
    block->mInt30 = int32_t(pack.size());
    EXPECT_EQ(engine.Send(kVleLoadResource, nullptr, block), 0);
    fresh();
    ASSERT_EQ(engine.Send(kVleCreateInstance, nullptr, block), 0);
    // Taken before the next fresh(), which would wipe the handle from the block.
    void* handle = block->mPointer0;
    fresh();
    block->mInt30 = 48000, block->mInt34 = 2, block->mInt40 = 32;
    EXPECT_EQ(engine.Send(kVleSetAudioFormat, handle, block), 0);
    fresh();
    block->mInt30 = 2, block->mValue = 0.5f;
    EXPECT_EQ(engine.Send(kVleSetParameter, handle, block), 0);
    EXPECT_EQ(engine.Send(kVleGetParameter, handle, block), 0);
    const std::vector<uint8_t> blob = MakeBlob(flavour.mMagic, flavour.mTag, {{2, 0.5f}});
    fresh();
    block->mPointer0 = const_cast<uint8_t*>(blob.data());
    block->mInt30 = int32_t(blob.size());
    EXPECT_EQ(engine.Send(kVleLoadPreset, handle, block), 0);
    std::array<uint8_t, 48> status{};
    fresh();
    block->mPointer0 = status.data();
    EXPECT_EQ(engine.Send(kVleGetStatus, handle, block), 0);
    fresh();
    EXPECT_EQ(engine.Send(kVleControl, handle, block), 0);
    fresh();
    block->mInt30 = 64, block->mValue = 1.0f;
    EXPECT_EQ(engine.Send(kVleNoteOn, handle, block), 0);
    std::vector<float> left(32), right(32);
    float* channels[2] = {left.data(), right.data()};
    fresh();
    block->mPointer0 = channels;
    block->mInt30 = 32, block->mInt34 = 1;
    EXPECT_EQ(engine.Send(kVleRender, handle, block), 0);
    fresh();
    block->mInt30 = 64;
    EXPECT_EQ(engine.Send(kVleNoteOff, handle, block), 0);
    // Destruction does not look at the block, so none is passed, and the pages can go once this
    // last call is over.
    EXPECT_EQ(engine.Send(kVleDestroyInstance, handle, nullptr), 0);
    munmap(area, 2 * page);
}

INSTANTIATE_TEST_SUITE_P(Flavours, EveryFlavour, ::testing::ValuesIn(kFlavours), FlavourName);

TEST(EngineResources, PacksAreCheckedForMagicAndSize)
{
    const EngineLibrary& engine = Vw64();
    Register(engine, "Corvell V", kTineCase.mNumbers);
    const std::vector<uint8_t> good = MakeBlob("VlRs", ModelEngine::kTineTag, {{1, 2.0f}, {7, 3.0f}}, 133318);
    std::vector<uint8_t> badMagic = good;
    badMagic[1] = 'x';
    struct Case {
        const char* mLabel;
        const std::vector<uint8_t>* mPack;
        int32_t mSize;
        bool mAccepted;
    };
    // The order matters: the second case repeats a pack that the first has left in the engine,
    // which then shares it. 12 + 8 = 20 bytes hold the header and one entry, while the pack
    // declares two.
    const Case cases[] = {
        {"good pack", &good, int32_t(good.size()), true},
        {"the same pack again", &good, int32_t(good.size()), true},
        {"bad magic", &badMagic, int32_t(badMagic.size()), false},
        {"shorter than its entries", &good, 12 + 8, false},
        {"shorter than a header", &good, 4, false},
        {"negative size", &good, -1, false},
        {"null pack", nullptr, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mLabel);
        TraceLog::Records().clear();
        VleMessageBlock block;
        block.mPointer0 = c.mPack ? const_cast<uint8_t*>(c.mPack->data()) : nullptr;
        block.mInt30 = c.mSize;
        EXPECT_EQ(engine.Send(kVleLoadResource, nullptr, &block) == 0, c.mAccepted);
        // LoadResource is a global code and calls the host at once, so its error is there without
        // a further call.
        EXPECT_EQ(TraceLog::Count(2), c.mAccepted ? 0 : 1);
    }
    // The engine plays without packs too.
    EXPECT_EQ(engine.Send(kVleReleaseAll, nullptr, nullptr), 0);
    // Created after the release, which with no instance alive has freed the packs loaded above.
    ScopedInstance instance(kTineCase);
    std::vector<float> left(256), right(256);
    Note(engine, instance.mHandle, true, 69, 1.0f);
    EXPECT_EQ(Render(engine, instance.mHandle, left.data(), right.data(), 256), 0);
    float peak = 0.0f;
    for (float v : left)
        peak = std::max(peak, std::fabs(v));
    // At 48000 Hz, 256 frames last about 5.3 ms; a peak above 0.001 shows that the note already
    // sounds by then.
    EXPECT_GT(peak, 1e-3f);
}
