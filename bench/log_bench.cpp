// Cost of a log call: a suppressed record (the case of every real-time call
// site) and an accepted one written to a view that does nothing, each set
// against a reference measured in the same run.
#include "BenchSummary.h"
#include "CLog.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace {

// Receives accepted lines and only marks the text's address as used, so the compiler must keep the
// string while no file or console time enters the figure.
class NoopView : public CLog::Output {
  public:
    void Write(const std::string& line) override { benchmark::DoNotOptimize(line.data()); }
};

// Sets up one logger on the first call and hands the same one to the suppressed and the accepted
// run, so both go through an equal configuration. Both call it before their timed loop.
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

// Formats the text the log calls are given, such as "value 0 gain 0.5". The stream is built anew
// on each pass, so its construction counts as part of the reference.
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
    // The arguments of a member call are evaluated before it, so the increment of value is paid
    // even when the record is dropped.
    for (auto _ : state)
        log.Log("audio_engine", kLogDebug, "value ", value++, " gain ", 0.5);
}
BENCHMARK(BM_SuppressedRecord);

void BM_SuppressedMacro(benchmark::State& state)
{
    // This run goes through the logger behind GetInstance, not the one from BenchLogger, so the
    // view that does nothing is not attached here.
    CLog::GetInstance().IsLogged("audio_engine", kLogWarning);
    int value = 0;
    for (auto _ : state)
        NV_LOG("audio_engine", kLogDebug, "value ", value++, " gain ", 0.5);
}
BENCHMARK(BM_SuppressedMacro);
// Four threads run the body at once, each with its own value. The library adds "/threads:4" to the
// name, and the ratio in main must use that full name.
BENCHMARK(BM_SuppressedMacro)->Threads(4);

void BM_AcceptedRecord(benchmark::State& state)
{
    CLog& log = BenchLogger();
    int value = 0;
    for (auto _ : state)
        log.Log("audio_engine", kLogWarning, "value ", value++, " gain ", 0.5);
}
BENCHMARK(BM_AcceptedRecord);

} // namespace

int main(int argc, char** argv)
{
    return benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        std::printf("Ratios (time per call):\n");
        // The empty loop gives the floor of a measurable call; the string stream shows how much
        // formatting a suppressed call avoids.
        report.PrintRatio("BM_SuppressedRecord", "BM_ReferenceEmptyLoop");
        report.PrintRatio("BM_SuppressedRecord", "BM_ReferenceStringStream");
        report.PrintRatio("BM_SuppressedMacro", "BM_ReferenceStringStream");
        report.PrintRatio("BM_SuppressedMacro/threads:4", "BM_ReferenceStringStream");
        report.PrintRatio("BM_AcceptedRecord", "BM_ReferenceStringStream");
    });
}
