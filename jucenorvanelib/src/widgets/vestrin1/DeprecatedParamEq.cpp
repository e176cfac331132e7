/*
 * Shows a four-band equaliser as a response curve with one draggable pin per active band, and
 * writes pin movements back to the bound parameters. Controller values are read into per-band
 * arrays, turned into filter coefficients and then into paths in pixels, which painting merely
 * draws. Gestures take the opposite way: the nearest pin is picked, its pixel position becomes
 * normalised values, these are written to the controllers and the view is read back from them. Two
 * frequency scales are in play, a logarithmic one for the screen and a piecewise linear one for
 * the parameter. Unbound parameters are skipped throughout, so their fields keep the values they
 * had.
 */
#include "widgets/vestrin1/DeprecatedParamEq.h"

#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "LookAndFeel/ALookAndFeel.h"
#include "LookAndFeel/NorvaneImageManager.h"
#include "widgets/EditorFunctions.h"
#include "widgets/ElementReader.h"
#include "widgets/ParamEQEditor.h"

#include "CException.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

// Ascending, in Hz. The parameter scale gives each interval between neighbouring entries an equal
// share of 0..1 and interpolates linearly within it; FrequencyFromPosition and PositionFromX must
// both use this table to stay inverse.
constexpr double kBreakpoints[11] = {20.0,     130.105,   319.81,    661.677,   1204.197,  2018.0,
                                     3242.0581, 5129.896, 8095.8008, 12761.026, 20000.0};
constexpr int kLastBreakpoint = 10;
constexpr double kHalfOmegaPerHz = 7.123792734561627e-5;
// Starting value for the squared distance in HitTestBands; it only has to exceed any distance
// PickLimit would accept.
constexpr double kNoHit = 100000.0;
constexpr int32_t kUnbound = -1;

// The number formed by the leading decimal digits, with an optional sign.
int LeadingInteger(const std::string& text)
{
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

// Drops the unbound entries: {5, -1, 7} becomes {5, 7}. The full list is still needed for lookups
// by slot, since filtering shifts the places.
std::vector<uint32_t> BoundIds(const std::vector<int32_t>& ids)
{
    std::vector<uint32_t> bound;
    for (const int32_t id : ids)
        if (id != kUnbound)
            bound.push_back(static_cast<uint32_t>(id));
    return bound;
}

void CheckAttributes(const DeprecatedParamEQ::Attributes& a)
{
    // The axis code divides by the minimum and takes the logarithm of the ratio, and the grid code
    // divides by the line counts, so zero or reversed values must not get past here.
    if (a.mMinFreq <= 0 || a.mMaxFreq <= a.mMinFreq)
        NV_THROW("param-eq needs 0 < min-freq < max-freq, not " + std::to_string(a.mMinFreq) + " and " +
                 std::to_string(a.mMaxFreq));
    if (a.mDbLines < 1 || a.mFreqLines < 1)
        NV_THROW("param-eq needs dB-lines and freq-lines of at least 1");
}

} // namespace

DeprecatedParamEQ::Attributes DeprecatedParamEQ::GetParamEQAttribute(XmlNode* node, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ElementReader reader{node, ElementReader::StyleOf(node, context), context};
    // The fallback applies only to an absent attribute. One that is present but has no leading
    // digits reads as 0, so such a min-freq is rejected by CheckAttributes.
    const auto integer = [&](const char* name, int fallback) {
        return reader.Has(name) ? LeadingInteger(reader.Raw(name)) : fallback;
    };
    Attributes a;
    a.mColour = reader.Colour("color", a.mColour);
    a.mPointSize = integer("point-size", a.mPointSize);
    // The limits come as a pair or not at all, so a given end is never combined with the default
    // of the other.
    if (reader.Has("min-freq") != reader.Has("max-freq"))
        NV_THROW("One of the attributes (freq-min or freq-max) is not defined");
    a.mMinFreq = integer("min-freq", a.mMinFreq);
    a.mMaxFreq = integer("max-freq", a.mMaxFreq);
    a.mDbLines = integer("dB-lines", a.mDbLines);
    a.mFreqLines = integer("freq-lines", a.mFreqLines);
    // Only the number 1 switches the option on; a present attribute with any other value switches
    // it off.
    a.mDrawGrid = reader.Has("draw-grid") ? integer("draw-grid", 0) == 1 : a.mDrawGrid;
    a.mDrawGlow = reader.Has("draw-glow") ? integer("draw-glow", 0) == 1 : a.mDrawGlow;
    for (int band = 1; band <= kBands; ++band) {
        const std::string n = std::to_string(band);
        // -1 marks a band without its own frequency range; the conversions then leave the
        // frequency unchanged.
        a.mBandMinimum[Slot(band)] = integer(("min" + n).c_str(), -1);
        a.mBandMaximum[Slot(band)] = integer(("max" + n).c_str(), -1);
    }
    if (reader.Has("pin-image")) {
        a.mPinImage = reader.Resolved("pin-image");
        if (!NorvaneImageManager::GetInstance().GetImageStrip(a.mPinImage, 1).isValid())
            NV_THROW("Can't find image " + a.mPinImage + " for param-eq ");
    }
    CheckAttributes(a);
    return a;
}

DeprecatedParamEQ* DeprecatedParamEQ::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    const ParametersAttributes params(node, name, builder.GetContext());
    const Attributes a = GetParamEQAttribute(node, builder);
    // The widget gets the unfiltered id list because its slots are found by position. The smart
    // pointer frees the widget if the common set-up throws; ownership passes to the caller only at
    // the end.
    auto eq = std::make_unique<DeprecatedParamEQ>(name, a, &builder, params.mParamIds);
    // Only the bound entries are bound again by the common set-up.
    ParametersAttributes bound = params;
    bound.mParamIds.clear();
    for (const uint32_t id : BoundIds(params.mParamIds))
        bound.mParamIds.push_back(static_cast<int32_t>(id));
    FinishParamBoundWidget(node, name, builder, bound, *eq, *eq);
    return eq.release();
}

DeprecatedParamEQ::DeprecatedParamEQ(const std::string& name, const Attributes& a, IParameterControllerGenerator* generator,
                                     const std::vector<int32_t>& paramIds)
    : SmartComponent(name),
      IViewControlled(generator, BoundIds(paramIds), this),
      mIds(paramIds),
      mColour(a.mColour),
      mPointSize(a.mPointSize),
      mDbLines(a.mDbLines),
      mFreqLines(a.mFreqLines),
      mLeft(a.mDrawGrid ? 35 : 0),
      mBottom(a.mDrawGrid ? 14 : 0),
      mRight(a.mDrawGrid ? a.mPointSize : 1),
      mTop(a.mDrawGrid ? a.mPointSize / 2 : 1),
      mMaxFreq(a.mMaxFreq),
      mMinFreq(a.mMinFreq),
      mDrawGrid(a.mDrawGrid),
      mDrawGlow(a.mDrawGlow),
      mBandMinimum(a.mBandMinimum),
      mBandMaximum(a.mBandMaximum)
{
    // Checked again here because the constructor can be called without GetParamEQAttribute, and
    // the curve code below relies on these limits.
    CheckAttributes(a);
    mClickOnMouseDown = true;
    if (!a.mPinImage.empty())
        LoadImageStripAttribute("pin-image", a.mPinImage, true);
    mGridColour = mColour.withAlpha(0.5f);
    // The bands have to be read before the curve is computed, as it uses their switches and
    // coefficients.
    for (int band = 1; band <= kBands; ++band)
        RefreshBand(band);
    ComputeCurve();
    repaint();
}

DeprecatedParamEQ::~DeprecatedParamEQ()
{
    EndLife();
}

int DeprecatedParamEQ::FrequencyIndex(int band)
{
    // First slot of each band in the id list. The shelves take three slots and the peaks four,
    // because a peak also has a Q.
    static constexpr int kFirst[kBands] = {0, 3, 7, 11};
    return kFirst[Slot(band)];
}

int32_t DeprecatedParamEQ::FrequencyId(int band) const
{
    return IdAt(static_cast<size_t>(FrequencyIndex(band)));
}

int32_t DeprecatedParamEQ::OnId(int band) const
{
    // The on switch is the last slot of its band: band 2 starts at 3 and has it at 6, band 4
    // starts at 11 and has it at 13.
    return IdAt(static_cast<size_t>(FrequencyIndex(band) + (IsPeak(band) ? 3 : 2)));
}

IParameterController* DeprecatedParamEQ::Controller(int32_t id)
{
    // Null stands for an unbound slot, so callers test the result instead of the id.
    return id == kUnbound ? nullptr : FindBindingController(id);
}

void DeprecatedParamEQ::ReadInto(int32_t id, float& field)
{
    // Without a controller the field is left alone, so an unbound parameter keeps its earlier
    // value.
    if (IParameterController* controller = Controller(id))
        field = controller->GetValue();
}

void DeprecatedParamEQ::Write(int32_t id, float value)
{
    if (IParameterController* controller = Controller(id))
        controller->SetValue(value, true);
}

bool DeprecatedParamEQ::Disabled() const
{
    return !isEnabled() || (getParentComponent() && !getParentComponent()->isEnabled());
}

// ------------------------------------------------------------------ model

double DeprecatedParamEQ::AxisRatio() const
{
    return static_cast<double>(mMaxFreq / mMinFreq);
}

double DeprecatedParamEQ::FrequencyFromPosition(double v) const
{
    // lo becomes the last breakpoint not above the minimum frequency and hi the last not above the
    // maximum; either stays -1 if there is none. PositionFromX repeats this search and has to
    // agree with it.
    int lo = -1;
    int hi = -1;
    for (int i = kLastBreakpoint; i >= 0; --i) {
        if (lo < 0 && kBreakpoints[i] <= mMinFreq)
            lo = i;
        if (hi < 0 && kBreakpoints[i] <= mMaxFreq)
            hi = i;
    }
    if (v >= 1.0)
        return mMaxFreq;
    const int first = std::min(lo + 1, kLastBreakpoint);
    const int segments = hi - lo - 1;
    if (v < 0.0 || segments <= 0)
        return kBreakpoints[first];
    // The whole part of s picks the interval and the rest is the weight inside it. With limits 10
    // and 20000, lo is -1, hi is 10 and there are 10 segments: v = 0.25 gives s = 2.5, halfway
    // between 319.81 and 661.677, or about 490.74 Hz.
    const double s = segments * v;
    const int e = static_cast<int>(s);
    const double u = s - e;
    const int a = std::min(lo + e + 1, kLastBreakpoint);
    const int b = std::min(lo + e + 2, kLastBreakpoint);
    return (1.0 - u) * kBreakpoints[a] + u * kBreakpoints[b];
}

double DeprecatedParamEQ::BandFrequency(int band) const
{
    double f = FrequencyFromPosition(mFrequency[Slot(band)]);
    const int minimum = mBandMinimum[Slot(band)];
    const int maximum = mBandMaximum[Slot(band)];
    // A band with its own range maps 20..20000 Hz linearly onto it. For a range of 100 to 1100,
    // 10010 Hz gives t = 0.5 and so 600 Hz.
    if (minimum >= 0 && maximum > minimum) {
        const double t = std::clamp((f - 20.0) / (20000.0 - 20.0), 0.0, 1.0);
        f = (1.0 - t) * minimum + t * maximum;
    }
    return f;
}

int DeprecatedParamEQ::XFromFrequency(double f) const
{
    // Logarithmic axis: the minimum lies at mLeft and the maximum at the width less mRight. With
    // limits 20 and 320, mLeft 35 and 600 pixels between the margins, 80 Hz is two of four
    // octaves, so x = 335.
    const double span = std::log2(AxisRatio());
    if (span <= 0.0 || f <= 0.0)
        return mLeft;
    const double width = getWidth() - mLeft - mRight;
    return static_cast<int>(std::floor(mLeft + width * std::log2(f / mMinFreq) / span));
}

double DeprecatedParamEQ::ColumnFrequency(double x) const
{
    // Inverse of XFromFrequency, apart from its rounding down. The width is held at 1 or more so
    // that a very narrow component does not divide by zero.
    const double width = std::max(getWidth() - mRight - mLeft, 1);
    return mMinFreq * std::pow(10.0, (x - mLeft) * std::log10(AxisRatio()) / width);
}

double DeprecatedParamEQ::PositionFromX(int x, int band) const
{
    // Runs the steps of BandFrequency backwards: column to Hz, then out of the band's own range,
    // then from Hz to the parameter scale.
    double f = ColumnFrequency(x);
    const int minimum = mBandMinimum[Slot(band)];
    const int maximum = mBandMaximum[Slot(band)];
    if (minimum >= 0 && maximum > minimum) {
        const double t = std::clamp((f - minimum) / static_cast<double>(maximum - minimum), 0.0, 1.0);
        f = (1.0 - t) * 20.0 + t * 20000.0;
    }
    int lo = -1;
    int hi = -1;
    for (int i = kLastBreakpoint; i >= 0; --i) {
        if (lo < 0 && kBreakpoints[i] <= mMinFreq)
            lo = i;
        if (hi < 0 && kBreakpoints[i] <= mMaxFreq)
            hi = i;
    }
    int found = -1;
    // Finds the last usable breakpoint not above f. None means f lies below the scale and gives 0;
    // the last one gives 1, which also keeps the found + 1 below within the usable entries.
    for (int i = lo + 1; i <= hi; ++i)
        if (kBreakpoints[i] <= f)
            found = i;
    if (found < 0)
        return 0.0;
    if (found == hi || hi - lo - 1 <= 0)
        return 1.0;
    // The place within the interval plus the number of whole intervals before it, over their
    // total. With limits 10 and 20000, 490.74 Hz lies halfway past entry 2: (0.5 + 2) / 10 = 0.25,
    // the position that FrequencyFromPosition started from.
    return ((f - kBreakpoints[found]) / (kBreakpoints[found + 1] - kBreakpoints[found]) + (found - lo - 1)) /
           (hi - lo - 1);
}

void DeprecatedParamEQ::UpdateCoefficients()
{
    // Widens or narrows Q with the span of the axis: a ratio of 1000 gives a factor of 1, a ratio
    // of 100 about 1.26.
    const double qScale = std::pow(2.0, 1.0 - std::log10(AxisRatio()) / 3.0);
    for (int band = 1; band <= kBands; ++band) {
        const size_t b = Slot(band);
        const double g = 20.0 * std::log10(ParamEQ::NormToAmplitude(mGain[b]));
        const double k = std::tan(BandFrequency(band) * kHalfOmegaPerHz);
        const ParamEQ::BandShape shape = band == 1   ? ParamEQ::BandShape::LowShelf
                                         : band == 4 ? ParamEQ::BandShape::HighShelf
                                                     : ParamEQ::BandShape::Peak;
        const double q = static_cast<double>(ParamEQ::NormToQ(mQ[b])) * qScale;
        // The stored filter is the opposite of the band: the curve shows -20 log10 of its magnitude.
        const ParamEQ::Coefficients c = ParamEQ::BandCoefficients(shape, -g, k, q);
        mB0[b] = c.mB0, mB1[b] = c.mB1, mB2[b] = c.mB2, mA1[b] = c.mA1, mA2[b] = c.mA2;
    }
}

double DeprecatedParamEQ::ResponseMagnitude(double frequency) const
{
    // Bands in series multiply, so switched-off bands are simply left out; with none on the result
    // is 1, which is 0 dB.
    double product = 1.0;
    for (int band = 1; band <= kBands; ++band) {
        const size_t b = Slot(band);
        if (mOn[b])
            product *= ParamEQ::BandMagnitude({mB0[b], mB1[b], mB2[b], mA1[b], mA2[b]}, frequency);
    }
    return product;
}

float DeprecatedParamEQ::YFromDb(double db) const
{
    const double p = PlotHeight();
    // -kDbRange lies at the bottom of the plot and +kDbRange a full plot height above it, so 0 dB
    // falls halfway. Levels beyond the range are held at the edges.
    const double y = (getHeight() - mBottom) - (kDbRange + db) * p / (2.0 * kDbRange);
    return static_cast<float>(std::clamp(y, static_cast<double>(mTop), mTop + p));
}

void DeprecatedParamEQ::RefreshBand(int band)
{
    const size_t b = Slot(band);
    ReadInto(FrequencyId(band), mFrequency[b]);
    ReadInto(GainId(band), mGain[b]);
    if (IsPeak(band))
        ReadInto(QId(band), mQ[b]);
    // The switches of all bands are read on each call, not just this band's. Rounding up makes any
    // value above 0 count as on: 0.2 becomes 1.
    for (int other = 1; other <= kBands; ++other)
        if (IParameterController* controller = Controller(OnId(other)))
            mOn[Slot(other)] = static_cast<int>(std::ceil(controller->GetValue()));
    UpdateCoefficients();
}

bool DeprecatedParamEQ::IsFlat() const
{
    // Band 1 is tested whether or not it is switched on. A false answer only means that
    // ComputeCurve evaluates each column instead of reusing one level.
    if (mGain[0] != 0.5f)
        return false;
    for (int band = 2; band <= kBands; ++band)
        if (mOn[Slot(band)] && mGain[Slot(band)] != 0.5f)
            return false;
    return true;
}

void DeprecatedParamEQ::ComputeCurve()
{
    mStrokePath.clear();
    mFillPath.clear();
    mCurvePoints.clear();
    const float p = static_cast<float>(PlotHeight());
    const auto level = [&](double f) {
        ++mResponseEvaluations;
        // The sign undoes the opposite gain with which UpdateCoefficients builds the filters.
        return -20.0 * std::log10(ResponseMagnitude(f));
    };
    const double plotWidth = XFromFrequency(mMaxFreq) - mLeft - 0.5;
    mStrokePath.startNewSubPath(static_cast<float>(mLeft), YFromDb(level(mMinFreq)));
    mFillPath.startNewSubPath(0.0f, p / 2.0f);
    const bool flat = IsFlat();
    float flatY = 0.0f;
    std::vector<float> ys;
    // One value per pixel column. A flat curve evaluates the first column and reuses its level,
    // which spares the response calculation for the rest.
    for (int x = mLeft + 1; x < mLeft + plotWidth; ++x) {
        float y;
        if (flat) {
            if (ys.empty())
                flatY = YFromDb(level(ColumnFrequency(x)));
            y = flatY;
        } else {
            y = YFromDb(level(ColumnFrequency(x)));
        }
        ys.push_back(y);
    }
    // Smoothing needs the complete row of values, so the points are built only afterwards.
    if (!flat)
        ys = SmoothCurveValues(ys);
    for (size_t i = 0; i < ys.size(); ++i)
        mCurvePoints.emplace_back(static_cast<float>(mLeft + 1 + static_cast<int>(i)), ys[i]);
    if (!mCurvePoints.empty())
        mFillPath.lineTo(0.0f, mCurvePoints.front().y);
    for (const juce::Point<float>& point : mCurvePoints) {
        mStrokePath.lineTo(point);
        mFillPath.lineTo(point);
    }
    const float w = static_cast<float>(getWidth());
    if (!mCurvePoints.empty())
        mFillPath.lineTo(w, mCurvePoints.back().y);
    // Returning at half the plot height closes the fill between the curve and that level, so
    // boosts fill upwards and cuts downwards.
    mFillPath.lineTo(w, p / 2.0f);
    mFillPath.closeSubPath();
}

// ------------------------------------------------------------------ view

void DeprecatedParamEQ::UpdateViewFromModel(int32_t)
{
    // The id is ignored and all bands are read again, which is why callers can pass -1. The curve
    // must come after the reading.
    for (int band = 1; band <= kBands; ++band)
        RefreshBand(band);
    ComputeCurve();
    repaint();
}

void DeprecatedParamEQ::UpdateAfterChildrenLoading()
{
    mReferenceHeight = std::max(getHeight(), 1);
    int width = 0;
    int height = 0;
    // A height of 0 selects the numbered circles in PaintComponent and the matching reach in
    // PickLimit.
    mPinHeight = GetImageAttributeSize("pin-image", width, height) ? height : 0;
}

void DeprecatedParamEQ::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    // The paths are stored in pixels, so a new size makes them stale even when no parameter has
    // changed.
    UpdateViewFromModel(-1);
}

void DeprecatedParamEQ::DrawFrequencyGrid(juce::Graphics& g)
{
    g.setFont(GetFont().withHeight(8.0f));
    const int h = getHeight();
    const int lw = mLeft - 2;
    const int half = lw / 2;
    const double width = getWidth() - mLeft - mRight;
    for (int i = 0; i <= mFreqLines; ++i) {
        // Steps are even in pixels and therefore multiply the frequency: limits 20 and 20000 with
        // 3 lines give 20, 200, 2000 and 20000 Hz. The first and last get a label but no line.
        const double f = mMinFreq * std::pow(10.0, i * (width / mFreqLines) * std::log10(AxisRatio()) /
                                                       std::max(width, 1.0));
        const int x = XFromFrequency(f);
        if (i > 0 && i < mFreqLines) {
            g.setColour(mGridColour);
            g.drawLine(static_cast<float>(x), static_cast<float>(mTop), static_cast<float>(x),
                       static_cast<float>(h - mBottom));
            g.setColour(mColour);
            g.drawText(FormatTimeValue(f), x - 3 - half, h - 8, lw, 8, juce::Justification::centred, false);
        } else if (i == 0) {
            g.setColour(mColour);
            g.drawText(FormatTimeValue(f) + "Hz", x - half, h - 8, lw, 8, juce::Justification::centred, false);
        } else {
            g.setColour(mColour);
            g.drawText(FormatTimeValue(mMaxFreq), x - half - 12, h - 8, mRight + lw, 8, juce::Justification::centred,
                       false);
        }
    }
}

void DeprecatedParamEQ::DrawGainGrid(juce::Graphics& g)
{
    g.setFont(GetFont().withHeight(8.0f));
    const int n = mDbLines;
    const int p = PlotHeight();
    const float right = std::trunc(static_cast<float>(XFromFrequency(mMaxFreq)) - 0.5f);
    for (int i = -n; i <= n; ++i) {
        const double label = static_cast<double>(kDbRange) / n * i;
        const int y = static_cast<int>(
            std::floor((getHeight() - mBottom) - (kDbRange + (kDbRange / n) * i) * p / (2 * kDbRange)));
        // The outermost rows get only a label, as the plot's frame is drawn around them; the 0 dB
        // row stands out in the full colour.
        if (i > -n && i < n) {
            g.setColour(i == 0 ? mColour : mGridColour);
            g.drawLine(static_cast<float>(mLeft), static_cast<float>(y), right, static_cast<float>(y));
        }
        g.setColour(mColour);
        g.drawText(FormatTimeValue(label) + " db", 0, y - 4, mLeft - 4, 8, juce::Justification::centred, false);
    }
}

void DeprecatedParamEQ::PaintComponent(juce::Graphics& g)
{
    // Line widths grow with the height relative to the one recorded after loading.
    const float s = static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight);
    const float plotWidth = static_cast<float>(XFromFrequency(mMaxFreq) - mLeft) - 0.5f;
    if (mDrawGrid) {
        DrawFrequencyGrid(g);
        DrawGainGrid(g);
        g.setColour(mColour);
        g.drawRoundedRectangle(static_cast<float>(mLeft), static_cast<float>(mTop), plotWidth - 1.0f,
                               static_cast<float>(PlotHeight() - 1), 4.0f, 2.0f);
    }
    if (mDrawGlow) {
        ALookAndFeel::GetInstance().DrawGlowingPath(g, mStrokePath, 3.0f * s, 30.0f * s, mColour);
    } else {
        g.setColour(mColour);
        g.strokePath(mStrokePath,
                     juce::PathStrokeType(3.0f * s, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    if (!g.getClipBounds().isEmpty() && !mFillPath.isEmpty()) {
        const juce::Colour fill = mForegroundColour;
        const float h = static_cast<float>(getHeight());
        juce::ColourGradient gradient(fill.withMultipliedAlpha(0.5f), 0.0f, 0.75f * h, fill.withMultipliedAlpha(0.5f),
                                      0.0f, 0.25f * h, false);
        // The fill is transparent at mid-height and reaches half opacity at a quarter and three
        // quarters of the height, so it fades towards the middle from both sides.
        gradient.addColour(0.5, fill.withMultipliedAlpha(0.0f));
        g.setGradientFill(gradient);
        g.fillPath(mFillPath);
    }
    // The pins come last so that they lie on top of the curve and its fill.
    g.setColour(mColour);
    const int h = getHeight();
    const int p = PlotHeight();
    for (int band = 1; band <= kBands; ++band) {
        if (!mOn[Slot(band)])
            continue;
        const int x = BandFrequencyToX(band);
        const int y = mTop + static_cast<int>((1.0f - mGain[Slot(band)]) * static_cast<float>(p));
        if (mPinHeight > 0) {
            // The pin is drawn as a square that scales with the height: 40 at height 300 with
            // reference 200 becomes 60.
            const int z = mPinHeight * h / mReferenceHeight;
            if (juce::Image* pin = GetImageAttribute("pin-image"))
                g.drawImage(*pin, juce::Rectangle<int>(x - z / 2, y - z / 2, z, z).toFloat(),
                            juce::RectanglePlacement::stretchToFit);
        } else {
            const int d = mPointSize;
            g.fillEllipse(static_cast<float>(x - d / 2), static_cast<float>(y - d / 2), static_cast<float>(d),
                          static_cast<float>(d));
            g.setFont(GetFont().withHeight(8.0f));
            g.drawText(std::to_string(band), x - d / 2, y + d / 2 + 2, d, 10, juce::Justification::centred, true);
        }
    }
}

// ------------------------------------------------------------------ gestures

int DeprecatedParamEQ::PickLimit() const
{
    // The limit is a squared distance, to match HitTestBands. A pin 40 high at height 300 with
    // reference 200 has a radius of 30, giving 900; without an image, a point size of 12 gives 36,
    // a reach of 6 pixels.
    if (mPinHeight > 0) {
        const double r = mPinHeight * 0.5 * getHeight() / mReferenceHeight;
        return static_cast<int>(r * r);
    }
    return 3 * mPointSize;
}

int DeprecatedParamEQ::HitTestBands(int x, int y) const
{
    int best = -1;
    double bestDistance = kNoHit;
    const double p = PlotHeight();
    for (int band = 1; band <= kBands; ++band) {
        if (!mOn[Slot(band)])
            continue;
        const double dx = x - XFromFrequency(BandFrequency(band));
        const double dy = y - ((1.0 - mGain[Slot(band)]) * p + mTop);
        const double distance = dx * dx + dy * dy;
        // The strict comparison lets the lower band win when two pins are equally near.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = band;
        }
    }
    return best >= 0 && bestDistance <= PickLimit() ? best : -1;
}

void DeprecatedParamEQ::SetEdit(bool begin, int band)
{
    // Opens or closes the edit on all bound parameters of the band, because at the press it is not
    // yet known which of them the drag will change.
    for (const int32_t id : {FrequencyId(band), GainId(band), QId(band)})
        if (IParameterController* controller = Controller(id))
            begin ? controller->BeginEdit() : controller->EndEdit();
}

void DeprecatedParamEQ::SetBandFromMouse(const juce::MouseEvent& event, float qOffset)
{
    const int band = mSelectedBand;
    const float p = static_cast<float>(std::max(PlotHeight(), 1));
    // The shelves have no Q: a right-button drag on them writes nothing.
    if (!event.mods.isRightButtonDown()) {
        // Left drags set frequency and gain from the pointer's absolute position, so the pin
        // follows it; the clamps hold it at the end values outside the plot.
        Write(FrequencyId(band), static_cast<float>(std::clamp(PositionFromX(event.x, band), 0.0, 1.0)));
        Write(GainId(band), std::clamp(1.0f - static_cast<float>(event.y - mTop) / p, 0.0f, 1.0f));
    } else if (IsPeak(band)) {
        // Q is measured from its value at the press, so repeated drag events do not add up.
        // Dragging down lowers it: 50 pixels in a plot of 200 take 0.6 to 0.35.
        Write(QId(band), std::clamp(mQAtGrab - qOffset, 0.0f, 1.0f));
    }
    // Reads the values back from the controllers, so the picture shows what they hold rather than
    // what was sent.
    UpdateViewFromModel(-1);
}

void DeprecatedParamEQ::mouseDown(const juce::MouseEvent& event)
{
    if (Disabled())
        return;
    const int band = HitTestBands(event.x, event.y);
    if (band > 0) {
        // The edit begins before the first write, and the starting Q is stored before
        // SetBandFromMouse uses it. The press itself already writes values, so a left click
        // centres the pin on the pointer.
        mSelectedBand = band;
        SetEdit(true, band);
        if (IsPeak(band))
            mQAtGrab = mQ[Slot(band)];
        SetBandFromMouse(event, 0.0f);
    }
    SmartComponent::mouseDown(event);
}

void DeprecatedParamEQ::mouseDrag(const juce::MouseEvent& event)
{
    if (Disabled())
        return;
    if (mSelectedBand > 0) {
        const float p = static_cast<float>(std::max(PlotHeight(), 1));
        // Vertical travel since the press as a share of the plot height, needed only for Q; left
        // drags use the absolute position and pass 0.
        const float offset = event.mods.isRightButtonDown()
                                 ? std::clamp(std::round(event.position.y - event.mouseDownPosition.y) / p, -1.0f, 1.0f)
                                 : 0.0f;
        SetBandFromMouse(event, offset);
    }
    SmartComponent::mouseDrag(event);
}

void DeprecatedParamEQ::mouseUp(const juce::MouseEvent& event)
{
    if (Disabled())
        return;
    if (mSelectedBand > 0)
        SetEdit(false, mSelectedBand);
    // Clearing the selection stops later drags from writing to this band until another pin is
    // picked.
    mSelectedBand = -1;
    SmartComponent::mouseUp(event);
}

} // namespace Norvane::JuceNorvaneLib
