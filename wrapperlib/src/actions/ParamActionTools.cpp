/*
 * Turns normalized values into list indices and writes action targets through the setter that fits
 * the id.
 */
#include "actions/ParamActionTools.h"

#include "Params/IParamAction.h"
#include "Params/IParametersModifier.h"
#include "Params/InstrumentParamDescProxy.h"

#include <algorithm>
#include <cmath>

namespace Norvane::WrapperLib {

int64_t SelectDiscreteIndex(uint64_t count, float normalized)
{
    if (count == 0)
        return -1;
    const auto n = static_cast<int64_t>(std::min<uint64_t>(count, INT32_MAX));
    const float scaled = static_cast<float>(n) * normalized;
    // With 4 items, 0.5 gives 2, while 1.0 gives 4 and is clamped to 3. NaN and infinity become 0,
    // as casting them to an integer is undefined.
    const int64_t index = std::isfinite(scaled) ? static_cast<int64_t>(std::trunc(scaled)) : 0;
    return std::clamp<int64_t>(index, 0, n - 1);
}

void IParamAction::SetTargetValue(IParametersModifier* controller, uint32_t id, float value)
{
    if (!controller)
        return;
    // Internal parameters take their value as sized raw bytes.
    if (InternalParamIds::IsInternalParam(id))
        controller->SetInternalValue(id, sizeof(float), &value, 2);
    else
        controller->SetVstValue(id, value, 2);
}

} // namespace Norvane::WrapperLib
