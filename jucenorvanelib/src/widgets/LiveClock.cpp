/*
 * Shows a changing parameter as a clock hand with a fading trail. Each notification converts the
 * value to an angle and puts it at the front of a bounded history; painting only reads that
 * history, drawing one pie slice between each pair of neighbours and then the hand at the newest
 * angle. Angles in the history fall from newest to oldest, so slices always sweep forward.
 */
#include "widgets/LiveClock.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"

#include <cmath>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr double kTwoPi = 6.283185307179586;

void StrokeLine(juce::Graphics& g, float x1, float y1, float x2, float y2, float width)
{
    juce::Path line;
    line.startNewSubPath(x1, y1);
    line.lineTo(x2, y2);
    g.strokePath(line, juce::PathStrokeType(width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

} // namespace

LiveClock::LiveClock(const std::string& name, IParameterControllerGenerator* generator, int32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this)
{
}

LiveClock::~LiveClock()
{
    EndLife();
}

LiveClock* LiveClock::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    return CreateParamBoundWidget<LiveClock>(node, name, builder,
                                             [&](const ParametersAttributes& params) {
                                                 return std::make_unique<LiveClock>(
                                                     name, context.mParameterControllerGenerator, params.mParamId);
                                             })
        .release();
}

// Shifting the older angles by a full turn keeps their distances to each other. When the hand goes
// from 6.2 to 0.1, the old 6.2 becomes about -0.08, so the slice covers 0.18 radians rather than
// running back round the dial.
void LiveClock::UpdateViewFromModel(int32_t)
{
    const auto angle = static_cast<float>(static_cast<double>(GetParameterController(-1).GetValue()) * kTwoPi);
    mAngles.push_front(angle);
    if (mAngles.size() > kHistorySize)
        mAngles.pop_back();
    // A wrap past 12 o'clock (or a step back) keeps the trail continuous.
    if (mAngles.size() >= 2 && mAngles[1] > mAngles[0])
        for (size_t i = 1; i < mAngles.size(); ++i)
            mAngles[i] -= static_cast<float>(kTwoPi);
    repaint();
}

void LiveClock::PaintComponent(juce::Graphics& g)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const float m = 0.1f * w;
    g.setColour(mBgColour);
    g.fillEllipse(0.0f, 0.0f, w, h);
    g.setColour(mBgColour.darker(0.4f));
    // The mark at 12 o'clock comes before the empty test, so a clock without a value still shows
    // its face.
    StrokeLine(g, w / 2.0f, 1.0f, w / 2.0f, h / 2.0f, w * 0.11f);
    if (mAngles.empty())
        return;

    // Runs from the oldest pair to the newest, so fresher slices lie on top. With 16 angles the
    // alpha climbs from 1/16 to 15/16; a single angle gives no slice, just the hand.
    const size_t n = mAngles.size();
    for (size_t i = 1; i < n; ++i) {
        juce::Path slice;
        slice.addPieSegment(m, m, w - 2.0f * m, h - 2.0f * m, mAngles[n - i], mAngles[n - i - 1], 0.0f);
        g.setColour(mForegroundColour.withMultipliedAlpha(static_cast<float>(i) / static_cast<float>(n)));
        g.fillPath(slice);
    }
    const float a0 = mAngles.front();
    g.setColour(mForegroundColour);
    // Sine goes to x and minus cosine to y because y grows downwards. On a 100 by 100 clock, a
    // value of 0.25 ends the hand at (90, 50), which is 3 o'clock.
    StrokeLine(g, w / 2.0f, h / 2.0f, w / 2.0f + std::sin(a0) * (w / 2.0f - m),
               h / 2.0f - std::cos(a0) * (h / 2.0f - m), w * 0.11f);
}

} // namespace Norvane::JuceNorvaneLib
