#pragma once
// The fourteen behaviour families of the slider family. Each tag carries the
// skin "type" that selects it; a composed class is the tag's name followed by
// its visual base's (NV_COMPOSED_SLIDER, SliderFeatures.h), and stacks the
// features written beside its tag, in that order.
#include <string_view>

namespace Norvane::JuceNorvaneLib {

// WithFader
struct Fader {
    static constexpr std::string_view TypeName = "fader";
};
// WithSecondaryParam
struct Double {
    static constexpr std::string_view TypeName = "double";
};
// WithModulationDisplay, WithFeedback
struct Modulation {
    static constexpr std::string_view TypeName = "modulation";
};
// WithGhost
struct Ghost {
    static constexpr std::string_view TypeName = "ghost";
};
// WithGhost, WithFader
struct GhostFader {
    static constexpr std::string_view TypeName = "ghostfader";
};
// WithMagnetism
struct Magnetic {
    static constexpr std::string_view TypeName = "magnetic";
};
// WithHideOnDefaultValue, WithVaryingColor
struct HiddenAndVarying {
    static constexpr std::string_view TypeName = "hiddenandvarying";
};
// WithMappedSensitivity
struct MappedSensitivity {
    static constexpr std::string_view TypeName = "mapped_sensitivity";
};
// WithModulationDisplay, WithFeedback, WithSecondaryParam
struct DoubleAndModulation {
    static constexpr std::string_view TypeName = "doubleandmod";
};
// WithModulationDisplay, WithFeedback, WithFader
struct ModulationFader {
    static constexpr std::string_view TypeName = "modfader";
};
// WithModulationDisplay, WithFeedback, WithFader, WithSecondaryParam
struct DoubleModulationFader {
    static constexpr std::string_view TypeName = "doublemodfader";
};
// WithParamConstrainer
struct Constrained {
    static constexpr std::string_view TypeName = "constrained";
};
// WithCustomResetValue
struct CustomReset {
    static constexpr std::string_view TypeName = "customreset";
};
// WithSwitch
struct Switch {
    static constexpr std::string_view TypeName = "switch";
};

} // namespace Norvane::JuceNorvaneLib
