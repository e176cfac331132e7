/*
 * Supplies a table of single-cycle waveforms, one row per harmonic, and mixes its rows into one
 * cycle. Load resolves a name, reads the WAV file and falls back to built-in sines if any step
 * fails, so its caller gets a full table either way. WriteTable stores samples in a form ReadTable
 * accepts, and SumCycle does the weighted mix.
 */
#include "HarmonicCycles.h"

#include "CLog.h"
#include "Resources.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace Norvane::PalmyreEngine::HarmonicCycles {

namespace {

// Row k - 1 holds k full sine periods in kCycleSamples samples, so the second row starts at index
// kCycleSamples and swings twice.
const std::array<float, kTableFloats> kBuiltIn = [] {
    std::array<float, kTableFloats> t{};
    for (uint32_t k = 1; k <= kCycles; ++k)
        for (uint32_t n = 0; n < kCycleSamples; ++n)
            t[kCycleSamples * (k - 1) + n] =
                static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * k * n / kCycleSamples));
    return t;
}();

// Assembles the value byte by byte, so the result does not depend on the machine's byte order: 10
// 01 00 00 in hex gives 0x110, or 272.
uint32_t Le32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t Le16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Returns false so that callers can report and leave in one statement; a null reason is allowed.
bool Fail(std::string* reason, const char* text)
{
    if (reason)
        *reason = text;
    return false;
}

// One sample of the given format at p, as a float.
float Decode(const unsigned char* p, uint16_t format, uint16_t bits)
{
    if (format == 3) {
        float f;
        std::memcpy(&f, p, 4);
        // An infinity or NaN in the file would spread through each sum it enters, so it becomes
        // silence.
        return std::isfinite(f) ? f : 0.0f;
    }
    switch (bits) {
    case 16:
        return static_cast<float>(static_cast<int16_t>(Le16(p))) / 32768.0f;
    case 24: {
        // The three bytes fill the top of the word, and the shift back down extends the sign: FF
        // FF FF becomes -1, not 16777215.
        int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
        return static_cast<float>(v) / 8388608.0f;
    }
    default:
        return static_cast<float>(static_cast<int32_t>(Le32(p))) / 2147483648.0f;
    }
}

} // namespace

const std::array<float, kTableFloats>& BuiltIn()
{
    return kBuiltIn;
}

// A table of zeros, or an empty one, counts as unusable.
bool IsUsable(const float* table, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (table[i] != 0.0f)
            return true;
    return false;
}

// Turns a given name into a path, or an empty string if there is none. Absolute names come back
// without a check that the file exists; relative ones are looked up through Resources.
std::string Resolve(const std::string& given)
{
    std::string name = given;
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.empty())
        return {};
    if (name.front() == '/')
        return name;
    // A relative name stays inside the folder it is found in.
    size_t begin = 0;
    while (begin <= name.size()) {
        // Whole components are compared, so "a/../b" is refused while "a..b" passes. The last
        // component has no slash after it, hence the cap at the name's size.
        const size_t end = std::min(name.find('/', begin), name.size());
        if (name.compare(begin, end - begin, "..") == 0)
            return {};
        begin = end + 1;
    }
    std::string folder;
    if (!Resources::GetInstance().FindFile(name, folder, false))
        return {};
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + name;
}

// Walks the chunks until the sample data and keeps the first channel. The table is replaced only
// on success; each failure leaves it as it was.
bool ReadTable(const std::string& path, std::vector<float>& table, std::string* reason)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Fail(reason, "cannot open");
    unsigned char header[12];
    if (!in.read(reinterpret_cast<char*>(header), 12) || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0)
        return Fail(reason, "not a WAV file");

    uint16_t format = 0, channels = 0, bits = 0;
    bool haveFormat = false;
    unsigned char chunk[8];
    while (in.read(reinterpret_cast<char*>(chunk), 8)) {
        const uint32_t size = Le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // The upper bound protects the 64-byte buffer, and the lower one ensures that the bit
            // depth at offset 14 has been read.
            if (size < 16 || size > 64)
                return Fail(reason, "bad format chunk");
            unsigned char fmt[64];
            if (!in.read(reinterpret_cast<char*>(fmt), size))
                return Fail(reason, "short format chunk");
            format = Le16(fmt);
            channels = Le16(fmt + 2);
            bits = Le16(fmt + 14);
            // The extensible form names its real format in its sub-format.
            if (format == 0xFFFE && size >= 26)
                format = Le16(fmt + 24);
            haveFormat = true;
            if (size & 1)
                in.ignore(1);
            continue;
        }
        if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat)
                return Fail(reason, "data before format");
            const bool pcm = format == 1 && (bits == 16 || bits == 24 || bits == 32);
            const bool real = format == 3 && bits == 32;
            if (!(pcm || real) || channels < 1 || channels > 2)
                return Fail(reason, "unsupported sample format");
            const uint32_t frameBytes = channels * (bits / 8u);
            // Extra frames are dropped and missing ones stay zero. A stereo 16-bit file has 4
            // bytes a frame, so 4096 bytes give 1024 frames.
            const uint32_t frames = std::min<uint32_t>(size / frameBytes, kTableFloats);
            std::vector<unsigned char> bytes(static_cast<size_t>(frames) * frameBytes);
            if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
                return Fail(reason, "short data chunk");
            table.assign(kTableFloats, 0.0f);
            for (uint32_t f = 0; f < frames; ++f)
                table[f] = Decode(bytes.data() + static_cast<size_t>(f) * frameBytes, format, bits);
            return true;
        }
        // Chunks are padded to an even length, and the padding byte is not counted in the size.
        in.ignore(static_cast<std::streamsize>(size) + (size & 1));
    }
    return Fail(reason, "no sample data");
}

bool Load(const std::string& name, std::vector<float>& table)
{
    // An empty path skips the read and leaves the reason at "not found".
    const std::string path = Resolve(name);
    std::string reason = "not found";
    if (!path.empty() && ReadTable(path, table, &reason)) {
        if (IsUsable(table))
            return true;
        reason = "silent";
    }
    NV_LOG("audio_engine", kLogWarning, "harmonic cycles \"", name, "\": ", reason, "; the built-in sines are used");
    table.assign(kBuiltIn.begin(), kBuiltIn.end());
    return false;
}

// Writes a mono 32-bit float WAV. The sizes are 32-bit fields, so count * 4 + 36 must fit in 32
// bits.
bool WriteTable(const std::string& path, const float* samples, size_t count, uint32_t rate)
{
    std::ofstream out(path, std::ios::binary);
    if (!out)
        return false;
    auto u32 = [&out](uint32_t v) {
        const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                    static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        out.write(reinterpret_cast<const char*>(b), 4);
    };
    auto u16 = [&out](uint16_t v) {
        const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
        out.write(reinterpret_cast<const char*>(b), 2);
    };
    const uint32_t bytes = static_cast<uint32_t>(count * 4);
    out.write("RIFF", 4);
    // The 36 covers what follows this field besides the samples: 4 for "WAVE", 24 for the format
    // chunk and 8 for the data header.
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(3);
    u16(1);
    u32(rate);
    u32(rate * 4);
    u16(4);
    u16(32);
    out.write("data", 4);
    u32(bytes);
    for (size_t i = 0; i < count; ++i) {
        uint32_t v;
        std::memcpy(&v, &samples[i], 4);
        u32(v);
    }
    return static_cast<bool>(out);
}

// `weights` must hold kCycles values and `out` kCycleSamples. Basis samples beyond basisCount
// count as zero, so a short table is allowed.
void SumCycle(const float* basis, size_t basisCount, const float* weights, float* out, bool normalise)
{
    for (uint32_t j = 0; j < kCycleSamples; ++j) {
        float sum = 0.0f;
        for (uint32_t k = 0; k < kCycles; ++k) {
            const size_t b = j + static_cast<size_t>(kCycleSamples) * k;
            if (b < basisCount)
                sum += basis[b] * weights[k];
        }
        out[j] = sum;
    }
    if (!normalise)
        return;
    const auto [lo, hi] = std::minmax_element(out, out + kCycleSamples);
    // Copied before the loop, because lo and hi point into the samples it overwrites.
    const float low = *lo, high = *hi;
    // Stretches the cycle to span -1 to 1: with a low of -0.5 and a high of 1.5, 0.5 becomes 0. A
    // flat cycle has no span to divide by and becomes zero.
    for (uint32_t j = 0; j < kCycleSamples; ++j)
        out[j] = high > low ? 2.0f * (out[j] - low) / (high - low) - 1.0f : 0.0f;
}

} // namespace Norvane::PalmyreEngine::HarmonicCycles
