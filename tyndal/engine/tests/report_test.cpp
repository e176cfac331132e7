// Change reporting: one group per call in the stated order, groups larger
// than the 100 entries of the arrays carried over to the next call, and the
// call that finds nothing clearing the flag.
#include "CTyndalWorker.h"
#include "TyndalParamTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace Tyndal;

namespace {

// The worker is built on a raw pointer to the block, so the block is declared first: members are
// constructed in order and destroyed in reverse, which keeps the block alive for the worker's
// whole life.
struct Engine {
    std::unique_ptr<TyndalOverallBlock> block = std::make_unique<TyndalOverallBlock>();
    std::unique_ptr<CTyndalWorker> e = std::make_unique<CTyndalWorker>(block.get());

    // Asks for the state twice: the call with a null buffer yields the size, and the second fills
    // a string of that size.
    std::string State()
    {
        int size = 0;
        e->GetState(0, nullptr, &size);
        std::string s(static_cast<size_t>(size), '\0');
        e->GetState(0, s.data(), &size);
        return s;
    }
};

// rows[i] and values[i] belong together. Both are copies, so a report stays readable after later
// calls into the engine.
struct Report {
    std::vector<int> rows;
    std::vector<float> values;
};

// Every call until one finds nothing.
std::vector<Report> Collect(CTyndalWorker& e)
{
    std::vector<Report> calls;
    // The cap ends the loop if the engine goes on reporting for ever; the test then fails on its
    // checks instead of hanging.
    for (int guard = 0; guard < 100; ++guard) {
        int* ids = nullptr;
        float* values = nullptr;
        const int n = e.GetChangedParameters(&ids, &values);
        EXPECT_LE(n, 100);
        // The closing empty call is not stored, so the size of the result counts reporting calls
        // alone.
        if (n <= 0)
            break;
        EXPECT_TRUE(e.paramsChanged) << "a call that reports leaves the flag set";
        calls.push_back({std::vector<int>(ids, ids + n), std::vector<float>(values, values + n)});
    }
    EXPECT_FALSE(e.paramsChanged) << "the call that finds nothing clears it";
    return calls;
}

} // namespace

TEST(Report, ALoadIsReportedGroupByGroupAndALargePartialOverSeveralCalls)
{
    Engine a;
    TyndalTimbre& t = a.e->timbre();
    // Partial 4: every value and every harmonic of frame 0 changed (61 + 96 rows).
    TyndalPartial& p = t.partials[3];
    // Choosing between two values makes every entry change, whatever its default: 0.25 becomes 0.5
    // and anything else becomes 0.25.
    for (int i = 0; i < kPartialValues; ++i)
        StoreValue(p.values[i], p.values[i] == 0.25f ? 0.5f : 0.25f);
    for (int h = 0; h < kHarmonics; ++h) {
        StoreValue(p.frames[0].carrierCoefficients[h], 0.3f);
        StoreValue(p.frames[0].carrierPhases[h], 0.2f);
        StoreValue(p.frames[0].modulatorCoefficients[h], 0.3f);
        StoreValue(p.frames[0].modulatorPhases[h], 0.2f);
    }
    StoreValue(t.partials[6].values[2], 1.0f); // partial 7 muted
    StoreValue(t.values[0], 0.3f);             // timbre volume
    StoreValue(t.modulators[2].curve, 0.0f);
    const std::string text = a.State();

    Engine b;
    const int volumeRow = b.e->FindParameter("TimbreVolume");
    b.e->GetParameterValue(volumeRow); // the processor has read the row
    int* ids = nullptr;
    float* values = nullptr;
    // Drains what a new engine has pending, so that the calls collected below stem from the load.
    while (b.e->GetChangedParameters(&ids, &values) > 0) {
    }
    ASSERT_TRUE(b.e->SetState(0, text.data(), static_cast<int>(text.size())));
    const std::vector<Report> calls = Collect(*b.e);
    // Five is one call for the timbre mirror, two for partial 4, one for partial 7 and one for the
    // modulator. It is an ASSERT because calls[0] and calls[1] are indexed below.
    ASSERT_GE(calls.size(), 5u);

    // The timbre mirror comes first.
    ASSERT_EQ(calls[0].rows, std::vector<int>{volumeRow});
    // Then the selected partial's mirror (partial 1 is unchanged: nothing),
    // partial 4 in two calls (100 + the rest), then partial 7, then the modulator.
    const Engine fresh;
    const TyndalPartial& loaded = b.e->timbre().partials[3];
    const TyndalPartial& plain = fresh.e->timbre().partials[3];
    // Counted against a fresh engine, because a changed value has a row to report only where the
    // loaded value differs from the default.
    size_t differing = 0;
    for (int i = 0; i < kPartialValues; ++i)
        differing += loaded.values[i] != plain.values[i];
    differing += 4 * kHarmonics;
    // With 100 rows or fewer a single call would do, and the check for a split would prove
    // nothing.
    ASSERT_GT(differing, 100u);
    const int first = b.e->FindParameter("PartialVolume 4");
    std::set<int> partial4;
    size_t c = 1;
    // Starts after the mirror's call and stops once the expected number of distinct rows is in,
    // leaving c on the call after partial 4. If all 61 values differ, 157 rows arrive as 100 and
    // 57, and c ends at 3.
    for (; c < calls.size() && partial4.size() < differing; ++c)
        for (int r : calls[c].rows)
            EXPECT_TRUE(partial4.insert(r).second) << "row " << r << " reported twice";
    EXPECT_EQ(c, 3u) << "more than 100 rows take two calls";
    EXPECT_EQ(calls[1].rows.size(), 100u);
    EXPECT_EQ(partial4.size(), differing);
    // The set is sorted, so its first and last rows are enough to show that no other partial's
    // rows were counted.
    EXPECT_GE(*partial4.begin(), first);
    EXPECT_LT(*partial4.rbegin(), first + kPartialBlockRows);
    EXPECT_TRUE(partial4.count(b.e->FindParameter("PartialMPhase_24 4")));
    ASSERT_LT(c, calls.size());
    EXPECT_EQ(calls[c].rows, std::vector<int>{b.e->FindParameter("PartialMute 7")});
    EXPECT_EQ(calls[c].values, std::vector<float>{1.0f});
    ASSERT_LT(c + 1, calls.size());
    EXPECT_EQ(calls[c + 1].rows, std::vector<int>{b.e->FindParameter("Modulator_3_Curve")});
}

TEST(Report, ALoadSendsItsNameAndFrameRecordsAsTexts)
{
    Engine a;
    TyndalTimbre& t = a.e->timbre();
    std::strcpy(t.name, "Bell");
    // Indexes here are zero-based, while row names count partials from 1 and frames from 0:
    // partials[1].frames[3] is "Partial 2 Frame 3".
    StoreValue(t.partials[1].frames[3].values[1], 0.4f);
    StoreValue(t.partials[1].frames[7].values[1], 0.4f);
    StoreValue(t.partials[5].frames[0].carrierCoefficients[2], 0.6f);
    const std::string text = a.State();
    Engine b;
    const char** none = nullptr;
    int* ids = nullptr;
    int* sizes = nullptr;
    while (b.e->GetChangedTexts(&ids, &none, &sizes) > 0) {
    }
    ASSERT_TRUE(b.e->SetState(0, text.data(), static_cast<int>(text.size())));
    ASSERT_TRUE(b.e->textsChanged);
    // The bytes are copied with their explicit size, since a frame record is binary and may
    // contain zeros that would end a C string.
    struct Text {
        int row;
        std::string bytes;
    };
    std::vector<std::vector<Text>> calls;
    for (int guard = 0; guard < 20; ++guard) {
        const char** data = nullptr;
        const int n = b.e->GetChangedTexts(&ids, &data, &sizes);
        if (n <= 0)
            break;
        std::vector<Text> call;
        for (int i = 0; i < n; ++i)
            call.push_back({ids[i], std::string(data[i], static_cast<size_t>(sizes[i]))});
        calls.push_back(call);
    }
    EXPECT_FALSE(b.e->textsChanged);
    ASSERT_EQ(calls.size(), 3u);
    // The name, then partial 2's two frames, then partial 6's frame 0.
    ASSERT_EQ(calls[0].size(), 1u);
    EXPECT_EQ(calls[0][0].row, kRowTimbreText);
    EXPECT_EQ(calls[0][0].bytes, "Bell");
    // Changed frames of one partial share a call, in ascending order; a different partial starts a
    // new one.
    ASSERT_EQ(calls[1].size(), 2u);
    EXPECT_EQ(calls[1][0].row, b.e->FindParameter("Partial 2 Frame 3"));
    EXPECT_EQ(calls[1][1].row, b.e->FindParameter("Partial 2 Frame 7"));
    EXPECT_EQ(calls[1][0].bytes.size(), sizeof(TyndalFrame));
    // Compared with the record b holds after the load, so the text must be a byte-for-byte image
    // of the live frame.
    EXPECT_EQ(std::memcmp(calls[1][0].bytes.data(), &b.e->timbre().partials[1].frames[3], sizeof(TyndalFrame)), 0);
    ASSERT_EQ(calls[2].size(), 1u);
    EXPECT_EQ(calls[2][0].row, b.e->FindParameter("Partial 6 Frame 0"));
}

// An edit through the selected partial's rows reaches the processor as that
// partial's own rows: a key-zone corner with the corners it pushes, and a
// slice's delay with the frame record that holds it.
TEST(Report, AnEditOfTheSelectedPartialIsReportedAsItsOwnRowsAndFrameRecord)
{
    Engine a;
    CTyndalWorker& e = *a.e;
    // The stored selection is the partial number over 12, so 3 / 12 = 0.25.
    e.SetParameterValue(e.FindParameter("PartialSelected"), 0.25f); // partial 3
    // The result is dropped: this clears the reports raised by the selection, so that the edit
    // below is seen alone.
    Collect(e);
    const char** data = nullptr;
    int* ids = nullptr;
    int* sizes = nullptr;
    while (e.GetChangedTexts(&ids, &data, &sizes) > 0) {
    }

    e.SetParameterValue(e.FindParameter("PartialKBDEnvStart"), 0.5f);
    std::set<int> rows;
    for (const Report& call : Collect(e))
        for (size_t i = 0; i < call.rows.size(); ++i)
            if (call.values[i] == 0.5f)
                rows.insert(call.rows[i]);
    for (const char* own : {"PartialKBDEnvStart 3", "PartialKBDEnvIn 3"})
        EXPECT_EQ(rows.count(e.FindParameter(own)), 1u) << own;
    // The partial selected by default must stay untouched by the edit.
    EXPECT_EQ(rows.count(e.FindParameter("PartialKBDEnvStart 1")), 0u);

    e.SetParameterValue(e.FindParameter("FrameDelay 2"), 0.4f);
    ASSERT_TRUE(e.textsChanged);
    const int n = e.GetChangedTexts(&ids, &data, &sizes);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(ids[0], e.FindParameter("Partial 3 Frame 2"));
    // Checked before the cast below, so that reading values[1] stays within the reported bytes.
    ASSERT_EQ(sizes[0], static_cast<int>(sizeof(TyndalFrame)));
    EXPECT_EQ(reinterpret_cast<const TyndalFrame*>(data[0])->values[1], 0.4f);
}
