/*
 * Checks the contract between UnitModule and the modules derived from it, using a probe that
 * records each hook call. Process asks UpdateParameters whether to go on, runs OnProcess if so,
 * and clears the change flags afterwards; the tests pin down when those flags survive. Other tests
 * cover the mapping between positions and values, the ramp step derived from block size and sample
 * rate, and the bounded event list. The last group follows observers through attaching, moving
 * between subjects and the destruction of either side.
 */
#include "BlockContext.h"
#include "ModuleObserver.h"
#include "UnitModule.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Norvane::dsp;

namespace {

// A module that records what the framework calls.
class ProbeModule : public UnitModule {
  public:
    // The defaults give a stereo module with two parameters, which is what a plain ProbeModule m
    // means in the tests.
    ProbeModule(std::vector<std::string> names = {"a", "b"}, uint32_t channels = 2)
        : UnitModule("probe", channels, channels, names)
    {
    }
    ProbeModule(std::vector<ModuleParameter>&& parameters) : UnitModule("probe", std::move(parameters)) {}
    ProbeModule(uint32_t inputs, uint32_t outputs, std::vector<ModuleParameter>&& parameters)
        : UnitModule("probe", inputs, outputs, std::move(parameters))
    {
    }

    bool UpdateParameters(BlockContext&) override
    {
        // The flags are copied here because Process clears them after an accepted block, when a
        // test could no longer see them.
        seenChanged.assign(mChanged.begin(), mChanged.end());
        // Returning false declines the block: Process then returns false without calling
        // OnProcess.
        return acceptBlocks;
    }
    void OnPrepare(float sampleRate, uint32_t) override
    {
        preparedWith = sampleRate;
        // Records the member as well as the argument, so a test can tell whether the new rate was
        // already stored when the hook ran.
        rateDuringPrepare = mSampleRate;
    }
    void OnReset() override { ++resets; }
    bool OnProcess(BlockContext&) override
    {
        ++processed;
        return true;
    }
    void SetSampleRate(float rate) override
    {
        ++sampleRateCalls;
        // The base call has to stay, as it does the real work; the override only adds the count.
        UnitModule::SetSampleRate(rate);
    }

    bool acceptBlocks = true;
    std::vector<uint8_t> seenChanged;
    // -1 is no valid rate, so it shows that OnPrepare has not run yet.
    float preparedWith = 0, rateDuringPrepare = -1;
    int resets = 0, processed = 0, sampleRateCalls = 0;
};

// Builds a block over static storage, so its pointers stay valid after the return and are shared
// by all blocks. Inputs and outputs use the same buffers, as in in-place processing. At most 4
// channels each way.
BlockContext Block(uint32_t inputs, uint32_t outputs, uint32_t frames = 16)
{
    static float buffers[4][16];
    static const float* ins[4] = {buffers[0], buffers[1], buffers[2], buffers[3]};
    static float* outs[4] = {buffers[0], buffers[1], buffers[2], buffers[3]};
    BlockContext b;
    b.inputs = ins;
    b.numInputs = inputs;
    b.outputs = outs;
    b.numOutputs = outputs;
    b.frames = frames;
    return b;
}

// Remembers the last notification and counts them all. The starting values 99 and -1 match no
// index or position used in the tests, so a missed call shows.
class Follower : public IModuleObserver {
  public:
    void OnParameterChanged(uint32_t index, float position) override
    {
        lastIndex = index;
        lastPosition = position;
        ++calls;
    }
    uint32_t lastIndex = 99;
    float lastPosition = -1;
    int calls = 0;
};

using ObservableProbe = Observable<ProbeModule>;

} // namespace

TEST(ModuleFramework, ChangeFlagsFollowPositionsAndClearAfterEachBlock)
{
    ProbeModule m;
    // Same position on a clean flag: stays clear.
    m.SetParameter(0, 0.0f);
    EXPECT_FALSE(m.IsChanged(0));
    // Away and back within one block: stays set until the block ends.
    m.SetParameter(0, 0.7f);
    m.SetParameter(0, 0.0f);
    EXPECT_TRUE(m.IsChanged(0));
    EXPECT_EQ(m.GetParameter(0), 0.0f);
    auto b = Block(2, 2);
    EXPECT_TRUE(m.Process(b));
    // The flag of parameter 0 is still visible inside UpdateParameters and is cleared only once
    // the block is done.
    EXPECT_EQ(m.seenChanged, (std::vector<uint8_t>{1, 0}));
    EXPECT_FALSE(m.IsChanged(0));

    // A declined block keeps the flags for the next one.
    m.SetParameter(1, 0.5f);
    m.acceptBlocks = false;
    EXPECT_FALSE(m.Process(b));
    EXPECT_TRUE(m.IsChanged(1));
    // Still 1 from the earlier block: the declined one never reached OnProcess.
    EXPECT_EQ(m.processed, 1);
    m.acceptBlocks = true;
    EXPECT_TRUE(m.Process(b));
    EXPECT_FALSE(m.IsChanged(1));
}

TEST(ModuleFramework, ChannelCountsBoundTheBlock)
{
    ProbeModule m;
    auto fewer = Block(1, 1);
    EXPECT_TRUE(m.Process(fewer));
    m.SetParameter(0, 0.3f);
    auto more = Block(2, 3);
    // One output too many refuses the block before OnProcess. Unlike a block declined by
    // UpdateParameters, this path does not keep the change flags.
    EXPECT_FALSE(m.Process(more));
    EXPECT_EQ(m.processed, 1);
    EXPECT_FALSE(m.IsChanged(0)) << "flags are cleared even for a refused block";
}

TEST(ModuleFramework, ReadySlotsWithTheirOwnChannelCounts)
{
    std::vector<ModuleParameter> slots;
    slots.emplace_back("mode", 3);
    slots.emplace_back("level", -1.0f, 1.0f);
    ProbeModule m(1, 3, std::move(slots));
    EXPECT_EQ(m.GetNumInputs(), 1u);
    EXPECT_EQ(m.GetNumOutputs(), 3u);
    ASSERT_EQ(m.GetNumParameters(), 2u);
    EXPECT_EQ(m.GetParameterSlot(0).Curve(), kCurveStepped);
    EXPECT_EQ(m.GetParameterSlot(1).value, -1.0f);
    // Slots handed over ready-made start unflagged, just like a value that has not moved.
    EXPECT_FALSE(m.IsChanged(0));
    EXPECT_FALSE(m.IsChanged(1));
    auto fits = Block(1, 3);
    EXPECT_TRUE(m.Process(fits));
    auto more = Block(2, 3);
    EXPECT_FALSE(m.Process(more));
    EXPECT_EQ(m.GetParameterFullName(1), "probe_level");
}

TEST(ModuleFramework, SteppedAndLinearParameters)
{
    std::vector<ModuleParameter> ps;
    ps.emplace_back("steps", 16);
    ps.emplace_back("range", -1.0f, 1.0f);
    ps.emplace_back("two", 2);
    ProbeModule m(std::move(ps));
    EXPECT_EQ(m.GetNumInputs(), 2u);

    // The step is the position times 16, rounded down and held within 0 to 15: 0.06 * 16 = 0.96
    // gives 0, 0.0625 * 16 gives 1. Reading back divides by 15 instead, so 0.0625 returns as about
    // 0.0667.
    const struct {
        float position;
        float step;
    } steps[] = {{1.0f, 15}, {0.999f, 15}, {0.0625f, 1}, {0.06f, 0}, {-0.5f, 0}, {NAN, 0}, {3.0f, 15}};
    for (const auto& c : steps) {
        m.SetParameter(0, c.position);
        EXPECT_EQ(m.GetParameterSlot(0).value, c.step) << c.position;
        EXPECT_FLOAT_EQ(m.GetParameter(0), c.step / 15.0f);
    }

    EXPECT_EQ(m.GetParameterSlot(1).value, -1.0f) << "a range starts at its minimum";
    m.SetParameter(1, 0.25f);
    // -1 + 0.25 * 2 = -0.5.
    EXPECT_FLOAT_EQ(m.GetParameterSlot(1).value, -0.5f);
    EXPECT_FLOAT_EQ(m.GetParameter(1), 0.25f);

    // A two-value stepped parameter at 0.3 reads back 0, so it flags every time.
    auto b = Block(2, 2);
    for (int i = 0; i < 3; ++i) {
        // Processing first clears the flag, so the one seen below comes from the new SetParameter
        // call and not from the round before.
        m.Process(b);
        m.SetParameter(2, 0.3f);
        EXPECT_TRUE(m.IsChanged(2));
        EXPECT_EQ(m.GetParameterSlot(2).value, 0.0f);
    }
}

TEST(ModuleFramework, CurveTexts)
{
    EXPECT_EQ(ModuleParameter::CurveText(kCurveLinear, 3.0f), "linear");
    EXPECT_EQ(ModuleParameter::CurveText(kCurvePower, 2.0f), "X(2)");
    EXPECT_EQ(ModuleParameter::CurveText(kCurveExponential, 0.5f), "Exp(0.5)");
    EXPECT_EQ(ModuleParameter::CurveText(kCurveBipolarInversePower, 2.0f), "BipolarVariableCenterInvPow(2,0.5)");
    // Numbers are written with six significant digits. The kinds without a number in their text,
    // such as PotA, ignore the argument.
    EXPECT_EQ(ModuleParameter::CurveText(kCurveInversePower, 1.0f / 3.0f), "InvX(0.333333)");
    EXPECT_EQ(ModuleParameter::CurveText(kCurvePotA, 2.0f), "PotA");
    EXPECT_EQ(ModuleParameter::CurveText(kCurveMixerTime, 2.0f), "MixerTime");
    EXPECT_EQ(ModuleParameter::CurveText(kCurveKeepMapping, 2.0f), "");

    ModuleParameter p("gain");
    p.SetCurve(kCurveLinear, 0.0f, 10.0f, 1.0f);
    p.SetPosition(0.3f);
    EXPECT_FLOAT_EQ(p.value, 3.0f);
    EXPECT_FLOAT_EQ(p.GetPosition(), 0.3f);
    p.SetPosition(2.0f);
    EXPECT_FLOAT_EQ(p.value, 10.0f) << "the mapping clamps the position";
    // Kind 12 keeps the present mapping but restarts the value at the minimum.
    p.SetCurve(kCurveKeepMapping, 5.0f, 6.0f, 1.0f);
    EXPECT_EQ(p.value, 5.0f);
    p.SetPosition(0.5f);
    // Position 0.5 still maps over the old 0 to 10 and gives 5; the new limits 5 to 6 would have
    // given 5.5.
    EXPECT_FLOAT_EQ(p.value, 5.0f);
}

TEST(ModuleFramework, PrepareResetAndRampStep)
{
    ProbeModule m;
    m.Prepare(44100.0f, 512);
    m.SetParameter(0, 0.2f);
    auto b0 = Block(2, 2);
    // Processing clears the flags and sets the block size to 16, so what is seen after the second
    // Prepare can be traced to that call.
    m.Process(b0);
    m.sampleRateCalls = 0;
    m.Prepare(48000.0f, 512);
    EXPECT_EQ(m.preparedWith, 48000.0f);
    EXPECT_EQ(m.rateDuringPrepare, 44100.0f) << "OnPrepare sees the old rate in mSampleRate";
    EXPECT_EQ(m.GetSampleRate(), 48000.0f);
    // Prepare flags every parameter, changed or not, so that the next block recomputes whatever
    // depends on the sample rate.
    EXPECT_TRUE(m.IsChanged(0) && m.IsChanged(1));
    // One reset for each of the two Prepare calls.
    EXPECT_EQ(m.resets, 2);
    EXPECT_EQ(m.GetBlockSize(), 16u) << "Prepare leaves the block size to Process";

    auto b = Block(2, 2, 480);
    m.Process(b);
    // The ramp step is the share of a 50 ms ramp that one block covers: 480 frames at 48 kHz last
    // 10 ms, which gives 0.2.
    EXPECT_FLOAT_EQ(m.GetRampStep(), 480.0f / 48000.0f / 0.05f);
    m.sampleRateCalls = 0;
    m.SetBlockSize(480);
    // Setting the same size again does nothing. A new size passes through SetSampleRate once, and
    // the ramp step follows it: 240 frames give 0.1.
    EXPECT_EQ(m.sampleRateCalls, 0);
    m.SetBlockSize(240);
    EXPECT_EQ(m.sampleRateCalls, 1);
    EXPECT_FLOAT_EQ(m.GetRampStep(), 0.1f);

    // A module without parameters still has to reset and process. The vector type is spelled out
    // because bare braces would fit more than one constructor.
    ProbeModule none(std::vector<std::string>{});
    none.Reset();
    auto nb = Block(0, 0);
    EXPECT_TRUE(none.Process(nb));
}

TEST(ModuleFramework, NamesValuesAndSlew)
{
    // Held and deleted through the base class, which needs UnitModule to have a virtual
    // destructor.
    UnitModule* m = new ProbeModule(std::vector<std::string>{"dry/wet", "attack"});
    EXPECT_EQ(m->GetParameterFullName(0), "probe_dry/wet");
    EXPECT_EQ(m->GetParameterFullName(1), "probe_attack");
    // SetValue returns the state of the flag after the call, not whether this particular call
    // moved the value.
    EXPECT_FALSE(m->SetValue(0, 0.0f));
    EXPECT_FALSE(m->IsChanged(0));
    EXPECT_TRUE(m->SetValue(0, 0.4f));
    EXPECT_TRUE(m->SetValue(0, 0.4f)) << "an already set flag stays set";
    delete m;

    ProbeModule s;
    s.Prepare(48000.0f, 0);
    auto b = Block(2, 2, 480);
    s.Process(b); // ramp step 0.2
    s.SetBlockSize(2400);
    EXPECT_FLOAT_EQ(s.GetRampStep(), 1.0f);
    s.SetBlockSize(480);
    // A negative current value means there is nothing to ramp from, so the target is taken at
    // once. Otherwise the value moves by at most the ramp step of 0.2 and stops at the target
    // without overshooting.
    EXPECT_FLOAT_EQ(s.Slew(-1.0f, 0.8f), 0.8f);
    EXPECT_FLOAT_EQ(s.Slew(0.5f, 1.0f), 0.7f);
    EXPECT_FLOAT_EQ(s.Slew(0.5f, 0.6f), 0.6f);
    EXPECT_FLOAT_EQ(s.Slew(0.5f, 0.0f), 0.3f);

    ProbeModule moved(std::move(s));
    EXPECT_EQ(moved.GetNumParameters(), 2u);
    // The move takes the parameters out of the source, which is left with none; the sample rate
    // goes along to the new module.
    EXPECT_EQ(s.GetNumParameters(), 0u);
    EXPECT_EQ(moved.GetSampleRate(), 48000.0f);
}

// The list holds 254 events; full, it refuses a note-on or a controller but
// never a release: a note-off takes the place of the latest note-on of its
// note (here the second of key 1), the later events moving up.
TEST(ModuleFramework, EventListHoldsAtMost254AndKeepsEveryRelease)
{
    auto list = std::make_unique<EventList>();
    for (int i = 0; i < 254; ++i)
        EXPECT_TRUE(list->AppendMidi(0x90, uint8_t(i & 127), 100));
    EXPECT_FALSE(list->AppendMidi(0x90, 5, 100));
    EXPECT_FALSE(list->AppendMidi(0xB0, 7, 100));
    EXPECT_TRUE(list->AppendMidi(0x80, 1, 0));
    EXPECT_EQ(list->count, 254u);
    // Event 130, key 2, has moved down into the gap at 129, which frees the last place for the
    // note-off.
    EXPECT_EQ(list->events[129].data1, 2) << "the second key 1 (at 129) gave way";
    EXPECT_EQ(list->events[253].status, 0x80);
    EXPECT_EQ(list->events[253].data1, 1);
    EXPECT_EQ(list->events[253].kind, kEventMidi);
    EXPECT_EQ(list->events[253].reserved, 0u);
    list->Clear();
    EXPECT_EQ(list->count, 0u);
}

TEST(ModuleFramework, ObserversLinkAndUnlink)
{
    // Subject and one observer are held by pointer so that each can be destroyed while the other
    // side is still linked.
    auto subject = std::make_unique<ObservableProbe>();
    ObservableProbe other;
    Follower a, b;
    auto c = std::make_unique<Follower>();
    a.Attach(*subject);
    a.Attach(*subject);
    b.Attach(*subject);
    c->Attach(*subject);
    subject->SetParameter(1, 0.25f);
    EXPECT_EQ(a.calls, 1) << "attached twice, listed once";
    EXPECT_EQ(b.lastIndex, 1u);
    EXPECT_EQ(c->lastPosition, 0.25f);
    EXPECT_EQ(subject->GetFirstObserver(), c.get()) << "newest first";

    // An observer follows one subject at a time, so attaching elsewhere first takes it off the old
    // list. The order there was c, b, a.
    b.Attach(other); // removed from the first subject, from the middle of the list
    subject->SetParameter(0, 0.5f);
    EXPECT_EQ(b.calls, 1);
    other.SetParameter(0, 0.5f);
    EXPECT_EQ(b.calls, 2);

    c.reset(); // removed from the head
    subject->SetParameter(0, 0.6f);
    EXPECT_EQ(a.calls, 3);
    EXPECT_EQ(subject->GetFirstObserver(), &a);

    subject.reset();
    // The dying subject unlinks the observers still on its list; b now belongs to the other
    // subject and is not touched.
    EXPECT_FALSE(a.IsAttached());
    a.Detach(); // no dangling link left to follow
    EXPECT_TRUE(b.IsAttached());
}

TEST(ModuleFramework, ObserverListOfAParameterSet)
{
    auto list = std::make_unique<ObserverList>();
    Follower a, b;
    a.Attach(*list);
    b.Attach(*list);
    a.Attach(*list);
    EXPECT_TRUE(a.IsAttachedTo(*list));
    // Attaching a again leaves it in place. Had it been inserted anew, it would now come before b.
    EXPECT_EQ(list->GetFirst(), &b);
    EXPECT_EQ(b.GetNextObserver(), &a);
    list->Notify(3, 0.75f);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.lastIndex, 3u);
    b.Detach();
    list->Notify(4, 0.5f);
    EXPECT_EQ(b.calls, 1);
    EXPECT_EQ(a.calls, 2);
    list->DetachAll();
    EXPECT_TRUE(list->IsEmpty());
    EXPECT_FALSE(a.IsAttached());
    a.Attach(*list);
    list.reset();
    EXPECT_FALSE(a.IsAttached()) << "the list unlinks its observers when it goes";
}

TEST(ModuleFramework, CentredCurveWithBothNumbersAndValueWithoutStoring)
{
    EXPECT_EQ(ModuleParameter::CurveText(kCurveBipolarInversePower, 0.5f, 0.9210526f),
              "BipolarVariableCenterInvPow(0.5,0.921053)");
    ModuleParameter level("Level");
    // The centre 0.9210526 is 70 / 76, the share of the range from -70 to 6 that lies below 0, so
    // 0 dB keeps the position it would have on a straight line.
    level.SetCurve(kCurveBipolarInversePower, -70.0f, 6.0f, 0.5f, 0.9210526f);
    EXPECT_EQ(level.value, -70.0f);
    EXPECT_NEAR(level.ValueAt(0.9210526f), 0.0f, 1e-4f) << "the centre position gives 0 dB";
    EXPECT_EQ(level.value, -70.0f) << "ValueAt stores nothing";
    EXPECT_NEAR(level.PositionOf(0.0f), 0.9210526f, 1e-5f);
    EXPECT_EQ(level.PositionOf(-70.0f), level.GetPosition());
    ModuleParameter steps("Steps", 9);
    EXPECT_EQ(steps.ValueAt(1.0f), 8.0f);
    // 0.5 * 9 = 4.5, rounded down to step 4.
    EXPECT_EQ(steps.ValueAt(0.5f), 4.0f);
    EXPECT_EQ(steps.value, 0.0f);
}

TEST(ModuleFramework, CurvedParametersMapThroughTheFoundationCurves)
{
    ModuleParameter exp("cutoff");
    exp.SetCurve(kCurveExponential, 20.0f, 20000.0f, 4.0f);
    EXPECT_EQ(exp.value, 20.0f);
    EXPECT_EQ(exp.GetMapping().mCurve->GetName().empty(), false);
    exp.SetPosition(0.5f);
    // The curve is (e^(4p) - 1) / (e^4 - 1). At p = 0.5 that is about 0.119, so the cutoff lands
    // near 2402 and not at the linear midpoint of 10010.
    const float expected = 20.0f + (20000.0f - 20.0f) * (std::exp(2.0f) - 1.0f) / (std::exp(4.0f) - 1.0f);
    EXPECT_NEAR(exp.value, expected, 0.05f);
    EXPECT_NEAR(exp.GetPosition(), 0.5f, 1e-4f);

    // Every curve kind maps back to the position it was given.
    for (int32_t kind = kCurveLinear; kind <= kCurveMixerTime; ++kind) {
        ModuleParameter p("p");
        p.SetCurve(kind, 0.0f, 10.0f, 2.0f);
        for (float position : {0.0f, 0.2f, 0.5f, 0.9f, 1.0f}) {
            p.SetPosition(position);
            EXPECT_NEAR(p.GetPosition(), position, 2e-3f) << ModuleParameter::CurveText(kind, 2.0f) << " " << position;
        }
    }
}
