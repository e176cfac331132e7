// The AAX shell library itself, through the test host: over the fixture
// plug-in (a shell built with the fixture beside it) and over the product's
// plug-in. Description, parameters and forwarding, the 'Plv2' chunk, the
// render callback, the editor window and the vendor check.
#include "AAXShell_Parameters.h"
#include "AAXTestHost.h"
#include "RealTimeGuard.h"
#include "ShellTestSupport.h"
#include "vst3/CFakeHostVST3.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <thread>

using namespace AAXShellTest;
using namespace Norvane::AAXTest;

namespace {

// The same code serves as the ID of the plug-in state chunk and as the expected value of
// properties 12 and 13 in the description test.
constexpr AAX_CTypeID kPlv2 = AAX_FourChar("Plv2");

// A fixture shell loaded with the fixture's vendor set for the check.
class ShellOverFixture {
  public:
    // The environment has to be complete before the library loads: initialising mEnv sets the log
    // and variant variables, the body adds the vendor, and Load comes last.
    explicit ShellOverFixture(const std::string& variant, const char* vendor = "Norvane") : mEnv(variant)
    {
        ::setenv("PV_VST3_FIXTURE_VENDOR", vendor, 1);
        std::string error;
        mLoaded = mHost.Load(PV_AAX_FIXTURE_SHELL, error);
        // ASSERT_TRUE cannot be used in a constructor because it returns from the function, so a
        // failed load is recorded here and the tests assert mLoaded before they go on.
        EXPECT_TRUE(mLoaded) << error;
    }
    // The state variables are cleared here too, although the chunk test clears them itself, so a
    // test that leaves early through an ASSERT does not pass them on to the next one.
    ~ShellOverFixture()
    {
        // Unloading comes before the variables are cleared, so the library is still running under
        // the environment it was loaded with while it shuts down.
        mHost.Unload();
        ::unsetenv("PV_VST3_FIXTURE_VENDOR");
        ::unsetenv("PV_VST3_FIXTURE_STATE_P");
        ::unsetenv("PV_VST3_FIXTURE_STATE_C");
    }
    // The cast is unchecked, so it holds only for an instance whose mEffect was created by the
    // shell.
    static AAXShell_Owner* Owner(Instance& i) { return static_cast<AAXShell_Owner*>(i.mEffect); }
    // The result is null when the shell has refused the plug-in, as the vendor test shows, so
    // callers that dereference it need an accepted vendor.
    static Norvane::AAXShell::CFakeHostVST3* Host(Instance& i)
    {
        return static_cast<Norvane::AAXShell::CFakeHostVST3*>(Owner(i)->GetFakeHost());
    }

    // Declared before mHost so that it is initialised first and destroyed last; its destructor
    // deletes the log file once the host is gone.
    FixtureEnv mEnv;
    AAXTestHost mHost;
    bool mLoaded = false;
};

// Writes two lower-case digits per byte, the form in which the fixture logs state data: 'p' is
// 0x70 and becomes "70", so 1000 bytes give 2000 characters.
std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    // Reading the byte as unsigned keeps b >> 4 within 0 to 15; a negative char would index in
    // front of the digit table.
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// rfind with position 0 can match only at the start of a line, so this counts lines that begin
// with prefix; text further along a line does not count.
size_t Count(const std::vector<std::string>& lines, const std::string& prefix)
{
    size_t n = 0;
    for (const auto& l : lines)
        n += l.rfind(prefix, 0) == 0;
    return n;
}

// Gives every channel its own ramp, so a swapped channel or a shifted frame shows in a comparison:
// channel 1, frame 10 is 0.5 + 0.01 = 0.51. Over 64 frames the ramp adds at most 0.063, less than
// the 0.25 between channels, so no value occurs twice.
void FillInputs(Instance& i, int32_t frames)
{
    for (int c = 0; c < kAAXShellInputChannels; ++c)
        for (int32_t f = 0; f < frames; ++f)
            i.mInputs[c][f] = 0.25f * float(c + 1) + 0.001f * float(f);
}

// Fills the outputs with a non-zero value, so that a later silence check proves the render
// callback wrote the zeros itself instead of finding them there.
void StaleOutputs(Instance& i)
{
    for (auto& channel : i.mOutputs)
        std::fill(channel.begin(), channel.end(), 7.f);
}

// Looks for exact zeros in the first frames samples only; whatever lies behind the block is not
// examined. The channel must hold at least that many samples.
bool Silent(const std::vector<float>& channel, int32_t frames)
{
    for (int32_t f = 0; f < frames; ++f)
        if (channel[f] != 0.f)
            return false;
    return true;
}

} // namespace

// Compares the test host's log of description calls with a fixed list. The first part must match
// exactly, order included; the rest is checked line by line, partly by prefix or last character.
TEST(Shell, DescribesTheEffectInOrder)
{
    ShellOverFixture shell("quiet");
    ASSERT_TRUE(shell.mLoaded);
    const std::vector<std::string>& calls = shell.mHost.Collection()->Log().Lines();
    std::vector<std::string> expected = {"NewDescriptor",
                                         "NewComponentDescriptor",
                                         "AddName Polyvault 3",
                                         "AddCategory 2048",
                                         "AddAudioIn 5",
                                         "AddAudioOut 6",
                                         "AddAudioBufferLength 7",
                                         "AddMIDINode 2 0 65535 Polyvault 3",
                                         "AddMIDINode 3 1 65535 Polyvault 3",
                                         "AddMIDINode 4 3 65535 Polyvault 3",
                                         "AddSampleRate 1",
                                         "AddDataInPort 0 4 1",
                                         "AddPrivateData 8 8 0"};
    // Adds sixteen lines, from OutputStem_0 to OutputStem_15, in ascending order.
    for (int s = 0; s < 16; ++s)
        expected.push_back("AddAuxOutputStem 0 65538 OutputStem_" + std::to_string(s));
    expected.push_back("NewPropertyMap");
    const int32_t novr = static_cast<int32_t>(AAX_FourChar("Novr"));
    const int32_t plv2 = static_cast<int32_t>(kPlv2);
    // The pairs stand in the order in which the shell adds them, not sorted by property, which is
    // why 60 and 151 come before 51. Reordering the calls in the shell fails this test even if the
    // resulting map is the same.
    for (auto [property, value] : std::vector<std::pair<int32_t, int32_t>>{
             {11, novr}, {12, plv2}, {60, 1}, {151, 0}, {51, 65538}, {52, 65538}, {13, plv2}, {58, 0x7FFFFFFF}})
        expected.push_back("property " + std::to_string(property) + " " + std::to_string(value));
    // Must stop the test when the log is too short, because the next line forms an iterator
    // expected.size() entries into it.
    ASSERT_GE(calls.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + long(expected.size())), expected);
    const std::vector<std::string> tail(calls.begin() + long(expected.size()), calls.end());
    // Protects the fixed indices below; with seven entries, calls.back() is also a line after
    // tail[5].
    ASSERT_GE(tail.size(), 7u);
    EXPECT_EQ(tail[0].rfind("AddProcessProc_Native", 0), 0u) << tail[0];
    EXPECT_EQ(tail[1], "AddComponent");
    EXPECT_EQ(tail[2].rfind("AddProcPtr", 0), 0u);
    // The two procedure entries are told apart by the last character of their lines, which fixes
    // their order as 0, then 1. The mono test relies on entry 0 being the one that creates the
    // effect.
    EXPECT_EQ(tail[2].back(), '0');
    EXPECT_EQ(tail[3].back(), '1');
    EXPECT_EQ(tail[4], "AddEffect com.norvane.aax.polyvault3");
    EXPECT_EQ(tail[5], "SetManufacturerName Norvane");
    EXPECT_EQ(calls.back(), "SetPackageVersion 1");
}

// Follows one instance from its published parameters through host updates to its destruction. The
// fixture's log shows which updates reached the plug-in's controller.
TEST(Shell, PublishesParametersAndForwardsHostUpdates)
{
    ShellOverFixture shell("quiet,flaggedparams");
    ASSERT_TRUE(shell.mLoaded);
    auto instance = shell.mHost.CreateInstance();
    ASSERT_NE(instance, nullptr);
    auto* effect = static_cast<AAXShell_Parameters*>(instance->mEffect);
    ASSERT_NE(ShellOverFixture::Owner(*instance)->GetFakeHost(), nullptr);
    // The bypass and the fixture's 8 parameters but the read-only and the hidden one.
    EXPECT_EQ(effect->NumParameters(), 1 + 6);
    ASSERT_TRUE(effect->HasParameter("MasterBypassID"));
    EXPECT_EQ(effect->Parameter("MasterBypassID")->GetNumberOfSteps(), 2);
    // Parameters 1 and 2 are the two that the flagged variant keeps out of the list, which leaves
    // 6 of the 8.
    EXPECT_FALSE(effect->HasParameter("1"));
    EXPECT_FALSE(effect->HasParameter("2"));
    ASSERT_TRUE(effect->HasParameter("7"));
    EXPECT_EQ(effect->Parameter("7")->Name(), "Param 7");
    EXPECT_EQ(effect->Parameter("7")->GetNumberOfSteps(), 50);

    // Set-up came before the first block, the private data points at the instance.
    const int setup = shell.mEnv.IndexOf("component setupProcessing");
    EXPECT_GE(setup, 0);
    EXPECT_EQ(instance->mPrivate, ShellOverFixture::Owner(*instance));

    struct Case {
        const char* id;
        double value;
        bool forwarded;
    };
    shell.mEnv.ClearLog();
    // The cases share one instance, so their order matters: 0.5 for parameter 3 is forwarded the
    // first time and dropped when it is repeated. Setting 4 to 0.0 and switching the bypass both
    // succeed without a call to the plug-in's controller.
    for (const Case& c : {Case{"3", 0.5, true}, Case{"3", 0.5, false}, Case{"4", 0.0, false},
                          Case{"MasterBypassID", 1.0, false}}) {
        // Comparing with the count before the update lets the log keep growing across the cases
        // without being cleared for each one.
        const size_t before = shell.mEnv.Lines("controller setParamNormalized").size();
        EXPECT_EQ(effect->UpdateParameterNormalizedValue(c.id, c.value, AAX_eUpdateSource_Parameter), AAX_SUCCESS);
        EXPECT_EQ(shell.mEnv.Lines("controller setParamNormalized").size(), before + (c.forwarded ? 1 : 0))
            << c.id << " " << c.value;
    }
    // The bypass travels another way: its 1.0 arrives as a packet value of 1 at the test host's
    // controller.
    EXPECT_EQ(instance->mController.mBypassPacket.load(), 1);
    EXPECT_EQ(effect->UpdateParameterNormalizedValue("99", 0.5, AAX_eUpdateSource_Parameter),
              AAX_ERROR_INVALID_PARAMETER_ID);

    // While the plug-in's editor holds a parameter, no host update goes back to it.
    Norvane::AAXShell::CVST3Loader* loader = ShellOverFixture::Host(*instance)->GetLoader();
    // The edit is on 5 but the update below is for 6, so an open edit holds back updates for other
    // parameters as well.
    loader->beginEdit(5);
    const size_t before = shell.mEnv.Lines("controller setParamNormalized").size();
    effect->UpdateParameterNormalizedValue("6", 0.75, AAX_eUpdateSource_Parameter);
    EXPECT_EQ(shell.mEnv.Lines("controller setParamNormalized").size(), before);
    loader->endEdit(5);
    // The same 0.75 must get through now. Since repeated values are dropped, this also shows that
    // the update held back during the edit was not remembered as already sent.
    effect->UpdateParameterNormalizedValue("6", 0.75, AAX_eUpdateSource_Parameter);
    EXPECT_EQ(shell.mEnv.Lines("controller setParamNormalized 6").size(), 1u);

    // Field data other than the private data stays zero.
    int64_t field = -1;
    effect->ResetFieldData(kAAXShellField_SampleRate, &field, sizeof(field));
    EXPECT_EQ(field, 0);
    shell.mHost.DestroyInstance(instance);
    EXPECT_TRUE(shell.mHost.CanUnloadNow());
}

// Renames one parameter and hides another through the environment, then rebuilds on the living
// instance; the same effect pointer must show the new set afterwards.
TEST(Shell, RebuildingFollowsRenamedAndHiddenParameters)
{
    ShellOverFixture shell("quiet");
    ASSERT_TRUE(shell.mLoaded);
    auto instance = shell.mHost.CreateInstance();
    auto* effect = static_cast<AAXShell_Parameters*>(instance->mEffect);
    // The bypass and all 8 fixture parameters, as no flags are set in this variant.
    ASSERT_EQ(effect->NumParameters(), 9);
    ::setenv("PV_VST3_FIXTURE_RENAME", "3", 1);
    ::setenv("PV_VST3_FIXTURE_HIDE", "5", 1);
    // The variables are set just around this call, so the rebuild has to ask the plug-in again for
    // its parameter information.
    EXPECT_EQ(effect->RebuildParameters(), AAX_SUCCESS);
    ::unsetenv("PV_VST3_FIXTURE_RENAME");
    ::unsetenv("PV_VST3_FIXTURE_HIDE");
    ASSERT_TRUE(effect->HasParameter("3"));
    EXPECT_EQ(effect->Parameter("3")->Name(), "Renamed");
    // The renamed parameter has the default step count, while parameter 4, whose name stayed the
    // same, still has its 50.
    EXPECT_EQ(effect->Parameter("3")->GetNumberOfSteps(), AAX_kDefaultNumberOfSteps);
    EXPECT_FALSE(effect->HasParameter("5"));
    EXPECT_EQ(effect->Parameter("4")->Name(), "Param 4");
    EXPECT_EQ(effect->Parameter("4")->GetNumberOfSteps(), 50);
    EXPECT_TRUE(effect->HasParameter("MasterBypassID"));
    shell.mHost.DestroyInstance(instance);
}

TEST(Shell, MonoStemsAskForTheMonoArrangement)
{
    ShellOverFixture shell("quiet");
    ASSERT_TRUE(shell.mLoaded);
    auto stereo = shell.mHost.CreateInstance();
    // For the test host's default stems the shell makes no arrangement call at all, so the single
    // line expected further down comes from the mono instance.
    EXPECT_EQ(shell.mEnv.Lines("component setBusArrangements").size(), 0u);
    shell.mHost.DestroyInstance(stereo);

    auto* create = shell.mHost.Effect()->GetProcPtr(0);
    // Built by hand instead of through CreateInstance, because the stem formats must be in the
    // controller before Initialize reads them.
    Instance mono;
    mono.mController.mInputStem = AAX_eStemFormat_Mono;
    mono.mController.mOutputStem = AAX_eStemFormat_Mono;
    mono.mEffect = static_cast<AAX_CEffectParameters*>(create());
    mono.mEffect->Initialize(&mono.mController);
    const auto lines = shell.mEnv.Lines("component setBusArrangements");
    ASSERT_EQ(lines.size(), 1u);
    // 524288 is 1 << 19, the VST3 mono speaker arrangement, asked for on the input and the output.
    EXPECT_EQ(lines[0], "component setBusArrangements in 524288 out 524288");
    // This effect did not come from CreateInstance, so the test deletes it itself, and it must do
    // so while the library holding its destructor is still loaded.
    delete mono.mEffect;
}

// Saves a known state from one instance, checks the bytes, restores them into a second instance
// and then feeds that one damaged copies.
TEST(Shell, TheStateChunkRoundTripsIntoAFreshInstance)
{
    ShellOverFixture shell("quiet");
    ASSERT_TRUE(shell.mLoaded);
    // Two different lengths and letters make it visible if the two states are swapped or cut at
    // the wrong place.
    const std::string component(1000, 'p'), controller(200, 'c');
    ::setenv("PV_VST3_FIXTURE_STATE_P", component.c_str(), 1);
    ::setenv("PV_VST3_FIXTURE_STATE_C", controller.c_str(), 1);
    auto first = shell.mHost.CreateInstance();

    int32_t chunks = 0;
    EXPECT_EQ(first->mEffect->GetNumberOfChunks(&chunks), AAX_SUCCESS);
    EXPECT_EQ(chunks, 2);
    // Starts non-zero, as size does below, so that the zero expected after a failed call shows the
    // output was reset and not left alone.
    AAX_CTypeID id = 1;
    EXPECT_EQ(first->mEffect->GetChunkIDFromIndex(0, &id), AAX_SUCCESS);
    EXPECT_EQ(id, AAX_kControlsChunkID);
    EXPECT_EQ(first->mEffect->GetChunkIDFromIndex(1, &id), AAX_SUCCESS);
    EXPECT_EQ(id, kPlv2);
    EXPECT_EQ(first->mEffect->GetChunkIDFromIndex(2, &id), AAX_ERROR_INVALID_CHUNK_INDEX);
    EXPECT_EQ(id, 0u);
    uint32_t size = 5;
    EXPECT_EQ(first->mEffect->GetChunkSize(AAX_FourChar("abcd"), &size), AAX_ERROR_INVALID_CHUNK_ID);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(first->mEffect->GetChunkSize(kPlv2, &size), AAX_SUCCESS);
    // Two 4-byte sizes and the two states make 4 + 1000 + 4 + 200 = 1208 bytes; the other 52 are
    // the zeros compared below.
    EXPECT_EQ(size, 1260u);

    std::vector<char> record;
    ASSERT_TRUE(shell.mHost.GetChunk(*first, kPlv2, record));
    const auto* chunk = reinterpret_cast<const AAX_SPlugInChunk*>(record.data());
    EXPECT_EQ(chunk->fSize, 1260);
    // Byte for byte: size, component state, size, controller state, zeros.
    std::string expected;
    // Appends the size with its lowest byte first: 1000 is 0x3E8 and gives E8 03 00 00.
    auto putSize = [&expected](uint32_t n) {
        for (int i = 0; i < 4; ++i)
            expected += char(n >> (8 * i));
    };
    putSize(1000);
    expected += component;
    putSize(200);
    expected += controller;
    expected += std::string(52, '\0');
    // The length is passed explicitly because the data contains zero bytes, at which a plain C
    // string would end.
    EXPECT_EQ(std::string(chunk->fData, 1260), expected);

    // A host that allots less than the state gets nothing past its room.
    std::vector<char> small(sizeof(AAX_SPlugInChunkHeader) + 100 + 16, 'x');
    auto* smallChunk = reinterpret_cast<AAX_SPlugInChunk*>(small.data());
    smallChunk->fSize = 100;
    EXPECT_EQ(first->mEffect->GetChunk(kPlv2, smallChunk), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(smallChunk->fSize, 100);
    EXPECT_EQ(std::string(small.end() - 16, small.end()), std::string(16, 'x'));
    shell.mHost.DestroyInstance(first);

    ::unsetenv("PV_VST3_FIXTURE_STATE_P");
    ::unsetenv("PV_VST3_FIXTURE_STATE_C");
    // The state variables are cleared before this instance is created, so the state it receives
    // below can only come from the record.
    auto fresh = shell.mHost.CreateInstance();
    shell.mEnv.ClearLog();
    EXPECT_EQ(shell.mHost.SetChunk(*fresh, kPlv2, record), AAX_SUCCESS);
    // The component gets its state first, the controller then gets the same bytes, and its own
    // state comes last. The whole log is compared, so any extra call, or the trailing zeros being
    // passed on, would fail.
    const std::vector<std::string> restored = {"component setState " + Hex(component),
                                               "controller setComponentState " + Hex(component),
                                               "controller setState " + Hex(controller)};
    EXPECT_EQ(shell.mEnv.Lines(), restored);
    // The flag has to be down again after a restore, since the render callback gives silence for
    // as long as it is set.
    EXPECT_FALSE(ShellOverFixture::Owner(*fresh)->mLoadingState.load());

    // Damaged chunks: sizes reaching past the end, or too short to hold them.
    struct Damage {
        const char* what;
        uint32_t componentSize;
        int32_t chunkSize;
    };
    // With 1000 component bytes the controller state would run from 1008 to 1208, past the 1100
    // declared. A length of 6 holds one size but not two. 0xFFFFFFFC + 4 wraps to 0 in 32 bits, so
    // a bounds check that adds before comparing would let it through.
    for (const Damage& d : {Damage{"component past the end", 5000, 1260}, Damage{"controller past the end", 1000, 1100},
                            Damage{"shorter than its sizes", 1000, 6}, Damage{"wrapping size", 0xFFFFFFFCu, 1260}}) {
        std::vector<char> damaged = record;
        auto* c = reinterpret_cast<AAX_SPlugInChunk*>(damaged.data());
        // Changes the declared sizes only; the buffer keeps its full length.
        std::memcpy(c->fData, &d.componentSize, 4);
        c->fSize = d.chunkSize;
        shell.mEnv.ClearLog();
        EXPECT_EQ(shell.mHost.SetChunk(*fresh, kPlv2, damaged), AAX_ERROR_CHUNK_DAMAGED) << d.what;
        // An empty log means the sizes were checked before anything was handed over, so a damaged
        // chunk leaves the plug-in with the state it had.
        EXPECT_TRUE(shell.mEnv.Lines().empty()) << d.what;
        EXPECT_FALSE(ShellOverFixture::Owner(*fresh)->mLoadingState.load()) << d.what;
    }

    // The controls chunk goes to the base class and leaves audio running.
    std::vector<char> controls;
    ASSERT_TRUE(shell.mHost.GetChunk(*fresh, AAX_kControlsChunkID, controls));
    EXPECT_EQ(shell.mHost.SetChunk(*fresh, AAX_kControlsChunkID, controls), AAX_SUCCESS);
    EXPECT_FALSE(ShellOverFixture::Owner(*fresh)->mLoadingState.load());
    EXPECT_EQ(fresh->mEffect->SetChunk(AAX_FourChar("abcd"), reinterpret_cast<AAX_SPlugInChunk*>(controls.data())),
              AAX_ERROR_INVALID_CHUNK_ID);
    shell.mHost.DestroyInstance(fresh);
}

// Drives the render callback directly through its paths: bypass, missing inputs, no private data,
// chunk loading, normal processing and a list of two instances.
TEST(Shell, RenderBypassesSilencesAndProcesses)
{
    ShellOverFixture shell("");
    ASSERT_TRUE(shell.mLoaded);
    auto instance = shell.mHost.CreateInstance();
    const AAX_CProcessProc render = shell.mHost.Component()->GetProcessProc();
    constexpr int32_t frames = 64;
    instance->mFrames = frames;
    FillInputs(*instance, frames);
    // The callback takes a begin and an end pointer over an array of contexts, one per instance,
    // so contexts + 1 renders just this one.
    void* contexts[1] = {&instance->mContext};

    // Bypass: the input on the main pair, every other output silent (32 and 33 too).
    instance->mBypass = 1;
    StaleOutputs(*instance);
    render(contexts, contexts + 1);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(std::vector<float>(instance->mOutputs[c].begin(), instance->mOutputs[c].begin() + frames),
                  std::vector<float>(instance->mInputs[c].begin(), instance->mInputs[c].begin() + frames));
    for (int c = 2; c < kAAXShellOutputChannels; ++c)
        EXPECT_TRUE(Silent(instance->mOutputs[c], frames)) << c;
    // Without a second input, output 1 is silent; without any input, all are.
    instance->mInputPointers[1] = nullptr;
    StaleOutputs(*instance);
    render(contexts, contexts + 1);
    EXPECT_TRUE(Silent(instance->mOutputs[1], frames));
    instance->mInputPointers[0] = nullptr;
    StaleOutputs(*instance);
    render(contexts, contexts + 1);
    for (int c = 0; c < kAAXShellOutputChannels; ++c)
        EXPECT_TRUE(Silent(instance->mOutputs[c], frames)) << c;
    instance->mInputPointers[0] = instance->mInputs[0].data();
    instance->mInputPointers[1] = instance->mInputs[1].data();

    // Before ResetFieldData, and while a chunk is applied: silence everywhere.
    instance->mBypass = 0;
    AAXShell_Owner* owner = ShellOverFixture::Owner(*instance);
    instance->mPrivate = nullptr;
    StaleOutputs(*instance);
    render(contexts, contexts + 1);
    for (int c = 0; c < kAAXShellOutputChannels; ++c)
        EXPECT_TRUE(Silent(instance->mOutputs[c], frames)) << c;
    instance->mPrivate = owner;
    // Set by hand to hold the instance in the condition that SetChunk creates only briefly.
    owner->mLoadingState = true;
    StaleOutputs(*instance);
    render(contexts, contexts + 1);
    for (int c = 0; c < kAAXShellOutputChannels; ++c)
        EXPECT_TRUE(Silent(instance->mOutputs[c], frames)) << c;
    owner->mLoadingState = false;

    // Otherwise the plug-in processes the block and the stems it does not
    // feed (its one stereo output leaves all 16) are silent, however the host
    // filled them; an instance without outputs is skipped.
    const size_t processed = Count(shell.mEnv.Lines(), "component process");
    for (auto& channel : instance->mOutputs)
        std::fill(channel.begin(), channel.end(), 0.25f);
    render(contexts, contexts + 1);
    EXPECT_EQ(Count(shell.mEnv.Lines(), "component process"), processed + 1);
    for (int c = 2; c < kAAXShellOutputChannels; ++c)
        EXPECT_TRUE(Silent(instance->mOutputs[c], frames)) << c;
    // An instance without an effect and with its first output pointer cleared. It stands first in
    // the list, so skipping it must not end the loop.
    Instance other;
    other.mFrames = frames;
    other.mOutputPointers[0] = nullptr;
    void* two[2] = {&other.mContext, &instance->mContext};
    instance->mBypass = 1;
    StaleOutputs(*instance);
    render(two, two + 2);
    // The second instance is in bypass, which silences output 2; the 7 written before would still
    // be there if the callback had stopped at the first context.
    EXPECT_TRUE(Silent(instance->mOutputs[2], frames));
    shell.mHost.DestroyInstance(instance);
}

TEST(Shell, TheRenderCallbackAllocatesNothing)
{
    ShellOverFixture shell("quiet");
    ASSERT_TRUE(shell.mLoaded);
    auto instance = shell.mHost.CreateInstance();
    AAXShell_Owner* owner = ShellOverFixture::Owner(*instance);
    long allocations = -1;
    std::thread audio([&] {
        // The first block runs before the guard exists, so one-time work at the start of
        // processing is not counted.
        shell.mHost.Render(*instance, 512); // starts processing
        Norvane::Test::RealTimeGuard guard;
        for (int b = 0; b < 300; ++b) {
            // The three paths take turns: b % 3 is 0 for processing, 1 for bypass and 2 for chunk
            // loading, 100 blocks each.
            instance->mBypass = b % 3 == 1;
            owner->mLoadingState = b % 3 == 2;
            instance->mMidiIn.Clear();
            // A note-on with a new position and pitch per block: positions run from 0 to 299,
            // inside the 512 frames, and pitches from 40 to 79.
            instance->mMidiIn.Add(uint32_t(b % 512), 0x90, uint8_t(40 + b % 40), 90);
            const AAX_CProcessProc render = shell.mHost.Component()->GetProcessProc();
            instance->mFrames = 512;
            void* contexts[1] = {&instance->mContext};
            render(contexts, contexts + 1);
        }
        allocations = guard.Allocations();
    });
    audio.join();
    // The last block is b = 299, and 299 % 3 is 2, so the loop ends with the flag set.
    owner->mLoadingState = false;
    // Still -1 if the thread never got to its last line, so a zero also shows that the loop was
    // completed.
    EXPECT_EQ(allocations, 0);
    shell.mHost.DestroyInstance(instance);
}

TEST(Shell, AFailingInstanceIsSilencedAndTheOthersGoOn)
{
    ShellOverFixture shell("throwinprocess");
    ASSERT_TRUE(shell.mLoaded);
    auto failing = shell.mHost.CreateInstance();
    ::setenv("PV_VST3_FIXTURE_VARIANT", "", 1);
    // Created after the variant variable was changed, so this instance processes normally although
    // both share one library.
    auto healthy = shell.mHost.CreateInstance();
    const AAX_CProcessProc render = shell.mHost.Component()->GetProcessProc();
    // The failing instance comes first, so an exception that escaped its block would keep the
    // healthy one from rendering.
    Instance* both[2] = {failing.get(), healthy.get()};
    void* contexts[2];
    for (int i = 0; i < 2; ++i) {
        both[i]->mFrames = 64;
        StaleOutputs(*both[i]);
        contexts[i] = &both[i]->mContext;
    }
    render(contexts, contexts + 2);
    EXPECT_EQ(shell.mEnv.Lines("component process throws").size(), 1u);
    // The failing instance's half-written outputs are cleared; the next one still processed its block.
    for (int c = 0; c < kAAXShellOutputChannels; ++c)
        EXPECT_TRUE(Silent(failing->mOutputs[c], 64)) << c;
    EXPECT_EQ(shell.mEnv.Lines("component process frames").size(), 1u);
    shell.mHost.DestroyInstance(failing);
    shell.mHost.DestroyInstance(healthy);
}

TEST(Shell, ChunksAppliedWhileTheAudioThreadRendersLeaveItRunning)
{
    ShellOverFixture shell("quiet");
    ASSERT_TRUE(shell.mLoaded);
    auto instance = shell.mHost.CreateInstance();
    std::vector<char> record;
    // Saved before the audio thread starts, so only applying the chunk overlaps with rendering.
    ASSERT_TRUE(shell.mHost.GetChunk(*instance, kPlv2, record));
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        while (!stop.load()) {
            shell.mHost.Render(*instance, 128);
            ++blocks;
        }
    });
    // Chunks are applied from this thread while the audio thread renders.
    ASSERT_TRUE(WaitFor([&] { return blocks.load() > 0; }, 5000));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(shell.mHost.SetChunk(*instance, kPlv2, record), AAX_SUCCESS);
    // Read after the last chunk, so the wait below needs a block finished later and shows that
    // rendering goes on.
    const int before = blocks.load();
    ASSERT_TRUE(WaitFor([&] { return blocks.load() > before; }, 5000));
    stop = true;
    audio.join();
    EXPECT_FALSE(ShellOverFixture::Owner(*instance)->mLoadingState.load());
    EXPECT_EQ(Count(shell.mEnv.Lines(), "controller setState"), 20u);
    shell.mHost.DestroyInstance(instance);
}

TEST(Shell, TheVendorCheckLowerCasesAndWantsTheMakerOnly)
{
    struct Case {
        const char* vendor;
        bool accepted;
    };
    // "Norvane X" and the longer name begin with the maker's name and are still refused, so the
    // whole vendor string has to match, apart from upper and lower case.
    for (const Case& c : {Case{"Norvane", true}, Case{"NORVANE", true}, Case{"Norvane X", false},
                          Case{"Norvane Test Fixtures", false}}) {
        // A new shell for each case, because the vendor variable has to be set before the library
        // loads.
        ShellOverFixture shell("quiet", c.vendor);
        ASSERT_TRUE(shell.mLoaded);
        auto instance = shell.mHost.CreateInstance();
        auto* effect = static_cast<AAXShell_Parameters*>(instance->mEffect);
        EXPECT_EQ(effect->GetFakeHost() != nullptr, c.accepted) << c.vendor;
        // A refused plug-in leaves the bypass as the only parameter; an accepted one must add
        // more.
        EXPECT_EQ(effect->NumParameters() == 1, !c.accepted) << c.vendor;
        EXPECT_TRUE(effect->HasParameter("MasterBypassID"));
        if (!c.accepted) {
            // Nothing to process: the outputs stay as the host gave them; the chunk and GUI do nothing.
            StaleOutputs(*instance);
            shell.mHost.Render(*instance, 32);
            EXPECT_EQ(instance->mOutputs[0][0], 7.f);
            uint32_t size = 123;
            EXPECT_EQ(effect->GetChunkSize(kPlv2, &size), AAX_SUCCESS);
            // The call succeeds but leaves the size untouched, unlike an unknown chunk ID, which
            // fails and sets it to 0.
            EXPECT_EQ(size, 123u);
            EXPECT_TRUE(shell.mHost.OpenGUI(*instance));
            AAX_Point point;
            point.vert = 11.f;
            instance->mGui->GetViewSize(&point);
            EXPECT_EQ(point.vert, 11.f);
        }
        shell.mHost.DestroyInstance(instance);
        EXPECT_TRUE(shell.mHost.CanUnloadNow());
    }
}

TEST(Shell, TheEditorOpensResizesClosesAndReopens)
{
    ShellOverFixture shell("quiet");
    ASSERT_TRUE(shell.mLoaded);
    auto instance = shell.mHost.CreateInstance();
    // Only the address of this variable matters: it is passed as the window handle and compared
    // through its %p text in the log.
    int window = 0;
    instance->mView.mType = AAX_eViewContainer_Type_X11;
    instance->mView.mWindow = &window;
    ASSERT_TRUE(shell.mHost.OpenGUI(*instance));
    char pointer[32];
    std::snprintf(pointer, sizeof(pointer), "%p", static_cast<void*>(&window));
    EXPECT_EQ(shell.mEnv.Lines("view attached"),
              std::vector<std::string>{std::string("view attached ") + pointer + " X11EmbedWindowID"});
    EXPECT_EQ(shell.mEnv.Lines("view setFrame").size(), 1u);
    AAX_Point size;
    instance->mGui->GetViewSize(&size);
    EXPECT_EQ(size.horz, 640.f);
    EXPECT_EQ(size.vert, 480.f);
    // The view asks for 800 x 300: the host window gets (height, width).
    ShellOverFixture::Host(*instance)->UpdateControllerParameter(0x7FFF0000, 1.0);
    EXPECT_EQ(instance->mView.mSize.horz, 800.f);
    EXPECT_EQ(instance->mView.mSize.vert, 300.f);
    // The view's timer runs on the shell's loop while the host's GUI timer drives it.
    EXPECT_TRUE(WaitFor([&] { return !shell.mEnv.Lines("view timer thread").empty(); }, 2000,
                        [&] { instance->mGui->TimerWakeup(); }));

    shell.mHost.CloseGUI(*instance);
    EXPECT_EQ(shell.mEnv.Lines("view removed").size(), 1u);
    EXPECT_EQ(shell.mEnv.Lines("view setFrame null").size(), 1u);
    // Closing must drop the view as well as detach it, so that reopening creates a second one,
    // which the createView count of 2 confirms.
    EXPECT_EQ(ShellOverFixture::Host(*instance)->GetView(), nullptr);
    ASSERT_TRUE(shell.mHost.OpenGUI(*instance));
    EXPECT_EQ(shell.mEnv.Lines("controller createView editor").size(), 2u);
    EXPECT_EQ(shell.mEnv.Lines("view attached").size(), 2u);
    // The editor is still open at this point, so destroying the instance must leave nothing behind
    // that keeps the library from unloading.
    shell.mHost.DestroyInstance(instance);
    EXPECT_TRUE(shell.mHost.CanUnloadNow());
}

// Checks the search order on a temporary folder tree, with both lookups replaced by callbacks, so
// installed plug-ins play no part.
TEST(Shell, CandidatesBesideTheShellComeFirst)
{
    namespace fs = boost::filesystem;
    const fs::path root = fs::temp_directory_path() / fs::unique_path("pv-aax-find-%%%%-%%%%");
    const fs::path beside = root / "shell";
    const fs::path programs = root / "programs";
    // Just two of the five candidate places get a bundle: the one beside the shell and VstPlugins
    // under programs.
    for (const fs::path& bundle :
         {beside / "x64/Polyvault 3.vst3", programs / "VstPlugins/Polyvault 3.vst3"}) {
        fs::create_directories(bundle / "Contents/x86_64-linux");
        std::ofstream(bundle / "Contents/x86_64-linux/Polyvault 3.so") << "library";
    }
    AAXShell_Discovery discovery;
    bool besideExists = true;
    discovery.findFile = [&](const std::string& relative, std::string& folder) {
        if (!besideExists || !fs::exists(beside / relative))
            return false;
        // Ends with a slash because the relative path is appended to it directly.
        folder = beside.string() + "/";
        return true;
    };
    discovery.systemFolder = [&](std::string& out, int kind) {
        // Any kind other than 2 gives programs32, a folder that is never created, so its candidate
        // is listed but cannot be chosen.
        out = kind == 2 ? programs.string() : (root / "programs32").string();
        return true;
    };
    const auto candidates = AAXShell_PluginCandidates("Polyvault 3", "vst3", discovery);
    const std::vector<std::string> expected = {
        (beside / "x64/Polyvault 3.vst3").string(), (root / "programs32/Norvane/Polyvault 3/x64/Polyvault 3.vst3").string(),
        (programs / "VstPlugins/Polyvault 3.vst3").string(), (programs / "Common Files/Polyvault 3.vst3").string(),
        (programs / "Steinberg/VstPlugins/Polyvault 3.vst3").string()};
    EXPECT_EQ(candidates, expected);
    // The list may name paths that do not exist; the choice is the first one that does, here the
    // first entry.
    EXPECT_EQ(AAXShell_ChoosePlugin(candidates), expected[0]);
    // From now on the lookup beside the shell fails although the bundle stays on disk. The choice
    // falls to expected[2], as the programs32 path before it does not exist.
    besideExists = false;
    EXPECT_EQ(AAXShell_ChoosePlugin(AAXShell_PluginCandidates("Polyvault 3", "vst3", discovery)), expected[2]);
    fs::remove_all(programs);
    // With programs removed no listed path exists, and the result is an empty string.
    EXPECT_EQ(AAXShell_ChoosePlugin(AAXShell_PluginCandidates("Polyvault 3", "vst3", discovery)), "");
    fs::remove_all(root);
}
