// The interface id of IPlugView, which the packaged SDK subset declares but
// does not define.
#include <pluginterfaces/gui/iplugview.h>

namespace Steinberg {
DEF_CLASS_IID(IPlugView)
}
