// The factory patch descriptions played straight through the processor at
// 48 kHz: the values over the default chunk, then notes over the keyboard.
// A quick, host-free reading of what the plug-in's sound check measures.
#include "TessalyProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Norvane;
using namespace Norvane::TessalyProcessorLib;
namespace fs = std::filesystem;

namespace {

constexpr double kRate = 48000.0;

struct Patch {
    std::string name, check;
    std::vector<std::pair<std::string, std::string>> values;
};

Patch Read(const fs::path& path)
{
    Patch p;
    std::ifstream in(path);
    std::string line;
    bool values = false;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (values) {
            const size_t eq = line.find(" = ");
            if (eq != std::string::npos)
                p.values.emplace_back(line.substr(0, eq), line.substr(eq + 3));
        } else if (line == "values:") {
            values = true;
        } else if (line.rfind("name: ", 0) == 0) {
            p.name = line.substr(6);
        } else if (line.rfind("check: ", 0) == 0) {
            p.check = line.substr(7);
        }
    }
    return p;
}

struct Player {
    std::unique_ptr<TessalyProcessor> p = std::make_unique<TessalyProcessor>();
    std::vector<float> l = std::vector<float>(44), r = std::vector<float>(44);

    explicit Player(const Patch& patch)
    {
        p->Initialize(nullptr, false);
        float rate = static_cast<float>(kRate);
        p->Setup(&rate);
        std::vector<uint8_t> chunk(kBlockBytes);
        uint64_t size = kBlockBytes;
        p->GetState(chunk.data(), &size);
        p->SetState(chunk.data(), size);
        for (const auto& [name, value] : patch.values) {
            uint32_t id = 0;
            bool found = false;
            for (uint32_t i = 0; i < p->GetParameterCount() && !found; ++i) {
                Processor::ParamInfo info;
                p->GetParameterInfoByIndex(i, &id, &info);
                found = name == info.mName;
            }
            EXPECT_TRUE(found) << patch.name << ": " << name;
            if (value.rfind("floats:", 0) == 0) {
                std::istringstream words(value.substr(7));
                std::vector<float> data(kCurveSteps, 0.0f);
                for (float& f : data)
                    words >> f;
                uint32_t bytes = kCurveBytes;
                EXPECT_TRUE(p->SetParameterData(id, data.data(), &bytes)) << name;
            } else {
                p->SetParameter(id, std::stof(value));
            }
        }
    }
    void Key(int key, int velocity)
    {
        Processor::NorvaneMIDIPacket m;
        m.mStatus = velocity ? 0x90 : 0x80;
        m.mData1 = static_cast<uint8_t>(key);
        m.mData2 = static_cast<uint8_t>(velocity);
        p->ProcessMidiEvent(&m);
    }
    std::vector<float> Render(double seconds)
    {
        std::vector<float> out;
        Processor::ProcessData_V3 data;
        float* outs[2] = {l.data(), r.data()};
        data.mOutputs = outs;
        data.mNumSamples = 44;
        const int blocks = static_cast<int>(seconds * kRate / 44.0);
        for (int b = 0; b < blocks; ++b) {
            p->ProcessBlock(&data);
            for (int i = 0; i < 44; ++i)
                out.push_back(0.5f * (l[static_cast<size_t>(i)] + r[static_cast<size_t>(i)]));
        }
        return out;
    }
};

double Db(double x)
{
    return 20.0 * std::log10(std::max(x, 1e-12));
}

double LoudestRms(const std::vector<float>& s)
{
    const size_t w = static_cast<size_t>(0.05 * kRate);
    double best = 0;
    for (size_t at = 0; at + w <= s.size(); at += w / 5) {
        double sum = 0;
        for (size_t i = at; i < at + w; ++i)
            sum += static_cast<double>(s[i]) * s[i];
        best = std::max(best, std::sqrt(sum / static_cast<double>(w)));
    }
    return best;
}

double PeakOf(const std::vector<float>& s)
{
    double m = 0;
    for (float x : s)
        m = std::max(m, std::fabs(static_cast<double>(x)));
    return m;
}

std::vector<fs::path> Patches()
{
    std::vector<fs::path> all;
    for (const auto& e : fs::directory_iterator(PV_TESSALY_PATCHES))
        if (e.path().extension() == ".patch")
            all.push_back(e.path());
    std::sort(all.begin(), all.end());
    return all;
}

} // namespace

// Every value names a parameter of the table and loads; the chord keeps its
// headroom; a patch that says it is velocity-sensitive gets louder when
// played harder. Pitch, level and release over the keyboard are the plug-in
// sound check's, which plays these patches through the host.
TEST(TessalyFactoryPatches, LoadAndKeepTheirPromisesAtTheProcessor)
{
    const std::vector<fs::path> paths = Patches();
    ASSERT_GE(paths.size(), 12u);
    for (const fs::path& path : paths) {
        const Patch patch = Read(path);
        const bool velocity = patch.check.find("velocity") != std::string::npos;
        Player soft(patch), hard(patch);
        soft.Key(60, 30);
        hard.Key(60, 127);
        // Long enough for the arpeggiator's first step.
        const double softDb = Db(LoudestRms(soft.Render(0.8)));
        const double hardDb = Db(LoudestRms(hard.Render(0.8)));
        if (velocity) {
            EXPECT_GE(hardDb - softDb, 6.0) << patch.name;
        }
        EXPECT_GT(hardDb, -40.0) << patch.name << " sounds";
        Player chord(patch);
        for (int key : {60, 64, 67, 72})
            chord.Key(key, 100);
        EXPECT_LE(Db(PeakOf(chord.Render(0.8))), -1.0) << patch.name;
    }
}
