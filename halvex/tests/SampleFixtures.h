#pragma once
// Sound files and voice files made by the tests themselves: sines at several
// rates and formats, and synthetic voice and control files.
#include "SoundFile.h"
#include "VoiceFiles.h"

#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace halvextest {

// A folder of the test's own under the product data root of the test run.
inline std::string FixtureFolder(const std::string& name)
{
    const std::filesystem::path folder =
        std::filesystem::path(Norvane::Platform::ProgramDataFolder()).parent_path() / "fixtures" / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
}

inline std::vector<float> Sine(float hz, float rate, size_t frames, float amplitude = 0.5f)
{
    std::vector<float> x(frames);
    for (size_t i = 0; i < frames; ++i)
        x[i] = amplitude * std::sin(2.0f * 3.14159265f * hz * static_cast<float>(i) / rate);
    return x;
}

// Writes interleaved frames through the sound-file library.
inline bool WriteSound(const std::string& path, int format, int rate, int channels, const std::vector<float>& frames)
{
    auto library = Norvane::PalmyreEngine::SoundFileLibrary::Acquire();
    if (!library)
        return false;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = library->open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    library->writeFloat(file, frames.data(), static_cast<sf_count_t>(frames.size() / channels));
    return library->close(file) == 0;
}

// Reads a mono or stereo file back: frames, rate and channels.
struct ReadBack {
    std::vector<float> samples;
    int rate = 0;
    int channels = 0;
};
inline ReadBack ReadSound(const std::string& path)
{
    ReadBack back;
    auto library = Norvane::PalmyreEngine::SoundFileLibrary::Acquire();
    SF_INFO info{};
    SNDFILE* file = library ? library->open(path.c_str(), SFM_READ, &info) : nullptr;
    if (!file)
        return back;
    back.rate = info.samplerate;
    back.channels = info.channels;
    back.samples.resize(static_cast<size_t>(info.frames * info.channels));
    library->readFloat(file, back.samples.data(), info.frames);
    library->close(file);
    return back;
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A voice file of the full layout: the control file name, a harmonic table of
// byte (s * 32 + k) % 256, the given records and a ramp of sample bytes.
struct VoiceFileBuilder {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(Norvane::PalmyreEngine::VoiceFile::Image::kVoiceBytes, 0);

    VoiceFileBuilder()
    {
        using namespace Norvane::PalmyreEngine::VoiceFile;
        for (size_t i = 0; i < kHarmonicBytes; ++i)
            bytes[kHarmonicOffset + i] = static_cast<uint8_t>(i % 256);
        for (size_t i = 0; i < kSampleBytes; ++i)
            bytes[kSampleOffset + i] = static_cast<uint8_t>(i % 256);
    }
    VoiceFileBuilder& Name(const std::string& name)
    {
        for (size_t i = 0; i < Norvane::PalmyreEngine::VoiceFile::kNameSize; ++i)
            bytes[Norvane::PalmyreEngine::VoiceFile::kNameOffset + i] =
                i < name.size() ? static_cast<uint8_t>(name[i]) : 0;
        return *this;
    }
    VoiceFileBuilder& Record(size_t k, uint8_t code, uint8_t switchByte, uint8_t high, uint8_t value)
    {
        uint8_t* r = &bytes[Norvane::PalmyreEngine::VoiceFile::kRecordOffset + 8 * k];
        r[0] = code;
        r[2] = switchByte;
        r[3] = high;
        r[4] = value;
        return *this;
    }
};

// A control file: 26 records at 128 + 8 n, all zero unless set.
struct ControlFileBuilder {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(Norvane::PalmyreEngine::VoiceFile::Image::kControlBytes, 0);

    ControlFileBuilder& Record(size_t n, uint8_t switchByte, uint8_t high, uint8_t value)
    {
        uint8_t* r = &bytes[Norvane::PalmyreEngine::VoiceFile::kControlRecordOffset + 8 * n];
        r[2] = switchByte;
        r[3] = high;
        r[4] = value;
        return *this;
    }
};

} // namespace halvextest
