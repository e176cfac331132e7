#pragma once
// What the benches of the built bundle's cost in the test host share: the
// rendering thread's processor time, the reference workload timed on that
// thread, the presets folder of the bench's data root and the featured list
// that starts an instance on a factory preset, and the block loop that plays
// an instance paced at real time, unpaced or with its caches emptied first.
#include "CorePercent.h"
#include "PluginHost.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace pvbench {

constexpr double kHostedRate = 48000.0;
constexpr int kHostedBlock = 512;

inline int HostedFrames(double seconds)
{
    return static_cast<int>(seconds * kHostedRate);
}

inline double ThreadSeconds()
{
    return double(ThreadCpuNanoseconds()) * 1e-9;
}

// The reference workload: thirty-two biquad sections in series over each channel
// of a second of fixed-seed stereo noise.
inline double ReferenceSeconds()
{
    static const StereoNoise noise(7u, 0.5f, static_cast<int>(kHostedRate));
    float state[2][32][2] = {};
    const float b0 = 0.2f, b1 = 0.4f, b2 = 0.2f, a1 = -0.5f, a2 = 0.3f;
    float sink = 0.0f;
    const double start = ThreadSeconds();
    for (int c = 0; c < 2; ++c) {
        const std::vector<float>& x = c == 0 ? noise.l : noise.r;
        for (float v : x) {
            for (auto& s : state[c]) {
                const float y = b0 * v + s[0];
                s[0] = b1 * v - a1 * y + s[1];
                s[1] = b2 * v - a2 * y;
                v = y;
            }
            sink += v;
        }
    }
    benchmark::DoNotOptimize(sink);
    return ThreadSeconds() - start;
}

inline juce::File PresetsFolder()
{
    return juce::File(juce::SystemStats::getEnvironmentVariable("POLYVAULT_PROGRAMDATA", {}))
        .getChildFile("Norvane/Presets");
}

// Runs a bench's body with a data root of its own under /tmp, named after the
// bench, holding the bundle's factory library as an install lays it out, so the
// instances write their preferences and database there; the root is removed
// afterwards. 1 when the root or the library cannot be made.
template <typename Body>
int WithFactoryLibrary(const std::string& bench, const std::string& bundle, Body&& body)
{
    std::string root = "/tmp/pv_" + bench + "_XXXXXX";
    if (!mkdtemp(root.data()))
        return 1;
    setenv("POLYVAULT_PROGRAMDATA", root.c_str(), 1);
    int result = 1;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        std::string error;
        if (PvHost::PluginHost::InstallFactoryLibrary(bundle, PresetsFolder(), error))
            result = body();
        else
            std::fprintf(stderr, "%s\n", error.c_str());
    }
    std::filesystem::remove_all(root);
    return result;
}

// Makes the factory preset at `listed` (its path below the presets folder)
// the one a new instance starts on.
inline bool StartOnListed(const std::string& listed)
{
    return PresetsFolder()
        .getChildFile("presets.featured.xml")
        .replaceWithText("<rootnode version=\"1000000\"><item path=\"" + juce::String(listed) + "\"/></rootnode>");
}

// The machine's load average over the last minute; negative when unknown.
inline double LoadAverage()
{
    double load = -1.0;
    if (std::FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1)
            load = -1.0;
        std::fclose(file);
    }
    return load;
}

// Pushes the plug-in's code and data out of the caches before a cold block.
inline void EvictCaches()
{
    static std::vector<unsigned char> memory(64u << 20);
    for (size_t i = 0; i < memory.size(); i += 64)
        memory[i] = static_cast<unsigned char>(memory[i] + 1);
    benchmark::DoNotOptimize(memory.data());
}

enum class Pace { None, RealTime, Cold };

// What a block loop saw besides its time: the largest sample, and the
// position after the last block whose peak reached `loud`.
struct Heard {
    float peak = 0.0f;
    int64_t lastLoudEnd = -1;
};

// Renders `frames` frames from `position` on, block by block; paced, each
// block waits for its moment in real time; cold, each is preceded by the walk
// above. Gives the rendering thread's processor time inside the render calls:
// the wait or walk between blocks is the bench's own (a timed sleep and its
// wake-up cost this machine's kernel about half a percent of a core at 94
// blocks a second), not the plug-in's. Every block is appended to `kept`,
// interleaved, when it is given.
inline double Play(PvHost::PluginHost& host, int64_t& position, int frames, const std::vector<PvHost::Note>& notes,
                   Pace pace, std::vector<float>* kept = nullptr, Heard* heard = nullptr, float loud = 0.0f)
{
    juce::AudioBuffer<float> block;
    const auto start = std::chrono::steady_clock::now();
    double cpu = 0.0;
    for (int done = 0; done < frames; done += kHostedBlock) {
        if (pace == Pace::RealTime)
            std::this_thread::sleep_until(start +
                                          std::chrono::microseconds(static_cast<int64_t>(done * 1e6 / kHostedRate)));
        else if (pace == Pace::Cold)
            EvictCaches();
        const double before = ThreadSeconds();
        host.RenderBlock(block, position, kHostedBlock, notes);
        cpu += ThreadSeconds() - before;
        position += kHostedBlock;
        if (kept)
            for (int i = 0; i < block.getNumSamples(); ++i)
                for (int c = 0; c < block.getNumChannels(); ++c)
                    kept->push_back(block.getSample(c, i));
        if (heard) {
            float peak = 0.0f;
            for (int c = 0; c < block.getNumChannels(); ++c)
                peak = std::max(peak, block.getMagnitude(c, 0, block.getNumSamples()));
            heard->peak = std::max(heard->peak, peak);
            if (peak >= loud)
                heard->lastLoudEnd = position;
        }
    }
    return cpu;
}

// The processor time that pacing alone costs the thread per second of audio
// (the same waits with nothing rendered), as the figures above no longer
// count it.
inline double PacingSeconds(double seconds)
{
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadSeconds();
    for (int done = 0; done < HostedFrames(seconds); done += kHostedBlock)
        std::this_thread::sleep_until(start +
                                      std::chrono::microseconds(static_cast<int64_t>(done * 1e6 / kHostedRate)));
    return (ThreadSeconds() - cpuStart) / seconds;
}

} // namespace pvbench
