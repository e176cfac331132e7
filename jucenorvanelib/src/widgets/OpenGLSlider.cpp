/*
 * Draws a rotary knob as a list of coloured arc bands worked out from a value between 0 and 1.
 * Create reads the skin settings and builds the widget, whose constructor publishes a first state.
 * Parameter updates and paints then store the value, the reverse flag, the veil and the selection
 * in atomics, and RenderOpenGLContent loads them and has MakeBands turn them into bands. The state
 * has to be published before a frame is requested, or that frame shows the earlier one.
 */
#include "widgets/OpenGLSlider.h"

#include "DeclarativeUI/OpenGLViewContext.h"
#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "widgets/ElementReader.h"

#include <algorithm>
#include <memory>

namespace Norvane {

using namespace juce::gl;
using namespace JuceNorvaneLib;
using namespace JuceNorvaneLib::DeclarativeUI;

namespace {

// Angles are radians and grow clockwise because y points down: the value starts at 120 degrees,
// passes the top at 270 and ends at 420, leaving 60 to 120 degrees free.
constexpr float kTwoPi = 6.2831855f;
constexpr float kStart = 2.0943952f; // 2 pi / 3
constexpr float kSweep = 5.2359877f; // 5 pi / 3
constexpr float kTop = 4.712389f;    // 3 pi / 2, the middle of the range
constexpr float kPointerHalf = 0.12566371f;
const juce::Colour kDark(0xFF252525);
const juce::Colour kLight(0xFF373737);

} // namespace

SOpenGLSliderAttribute SOpenGLSliderAttribute::Read(const XmlNode* node, UIBuilderContext& context)
{
    const ElementReader reader{node, ElementReader::StyleOf(node, context), context};
    SOpenGLSliderAttribute look;
    look.mDiscColour = reader.Colour("disc_color", look.mDiscColour);
    if (reader.Has("bipolar"))
        look.mBipolar = reader.Number("bipolar") != 0.0;
    return look;
}

OpenGLSlider::OpenGLSlider(const std::string& name, const SliderAttributes& attributes,
                           const SOpenGLSliderAttribute& look, IParameterControllerGenerator* generator,
                           int32_t paramId)
    : Slider(name, attributes, generator, paramId), SOpenGLSliderAttribute(look)
{
    mOpenGLRendered = true;
    // Fills the atomics from the parameter, so a render pass that precedes the first paint does
    // not draw the default 0.
    PublishRenderState();
}

OpenGLSlider::~OpenGLSlider()
{
    EndLife();
}

OpenGLSlider* OpenGLSlider::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    SliderAttributes attributes;
    ReadAttributes(attributes, node, builder);
    const SOpenGLSliderAttribute look = SOpenGLSliderAttribute::Read(node, context);
    return CreateParamBoundWidget<OpenGLSlider>(node, name, builder,
                                                [&](const ParametersAttributes& params) {
                                                    return std::make_unique<OpenGLSlider>(
                                                        name, attributes, look, context.mParameterControllerGenerator,
                                                        params.mParamId);
                                                })
        .release();
}

std::vector<KnobBand> OpenGLSlider::MakeBands(float viewValue, bool bipolar, juce::Colour disc, juce::Colour overlay,
                                              float width)
{
    const float v = std::clamp(viewValue, 0.0f, 1.0f);
    const float w = width;
    const float angle = kStart + v * kSweep;
    juce::Colour dark = kDark;
    juce::Colour light = kLight;
    juce::Colour accent = disc;
    // The overlay's alpha is just a switch: once it is not 0, each colour is mixed half and half
    // with the opaque overlay, however faint the overlay was.
    if (overlay.getAlpha() != 0) {
        const juce::Colour veil = overlay.withAlpha(1.0f);
        dark = dark.interpolatedWith(veil, 0.5f);
        light = light.interpolatedWith(veil, 0.5f);
        accent = accent.interpolatedWith(veil, 0.5f);
    }
    const juce::Colour shade = accent.interpolatedWith(dark, 0.7f);
    const GLPoint2 centre(0.5f * w, 0.53515625f * w);

    float from = kStart;
    float to = angle;
    // The arc must run from the smaller angle to the larger: at v = 0.25 it goes from 3.40 up to
    // the top at 4.71, at v = 0.75 from the top to 6.02.
    if (bipolar) {
        from = v < 0.5f ? angle : kTop;
        to = v < 0.5f ? kTop : angle;
        // In the exact middle the computed angle may differ from kTop by rounding; this makes the
        // arc truly empty.
        if (v == 0.5f)
            to = from;
    }
    // Sizes are fractions of the width: at 256 pixels the ring lies between radii 50 and 94 around
    // (128, 137).
    std::vector<KnobBand> bands = {
        {40, centre, 0.1953125f * w, dark, 0.3671875f * w, dark, 0.0f, kTwoPi},
        {40, centre, 0.1953125f * w, light, 0.3671875f * w, light, kTwoPi / 6.0f, kTwoPi / 3.0f},
        {15, {0.24609375f * w, 0.91796875f * w}, 0.03125f * w, accent, 0.0f, accent, 0.0f, kTwoPi},
        {15, {0.75390625f * w, 0.91796875f * w}, 0.03125f * w, accent, 0.0f, accent, 0.0f, kTwoPi},
        {40, centre, 0.29296875f * w, dark, 0.3203125f * w, shade, from, to},
        {40, centre, 0.3203125f * w, accent, 0.3671875f * w, accent, from, to},
    };
    if (bipolar)
        bands.push_back({15, {0.5f * w, 0.0390625f * w}, 0.03125f * w, accent, 0.0f, accent, 0.0f, kTwoPi});
    // The pointer is kPointerHalf wide in total and slides across its angle as v grows: at 0 it
    // lies wholly after the start, at 1 wholly before the end, so it does not reach into the dead
    // zone.
    bands.push_back({2, centre, 0.25390625f * w, accent, 0.3671875f * w, accent, angle - kPointerHalf * v,
                     angle + kPointerHalf * (1.0f - v)});
    return bands;
}

bool OpenGLSlider::PublishRenderState()
{
    const float value = GetParameterController(-1).GetValue();
    MidiAssignable* assignable = CurrentMidiAssignable();
    const juce::uint32 overlay = assignable ? assignable->GetOverlayColour().getARGB() : 0u;
    const bool selection = assignable && assignable->IsSelected() && IsOverlayActive() && isShowing();
    // Each exchange stands before the "|| changed", since the other order would skip the store
    // once a change was found.
    bool changed = mPublishedValue.exchange(value) != value;
    changed = mPublishedReverse.exchange(mStyleReverse) != mStyleReverse || changed;
    changed = mPublishedOverlay.exchange(overlay) != overlay || changed;
    changed = mPublishedLearnSelection.exchange(selection) != selection || changed;
    return changed;
}

OpenGLSlider::RenderState OpenGLSlider::GetRenderState() const
{
    return {mPublishedValue.load(), mPublishedReverse.load(), juce::Colour(mPublishedOverlay.load()),
            mPublishedLearnSelection.load()};
}

void OpenGLSlider::UpdateViewFromModel(int32_t paramId)
{
    Slider::UpdateViewFromModel(paramId);
    PublishRenderState();
    repaint();
}

void OpenGLSlider::PaintComponent(juce::Graphics&)
{
    // A veil or selection change reaches the knob as a repaint, whose render
    // pass ran before this painting: one more frame shows it.
    if (PublishRenderState())
        if (OpenGLViewContext* context = GetRenderContext(); context && context->IsActive())
            context->mGLContext->triggerRepaint();
}

void OpenGLSlider::RenderOpenGLContent()
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    if (w < 1.0f || h < 1.0f)
        return;
    // One copy of the state serves the whole frame, even if the message thread publishes
    // meanwhile.
    const RenderState state = GetRenderState();
    const float v = state.mReverse ? 1.0f - state.mValue : state.mValue;
    if (OpenGLViewContext* context = GetRenderContext(); context && context->GetCurrentProgram() != 0)
        context->UseShaderProgram(0);
    glDisable(GL_TEXTURE_2D);
    // Top and bottom are swapped to put y = 0 at the upper edge, as MakeBands expects. glOrtho
    // multiplies the current matrix rather than replacing it.
    glOrtho(0.0, w, h, 0.0, -10.0, 10.0);
    for (const KnobBand& band : MakeBands(v, mBipolar, mDiscColour, state.mOverlay, w))
        DrawGLArcBand(band.mSteps, band.mCentre, band.mRadius1, band.mColour1, band.mRadius2, band.mColour2, band.mFrom,
                      band.mTo);
    if (state.mLearnSelection) {
        glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
        glLineWidth(4.0f);
        glBegin(GL_LINE_LOOP);
        glVertex2f(0.0f, 0.0f);
        glVertex2f(0.0f, h);
        glVertex2f(w, h);
        glVertex2f(w, 0.0f);
        glEnd();
    }
}

} // namespace Norvane
