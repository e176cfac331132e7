// The oscilloscopes without OpenGL: the common period of the sounding notes,
// the trigger level and crossing, the interpolated trace, the sample feed
// through a publisher of this process (silence repainting once, a held lock
// waited out in 1-ms steps, the samples read per refresh capped), addresses
// that no live publisher owns never followed, the software painting and the
// element's errors.
#include "ElementFixture.h"
#include "ImageProbes.h"
#include "MessageLoop.h"
#include "RepaintCounter.h"
#include "UIDrivers.h"

#include "widgets/Oscilloscope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;

constexpr int32_t kSource = 101;
constexpr int32_t kFrequencies = 102;
constexpr float kPi = 3.14159265f;

// Provides a scope's two data parameters and a clock moved by hand, so that a test decides how
// much time passes between two refreshes.
class OscilloscopeTest : public ElementTest {
  protected:
    void SetUp() override
    {
        ElementTest::SetUp();
        mBuilder.AddData(kSource, "Scope_Source", 8);
        mBuilder.AddData(kFrequencies, "Scope_Notes", 4 * sizeof(float));
        mBuilder.AddContinuous(103, "Scope_Level", 0.5f);
    }

    // Builds either kind of scope from the same XML; only the tag differs. The creator looks at
    // the node's name to choose the class, so one lambda serves both. The source parameter comes
    // first and the frequencies second.
    template <typename Scope = Oscilloscope> Scope& MakeScope(const std::string& extra = {}, int width = 200)
    {
        return Make<Scope>(
            [](UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder) -> UI::SmartComponent* {
                if (std::string(node->name()) == "opengl_oscilloscope")
                    return OpenGLOscilloscope::Create(node, name, builder);
                return Oscilloscope::Create(node, name, builder);
            },
            std::string("<") + (std::is_same_v<Scope, Oscilloscope> ? "oscilloscope" : "opengl_oscilloscope") +
                " x=\"0\" y=\"0\" w=\"" + std::to_string(width) + "\" h=\"100\" " + extra +
                "><multiple_params param=\"Scope_Source\"/><multiple_params param=\"Scope_Notes\"/></" +
                (std::is_same_v<Scope, Oscilloscope> ? "oscilloscope" : "opengl_oscilloscope") + ">");
    }

    // Takes the list by value because it is resized to the parameter's four floats. Missing notes
    // become 0, which does not count as a sounding note.
    void SetFrequencies(std::vector<float> hz)
    {
        hz.resize(4, 0.0f);
        mBuilder.SetData(2, kFrequencies, hz.data(), hz.size() * sizeof(float));
    }
    // Writes the publisher's address bytes into the source parameter. A null publisher writes
    // eight zero bytes, which stand for no source.
    void Publish(const SampleSourcePublisher* publisher)
    {
        const auto bytes = publisher ? publisher->AddressBytes() : std::array<uint8_t, 8>{};
        mBuilder.SetData(2, kSource, bytes.data(), bytes.size());
    }
    // One refresh 20 ms after the last.
    void Tick(Oscilloscope& scope, int64_t ms = 20)
    {
        // The clock moves first, because a refresh reads as many samples as fit the time since the
        // last one: 20 ms at 44100 Hz are 882.
        mClock.Advance(ms);
        scope.timerCallback();
    }

    FakeSteadyClock mClock;
};

// The phase is in radians, so a test can choose where in the period the signal begins.
std::vector<float> Sine(size_t count, float hz, float rate, float phase = 0.0f, float amplitude = 0.8f)
{
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = amplitude * std::sin(phase + 2.0f * kPi * hz * static_cast<float>(i) / rate);
    return samples;
}

TEST_F(OscilloscopeTest, ThePeriodIsTheCommonPeriodOfTheNotesAtMost80Milliseconds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // 100 and 200 Hz share the longer period of 0.01 s, in which the second note fits twice. 10 Hz
    // would need 0.1 s and is cut to 0.08 s, or 0.08 * 44100 = 3528 samples. Zero, negative and
    // non-finite frequencies are ignored, and with no note left the period is 0.02 s.
    const struct {
        std::vector<float> mHz;
        double mPeriod;
        int32_t mN;
    } cases[] = {
        {{100.0f}, 0.01, 441},      {{100.0f, 200.0f}, 0.01, 441}, {{10.0f}, 0.08, 3528},
        {{0.0f, -5.0f}, 0.02, 882}, {{nan, inf, -inf}, 0.02, 882},
    };
    for (const auto& c : cases) {
        // Each case gets a new scope, so that no period is carried over from the case before.
        NewGround();
        Oscilloscope& scope = MakeScope();
        ASSERT_DOUBLE_EQ(scope.GetPeriod(), 0.02) << "children loaded";
        SetFrequencies(c.mHz);
        scope.timerCallback();
        EXPECT_NEAR(scope.GetPeriod(), c.mPeriod, 1e-9) << c.mHz[0];
        EXPECT_EQ(scope.GetSamplesPerPeriod(), c.mN) << c.mHz[0];
    }
    // With no usable note there is no common period at all; the 0.02 s seen above is the scope's
    // own.
    EXPECT_FALSE(Oscilloscope::CommonPeriod({}).has_value());
    EXPECT_FALSE(Oscilloscope::CommonPeriod({0.0f, -1.0f, nan}).has_value());
}

TEST_F(OscilloscopeTest, TheTriggerLevelAndCrossingFollowTheSignal)
{
    // 100 Hz at 8000 Hz makes 80 samples per period. Starting at 1 radian, the signal is already
    // above zero, so its first rising crossing comes only near sample 67.
    const std::vector<float> sine = Sine(400, 100.0f, 8000.0f, 1.0f);
    EXPECT_EQ(Oscilloscope::TriggerLevel(sine), 0.0f) << "crossing zero";
    const float at = Oscilloscope::FindTriggerPosition(sine, 0);
    // The position is fractional; cutting it down gives the last sample before the crossing, and
    // the next sample lies on or past it.
    const auto i = static_cast<size_t>(at);
    EXPECT_LT(sine[i], 0.0f);
    EXPECT_GE(sine[i + 1], 0.0f) << "the first rising zero crossing";
    // The search restarts two samples on, behind the crossing already found. The margin of 70
    // rules out finding the same one again.
    EXPECT_GT(Oscilloscope::FindTriggerPosition(sine, static_cast<int64_t>(i) + 2), at + 70.0f)
        << "the next rising crossing, one period (80 samples) on";

    std::vector<float> positive(200);
    for (size_t k = 0; k < positive.size(); ++k)
        positive[k] = 0.4f + 0.2f * std::sin(2.0f * kPi * static_cast<float>(k) / 50.0f + 2.0f);
    // This signal never reaches zero, so a trigger level of zero would find nothing; the middle of
    // its range is used instead.
    EXPECT_NEAR(Oscilloscope::TriggerLevel(positive), 0.4f, 1e-3f) << "the middle of 0.2 .. 0.6";
    const float rise = Oscilloscope::FindTriggerPosition(positive, 0);
    const auto r = static_cast<size_t>(rise);
    EXPECT_LT(positive[r], 0.4f);
    EXPECT_GE(positive[r + 1], 0.4f);

    // The mirrored signal lies wholly below zero, and there the trigger looks for a falling
    // crossing instead of a rising one.
    std::vector<float> negative(positive);
    for (float& v : negative)
        v = -v;
    EXPECT_NEAR(Oscilloscope::TriggerLevel(negative), -0.4f, 1e-3f);
    const auto f = static_cast<size_t>(Oscilloscope::FindTriggerPosition(negative, 0));
    EXPECT_GT(negative[f], -0.4f) << "a falling crossing below zero";
    EXPECT_LE(negative[f + 1], -0.4f);

    EXPECT_EQ(Oscilloscope::TriggerLevel({0.0005f, -0.0009f}), 0.0f) << "within the noise band";
    // The level 0.25 lies between samples 1 (0.2) and 2 (0.3), so the position is 1 + 0.05 / 0.1 =
    // 1.5.
    EXPECT_NEAR(Oscilloscope::FindTriggerPosition({0.1f, 0.2f, 0.3f, 0.4f}, 0), 1.5f, 1e-5f) << "0.25, half way";
    // With no crossing to find, the position falls back to 0, the start of the buffer; an empty
    // buffer gives the same.
    EXPECT_EQ(Oscilloscope::FindTriggerPosition({0.5f, 0.4f, 0.3f}, 0), 0.0f) << "no rising crossing";
    EXPECT_EQ(Oscilloscope::FindTriggerPosition({}, 0), 0.0f);
}

TEST_F(OscilloscopeTest, TheTraceInterpolatesThroughTheSamples)
{
    const std::vector<float> ramp = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
    // Four samples are spread over eight columns, half a sample per column. Column 2 is at 1 + 2 *
    // 0.5 = 2 and column 3 at 2.5, between 0.2 and 0.3.
    const std::vector<float> values = Oscilloscope::Resample(ramp, 1.0f, 4, 8);
    ASSERT_EQ(values.size(), 8u);
    EXPECT_NEAR(values[0], 0.1f, 1e-6f) << "starts at the trigger position";
    EXPECT_NEAR(values[2], 0.2f, 1e-6f) << "whole samples pass through";
    EXPECT_NEAR(values[3], 0.25f, 1e-6f) << "a straight line between them";
    EXPECT_TRUE(Oscilloscope::Resample(ramp, 0.0f, 4, 0).empty());
}

TEST_F(OscilloscopeTest, APublishedSourceFeedsTheTraceAndSilenceRepaintsOnce)
{
    Oscilloscope& scope = MakeScope();
    SampleSourcePublisher publisher(16384, 44100.0f);
    SetFrequencies({100.0f});
    Publish(&publisher);
    ASSERT_TRUE(scope.IsConnected());
    EXPECT_TRUE(scope.isTimerRunning());
    // 44100 / 100 = 441 samples, so a trace needs 2 * 441 + 4 = 886 samples, four more than one
    // refresh of 20 ms delivers.
    EXPECT_EQ(scope.GetSamplesPerPeriod(), 441);

    const std::vector<float> sine = Sine(4000, 100.0f, 44100.0f);
    ASSERT_EQ(publisher.Push(sine.data(), sine.size()), sine.size());
    Tick(scope);
    EXPECT_EQ(scope.GetSamplesRead(), 882);
    EXPECT_EQ(scope.GetTraceUpdates(), 0) << "fewer than 2N + 4 samples";
    // The second refresh brings the total to 1764 samples, enough for the first trace.
    Tick(scope);
    ASSERT_EQ(scope.GetTraceUpdates(), 1);
    const std::vector<float>& trace = scope.GetDisplayValues();
    ASSERT_EQ(trace.size(), 200u);
    EXPECT_NEAR(trace[0], 0.0f, 0.02f) << "starts on the rising zero crossing";
    // The 200 columns show one period, so column 50 is at its positive peak and column 150 at its
    // negative one.
    EXPECT_NEAR(trace[50], 0.8f, 0.02f) << "a quarter period on";
    EXPECT_NEAR(trace[150], -0.8f, 0.02f);

    RepaintCounter& repaints = RepaintCounter::On(scope);
    const std::vector<float> zeros(4000, 0.0f);
    // Empties the queue of the remaining sine, so that the refreshes after the next push read
    // nothing but zeros.
    while (publisher.GetRecord().mQueue->read_available() > 0)
        Tick(scope);
    ASSERT_EQ(publisher.Push(zeros.data(), zeros.size()), zeros.size());
    // Taken after the draining, whose own trace updates must not be counted.
    const int before = scope.GetTraceUpdates();
    // Three refreshes use 2646 of the 4000 zeros. The 1354 left over make sure that the two
    // refreshes further down still read silence and not an empty queue.
    for (int k = 0; k < 3; ++k)
        Tick(scope);
    EXPECT_TRUE(scope.IsSilent());
    int updates = scope.GetTraceUpdates() - before;
    // The repaints of the change to silence are over by now; from here on the count must stand
    // still.
    const int afterSilence = repaints.mCount;
    Tick(scope);
    Tick(scope);
    EXPECT_EQ(scope.GetTraceUpdates() - before, updates) << "zeros again: no new trace";
    EXPECT_EQ(repaints.mCount, afterSilence) << "and no repaint";
    EXPECT_GE(updates, 1) << "the first silent buffer still shows";
}

TEST_F(OscilloscopeTest, ARefreshReadsAtMostTheCappedSampleCount)
{
    Oscilloscope& scope = MakeScope();
    SampleSourcePublisher publisher(200000, 44100.0f);
    SetFrequencies({100.0f});
    Publish(&publisher);
    // 100000 samples fit the queue and are far more than the cap of 4 * 886 = 3544, so it is the
    // cap that limits the read and not a lack of samples.
    const std::vector<float> sine = Sine(100000, 100.0f, 44100.0f);
    publisher.Push(sine.data(), sine.size());
    Tick(scope, 10000);
    EXPECT_EQ(scope.GetReadCap(), 4 * (2 * 441 + 4));
    EXPECT_EQ(scope.GetSamplesRead(), scope.GetReadCap()) << "10 s of samples would be 441000";
    EXPECT_EQ(scope.GetSampleBuffer().size(), static_cast<size_t>(scope.GetReadCap()));
}

TEST_F(OscilloscopeTest, AProducerHoldingTheLockDelaysTheRefreshIn1MillisecondSleeps)
{
    Oscilloscope& scope = MakeScope();
    SampleSourcePublisher publisher(16384, 44100.0f);
    Publish(&publisher);
    const std::vector<float> sine = Sine(2000, 100.0f, 44100.0f);
    publisher.Push(sine.data(), sine.size());
    // Taken before the refresh starts, so the scope is certain to find the lock held.
    ASSERT_TRUE(publisher.TryLock());
    // Gives the lock back only after the scope has counted three waits. It needs its own thread
    // because the refresh below blocks this one until then.
    std::thread producer([&] {
        while (scope.GetLockWaits() < 3)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        publisher.Unlock();
    });
    Tick(scope);
    producer.join();
    EXPECT_GE(scope.GetLockWaits(), 3);
    // The waiting does not change the amount read: it is still the 882 samples of 20 ms.
    EXPECT_EQ(scope.GetSamplesRead(), 882) << "read once the lock was given back";
    // TryLock succeeds only if the scope has given the lock back; it is then released again at
    // once.
    EXPECT_TRUE(publisher.TryLock()) << "and released after the read";
    publisher.Unlock();
}

TEST_F(OscilloscopeTest, AnAddressNoLivePublisherOwnsIsNeverFollowed)
{
    Oscilloscope& scope = MakeScope();
    EXPECT_TRUE(scope.IsInitTimerRunning()) << "polling until a source arrives";
    EXPECT_FALSE(scope.isTimerRunning());

    // The bytes of a state restored from elsewhere.
    const std::array<uint8_t, 8> stale = {0x10, 0x32, 0x54, 0x76, 0x98, 0x7f, 0x00, 0x00};
    // Bytes that no publisher in this test handed out. The scope must refuse them without reading
    // what they point to, and go on polling.
    mBuilder.SetData(2, kSource, stale.data(), stale.size());
    EXPECT_FALSE(scope.IsConnected());
    EXPECT_FALSE(scope.isTimerRunning());
    EXPECT_TRUE(scope.IsInitTimerRunning());

    Publish(nullptr);
    EXPECT_FALSE(scope.IsConnected()) << "zeros: no source";

    auto publisher = std::make_unique<SampleSourcePublisher>(4096, 48000.0f);
    // Copied while the publisher is alive, because the same bytes are needed again after it is
    // gone.
    const auto bytes = publisher->AddressBytes();
    Publish(publisher.get());
    ASSERT_TRUE(scope.IsConnected());
    // The rate comes from the publisher, here 48000 instead of the 44100 used in the other tests.
    EXPECT_EQ(scope.GetSampleRate(), 48000.0f);
    publisher.reset();
    // The first refresh after the publisher's end must notice it, disconnect and stop the refresh
    // timer.
    Tick(scope);
    EXPECT_FALSE(scope.IsConnected()) << "the publisher went away";
    EXPECT_FALSE(scope.isTimerRunning());
    // These bytes did connect a moment ago. What counts is whether a live publisher owns the
    // address now, not whether it was ever valid.
    mBuilder.SetData(2, kSource, bytes.data(), bytes.size());
    EXPECT_FALSE(scope.IsConnected()) << "its old address is not followed";
}

TEST_F(OscilloscopeTest, TheInitTimerConnectsASourceAlreadyInTheParameter)
{
    Oscilloscope& scope = MakeScope();
    ASSERT_FALSE(scope.IsConnected());
    // Stored without telling the scope, as a state restored before the scope existed.
    SampleSourcePublisher publisher(4096, 44100.0f);
    const auto bytes = publisher.AddressBytes();
    // Written straight into the stored bytes, so no change is announced and only the polling of
    // the init timer can find the source.
    mBuilder.Find(kSource)->mData.assign(bytes.begin(), bytes.end());
    // Runs the real message loop, since the timer fires only there, for at most 2 seconds. Once
    // connected, the init timer has to stop as well.
    EXPECT_TRUE(RunDispatchLoopUntil([&] { return scope.IsConnected(); }, 2000));
    EXPECT_TRUE(RunDispatchLoopUntil([&] { return !scope.IsInitTimerRunning(); }, 2000));
}

TEST_F(OscilloscopeTest, SoftwarePaintingDrawsTheTraceAndItsTexts)
{
    Oscilloscope& scope = MakeScope("zoom=\"0.5\" bg-color=\"ff101418\"", 320);
    EXPECT_FLOAT_EQ(scope.GetZoom(), 0.5f);
    SampleSourcePublisher publisher(16384, 44100.0f);
    SetFrequencies({100.0f});
    Publish(&publisher);
    const std::vector<float> sine = Sine(4000, 100.0f, 44100.0f, 0.0f, 1.0f);
    publisher.Push(sine.data(), sine.size());
    // Two refreshes, because the first one's 882 samples fall short of the 886 that a trace needs.
    Tick(scope);
    Tick(scope);
    const juce::Image image = Snapshot(scope);
    WriteSnapshot(image, "oscilloscope_trace");
    const juce::Colour trace(0xFF21DD98);
    // Zoom 0.5: a quarter period on (x = 80) the trace is a quarter height above the middle.
    bool found = false;
    // With amplitude 1 and zoom 0.5 the peak is at 50 - 0.5 * 50 = 25. A few rows around it are
    // searched instead of one exact pixel.
    for (int y = 20; y < 30; ++y)
        found = found || Near(image.getPixelAt(80, y), trace, 40);
    EXPECT_TRUE(found);
    // Row 5 lies well above the zoomed peak; without the zoom the peak would reach the top edge.
    EXPECT_FALSE(Near(image.getPixelAt(80, 5), trace, 40));
    // Column 240 is three quarters of the 320, where the sine is at its lowest and the trace near
    // row 75.
    EXPECT_FALSE(Near(image.getPixelAt(240, 25), trace, 40)) << "below the middle three quarters on";
}

TEST_F(OscilloscopeTest, TheOpenGLScopePaintsOnlyItsBaseInSoftware)
{
    OpenGLOscilloscope& scope = MakeScope<OpenGLOscilloscope>();
    EXPECT_TRUE(scope.IsOpenGLRendered());
    const juce::Image image = Snapshot(scope);
    // Samples every seventh pixel in both directions; each one must be fully transparent.
    for (int x = 0; x < image.getWidth(); x += 7)
        for (int y = 0; y < image.getHeight(); y += 7)
            ASSERT_EQ(image.getPixelAt(x, y).getAlpha(), 0);

    // Narrow scopes still group the glow one column at a time.
    OpenGLOscilloscope::Trace narrow{std::vector<float>(10, 0.5f), 1.0f, 10, 40};
    const auto bands = OpenGLOscilloscope::MakeBands(narrow, 1.5f);
    ASSERT_EQ(bands.size(), 6u);
    // A trace of 10 columns gives 10 edge points, one per column. Edge and centre must be equally
    // long, as the two lists are checked as pairs in both bands.
    EXPECT_EQ(bands[0].mEdge.size(), 10u);
    EXPECT_EQ(bands[0].mEdge.size(), bands[0].mCentre.size());
    EXPECT_EQ(bands[4].mEdge.size(), bands[4].mCentre.size());
}

TEST_F(OscilloscopeTest, ElementErrors)
{
    // A continuous parameter put in the place of the frequencies. The source before it is a proper
    // data parameter, so the refusal can only concern the second one.
    mBuilder.AddContinuous(104, "Scope_Plain", 0.0f);
    const std::string message = MakeError(
        [](UI::XmlNode* node, const std::string& name, UI::UIBuilder& builder) -> UI::SmartComponent* {
            return Oscilloscope::Create(node, name, builder);
        },
        R"(<oscilloscope x="0" y="0" w="50" h="50"><multiple_params param="Scope_Source"/>)"
        R"(<multiple_params param="Scope_Plain"/></oscilloscope>)");
    EXPECT_EQ(message, "[Oscilloscope] Paremeter used for frequencies data is not a data.");
}

} // namespace
