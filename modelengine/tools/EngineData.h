#pragma once
// The stand-in engine's resource packs and preset blobs, as readable tables.
// The tool make_engine_data writes them; the tests read the same tables.
// Every file has the exact size its processor embeds; the values are chosen
// by design (no random numbers): distinct piano settings for the tine's
// presets and the reed's variations, mic mixes for the clavichord's pickup
// states and hammer hardness for its profiles.
#include "EngineFormat.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Norvane::ModelEngine {

struct DataPair {
    int32_t mIndex;
    float mValue;
};

struct DataFile {
    std::string mFileName;
    const char* mMagic;
    uint32_t mTag;
    size_t mSize;
    std::vector<DataPair> mPairs;
};

// The packs: one level trim per key (1.0 in this stand-in), keyed by pack
// number x 1000 + key, so that each pack of an instrument differs.
inline std::vector<DataPair> KeyTrims(int32_t pack)
{
    std::vector<DataPair> pairs;
    for (int32_t key = 0; key < 128; ++key)
        pairs.push_back({pack * 1000 + key, 1.0f});
    return pairs;
}

// Tine presets (the "Spectrum Profile"): the voicing no control of the
// processor drives, since the kernel sends its cached controls again after
// loading one: the bell partial's ratio to the fundamental (36), its level
// (37) and decay (38) as factors, the fundamental's decay as a factor (39)
// and the second harmonic's level (40). Preset 4 is the default and repeats
// the engine's defaults.
struct TineSetting {
    const char* mLabel;
    float mRatio, mPartial, mPartialDecay, mDecay, mBark;
};
constexpr TineSetting kTinePresets[8] = {
    {"classic stage", 7.07f, 1.4f, 1.3f, 1.1f, 0.08f},
    {"bright bell", 7.4f, 2.0f, 1.8f, 0.9f, 0.0f},
    {"warm mellow", 7.07f, 0.4f, 0.7f, 1.3f, 0.0f},
    {"barking drive", 6.9f, 1.3f, 1.0f, 0.8f, 0.35f},
    {"default", 7.07f, 1.0f, 1.0f, 1.0f, 0.0f},
    {"soft felt", 6.8f, 0.15f, 0.5f, 0.6f, 0.02f},
    {"wide dynamics", 7.2f, 1.4f, 1.2f, 1.05f, 0.15f},
    {"worn hammers", 6.6f, 0.9f, 1.5f, 0.8f, 0.22f},
};
constexpr size_t kTinePresetSizes[8] = {14109, 14105, 14106, 14104, 10662, 10688, 10686, 14104};

// Reed variations: the voicing no control of the processor drives (each of
// the controls writes its own engine parameter): brightness (36) and decay
// (37) as factors, the even harmonics' level (38), the attack's bite (39) and
// a level trim in dB (40). Variation 0 is the default.
struct ReedSetting {
    const char* mLabel;
    float mBright, mDecay, mBark, mBite, mTrim;
};
constexpr ReedSetting kReedVariations[8] = {
    {"default", 1.0f, 1.0f, 0.0f, 0.0f, 0.0f},       {"dark and round", 0.45f, 1.3f, 0.0f, 0.0f, 1.5f},
    {"bright bite", 1.7f, 0.9f, 0.05f, 0.6f, -1.5f}, {"soft touch", 0.75f, 1.1f, 0.0f, 0.0f, 0.5f},
    {"hard bark", 1.35f, 0.8f, 0.35f, 0.4f, -2.0f},  {"even keys", 1.0f, 1.0f, 0.0f, 0.0f, 0.0f},
    {"studio", 0.95f, 1.05f, 0.02f, 0.1f, 0.0f},     {"worn reeds", 1.15f, 0.9f, 0.15f, 0.25f, -0.5f},
};
constexpr size_t kReedVariationSizes[8] = {2059, 4879, 3537, 4136, 3534, 6932, 3743, 2917};

// Clavichord pickup states: mic A (31) and mic C (30).
struct PickupSetting {
    const char* mLabel;
    float mMicA, mMicC;
};
constexpr PickupSetting kClavichordPickups[4] = {
    {"neck", 1.0f, 0.0f},
    {"bridge", 0.0f, 1.0f},
    {"both", 0.7f, 0.7f},
    {"both out of phase", 0.7f, -0.7f},
};
constexpr size_t kClavichordPickupSizes[4] = {21836, 22517, 22517, 22517};

// Clavichord profiles: hammer hardness piano, mezzo, forte (23, 24, 25), 0..2.
struct ProfileSetting {
    const char* mLabel;
    float mHardP, mHardM, mHardF;
};
constexpr ProfileSetting kClavichordProfiles[6] = {
    {"standard", 0.8f, 1.0f, 1.2f}, {"soft leather", 0.2f, 0.4f, 0.6f}, {"hard tangent", 1.4f, 1.7f, 2.0f},
    {"even", 1.0f, 1.0f, 1.0f},     {"expressive", 0.3f, 1.0f, 1.9f},   {"bright", 1.2f, 1.5f, 1.8f},
};
constexpr size_t kClavichordProfileSizes[6] = {23317, 22550, 23017, 22517, 24654, 24646};

inline std::string Numbered(const char* stem, int32_t i)
{
    return std::string(stem) + "_" + std::to_string(i) + ".bin";
}

inline std::vector<DataFile> TineDataFiles()
{
    std::vector<DataFile> files;
    files.push_back({"tine_pack_0.bin", kPackMagic, kTineTag, 133318, KeyTrims(0)});
    files.push_back({"tine_pack_1.bin", kPackMagic, kTineTag, 285382, KeyTrims(1)});
    for (int32_t i = 0; i < 8; ++i) {
        const TineSetting& s = kTinePresets[i];
        files.push_back({Numbered("tine_preset", i),
                         kTinePresetMagic,
                         kTineTag,
                         kTinePresetSizes[i],
                         {{36, s.mRatio}, {37, s.mPartial}, {38, s.mPartialDecay}, {39, s.mDecay}, {40, s.mBark}}});
    }
    return files;
}

inline std::vector<DataFile> ReedDataFiles()
{
    std::vector<DataFile> files;
    files.push_back({"reed_pack_0.bin", kPackMagic, kReedTag, 465736, KeyTrims(0)});
    for (int32_t i = 0; i < 8; ++i) {
        const ReedSetting& s = kReedVariations[i];
        files.push_back({Numbered("reed_variation", i),
                         kReedPresetMagic,
                         kReedTag,
                         kReedVariationSizes[i],
                         {{36, s.mBright}, {37, s.mDecay}, {38, s.mBark}, {39, s.mBite}, {40, s.mTrim}}});
    }
    return files;
}

inline std::vector<DataFile> ClavichordDataFiles()
{
    std::vector<DataFile> files;
    files.push_back({"clavichord_pack_0.bin", kPackMagic, kClavichordTag, 133318, KeyTrims(0)});
    files.push_back({"clavichord_pack_1.bin", kPackMagic, kClavichordTag, 519900, KeyTrims(1)});
    for (int32_t i = 0; i < 4; ++i)
        files.push_back({Numbered("clavichord_pickup", i),
                         kClavichordStateMagic,
                         kClavichordTag,
                         kClavichordPickupSizes[i],
                         {{31, kClavichordPickups[i].mMicA}, {30, kClavichordPickups[i].mMicC}}});
    for (int32_t i = 0; i < 6; ++i) {
        const ProfileSetting& s = kClavichordProfiles[i];
        files.push_back({Numbered("clavichord_profile", i),
                         kClavichordStateMagic,
                         kClavichordTag,
                         kClavichordProfileSizes[i],
                         {{23, s.mHardP}, {24, s.mHardM}, {25, s.mHardF}}});
    }
    return files;
}

inline std::vector<DataFile> AllDataFiles()
{
    std::vector<DataFile> files = TineDataFiles();
    for (auto* more : {ReedDataFiles, ClavichordDataFiles})
        for (DataFile& file : more())
            files.push_back(std::move(file));
    return files;
}

// Magic, tag, count, pairs, zero padding up to the file's size.
inline std::vector<uint8_t> Encode(const DataFile& file)
{
    std::vector<uint8_t> bytes(file.mSize, 0);
    std::memcpy(bytes.data(), file.mMagic, 4);
    const uint32_t count = uint32_t(file.mPairs.size());
    std::memcpy(bytes.data() + 4, &file.mTag, 4);
    std::memcpy(bytes.data() + 8, &count, 4);
    for (size_t i = 0; i < file.mPairs.size(); ++i) {
        std::memcpy(bytes.data() + kHeaderSize + kPairSize * i, &file.mPairs[i].mIndex, 4);
        std::memcpy(bytes.data() + kHeaderSize + kPairSize * i + 4, &file.mPairs[i].mValue, 4);
    }
    return bytes;
}

} // namespace Norvane::ModelEngine
