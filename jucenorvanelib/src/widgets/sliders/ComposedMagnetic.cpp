// The Magnetic family over the six visual bases.
#include "widgets/sliders/ComposedFamily.h"
#include "widgets/sliders/MagnetismFeature.h"

namespace Norvane::JuceNorvaneLib {

NV_COMPOSED_FAMILY(Magnetic, WithMagnetism)

} // namespace Norvane::JuceNorvaneLib
