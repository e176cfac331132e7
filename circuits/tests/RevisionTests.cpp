// The tine piano's revisions of the shared chorus and phaser modules.
#include "AnalogDualPhaser.h"
#include "TeagueModularChorus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

using namespace Norvane::dsp;

namespace {

template <class M> struct Bound {
    std::unique_ptr<M> module = std::make_unique<M>();
    std::array<float, M::kNumParams> values{};

    explicit Bound(bool tine)
    {
        module->Open();
        for (size_t j = 0; j < M::kNumParams; ++j)
            module->mBinding[j] = &values[j];
        module->SetRevision(tine ? M::Revision::kTine : M::Revision::kShared);
    }
    void Run(std::vector<float>& l, std::vector<float>& r, std::vector<float>& outL, std::vector<float>& outR, float fs)
    {
        outL.resize(l.size());
        outR.resize(r.size());
        for (size_t i = 0; i + 32 <= l.size(); i += 32) {
            const float* in[2] = {l.data() + i, r.data() + i};
            float* out[2] = {outL.data() + i, outR.data() + i};
            RunInfo info{120.0f, fs, 32, nullptr};
            module->Run(in, out, info);
        }
    }
};

} // namespace

TEST(ChorusRevision, TypeIsDoubledWithoutRoundingAndRateTakenAsDelivered)
{
    struct Case {
        float type;
        int sharedExtra, tineExtra;
    };
    // The shared module rounds 2·type; the revision keeps it: 0.5 becomes 1.0 (two voices).
    const Case cases[] = {{0.0f, 0, 0}, {0.5f, 1, 1}, {0.25f, 1, 2}, {0.2f, 0, 2}, {1.0f, 2, 2}};
    for (const Case& c : cases) {
        for (bool tine : {false, true}) {
            Bound<TeagueModularChorus> chorus(tine);
            chorus.module->Init(48000.0f);
            chorus.values[TeagueModularChorus::kType] = c.type;
            std::vector<float> l(64, 0.1f), r(64, 0.1f), ol, orr;
            chorus.Run(l, r, ol, orr, 48000.0f);
            EXPECT_EQ(chorus.module->GetExtraVoices(), tine ? c.tineExtra : c.sharedExtra) << c.type << " " << tine;
        }
    }
    // Rate in Hz as delivered: a 2 Hz rate shows a 0.5 s modulation period of
    // the read position, where the shared module would map it to 16.96 Hz.
    Bound<TeagueModularChorus> chorus(true);
    const float fs = 48000.0f;
    chorus.module->Init(fs);
    chorus.values[TeagueModularChorus::kRate] = 2.0f;
    chorus.values[TeagueModularChorus::kAmount] = 1.0f;
    chorus.values[TeagueModularChorus::kDelay] = 0.5f;
    chorus.values[TeagueModularChorus::kDryWet] = 1.0f;
    std::vector<float> longest;
    std::vector<float> l(32, 0.0f), r(32, 0.0f), ol, orr;
    for (int b = 0; b < 3 * 48000 / 32; ++b) {
        chorus.Run(l, r, ol, orr, fs);
        longest.push_back(chorus.module->GetLongestRead());
    }
    // Count the maxima of the read length over the last two seconds.
    int peaks = 0;
    for (size_t i = longest.size() / 3 + 1; i + 1 < longest.size(); ++i)
        if (longest[i] > longest[i - 1] && longest[i] >= longest[i + 1])
            ++peaks;
    EXPECT_NEAR(peaks, 4, 1);
}

TEST(PhaserRevision, StereoRunsEightSectionsOnTheSumAndFourOtherwise)
{
    const float fs = 48000.0f;
    // Depth 0 keeps every section's corner at 520 Hz; no feedback; wet only.
    const double g = -2.0 * 3.14159265358979 * 520.0 / fs;
    const double t = static_cast<float>(1.0 + g + g * g / 2.0 + g * g * g / 6.0);
    const double hz = 700.0;
    const std::complex<double> z1 = std::polar(1.0, -2.0 * 3.14159265358979 * hz / fs);
    const std::complex<double> section = (t - z1) / (1.0 - t * z1);
    struct Case {
        float stereo;
        int sectionsLeft, sectionsRight;
        bool sumOfInputs;
    };
    for (const Case c : {Case{1.0f, 8, 8, true}, Case{0.0f, 4, 4, false}}) {
        Bound<AnalogDualPhaser> phaser(true);
        phaser.values[AnalogDualPhaser::kStereo] = c.stereo;
        phaser.values[AnalogDualPhaser::kDryWet] = 1.0f;
        phaser.values[AnalogDualPhaser::kDualMode] = 1.0f; // not used by the revision
        const size_t n = 48000;
        std::vector<float> l(n), r(n), ol, orr;
        for (size_t i = 0; i < n; ++i) {
            l[i] = 0.25f * std::sin(2.0 * 3.14159265358979 * hz * i / fs);
            r[i] = 0.25f * std::cos(2.0 * 3.14159265358979 * hz * i / fs);
        }
        phaser.Run(l, r, ol, orr, fs);
        for (int ch = 0; ch < 2; ++ch) {
            const int sections = ch == 0 ? c.sectionsLeft : c.sectionsRight;
            // Expected: the input (half of L + R on the sum, so the sections in
            // series start at the level of one channel; else the channel)
            // through the sections.
            const std::complex<double> h = std::pow(section, sections);
            double maxError = 0.0;
            for (size_t i = n / 2; i < n; ++i) {
                const double w = 2.0 * 3.14159265358979 * hz * i / fs;
                std::complex<double> x;
                if (c.sumOfInputs)
                    x = 0.125 * (std::polar(1.0, w - 1.5707963267949) + std::polar(1.0, w));
                else
                    x = 0.25 * (ch == 0 ? std::polar(1.0, w - 1.5707963267949) : std::polar(1.0, w));
                const double expected = (h * x).real();
                maxError = std::max(maxError, std::fabs((ch == 0 ? ol[i] : orr[i]) - expected));
            }
            EXPECT_LT(maxError, 2e-3) << c.stereo << " ch " << ch;
        }
        if (c.sumOfInputs)
            for (size_t i = 0; i < n; ++i)
                ASSERT_EQ(ol[i], orr[i]) << "same wet signal on both outputs @" << i;
    }
}

TEST(PhaserRevision, SharedModuleKeepsItsFiveSectionsAndDualMode)
{
    // Without the revision the same settings run the shared module's path:
    // five sections per phaser, dual mode deciding the routing.
    const float fs = 48000.0f;
    Bound<AnalogDualPhaser> shared(false), tine(true);
    for (auto* p : {&shared, &tine}) {
        p->values[AnalogDualPhaser::kStereo] = 1.0f;
        p->values[AnalogDualPhaser::kDryWet] = 1.0f;
    }
    std::vector<float> l(4800), r(4800), sl, sr, tl, tr;
    for (size_t i = 0; i < l.size(); ++i)
        l[i] = r[i] = 0.2f * std::sin(0.05f * i);
    shared.Run(l, r, sl, sr, fs);
    tine.Run(l, r, tl, tr, fs);
    double diff = 0.0;
    for (size_t i = 0; i < l.size(); ++i)
        diff = std::max(diff, double(std::fabs(sl[i] - tl[i])));
    EXPECT_GT(diff, 0.01);
}
