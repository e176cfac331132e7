#pragma once
// Module parameter mappers: each knows which words of its module's parameter
// record a parameter id changes and how the value is converted. The mapper
// set routes requests by kind, keeps the control-side copy of the records in
// the kernel's ProgramImage (current bank) and posts the matching kernel
// messages through the communicator.

#include "AudioThreadIOCommunicator.h"
#include "KelmParamRequest.h"

#include <cstdint>
#include <map>

namespace Norvane {
struct KernelGlobals;
}

namespace Norvane::Processor {

// What every mapper reads: the kernel's globals (rate, period, image) and
// the communicator that posts its messages.
struct KelmContext {
    KernelGlobals* globals = nullptr;
    SpecifiedAudioThreadIOCommunicator* communicator = nullptr;
};

class IKelmParamMapper {
  public:
    explicit IKelmParamMapper(const KelmContext& context) : mContext(context) {}
    virtual ~IKelmParamMapper() = default;
    // The word indices that the id changes (at most four); the caller fills
    // the four bytes with 0xFF first. Throws std::out_of_range for an unknown id.
    virtual int32_t GetParamIndices(uint32_t id, uint8_t indices[4]) = 0;
    // Converts the value, writes the record's words and the same words into
    // the low halves of values, in index order; the count, or -1 for a value
    // that cannot be applied (nothing written).
    virtual int32_t ApplyParam(const KelmParamRequest& request, uint64_t values[4]) = 0;

    // The record of the request's module in the current bank, or null when
    // the address names no slot or the area selector is neither 0 nor 1.
    uint8_t* LocateParameters(const KelmParamRequest& request) const;
    bool MapAndSend(const KelmParamRequest& request);
    bool SendModuleParams(const KelmParamRequest& request, const uint8_t indices[4], const uint64_t values[4]);

  protected:
    float SampleRate() const;
    float SamplePeriod() const;
    KelmContext mContext;
};

class IKelmParamMappersFactory;

class KelmMapperSet {
  public:
    explicit KelmMapperSet(const KelmContext& context) : mContext(context) {}
    KelmMapperSet(const KelmMapperSet&) = delete;
    KelmMapperSet& operator=(const KelmMapperSet&) = delete;
    ~KelmMapperSet();

    // Takes the factory and has it fill the set.
    bool Fill(IKelmParamMappersFactory* factory);
    void Insert(int32_t type, IKelmParamMapper* mapper);

    bool Dispatch(const KelmParamRequest& request);
    bool SendConnectionParam(const KelmParamRequest& request);
    bool SendConnectionAction(const KelmParamRequest& request);
    IKelmParamMapper* FindMapper(int32_t type);
    // Module types in the order of the map.
    const std::map<int32_t, IKelmParamMapper*>& Mappers() const { return mMappers; }
    const KelmContext& Context() const { return mContext; }

  private:
    bool Post(const uint32_t* words, uint32_t bytes);
    KelmContext mContext;
    IKelmParamMappersFactory* mFactory = nullptr;
    std::map<int32_t, IKelmParamMapper*> mMappers;
};

class IKelmParamMappersFactory {
  public:
    virtual bool CreateMappers(KelmMapperSet& set) = 0;
    virtual ~IKelmParamMappersFactory() = default;
};

class BrisantKelmMappersFactory : public IKelmParamMappersFactory {
  public:
    explicit BrisantKelmMappersFactory(const KelmContext& context) : mContext(context) {}
    bool CreateMappers(KelmMapperSet& set) override;
    // The module types in the order CreateMappers inserts them.
    static const int32_t kCreationOrder[15];

  private:
    KelmContext mContext;
};

} // namespace Norvane::Processor
