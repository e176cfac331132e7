#pragma once
// The knob drawn through OpenGL ("opengl_knob"): a slider (mouse editing,
// value mapping, MIDI learn) that draws itself in the view's OpenGL pass with
// arc bands: a dark ring, a light segment over the dead zone at the bottom,
// a small disc at each end of the range, a value arc in the disc colour (from
// the start, or from the top when bipolar, with a disc there) and a pointer.
// The value turns clockwise from the lower left. Painting in software draws
// nothing.
//
// Threads: the message thread publishes what the drawing shows (the value,
// the reverse setting, the MIDI-learn veil colour and selection) as atomics,
// when the value comes back from the parameter and whenever the knob is
// painted; the render pass reads only those and the skin's fixed settings.
#include "widgets/OpenGLDrawing.h"
#include "widgets/Slider.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace Norvane {

// What an "opengl_knob" element adds to a slider: "disc_color" (a colour,
// transparent by default) and "bipolar" (an expression, true when not 0),
// both read against the element's predefined style.
struct SOpenGLSliderAttribute {
    juce::Colour mDiscColour{0x00000000u};
    bool mBipolar = false;

    // Throws CException on a bad colour or expression.
    static SOpenGLSliderAttribute Read(const JuceNorvaneLib::DeclarativeUI::XmlNode* node,
                                       JuceNorvaneLib::DeclarativeUI::UIBuilderContext& context);
};

// One band of the knob, in the knob's pixels with y growing downwards.
struct KnobBand {
    unsigned mSteps;
    JuceNorvaneLib::GLPoint2 mCentre;
    float mRadius1;
    juce::Colour mColour1;
    float mRadius2;
    juce::Colour mColour2;
    float mFrom;
    float mTo;
};

class OpenGLSlider : public JuceNorvaneLib::Slider, public SOpenGLSliderAttribute {
  public:
    // What the render pass draws from, as last published.
    struct RenderState {
        float mValue = 0.0f;
        bool mReverse = false;
        juce::Colour mOverlay;
        bool mLearnSelection = false;
    };

    OpenGLSlider(const std::string& name, const JuceNorvaneLib::SliderAttributes& attributes,
                 const SOpenGLSliderAttribute& look,
                 JuceNorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId);
    ~OpenGLSlider() override;

    // Element "opengl_knob". Throws CException on a skin error.
    static OpenGLSlider* Create(JuceNorvaneLib::DeclarativeUI::XmlNode* node, const std::string& name,
                                JuceNorvaneLib::DeclarativeUI::UIBuilder& builder);

    // The bands in drawing order for a knob width wide; empty ranges included.
    static std::vector<KnobBand> MakeBands(float viewValue, bool bipolar, juce::Colour disc, juce::Colour overlay,
                                           float width);

    void RenderOpenGLContent() override;
    // The base, then a repaint of the whole knob.
    void UpdateViewFromModel(int32_t paramId) override;
    // Publishes only.
    void PaintComponent(juce::Graphics& g) override;

    RenderState GetRenderState() const;

  private:
    // True when anything published changed.
    bool PublishRenderState();

    std::atomic<float> mPublishedValue{0.0f};
    std::atomic<bool> mPublishedReverse{false};
    std::atomic<juce::uint32> mPublishedOverlay{0};
    std::atomic<bool> mPublishedLearnSelection{false};
};

} // namespace Norvane
