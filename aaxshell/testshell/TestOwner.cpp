#include "TestOwner.h"

#include "AAXShell_AlgorithmContext.h"
#include "CLog.h"
#include "vst3/CFakeHostVST3.h"

#include <cstdlib>
#include <cstring>

TestOwner::TestOwner(const std::string& path)
{
    std::string plugin = path;
    if (plugin.empty())
        if (const char* env = std::getenv("PV_AAX_TEST_PLUGIN"))
            plugin = env;
    mFakeHost = std::make_unique<Norvane::AAXShell::CFakeHostVST3>(this, plugin);
    mFakeHost->CreateEffect();
}

TestOwner::~TestOwner()
{
    if (mFakeHost) {
        mFakeHost->Quit();
        mFakeHost.reset();
    }
}

AAX_Result TestOwner::EffectInit()
{
    auto* bypass = new AAX_CParameter<bool>(kBypassId, "Master Bypass", false, AAX_CBinaryTaperDelegate<bool>(),
                                            AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true);
    bypass->SetNumberOfSteps(2);
    bypass->SetType(AAX_eParameterType_Discrete);
    mParameterManager.AddParameter(bypass);
    mPacketDispatcher.RegisterPacket(kBypassId, 0);
    if (!mFakeHost)
        return AAX_SUCCESS;
    const int32_t count = mFakeHost->GetParameterCount();
    for (int32_t i = 0; i < count; ++i) {
        std::string name;
        float value = 0.f;
        bool automatable = false;
        if (!mFakeHost->GetParameterInfo(i, name, value, automatable))
            continue;
        const std::string id = std::to_string(i);
        auto* parameter =
            new AAX_CParameter<float>(id.c_str(), name.c_str(), value, AAX_CLinearTaperDelegate<float, 0>(0.f, 1.f),
                                      AAX_CNumberDisplayDelegate<float, 2, 0>(), automatable);
        parameter->SetNumberOfSteps(50);
        mParameterManager.AddParameter(parameter);
    }
    mFakeHost->SetupProcessing();
    return AAX_SUCCESS;
}

AAX_Result TestOwner::UpdateParameterNormalizedValue(AAX_CParamID identifier, double value, AAX_EUpdateSource source)
{
    if (mFakeHost && identifier && std::strcmp(identifier, kBypassId) != 0 && mAcceptHostUpdates.load()) {
        const int32_t index = std::atoi(identifier);
        std::string name;
        float current = 0.f;
        bool automatable = false;
        if (mFakeHost->GetParameterInfo(index, name, current, automatable) && current != float(value) &&
            current != -1.0f) {
            mFakeHost->UpdateControllerParameter(index, value);
            mFakeHost->AddInputChangeForProcessing(index, value);
            std::lock_guard<std::mutex> lock(mMutex);
            mForwarded.push_back(std::string(identifier) + "=" + std::to_string(value));
        }
    }
    return AAX_CEffectParameters::UpdateParameterNormalizedValue(identifier, value, source);
}

AAX_Result TestOwner::ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) const
{
    AAX_CEffectParameters::ResetFieldData(field, data, size);
    if (field == kAAXShellField_PrivateData && data && size >= sizeof(void*)) {
        const AAXShell_Owner* self = this;
        std::memcpy(data, &self, sizeof(self));
    }
    return AAX_SUCCESS;
}

AAX_Result TestOwner::RebuildParameters()
{
    ++mRebuilds;
    if (mOnRebuild)
        mOnRebuild();
    return AAX_SUCCESS;
}

std::vector<std::string> TestOwner::Forwarded() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mForwarded;
}

void TestShellRender(void* const* first, const void* last)
{
    for (void* const* it = first; it && it != last; ++it) {
        auto* context = static_cast<AAXShell_AlgorithmContext*>(*it);
        if (!context || !context->mPrivateData)
            continue;
        AAXShell_Owner* owner = *context->mPrivateData;
        if (owner && !owner->mLoadingState.load())
            if (IFakeHost* host = owner->GetFakeHost())
                host->Process(context);
    }
}
