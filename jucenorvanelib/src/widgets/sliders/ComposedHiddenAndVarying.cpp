// The HiddenAndVarying family over the six visual bases.
#include "widgets/sliders/ComposedFamily.h"
#include "widgets/sliders/HiddenAndVaryingFeatures.h"

namespace Norvane::JuceNorvaneLib {

NV_COMPOSED_FAMILY(HiddenAndVarying, WithHideOnDefaultValue, WithVaryingColor)

} // namespace Norvane::JuceNorvaneLib
