#pragma once
// The product-to-kernel parameter mapper: turns a knob position of a product
// parameter into the parameter's own value through its descriptor, keeps the
// raw and converted values, and hands the converted value to the product's
// routing, which sends kernel requests through the mapper set.

#include "KelmMappers.h"
#include "ParameterDescriptors.h"
#include "PotardMappingFactory.h"
#include "Params/ParamValue.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Norvane {
struct KernelGlobals;
}

namespace Norvane::Processor {

using Norvane::WrapperLib::ParamValue;

class BaseProduct2KelmParamMapper {
  public:
    // The curve bank: the common curves by kind 0-16, then a product's own
    // kinds from 4096 on.
    static constexpr int32_t kCommonCurveCount = 17;
    static constexpr int32_t kFirstOwnCurveKind = 4096;

    // The tine piano's bank: the common curves and its one kind 4096, which
    // has no curve.
    BaseProduct2KelmParamMapper(KelmMapperSet* mappers, BaseParameterDescriptors* descriptors,
                                KernelGlobals* globals);
    BaseProduct2KelmParamMapper(const BaseProduct2KelmParamMapper&) = delete;
    BaseProduct2KelmParamMapper& operator=(const BaseProduct2KelmParamMapper&) = delete;
    virtual ~BaseProduct2KelmParamMapper() = default;

    virtual int32_t SetVstParamSpecialized(uint8_t source, uint32_t id, uint64_t converted) = 0;
    virtual int32_t SetInternalParamSpecialized(uint8_t source, uint32_t id, uint32_t size, const void* data) = 0;

    // A host parameter's position: stored, converted and routed. -1 while no
    // kernel is bound, for a NaN position and for a parameter without a curve
    // (nothing stored then).
    int32_t SetVstParam(uint8_t source, uint32_t id, float position);
    // Converts and stores a host parameter's position; false when refused.
    bool ConvertVstParam(uint32_t id, float position);
    // An internal parameter: a 4-byte value is a position; any other size is data.
    int32_t SetInternalParam(uint8_t source, uint32_t id, uint32_t size, const void* data);

    bool Bound() const { return mGlobals != nullptr; }
    uint32_t HostCount() const { return static_cast<uint32_t>(mRawHost.size()); }
    uint32_t InternalCount() const { return static_cast<uint32_t>(mRawInternal.size()); }
    float RawHost(uint32_t id) const { return mRawHost[id]; }
    void SetRawHost(uint32_t id, float value) { mRawHost[id] = value; }
    uint64_t ConvertedHost(uint32_t id) const { return mConvertedHost[id]; }
    const ParamValue& RawInternal(uint32_t id) const { return mRawInternal[id - HostCount()]; }
    const ParamValue& ConvertedInternal(uint32_t id) const { return mConvertedInternal[id - HostCount()]; }
    BaseParameterDescriptors* Descriptors() const { return mDescriptors; }
    // The bank's curve of a kind; null for a kind without one.
    const IPotardMapping* Curve(int32_t kind) const;
    int32_t CurveCount() const { return static_cast<int32_t>(mCurves.size()); }

  protected:
    // A bank of the common curves and ownCurveCount kinds from 4096 on, all
    // created once here from the product's curve factory. With
    // clampPositions, continuous positions are held to 0..1 before the curve.
    BaseProduct2KelmParamMapper(KelmMapperSet* mappers, BaseParameterDescriptors* descriptors,
                                KernelGlobals* globals, PotardMappingFactory& curves, int32_t ownCurveCount,
                                bool clampPositions);

    // The converted word (int32 index or float) and its float form; false for
    // a NaN position or a continuous parameter without a curve.
    bool Convert(uint32_t id, float position, uint32_t& word, float& asFloat);
    // Sends one kernel parameter; false when the post failed.
    bool SendKernelParam(uint32_t number, uint32_t word);
    bool SendKernelFloat(uint32_t number, float value);
    bool Dispatch(const KelmParamRequest& request) { return mMappers->Dispatch(request); }

    KelmMapperSet* mMappers;
    BaseParameterDescriptors* mDescriptors;
    std::vector<uint64_t> mConvertedHost;
    std::vector<float> mRawHost;
    std::vector<ParamValue> mConvertedInternal;
    std::vector<ParamValue> mRawInternal;
    KernelGlobals* mGlobals;
    std::vector<std::unique_ptr<IPotardMapping>> mCurves;
    bool mClampPositions = false;
};

// The tine piano's routing of its 88 host and 147 internal parameters.
class Brisant2KelmParamMapper : public BaseProduct2KelmParamMapper {
  public:
    static constexpr float kVoiceCounts[12] = {1, 2, 4, 8, 16, 24, 32, 48, 64, 96, 128, 256};

    using BaseProduct2KelmParamMapper::BaseProduct2KelmParamMapper;
    int32_t SetVstParamSpecialized(uint8_t source, uint32_t id, uint64_t converted) override;
    int32_t SetInternalParamSpecialized(uint8_t source, uint32_t id, uint32_t size, const void* data) override;
    // The pedal of "FX in slot 1": 0 volume, 1 wah-wah, 2 auto-wah.
    int32_t SelectPedalEffect(uint32_t index);
    int32_t PedalChoice() const;

  private:
    uint32_t HostWord(uint32_t id) const { return static_cast<uint32_t>(mConvertedHost[id]); }
};

} // namespace Norvane::Processor
