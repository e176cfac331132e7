#pragma once
// Logs the time a scope took in category "timing" when it ends, also when an
// exception leaves it.
#include "CLog.h"

#include <chrono>
#include <string>

namespace Norvane {

class ScopeTiming {
  public:
    explicit ScopeTiming(std::string label) : mLabel(std::move(label)), mStart(std::chrono::steady_clock::now()) {}
    ~ScopeTiming()
    {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - mStart);
        NV_LOG("timing", kLogNotice, mLabel, " : ", static_cast<long long>(elapsed.count()), " ms");
    }
    ScopeTiming(const ScopeTiming&) = delete;
    ScopeTiming& operator=(const ScopeTiming&) = delete;

  private:
    std::string mLabel;
    std::chrono::steady_clock::time_point mStart;
};

} // namespace Norvane
