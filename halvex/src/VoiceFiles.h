#pragma once
// Readers of the workstation's own sound files, both read only. A voice file
// (".VC") holds an 8-bit sample of 16384 bytes at 14080 Hz, a table of
// harmonic weights, 32 control records and the name of its companion control
// file (".CO", same folder), which holds 26 further control records.
#include "Mixer.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Norvane::PalmyreEngine {

class VoiceParams;

namespace VoiceFile {

inline constexpr size_t kNameOffset = 160;
inline constexpr size_t kNameSize = 9;
inline constexpr size_t kHarmonicOffset = 256;
inline constexpr size_t kHarmonicBytes = 4096;
inline constexpr size_t kRecordOffset = 5120;
inline constexpr size_t kRecordCount = 32;
inline constexpr size_t kSampleOffset = 5376;
inline constexpr size_t kSampleBytes = 16384;
inline constexpr size_t kControlRecordOffset = 128;
inline constexpr size_t kControlRecordCount = 26;
inline constexpr size_t kMaxControlPathLength = 257;

struct ControlRecord {
    uint8_t bytes[8] = {};
    uint8_t Code() const { return bytes[0]; }
    bool Flag() const { return bytes[2] == 0xC0; }
    uint8_t High() const { return bytes[3]; }
    uint8_t Value() const { return bytes[4]; }
};

struct Context {
    VoiceParams& voice;
    MainMixer& mainMixer;
    AuxSendMixer& auxMixer;
    int channel;
};

// The bytes of a voice file and of its control file, read on the worker so
// that the engine applies them without touching a file.
struct Image {
    static constexpr size_t kVoiceBytes = kSampleOffset + kSampleBytes;
    static constexpr size_t kControlBytes = kControlRecordOffset + 8 * kControlRecordCount;

    Image();
    void Clear();

    std::vector<uint8_t> voice;   // the bytes read, at most kVoiceBytes
    std::vector<uint8_t> control; // the bytes read, at most kControlBytes
    bool voiceOpened = false;
    bool controlOpened = false;
};

// Worker side: reads both files (logging what cannot be opened). False when
// the voice file cannot be opened.
bool ReadImage(const std::string& path, Image& image);
// The 16384 samples from an image; false (with the sample record) when the
// sample region is not all there. The harmonic table enters the voice with
// ApplyImage.
bool SampleFromImage(const Image& image, const std::string& path, std::span<float> sample);
// Engine side: the control file, the harmonic table and the control records
// into the voice and the mixers, allocating nothing. False when the voice
// file could not be opened.
bool ApplyImage(const Image& image, const Context& context);

// The same steps straight from the files.
bool LoadVoiceFile(VoiceParams& voice, MainMixer& mainMixer, AuxSendMixer& auxMixer, int channel,
                   const std::string& path);
// True when all 26 records were read.
bool LoadControlFile(VoiceParams& voice, MainMixer& mainMixer, AuxSendMixer& auxMixer, int channel,
                     const std::string& path);
void ApplyControlRecord(const ControlRecord& record, const Context& context);

// The control file named in the 9-byte field (its characters before the
// first zero byte) beside the voice file; empty when the name is not usable
// (a name with a path separator included) or the path would be too long.
std::string ControlFilePath(const std::string& voicePath, std::string_view field);
// The path of an existing file of that name in its folder, the name compared
// without regard to case; the path unchanged when there is none.
std::string FindIgnoringCase(const std::string& path);

} // namespace VoiceFile
} // namespace Norvane::PalmyreEngine
