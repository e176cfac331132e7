#pragma once
// The expander synth's parameter store: for each of the 364 parameters the
// value the plug-in gave (the product value) and the value the kernel gets
// (the kernel value), converted through the parameter's descriptor and its
// curve from the 21-curve bank. The routing into the kernel is the derived
// mapper's (SetVstParamSpecialized, SetInternalParamSpecialized).
//
// Stored forms: host parameters 0-161 keep their position and a 64-bit slot
// whose low 32 bits are the float value, or the int32 index of a stepped
// parameter; parameters 162-363 keep ParamValues: the float position and the
// float value (the index as a float when stepped), or the bytes of the data
// parameters (the keyboard-follow curves and the tooltip text).

#include "Product2KelmParamMapper.h"
#include "QuillonParameterDescriptors.h"
#include "QuillonPotardMappingFactory.h"

#include <cstddef>
#include <cstdint>

namespace Norvane::Quillon {

using Processor::KelmMapperSet;
using Processor::ParamValue;

inline constexpr size_t kDisplayTextSize = 256;

class QuillonParamStore : public Processor::BaseProduct2KelmParamMapper {
  public:
    // The bank: curves of kinds 0-16 (6 has none), then 4096-4099.
    static constexpr int32_t kCurveBankSize = kCommonCurveCount + kOwnCurveCount;

    QuillonParamStore(KelmMapperSet* mappers, ParameterDescriptors_Quillon* descriptors, KernelGlobals* globals);

    // Converts a host parameter's position and stores the kernel value; false
    // for an id past the host parameters and for a NaN position (nothing
    // stored). Positions of continuous parameters are held to 0..1.
    bool MapFloat(uint32_t id, float position);

    // An internal parameter (162-363): a 4-byte float is a position, stored as
    // the product value and converted into the kernel value; the nominal bytes
    // of a data parameter are kept as both. Then SetInternalParamSpecialized
    // gets the kernel value (the int32 index of a stepped parameter) and its
    // answer is returned. -1, with nothing stored, without a kernel, for an id
    // outside 162-363, a size other than the parameter's data size, missing
    // bytes or a NaN position.
    int32_t SetDataValue(uint8_t flag, uint32_t id, uint32_t size, const void* bytes);

    // The kernel value as a float: the float of a continuous host parameter,
    // the index of a stepped one, the float of an internal one (0 for data).
    float KernelFloat(uint32_t id) const;
    // The option index of a stepped parameter's kernel value (0 for data and
    // for values that are no index).
    uint32_t KernelIndex(uint32_t id) const;
    // The position a kernel value stands for: the curve's inverse for a
    // continuous parameter, the middle of the step for a stepped one.
    float PositionOfValue(uint32_t id, float value) const;

    // Writes the display text of the parameter's current value into text,
    // at most size bytes with the terminating zero; numbers in the C locale.
    // An id past the table gives an empty text. Allocates nothing.
    void GetParamDisplayText(uint32_t id, char* text, size_t size = kDisplayTextSize) const;
};

} // namespace Norvane::Quillon
