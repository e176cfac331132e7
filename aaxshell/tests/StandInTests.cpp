// Our stand-in of the AAX host interface: parameters, the parameter manager,
// the packet dispatcher, the automation round trip and the controls chunk.
#include "AAXTestHost.h"
#include "AAX_CEffectParameters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class Effect : public AAX_CEffectParameters {
  public:
    AAX_Result EffectInit() override
    {
        auto* bypass =
            new AAX_CParameter<bool>("MasterBypassID", "Master Bypass", false, AAX_CBinaryTaperDelegate<bool>(),
                                     AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true);
        bypass->SetNumberOfSteps(2);
        bypass->SetType(AAX_eParameterType_Discrete);
        mParameterManager.AddParameter(bypass);
        mPacketDispatcher.RegisterPacket("MasterBypassID", 0);
        auto* level = new AAX_CParameter<float>("0", "Level", 0.25f, AAX_CLinearTaperDelegate<float, 0>(0.f, 1.f),
                                                AAX_CNumberDisplayDelegate<float, 2, 0>(), true);
        level->SetNumberOfSteps(50);
        mParameterManager.AddParameter(level);
        mParameterManager.AddParameter(new AAX_CParameter<float>("1", "Tone", 0.5f,
                                                                 AAX_CLinearTaperDelegate<float, 0>(0.f, 1.f),
                                                                 AAX_CNumberDisplayDelegate<float, 2, 0>(), false));
        return AAX_SUCCESS;
    }
    AAX_CParameterManager& Parameters() { return mParameterManager; }
};

} // namespace

TEST(StandIn, ParametersKeepTheirTapersDisplaysAndSteps)
{
    Norvane::AAXTest::FakeController host;
    Effect effect;
    ASSERT_EQ(effect.Initialize(&host), AAX_SUCCESS);
    AAX_CParameterManager& parameters = effect.Parameters();
    ASSERT_EQ(parameters.NumParameters(), 3);
    struct Row {
        const char* mId;
        int32_t mSteps;
        AAX_EParameterType mType;
        double mDefault;
        const char* mText;
        bool mAutomatable;
    };
    for (const Row& row : {Row{"MasterBypassID", 2, AAX_eParameterType_Discrete, 0.0, "bypass", true},
                           Row{"0", 50, AAX_eParameterType_Continuous, 0.25, "0.25", true},
                           Row{"1", 128, AAX_eParameterType_Continuous, 0.5, "0.50", false}}) {
        SCOPED_TRACE(row.mId);
        AAX_IParameter* p = parameters.GetParameterByID(row.mId);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetNumberOfSteps(), row.mSteps);
        EXPECT_EQ(p->GetType(), row.mType);
        EXPECT_DOUBLE_EQ(p->GetNormalizedDefaultValue(), row.mDefault);
        EXPECT_EQ(p->GetValueString(), row.mText);
        EXPECT_EQ(p->Automatable(), row.mAutomatable);
    }
    // The bypass's packet follows its value into field 0.
    EXPECT_EQ(effect.UpdateParameterNormalizedValue("MasterBypassID", 1.0, AAX_eUpdateSource_Parameter), AAX_SUCCESS);
    EXPECT_EQ(parameters.GetParameterByID("MasterBypassID")->GetValueString(), "on");
    EXPECT_EQ(host.mBypassPacket.load(), 1);
    EXPECT_EQ(effect.UpdateParameterNormalizedValue("missing", 1.0, AAX_eUpdateSource_Parameter),
              AAX_ERROR_INVALID_PARAMETER_ID);
    EXPECT_EQ(effect.GetChangeCounter(), 1);

    // Same identifier replaces; removal by identifier.
    parameters.AddParameter(new AAX_CParameter<float>("1", "Tone 2", 0.f, AAX_CLinearTaperDelegate<float, 0>(),
                                                      AAX_CNumberDisplayDelegate<float, 2, 0>(), true));
    EXPECT_EQ(parameters.NumParameters(), 3);
    EXPECT_EQ(parameters.GetParameterByID("1")->Name(), "Tone 2");
    parameters.RemoveParameterByID("1");
    EXPECT_EQ(parameters.GetParameterByID("1"), nullptr);
    EXPECT_EQ(parameters.NumParameters(), 2);
}

TEST(StandIn, AutomationRoundTripsThroughTheHost)
{
    Norvane::AAXTest::FakeController host;
    Effect effect;
    effect.Initialize(&host);
    EXPECT_EQ(effect.TouchParameter("0"), AAX_SUCCESS);
    EXPECT_EQ(effect.SetParameterNormalizedValue("0", 0.75), AAX_SUCCESS);
    EXPECT_EQ(effect.ReleaseParameter("0"), AAX_SUCCESS);
    EXPECT_EQ(effect.TouchParameter("nothing"), AAX_ERROR_INVALID_PARAMETER_ID);
    EXPECT_EQ(host.Records(), (std::vector<std::string>{"touch 0", "edit 0 0.750000", "release 0"}));
    // The value comes back only when the host reports it.
    EXPECT_DOUBLE_EQ(effect.Parameters().GetParameterByID("0")->GetNormalizedValue(), 0.25);
    EXPECT_EQ(host.DeliverEdits(effect), 1);
    EXPECT_DOUBLE_EQ(effect.Parameters().GetParameterByID("0")->GetNormalizedValue(), 0.75);
}

TEST(StandIn, TheControlsChunkRestoresEveryValueAndRefusesWhatItDoesNotKnow)
{
    Norvane::AAXTest::FakeController host;
    Effect effect;
    effect.Initialize(&host);
    effect.UpdateParameterNormalizedValue("0", 0.6, AAX_eUpdateSource_Parameter);
    uint32_t size = 0;
    ASSERT_EQ(effect.GetChunkSize(AAX_kControlsChunkID, &size), AAX_SUCCESS);
    std::vector<char> record(sizeof(AAX_SPlugInChunkHeader) + size);
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(record.data());
    chunk->fSize = static_cast<int32_t>(size);
    ASSERT_EQ(effect.GetChunk(AAX_kControlsChunkID, chunk), AAX_SUCCESS);
    EXPECT_EQ(chunk->fSize, static_cast<int32_t>(size));

    effect.UpdateParameterNormalizedValue("0", 0.1, AAX_eUpdateSource_Parameter);
    EXPECT_EQ(effect.SetChunk(AAX_kControlsChunkID, chunk), AAX_SUCCESS);
    EXPECT_DOUBLE_EQ(effect.Parameters().GetParameterByID("0")->GetNormalizedValue(), 0.6);

    // A record smaller than the chunk is not written past its end.
    chunk->fSize = 4;
    EXPECT_NE(effect.GetChunk(AAX_kControlsChunkID, chunk), AAX_SUCCESS);
    // A size that runs past the data stops the reading.
    chunk->fSize = 6;
    EXPECT_EQ(effect.SetChunk(AAX_kControlsChunkID, chunk), AAX_SUCCESS);

    int32_t count = 0;
    EXPECT_EQ(effect.GetNumberOfChunks(&count), AAX_SUCCESS);
    EXPECT_EQ(count, 1);
    AAX_CTypeID id = 1;
    EXPECT_EQ(effect.GetChunkIDFromIndex(0, &id), AAX_SUCCESS);
    EXPECT_EQ(id, AAX_FourChar("elck"));
    EXPECT_EQ(effect.GetChunkIDFromIndex(2, &id), AAX_ERROR_INVALID_CHUNK_INDEX);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(effect.GetChunkSize(AAX_FourChar("Plv2"), &size), AAX_ERROR_INVALID_CHUNK_ID);
    EXPECT_EQ(size, 0u);

    // Field data: cleared.
    char field[8];
    std::memset(field, 0x5A, sizeof(field));
    effect.ResetFieldData(3, field, sizeof(field));
    for (char c : field)
        EXPECT_EQ(c, 0);
}
