// Cost of a log call: a suppressed record (the case of every real-time call
// site) and an accepted one written to a view that does nothing, each set
// against a reference measured in the same run.
#include "CLog.h"

#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <sstream>
#include <string>

namespace {

class NoopView : public CLog::Output {
  public:
    void Write(const std::string& line) override { benchmark::DoNotOptimize(line.data()); }
};

CLog& BenchLogger()
{
    static CLog log;
    static NoopView view;
    static bool ready = [] {
        log.SetOutput(&view);
        log.IsLogged("audio_engine", kLogWarning);
        return true;
    }();
    (void)ready;
    return log;
}

void BM_ReferenceEmptyLoop(benchmark::State& state)
{
    int value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(value);
        ++value;
    }
}
BENCHMARK(BM_ReferenceEmptyLoop);

void BM_ReferenceStringStream(benchmark::State& state)
{
    int value = 0;
    for (auto _ : state) {
        std::ostringstream stream;
        stream << "value " << value++ << " gain " << 0.5;
        std::string text = stream.str();
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_ReferenceStringStream);

void BM_SuppressedRecord(benchmark::State& state)
{
    CLog& log = BenchLogger();
    int value = 0;
    for (auto _ : state)
        log.Log("audio_engine", kLogDebug, "value ", value++, " gain ", 0.5);
}
BENCHMARK(BM_SuppressedRecord);

void BM_SuppressedMacro(benchmark::State& state)
{
    CLog::GetInstance().IsLogged("audio_engine", kLogWarning);
    int value = 0;
    for (auto _ : state)
        NV_LOG("audio_engine", kLogDebug, "value ", value++, " gain ", 0.5);
}
BENCHMARK(BM_SuppressedMacro);
BENCHMARK(BM_SuppressedMacro)->Threads(4);

void BM_AcceptedRecord(benchmark::State& state)
{
    CLog& log = BenchLogger();
    int value = 0;
    for (auto _ : state)
        log.Log("audio_engine", kLogWarning, "value ", value++, " gain ", 0.5);
}
BENCHMARK(BM_AcceptedRecord);

// Keeps each run's time so that the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                mTimes[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatio(const std::string& name, const std::string& reference) const
    {
        auto a = mTimes.find(name);
        auto b = mTimes.find(reference);
        if (a == mTimes.end() || b == mTimes.end() || b->second <= 0)
            return;
        std::cout << name << " / " << reference << " = " << a->second / b->second << "\n";
    }

  private:
    std::map<std::string, double> mTimes;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::cout << "\nRatios (time per call):\n";
    reporter.PrintRatio("BM_SuppressedRecord", "BM_ReferenceEmptyLoop");
    reporter.PrintRatio("BM_SuppressedRecord", "BM_ReferenceStringStream");
    reporter.PrintRatio("BM_SuppressedMacro", "BM_ReferenceStringStream");
    reporter.PrintRatio("BM_SuppressedMacro/threads:4", "BM_ReferenceStringStream");
    reporter.PrintRatio("BM_AcceptedRecord", "BM_ReferenceStringStream");
    benchmark::Shutdown();
    return 0;
}
