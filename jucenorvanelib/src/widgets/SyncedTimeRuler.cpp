/*
 * Places steps, labels and grid lines on a ruler whose time unit is one step. StepLevel ranks a
 * step from bar to finest subdivision, and two cached sets of flags tell PaintComponent which
 * ranks get a label and which get a tick. The flags depend on width, resolution and step count, so
 * they are computed again on a resize and when the controlled form's parameter changes. That form
 * turns the parameter's item index into a resolution and converts the fixed length into a number
 * of steps. Create picks between the two forms.
 */
#include "widgets/SyncedTimeRuler.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "widgets/ElementReader.h"

#include "CException.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// Serves both as the list of supported resolutions and as the map from the rate parameter's item
// index, so the order matters as much as the content.
constexpr std::array<int32_t, 7> kResolutionByIndex{32, 24, 16, 12, 8, 6, 4};
// Opacity of the grid lines below the band, indexed by StepLevel: the finer the level, the fainter
// the line.
constexpr std::array<float, 5> kLevelAlpha{0.5f, 0.4f, 0.3f, 0.25f, 0.2f};
// Sample texts measured in place of real labels, the short one for beats and the long one for
// subdivisions.
const char* const kShortLabel = "XX.X";
const char* const kLongLabel = "X.X.X";

float TextWidth(const juce::Font& font, const char* text)
{
    return std::ceil(font.getStringWidthFloat(text));
}

} // namespace

SyncedTimeRuler::SyncedTimeRuler(const std::string& name, int rulerHeight, int32_t resolution, int32_t length)
    : TimeRuler(name, 0.0f, rulerHeight, 1.0f), mResolution(resolution), mLength(length)
{
    if (!IsSupportedResolution(resolution))
        NV_THROW("Synced Time Ruler - unsupported resolution " + std::to_string(resolution) +
                 " (4, 6, 8, 12, 16, 24 or 32)");
    // The base class measures in time; here one unit of time is one step, so the length becomes
    // the maximum time.
    mMaxZoomFactor = resolution;
    mMaxTime = static_cast<float>(length);
}

SyncedTimeRuler::~SyncedTimeRuler() = default;

bool SyncedTimeRuler::IsSupportedResolution(int32_t resolution)
{
    return std::find(kResolutionByIndex.begin(), kResolutionByIndex.end(), resolution) != kResolutionByIndex.end();
}

int32_t SyncedTimeRuler::StepLevel(int32_t step, int32_t resolution)
{
    // Steps in one beat: 4 at resolution 16 and 8 at 32. At resolution 16, step 20 is 4 steps into
    // its bar and falls on a beat, so its level is 1; step 21 is one step off the beat and gets 3.
    const int32_t perBeat = std::max(resolution / 4, 1);
    const int32_t m = step % resolution;
    const int32_t o = m % perBeat;
    if (m == 0)
        return 0;
    if (o == 0)
        return 1;
    if (resolution == 6 || resolution == 8)
        return 2;
    if (resolution == 12 || resolution == 16)
        return 3;
    // At 24 and 32 the even offsets form the coarser subdivision: at 32, step 2 has level 3 and
    // step 3 has level 4.
    return o % 2 == 0 ? 3 : 4;
}

std::string SyncedTimeRuler::FormatStepLabel(int32_t step, int32_t resolution)
{
    // Ends here for a resolution of 0 too, before the divisions below.
    if (!IsSupportedResolution(resolution))
        return {};
    const int32_t bar = step / resolution + 1;
    const int32_t m = step % resolution;
    if (m == 0)
        return std::to_string(bar);
    // Beat counted from 0, and s is the offset within the beat. At resolution 16, step 22 is 6
    // steps into bar 2, so beat is 24 / 16 = 1 and s is 2, which reads "2.2.3".
    const int32_t beat = 4 * m / resolution;
    const int32_t s = m % (resolution / 4);
    const std::string head = std::to_string(bar) + ".";
    switch (resolution) {
    case 4:
        return head + std::to_string(m + 1);
    case 8:
        return m % 2 == 0 ? head + std::to_string(m / 2 + 1) : std::string();
    case 12:
    case 16:
        return head + std::to_string(beat + 1) + (s != 0 ? "." + std::to_string(s + 1) : std::string());
    case 24:
    case 32:
        if (s == 0)
            return head + std::to_string(beat + 1);
        // Counts in pairs of steps and leaves the odd ones without text. At resolution 32, step 12
        // has beat 1 and s = 4 and reads "1.2.3"; step 13 gives an empty string.
        return s % 2 == 0 ? head + std::to_string(beat + 1) + "." + std::to_string(s / 2 + 1) : std::string();
    default:
        return {};
    }
}

void SyncedTimeRuler::ComputeLabelLevels()
{
    const juce::Font font = GetFont();
    // Labels may fill 0.3 of the width, 300 pixels on a ruler 1000 wide. As text takes more room
    // than a line, this set is kept apart from the tick levels, and a step can have a tick without
    // a label.
    ComputeStepLevels(mLabelLevels, mResolution, static_cast<int32_t>(mMaxTime), 0.3f * static_cast<float>(getWidth()),
                      TextWidth(font, kShortLabel), TextWidth(font, kLongLabel));
}

void SyncedTimeRuler::ComputeTickLevels()
{
    ComputeStepTickLevels(mTickLevels, mResolution, static_cast<int32_t>(mMaxTime), getWidth());
}

void SyncedTimeRuler::ResizeSmartComponent()
{
    TimeRuler::ResizeSmartComponent();
    ComputeLabelLevels();
    ComputeTickLevels();
}

void SyncedTimeRuler::PaintComponent(juce::Graphics& g)
{
    const int band = GetBandHeight();
    const int q = band / 4;
    const juce::Font font = GetFont();
    // The top quarter of the band belongs to the ticks and labels start below it. With a band of
    // 20 and a font height of 12, ticks take 5 pixels and the label gets min(15, 18) = 15.
    const int labelHeight = std::min(band - q, static_cast<int>(1.5f * font.getHeight()));
    g.setColour(mBgColour);
    g.fillRect(0, 0, getWidth(), band);
    // An empty ruler keeps its background, and the division by mMaxTime below is not reached.
    if (mMaxTime <= 0.0f)
        return;
    g.setFont(font);
    const float labelWidth = std::max(TextWidth(font, kShortLabel), TextWidth(font, kLongLabel));
    const double px = getWidth() / static_cast<double>(mMaxTime);
    const juce::Rectangle<int> clip = g.getClipBounds();
    for (int32_t i = 0; static_cast<float>(i) < mMaxTime; ++i) {
        // Computed from the step number rather than by adding up a rounded width, so rounding
        // errors do not pile up. At 800 pixels and 16 steps, step 3 lies at 150.
        const int x = static_cast<int>(i * px);
        // A label reaches to the right of its step, so a step left of the clip area still counts
        // while its text could reach in.
        if (x + labelWidth < clip.getX() || x > clip.getRight())
            continue;
        const auto level = static_cast<size_t>(StepLevel(i, mResolution));
        if (mLabelLevels[level]) {
            g.setColour(mForegroundColour);
            g.drawText(FormatStepLabel(i, mResolution),
                       juce::Rectangle<float>(static_cast<float>(x), static_cast<float>(q), labelWidth,
                                              static_cast<float>(labelHeight)),
                       juce::Justification::centredLeft, true);
        }
        if (mTickLevels[level]) {
            g.setColour(mForegroundColour);
            if (q > 0)
                g.fillRect(x, 0, 1, q);
            // The tick in the band has the full foreground colour; its grid line below the band is
            // faded by level.
            g.setColour(mForegroundColour.withAlpha(kLevelAlpha[level]));
            if (band < getHeight())
                g.fillRect(x, band, 1, getHeight() - band);
        }
    }
}

SyncedTimeRulerControlled::SyncedTimeRulerControlled(const std::string& name, IParameterControllerGenerator* generator,
                                                     int32_t paramId, int rulerHeight, int32_t length)
    : SyncedTimeRuler(name, rulerHeight, 32, length), IViewControlled(generator, paramId, this)
{
    UpdateViewFromModel(paramId);
}

SyncedTimeRulerControlled::~SyncedTimeRulerControlled()
{
    EndLife();
}

void SyncedTimeRulerControlled::UpdateViewFromModel(int32_t)
{
    // A rate parameter with more values than the table keeps to its ends.
    const int32_t index =
        std::clamp(GetParameterController(-1).GetItemIndex(), 0, static_cast<int32_t>(kResolutionByIndex.size()) - 1);
    mResolution = kResolutionByIndex[static_cast<size_t>(index)];
    mMaxZoomFactor = 32;
    // The length is in thirty-second notes, so 64 at resolution 16 makes 32 steps. Multiplying
    // first matters in integer arithmetic: 64 * (16 / 32) would be 0. A remainder is dropped, as
    // with 20 at resolution 6, which gives 3.
    mMaxTime = static_cast<float>(mLength * mResolution / 32);
    // Painting uses the cached flags, so both sets must follow the new resolution and step count
    // before the repaint.
    ComputeLabelLevels();
    ComputeTickLevels();
    repaint();
}

SyncedTimeRuler* SyncedTimeRulerControlled::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ElementReader reader{node, ElementReader::StyleOf(node, context), context};
    if (!reader.Has("ruler_height"))
        NV_THROW("Time Ruler - undefined ruler height");
    const int rulerHeight = static_cast<int>(reader.Number("ruler_height"));
    if (!reader.Has("length"))
        NV_THROW("Synced Time Ruler - undefined length");
    const auto length = static_cast<int32_t>(reader.Number("length"));

    std::unique_ptr<SyncedTimeRuler> ruler;
    // With "param" the resolution comes from the parameter and a "resolution" attribute is not
    // read.
    if (node->first_attribute("param")) {
        ruler = CreateParamBoundWidget<SyncedTimeRulerControlled>(
            node, name, builder, [&](const ParametersAttributes& params) {
                return std::make_unique<SyncedTimeRulerControlled>(name, context.mParameterControllerGenerator,
                                                                   params.mParamId, rulerHeight, length);
            });
    } else {
        if (!reader.Has("resolution"))
            NV_THROW("Synced Time Ruler - undefined resolution");
        const auto resolution = static_cast<int32_t>(reader.Number("resolution"));
        ruler = std::make_unique<SyncedTimeRuler>(name, rulerHeight, resolution, length);
    }
    // "auto_zoom_reset" counts only when "zoom_reset" is present as well.
    if (reader.Has("zoom_reset")) {
        ruler->SetZoomReset(reader.Bool("zoom_reset", false));
        ruler->SetAutoZoomReset(reader.Bool("auto_zoom_reset", false));
    }
    // Ownership passes to the caller; until here an exception frees the ruler.
    return ruler.release();
}

} // namespace Norvane::JuceNorvaneLib
