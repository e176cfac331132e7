/*
 * Shows one period of a running audio signal as a trace that stands still. An update of the source
 * parameter stores the record's address and starts the refresh timer; each tick then drops the
 * samples already shown, reads new ones, looks for a trigger and resamples one period to one value
 * per pixel column. TraceChanged passes the result on: the base class repaints, while the OpenGL
 * class copies it under a mutex for the render pass. The period, the samples per period and the
 * samples needed belong together and change when the frequencies or the source do.
 */
#include "widgets/Oscilloscope.h"

#include "DeclarativeUI/DesktopServices.h"
#include "DeclarativeUI/OpenGLViewContext.h"
#include "DeclarativeUI/ParametersAttributes.h"

#include "CException.h"
#include "xml_tools.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace Norvane::JuceNorvaneLib {

using namespace DeclarativeUI;
using namespace juce::gl;

namespace {

constexpr int kRefreshMs = 20;
constexpr int kInitMs = 100;
constexpr double kMaxPeriod = 0.08;
// A producer that never gives the lock back must not freeze the interface:
// after this many 1-ms waits the refresh reads nothing this time.
constexpr int kMaxLockWaits = 200;
const juce::Colour kTextColour(0xFFAAAAAA);
const juce::Colour kTraceColour(0xFF21DD98);
const juce::Colour kGlowColour(0xFF46FFC6);

double Remainder(double p, double q)
{
    return std::fmod(p, q);
}

// How far first lies from the nearest multiple of q: for 0.010 and 0.003 the remainder is 0.001,
// the gap up to the next multiple 0.002, and the result 0.001. q must be positive, because fmod by
// zero gives NaN.
double Distance(double first, double q)
{
    const double r = Remainder(first, q);
    return std::min(r, q - r);
}

int64_t NowNanoseconds()
{
    return SteadyMilliseconds() * 1000000;
}

template <typename Widget> Widget* CreateScope(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    UIBuilderContext& context = builder.GetContext();
    Widget* scope = CreateParamBoundWidget<Widget>(node, name, builder, [&](const ParametersAttributes& params) {
                        // A lone parameter id is accepted into the list here, but the constructor
                        // then throws, as it needs both a source and a frequencies id.
                        std::vector<uint32_t> ids(params.mParamIds.begin(), params.mParamIds.end());
                        if (ids.empty() && params.mParamId != -1)
                            ids.push_back(static_cast<uint32_t>(params.mParamId));
                        return std::make_unique<Widget>(name, context.mParameterControllerGenerator, ids);
                    }).release();
    // strtof gives 0 for text that is not a number, and a zoom of 0 draws a flat line.
    if (const XmlAttribute* zoom = node->first_attribute("zoom"))
        scope->SetZoom(std::strtof(XmlTools::AttributeValue(zoom).c_str(), nullptr));
    return scope;
}

} // namespace

// Acts as if the source parameter had just changed, which makes UpdateViewFromModel try to
// connect. Success is noticed on the following tick, which stops the timer.
void Oscilloscope::InitTimer::timerCallback()
{
    if (!mOwner || mOwner->IsConnected()) {
        stopTimer();
        return;
    }
    mOwner->UpdateViewFromModel(mSourceParamId);
}

Oscilloscope::Oscilloscope(const std::string& name, IParameterControllerGenerator* generator,
                           const std::vector<uint32_t>& paramIds)
    : SmartComponent(name), IViewControlled(generator, paramIds, this), mParamIds(paramIds),
      mInitTimer(this, paramIds.empty() ? -1 : static_cast<int32_t>(paramIds[0]))
{
    if (paramIds.size() < 2)
        NV_THROW("[Oscilloscope] A source and a frequencies parameter are required.");
    IParameterController* frequencies = FindBindingController(static_cast<int32_t>(paramIds[1]));
    if (!frequencies || !frequencies->IsData())
        NV_THROW("[Oscilloscope] Paremeter used for frequencies data is not a data.");
    // The size in bytes, taken once here, fixes how many frequencies are kept: 64 bytes make 16
    // floats. Later updates copy no more than that.
    mFrequencies.assign(static_cast<size_t>(std::max(frequencies->GetDataValue().mSize, 0)) / sizeof(float), 0.0f);
    mTextColour = kTextColour;
}

Oscilloscope::~Oscilloscope()
{
    // Both timers stop first, so that no tick reaches the object while it is being taken down.
    stopTimer();
    mInitTimer.stopTimer();
    EndLife();
}

Oscilloscope* Oscilloscope::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    return CreateScope<Oscilloscope>(node, name, builder);
}

void Oscilloscope::UpdateAfterChildrenLoading()
{
    mInitTimer.startTimer(kInitMs);
    // A provisional period until usable frequencies arrive: at the default 44100 Hz, 20 ms are 882
    // samples.
    mPeriod = 0.02;
    mSamplesPerPeriod = static_cast<int32_t>(std::floor(mSampleRate * mPeriod));
}

void Oscilloscope::ResizeSmartComponent()
{
    SmartComponent::ResizeSmartComponent();
    // One zero per pixel column gives a flat line until the next trace. It is also the right
    // picture during silence, when timerCallback skips the resampling.
    mDisplayValues.assign(static_cast<size_t>(std::max(getWidth(), 0)), 0.0f);
}

void Oscilloscope::UpdateViewFromModel(int32_t paramId)
{
    if (paramId == static_cast<int32_t>(mParamIds[0])) {
        // The refresh stops before the address is looked at and starts again only if a live record
        // is found, so a failed lookup leaves the scope idle and unconnected.
        stopTimer();
        IParameterController* controller = FindBindingController(paramId);
        const DataBlock data = controller ? controller->GetDataValue() : DataBlock{};
        const void* address = ReadSampleSourceAddress(data.mData, data.mSize);
        // Only a record a publisher of this process has registered is read.
        float rate = 0.0f;
        if (!WithLiveSampleSource(address, [&](SampleSourceRecord& record) { rate = record.mSampleRate; })) {
            mSource = nullptr;
            return;
        }
        mSource = address;
        // A rate that is zero, negative or not finite is ignored: the scope still connects, but
        // keeps its former rate, period and buffer.
        if (std::isfinite(rate) && rate > 0.0f) {
            mSampleBuffer.clear();
            mSampleRate = rate;
            ComputePeriod();
            mSearchStart = 0;
            mSamplesNeeded = 2 * mSamplesPerPeriod + 4;
        }
        // Time counts from the connection, so the first refresh asks just for what was produced
        // since then.
        mLastReadTime = NowNanoseconds();
        startTimer(kRefreshMs);
        return;
    }
    if (paramId == static_cast<int32_t>(mParamIds[1])) {
        IParameterController* controller = FindBindingController(paramId);
        const DataBlock data = controller ? controller->GetDataValue() : DataBlock{};
        if (data.mData) {
            const size_t count =
                std::min(mFrequencies.size(), static_cast<size_t>(std::max(data.mSize, 0)) / sizeof(float));
            std::memcpy(mFrequencies.data(), data.mData, count * sizeof(float));
        }
        // The period is not computed here but at the next refresh, so several updates between two
        // ticks cost one calculation.
        mFrequenciesChanged = true;
    }
}

// Merges the periods two at a time until one is left. Each round removes those that fit a whole
// number of times into an earlier one, duplicates included, then replaces the longest and the
// worst-fitting other by a combined period. Notes of 100 and 200 Hz give 0.01 s at once, since
// 0.005 divides 0.01. The loop ends because each merge shortens the list by one.
std::optional<double> Oscilloscope::CommonPeriod(const std::vector<float>& frequencies)
{
    std::vector<double> periods;
    for (float f : frequencies)
        if (std::isfinite(f) && f > 0.0f)
            periods.push_back(1.0 / static_cast<double>(f));
    if (periods.empty())
        return std::nullopt;
    std::sort(periods.begin(), periods.end(), std::greater<>());
    while (true) {
        // Periods that divide an earlier one add nothing to the common period.
        for (size_t i = 0; i < periods.size() && periods.size() > 1; ++i) {
            const double p = periods[i];
            periods.erase(std::remove_if(periods.begin() + static_cast<std::ptrdiff_t>(i) + 1, periods.end(),
                                         [p](double q) { return Remainder(p, q) == 0.0; }),
                          periods.end());
        }
        if (periods.size() == 1)
            break;
        const double first = periods[0];
        // The period that fits worst into the longest comes to the front; equal misfits put the
        // longer one first, which keeps the order defined.
        std::sort(periods.begin() + 1, periods.end(), [first](double q1, double q2) {
            const double d1 = Distance(first, q1);
            const double d2 = Distance(first, q2);
            return d1 != d2 ? d1 > d2 : q1 > q2;
        });
        const double a = first;
        const double b = periods[1];
        // k is the smallest whole number for which the misfit to b is at most 5 percent of a + k *
        // b; adding multiples of b leaves the misfit itself unchanged. For 200 and 300 Hz, a =
        // 0.005, b = 0.00333 and the misfit is 0.00167, so 8.5 rounds up to 9 and the new period
        // is 0.035 s.
        double k = std::ceil(20.0 / b * (Distance(a, b) - 0.05 * a));
        if (!(k > 0.0))
            k = 0.0;
        periods.erase(periods.begin(), periods.begin() + 2);
        // The sum is not shorter than a, so the front entry stays the longest, as the next round
        // assumes.
        periods.insert(periods.begin(), a + k * b);
    }
    return std::min(periods[0], kMaxPeriod);
}

// Without a usable frequency the former period and sample count both stay. The count must not
// become 0, because timerCallback divides by it. For 100 Hz at 44100 Hz it is 441.
void Oscilloscope::ComputePeriod()
{
    const std::optional<double> period = CommonPeriod(mFrequencies);
    if (!period)
        return;
    mPeriod = *period;
    // At least one sample, so that a period always has a length.
    mSamplesPerPeriod = std::max(static_cast<int32_t>(std::floor(mPeriod * mSampleRate)), 1);
}

void Oscilloscope::ReadNewSamples()
{
    if (mFrequenciesChanged) {
        ComputePeriod();
        // Two periods leave room for a trigger inside the first and a whole period after it, with
        // 4 samples to spare: 886 for a period of 441.
        mSamplesNeeded = 2 * mSamplesPerPeriod + 4;
        mSearchStart = 0;
        mFrequenciesChanged = false;
    }
    if (!mSource)
        return;
    mCurrentReadTime = NowNanoseconds();
    const int64_t elapsed = mCurrentReadTime - mLastReadTime;
    if (elapsed <= 0)
        return;
    mLastReadTime = mCurrentReadTime;
    // The amount follows the clock, not the queue's fill: 20 ms at 44100 Hz ask for 882 samples.
    // The negated test below also turns away NaN.
    const double wanted = static_cast<double>(elapsed) * 1e-9 * mSampleRate;
    if (!(wanted >= 0.0))
        return;
    // A long pause between refreshes (a hidden window) reads no more than a few periods.
    const auto requested = static_cast<int32_t>(std::min(wanted, static_cast<double>(GetReadCap())));
    mSamplesRead = requested;
    if (requested <= 0)
        return;
    const bool live = WithLiveSampleSource(mSource, [&](SampleSourceRecord& record) {
        int waits = 0;
        // Bit 0 of the word is the lock, and fetch_or returns its state before the call: a clear
        // bit means it is now ours. Giving up leaves the word as it was, since setting a bit
        // already set changes nothing. The acquire pairs with a release store by whoever held it
        // before.
        while ((record.mLock.fetch_or(1u, std::memory_order_acquire) & 1u) != 0) {
            if (++waits > kMaxLockWaits)
                return;
            ++mLockWaits;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::vector<float> received(static_cast<size_t>(requested));
        // The queue may hold less than requested; only the count it returns is appended, and the
        // rest of the vector is ignored.
        const size_t count = record.mQueue ? record.mQueue->pop(received.data(), received.size()) : 0;
        if (count > 0) {
            mSampleBuffer.insert(mSampleBuffer.end(), received.begin(),
                                 received.begin() + static_cast<std::ptrdiff_t>(count));
            mSamplesRead = static_cast<int32_t>(count);
        }
        record.mLock.exchange(0u, std::memory_order_release);
    });
    if (!live) {
        // The publisher is gone: the address is no longer followed.
        mSource = nullptr;
        stopTimer();
    }
}

// Samples between 0.2 and 0.6 give 0.4, and between -0.6 and -0.2 give -0.4. A swing from -0.5 to
// 0.5 gives 0, as does noise within about 0.001 of zero.
float Oscilloscope::TriggerLevel(const std::vector<float>& samples)
{
    if (samples.empty())
        return 0.0f;
    const auto [lowIt, highIt] = std::minmax_element(samples.begin(), samples.end());
    // minmax_element gives the last maximum; the values are what matters.
    const float lo = *lowIt;
    const float hi = *highIt;
    const bool aroundZero = lo >= -0.001f && hi < 0.001f;
    const bool crossing = lo < -0.001f && hi >= 0.001f;
    if (aroundZero || crossing)
        return 0.0f;
    return (hi - lo) * 0.5f + lo;
}

float Oscilloscope::FindTriggerPosition(const std::vector<float>& samples, int64_t searchStart)
{
    const auto n = static_cast<int64_t>(samples.size());
    if (n < 2)
        return 0.0f;
    const float level = TriggerLevel(samples);
    auto crosses = [&](int64_t i) {
        const float a = samples[static_cast<size_t>(i)];
        const float b = samples[static_cast<size_t>(i + 1)];
        // A level of 0 or more looks for a rising crossing, a negative one for a falling crossing.
        // One side is strict, so a and b differ and the division below cannot be by zero.
        return level >= 0.0f ? (a < level && level <= b) : (a > level && level >= b);
    };
    int64_t found = 0;
    for (int64_t i = std::max<int64_t>(searchStart, 0); i < n - 1; ++i)
        if (crosses(i)) {
            found = i;
            break;
        }
    // When the loop finds nothing, found is still 0, so the first step is tested too, even if the
    // search began later.
    if (!crosses(found))
        return 0.0f;
    const float a = samples[static_cast<size_t>(found)];
    const float b = samples[static_cast<size_t>(found + 1)];
    // The fraction of the step where the level is met, for falling crossings too.
    return static_cast<float>(found) + (level - a) / (b - a);
}

std::vector<float> Oscilloscope::Resample(const std::vector<float>& samples, float x, int32_t n, int width)
{
    std::vector<float> values(static_cast<size_t>(std::max(width, 0)), 0.0f);
    if (width <= 0)
        return values;
    const double step = static_cast<double>(n) / width;
    const double limit = static_cast<double>(n) + x;
    // Indexes before the start, past the buffer or at n + x and beyond read as 0, so the curve can
    // ask for neighbours at both ends.
    auto s = [&](int64_t k) {
        return k >= 0 && static_cast<double>(k) < limit && k < static_cast<int64_t>(samples.size())
                   ? samples[static_cast<size_t>(k)]
                   : 0.0f;
    };
    for (int j = 0; j < width; ++j) {
        const double p = x + j * step;
        const auto i = static_cast<int64_t>(std::floor(p));
        const auto t = static_cast<float>(p - static_cast<double>(i));
        const float y0 = s(i - 1), y1 = s(i), y2 = s(i + 1), y3 = s(i + 2);
        // A fifth-degree curve between y1 and y2: it gives y1 at t = 0 and y2 at t = 1, with the
        // slope (y2 - y0) / 2 at the first and (y3 - y1) / 2 at the second. Neighbouring steps
        // therefore join without a kink, and the coefficients have to be changed together.
        const float c1 = (y2 - y0) / 2.0f;
        const float c2 = (y0 + y2) / 2.0f - y1;
        const float c3 = 4.5f * (y2 - y1) - 1.5f * (y3 - y0);
        const float c4 = 2.5f * (y3 - y0) - 7.5f * (y2 - y1);
        const float c5 = 3.0f * (y2 - y1) + y0 - y3;
        values[static_cast<size_t>(j)] = y1 + t * (c1 + t * (c2 + t * (c3 + t * (c4 + t * c5))));
    }
    return values;
}

void Oscilloscope::ResampleDisplay(float triggerPosition)
{
    mDisplayValues = Resample(mSampleBuffer, triggerPosition, mSamplesPerPeriod, getWidth());
}

void Oscilloscope::DropShownSamples()
{
    // Removes everything up to the end of the period shown, or as many samples as were last read
    // if that is more, which keeps the buffer from growing. With a trigger at 100, a period of 441
    // and 1000 read, 1000 go.
    const int64_t k = std::max<int64_t>(static_cast<int64_t>(mTriggerPosition) + mSamplesPerPeriod, mSamplesRead);
    const auto drop = static_cast<std::ptrdiff_t>(std::min<int64_t>(k, static_cast<int64_t>(mSampleBuffer.size())));
    if (drop > 0)
        mSampleBuffer.erase(mSampleBuffer.begin(), mSampleBuffer.begin() + drop);
}

void Oscilloscope::timerCallback()
{
    // This comes before ReadNewSamples, which can overwrite the read count and the period that the
    // drop is calculated from.
    if (mConsumePending) {
        DropShownSamples();
        mConsumePending = false;
    }
    ReadNewSamples();
    const auto buffered = static_cast<int64_t>(mSampleBuffer.size());
    // With too few samples the tick ends without marking any for removal, so the buffer fills up
    // over the next ticks.
    if (buffered <= mSamplesNeeded)
        return;
    mTriggerPosition = FindTriggerPosition(mSampleBuffer, mSearchStart);
    if (static_cast<double>(buffered) < mSamplesPerPeriod + static_cast<double>(mTriggerPosition))
        return;
    const int32_t d = mSamplesRead;
    const int32_t n = mSamplesPerPeriod;
    if (d > n) {
        // Moves the trigger on by whole periods to where it falls once the read samples are gone.
        // With 1000 read, a period of 441 and a trigger at 100, 3 * 441 - 1000 + 100 = 423, and
        // the next search starts there, in step with this trace.
        const double next = std::floor(std::ceil(static_cast<double>(d) / n) * n - d + mTriggerPosition);
        mSearchStart = static_cast<int64_t>(next) % n;
    } else {
        mSearchStart = 0;
    }
    // The first silent buffer is still drawn, to flatten the trace; further ones are skipped until
    // sound returns. Their samples are dropped all the same.
    const bool allZero = std::all_of(mSampleBuffer.begin(), mSampleBuffer.end(), [](float v) { return v == 0.0f; });
    if (!(allZero && mSilent)) {
        ResampleDisplay(mTriggerPosition);
        ++mTraceUpdates;
        TraceChanged();
    }
    mSilent = allZero;
    mConsumePending = true;
}

void Oscilloscope::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    g.setColour(mTextColour);
    g.drawText("Sample rate : " + juce::String::formatted("%f", static_cast<double>(mSampleRate)) + " Hz",
               juce::Rectangle<int>(10, 10, 300, 30), juce::Justification::topLeft, true);
    g.drawText("Period : " + juce::String::formatted("%f", mPeriod) + " s", juce::Rectangle<int>(10, 40, 300, 30),
               juce::Justification::topLeft, true);
    const int w = getWidth();
    const int a = getHeight() / 2;
    if (w < 1)
        return;
    juce::Path path;
    path.startNewSubPath(0.0f, static_cast<float>(a));
    const auto count = static_cast<int>(std::min<size_t>(mDisplayValues.size(), static_cast<size_t>(w)));
    // Positive values go up because they are subtracted from the middle: at height 200 and zoom 1,
    // a value of 0.5 lands on y = 50.
    for (int i = 0; i + 1 < w && i < count; ++i)
        path.lineTo(static_cast<float>(i),
                    static_cast<float>(a - static_cast<int>(a * mDisplayValues[static_cast<size_t>(i)] * mZoom)));
    g.setColour(kTraceColour);
    g.strokePath(path, juce::PathStrokeType(2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// ---------------------------------------------------------------------------

OpenGLOscilloscope::OpenGLOscilloscope(const std::string& name, IParameterControllerGenerator* generator,
                                       const std::vector<uint32_t>& paramIds)
    : Oscilloscope(name, generator, paramIds)
{
    mOpenGLRendered = true;
}

OpenGLOscilloscope::~OpenGLOscilloscope()
{
    // Runs while this class's trace and overrides still exist; the base destructor calls EndLife
    // again after they are gone.
    EndLife();
}

OpenGLOscilloscope* OpenGLOscilloscope::Create(XmlNode* node, const std::string& name, UIBuilder& builder)
{
    return CreateScope<OpenGLOscilloscope>(node, name, builder);
}

void OpenGLOscilloscope::PaintComponent(juce::Graphics& g)
{
    // Goes past Oscilloscope's own painting, so neither the text nor the line is drawn in
    // software.
    SmartComponent::PaintComponent(g);
}

void OpenGLOscilloscope::ResizeSmartComponent()
{
    Oscilloscope::ResizeSmartComponent();
    // The new size and a value list of matching length go out together; MakeBands returns nothing
    // when there are fewer values than columns.
    Publish();
}

void OpenGLOscilloscope::TraceChanged()
{
    // Publishing comes before the repaint request, so the frame it triggers finds the new trace.
    Publish();
    if (OpenGLViewContext* context = GetRenderContext(); context && context->IsActive())
        context->mGLContext->triggerRepaint();
    repaint();
}

void OpenGLOscilloscope::Publish()
{
    const std::scoped_lock lock(mTraceMutex);
    mTrace.mValues = mDisplayValues;
    mTrace.mZoom = mZoom;
    mTrace.mWidth = getWidth();
    mTrace.mHeight = getHeight();
}

OpenGLOscilloscope::Trace OpenGLOscilloscope::GetPublishedTrace() const
{
    const std::scoped_lock lock(mTraceMutex);
    // Returns a copy, so the lock is not held while drawing and the message thread can publish
    // meanwhile.
    return mTrace;
}

// Builds three pairs of bands around the trace, each an upper and a lower edge sharing one centre
// line. An edge and its centre must gain points together, as DrawGLGradientBand draws nothing when
// the counts differ.
std::vector<OpenGLOscilloscope::Band> OpenGLOscilloscope::MakeBands(const Trace& trace, float t)
{
    const int w = trace.mWidth;
    const auto mid = static_cast<float>(trace.mHeight / 2);
    std::vector<Band> bands;
    if (w < 2 || trace.mValues.size() < static_cast<size_t>(w))
        return bands;
    // Narrow scopes still group columns one by one.
    const int k = std::max(w / 15, 1);
    auto y = [&](int i) { return mid + mid * trace.mValues[static_cast<size_t>(i)] * trace.mZoom; };
    std::vector<GLPoint2> coreUpper{{0.0f, mid + t}}, coreLower{{0.0f, mid - t}};
    std::vector<GLPoint2> nearUpper{{0.0f, 1.1f * mid}}, nearLower{{0.0f, 0.9f * mid}}, centre{{0.0f, mid}};
    std::vector<GLPoint2> glowUpper{{0.0f, 1.3f * mid}}, glowLower{{0.0f, 0.7f * mid}}, glowCentre{{0.0f, mid}};
    float lo = mid;
    float hi = mid;
    for (int i = 1; i <= w - 2; ++i) {
        const float yi = y(i);
        const float next = y(i + 1);
        const auto x = static_cast<float>(i);
        nearUpper.emplace_back(x, yi + 0.1f * mid);
        nearLower.emplace_back(x, yi - 0.1f * mid);
        centre.emplace_back(x, yi);
        // The core edges are moved along the normal of the step to the next column, which keeps
        // the line equally thick where it is steep. For dy = 1 the offset is (-0.71 t, 0.71 t).
        const float dy = next - yi;
        const float n = 1.0f / std::sqrt(dy * dy + 1.0f);
        const float nx = -dy * n;
        const float ny = n;
        coreUpper.emplace_back(x + nx * t, yi + ny * t);
        coreLower.emplace_back(x - nx * t, yi - ny * t);
        if (yi < lo)
            lo = yi;
        else
            hi = std::max(hi, yi);
        // The wide glow follows the highest and lowest value of each group of k columns. At width
        // 300, k is 20 and the first point, made at column 19, sits at column 9. The next group
        // starts from the current value, so the two join.
        if (i % k == k - 1) {
            const int j = i - k / 2;
            glowUpper.emplace_back(static_cast<float>(j), hi + 0.3f * mid);
            glowLower.emplace_back(static_cast<float>(j), lo - 0.3f * mid);
            glowCentre.emplace_back(static_cast<float>(j), y(j));
            lo = hi = yi;
        }
    }
    const auto last = static_cast<float>(w - 1);
    glowUpper.emplace_back(last, hi + 0.3f * mid);
    glowLower.emplace_back(last, lo - 0.3f * mid);
    glowCentre.emplace_back(last, (hi + lo) * 0.5f);
    auto colour = [](float alpha) { return kGlowColour.withAlpha(alpha); };
    // The widest and faintest bands come first and the bright core last, so that it lies on top.
    bands.push_back({glowUpper, colour(0.0f), glowCentre, colour(0.08f)});
    bands.push_back({glowLower, colour(0.0f), glowCentre, colour(0.08f)});
    bands.push_back({nearUpper, colour(0.0f), centre, colour(0.2f)});
    bands.push_back({nearLower, colour(0.0f), centre, colour(0.2f)});
    bands.push_back({coreUpper, colour(0.05f), centre, colour(1.0f)});
    bands.push_back({coreLower, colour(0.05f), centre, colour(1.0f)});
    return bands;
}

void OpenGLOscilloscope::DrawGLGradientBand(const std::vector<GLPoint2>& edge, juce::Colour edgeColour,
                                            const std::vector<GLPoint2>& centre, juce::Colour centreColour)
{
    auto apply = [](juce::Colour c) {
        constexpr float kByte = 1.0f / 255.0f;
        glColor4f(c.getRed() * kByte, c.getGreen() * kByte, c.getBlue() * kByte, c.getAlpha() * kByte);
    };
    glBegin(GL_QUADS);
    // Each quad takes two edge points and then the two centre points in reverse, which walks round
    // its outline; OpenGL blends the two colours in between.
    if (edge.size() == centre.size())
        for (size_t k = 0; k + 1 < edge.size(); ++k) {
            apply(edgeColour);
            glVertex2f(edge[k + 1].x, edge[k + 1].y);
            glVertex2f(edge[k].x, edge[k].y);
            apply(centreColour);
            glVertex2f(centre[k].x, centre[k].y);
            glVertex2f(centre[k + 1].x, centre[k + 1].y);
        }
    glEnd();
}

void OpenGLOscilloscope::RenderOpenGLContent()
{
    const Trace trace = GetPublishedTrace();
    if (trace.mWidth < 2 || trace.mHeight < 1)
        return;
    OpenGLViewContext* context = GetRenderContext();
    if (context && context->GetCurrentProgram() != 0)
        context->UseShaderProgram(0);
    const float scale = context ? context->mDisplayScale.load() : 1.0f;
    // Up to a display scale of 1.5 the core reaches 1.5 units to each side; at scale 2 it reaches
    // 6.8.
    const float halfThickness = scale > 1.5f ? 3.4f * scale : 1.5f;
    glDisable(GL_TEXTURE_2D);
    // Here y = 0 is the lower edge, so positive values, which MakeBands adds to the middle, point
    // up.
    glOrtho(0.0, trace.mWidth, 0.0, trace.mHeight, -10.0, 10.0);
    for (const Band& band : MakeBands(trace, halfThickness))
        DrawGLGradientBand(band.mEdge, band.mEdgeColour, band.mCentre, band.mCentreColour);
}

} // namespace Norvane::JuceNorvaneLib
