// The sampling workstation at 48 kHz in 512-frame host records: the processor
// time of the engine's thread per second of audio ("cpu_per_audio_second")
// and its inverse, the real-time factor, with one poly voice sounding and with
// all 320 poly voices of the ten instrument voices sounding, and the cost as a
// ratio to the same engine run idle, with no note and every engine block run
// (the engine's own skipping of the blocks in which it rests turned off), in
// the same process ("x_idle") and to a plain biquad ("x_biquad").
// "Halvex/no_key_every_voice" is every instrument voice set up with its sample
// and 32 poly voices, no key pressed; "Halvex/after_release" one voice 2 s
// after its note's end; "Halvex/idle_every_block" the idle reference itself.
// The idle cases skip the blocks in which the engine rests, as a host does.
// The summary gives the medians of the repetitions.
//
// Each case runs again as "<case>/screen_open" with the workstation's shipped
// skin built, shown in a window and idle on a JUCE message thread of the same
// process (over the fake parameter layer: the engine measured is not the
// screen's), and the summary gives the ratio of the two figures. With a
// display the message thread lives for the whole run and the cases without
// the screen have no window; the repetitions of all cases run in a random
// order, the screen shown before a "screen_open" repetition (and its first
// paints let pass) and taken down before the others. The screen
// thread, and every thread it starts (the OpenGL renderer's among them), runs
// on the second processor of the program's affinity when it has one, else on
// the engine's: "taskset -c 3 halvex_bench" shares one core, "taskset -c 3,4
// halvex_bench" gives the screen a core of its own. "other_threads_cpu" is
// the processor time of the rest of the process per second of wall time
// while a case runs. Without a display (DISPLAY unset) the screen cases are
// skipped, with a message; run under xvfb-run for them.
#include "BenchSummary.h"
#include "PalmyreProcessor.h"
#include "ParameterSlots.h"
#include "platform/Platform.h"

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#if PV_HALVEX_BENCH_SCREEN
#include "HalvexSkin.h"

#include "DeclarativeUI/BaseView.h"
#include "LookAndFeel/NorvaneImageManager.h"
#include "Resources.h"
#include "WindowManagerAtoms.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#endif

using namespace Norvane::PalmyreEngine;

namespace {

constexpr uint32_t kFrames = 512;
constexpr float kRate = 48000.0f;
constexpr double kBlockSeconds = kFrames / double(kRate);

struct Player {
    std::vector<float> left = std::vector<float>(kFrames), right = std::vector<float>(kFrames);
    float* outputs[2] = {left.data(), right.data()};
    PalmyreProcessor processor;

    // voices: instrument voices with a looped stereo sample; notes per voice,
    // released and followed by `afterRelease` seconds when that is positive;
    // resting false runs every engine block.
    Player(uint32_t voices, uint32_t notes, double afterRelease = 0.0, bool resting = true)
    {
        processor.SetRestShortcut(resting);
        processor.Initialize(nullptr, false);
        float rate = kRate;
        processor.Setup(&rate);
        Palmyre& engine = processor.GetEngine();
        Set(Id::kPresetLoading, 1.0f);
        Set(Id::kPresetLoading, 0.0f);
        Set(Id::kMasterVolume, kLevelCentre);
        for (uint32_t k = 0; k < voices; ++k) {
            Set(VoiceParamId(k, VoiceSlot::kFs), 1.0f);
            Set(VoiceParamId(k, VoiceSlot::kBitDepth), 1.0f);
            VoiceParams& vp = engine.GetVoiceParams(k);
            vp.GetLeftSample().assign(44100, 0.0f);
            for (size_t i = 0; i < vp.GetLeftSample().size(); ++i)
                vp.GetLeftSample()[i] = 0.25f * std::sin(0.0628f * static_cast<float>(i));
            vp.GetRightSample() = vp.GetLeftSample();
            const char path[] = "Samples/bench/sine.wav";
            uint32_t size = sizeof(path);
            engine.SetParameterData(Id::kAudioSamplePath + k, path, &size);
            engine.CompleteSampleLoad(k);
            Set(VoiceParamId(k, VoiceSlot::kHighNote), 1.0f);
            Set(VoiceParamId(k, VoiceSlot::kMidiChannel), (k + 1.5f) / 17.0f);
            Set(VoiceParamId(k, VoiceSlot::kPoly), 1.0f); // 32 poly voices
            Set(VoiceParamId(k, VoiceSlot::kLoopActive), 1.0f);
            Set(VoiceParamId(k, VoiceSlot::kStereo), 1.0f);
            Set(VoiceParamId(k, VoiceSlot::kSampleLength), 1.0f);
            Set(VoiceParamId(k, VoiceSlot::kStartSeg), 0.0f);
            Set(VoiceParamId(k, VoiceSlot::kLevel), kLevelCentre);
            Set(Id::kMixer + k, kLevelCentre);
        }
        // The voices' poly voices, which the worker would build: at once.
        engine.PreparePolyVoices();
        for (uint32_t k = 0; k < voices; ++k) {
            for (uint32_t n = 0; n < notes; ++n) {
                const Norvane::Processor::NorvaneMIDIPacket on{
                    static_cast<uint8_t>(0x90 | k), static_cast<uint8_t>(40 + n), 100, 0, 0, 0, 0};
                processor.ProcessMidiEvent(&on);
            }
        }
        for (int i = 0; i < 20; ++i)
            Run();
        if (afterRelease > 0.0) {
            for (uint32_t k = 0; k < voices; ++k)
                for (uint32_t n = 0; n < notes; ++n) {
                    const Norvane::Processor::NorvaneMIDIPacket off{
                        static_cast<uint8_t>(0x80 | k), static_cast<uint8_t>(40 + n), 0, 0, 0, 0, 0};
                    processor.ProcessMidiEvent(&off);
                }
            for (int i = 0; i < static_cast<int>(afterRelease / kBlockSeconds); ++i)
                Run();
        }
    }

    void Set(uint32_t id, float value) { processor.SetParameter(id, value); }

    void Run()
    {
        Norvane::Platform::ScopedDenormalFlush flush;
        Norvane::Processor::ProcessData_V3 r;
        r.mOutputs = outputs;
        r.mNumOutputs = 2;
        r.mNumSamples = kFrames;
        r.mHeaderV3.mSampleRate = kRate;
        r.mHeaderV3.mTempo = 120.0f;
        processor.BeginBlock();
        processor.EndParameterChanges();
        processor.ProcessBlock(&r);
        Norvane::Processor::ParameterPacket* params = nullptr;
        Norvane::Processor::ParamDataPacket* data = nullptr;
        int32_t count = 0;
        processor.GetOutputParameters(&params, &count);
        while (processor.GetOutputParamData(&data, &count) && count > 0) {
        }
    }
};

double IdleSecondsPerBlock()
{
    static const double seconds = [] {
        auto idle = std::make_unique<Player>(0, 0, 0.0, false);
        constexpr int kBlocks = 400;
        const int64_t start = Norvane::Platform::ThreadCpuNanoseconds();
        for (int i = 0; i < kBlocks; ++i) {
            idle->Run();
            benchmark::DoNotOptimize(idle->left.data());
        }
        return (Norvane::Platform::ThreadCpuNanoseconds() - start) * 1e-9 / kBlocks;
    }();
    return seconds;
}

// A plain biquad over a host record: a fixed workload that follows the
// machine's speed and load, so runs before and after a change compare.
double BiquadSecondsPerBlock()
{
    static const double seconds = [] {
        std::vector<float> x(kFrames), y(kFrames);
        for (uint32_t i = 0; i < kFrames; ++i)
            x[i] = static_cast<float>(i % 17) / 17.0f - 0.5f;
        float s1 = 0.0f, s2 = 0.0f;
        constexpr int kBlocks = 200000;
        const int64_t start = Norvane::Platform::ThreadCpuNanoseconds();
        for (int b = 0; b < kBlocks; ++b) {
            for (uint32_t i = 0; i < kFrames; ++i) {
                const float out = 0.2f * x[i] + s1;
                s1 = 0.4f * x[i] + 0.6f * out + s2;
                s2 = 0.2f * x[i] - 0.2f * out;
                y[i] = out;
            }
            benchmark::DoNotOptimize(y.data());
        }
        return (Norvane::Platform::ThreadCpuNanoseconds() - start) * 1e-9 / kBlocks;
    }();
    return seconds;
}

int64_t ProcessCpuNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The processors this program may run on, in order.
std::vector<int> AllowedCores()
{
    std::vector<int> cores;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set))
                cores.push_back(c);
    return cores;
}

bool PinCallingThread(int core)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    return pthread_setaffinity_np(pthread_self(), sizeof(set), &set) == 0;
}

// The core of the engine's (the benchmark's) thread, and the screen's: -1
// when the screen shares the program's affinity.
int gScreenCore = -1;

#if PV_HALVEX_BENCH_SCREEN
namespace UI = Norvane::JuceNorvaneLib::DeclarativeUI;

// A JUCE message thread of the process, as the plug-in's controller has one
// with or without its editor, holding the preset manager; on demand it shows
// the shipped skin in a window of the plug-in's slot size with the OpenGL
// context the plug-in's editor attaches, and takes it down again.
class ScreenThread {
  public:
    explicit ScreenThread(int core) : mThread([this, core] { Run(core); })
    {
        std::unique_lock lock(mMutex);
        mChanged.wait(lock, [this] { return mRunning; });
    }
    ~ScreenThread()
    {
        Close();
        mStop = true;
        juce::MessageManager::callAsync([] {});
        mThread.join();
    }

    // Builds and shows the skin, then lets its OpenGL check and first paints
    // pass; false when the skin did not build (Error() says why).
    bool Open()
    {
        if (mScreen)
            return true;
        bool built = false;
        OnMessageThread([&] {
            auto screen = std::make_unique<Screen>();
            screen->builder =
                std::make_unique<halvexskin::SkinBuilder>(&mPresets->manager, &screen->root, screen->table);
            built = screen->builder->BuildUI(halvexskin::kSkin, "Halvex Zorv", true);
            if (!built) {
                mError = screen->builder->GetErrorText();
                return;
            }
            screen->base = std::make_unique<UI::BaseView>(nullptr, &screen->root, true);
            screen->base->setBounds(0, 0, 1000, 532);
            screen->root.AttachToHostComponent(screen->base.get());
            screen->window = std::make_unique<Window>(*screen->base);
            screen->root.InitRenderContext();
            mScreen = std::move(screen);
        });
        if (!built)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        OnMessageThread([&] { mOpenGL = mScreen->root.GetOpenGLContext() != nullptr; });
        mOpened = true;
        return true;
    }

    void Close()
    {
        if (mScreen)
            OnMessageThread([&] { mScreen.reset(); });
    }

    // It was shown at least once.
    bool Opened() const { return mOpened; }
    // The OpenGL context stayed attached (the driver gave OpenGL 2 or later).
    bool OpenGL() const { return mOpenGL; }
    const std::string& Error() const { return mError; }

  private:
    class Window : public juce::DocumentWindow {
      public:
        explicit Window(juce::Component& content)
            : juce::DocumentWindow("halvex bench screen", juce::Colours::black, 0, false)
        {
            setUsingNativeTitleBar(false);
            setTitleBarHeight(0);
            setContentNonOwned(&content, true);
            setTopLeftPosition(20, 20);
            addToDesktop();
            setVisible(true);
        }
        ~Window() override { clearContentComponent(); }
    };

    // Destroyed in the order the plug-in's editor goes: window, host, builder, root.
    struct Screen {
        ~Screen()
        {
            root.DetachOpenGLContext();
            window.reset();
            base.reset();
            builder.reset();
        }
        halvexskin::FakeParameterTable table;
        UI::ViewComp root{"View Component"};
        std::unique_ptr<halvexskin::SkinBuilder> builder;
        std::unique_ptr<UI::BaseView> base;
        std::unique_ptr<Window> window;
    };

    template <typename F> void OnMessageThread(F&& work)
    {
        std::promise<void> done;
        juce::MessageManager::callAsync([&] {
            work();
            done.set_value();
        });
        done.get_future().wait();
    }

    void Run(int core)
    {
        // Threads started from here (the OpenGL renderer's, the database's)
        // inherit the screen's core.
        if (core >= 0)
            PinCallingThread(core);
        {
            const Norvane::Test::ScopedWindowManagerAtoms atoms;
            juce::ScopedJuceInitialiser_GUI gui;
            Norvane::Resources::GetInstance().AddNewResourcesPath(std::string(PV_DATA_RESOURCES) + "/");
            Norvane::Resources::GetInstance().AddNewResourcesPath(std::string(PV_HALVEX_RESOURCES) + "/");
            Norvane::JuceNorvaneLib::NorvaneImageManager::GetInstance().SetSizeFolder("100%");
            mPresets = std::make_unique<halvexskin::Presets>();
            {
                const std::scoped_lock lock(mMutex);
                mRunning = true;
                mChanged.notify_all();
            }
            while (!mStop)
                juce::dispatchNextMessageOnSystemQueue(false);
            mScreen.reset();
            mPresets.reset();
        }
    }

    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mRunning = false;
    std::atomic<bool> mStop{false};
    // Touched on the message thread, read by the benchmark's between its calls.
    std::unique_ptr<halvexskin::Presets> mPresets;
    std::unique_ptr<Screen> mScreen;
    bool mOpenGL = false;
    bool mOpened = false;
    std::string mError;
    std::thread mThread;
};

std::unique_ptr<ScreenThread> gScreen;
#endif

const char* const kNoDisplay = "no display (DISPLAY unset): the screen case is skipped; run under xvfb-run";

// Why this program cannot open the screen, or nullptr.
const char* ScreenUnavailable()
{
#if PV_HALVEX_BENCH_SCREEN
    return std::getenv("DISPLAY") ? nullptr : kNoDisplay;
#else
    return "this build has no screen (its libraries are built with the tests)";
#endif
}

// Opens or closes the screen for the case about to run; the reason the case
// cannot run, or nullptr.
const char* SetScreen(bool open)
{
#if PV_HALVEX_BENCH_SCREEN
    if (!gScreen)
        return open ? ScreenUnavailable() : nullptr;
    if (!open) {
        gScreen->Close();
        return nullptr;
    }
    if (!gScreen->Open()) {
        std::fprintf(stderr, "the shipped skin did not build: %s\n", gScreen->Error().c_str());
        return "the shipped skin did not build";
    }
    return nullptr;
#else
    return open ? ScreenUnavailable() : nullptr;
#endif
}

struct Load {
    uint32_t voices, notes;
    double afterRelease = 0.0;
    bool resting = true;
};

void BM_Engine(benchmark::State& state, Load load, bool screen = false)
{
    if (const char* reason = SetScreen(screen)) {
        state.SkipWithError(reason);
        return;
    }
    auto player = std::make_unique<Player>(load.voices, load.notes, load.afterRelease, load.resting);
    uint32_t sounding = 0;
    for (uint32_t p = 0; p < kNumPolyVoices; ++p)
        sounding += player->processor.GetEngine().HasPolyVoice(p) &&
                            player->processor.GetEngine().GetPolyVoice(p).params.active
                        ? 1
                        : 0;
    const int64_t start = Norvane::Platform::ThreadCpuNanoseconds();
    const int64_t processStart = ProcessCpuNanoseconds();
    const int64_t wallStart = Norvane::Platform::MonotonicNanoseconds();
    for (auto _ : state) {
        player->Run();
        benchmark::DoNotOptimize(player->left.data());
        benchmark::ClobberMemory();
    }
    const int64_t own = Norvane::Platform::ThreadCpuNanoseconds() - start;
    const int64_t others = ProcessCpuNanoseconds() - processStart - own;
    const int64_t wall = Norvane::Platform::MonotonicNanoseconds() - wallStart;
    const double perBlock = own * 1e-9 / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["cpu_per_audio_second"] = perBlock / kBlockSeconds;
    state.counters["realtime_factor"] = kBlockSeconds / perBlock;
    state.counters["x_idle"] = perBlock / IdleSecondsPerBlock();
    state.counters["x_biquad"] = perBlock / BiquadSecondsPerBlock();
    state.counters["poly_voices"] = sounding;
    state.counters["other_threads_cpu"] = wall > 0 ? double(std::max<int64_t>(others, 0)) / double(wall) : 0.0;
}

const char* const kCases[] = {"Halvex/idle",      "Halvex/idle_every_block", "Halvex/no_key_every_voice",
                              "Halvex/one_voice", "Halvex/after_release",    "Halvex/every_voice"};

// Each case without and with the screen; the summary's ratios pair them.
const int kRegistered = [] {
    const Load loads[] = {{0, 0},
                          {0, 0, 0.0, false},
                          {kNumInstrumentVoices, 0},
                          {1, 1},
                          {1, 1, 2.0},
                          {kNumInstrumentVoices, kPolyVoicesPerVoice}};
    static_assert(std::size(loads) == std::size(kCases));
    for (size_t c = 0; c < std::size(kCases); ++c)
        for (const bool screen : {false, true}) {
            const Load load = loads[c];
            benchmark::RegisterBenchmark((std::string(kCases[c]) + (screen ? "/screen_open" : "")).c_str(),
                                         [load, screen](benchmark::State& st) { BM_Engine(st, load, screen); });
        }
    return 0;
}();

} // namespace

int main(int argc, char** argv)
{
    // The engine on the first allowed core, the screen on the second.
    const std::vector<int> cores = AllowedCores();
    if (cores.size() >= 2 && PinCallingThread(cores[0]))
        gScreenCore = cores[1];
    // The references, before any screen is shown.
    IdleSecondsPerBlock();
    BiquadSecondsPerBlock();
#if PV_HALVEX_BENCH_SCREEN
    if (!ScreenUnavailable())
        gScreen = std::make_unique<ScreenThread>(gScreenCore);
#endif
    // The repetitions of all cases in a random order, so that a drift of the
    // machine's speed during the run weighs on both sides of each ratio.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    bool given = false;
    for (int i = 1; i < argc; ++i)
        given = given || std::strncmp(argv[i], "--benchmark_enable_random_interleaving", 38) == 0;
    if (!given)
        args.push_back(interleave.data());
    const int result = benchsummary::Main(
        static_cast<int>(args.size()), args.data(), 5, [&cores](const benchsummary::MedianReporter& report) {
            if (gScreenCore >= 0)
                std::printf("Engine thread on core %d, screen threads on core %d.\n", cores[0], gScreenCore);
            else if (cores.size() == 1)
                std::printf("Engine and screen threads on core %d.\n", cores[0]);
#if PV_HALVEX_BENCH_SCREEN
            if (gScreen && gScreen->Opened())
                std::printf("Screen: the shipped skin built and shown, %s.\n",
                            gScreen->OpenGL() ? "with its OpenGL context" : "without OpenGL (the driver has none)");
#endif
            std::printf("Sampling workstation at 48 kHz, processor seconds per second of audio:\n");
            bool anyScreen = false;
            for (const char* name : kCases) {
                const std::string open = std::string(name) + "/screen_open";
                for (const std::string& run : {std::string(name), open})
                    if (report.Has(run))
                        std::printf(
                            "  %-50s %.4f  (x_idle %.2f, x_biquad %.1f, %.0f poly voices, other threads %.4f)\n",
                            run.c_str(), report.Counter(run, "cpu_per_audio_second"), report.Counter(run, "x_idle"),
                            report.Counter(run, "x_biquad"), report.Counter(run, "poly_voices"),
                            report.Counter(run, "other_threads_cpu"));
                if (report.Has(name) && report.Has(open)) {
                    anyScreen = true;
                    std::printf("  %-50s %.3f\n", (std::string(name) + " screen open / no screen").c_str(),
                                report.Counter(open, "cpu_per_audio_second") /
                                    report.Counter(name, "cpu_per_audio_second"));
                }
            }
            if (!anyScreen)
                std::printf("  (no screen case ran: %s)\n",
                            ScreenUnavailable() ? ScreenUnavailable() : "filtered out, or the skin did not build");
        });
#if PV_HALVEX_BENCH_SCREEN
    gScreen.reset();
#endif
    return result;
}
