#pragma once
// The scale beside a slider or fader ("graduation"): tick marks with value
// labels along one edge, placed where the values of a knob curve fall. The
// curve is a parameter's (read once, at creation) or the skin's own; ticks
// sit at multiples of a step, the two ends always shown, and ticks that would
// crowd the previous one are dropped. The scale follows resizes.
//
// Styles: 0 bottom-to-top, 1 top-to-bottom (vertical), 2 left-to-right,
// 3 right-to-left (horizontal).
//
// Message thread only.
#include "DeclarativeUI/SmartComponent.h"

#include "math/mapping/Mapping.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace DeclarativeUI {
class UIBuilder;
} // namespace DeclarativeUI

class GraduationComponent : public DeclarativeUI::SmartComponent {
  public:
    enum Style { kBottomToTop = 0, kTopToBottom = 1, kLeftToRight = 2, kRightToLeft = 3 };

    struct Tick {
        int32_t mPosition = 0;
        // Already multiplied by the factor.
        float mValue = 0.0f;
        bool operator==(const Tick&) const = default;
    };

    // Throws CException for a zero step.
    GraduationComponent(const std::string& name, const MappingTools::Mapping& mapping, float step, int32_t style);
    ~GraduationComponent() override = default;

    // Element "graduation". Throws CException on a skin error.
    static GraduationComponent* Create(DeclarativeUI::XmlNode* node, const std::string& name,
                                       DeclarativeUI::UIBuilder& builder);

    void UpdateAfterChildrenLoading() override;
    void ResizeSmartComponent() override;
    void PaintComponent(juce::Graphics& g) override;

    void ComputeTicks();
    const std::vector<Tick>& GetTicks() const { return mTicks; }
    const MappingTools::Mapping& GetMapping() const { return mMapping; }
    bool IsVertical() const { return mStyle == kBottomToTop || mStyle == kTopToBottom; }
    // The label of a tick's value.
    std::string LabelOf(float value) const { return mMapping.FormatValue(value); }

    int32_t mPadding = 0;
    float mFactor = 1.0f;
    int32_t mMinDistance = 15;

  private:
    // Current axis length over the reference one; 1 before the reference is known.
    float Scale() const;

    MappingTools::Mapping mMapping;
    float mStep;
    int32_t mStyle;
    int32_t mReferenceHeight = 0;
    int32_t mReferenceWidth = 0;
    std::vector<Tick> mTicks;
};

} // namespace Norvane::JuceNorvaneLib
