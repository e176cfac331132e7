#pragma once
// Console output of a benchmark program with, for each run after a reference
// run (the latest whose name contains the reference text), a line that the
// program writes from the run's time per iteration and its ratio to the
// reference.
#include <benchmark/benchmark.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // (output, benchmark name, seconds per iteration, ratio to the reference)
    using Line = std::function<void(std::ostream&, const std::string&, double, double)>;

    RatioReporter(std::string reference, Line line) : mReference(std::move(reference)), mLine(std::move(line)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const std::string name = run.benchmark_name();
            if (name.find(mReference) != std::string::npos)
                mReferenceSeconds = seconds;
            else if (mReferenceSeconds > 0.0)
                mLine(GetOutputStream(), name, seconds, seconds / mReferenceSeconds);
        }
    }

  private:
    std::string mReference;
    Line mLine;
    double mReferenceSeconds = 0.0;
};
