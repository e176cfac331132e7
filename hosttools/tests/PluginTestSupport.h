#pragma once
// What the plug-in tests share: the rate and block limit they load the
// bundle with, the fixture that loads it, and a few signal measures.
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace pvtest {

inline constexpr double kRate = 44100.0;
inline constexpr int kMaxBlock = 4096;
inline constexpr int kDovetail = 27;
inline constexpr int kHalvex = 26;

inline bool AllFinite(const juce::AudioBuffer<float>& buffer, int frames)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < frames; ++i)
            if (!std::isfinite(buffer.getSample(channel, i)))
                return false;
    return true;
}

// The period in frames of the strongest repetition of a signal, between 30 Hz
// and 2 kHz: the first lag whose autocorrelation comes within 10 % of the
// best one, so a period is not mistaken for its multiple.
inline double PeriodFrames(const std::vector<float>& x)
{
    const int minLag = static_cast<int>(kRate / 2000.0);
    const int maxLag = static_cast<int>(kRate / 30.0);
    // The last lag tried is maxLag + 1: every product stays inside x.
    const int n = static_cast<int>(x.size()) - maxLag - 1;
    if (n <= 0)
        return 0.0;
    std::vector<double> r(static_cast<size_t>(maxLag + 2), 0.0);
    double best = 0.0;
    for (int lag = minLag; lag <= maxLag + 1; ++lag) {
        double sum = 0.0, ea = 0.0, eb = 0.0;
        for (int i = 0; i < n; ++i) {
            sum += static_cast<double>(x[i]) * x[i + lag];
            ea += static_cast<double>(x[i]) * x[i];
            eb += static_cast<double>(x[i + lag]) * x[i + lag];
        }
        r[static_cast<size_t>(lag)] = ea > 0.0 && eb > 0.0 ? sum / std::sqrt(ea * eb) : 0.0;
        best = std::max(best, r[static_cast<size_t>(lag)]);
    }
    for (int lag = minLag + 1; lag <= maxLag; ++lag) {
        const double c = r[static_cast<size_t>(lag)];
        if (c >= 0.9 * best && c >= r[static_cast<size_t>(lag - 1)] && c >= r[static_cast<size_t>(lag + 1)]) {
            // Parabolic interpolation around the peak.
            const double a = r[static_cast<size_t>(lag - 1)], b = r[static_cast<size_t>(lag + 1)];
            const double d = a - 2.0 * c + b;
            return lag + (d != 0.0 ? 0.5 * (a - b) / d : 0.0);
        }
    }
    return 0.0;
}

inline std::string Text(const juce::MemoryBlock& block)
{
    return std::string(static_cast<const char*>(block.getData()), block.getSize());
}

// A component state whose preset carries a name and a pack.
inline std::string Named(const juce::MemoryBlock& component, const std::string& name, const std::string& pack)
{
    std::string text = Text(component);
    const std::string unnamed = "serialization::archive 10 0 7 0 7 0  0  ";
    const size_t at = text.find(unnamed);
    if (at == std::string::npos)
        return {};
    text.replace(at, unnamed.size(),
                 "serialization::archive 10 0 7 0 7 " + std::to_string(name.size()) + " " + name + " " +
                     std::to_string(pack.size()) + " " + pack + " ");
    return text;
}

// A folder of the test's own for the files it writes: under the home folder
// that the test environment gives each test program, else the system's
// temporary folder.
inline juce::File TestFolder()
{
    const juce::String home = juce::SystemStats::getEnvironmentVariable("HOME", {});
    const juce::File root = home.isNotEmpty() ? juce::File(home) : juce::File(::testing::TempDir());
    const juce::File folder = root.getChildFile("plugin_render_tests");
    folder.createDirectory();
    return folder;
}

class PluginTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        juce::String error;
        ASSERT_TRUE(mHost.Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) << error;
    }
    PvHost::PluginHost mHost;
};

} // namespace pvtest
