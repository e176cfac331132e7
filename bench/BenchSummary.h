#pragma once
// The benchmarks' summary lines: a console reporter that keeps every
// repetition of every benchmark (time per iteration in seconds, and the
// counters), so that the lines printed after the run give medians, and the
// main function that runs the benchmarks with it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

namespace benchsummary {

class MedianReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
                continue;
            Runs& kept = mRuns[Name(run)];
            kept.seconds.push_back(run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit));
            for (const auto& [counter, value] : run.counters)
                kept.counters[counter].push_back(value.value);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // True when the benchmark (named without its "/iterations:N",
    // "/min_time:T" and "/repeats:N" parts) ran.
    bool Has(const std::string& name) const { return mRuns.count(name) != 0; }
    // Median wall time per iteration over the repetitions, in seconds; NaN
    // when the benchmark did not run.
    double Seconds(const std::string& name) const
    {
        const auto found = mRuns.find(name);
        return found == mRuns.end() ? std::nan("") : Median(found->second.seconds);
    }
    // Median of a counter over the repetitions; NaN when absent.
    double Counter(const std::string& name, const std::string& counter) const
    {
        const auto found = mRuns.find(name);
        if (found == mRuns.end())
            return std::nan("");
        const auto values = found->second.counters.find(counter);
        return values == found->second.counters.end() ? std::nan("") : Median(values->second);
    }
    // "name / reference = ratio" of the median times, when both ran.
    void PrintRatio(const std::string& name, const std::string& reference) const
    {
        const double a = Seconds(name), b = Seconds(reference);
        if (std::isfinite(a) && std::isfinite(b) && b > 0.0)
            std::printf("%s / %s = %.3f\n", name.c_str(), reference.c_str(), a / b);
    }
    // "name : t ms per call" of the median time, when it ran.
    void PrintMilliseconds(const std::string& name) const
    {
        const double a = Seconds(name);
        if (std::isfinite(a))
            std::printf("%s : %.3f ms per call\n", name.c_str(), a * 1e3);
    }
    // The names of the benchmarks that ran, in name order.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : mRuns)
            names.push_back(entry.first);
        return names;
    }

    static double Median(std::vector<double> values)
    {
        if (values.empty())
            return std::nan("");
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
    }

  private:
    struct Runs {
        std::vector<double> seconds;
        std::map<std::string, std::vector<double>> counters;
    };
    static std::string Name(const Run& run)
    {
        static const std::regex counts("/(iterations|repeats|min_time):[0-9.]+");
        return std::regex_replace(run.run_name.str(), counts, "");
    }
    std::map<std::string, Runs> mRuns;
};

// Without a display, runs this program again under xvfb-run (with the
// environment variable childFlag set, so that the child does not do the same)
// and gives its exit code; nothing when the program can go on here.
inline std::optional<int> RerunUnderVirtualDisplay(int argc, char** argv, const char* childFlag)
{
    if (std::getenv("DISPLAY") || std::getenv(childFlag))
        return std::nullopt;
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0)
        return 1;
    setenv(childFlag, "1", 1);
    std::string command = "xvfb-run -a -s '-screen 0 1920x1080x24 +extension GLX' '" + std::string(self) + "'";
    for (int i = 1; i < argc; ++i)
        command += std::string(" '") + argv[i] + "'";
    return std::system(command.c_str()) == 0 ? 0 : 1;
}

// Runs the benchmarks with the median reporter, repeated `repetitions` times
// unless the command line sets --benchmark_repetitions, then prints the
// summary.
inline int Main(int argc, char** argv, int repetitions, const std::function<void(const MedianReporter&)>& summary)
{
    std::vector<char*> args(argv, argv + argc);
    std::string repeat = "--benchmark_repetitions=" + std::to_string(repetitions);
    bool given = false;
    for (int i = 1; i < argc; ++i)
        given = given || std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
    if (!given && repetitions > 1)
        args.push_back(repeat.data());
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nSummary (median of the repetitions):\n");
    summary(reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace benchsummary
