#pragma once
// The two stand-in engine libraries loaded directly, as the processors load
// them, with helpers to build blocks, packs and blobs.
#include "EngineFormat.h"
#include "VleMessageBlock.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Norvane::Test {

struct EngineLibrary {
    const char* mPath;
    VleCallback mCall = nullptr;

    int Send(int32_t code, void* instance, VleMessageBlock* block) const { return mCall(code, instance, block); }
};

inline EngineLibrary& Vw64()
{
    static EngineLibrary library{PV_VW64_PATH};
    static std::once_flag once;
    std::call_once(once, [] {
        std::string error;
        void* handle = Platform::OpenLibrary(library.mPath, &error);
        if (handle)
            library.mCall = reinterpret_cast<VleCallback>(Platform::FindSymbol(handle, "vle_callback", &error));
    });
    return library;
}

inline EngineLibrary& Vlengine()
{
    static EngineLibrary library{PV_VLENGINE_PATH};
    static std::once_flag once;
    std::call_once(once, [] {
        std::string error;
        void* handle = Platform::OpenLibrary(library.mPath, &error);
        if (handle)
            library.mCall = reinterpret_cast<VleCallback>(Platform::FindSymbol(handle, "vle_callback", &error));
    });
    return library;
}

// Traces the engine hands to the host, kept for the test.
struct TraceLog {
    static std::vector<std::pair<int, std::string>>& Records()
    {
        static std::vector<std::pair<int, std::string>> records;
        return records;
    }
    static void Callback(int32_t type, const char* id, const char* message)
    {
        Records().emplace_back(type, std::string(id ? id : "") + ": " + (message ? message : ""));
    }
    static int Count(int type)
    {
        int n = 0;
        for (const auto& record : Records())
            n += record.first == type;
        return n;
    }
};

struct FlavourCase {
    const char* mLabel;
    EngineLibrary& (*mLibrary)();
    const char* mName;
    int32_t mNumbers[3];
    int32_t mRateIndex;
    uint32_t mTag;
    const char* mMagic;
};

inline const FlavourCase kTineCase{"tine", Vw64, "Corvell V", {4, 46, 60}, 43, ModelEngine::kTineTag, "TnPs"};
inline const FlavourCase kReedCase{"reed", Vw64, "Brisant V", {1, 36, 60}, 33, ModelEngine::kReedTag, "RdVr"};
inline const FlavourCase kClavichordCase{
    "clavichord", Vlengine, "VelmoraProcessor", {5, 50, 60}, 47, ModelEngine::kClavichordTag, "CcnK"};

inline int Register(const EngineLibrary& engine, const char* name, const int32_t (&numbers)[3])
{
    VleMessageBlock block;
    block.mPointer0 = const_cast<char*>("Norvane");
    block.mPointer8 = const_cast<char*>(name);
    block.mPointer10 = const_cast<char*>("1.0.0");
    block.mInt30 = numbers[0], block.mInt34 = numbers[1], block.mInt38 = numbers[2];
    block.mTrace = &TraceLog::Callback;
    return engine.Send(kVleRegisterHost, nullptr, &block);
}

inline void* Create(const EngineLibrary& engine)
{
    VleMessageBlock block;
    if (engine.Send(kVleCreateInstance, nullptr, &block) != 0)
        return nullptr;
    return block.mPointer0;
}

inline int Format(const EngineLibrary& engine, void* instance, int32_t rate)
{
    VleMessageBlock block;
    block.mInt30 = rate, block.mInt34 = 2, block.mInt40 = 32;
    return engine.Send(kVleSetAudioFormat, instance, &block);
}

inline int Get(const EngineLibrary& engine, void* instance, int32_t index, float& value)
{
    VleMessageBlock block;
    block.mInt30 = index;
    block.mValue = -12345.0f;
    const int result = engine.Send(kVleGetParameter, instance, &block);
    value = block.mValue;
    return result;
}

inline int Set(const EngineLibrary& engine, void* instance, int32_t index, float value)
{
    VleMessageBlock block;
    block.mInt30 = index;
    block.mValue = value;
    return engine.Send(kVleSetParameter, instance, &block);
}

inline int Note(const EngineLibrary& engine, void* instance, bool on, int32_t note, float velocity)
{
    VleMessageBlock block;
    block.mInt30 = note;
    block.mValue = velocity;
    return engine.Send(on ? kVleNoteOn : kVleNoteOff, instance, &block);
}

inline int Render(const EngineLibrary& engine, void* instance, float* left, float* right, int32_t frames)
{
    float* channels[2] = {left, right};
    VleMessageBlock block;
    block.mPointer0 = channels;
    block.mInt30 = frames;
    block.mInt34 = 1;
    return engine.Send(kVleRender, instance, &block);
}

constexpr int32_t kWholeBlob = INT32_MIN;

inline int LoadBlob(const EngineLibrary& engine, void* instance, const std::vector<uint8_t>& blob, int32_t flag,
                    int32_t size = kWholeBlob)
{
    VleMessageBlock block;
    block.mPointer0 = const_cast<uint8_t*>(blob.data());
    block.mInt30 = size == kWholeBlob ? int32_t(blob.size()) : size;
    block.mInt34 = flag;
    return engine.Send(kVleLoadPreset, instance, &block);
}

inline int Destroy(const EngineLibrary& engine, void* instance)
{
    return engine.Send(kVleDestroyInstance, instance, nullptr);
}

// Magic, tag, count, pairs, zero padding up to size.
inline std::vector<uint8_t> MakeBlob(const char* magic, uint32_t tag,
                                     const std::vector<std::pair<int32_t, float>>& pairs, size_t size = 0)
{
    std::vector<uint8_t> blob(std::max(size, ModelEngine::kHeaderSize + pairs.size() * ModelEngine::kPairSize), 0);
    std::memcpy(blob.data(), magic, 4);
    const uint32_t count = uint32_t(pairs.size());
    std::memcpy(blob.data() + 4, &tag, 4);
    std::memcpy(blob.data() + 8, &count, 4);
    for (size_t i = 0; i < pairs.size(); ++i) {
        std::memcpy(blob.data() + 12 + 8 * i, &pairs[i].first, 4);
        std::memcpy(blob.data() + 16 + 8 * i, &pairs[i].second, 4);
    }
    return blob;
}

// One registered, formatted instance, destroyed with the fixture.
struct ScopedInstance {
    const EngineLibrary& mEngine;
    void* mHandle = nullptr;
    ScopedInstance(const FlavourCase& flavour, int32_t rate = 48000) : mEngine(flavour.mLibrary())
    {
        Register(mEngine, flavour.mName, flavour.mNumbers);
        mHandle = Create(mEngine);
        if (mHandle && rate > 0)
            Format(mEngine, mHandle, rate);
    }
    ~ScopedInstance()
    {
        if (mHandle)
            Destroy(mEngine, mHandle);
    }
    ScopedInstance(const ScopedInstance&) = delete;
    ScopedInstance& operator=(const ScopedInstance&) = delete;
};

} // namespace Norvane::Test
