#pragma once
// The beat grid ("beatgrid") behind a step editor: three dashed horizontal
// guides, and, while the grid is on and sync is shown, one vertical line per
// step boundary whose strength follows its place in the bar (bar starts
// strongest). Parameters by role: "Resolution" (steps per bar through the
// table 16, 12, 8, 6, 4; at most 5 values), "Active" (the grid is on below
// 1), "ShowSync" (above 0). Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib::DeclarativeUI {
class UIBuilder;
}

namespace Norvane::Palmyre {

namespace UI = JuceNorvaneLib::DeclarativeUI;

class BeatGrid : public UI::SmartComponent, public UI::IViewControlledWithParamList {
  public:
    enum Role : size_t { kResolution = 0, kActive, kShowSync };
    static constexpr std::array<int32_t, 5> kResolutions{16, 12, 8, 6, 4};
    static constexpr std::array<float, 5> kLevelAlpha{0.5f, 0.4f, 0.3f, 0.25f, 0.2f};

    // Throws CException "Inaccurate parameter for beat grid Resolution." when
    // "Resolution" has more than 5 values.
    BeatGrid(const std::string& name, UI::IParameterControllerGenerator* generator, const std::vector<uint32_t>& paramIds,
             const std::vector<std::string>& givenNames, int32_t length, juce::Colour gridColour);
    ~BeatGrid() override;

    // The creator of "beatgrid": "length" (required number), "grid-color".
    static BeatGrid* Create(UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder);

    void UpdateViewFromModel(int32_t paramId) override;
    void PaintComponent(juce::Graphics& g) override;

    // The alpha of the line at step boundary i (1 … length − 1).
    float LineAlpha(int32_t i) const;

    int32_t length;
    juce::Colour gridColour;
    int32_t resolution = 16;
    bool gridOn = true;
    bool showSync = false;

  private:
    int RoleOf(int32_t paramId) const;
};

} // namespace Norvane::Palmyre
