/*
 * Turns the normalised values of the bound parameters into a drawn filter response, and turns pin
 * movements back into parameter values. UpdateViewFromModel reads each band through its
 * controller, places its pin, refreshes the biquad coefficients and then has ComputeCurve rebuild
 * two cached paths, which PaintComponent only strokes and fills. In the other direction, a press
 * opens the edits on a band's parameters, drags write into them and re-read the model, and the
 * release closes them. The cached band values, coefficients and paths are shared by all these
 * steps, so the bands must be refreshed before the curve, and the pins must exist before the first
 * refresh.
 */
#include "widgets/ParamEQEditor.h"

#include "DeclarativeUI/OpenGLViewContext.h"
#include "DeclarativeUI/ParametersAttributes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "LookAndFeel/ALookAndFeel.h"
#include "LookAndFeel/NorvaneImageManager.h"
#include "widgets/EditorFunctions.h"
#include "widgets/ElementReader.h"

#include "CException.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <stdexcept>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;

namespace {

constexpr float kFrequencyTable[11] = {20.0f,        130.105f,     319.81f,      661.677f,     1204.197f, 2018.0f,
                                       3242.058f,    5129.896f,    8095.801f,    12761.026f,   20000.0f};
constexpr float kQTable[6] = {1.0f, 2.0f, 4.0f, 8.0f, 16.0f, 20.0f};
// The axis ratio is the integer quotient 20000 div 12.
constexpr double kAxisRatio = 1666.0;
// Frequency at the left edge of the plot. The parameter table starts at 20 Hz, so a strip at the
// left shows the response but matches no band setting.
constexpr double kLowestFrequency = 12.0;
// Equals pi / 44100 to about seven digits; multiplied by a frequency it gives the half angle whose
// tangent is the k of BandCoefficients.
constexpr double kHalfOmegaPerHz = 7.123792734561627e-05;
constexpr double kOmegaPerHz = 2.0 * 7.123792865282977e-05;
// 2^(1 - log10(1666) / log10(1000)): the table's Q made to the plot's axis ratio.
constexpr double kQCorrection = 0.9500717226224008;
// The gain axis runs from -30 to +30 dB, wider than the 20 dB a single band can reach, because the
// responses of several bands add up.
constexpr float kPlotDb = 30.0f;

// Piecewise linear lookup, where last is the index of the final entry and t lies in 0 to last.
// Capping k at last - 1 keeps table[k + 1] inside the table: for t == last the fraction becomes 1
// and the final entry is returned.
float Interpolated(const float* table, int last, float t)
{
    const int k = std::min(static_cast<int>(t), last - 1);
    const float frac = t - static_cast<float>(k);
    return table[k] * (1.0f - frac) + table[k + 1] * frac;
}

// Runs inside the constructor's initialiser list, so bad input throws before the IViewControlled
// base receives any id and before a band looks up an id by index.
std::vector<uint32_t> CheckedIds(const std::string& name, const ParamEQAttribute& attributes,
                                 const std::vector<uint32_t>& ids)
{
    if (ids.size() < ParamEQ::kRequiredIds)
        NV_THROW("param-eq " + name + " needs " + std::to_string(ParamEQ::kRequiredIds) + " parameters, " +
                 std::to_string(ids.size()) + " given");
    // DrawFrequencyGrid divides by this count.
    if (attributes.mFreqLines < 1)
        throw std::runtime_error("mNumGridLines must be greater than 0. widgets/ParamEQEditor");
    return ids;
}

} // namespace

ParamEQAttribute ParamEQ::GetParamEQAttribute(XmlNode* node, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    const ElementReader reader{node, ElementReader::StyleOf(node, context), context};
    // The fallback applies only when the attribute is absent. Text that is present but not a
    // number becomes 0 through strtol.
    const auto integer = [&](const char* name, int32_t fallback) {
        return reader.Has(name) ? static_cast<int32_t>(std::strtol(reader.Resolved(name).c_str(), nullptr, 10))
                                : fallback;
    };
    // Only the number 1 switches a flag on; "true" parses to 0 and therefore counts as false.
    const auto flag = [&](const char* name, bool fallback) {
        return reader.Has(name) ? integer(name, 0) == 1 : fallback;
    };
    ParamEQAttribute attributes;
    attributes.mColour = reader.Colour("color", attributes.mColour);
    attributes.mPointSize = integer("point-size", attributes.mPointSize);
    attributes.mDbLines = integer("dB-lines", attributes.mDbLines);
    attributes.mFreqLines = integer("freq-lines", attributes.mFreqLines);
    attributes.mDrawGrid = flag("draw-grid", attributes.mDrawGrid);
    attributes.mDrawGlow = flag("draw-glow", attributes.mDrawGlow);
    attributes.mInvertedQ = flag("inverted-q", attributes.mInvertedQ);
    // The image is looked up while the attributes are parsed, so a bad name fails here, before any
    // widget has been built.
    if (reader.Has("pin-image")) {
        attributes.mPinImage = reader.Resolved("pin-image");
        if (!NorvaneImageManager::GetInstance().GetImageStrip(attributes.mPinImage, 1).isValid())
            NV_THROW("Can't find image " + attributes.mPinImage + " for param-eq ");
    }
    return attributes;
}

// The attributes are parsed only when the helper calls the lambda, and release() leaves the caller
// as owner of the returned widget.
ParamEQ* ParamEQ::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    return CreateParamBoundWidget<ParamEQ>(node, name, builder,
                                           [&](const ParametersAttributes& params) {
                                               const ParamEQAttribute attributes = GetParamEQAttribute(node, builder);
                                               const std::vector<uint32_t> ids(params.mParamIds.begin(),
                                                                               params.mParamIds.end());
                                               return std::make_unique<ParamEQ>(name, attributes, &builder, ids);
                                           })
        .release();
}

ParamEQ::ParamEQ(const std::string& name, const ParamEQAttribute& attributes, IParameterControllerGenerator* generator,
                 const std::vector<uint32_t>& paramIds)
    : SmartComponent(name),
      IViewControlled(generator, CheckedIds(name, attributes, paramIds), this),
      mAttributes(attributes),
      mIds(paramIds)
{
    mClickOnMouseDown = true;
    // Band 0 has a usable range from the start. With 20 to 20000 the conversion in BandFrequency
    // returns the table frequency unchanged, so this default has no visible effect until a mapping
    // replaces it.
    mRanges[0] = {20.0f, 20000.0f};
    for (int band = 0; band < kBands; ++band) {
        if (IParameterController* controller = FindBindingController(FrequencyId(band))) {
            const MappingTools::Mapping& mapping = controller->GetMapping();
            // A 0 to 1 mapping says nothing about hertz, so the range stays as it was. For bands 1
            // to 4 that is the empty default, which Usable() rejects, and the frequency table
            // alone applies.
            if (mapping.mMin != 0.0f || mapping.mMax != 1.0f)
                mRanges[static_cast<size_t>(band)] = {mapping.mMin, mapping.mMax};
        }
    }
    for (int band = 0; band < kBands; ++band) {
        auto& pin = mPins[static_cast<size_t>(band)];
        pin.reset(MakeCurveEditorPoint("Point " + std::to_string(band), this, band, {100, 100}));
        const int size = GetPinSize();
        pin->setSize(size, size);
        pin->SetCentrePosition(100, 100);
        pin->mColour = mAttributes.mColour;
        addAndMakeVisible(pin.get());
    }
    // The selected-band parameter is optional and follows the 18 required ones. Without it
    // mSelectionId stays -1 and SelectBand does nothing.
    if (mIds.size() > kRequiredIds)
        mSelectionId = IdAt(static_cast<int>(kRequiredIds));
    if (!mAttributes.mPinImage.empty())
        LoadImageStripAttribute("pin-image", mAttributes.mPinImage, true);
    mGridColour = mAttributes.mColour.withAlpha(0.2f);
    // Comes last because UpdateBand dereferences all five pins.
    UpdateViewFromModel(-1);
}

ParamEQ::~ParamEQ()
{
    // The pins are detached while the array that owns them is still alive.
    for (auto& pin : mPins)
        removeChildComponent(pin.get());
    EndLife();
}

// Index of a band's first parameter. Shelves take three slots and peaks four, so band 2 has
// frequency at 7, gain at 8, Q at 9 and on at 10, and the last shelf ends at 17, which makes 18 in
// total.
int ParamEQ::FirstIdOf(int band)
{
    static constexpr int kFirst[kBands] = {0, 3, 7, 11, 15};
    return kFirst[band];
}

// A parameter without a controller reads as 0, so a band whose on parameter is unbound counts as
// off and its pin is hidden.
float ParamEQ::ValueOf(int32_t id)
{
    IParameterController* controller = FindBindingController(id);
    return controller ? controller->GetValue() : 0.0f;
}

// Keeps a value change inside a begin/end pair. During a gesture PointPressed has already opened
// the edits, so a second pair here would nest; outside a gesture the write brings its own.
void ParamEQ::Write(int32_t id, float value)
{
    IParameterController* controller = FindBindingController(id);
    if (!controller)
        return;
    if (mInGesture) {
        controller->SetValue(value, true);
        return;
    }
    controller->BeginEdit();
    controller->SetValue(value, true);
    controller->EndEdit();
}

// Growth relative to the height stored by UpdateAfterChildrenLoading, which is at least 1 and so
// can be divided by. Line widths and dash lengths follow it.
float ParamEQ::Scale() const
{
    return static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight);
}

int ParamEQ::GetPinSize() const
{
    const OpenGLViewContext* context = GetRenderContext();
    const float scale = context ? context->mUIScale.load() : 1.0f;
    return static_cast<int>(static_cast<float>(mAttributes.mPointSize) * scale);
}

// ------------------------------------------------------------------ model

float ParamEQ::NormToFrequency(float value)
{
    if (value >= 1.0f)
        return 20000.0f;
    if (value < 0.0f)
        return 20.0f;
    return Interpolated(kFrequencyTable, 10, 10.0f * value);
}

// Normalised gain to linear amplitude over 19 points: 0.1 to 1.0 in tenths, then 2 to 10 in whole
// steps. The centre 0.5 gives t = 9 and amplitude 1, which is 0 dB; 0.75 gives t = 13.5 and
// amplitude 5.5, about 14.8 dB. The ends are -20 and +20 dB.
float ParamEQ::NormToAmplitude(float gain)
{
    if (gain >= 1.0f)
        return 10.0f;
    if (gain < 0.0f)
        return 0.1f;
    const float t = gain * 18.0f;
    const auto point = [](int i) { return i < 10 ? 0.1f * static_cast<float>(i + 1) : static_cast<float>(i - 8); };
    const int k = std::min(static_cast<int>(t), 17);
    const float frac = t - static_cast<float>(k);
    return point(k) * (1.0f - frac) + point(k + 1) * frac;
}

// Each fifth of the range moves one table entry on, so 0.5 gives t = 2.5 and a Q of 6, midway
// between 4 and 8.
float ParamEQ::NormToQ(float q)
{
    if (q >= 1.0f)
        return 20.0f;
    if (q < 0.0f)
        return 1.0f;
    return Interpolated(kQTable, 5, q * 5.0f);
}

float ParamEQ::BandFrequency(int band) const
{
    float f = NormToFrequency(mFrequency[static_cast<size_t>(band)]);
    const Range& range = mRanges[static_cast<size_t>(band)];
    // The table frequency is re-expressed linearly in the band's own range: 20 Hz becomes mMin and
    // 20000 Hz becomes mMax. XToNorm undoes exactly this step, so the two must change together.
    if (range.Usable()) {
        const float t = std::clamp((f - 20.0f) / (20000.0f - 20.0f), 0.0f, 1.0f);
        f = range.mMin * (1.0f - t) + range.mMax * t;
    }
    return f;
}

// Logarithmic axis with 12 Hz at kLeft. On a plot 500 pixels wide, 1000 Hz lands at 500 *
// ln(83.33) / ln(1666) = 298.1, floored to 298. The frequency must be above zero for the
// logarithm.
int ParamEQ::FrequencyToX(float frequency) const
{
    return static_cast<int>(std::floor(kLeft + PlotWidth() * std::log(frequency / kLowestFrequency) /
                                                   std::log(kAxisRatio)));
}

// Inverse of FrequencyToX followed by the inverse of BandFrequency, used to turn a dragged pin
// into a parameter value. With a 500 pixel plot and no special range, x = 298 is about 998 Hz,
// which lies 0.62 of the way through table step 3 and gives 0.362.
float ParamEQ::XToNorm(int x, int band) const
{
    // Keeps the division below valid when the editor has no width yet.
    const float width = std::max(PlotWidth(), 1.0f);
    float f = static_cast<float>(kLowestFrequency *
                                 std::pow(10.0, static_cast<double>(x - kLeft) * std::log10(kAxisRatio) / width));
    const Range& range = mRanges[static_cast<size_t>(band)];
    if (range.Usable()) {
        const float t = std::clamp((f - range.mMin) / (range.mMax - range.mMin), 0.0f, 1.0f);
        f = 20.0f * (1.0f - t) + 20000.0f * t;
    }
    if (f < 20.0f)
        return 0.0f;
    if (f >= 20000.0f)
        return 1.0f;
    int i = 0;
    // Stopping at 9 leaves i + 1 as the last table entry.
    while (i < 9 && f >= kFrequencyTable[i + 1])
        ++i;
    return (static_cast<float>(i) + (f - kFrequencyTable[i]) / (kFrequencyTable[i + 1] - kFrequencyTable[i])) / 10.0f;
}

// Linear in dB, with larger gains higher up. At a height of 201 the plot is 200 high, so 0 dB
// falls on y = 101, +30 dB on 1 and -30 dB on 201.
float ParamEQ::GainToY(float db, bool clamped) const
{
    const float hp = PlotHeight();
    const float y = static_cast<float>(getHeight() - kBottom) - (kPlotDb + db) * hp / (2.0f * kPlotDb);
    return clamped ? std::clamp(y, static_cast<float>(kTop), static_cast<float>(kTop) + hp) : y;
}

// Builds two quadratics, one plain and one carrying the gain, and puts the gain-carrying one on
// top for a boost or underneath for a cut. A cut is therefore the exact reciprocal of the boost of
// the same size. Here v is always at least 1: both +6.02 and -6.02 dB give v = 2. The peak divides
// by q, so q must not be zero.
ParamEQ::Coefficients ParamEQ::BandCoefficients(BandShape shape, double gainDb, double k, double q)
{
    const double v = std::pow(10.0, std::abs(gainDb) / 20.0);
    const double k2 = k * k;
    const double r2 = std::sqrt(2.0);
    const double r2v = std::sqrt(2.0 * v);
    // A shape outside the list draws a flat band.
    double plain[3] = {1.0, 0.0, 0.0};
    double boosted[3] = {1.0, 0.0, 0.0};
    // At 0 dB v is 1 and both quadratics are equal, so the choice made for zero gain does not
    // alter the response.
    bool boost = gainDb > 0.0;
    switch (shape) {
    case BandShape::LowShelf:
        plain[0] = 1.0 + r2 * k + k2, plain[1] = 2.0 * (k2 - 1.0), plain[2] = 1.0 - r2 * k + k2;
        boosted[0] = 1.0 + r2v * k + v * k2, boosted[1] = 2.0 * (v * k2 - 1.0), boosted[2] = 1.0 - r2v * k + v * k2;
        break;
    case BandShape::HighShelf:
        plain[0] = 1.0 + r2 * k + k2, plain[1] = 2.0 * (k2 - 1.0), plain[2] = 1.0 - r2 * k + k2;
        boosted[0] = v + r2v * k + k2, boosted[1] = 2.0 * (k2 - v), boosted[2] = v - r2v * k + k2;
        boost = gainDb >= 0.0;
        break;
    case BandShape::Peak:
        plain[0] = 1.0 + k / q + k2, plain[1] = 2.0 * (k2 - 1.0), plain[2] = 1.0 - k / q + k2;
        boosted[0] = 1.0 + v * k / q + k2, boosted[1] = 2.0 * (k2 - 1.0), boosted[2] = 1.0 - v * k / q + k2;
        break;
    }
    const double* num = boost ? boosted : plain;
    const double* den = boost ? plain : boosted;
    // Dividing by den[0] makes the leading denominator coefficient 1, which BandMagnitude relies
    // on and which is why Coefficients does not store it.
    return {num[0] / den[0], num[1] / den[0], num[2] / den[0], den[1] / den[0], den[2] / den[0]};
}

double ParamEQ::BandMagnitude(const Coefficients& c, double frequency)
{
    // Evaluates the transfer function on the unit circle; z1 and z2 are the one and two sample
    // delays at this frequency.
    const double w = frequency * kOmegaPerHz;
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = std::polar(1.0, -2.0 * w);
    return std::abs(c.mB0 + c.mB1 * z1 + c.mB2 * z2) / std::abs(1.0 + c.mA1 * z1 + c.mA2 * z2);
}

// Reads only the cached band values, so it must run after they change and before GetTotalResponse
// is used.
void ParamEQ::ComputeCoefficients()
{
    for (int band = 0; band < kBands; ++band) {
        const auto b = static_cast<size_t>(band);
        const double g = 20.0 * std::log10(NormToAmplitude(mGain[b]));
        const double k = std::tan(static_cast<double>(BandFrequency(band)) * kHalfOmegaPerHz);
        const BandShape shape = band == 0 ? BandShape::LowShelf
                                : band == kBands - 1 ? BandShape::HighShelf
                                                     : BandShape::Peak;
        // With inverted-q a higher parameter value gives a wider peak. mQ is only loaded for the
        // peaks, and the shelves ignore the resulting Q.
        const float qValue = mAttributes.mInvertedQ ? 1.0f - mQ[b] : mQ[b];
        mCoefficients[b] = BandCoefficients(shape, g, k, static_cast<double>(NormToQ(qValue)) * kQCorrection);
    }
}

// The bands act in series, so their magnitudes multiply and their dB values add. With every band
// off the product stays 1, which is 0 dB.
double ParamEQ::GetTotalResponse(double frequency) const
{
    double product = 1.0;
    for (int band = 0; band < kBands; ++band)
        if (mOn[static_cast<size_t>(band)])
            product *= BandMagnitude(mCoefficients[static_cast<size_t>(band)], frequency);
    return product;
}

bool ParamEQ::IsFlat() const
{
    for (int band = 0; band < kBands; ++band) {
        // A band that is off bends nothing, a shelf among them.
        const auto b = static_cast<size_t>(band);
        // An exact comparison is enough: a gain just beside 0.5 merely takes the full evaluation
        // path in ComputeCurve.
        if (mGain[b] != 0.5f && mOn[b])
            return false;
    }
    return true;
}

// Samples the response once per pixel column and stores the result as a stroke path and a fill
// path. Both are cleared first, so an editor without a size keeps no old curve.
void ParamEQ::ComputeCurve()
{
    mCurvePath.clear();
    mFillPath.clear();
    mCurvePoints.clear();
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    const float wp = PlotWidth();
    // The last sample stays half a pixel short of the 20 kHz column. With a width of 501 that
    // column is 500, so x runs from 1 to 499.
    const float xe = static_cast<float>(FrequencyToX(20000.0f)) - kLeft - 0.5f;
    const bool flat = IsFlat();
    const auto level = [&](double f) {
        ++mResponseEvaluations;
        return static_cast<float>(20.0 * std::log10(GetTotalResponse(f)));
    };
    // A flat curve has the same height everywhere, so one evaluation at 1000 Hz replaces one per
    // column.
    const float flatY = flat ? GainToY(level(1000.0)) : 0.0f;
    const auto yOf = [&](double f) { return flat ? flatY : GainToY(level(f)); };

    mCurvePath.startNewSubPath(static_cast<float>(kLeft), yOf(kLowestFrequency));
    // The fill stands on the 0 dB line, so that a flat curve has no area.
    const float base = GainToY(0.0f);
    mFillPath.startNewSubPath(0.0f, base);
    for (int x = kLeft + 1; static_cast<float>(x) < kLeft + xe; ++x) {
        const double f = kLowestFrequency * std::pow(10.0, (x - kLeft) * std::log10(kAxisRatio) / wp);
        mCurvePoints.emplace_back(static_cast<float>(x), yOf(f));
    }
    if (mCurvePoints.empty())
        return;
    if (!flat) {
        std::vector<float> ys;
        ys.reserve(mCurvePoints.size());
        for (const juce::Point<float>& p : mCurvePoints)
            ys.push_back(p.y);
        // Smoothing covers the per-pixel samples but not the starting point at 12 Hz. The result
        // must not be longer than its input, because it is written back by index.
        ys = SmoothCurveValues(ys);
        for (size_t i = 0; i < ys.size(); ++i)
            mCurvePoints[i].y = ys[i];
    }
    mFillPath.lineTo(0.0f, mCurvePoints.front().y);
    for (const juce::Point<float>& p : mCurvePoints) {
        mCurvePath.lineTo(p);
        mFillPath.lineTo(p);
    }
    // The fill reaches both borders of the component, beyond the first and last samples, by
    // carrying their heights outwards.
    mFillPath.lineTo(static_cast<float>(getWidth()), mCurvePoints.back().y);
    mFillPath.lineTo(static_cast<float>(getWidth()), base);
    mFillPath.closeSubPath();
}

// ------------------------------------------------------------------ view

void ParamEQ::UpdateBand(int band)
{
    const auto b = static_cast<size_t>(band);
    mFrequency[b] = ValueOf(FrequencyId(band));
    mGain[b] = ValueOf(GainId(band));
    if (IsPeak(band))
        mQ[b] = ValueOf(QId(band));
    // Rounding up means that any value above 0 counts as on, so 0.01 does as well.
    mOn[b] = std::ceil(ValueOf(OnId(band))) > 0.0f;
    DraggablePoint& pin = *mPins[b];
    // The pin's height follows the normalised gain rather than the dB axis: gain 1 puts it at the
    // top edge, although the band itself then peaks at +20 of the 30 dB shown.
    pin.SetCentrePosition(BandFrequencyToX(band),
                          static_cast<int>(static_cast<float>(kTop) + (1.0f - mGain[b]) * PlotHeight()));
    pin.setVisible(mOn[b]);
    ComputeCoefficients();
}

// A change of the selection parameter only moves the ring and leaves the curve alone. Any other
// id, including the -1 used internally for "everything", reloads all bands, and the curve is built
// only once the last of them is fresh.
void ParamEQ::UpdateViewFromModel(int32_t paramId)
{
    if (mSelectionId >= 0 && paramId == mSelectionId) {
        if (IParameterController* controller = FindBindingController(mSelectionId))
            SelectBand(controller->GetItemIndex(), 1);
        return;
    }
    for (int band = 0; band < kBands; ++band)
        UpdateBand(band);
    ComputeCurve();
    repaint();
}

// Moves the ring to the band's pin and stores the choice. An out-of-range band, or an editor
// without a selection parameter, is ignored.
void ParamEQ::SelectBand(int band, int flag)
{
    if (mSelectionId < 0 || band < 0 || band >= kBands)
        return;
    if (mSelectedBand >= 0 && mSelectedBand != band) {
        mPins[static_cast<size_t>(mSelectedBand)]->mRinged = false;
        mPins[static_cast<size_t>(mSelectedBand)]->repaint();
    }
    DraggablePoint& pin = *mPins[static_cast<size_t>(band)];
    if (!pin.mRinged) {
        pin.mRinged = true;
        pin.repaint();
    }
    mSelectedBand = band;
    IParameterController* controller = FindBindingController(mSelectionId);
    const float value = static_cast<float>(band) * 0.25f;
    // Band 3 is stored as 0.75. Skipping an equal value stops a selection that came from the
    // parameter from being written straight back to it.
    if (controller && controller->GetValue() != value) {
        controller->BeginEdit();
        controller->SetValue(value, false);
        controller->EndEdit();
    }
}

void ParamEQ::UpdateAfterChildrenLoading()
{
    mReferenceHeight = std::max(getHeight(), 1);
}

void ParamEQ::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    const int size = GetPinSize();
    for (auto& pin : mPins)
        pin->setSize(size, size);
    // Pin positions and the per-pixel curve both depend on the new size, so everything is rebuilt
    // even though no parameter changed.
    UpdateViewFromModel(-1);
}

void ParamEQ::PointPressed(DraggablePoint* point, int band, int x, int y, const juce::MouseEvent& event)
{
    if (band < 0 || band >= kBands)
        return;
    SelectBand(band, 1);
    // The Q at the moment of the press is the anchor for a right-button drag, which always works
    // from the total distance instead of adding up small steps.
    if (IsPeak(band))
        mPressedQ = mQ[static_cast<size_t>(band)];
    // From here until PointReleased, Write sets values without opening edits of its own.
    // SelectBand above uses its own pair for the selection parameter.
    mInGesture = true;
    mGestureBand = band;
    for (const int32_t id : {FrequencyId(band), GainId(band)})
        if (IParameterController* controller = FindBindingController(id))
            controller->BeginEdit();
    if (IsPeak(band))
        if (IParameterController* controller = FindBindingController(QId(band)))
            controller->BeginEdit();
}

void ParamEQ::PointReleased(DraggablePoint* point, int band, int x, int y)
{
    // A release without a press is dropped, so no EndEdit is sent without its BeginEdit.
    if (!mInGesture)
        return;
    mInGesture = false;
    // The edits are closed for the band remembered from the press, whatever band the caller
    // passes, so that the pairs match.
    const int gestureBand = mGestureBand;
    mGestureBand = -1;
    for (const int32_t id : {FrequencyId(gestureBand), GainId(gestureBand)})
        if (IParameterController* controller = FindBindingController(id))
            controller->EndEdit();
    if (IsPeak(gestureBand))
        if (IParameterController* controller = FindBindingController(QId(gestureBand)))
            controller->EndEdit();
}

void ParamEQ::PointDragged(DraggablePoint* point, int band, int x, int y, const juce::MouseEvent& event)
{
    if (band < 0 || band >= kBands)
        return;
    const float hp = std::max(PlotHeight(), 1.0f);
    if (!event.mods.isRightButtonDown()) {
        const float v = std::clamp(XToNorm(x, band), 0.0f, 1.0f);
        // The inverse of the pin placement in UpdateBand: with a plot 200 high, y = 51 is 50
        // pixels below the top and gives a gain of 0.75.
        const float gain = std::clamp(1.0f - static_cast<float>(y - kTop) / hp, 0.0f, 1.0f);
        Write(FrequencyId(band), v);
        Write(GainId(band), gain);
    } else if (IsPeak(band)) {
        // Downward movement is positive and lowers the value. Moving up 50 pixels on a plot 200
        // high gives d = -0.25 and raises it by 0.25. The shelves have no Q, so a right-button
        // drag on them writes nothing.
        const float d =
            std::clamp(static_cast<float>(std::round(event.position.y - event.mouseDownPosition.y)) / hp, -1.0f, 1.0f);
        Write(QId(band), std::clamp(mPressedQ - d, 0.0f, 1.0f));
    }
    // The view is refreshed from the controllers, not from the values just computed, so it shows
    // what the model actually holds.
    UpdateViewFromModel(-1);
}

void ParamEQ::PointDoubleClicked(DraggablePoint* point, int band, const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown() || band < 0 || band >= kBands)
        return;
    // 0.5 is the centre of the gain table, amplitude 1, and also the value IsFlat tests for.
    Write(GainId(band), 0.5f);
}

// ------------------------------------------------------------------ painting

std::string ParamEQ::FormatFrequencyValue(float frequency)
{
    return FormatTimeValue(frequency);
}

void ParamEQ::DashedLine(juce::Graphics& g, juce::Line<float> line)
{
    const float s = Scale();
    const float dashes[2] = {5.0f * s, 2.0f * s};
    g.drawDashedLine(line, dashes, 2, s);
}

// Labels n + 1 logarithmically spaced frequencies but draws lines only at the inner ones, so n = 1
// gives two labels and no line. With n = 2 the middle one is 12 * sqrt(1666), about 490 Hz.
void ParamEQ::DrawFrequencyGrid(juce::Graphics& g)
{
    const int n = mAttributes.mFreqLines;
    const juce::Font font = GetFont();
    g.setFont(font);
    g.setColour(mGridColour);
    const int fh = static_cast<int>(font.getHeight());
    const int h = getHeight();
    for (int i = 0; i <= n; ++i) {
        const float fi = static_cast<float>(kLowestFrequency * std::pow(10.0, i * std::log10(kAxisRatio) / n));
        const int xi = FrequencyToX(fi);
        std::string label;
        juce::Rectangle<int> area;
        if (i == 0) {
            label = FormatFrequencyValue(fi) + "Hz";
            const int w = font.getStringWidth(label);
            area = {xi - w / 2, h - fh, w, fh};
        } else if (i == n) {
            // The computed frequency here is 12 * 1666 = 19992 Hz, so the label uses the nominal
            // end of the axis instead of fi.
            label = FormatFrequencyValue(20000.0f);
            const int w = font.getStringWidth(label);
            area = {xi - w / 2 - 12, h - fh, w + kRight, fh};
        } else {
            DashedLine(g, {static_cast<float>(xi), static_cast<float>(kTop), static_cast<float>(xi),
                           static_cast<float>(h - kBottom)});
            label = FormatFrequencyValue(fi);
            const int w = font.getStringWidth(label);
            area = {xi - 3 - w / 2, h - fh, w, fh};
        }
        // A label centred on an edge line would be cut in half: it stays inside.
        area.setX(std::clamp(area.getX(), 0, std::max(getWidth() - area.getWidth(), 0)));
        g.drawText(label, area, juce::Justification::centred, false);
    }
}

void ParamEQ::DrawGainGrid(juce::Graphics& g)
{
    g.setColour(mGridColour);
    const float xe = std::trunc(static_cast<float>(FrequencyToX(20000.0f)) - 0.5f);
    const int m = mAttributes.mDbLines;
    // Without steps only the 0 dB line is drawn.
    const int steps = m > 0 ? m : 1;
    // Whole dB per step: 2 lines give 15 dB, with lines at -15, 0 and 15, while 4 give 7 dB. The
    // loop stops one step short on each side, so the outer limits get no line.
    const int spacing = m > 0 ? 30 / m : 0;
    for (int i = -steps + 1; i <= steps - 1; ++i) {
        const float y = std::floor(GainToY(static_cast<float>(spacing * i), false));
        if (i == 0)
            g.drawLine(static_cast<float>(kLeft), y, xe, y, 1.0f);
        else
            DashedLine(g, {static_cast<float>(kLeft), y, xe, y});
    }
}

// Draws from the cached paths only, with the grid first, then the curve, and the translucent fill
// on top.
void ParamEQ::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    const float s = Scale();
    if (mAttributes.mDrawGrid) {
        DrawFrequencyGrid(g);
        DrawGainGrid(g);
    }
    if (mAttributes.mDrawGlow) {
        ALookAndFeel::GetInstance().DrawGlowingPath(g, mCurvePath, 3.0f * s, 30.0f * s, mAttributes.mColour);
    } else {
        g.setColour(mAttributes.mColour);
        g.strokePath(mCurvePath,
                     juce::PathStrokeType(3.0f * s, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
    if (g.getClipBounds().isEmpty() || mFillPath.isEmpty())
        return;
    // Multiplying keeps any transparency the configured colour already has, whereas the grid
    // colour has its alpha replaced by 0.2.
    g.setColour(mAttributes.mColour.withMultipliedAlpha(0.2f));
    g.fillPath(mFillPath);
}

} // namespace Norvane::JuceNorvaneLib
