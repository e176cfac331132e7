/*
 * Turns the bytes of a voice file and its control file into parameter changes, harmonic weights
 * and samples. ReadImage does the file access and fills an Image; SampleFromImage and ApplyImage
 * then work from that image alone, and LoadVoiceFile reads and applies in one go. The order in
 * ApplyImage matters: control file first, harmonic table next, the voice file's own records last.
 * A record or block is taken whole or not at all, so data that ends early is applied up to the
 * last complete one.
 */
#include "VoiceFiles.h"

#include "CLog.h"
#include "VoiceParams.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <strings.h>

namespace fs = std::filesystem;

namespace Norvane::PalmyreEngine::VoiceFile {

namespace {

struct FileCloser {
    // unique_ptr skips its deleter when it holds null, so fclose never sees a failed open.
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// An empty path and a failed fopen both give null, so callers need one test for the two.
File OpenBinary(const std::string& path)
{
    if (path.empty())
        return nullptr;
    return File(std::fopen(Platform::ToNativeSeparators(path).c_str(), "rb"));
}

// Reads the file from its start, at most `limit` bytes.
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes, size_t limit)
{
    bytes.clear();
    File file = OpenBinary(path);
    if (!file)
        return false;
    // Grown to the limit for the read, then cut to the bytes that came.
    bytes.resize(limit);
    bytes.resize(std::fread(bytes.data(), 1, limit, file.get()));
    // A short or empty file still counts as read; what is missing shows up later in the bounds
    // checks on the bytes.
    return true;
}

// A read of `size` bytes at `offset`, which fails as a file read would when
// the data ends before.
bool ReadAt(std::span<const uint8_t> data, size_t offset, void* buffer, size_t size)
{
    // Testing the offset first keeps the unsigned subtraction from wrapping, and offset + size,
    // which could overflow, is never formed.
    if (offset > data.size() || data.size() - offset < size)
        return false;
    std::memcpy(buffer, data.data() + offset, size);
    return true;
}

bool ReadRecord(std::span<const uint8_t> data, size_t offset, ControlRecord& record)
{
    return ReadAt(data, offset, record.bytes, sizeof(record.bytes));
}

// Logarithmic map from a byte to a cutoff of 0 to 1. Value 1 gives log2(3.85) * 0.1307, about
// 0.25; higher bytes rise from there until the clamp holds them at 1. The logarithm of 0 is minus
// infinity, so 0 is answered directly.
float CutoffFromByte(uint8_t v)
{
    if (v == 0)
        return 0.0f;
    return std::clamp(std::log2(3.85f * static_cast<float>(v)) * 0.13071895f, 0.0f, 1.0f);
}

// High byte first: bytes 3 and 4 holding 0x01 and 0x02 give 258. The largest result, 65535, is
// also the top of the damping slots' range.
float Word(const ControlRecord& r)
{
    return static_cast<float>(r.High() * 256 + r.Value());
}

float FlagValue(const ControlRecord& r)
{
    return r.Flag() ? 1.0f : 0.0f;
}

// Sets the channel's main level to position 1; the record's value takes no part. Each mixer is
// tested against its own channel count, so a channel that one of them lacks can still reach the
// other, and a negative channel reaches neither.
void SetMainLevel(const Context& c)
{
    if (c.channel >= 0 && static_cast<uint32_t>(c.channel) < MainMixer::kChannels)
        c.mainMixer.SetParameter(MainMixer::SlotIndex(MainMixer::kMainLevel, c.channel), 1.0f);
    if (c.channel >= 0 && static_cast<uint32_t>(c.channel) < AuxSendMixer::kChannels)
        c.auxMixer.SetParameter(AuxSendMixer::SlotIndex(AuxSendMixer::kMainLevel, c.channel), 1.0f);
}

bool HasAuxChannel(const Context& c)
{
    return c.channel >= 0 && static_cast<uint32_t>(c.channel) < AuxSendMixer::kChannels;
}

} // namespace

// Chooses the slot by the record's code byte; an unknown code changes nothing. SetParameterValue
// takes a value in the slot's own unit, while SetParameter takes a position, so bytes meant for
// the latter are scaled first. A position that IsPosition rejects leaves the slot as it was.
void ApplyControlRecord(const ControlRecord& r, const Context& c)
{
    VoiceParams& vp = c.voice;
    const float v = static_cast<float>(r.Value());
    switch (r.Code()) {
    case 0x30:
        vp.SetParameterValue(VoiceSlot::kSustain, FlagValue(r));
        break;
    case 0x40:
        SetMainLevel(c);
        break;
    case 0x50:
        vp.SetParameterValue(VoiceSlot::kFilterCutoff, CutoffFromByte(r.Value()));
        break;
    case 0x60:
        vp.SetParameterValue(VoiceSlot::kDamping1, Word(r));
        break;
    case 0x70:
        vp.SetParameterValue(VoiceSlot::kAttackTime, Word(r));
        break;
    case 0x80:
        // VibratoDepth has 128 steps, 0 to 127, while the byte can go up to 255.
        vp.SetParameterValue(VoiceSlot::kVibratoDepth, std::min(v, 127.0f));
        break;
    case 0x90:
        // 0.007874016 is 1/127, so 0 to 127 covers the slot's range of 1/12 to 40/3: 127 gives
        // 13.25 + 0.0833 = 13.33.
        vp.SetParameterValue(VoiceSlot::kVibratoSpeed, v * 0.007874016f * 13.25f + 0.083333336f);
        break;
    case 0xA0:
        vp.SetParameter(VoiceSlot::kGlissando, FlagValue(r));
        break;
    case 0xB0:
        vp.SetParameter(VoiceSlot::kPortamento, FlagValue(r));
        break;
    case 0xC0:
        vp.SetParameter(VoiceSlot::kSpeed, v * 0.007874016f);
        break;
    case 0xD0:
        vp.SetParameter(VoiceSlot::kConstantTime, FlagValue(r));
        break;
    case 0xE0:
        vp.SetParameter(VoiceSlot::kSlur, FlagValue(r));
        break;
    case 0xF0:
        vp.SetParameter(VoiceSlot::kLoopActive, FlagValue(r));
        break;
    case 0xF2:
        vp.SetParameter(VoiceSlot::kLoopStart, v / 127.0f);
        break;
    case 0xF4:
        // A length of 0 also switches the loop off, whatever an earlier 0xF0 record said; a later
        // 0xF0 record can switch it on again.
        if (r.Value() == 0)
            vp.SetParameter(VoiceSlot::kLoopActive, 0.0f);
        vp.SetParameter(VoiceSlot::kLoopLength, v / 128.0f);
        break;
    case 0xF6:
        vp.SetParameter(VoiceSlot::kStartSeg, v / 16384.0f);
        break;
    case 0xF7:
        vp.SetParameter(VoiceSlot::kDeadSpot, FlagValue(r));
        break;
    case 0xF8:
        vp.SetParameter(VoiceSlot::kPitchBend, v / 127.0f);
        break;
    case 0xF9:
        vp.SetParameter(VoiceSlot::kBendWidth, v / 127.0f);
        break;
    case 0xFA:
        vp.SetParameter(VoiceSlot::kBFLoop, FlagValue(r));
        break;
    case 0xFB:
        // A byte of 127 gives 3, the top of the VibratoDelay range; the attack below reaches its
        // top of 12 in the same way.
        vp.SetParameterValue(VoiceSlot::kVibratoDelay, v / 127.0f * 3.0f);
        break;
    case 0xFC:
        vp.SetParameterValue(VoiceSlot::kVibratoAttack, v / 127.0f * 12.0f);
        break;
    case 0xFD:
        if (HasAuxChannel(c))
            c.auxMixer.SetParameter(AuxSendMixer::SlotIndex(AuxSendMixer::kAuxLevel, c.channel), v / 127.0f);
        break;
    case 0xFE:
        vp.SetParameter(VoiceSlot::kDampMode, r.Value() == 2 ? 1.0f : 0.0f);
        break;
    case 0xFF:
        vp.SetParameterValue(VoiceSlot::kDamping2, Word(r));
        break;
    default:
        break;
    }
}

// Trailing spaces count as padding and the extension is added here. With the voice path
// "bank/PIANO.VC" and a field of "PIANO1", two spaces and a zero byte, the result is
// "bank/PIANO1.CO".
std::string ControlFilePath(const std::string& voicePath, std::string_view field)
{
    field = field.substr(0, std::min(field.size(), kNameSize));
    // Without a zero byte find returns npos, and min then takes the whole field. A name that fills
    // all 9 bytes is turned down below, as 8 characters is the most allowed.
    size_t length = std::min(field.find('\0'), field.size());
    while (length > 0 && field[length - 1] == ' ')
        --length;
    if (length < 1 || length > 8)
        return {};
    // A plain name: the control file lies beside its voice file, never elsewhere.
    if (field.substr(0, length).find_first_of("/\\") != std::string_view::npos)
        return {};
    // The slash stays with the folder part. A voice path without one gives a bare file name.
    const size_t slash = voicePath.find_last_of("/\\");
    std::string path = slash == std::string::npos ? std::string() : voicePath.substr(0, slash + 1);
    path.append(field.substr(0, length));
    path += ".CO";
    if (path.size() > kMaxControlPathLength)
        return {};
    return path;
}

// Tries the path as given, then scans its folder. Only the last component is compared without
// case; the folders must match as written. If several entries differ only in case, the first one
// the directory scan meets is taken.
std::string FindIgnoringCase(const std::string& path)
{
    const std::string native = Platform::ToNativeSeparators(path);
    std::error_code error;
    if (fs::exists(native, error))
        return path;
    const fs::path wanted(native);
    // A bare file name is looked up in ".", and a match is returned bare as well.
    const fs::path folder = wanted.has_parent_path() ? wanted.parent_path() : fs::path(".");
    const std::string name = wanted.filename().string();
    // With the error_code overloads a folder that is missing or cannot be read ends the loop
    // instead of throwing, and the path comes back unchanged.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string candidate = it->path().filename().string();
        if (candidate.size() == name.size() && strcasecmp(candidate.c_str(), name.c_str()) == 0)
            return wanted.has_parent_path() ? (folder / candidate).string() : candidate;
    }
    return path;
}

namespace {

// True when all 26 records were there.
bool ApplyControlBytes(std::span<const uint8_t> data, const Context& c)
{
    VoiceParams& vp = c.voice;
    // The loop start, loop length and both dampings are held back until all records are read; one
    // that the data does not reach counts as 0.
    uint8_t loopStart = 0;
    uint8_t loopLength = 0;
    float damping1 = 0.0f;
    float damping2 = 0.0f;
    size_t n = 0;
    for (; n < kControlRecordCount; ++n) {
        ControlRecord r;
        // Records lie 8 bytes apart: the last, number 25, starts at 128 + 200 = 328 and ends at
        // 336, which is kControlBytes.
        if (!ReadRecord(data, kControlRecordOffset + 8 * n, r))
            break;
        const float v = static_cast<float>(r.Value());
        // Here a record's place in the file says what it sets; its code byte is not looked at.
        switch (n) {
        case 0:
            vp.SetParameter(VoiceSlot::kMode, r.Value() == 4 ? 1.0f : 0.0f);
            break;
        case 1:
            vp.SetParameter(VoiceSlot::kSustain, FlagValue(r));
            break;
        case 2:
            SetMainLevel(c);
            break;
        case 3:
            vp.SetParameterValue(VoiceSlot::kFilterCutoff, CutoffFromByte(r.Value()));
            break;
        case 4:
            damping1 = Word(r);
            break;
        case 5:
            vp.SetParameterValue(VoiceSlot::kAttackTime, Word(r));
            break;
        case 6:
            vp.SetParameterValue(VoiceSlot::kVibratoDepth, v);
            break;
        case 7:
            // 0.1043307 is 13.25 / 127, so this is the same mapping as for code 0x90.
            vp.SetParameterValue(VoiceSlot::kVibratoSpeed, v * 0.1043307f + 0.083333336f);
            break;
        case 8:
            vp.SetParameter(VoiceSlot::kGlissando, FlagValue(r));
            break;
        case 9:
            vp.SetParameter(VoiceSlot::kPortamento, FlagValue(r));
            break;
        case 10:
            vp.SetParameter(VoiceSlot::kSpeed, v / 127.0f);
            break;
        case 11:
            vp.SetParameter(VoiceSlot::kConstantTime, FlagValue(r));
            break;
        case 12:
            vp.SetParameter(VoiceSlot::kSlur, FlagValue(r));
            break;
        case 13:
            vp.SetParameter(VoiceSlot::kLoopActive, FlagValue(r));
            break;
        case 14:
            loopStart = r.Value();
            break;
        case 15:
            loopLength = r.Value();
            break;
        case 16:
            vp.SetParameter(VoiceSlot::kStartSeg, v / 16384.0f);
            break;
        case 17:
            vp.SetParameter(VoiceSlot::kDeadSpot, FlagValue(r));
            break;
        case 18:
            vp.SetParameter(VoiceSlot::kPitchBend, v / 127.0f);
            break;
        case 19:
            vp.SetParameter(VoiceSlot::kBendWidth, v / 127.0f);
            break;
        case 20:
            vp.SetParameter(VoiceSlot::kBFLoop, FlagValue(r));
            break;
        case 21:
            // This factor and the next are 3/127 and 12/127, as for codes 0xFB and 0xFC.
            vp.SetParameterValue(VoiceSlot::kVibratoDelay, v * 0.023622047f);
            break;
        case 22:
            vp.SetParameterValue(VoiceSlot::kVibratoAttack, v * 0.09448819f);
            break;
        case 23:
            if (HasAuxChannel(c))
                c.auxMixer.SetValue(AuxSendMixer::SlotIndex(AuxSendMixer::kAuxLevel, c.channel), v / 127.0f);
            break;
        case 24:
            vp.SetParameter(VoiceSlot::kDampMode, r.Value() == 2 ? 1.0f : 0.0f);
            break;
        case 25:
            damping2 = Word(r);
            break;
        default:
            break;
        }
    }
    vp.SetParameter(VoiceSlot::kLoopStart, static_cast<float>(loopStart) / 127.0f);
    vp.SetParameter(VoiceSlot::kLoopLength, static_cast<float>(loopLength) / 127.0f);
    // Has to follow the record loop: record 13 may have switched the loop on, and a length of 0
    // must have the last word.
    if (loopLength == 0)
        vp.SetParameter(VoiceSlot::kLoopActive, 0.0f);
    vp.SetParameterValue(VoiceSlot::kDamping1, damping1);
    vp.SetParameterValue(VoiceSlot::kDamping2, damping2);
    return n == kControlRecordCount;
}

} // namespace

// Reserves the most that ReadFile asks for, so its resize to the limit does not allocate.
Image::Image()
{
    voice.reserve(kVoiceBytes);
    control.reserve(kControlBytes);
}

// clear() keeps the capacity, so a reused image is refilled without allocating.
void Image::Clear()
{
    voice.clear();
    control.clear();
    voiceOpened = false;
    controlOpened = false;
}

// Success means only that the voice file opened. Without a usable name or a control file that
// opens, controlOpened stays false and the voice is later applied without it.
bool ReadImage(const std::string& path, Image& image)
{
    image.Clear();
    if (path.empty())
        return false;
    image.voiceOpened = ReadFile(FindIgnoringCase(path), image.voice, Image::kVoiceBytes);
    if (!image.voiceOpened) {
        NV_LOG("audio_engine", kLogError, "Failed to load VC file : \"", path, "\"");
        return false;
    }
    char field[kNameSize] = {};
    // The name field ends at byte 169; in a shorter file no control file is looked for.
    if (ReadAt(image.voice, kNameOffset, field, kNameSize)) {
        const std::string controlPath = ControlFilePath(path, std::string_view(field, kNameSize));
        if (!controlPath.empty()) {
            image.controlOpened = ReadFile(FindIgnoringCase(controlPath), image.control, Image::kControlBytes);
            if (!image.controlOpened)
                NV_LOG("audio_engine", kLogError, "Failed to load CO file : \"", controlPath, "\"");
        }
    }
    return true;
}

bool SampleFromImage(const Image& image, const std::string& path, std::span<float> sample)
{
    const std::span<const uint8_t> data(image.voice);
    if (!image.voiceOpened || sample.size() < kSampleBytes) {
        NV_LOG("audio_engine", kLogError, "Failed to read sample in VC file : \"", path, "\"");
        return false;
    }
    // The sample ends at 5376 + 16384 = 21760, which is kVoiceBytes, so only an image read to its
    // full size passes.
    if (data.size() < kSampleOffset + kSampleBytes) {
        NV_LOG("audio_engine", kLogError, "Failed to read sample in VC file : \"", path, "\"");
        return false;
    }
    // Unsigned bytes are spread over -1 to 1: 0 gives -1, 255 gives 1 and 128 about 0.004.
    for (size_t i = 0; i < kSampleBytes; ++i)
        sample[i] = (static_cast<float>(data[kSampleOffset + i]) * (1.0f / 255.0f)) * 2.0f - 1.0f;
    return true;
}

bool ApplyImage(const Image& image, const Context& c)
{
    if (!image.voiceOpened)
        return false;
    const std::span<const uint8_t> data(image.voice);
    if (image.controlOpened)
        ApplyControlBytes(image.control, c);

    // The table is 128 rows of 32 bytes, and byte k of row 2 goes to weight 64 + k, with 255
    // becoming 1. The weights are never resized: the inner test stops at their end, and rows
    // missing from the data leave theirs as they were.
    std::vector<float>& weights = c.voice.GetHarmonicWeights();
    uint8_t block[32];
    for (size_t s = 0; s < kHarmonicBytes / 32; ++s) {
        if (!ReadAt(data, kHarmonicOffset + 32 * s, block, sizeof(block)))
            break;
        for (size_t k = 0; k < 32 && 32 * s + k < weights.size(); ++k)
            weights[32 * s + k] = static_cast<float>(block[k]) / 255.0f;
    }
    // After the control file, so the voice file's own settings win.
    for (size_t k = 0; k < kRecordCount; ++k) {
        ControlRecord r;
        // The 32 records end at 5120 + 256 = 5376, where the sample begins.
        if (!ReadRecord(data, kRecordOffset + 8 * k, r))
            break;
        ApplyControlRecord(r, c);
    }
    return true;
}

// An empty path means there is nothing to load and counts as success, although ReadImage refuses
// it. The voice's sample is not filled here; that takes SampleFromImage.
bool LoadVoiceFile(VoiceParams& vp, MainMixer& mainMixer, AuxSendMixer& auxMixer, int channel, const std::string& path)
{
    if (path.empty())
        return true;
    Image image;
    if (!ReadImage(path, image))
        return false;
    return ApplyImage(image, Context{vp, mainMixer, auxMixer, channel});
}

// False covers both a file that does not open and one that is too short. In the second case the
// records that were there have already been applied.
bool LoadControlFile(VoiceParams& vp, MainMixer& mainMixer, AuxSendMixer& auxMixer, int channel,
                     const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!ReadFile(FindIgnoringCase(path), bytes, Image::kControlBytes)) {
        NV_LOG("audio_engine", kLogError, "Failed to load CO file : \"", path, "\"");
        return false;
    }
    return ApplyControlBytes(bytes, Context{vp, mainMixer, auxMixer, channel});
}

} // namespace Norvane::PalmyreEngine::VoiceFile
