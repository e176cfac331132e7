// The Constrained family over the six visual bases.
#include "widgets/sliders/ComposedFamily.h"
#include "widgets/sliders/ParamConstrainerFeature.h"

namespace Norvane::JuceNorvaneLib {

NV_COMPOSED_FAMILY(Constrained, WithParamConstrainer)

} // namespace Norvane::JuceNorvaneLib
