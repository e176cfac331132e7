/*
 * Builds the whole file in memory, a 44-byte header followed by the samples, and writes it in one
 * call. Numbers are split into bytes lowest first, so the header is little-endian on any host.
 */
#pragma once
// Writes one channel of 32-bit floats as a WAV file (IEEE float format), for
// the build tools that compute the workstation's shipped sample data.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace halvextools {

inline bool WriteFloatWav(const std::string& path, const std::vector<float>& samples, uint32_t rate)
{
    std::vector<unsigned char> out;
    out.reserve(44 + samples.size() * 4);
    const auto put32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    const auto put16 = [&out](uint16_t v) {
        out.push_back(static_cast<unsigned char>(v));
        out.push_back(static_cast<unsigned char>(v >> 8));
    };
    const auto text = [&out](const char* t) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<unsigned char>(t[i]));
    };
    // The size fields have 32 bits, which limits the sample count. 1000 samples give 4000 here and
    // 4036 in the RIFF field, which leaves out its own first 8 bytes.
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 4);
    text("RIFF");
    put32(36 + bytes);
    text("WAVE");
    text("fmt ");
    put32(16);
    put16(3); // IEEE float
    put16(1);
    put32(rate);
    put32(rate * 4);
    put16(4);
    put16(32);
    text("data");
    put32(bytes);
    for (float f : samples) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        put32(v);
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // Closing comes first so that it happens even after a short write; it can also fail itself,
    // when buffered bytes are flushed.
    return std::fclose(file) == 0 && written;
}

} // namespace halvextools
