// The Switch family over the six visual bases.
#include "widgets/sliders/ComposedFamily.h"
#include "widgets/sliders/SwitchFeature.h"

namespace Norvane::JuceNorvaneLib {

NV_COMPOSED_FAMILY(Switch, WithSwitch)

} // namespace Norvane::JuceNorvaneLib
