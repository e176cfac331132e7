// The parameter descriptions every instance of the process shares, and the
// host's view of the parameters made from them.
#include "ControllerTestSupport.h"

#include "Params/InstrumentParamDesc.h"
#include "Params/SharedParamLayout.h"

#include <gtest/gtest.h>

using namespace CtrlTest;
using namespace Norvane::WrapperLib;

namespace {

std::string Narrow(const Steinberg::Vst::String128 s)
{
    std::string out;
    for (size_t i = 0; s[i]; ++i)
        out += static_cast<char>(s[i]);
    return out;
}

std::string TitleOf(BaseController& controller, Steinberg::int32 index)
{
    Steinberg::Vst::ParameterInfo info{};
    controller.getParameterInfo(index, info);
    return Narrow(info.title);
}

} // namespace

TEST_F(ControllerFixture, TheHostIsToldEachParameterAsTheContentDescribesIt)
{
    // Content parameters, a program change, a reserved one with no flags, a
    // trigger, and the first and last MIDI CC helpers.
    struct Case {
        Steinberg::int32 index;
        const char* title;
        Steinberg::int32 stepCount;
        double defaultValue;
        Steinberg::int32 flags;
        const char* textAt07; // getParamStringByValue at 0.7
        double plainAt07;
    } cases[] = {
        {0, "Gain", 0, 0.5, 1, "0.700", 0.699999988},
        {1, "Switch", 1, 0.0, 1, "On", 1.0},
        {2, "Wide", 0, 0.5, 1, "0.700", 0.699999988},
        // Its steps read as the program list names them (no playlist here).
        {3, "VST_ProgramChange", 127, 0.0, 32776, "089", 89.0},
        {4, "VST_PresetLoading", 0, 0.0, 0, "0.700", 0.699999988},
        {5, "Select Preset Timeout", 0, 0.5, 2, "0.700", 0.699999988},
        {15, "Previous Preset", 0, 0.0, 2, "0.700", 0.699999988},
        {20, "MIDI CC helper 0 [1]", 0, -1.0, 16, "0.700", 0.699999988},
        {2099, "MIDI CC helper 129 [16]", 0, -1.0, 16, "0.700", 0.699999988},
    };
    ASSERT_EQ(mController->getParameterCount(), 2100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Steinberg::Vst::ParameterInfo info{};
        ASSERT_EQ(mController->getParameterInfo(c.index, info), Steinberg::kResultTrue);
        EXPECT_EQ(info.id, static_cast<Steinberg::Vst::ParamID>(c.index));
        EXPECT_EQ(Narrow(info.title), c.title);
        EXPECT_EQ(Narrow(info.shortTitle), c.title);
        EXPECT_EQ(Narrow(info.units), "");
        EXPECT_EQ(info.stepCount, c.stepCount);
        EXPECT_EQ(info.defaultNormalizedValue, c.defaultValue);
        EXPECT_EQ(info.unitId, Steinberg::Vst::kRootUnitId);
        EXPECT_EQ(info.flags, c.flags);
        Steinberg::Vst::String128 text;
        ASSERT_EQ(mController->getParamStringByValue(info.id, 0.7, text), Steinberg::kResultTrue);
        EXPECT_EQ(Narrow(text), c.textAt07);
        EXPECT_NEAR(mController->normalizedParamToPlain(info.id, 0.7), c.plainAt07, 1e-7);
    }
    Steinberg::Vst::ParameterInfo info{};
    EXPECT_EQ(mController->getParameterInfo(2100, info), Steinberg::kResultFalse);
    EXPECT_EQ(mController->getParameterInfo(-1, info), Steinberg::kResultFalse);
    Steinberg::Vst::String128 text;
    EXPECT_EQ(mController->getParamStringByValue(2100, 0.5, text), Steinberg::kResultFalse);
    EXPECT_EQ(mController->setParamNormalized(2100, 0.5), Steinberg::kResultFalse);
}

// A second instance beside the fixture's (whose table is the test product's
// only while this suite runs: other products' fixtures replace it later).
TEST_F(ControllerFixture, InstancesShareDescriptionsAndKeepTheirOwnValuesTitlesAndFlags)
{
    auto b = Steinberg::owned(new TestController());
    ASSERT_EQ(b->initialize(mHost.get()), Steinberg::kResultOk);
    RecordingHandler handlerB;
    RecordingPeer peerB;
    b->setComponentHandler(&handlerB);
    ASSERT_EQ(b->connect(&peerB), Steinberg::kResultOk);
    TestController* a = mController.get();
    a->SetSlotProduct(1, 2);
    b->SetSlotProduct(1, 2);

    // Host, internal and instrument-slot parameters: one description for both.
    for (const uint32_t id : {kGain, kSwitch, kSync, kBlob, 60000u, 60001u, 0x80000000u | 60006u}) {
        SCOPED_TRACE(id);
        BaseParameter* pa = a->FindParameter(id);
        BaseParameter* pb = b->FindParameter(id);
        ASSERT_TRUE(pa && pb);
        EXPECT_NE(pa, pb);
        EXPECT_EQ(&pa->GetSharedInfo(), &pb->GetSharedInfo());
    }
    EXPECT_EQ(a->GetSlot(0).mLayout, b->GetSlot(0).mLayout);
    EXPECT_EQ(a->GetSlot(1).mLayout, b->GetSlot(1).mLayout);
    EXPECT_NE(a->GetSlot(0).mLayout, a->GetSlot(1).mLayout);

    // Values belong to each instance.
    ASSERT_EQ(a->setParamNormalized(kGain, 0.9), Steinberg::kResultOk);
    a->FindParameter(60001)->SetParamValue(ParamValue(0.2f), kOriginController);
    EXPECT_NEAR(a->getParamNormalized(kGain), 0.9, 1e-6);
    EXPECT_EQ(b->getParamNormalized(kGain), 0.5);
    EXPECT_NEAR(a->FindParameter(60001)->GetValue().GetFloat(), 0.2f, 1e-6);
    EXPECT_EQ(b->FindParameter(60001)->GetValue().GetFloat(), 0.5f);

    // So do a new title and the read-only flags of mono.
    a->SetParamName(kGain, "Level");
    const float on = 1.0f;
    EXPECT_TRUE(a->ApplyParameterFromProcessor(&on, 4, kMono));
    EXPECT_EQ(TitleOf(*a, kGain), "Level");
    EXPECT_EQ(TitleOf(*b, kGain), "Gain");
    EXPECT_EQ(a->FindParameter(kGain)->GetName(), "Level");
    EXPECT_EQ(b->FindParameter(kGain)->GetName(), "Gain");
    EXPECT_EQ(a->FindParameter(kGain)->GetSharedInfo().mName, "Gain");
    Steinberg::Vst::ParameterInfo wideA{}, wideB{};
    a->getParameterInfo(kWide, wideA);
    b->getParameterInfo(kWide, wideB);
    EXPECT_EQ(wideA.flags, Steinberg::Vst::ParameterInfo::kIsReadOnly);
    EXPECT_EQ(wideB.flags, Steinberg::Vst::ParameterInfo::kCanAutomate);
    // Renamed back, the title is the content's again.
    a->SetParamName(kGain, "Gain");
    EXPECT_EQ(TitleOf(*a, kGain), "Gain");

    b->disconnect(&peerB);
    b->terminate();
}

TEST(SharedParameterDescriptions, ALayoutFollowsTheTableContentAndLivesWhileUsed)
{
    InstrumentParamDesc table;
    ParamDescriptor level;
    level.mName = "Level";
    level.mUnitText = "dB";
    table.AddDescriptor(level, false);
    ParamDescriptor data;
    data.mName = "Data";
    data.mData.SetData("abc", 3);
    table.AddInternalDescriptor(data);

    const size_t before = GetSharedParamLayoutCount();
    auto first = GetSharedParamLayout(table);
    EXPECT_EQ(GetSharedParamLayout(table), first);
    ASSERT_EQ(first->mVst.size(), 1u);
    EXPECT_EQ(first->mVst[0].mUnit, "dB");
    ASSERT_EQ(first->mInternal.size(), 1u);
    EXPECT_EQ(first->mInternal[0].mDefault.GetDataSize(), 3u);
    EXPECT_EQ(GetSharedParamLayoutCount(), before + 1);

    // A copy of the table has the same content; a changed one another layout,
    // and the layout in use keeps what it had.
    const InstrumentParamDesc copy = table;
    EXPECT_EQ(GetSharedParamLayout(copy), first);
    table.FindMutableDescriptor(0)->mName = "Volume";
    auto second = GetSharedParamLayout(table);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->mVst[0].mName, "Volume");
    EXPECT_EQ(first->mVst[0].mName, "Level");
    ParamDescriptor extra;
    extra.mName = "Extra";
    table.AddDescriptor(extra, false);
    EXPECT_EQ(GetSharedParamLayout(table)->mVst.size(), 2u);

    // Internal parameters read a data default from the description until a value of their own is set.
    {
        InternalParam dataA(static_cast<int32_t>(kInternalParamBit), ShareParamInfo(first, false, 0));
        InternalParam dataB(static_cast<int32_t>(kInternalParamBit), ShareParamInfo(first, false, 0));
        EXPECT_EQ(&dataA.GetValue(), &first->mInternal[0].mDefault);
        ParamValue other;
        other.SetData("xyz!", 4);
        dataA.SetParamValue(other, kOriginController);
        EXPECT_TRUE(dataA.GetValue() == other);
        EXPECT_TRUE(dataB.GetValue() == first->mInternal[0].mDefault);
        EXPECT_EQ(first->mInternal[0].mDefault.GetDataSize(), 3u);
    }

    // A parameter holds its layout; the process lets it go with the last one.
    auto parameter = std::make_unique<VstParam>(0, ShareParamInfo(second, true, 0), 0.25f);
    second.reset();
    first.reset();
    EXPECT_EQ(GetSharedParamLayoutCount(), before + 1);
    EXPECT_EQ(parameter->GetName(), "Volume");
    parameter.reset();
    EXPECT_EQ(GetSharedParamLayoutCount(), before);
}
