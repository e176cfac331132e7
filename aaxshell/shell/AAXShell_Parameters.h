#pragma once
// The effect parameters of one instance in the AAX host: finds the hosted
// plug-in's library, makes the fake host that loads it and refuses a plug-in
// of another maker, publishes the master bypass and one AAX parameter per
// hosted parameter, carries the host's values to the plug-in, and answers
// the chunks: the controls chunk and 'Plv2', the plug-in's own state.
#include "AAXShell_Owner.h"
#include "AAXShell_Discovery.h"
#include "IFakeHost.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class AAXShell_Parameters : public AAXShell_Owner {
  public:
    static AAX_CEffectParameters* Create();

    explicit AAXShell_Parameters(const AAXShell_Discovery& discovery = AAXShell_Discovery::Default());
    ~AAXShell_Parameters() override;

    AAX_Result Initialize(AAX_IController* controller) override;
    AAX_Result UpdateParameterNormalizedValue(AAX_CParamID identifier, double value, AAX_EUpdateSource source) override;
    AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) const override;
    AAX_Result GetNumberOfChunks(int32_t* count) const override;
    AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) const override;
    AAX_Result GetChunkSize(AAX_CTypeID id, uint32_t* size) const override;
    AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const override;
    AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) override;
    AAX_Result EffectInit() override;
    AAX_Result RebuildParameters() override;
    IFakeHost* GetFakeHost() const override { return mFakeHost.get(); }

    // Host side and tests.
    bool HasParameter(const char* identifier) const { return mParameterManager.GetParameterByID(identifier); }
    int32_t NumParameters() const { return mParameterManager.NumParameters(); }
    AAX_IParameter* Parameter(const char* identifier) const { return mParameterManager.GetParameterByID(identifier); }
    const std::string& GetPluginPath() const { return mPluginPath; }
    // Instances alive in this library (the logger goes with the last).
    static int LiveInstances();

  private:
    AAX_IParameter* MakeParameter(int32_t index, const std::string& name, float value, bool automatable) const;

    std::unique_ptr<IFakeHost> mFakeHost;
    std::string mPluginPath;
};

// The native render callback: first..last delimit the contexts of this call.
void AAXShell_AlgorithmProcessFunction(void* const* first, const void* last);
