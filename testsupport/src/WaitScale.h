#pragma once
// How much longer a test waits for a condition in this build. A wait that
// gives up after a bound (a preset to load, a window to show, a thread to
// end) is given the normal build's bound times WaitScale(): a sanitizer's
// instrumentation makes the code under test several times slower, while the
// condition waited for stays the same. The variable POLYVAULT_TEST_WAIT_SCALE
// (a whole number from 1 to 100) sets the factor for a run, e.g. on a slow
// machine. Plain C++, no dependencies: the test hosts use it too.
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace Norvane::Test {

#if defined(POLYVAULT_SANITIZER_BUILD)
inline constexpr int kDefaultWaitScale = 10;
#else
inline constexpr int kDefaultWaitScale = 1;
#endif

// The factor of this run, read once.
inline int WaitScale()
{
    static const int scale = [] {
        const char* text = std::getenv("POLYVAULT_TEST_WAIT_SCALE");
        if (!text || !*text)
            return kDefaultWaitScale;
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        if (*end != '\0' || value < 1 || value > 100) {
            std::fprintf(stderr, "POLYVAULT_TEST_WAIT_SCALE=%s is no whole number from 1 to 100; the factor stays %d\n",
                         text, kDefaultWaitScale);
            return kDefaultWaitScale;
        }
        return static_cast<int>(value);
    }();
    return scale;
}

// A wait's bound in this build.
inline int ScaledWaitMs(int milliseconds)
{
    return milliseconds * WaitScale();
}
template <typename Rep, typename Period>
std::chrono::duration<Rep, Period> ScaledWait(std::chrono::duration<Rep, Period> bound)
{
    return bound * WaitScale();
}

} // namespace Norvane::Test
