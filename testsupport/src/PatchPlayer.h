#pragma once
// What the processor-level readings of the factory patch descriptions share:
// a description's name, check line and values; a processor played in
// 44-frame blocks from MIDI keys; and the level measures of what it played.
#include <Processor/IProcessor.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pvtest {

inline constexpr double kPatchRate = 48000.0;

struct PatchFile {
    std::string name, check;
    std::vector<std::pair<std::string, std::string>> values;
    bool Has(const char* word) const { return check.find(word) != std::string::npos; }
    // The number after a word of the check line ("release 2.0"), else `otherwise`.
    double Number(const char* word, double otherwise) const
    {
        const size_t at = check.find(word);
        return at == std::string::npos ? otherwise : std::stod(check.substr(at + std::strlen(word)));
    }
};

inline PatchFile ReadPatchFile(const std::filesystem::path& path)
{
    PatchFile p;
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

// A processor of type P played from keys; the test sets it up.
template <class P> struct PatchPlayer {
    std::unique_ptr<P> p = std::make_unique<P>();
    std::vector<float> l = std::vector<float>(44), r = std::vector<float>(44);

    void Key(int key, int velocity)
    {
        Norvane::Processor::NorvaneMIDIPacket m;
        m.mStatus = velocity ? 0x90 : 0x80;
        m.mData1 = static_cast<uint8_t>(key);
        m.mData2 = static_cast<uint8_t>(velocity);
        p->ProcessMidiEvent(&m);
    }
    // The mono sum of the next `seconds`, in whole 44-frame blocks.
    std::vector<float> Render(double seconds)
    {
        std::vector<float> out;
        Norvane::Processor::ProcessData_V3 data;
        float* outs[2] = {l.data(), r.data()};
        data.mOutputs = outs;
        data.mNumSamples = 44;
        const int blocks = static_cast<int>(seconds * kPatchRate / 44.0);
        for (int b = 0; b < blocks; ++b) {
            p->ProcessBlock(&data);
            for (int i = 0; i < 44; ++i)
                out.push_back(0.5f * (l[static_cast<size_t>(i)] + r[static_cast<size_t>(i)]));
        }
        return out;
    }
};

inline double Db(double x)
{
    return 20.0 * std::log10(std::max(x, 1e-12));
}

// The RMS of the loudest 50 ms, in steps of 10 ms.
inline double LoudestRms(const std::vector<float>& s)
{
    const size_t w = static_cast<size_t>(0.05 * kPatchRate);
    double best = 0;
    for (size_t at = 0; at + w <= s.size(); at += w / 5) {
        double sum = 0;
        for (size_t i = at; i < at + w; ++i)
            sum += static_cast<double>(s[i]) * s[i];
        best = std::max(best, std::sqrt(sum / static_cast<double>(w)));
    }
    return best;
}

inline double PeakOf(const std::vector<float>& s, size_t from = 0)
{
    double m = 0;
    for (size_t i = from; i < s.size(); ++i)
        m = std::max(m, std::fabs(static_cast<double>(s[i])));
    return m;
}

} // namespace pvtest
