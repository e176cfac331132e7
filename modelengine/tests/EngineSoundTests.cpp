// What the engines play: pitch from the tuning and the bend, release and
// sustain, voice stealing, silence after Stop, and bounded output at every
// rate with everything at full scale.
#include "EngineFixture.h"
#include "ToneMeasure.h"

#include <algorithm>

using namespace Norvane;
using namespace Norvane::Test;

namespace {

struct SoundCase {
    const FlavourCase* mFlavour;
    int32_t mTuning; // -1: the reed has none
    int32_t mBend;
    int32_t mSustain;
    int32_t mVoices;
    int32_t mHammerNoise;
    int32_t mWahOn, mWahPedal;
};

const SoundCase kSoundCases[] = {
    {&kTineCase, 10, 7, 0, 41, 27, 17, 18},
    {&kReedCase, -1, 4, 0, 34, 22, 14, 15},
    {&kClavichordCase, 10, 7, 0, 44, 27, 17, 18},
};

class EverySound : public ::testing::TestWithParam<SoundCase> {};

std::string SoundName(const ::testing::TestParamInfo<SoundCase>& info)
{
    return info.param.mFlavour->mLabel;
}

// Renders seconds of audio in 32-frame blocks; the left and right channels.
struct Take {
    std::vector<float> mLeft, mRight;
};

Take RenderSeconds(const EngineLibrary& engine, void* handle, double seconds, int32_t rate, int32_t block = 32)
{
    Take take;
    const size_t frames = size_t(seconds * rate);
    take.mLeft.resize(frames);
    take.mRight.resize(frames);
    for (size_t done = 0; done < frames; done += size_t(block)) {
        const int32_t n = int32_t(std::min<size_t>(size_t(block), frames - done));
        EXPECT_EQ(Render(engine, handle, take.mLeft.data() + done, take.mRight.data() + done, n), 0);
    }
    return take;
}

double Rms(const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    to = std::min(to, x.size());
    for (size_t i = from; i < to; ++i)
        sum += double(x[i]) * x[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

double Pitch(const std::vector<float>& x, size_t from, size_t n, double rate, double around)
{
    const float* at = x.data() + from;
    return StrongestFrequency([&](double f) { return HannMagnitude(at, n, rate, f); }, around, 80.0, 1.002, 40);
}

} // namespace

TEST_P(EverySound, PlaysInTuneAndFollowsTheTuningAndTheBend)
{
    const SoundCase& c = GetParam();
    const int32_t rate = 48000;
    struct Step {
        const char* mLabel;
        float mTuning;
        float mBendCents;
        double mExpected;
    };
    const Step steps[] = {
        {"A4 at 440 Hz", 440.0f, 0.0f, 440.0},
        {"tuning 466.16 Hz", 466.16f, 0.0f, c.mTuning >= 0 ? 466.16 : 440.0},
        {"bend of 100 cents", 440.0f, 100.0f, 466.16},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.mLabel);
        ScopedInstance instance(*c.mFlavour, rate);
        const EngineLibrary& engine = instance.mEngine;
        if (c.mTuning >= 0)
            Set(engine, instance.mHandle, c.mTuning, step.mTuning);
        else
            Set(engine, instance.mHandle, 10, step.mTuning); // the reed's index 10 is no tuning
        Set(engine, instance.mHandle, c.mBend, step.mBendCents);
        ASSERT_EQ(Note(engine, instance.mHandle, true, 69, 1.0f), 0);
        const Take take = RenderSeconds(engine, instance.mHandle, 1.2, rate);
        const double left = Pitch(take.mLeft, 4800, 48000, rate, step.mExpected);
        const double right = Pitch(take.mRight, 4800, 48000, rate, step.mExpected);
        EXPECT_NEAR(left, step.mExpected, 1.0);
        EXPECT_NEAR(right, step.mExpected, 1.0);
        EXPECT_GT(Rms(take.mLeft, 4800, 52800), 1e-3);
    }
}

TEST_P(EverySound, ReleaseDampsAndSustainHolds)
{
    const SoundCase& c = GetParam();
    const int32_t rate = 48000;
    double heldDrop = 0.0;
    for (bool sustain : {false, true}) {
        SCOPED_TRACE(sustain ? "with sustain" : "without sustain");
        ScopedInstance instance(*c.mFlavour, rate);
        const EngineLibrary& engine = instance.mEngine;
        Set(engine, instance.mHandle, c.mSustain, sustain ? 1.0f : 0.0f);
        Note(engine, instance.mHandle, true, 60, 0.9f);
        const Take before = RenderSeconds(engine, instance.mHandle, 0.3, rate);
        Note(engine, instance.mHandle, false, 60, 0.0f);
        const Take after = RenderSeconds(engine, instance.mHandle, 0.5, rate);
        const double level = Rms(before.mLeft, before.mLeft.size() - 2400, before.mLeft.size());
        const double tail = Rms(after.mLeft, after.mLeft.size() - 2400, after.mLeft.size());
        ASSERT_GT(level, 1e-3);
        const double drop = 20.0 * std::log10(level / std::max(tail, 1e-12));
        if (!sustain) {
            EXPECT_GE(drop, 40.0);
        } else {
            heldDrop = drop;
            EXPECT_LT(drop, 20.0);
            // Lifting the pedal releases the held note.
            Set(engine, instance.mHandle, c.mSustain, 0.0f);
            const Take lifted = RenderSeconds(engine, instance.mHandle, 0.5, rate);
            const double end = Rms(lifted.mLeft, lifted.mLeft.size() - 2400, lifted.mLeft.size());
            EXPECT_GE(20.0 * std::log10(level / std::max(end, 1e-12)), 40.0);
        }
    }
    EXPECT_LT(heldDrop, 20.0);
}

// Processors send velocity 0 with code 57 from the edges of their velocity
// curves: it releases the note like a note-off.
TEST_P(EverySound, VelocityZeroReleasesTheNote)
{
    const SoundCase& c = GetParam();
    ScopedInstance instance(*c.mFlavour, 48000);
    const EngineLibrary& engine = instance.mEngine;
    Note(engine, instance.mHandle, true, 64, 1.0f);
    const Take before = RenderSeconds(engine, instance.mHandle, 0.2, 48000);
    ASSERT_EQ(Note(engine, instance.mHandle, true, 64, 0.0f), 0);
    const Take after = RenderSeconds(engine, instance.mHandle, 0.5, 48000);
    const double level = Rms(before.mLeft, before.mLeft.size() - 2400, before.mLeft.size());
    const double tail = Rms(after.mLeft, after.mLeft.size() - 2400, after.mLeft.size());
    EXPECT_GE(20.0 * std::log10(level / std::max(tail, 1e-12)), 40.0);
}

TEST_P(EverySound, AFifthNoteOnFourVoicesTakesTheQuietestAndStopSilences)
{
    const SoundCase& c = GetParam();
    const int32_t rate = 48000;
    ScopedInstance instance(*c.mFlavour, rate);
    const EngineLibrary& engine = instance.mEngine;
    void* handle = instance.mHandle;
    Set(engine, handle, c.mVoices, 4.0f);
    // Four notes none of which is a harmonic of another; the third is the quietest.
    const int32_t notes[4] = {48, 53, 73, 62};
    const float velocities[4] = {0.9f, 0.9f, 0.15f, 0.9f};
    for (int i = 0; i < 4; ++i)
        Note(engine, handle, true, notes[i], velocities[i]);
    RenderSeconds(engine, handle, 0.1, rate);
    Note(engine, handle, true, 58, 0.9f);
    const Take take = RenderSeconds(engine, handle, 0.6, rate);
    auto strength = [&](int32_t note) {
        const double f = 440.0 * std::pow(2.0, (note - 69) / 12.0);
        return HannMagnitude(take.mLeft.data() + 4800, 19200, rate, f);
    };
    const double quiet = strength(73), fifth = strength(58);
    EXPECT_GT(fifth, 0.0);
    for (int32_t note : {48, 53, 62})
        EXPECT_GT(strength(note), 20.0 * quiet) << note;
    EXPECT_GT(fifth, 20.0 * quiet);

    engine.Send(kVleStop, handle, nullptr);
    const Take silent = RenderSeconds(engine, handle, 0.05, rate);
    for (size_t i = 0; i < silent.mLeft.size(); ++i)
        ASSERT_TRUE(silent.mLeft[i] == 0.0f && silent.mRight[i] == 0.0f) << i;
}

TEST_P(EverySound, FullScaleStaysFiniteAndBoundedAtEveryRate)
{
    const SoundCase& c = GetParam();
    for (int32_t rate : {11025, 44100, 96000, 192000}) {
        for (float pedal : {0.0f, 1.0f}) {
            SCOPED_TRACE(std::to_string(rate) + (pedal > 0.5f ? " pedal up" : " pedal down"));
            ScopedInstance instance(*c.mFlavour, rate);
            const EngineLibrary& engine = instance.mEngine;
            void* handle = instance.mHandle;
            Set(engine, handle, c.mVoices, 256.0f);
            Set(engine, handle, c.mHammerNoise, 3.0f);
            Set(engine, handle, c.mWahOn, 1.0f);
            Set(engine, handle, c.mWahPedal, pedal);
            Set(engine, handle, c.mSustain, 1.0f);
            if (c.mFlavour == &kClavichordCase)
                Set(engine, handle, 40, 1.0f); // reverb
            for (int32_t i = 0; i < 256; ++i)
                Note(engine, handle, true, i % 128, 1.0f);
            const Take take = RenderSeconds(engine, handle, 0.25, rate, 2048);
            float peak = 0.0f;
            for (size_t i = 0; i < take.mLeft.size(); ++i) {
                ASSERT_TRUE(std::isfinite(take.mLeft[i]) && std::isfinite(take.mRight[i])) << i;
                peak = std::max({peak, std::fabs(take.mLeft[i]), std::fabs(take.mRight[i])});
            }
            EXPECT_LT(peak, 64.0f);
            EXPECT_GT(peak, 1e-3f);
        }
    }
}

// The kernels update the rate index on the audio thread while notes sound.
TEST_P(EverySound, ARateChangeWhileNotesSoundRetunes)
{
    const SoundCase& c = GetParam();
    ScopedInstance instance(*c.mFlavour, 48000);
    const EngineLibrary& engine = instance.mEngine;
    void* handle = instance.mHandle;
    Note(engine, handle, true, 69, 1.0f);
    RenderSeconds(engine, handle, 0.1, 48000);
    ASSERT_EQ(Set(engine, handle, c.mFlavour->mRateIndex, 96000.0f), 0);
    const Take take = RenderSeconds(engine, handle, 1.0, 96000);
    for (float v : take.mLeft)
        ASSERT_TRUE(std::isfinite(v));
    EXPECT_NEAR(Pitch(take.mLeft, 9600, 76800, 96000, 440.0), 440.0, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Flavours, EverySound, ::testing::ValuesIn(kSoundCases), SoundName);

// The clavichord's own controls: the mute shortens the decay, the reverb
// leaves a tail after the strings are damped, the two mics hear different
// tones, and the wah pedal moves the tone's balance.
TEST(ClavichordSound, MuteReverbMicsAndWahChangeTheSound)
{
    const int32_t rate = 48000;
    auto play = [&](const std::vector<std::pair<int32_t, float>>& settings, double holdSeconds, double afterSeconds) {
        ScopedInstance instance(kClavichordCase, rate);
        for (const auto& [index, value] : settings)
            Set(instance.mEngine, instance.mHandle, index, value);
        Note(instance.mEngine, instance.mHandle, true, 57, 0.9f);
        Take take = RenderSeconds(instance.mEngine, instance.mHandle, holdSeconds, rate);
        Note(instance.mEngine, instance.mHandle, false, 57, 0.0f);
        const Take after = RenderSeconds(instance.mEngine, instance.mHandle, afterSeconds, rate);
        take.mLeft.insert(take.mLeft.end(), after.mLeft.begin(), after.mLeft.end());
        take.mRight.insert(take.mRight.end(), after.mRight.begin(), after.mRight.end());
        return take;
    };
    auto db = [](double a, double b) { return 20.0 * std::log10(std::max(a, 1e-12) / std::max(b, 1e-12)); };

    const Take open = play({}, 1.0, 0.01), muted = play({{22, 1.0f}}, 1.0, 0.01);
    EXPECT_GT(db(Rms(open.mLeft, 43200, 48000), Rms(muted.mLeft, 43200, 48000)), 10.0);

    const Take dry = play({}, 0.2, 0.4), wet = play({{40, 1.0f}}, 0.2, 0.4);
    const size_t tail = size_t(0.35 * rate);
    EXPECT_GT(db(Rms(wet.mLeft, tail, tail + 4800), Rms(dry.mLeft, tail, tail + 4800)), 20.0);

    // Harmonic balance: the second to fifth harmonics against the fundamental.
    auto balance = [&](const Take& take) {
        const double f = 220.0;
        const float* at = take.mLeft.data() + 2400;
        const double fundamental = HannMagnitude(at, 9600, rate, f);
        double upper = 0.0;
        for (int h = 2; h <= 5; ++h)
            upper += HannMagnitude(at, 9600, rate, f * h);
        return db(upper, fundamental);
    };
    const Take micA = play({{31, 1.0f}, {30, 0.0f}}, 0.3, 0.01), micC = play({{31, 0.0f}, {30, 1.0f}}, 0.3, 0.01);
    EXPECT_GT(std::fabs(balance(micA) - balance(micC)), 3.0);
    // The pedal moves the resonance from near the second harmonic to near the fourteenth.
    auto highOverLow = [&](const Take& take) {
        const float* at = take.mLeft.data() + 2400;
        return db(HannMagnitude(at, 9600, rate, 220.0 * 14), HannMagnitude(at, 9600, rate, 220.0 * 2));
    };
    const Take heel = play({{17, 1.0f}, {18, 0.0f}}, 0.3, 0.01), toe = play({{17, 1.0f}, {18, 1.0f}}, 0.3, 0.01);
    EXPECT_GT(highOverLow(toe) - highOverLow(heel), 12.0);
}

namespace {

// Seconds from the loudest 5 ms window to the first window 40 dB below it.
double FallTime(const std::vector<float>& x, int32_t rate)
{
    const size_t w = size_t(rate / 200);
    std::vector<double> level;
    for (size_t i = 0; i + w <= x.size(); i += w)
        level.push_back(Rms(x, i, i + w));
    const size_t top = size_t(std::max_element(level.begin(), level.end()) - level.begin());
    for (size_t k = top; k < level.size(); ++k)
        if (level[k] < level[top] * 0.01)
            return double(k - top) * w / rate;
    return double(level.size() - top) * w / rate;
}

} // namespace

// The top of the keyboard sounds like the strings of its register: C6 and C7
// keep their fundamental in tune and fall 40 dB in no less than half a second
// (the loss of the string's interpolation and loop filter used to take C7
// down in 40 ms), their level and their attack stay in proportion to the
// middle of the keyboard.
TEST(ClavichordSound, TheTopOctaveSustainsInTune)
{
    const int32_t rate = 48000;
    struct Key {
        double mFall, mBody, mAttack, mPitch, mFrequency;
    };
    auto strike = [&](int note) {
        ScopedInstance instance(kClavichordCase, rate);
        Note(instance.mEngine, instance.mHandle, true, note, 100.0f / 127.0f);
        const Take take = RenderSeconds(instance.mEngine, instance.mHandle, 2.0, rate);
        const double f = 440.0 * std::exp2((note - 69) / 12.0);
        return Key{FallTime(take.mLeft, rate), Rms(take.mLeft, 2400, 12000), Rms(take.mLeft, 0, 96),
                   Pitch(take.mLeft, 4800, 16384, rate, f), f};
    };
    auto db = [](double a, double b) { return 20.0 * std::log10(a / b); };
    const Key middle = strike(60);
    for (int note : {84, 96}) {
        SCOPED_TRACE(note);
        const Key key = strike(note);
        EXPECT_GE(key.mFall, 0.5);
        EXPECT_NEAR(1200.0 * std::log2(key.mPitch / key.mFrequency), 0.0, 5.0);
        EXPECT_NEAR(db(key.mBody, middle.mBody), 0.0, 6.0);
        // The first 2 ms against the tone that follows, as in the middle.
        EXPECT_LT(db(key.mAttack, key.mBody) - db(middle.mAttack, middle.mBody), 6.0);
    }
}

// A key struck again at the same velocity sounds as it did: nothing of the
// strikes before it (the age of the voice seeded its pluck's noise, and the
// fundamental's level spanned 29 dB over twelve strikes) carries over.
TEST(ClavichordSound, RepeatedKeystrokesSoundAlike)
{
    const int32_t rate = 48000;
    ScopedInstance instance(kClavichordCase, rate);
    std::vector<double> levels, fundamentals;
    for (int k = 0; k < 12; ++k) {
        Note(instance.mEngine, instance.mHandle, true, 60, 100.0f / 127.0f);
        const Take take = RenderSeconds(instance.mEngine, instance.mHandle, 0.5, rate);
        Note(instance.mEngine, instance.mHandle, false, 60, 0.0f);
        RenderSeconds(instance.mEngine, instance.mHandle, 0.3, rate);
        levels.push_back(20.0 * std::log10(Rms(take.mLeft, 0, take.mLeft.size())));
        fundamentals.push_back(20.0 * std::log10(HannMagnitude(take.mLeft.data() + 2400, 9600, rate, 261.63)));
    }
    auto range = [](const std::vector<double>& v) {
        return *std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end());
    };
    EXPECT_LT(range(levels), 0.5);
    EXPECT_LT(range(fundamentals), 0.5);
}

// A string plucked at any rate sounds as at 48 kHz: the same level while held
// and the same harmonics, open and muted.
TEST(ClavichordSound, APluckSoundsAlikeAtEveryRate)
{
    struct Heard {
        double level;
        double harmonic[6];
    };
    auto hear = [](int32_t rate, float mute) {
        ScopedInstance instance(kClavichordCase, rate);
        Set(instance.mEngine, instance.mHandle, 22, mute);
        Note(instance.mEngine, instance.mHandle, true, 57, 0.8f);
        const Take take = RenderSeconds(instance.mEngine, instance.mHandle, 1.0, rate);
        Heard heard{};
        const size_t from = size_t(0.3 * rate), n = size_t(0.4 * rate);
        heard.level = 20.0 * std::log10(Rms(take.mLeft, from, from + n));
        for (int h = 0; h < 6; ++h)
            heard.harmonic[h] =
                20.0 *
                std::log10(HannMagnitude(take.mLeft.data() + from, n, rate, 220.0 * (h + 1)) / double(n) + 1e-12);
        return heard;
    };
    for (float mute : {0.0f, 0.6f}) {
        const Heard reference = hear(48000, mute);
        for (int32_t rate : {44100, 96000, 192000}) {
            const Heard heard = hear(rate, mute);
            EXPECT_NEAR(heard.level, reference.level, 1.0) << rate << " Hz, mute " << mute;
            for (int h = 0; h < 6; ++h)
                EXPECT_NEAR(heard.harmonic[h], reference.harmonic[h], 2.0)
                    << rate << " Hz, mute " << mute << ", harmonic " << h + 1;
        }
    }
}

// The sostenuto pedal (index 2) holds what rings as it goes down, and only
// that, until it rises; the soft pedal (index 1) softens the notes struck
// under it.
TEST(ClavichordSound, SostenutoHoldsWhatRingsAsItGoesDownAndSoftPedalSoftens)
{
    const int32_t rate = 48000;
    constexpr int32_t kSostenuto = 2, kSoft = 1, kSustain = 0;
    auto db = [](double a, double b) { return 20.0 * std::log10(std::max(a, 1e-12) / std::max(b, 1e-12)); };
    auto tailOf = [](const Take& t) { return Rms(t.mLeft, t.mLeft.size() - 2400, t.mLeft.size()); };
    struct Case {
        const char* mLabel;
        bool mSustainFirst;  // the sustain pedal holds the note when the sostenuto goes down
        bool mKeyBeforePedal; // the key is down when the sostenuto goes down
        bool mHolds;
    };
    const Case cases[] = {
        {"key down as the pedal goes down", false, true, true},
        {"key struck after the pedal", false, false, false},
        {"note held by the sustain pedal", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mLabel);
        ScopedInstance instance(kClavichordCase, rate);
        const EngineLibrary& engine = instance.mEngine;
        void* h = instance.mHandle;
        if (c.mSustainFirst) {
            Set(engine, h, kSustain, 1.0f);
            Note(engine, h, true, 60, 0.9f);
            RenderSeconds(engine, h, 0.1, rate);
            Note(engine, h, false, 60, 0.0f);
        } else if (c.mKeyBeforePedal) {
            Note(engine, h, true, 60, 0.9f);
        }
        Set(engine, h, kSostenuto, 1.0f);
        Set(engine, h, kSustain, 0.0f);
        if (!c.mSustainFirst && !c.mKeyBeforePedal)
            Note(engine, h, true, 60, 0.9f);
        const double level = tailOf(RenderSeconds(engine, h, 0.3, rate));
        ASSERT_GT(level, 1e-3);
        Note(engine, h, false, 60, 0.0f);
        const double after = tailOf(RenderSeconds(engine, h, 0.5, rate));
        if (c.mHolds) {
            EXPECT_LT(db(level, after), 20.0) << "the sostenuto does not hold the note";
            Set(engine, h, kSostenuto, 0.0f);
            EXPECT_GE(db(level, tailOf(RenderSeconds(engine, h, 0.5, rate))), 40.0) << "the note outlives the pedal";
        } else {
            EXPECT_GE(db(level, after), 40.0) << "the sostenuto holds a note struck after it";
        }
    }

    // The soft pedal: a note struck under it is about 6 dB softer; one struck
    // before it goes down is not touched.
    auto strike = [&](bool softBefore, bool softAfter) {
        ScopedInstance instance(kClavichordCase, rate);
        Set(instance.mEngine, instance.mHandle, kSoft, softBefore ? 1.0f : 0.0f);
        Note(instance.mEngine, instance.mHandle, true, 57, 0.8f);
        Set(instance.mEngine, instance.mHandle, kSoft, softAfter ? 1.0f : 0.0f);
        const Take t = RenderSeconds(instance.mEngine, instance.mHandle, 0.5, rate);
        return Rms(t.mLeft, 4800, 24000);
    };
    const double plain = strike(false, false);
    EXPECT_NEAR(db(plain, strike(true, true)), 6.0, 2.5);
    EXPECT_NEAR(db(plain, strike(false, true)), 0.0, 0.1);
}
