// The compiled-in cabinet responses: lengths, peak, the twin-cabinet pairs
// and the telling rows of peak position and energy.
#include "amphead/CabinetResponses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Norvane::Brisant;

namespace {

struct Stats {
    int peakAt = 0;
    float peak = 0.0f;
    double energy = 0.0;
};

Stats Measure(const CabinetResponse& r)
{
    Stats s;
    for (int n = 0; n < r.length; ++n) {
        const float v = std::fabs(r.samples[n]);
        s.energy += double(r.samples[n]) * r.samples[n];
        if (v > s.peak) {
            s.peak = v;
            s.peakAt = n;
        }
    }
    return s;
}

} // namespace

TEST(CabinetResponses, LengthsPeaksAndPeakPositionRanges)
{
    for (int i = 0; i < kCabinetResponseCount; ++i) {
        SCOPED_TRACE(i);
        const CabinetResponse& base = kBaseRateResponses[i];
        const CabinetResponse& doubled = kDoubleRateResponses[i];
        EXPECT_EQ(base.length, i == 8 ? 370 : 371);
        EXPECT_EQ(doubled.length, 741);
        const Stats b = Measure(base), d = Measure(doubled);
        EXPECT_FLOAT_EQ(b.peak, 0.966f);
        EXPECT_FLOAT_EQ(d.peak, 0.966f);
        EXPECT_GE(b.peakAt, 13);
        EXPECT_LE(b.peakAt, 27);
        EXPECT_GE(d.peakAt, 27);
        EXPECT_LE(d.peakAt, 101);
        // A speaker response: nothing but the pulse comes near the peak, and
        // the ending is faded.
        for (const CabinetResponse* r : {&base, &doubled}) {
            const Stats s = Measure(*r);
            for (int n = 0; n < r->length; ++n) {
                if (n != s.peakAt) {
                    EXPECT_LT(std::fabs(r->samples[n]), 0.95f * 0.966f);
                }
            }
            EXPECT_LT(std::fabs(r->samples[r->length - 1]), 0.01f);
            EXPECT_TRUE(std::all_of(r->samples, r->samples + r->length, [](float v) { return std::isfinite(v); }));
        }
    }
}

TEST(CabinetResponses, TellingRowsOfPeakPositionAndEnergy)
{
    struct Row {
        int index, basePeak;
        double baseEnergy;
        int doublePeak;
        double doubleEnergy;
    };
    const Row rows[] = {
        {0, 27, 10.35, 54, 20.49},  {3, 13, 6.24, 27, 12.09},  {5, 22, 12.40, 43, 24.88},
        {12, 24, 6.15, 101, 17.61}, {15, 16, 5.71, 51, 12.69},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        const Stats b = Measure(kBaseRateResponses[row.index]);
        const Stats d = Measure(kDoubleRateResponses[row.index]);
        EXPECT_EQ(b.peakAt, row.basePeak);
        EXPECT_NEAR(b.energy, row.baseEnergy, 0.005);
        EXPECT_EQ(d.peakAt, row.doublePeak);
        EXPECT_NEAR(d.energy, row.doubleEnergy, 0.005);
        // The quadruple-rate response: the double-rate one at twice its samples.
        const Stats q = Measure(kQuadRateResponses[row.index]);
        EXPECT_EQ(kQuadRateResponses[row.index].length, 1482);
        EXPECT_FLOAT_EQ(q.peak, 0.966f);
        EXPECT_EQ(q.peakAt, 2 * row.doublePeak);
        EXPECT_NEAR(q.energy, 2.0 * row.doubleEnergy, 0.01);
    }
}

// Responses 4/8, 6/10 and 7/11 are the twin cabinet's: within 0.02 of each
// other sample by sample (over the shorter length), energies within 1 %.
TEST(CabinetResponses, TwinCabinetPairsAreNearIdentical)
{
    const int pairs[][2] = {{4, 8}, {6, 10}, {7, 11}};
    for (const CabinetResponse* set : {kBaseRateResponses, kDoubleRateResponses}) {
        for (const auto& p : pairs) {
            SCOPED_TRACE(testing::Message() << p[0] << "/" << p[1]);
            const CabinetResponse& a = set[p[0]];
            const CabinetResponse& b = set[p[1]];
            const int n = std::min(a.length, b.length);
            float worst = 0.0f;
            for (int k = 0; k < n; ++k)
                worst = std::max(worst, std::fabs(a.samples[k] - b.samples[k]));
            EXPECT_LT(worst, 0.02f);
            EXPECT_GT(worst, 0.0f); // near, not the same table twice
            EXPECT_NEAR(Measure(a).energy / Measure(b).energy, 1.0, 0.01);
            EXPECT_EQ(Measure(a).peakAt, Measure(b).peakAt);
        }
        // An unpaired neighbour is far from either.
        float apart = 0.0f;
        for (int k = 0; k < 370; ++k)
            apart = std::max(apart, std::fabs(set[4].samples[k] - set[5].samples[k]));
        EXPECT_GT(apart, 0.2f);
    }
}
