// The stand-in modelled-instrument engines, loaded as the processors load
// them. Control calls (SetParameter, GetParameter, a note on and off,
// LoadPreset) and an idle 32-frame Render, as ratios to reference work in the
// same run ("x_call": an indirect call into a function that touches the block
// as a call does; "x_clear": clearing two 32-frame buffers), with their time
// per call in nanoseconds ("ns_per_call"). Voices at 48 kHz in 32-frame
// blocks (the clavichord also in 2048-frame blocks), sustained notes: the
// processor time per second of audio as a share of one core
// ("core_percent"), and the ratio to the idle render ("x_idle").
// Run with --benchmark_repetitions=N: the aggregates give the medians.
#include "EngineFormat.h"
#include "VleMessageBlock.h"
#include "platform/Platform.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Norvane::Platform::ThreadCpuNanoseconds;

// Opens the library and looks up its single entry point, vle_callback. The handle is not kept or
// closed, so the library stays loaded for the rest of the run. When the library does not open,
// mCall stays null; Instance calls through it unchecked, so a usable engine needs a valid path.
struct Engine {
    VleCallback mCall = nullptr;
    explicit Engine(const char* path)
    {
        std::string error;
        void* handle = Norvane::Platform::OpenLibrary(path, &error);
        if (handle)
            mCall = reinterpret_cast<VleCallback>(Norvane::Platform::FindSymbol(handle, "vle_callback", &error));
    }
};

// The library is loaded on the first call and shared afterwards. Two rows of kFlavours point here,
// so their instances go through the same entry point and differ by the name they register.
Engine& Vw64()
{
    static Engine engine(PV_VW64_PATH);
    return engine;
}

Engine& Vlengine()
{
    static Engine engine(PV_VLENGINE_PATH);
    return engine;
}

// The flavour holds a function instead of an Engine, so building the table loads no library; that
// happens when an Instance is first made from the row.
struct Flavour {
    Engine& (*mEngine)();
    const char* mName;
    int32_t mNumbers[3];
    // Written into bytes 4 to 7 of the preset blob in BM_Control.
    uint32_t mTag;
    // The first four characters open the preset blob; four bytes are copied without a length
    // check, so the string needs at least four.
    const char* mMagic;
    // Parameter index that BM_Voices sets to 256 before it strikes notes.
    int32_t mVoicesIndex;
    // Parameter index that BM_Voices sets to 1 so that struck notes keep ringing.
    int32_t mSustainIndex;
};

// The row number is the benchmarks' range(0). Reordering rows changes what a printed name such as
// BM_RenderIdle/2 measures, and which engine gets the 2048-frame runs.
const Flavour kFlavours[] = {
    {Vw64, "Corvell V", {4, 46, 60}, Norvane::ModelEngine::kTineTag, "TnPs", 41, 0},
    {Vw64, "Brisant V", {1, 36, 60}, Norvane::ModelEngine::kReedTag, "RdVr", 34, 0},
    {Vlengine, "VelmoraProcessor", {5, 50, 60}, Norvane::ModelEngine::kClavichordTag, "CcnK", 44, 0},
};

// Owns one engine instance from creation to destruction. Don't copy it: both copies would destroy
// the same handle.
struct Instance {
    VleCallback mCall;
    void* mHandle = nullptr;
    explicit Instance(const Flavour& flavour) : mCall(flavour.mEngine().mCall)
    {
        VleMessageBlock block;
        block.mPointer0 = const_cast<char*>("Norvane");
        block.mPointer8 = const_cast<char*>(flavour.mName);
        block.mPointer10 = const_cast<char*>("1.0.0");
        mCall(Norvane::kVleRegisterHost, nullptr, &block);
        // The block carries arguments in and results out, so it is cleared between calls to keep
        // one call's fields from reaching the next.
        block = VleMessageBlock{};
        mCall(Norvane::kVleCreateInstance, nullptr, &block);
        // The create call returns the new instance through mPointer0; it must be read before the
        // block is cleared again.
        mHandle = block.mPointer0;
        block = VleMessageBlock{};
        block.mInt30 = 48000, block.mInt34 = 2, block.mInt40 = 32;
        mCall(Norvane::kVleSetAudioFormat, mHandle, &block);
    }
    ~Instance() { mCall(Norvane::kVleDestroyInstance, mHandle, nullptr); }
    void Set(int32_t index, float value)
    {
        VleMessageBlock block;
        block.mInt30 = index, block.mValue = value;
        mCall(Norvane::kVleSetParameter, mHandle, &block);
    }
    void Note(int32_t code, int32_t note, float velocity)
    {
        VleMessageBlock block;
        block.mInt30 = note, block.mValue = velocity;
        mCall(code, mHandle, &block);
    }
};

// What any call costs: the block cleared and filled, an indirect call that reads it.
__attribute__((noinline)) int ReferenceEntry(int32_t code, void* instance, VleMessageBlock* block)
{
    // Makes the otherwise unused argument count as used, so the compiler still has to pass it.
    benchmark::DoNotOptimize(instance);
    return block->mInt30 == code ? 1 : 0;
}
// Being volatile, the pointer is reloaded for each call, so the compiler can neither inline the
// target nor turn the call into a direct one.
VleCallback volatile gReference = &ReferenceEntry;

// Runs body with 0 to count - 1 and returns the mean thread processor time per run. The difference
// becomes a double before the division, so fractions of a nanosecond survive. count must not be
// zero.
template <class F> double NanosecondsPer(F&& body, int count)
{
    const int64_t start = ThreadCpuNanoseconds();
    for (int i = 0; i < count; ++i)
        body(i);
    return double(ThreadCpuNanoseconds() - start) / count;
}

// Measured once, on the first call, and then returned from the static, so later benchmarks in the
// run divide by the same figure. The loop includes clearing the block, as the measured control
// calls do.
double ReferenceCallNs()
{
    static const double ns = [] {
        VleMessageBlock block;
        return NanosecondsPer(
            [&](int i) {
                block = VleMessageBlock{};
                block.mInt30 = i & 63;
                benchmark::DoNotOptimize(gReference(50, &block, &block));
            },
            2000000);
    }();
    return ns;
}

double ReferenceClearNs()
{
    static const double ns = [] {
        std::vector<float> left(32), right(32);
        return NanosecondsPer(
            [&](int i) {
                std::memset(left.data(), 0, sizeof(float) * 32);
                std::memset(right.data(), 0, sizeof(float) * 32);
                // Dirties one sample after the clear, at an index kept within 0 to 31, and the
                // pointers are then handed out so that the clears cannot be dropped as dead
                // stores.
                left[size_t(i & 31)] = 1.0f;
                benchmark::DoNotOptimize(left.data());
                benchmark::DoNotOptimize(right.data());
            },
            2000000);
    }();
    return ns;
}

// Turns a total into time per call and a ratio. For example, 5120 ns over 256 calls is 20 ns per
// call, and against a 4 ns reference the ratio is 5. calls must not be zero.
void Report(benchmark::State& state, int64_t cpuNs, int64_t calls, double reference, const char* ratioName)
{
    const double ns = double(cpuNs) / double(calls);
    state.counters["ns_per_call"] = ns;
    state.counters[ratioName] = ns / reference;
}

// The values are passed as range(1) and cast back, so their order fixes the printed names:
// BM_Control/0/3 is the preset load on the first flavour.
enum Control { kSet, kGet, kNotePair, kPreset };

void BM_Control(benchmark::State& state)
{
    const Flavour& flavour = kFlavours[state.range(0)];
    const auto control = Control(state.range(1));
    Instance instance(flavour);
    std::vector<uint8_t> blob(14109, 0);
    std::memcpy(blob.data(), flavour.mMagic, 4);
    const uint32_t count = 40;
    std::memcpy(blob.data() + 4, &flavour.mTag, 4);
    std::memcpy(blob.data() + 8, &count, 4);
    // After the 12-byte head (magic, tag, count) come pairs of a 4-byte index and a 4-byte float.
    // Entry 0 is index 1 with 0.25, at bytes 12 to 19; entry 39 is index 40 with 0.64 and ends at
    // byte 332. The rest of the blob stays zero.
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t index = int32_t(i) + 1;
        const float value = 0.25f + 0.01f * float(i);
        std::memcpy(blob.data() + 12 + 8 * i, &index, 4);
        std::memcpy(blob.data() + 16 + 8 * i, &value, 4);
    }
    VleMessageBlock block;
    int64_t calls = 0, cpu = 0;
    int32_t i = 0;
    for (auto _ : state) {
        // The clock is read around a batch of 256 passes, which spreads its own cost thinly. i
        // runs on across batches, so the argument patterns continue instead of restarting.
        const int64_t start = ThreadCpuNanoseconds();
        for (int n = 0; n < 256; ++n, ++i) {
            block = VleMessageBlock{};
            switch (control) {
            case kSet:
                // Walks indices 2 to 17 and values 0 to 0.7, so successive calls differ; i = 9
                // gives index 11 and value 0.1.
                block.mInt30 = 2 + (i & 15), block.mValue = float(i & 7) * 0.1f;
                instance.mCall(Norvane::kVleSetParameter, instance.mHandle, &block);
                break;
            case kGet:
                block.mInt30 = i & 63;
                instance.mCall(Norvane::kVleGetParameter, instance.mHandle, &block);
                benchmark::DoNotOptimize(block.mValue);
                break;
            case kNotePair:
                // Keys 40 to 71. The same block goes to note on and note off, so the two name the
                // same key.
                block.mInt30 = 40 + (i & 31), block.mValue = 0.8f;
                instance.mCall(Norvane::kVleNoteOn, instance.mHandle, &block);
                instance.mCall(Norvane::kVleNoteOff, instance.mHandle, &block);
                break;
            case kPreset:
                block.mPointer0 = blob.data(), block.mInt30 = int32_t(blob.size()), block.mInt34 = i & 1;
                instance.mCall(Norvane::kVleLoadPreset, instance.mHandle, &block);
                break;
            }
        }
        cpu += ThreadCpuNanoseconds() - start;
        // A note pair is two calls, hence 512 per batch; ns_per_call is then the mean of a note on
        // and a note off. The stop below falls after the clock is read and is not counted.
        calls += control == kNotePair ? 512 : 256;
        if (control == kNotePair) {
            block = VleMessageBlock{};
            instance.mCall(Norvane::kVleStop, instance.mHandle, nullptr); // keep the pool from filling
        }
    }
    Report(state, cpu, calls, ReferenceCallNs(), "x_call");
}

void BM_RenderIdle(benchmark::State& state)
{
    Instance instance(kFlavours[state.range(0)]);
    std::vector<float> left(32), right(32);
    float* channels[2] = {left.data(), right.data()};
    VleMessageBlock block;
    int64_t calls = 0, cpu = 0;
    for (auto _ : state) {
        const int64_t start = ThreadCpuNanoseconds();
        for (int n = 0; n < 256; ++n) {
            block = VleMessageBlock{};
            block.mPointer0 = channels, block.mInt30 = 32, block.mInt34 = 1;
            instance.mCall(Norvane::kVleRender, instance.mHandle, &block);
        }
        cpu += ThreadCpuNanoseconds() - start;
        calls += 256;
    }
    Report(state, cpu, calls, ReferenceClearNs(), "x_clear");
}

// Times a fresh instance of the same flavour with no notes and no parameters set, at the caller's
// block length, so that x_idle compares blocks of equal size.
double IdleRenderNs(const Flavour& flavour, int32_t frames)
{
    Instance instance(flavour);
    std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    float* channels[2] = {left.data(), right.data()};
    return NanosecondsPer(
        [&](int) {
            VleMessageBlock block;
            block.mPointer0 = channels, block.mInt30 = frames, block.mInt34 = 1;
            instance.mCall(Norvane::kVleRender, instance.mHandle, &block);
        },
        20000);
}

void BM_Voices(benchmark::State& state)
{
    const Flavour& flavour = kFlavours[state.range(0)];
    // Voice v strikes key (60 + 37v) mod 128: 60, 97, 6 and so on. 37 shares no factor with 128,
    // so the first 128 keys are distinct and voice 128 is back at 60. Velocities cycle through
    // 0.7, 0.85 and 1.0.
    const int32_t voices = int32_t(state.range(1));
    const int32_t frames = int32_t(state.range(2));
    Instance instance(flavour);
    instance.Set(flavour.mVoicesIndex, 256.0f);
    instance.Set(flavour.mSustainIndex, 1.0f);
    // Sustained notes spread over the keyboard; past 128 voices each key is
    // struck twice, and under the pedal both strikes ring.
    for (int32_t v = 0; v < voices; ++v)
        instance.Note(Norvane::kVleNoteOn, (60 + v * 37) % 128, 0.7f + 0.3f * float(v % 3) / 2.0f);
    std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    float* channels[2] = {left.data(), right.data()};
    auto render = [&] {
        VleMessageBlock block;
        block.mPointer0 = channels, block.mInt30 = frames, block.mInt34 = 1;
        instance.mCall(Norvane::kVleRender, instance.mHandle, &block);
    };
    int64_t cpu = 0, blocks = 0;
    for (auto _ : state) {
        const int64_t start = ThreadCpuNanoseconds();
        for (int n = 0; n < 64; ++n)
            render();
        cpu += ThreadCpuNanoseconds() - start;
        blocks += 64;
    }
    // With 32 frames a block lasts 32 / 48000 s, about 667 microseconds; a block that costs 66.7
    // microseconds of processor time therefore reports 10 percent.
    const double secondsPerBlock = double(cpu) * 1e-9 / double(blocks);
    const double audioSeconds = frames / 48000.0;
    state.counters["core_percent"] = 100.0 * secondsPerBlock / audioSeconds;
    state.counters["x_idle"] = secondsPerBlock * 1e9 / IdleRenderNs(flavour, frames);
}

} // namespace

// range(0): 0 tine, 1 reed, 2 clavichord.
BENCHMARK(BM_Control)->ArgsProduct({{0, 1, 2}, {kSet, kGet, kNotePair, kPreset}});
BENCHMARK(BM_RenderIdle)->DenseRange(0, 2);
BENCHMARK(BM_Voices)
    ->Args({0, 1, 32})
    ->Args({0, 256, 32})
    ->Args({1, 1, 32})
    ->Args({1, 256, 32})
    ->Args({2, 1, 32})
    ->Args({2, 256, 32})
    ->Args({2, 1, 2048})
    ->Args({2, 256, 2048});

BENCHMARK_MAIN();
