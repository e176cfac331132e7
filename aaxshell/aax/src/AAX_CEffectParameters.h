#pragma once
// The effect-parameters base class of an instance: its parameters, the packets
// that carry parameter values to the algorithm's data-in fields, the host's
// controller, a change counter, the automation calls (touch, set, release,
// with the host's round trip into UpdateParameterNormalizedValue) and the
// controls chunk holding every parameter's value.
#include "AAX.h"
#include "AAX_CParameter.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class AAX_CParameterManager {
  public:
    // Takes the parameter; one with the same identifier is replaced.
    void AddParameter(AAX_IParameter* parameter);
    AAX_IParameter* GetParameterByID(const char* identifier) const;
    void RemoveParameterByID(const char* identifier);
    int32_t NumParameters() const { return static_cast<int32_t>(mParameters.size()); }
    AAX_IParameter* GetParameter(int32_t index) const;
    void RemoveAllParameters() { mParameters.clear(); }

  private:
    std::vector<std::unique_ptr<AAX_IParameter>> mParameters; // in the order added
};

class AAX_CPacketDispatcher {
  public:
    void Initialize(AAX_IController* controller, AAX_CParameterManager* parameters);
    // Changes of the parameter are posted into the field as a 4-byte value.
    AAX_Result RegisterPacket(const char* identifier, AAX_CFieldIndex field);
    // Posts the packet of every field the parameter feeds (none: success).
    AAX_Result SetDirty(const char* identifier);

  private:
    struct Registration {
        std::string mId;
        AAX_CFieldIndex mField;
    };
    AAX_IController* mController = nullptr;
    AAX_CParameterManager* mParameters = nullptr;
    std::vector<Registration> mRegistrations;
};

class AAX_CEffectParameters {
  public:
    AAX_CEffectParameters() = default;
    virtual ~AAX_CEffectParameters() = default;
    AAX_CEffectParameters(const AAX_CEffectParameters&) = delete;
    AAX_CEffectParameters& operator=(const AAX_CEffectParameters&) = delete;

    // Keeps the controller, prepares the dispatcher, then EffectInit.
    virtual AAX_Result Initialize(AAX_IController* controller);
    virtual AAX_Result UpdateParameterNormalizedValue(AAX_CParamID identifier, double value, AAX_EUpdateSource source);
    virtual AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) const;
    virtual AAX_Result GetNumberOfChunks(int32_t* count) const;
    virtual AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) const;
    virtual AAX_Result GetChunkSize(AAX_CTypeID id, uint32_t* size) const;
    virtual AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const;
    virtual AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk);
    virtual AAX_Result EffectInit() { return AAX_SUCCESS; }

    // The automation calls an instance makes for its own edits: the host
    // records them, and a new value comes back through UpdateParameterNormalizedValue.
    AAX_Result TouchParameter(AAX_CParamID identifier);
    AAX_Result SetParameterNormalizedValue(AAX_CParamID identifier, double value);
    AAX_Result ReleaseParameter(AAX_CParamID identifier);

    AAX_IController* Controller() const { return mController; }
    int32_t GetChangeCounter() const { return mNumPlugInChanges.load(); }

  protected:
    AAX_CParameterManager mParameterManager;
    AAX_CPacketDispatcher mPacketDispatcher;
    std::atomic<int32_t> mNumPlugInChanges{0};

  private:
    std::vector<char> BuildControlsChunk() const;
    AAX_IController* mController = nullptr;
};
