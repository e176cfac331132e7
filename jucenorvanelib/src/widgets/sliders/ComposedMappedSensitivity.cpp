// The MappedSensitivity family over the six visual bases.
#include "widgets/sliders/ComposedFamily.h"
#include "widgets/sliders/MappedSensitivityFeature.h"

namespace Norvane::JuceNorvaneLib {

NV_COMPOSED_FAMILY(MappedSensitivity, WithMappedSensitivity)

} // namespace Norvane::JuceNorvaneLib
