// The built polyvault2Processor library loaded at run time the way the
// plug-in loads it: one export, the factory's identity, the engine's records.
#include "TestSupport.h"

#include "DynamicLibrary.h"

#include <Processor/IProcessor.h>

#include <memory>
#include <string>

using namespace mixertest;
using namespace Norvane::Processor;

namespace {

// Loads the library afresh for each test of the fixture and owns both the library and the factory.
// Objects made by the factory must be gone before TearDown, because their code lives in the
// library.
struct LoadedMixer : ::testing::Test {
    Norvane::DynamicLibrary library;
    IProcessorFactory* factory = nullptr;

    void SetUp() override
    {
        // A failed ASSERT in SetUp skips the test body but not TearDown. The factory is then still
        // null, and deleting null does nothing.
        ASSERT_TRUE(library.Load(PV_MIXER_LIBRARY_PATH)) << library.GetErrorText();
        auto get = reinterpret_cast<GetProcessorFactoryFunction>(library.GetSymbol(kFactoryExportName));
        ASSERT_NE(get, nullptr);
        factory = get();
        ASSERT_NE(factory, nullptr);
    }
    void TearDown() override
    {
        // The factory must go first: its destructor is code inside the library and could not run
        // after Unload.
        delete factory;
        library.Unload();
    }
};

} // namespace

TEST_F(LoadedMixer, IdentityAndOnlyTheFactoryIsExported)
{
    EXPECT_STREQ(factory->mVersion, "?.?.?");
    EXPECT_STREQ(factory->mVendor, "Norvane");
    EXPECT_STREQ(factory->mName, "PolyvaultV2");
    EXPECT_EQ(factory->GetVersion(), 3u);
    // Internal functions, the foundation and the DSP library stay inside.
    EXPECT_EQ(library.GetSymbol("_ZN7Norvane17NormalizedToIndexEfi"), nullptr);
    EXPECT_EQ(library.GetSymbol("_ZN7Norvane9Polyvault18FindSendEffectTypeEi"), nullptr);
    EXPECT_EQ(library.GetSymbol("_ZN7Norvane3dsp19CreateEffectModuleESt17basic_string_viewIcSt11char_traitsIcEE"),
              nullptr);
}

TEST_F(LoadedMixer, EngineThroughTheInterfaceOnly)
{
    // Held in the test body, so the engine is destroyed before TearDown unloads the code it runs
    // on.
    std::unique_ptr<IProcessor> engine(factory->CreateProcessor());
    ASSERT_NE(engine, nullptr);
    auto* v3 = dynamic_cast<IProcessor_V3*>(engine.get());
    ASSERT_NE(v3, nullptr);
    // Parameters appear with Initialize; before it the count is 0.
    EXPECT_EQ(engine->GetInfo()->mParameterNumber, 0u);
    ASSERT_TRUE(engine->Initialize(nullptr, false));
    const ProcessorInfo& info = *engine->GetInfo();
    EXPECT_EQ(info.mParameterNumber, 216u);
    EXPECT_EQ(info.mInputNumber, 4u);
    EXPECT_EQ(info.mOutputNumber, 2u);
    EXPECT_EQ(info.mBlockSize, 32u);
    EXPECT_EQ(info.mInterfaceVersion, 3u);

    // The host's enumeration: preset record, then the engine fills it.
    for (uint32_t index = 0; index < engine->GetInfo()->mParameterNumber; ++index) {
        ParamInfo record;
        // Starts from a number outside the table, so an id that the call failed to write would be
        // noticed.
        uint32_t id = 9999;
        ASSERT_TRUE(engine->GetParameterInfoByIndex(index, &id, &record));
        EXPECT_EQ(id, index);
        EXPECT_NE(record.mName[0], '\0');
    }
    ParamInfo record;
    uint32_t id = 0;
    ASSERT_TRUE(engine->GetParameterInfoByIndex(105, &id, &record));
    EXPECT_STREQ(record.mName, "Send2_FXTYPE");
    // Thirteen effect types plus "none" make 14 values.
    EXPECT_EQ(record.mValuesNb, 14u);
    EXPECT_EQ(record.mMin, 0.0f);
    EXPECT_EQ(record.mMax, 1.0f);
    ASSERT_TRUE(engine->GetParameterInfoByIndex(215, &id, &record));
    EXPECT_STREQ(record.mName, "MasterVolume");

    // Set up and play: a tone in slot 2 comes out at unity.
    EXPECT_EQ(v3->GetBlockSize(48000.0f), 32u);
    Host host(v3);
    float rate = 48000.0f;
    // The host puts this rate in its block records, and Setup gets the same one, so both describe
    // 48 kHz.
    host.mSampleRate = rate;
    ASSERT_TRUE(engine->Setup(&rate));
    host.SetUnityMix();
    host.Set(7, 0.0f); // slot 2 hard left: 2 x gain 1 x left 1
    const Stereo tone = Sine(48000, 1000.0, 48000.0, 0.25f);
    const Stereo out = host.Render(nullptr, &tone, 48000);
    // 0.25 x 2 x 1 x 1 = 0.5 on the left and silence on the right. Peaks are taken from sample
    // 24000, half a second in, which leaves out the start of the render.
    EXPECT_NEAR(Peak(out.l, 24000), 0.5f, 0.005f);
    EXPECT_LT(Peak(out.r, 24000), 1e-6f);
    EXPECT_NEAR(host.Get(204), 0.25f, 0.005f); // meter 9: slot 2 post-fader left

    uint64_t size = 0;
    // A null buffer asks for the size alone.
    ASSERT_TRUE(engine->GetState(nullptr, &size));
    EXPECT_EQ(size, 864u);
    EXPECT_TRUE(engine->Terminate());
    // Terminate leaves the parameter count in place.
    EXPECT_EQ(engine->GetInfo()->mParameterNumber, 216u);
}

TEST_F(LoadedMixer, AnEngineThatCannotBeBuiltIsANullAnswer)
{
    if (!AllocationFailure::Supported())
        GTEST_SKIP() << "allocations cannot be made to fail in a sanitizer build";
    // Both pointers start as non-null dummies, so a null afterwards can only have come from the
    // calls.
    IProcessor* engine = reinterpret_cast<IProcessor*>(1);
    IProcessorFactory* second = reinterpret_cast<IProcessorFactory*>(1);
    auto get = reinterpret_cast<GetProcessorFactoryFunction>(library.GetSymbol(kFactoryExportName));
    {
        // Allocations fail until this scope ends. The symbol is fetched before it and the checks
        // come after it, so the failure hits just the two creating calls.
        AllocationFailure failing;
        engine = factory->CreateProcessor();
        second = get();
    }
    EXPECT_EQ(engine, nullptr);
    EXPECT_EQ(second, nullptr);
    // The same factory must still deliver once memory is available again.
    std::unique_ptr<IProcessor> fine(factory->CreateProcessor());
    EXPECT_NE(fine, nullptr);
}
