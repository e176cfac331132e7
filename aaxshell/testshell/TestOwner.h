#pragma once
// A small effect-parameters object for the shell's tests: it makes the VST3
// fake host for a plug-in path, publishes the bypass and one AAX parameter
// per hosted parameter, carries host updates to the plug-in and records what
// the fake host asks of it. The real effect-parameters class does the same
// with discovery, the vendor check and the state chunk.
#include "AAXShell_Owner.h"
#include "IFakeHost.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TestOwner : public AAXShell_Owner {
  public:
    static constexpr const char* kBypassId = "MasterBypassID";

    // The plug-in path; empty: PV_AAX_TEST_PLUGIN.
    explicit TestOwner(const std::string& path = {});
    ~TestOwner() override;

    AAX_Result EffectInit() override;
    AAX_Result UpdateParameterNormalizedValue(AAX_CParamID identifier, double value, AAX_EUpdateSource source) override;
    AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) const override;
    AAX_Result RebuildParameters() override;
    IFakeHost* GetFakeHost() const override { return mFakeHost.get(); }

    bool HasParameter(const char* identifier) const { return mParameterManager.GetParameterByID(identifier); }
    int32_t ParameterCount() const { return mParameterManager.NumParameters(); }
    int GetRebuilds() const { return mRebuilds; }
    // Host updates passed on to the plug-in, as "id=value".
    std::vector<std::string> Forwarded() const;
    // Called by RebuildParameters (tests see where it falls among other calls).
    std::function<void()> mOnRebuild;

  private:
    std::unique_ptr<IFakeHost> mFakeHost;
    int mRebuilds = 0;
    mutable std::mutex mMutex;
    std::vector<std::string> mForwarded;
};

// The render callback of the test shell: each instance's fake host processes its block.
void TestShellRender(void* const* first, const void* last);
