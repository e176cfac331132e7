// Counts heap allocations of the current thread to show that a suppressed log
// record allocates nothing.
#include "CLog.h"
#include "LogTestSupport.h"
#include "RealTimeGuard.h"

#include <gtest/gtest.h>

using Norvane::Test::AllocationsOf;

TEST(LogAllocation, SuppressedRecordsAllocateNothing)
{
    CLog log;
    LogTestSupport::RecordingView view;
    log.SetOutput(&view);
    const std::string known = "audio_engine";
    const std::string longPart(40, 'x');
    log.IsLogged(known, kLogWarning);

    EXPECT_EQ(AllocationsOf([&] { log.Log(known, kLogDebug, "value ", 42, " gain ", 0.5, longPart); }), 0);
    EXPECT_EQ(AllocationsOf([&] { log.Log("audio_engine", kLogNotice, "literal category"); }), 0);
    // The first use of a category records it in the fixed table.
    EXPECT_EQ(AllocationsOf([&] { log.Log("a_brand_new_category_of_forty_characters", kLogInfo, "first"); }), 0);
    EXPECT_EQ(log.GetThresholds().count("a_brand_new_category_of_forty_characters"), 1u);

    CLog::GetInstance().IsLogged("process", kLogWarning);
    EXPECT_EQ(AllocationsOf([] { NV_LOG("process", kLogDebug, "block ", 512, " frames"); }), 0);
    EXPECT_EQ(AllocationsOf([] { NV_LOG_LOC("process", kLogInfo, "located ", 1.0f); }), 0);
    EXPECT_TRUE(view.lines.empty());

    // The counter does see the allocations of an accepted record.
    EXPECT_GT(AllocationsOf([&] { log.Log(known, kLogError, "accepted ", 1); }), 0);
    EXPECT_EQ(view.lines.size(), 1u);
    log.SetOutput(nullptr);
}
