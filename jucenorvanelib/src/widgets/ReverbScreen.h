#pragma once
// The room of a reverb drawn as a box in perspective ("reverb-screen"): a
// front rectangle, a smaller back rectangle up and to the right and the four
// edges joining their corners. The box grows with the room size (parameter 0)
// from half the widget to all of it; its translucent fill follows the fill
// amount (parameter 1). No mouse input of its own.
//
// Message thread only.
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

class ReverbScreen : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled {
  public:
    struct Box {
        juce::Rectangle<int> mFront;
        juce::Rectangle<int> mBack;
    };

    ReverbScreen(const std::string& name, juce::Colour colour, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<uint32_t>& paramIds);
    ~ReverbScreen() override;

    // "reverb-screen": the parameter list (room size, fill amount) and "color".
    static ReverbScreen* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                DeclarativeUI::UIBuilder& builder);

    void PaintComponent(juce::Graphics& g) override;
    void UpdateViewFromModel(int32_t paramId) override;

    // The two rectangles of a widget of that size at that room size.
    static Box ComputeBox(int width, int height, float roomSize);
    // The rectangles and the four edges, each edge a thin closed quadrilateral.
    static juce::Path BuildPath(const Box& box);

    float GetRoomSize() const { return mRoomSize; }
    float GetFillAmount() const { return mFillAmount; }
    juce::Colour GetColour() const { return mColour; }

  private:
    float ReadValue(size_t position);

    juce::Colour mColour;
    std::vector<uint32_t> mParamIds;
    float mRoomSize = 0.0f;
    float mFillAmount = 0.0f;
};

} // namespace Norvane::JuceNorvaneLib
