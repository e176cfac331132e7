// The AAX test host as a program: loads a shell library, creates one
// instance, renders blocks with MIDI on an audio thread and parameter
// updates on a parameter thread, runs the controls chunk, opens and closes
// the GUI, tears everything down and prints what happened.
//   aaxtesthost <shell library> [blocks] [--pump]
// The hosted plug-in comes from PV_AAX_TEST_PLUGIN.
#include "AAXTestHost.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

using namespace Norvane::AAXTest;

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <shell library> [blocks] [--pump]\n", argv[0]);
        return 2;
    }
    const int blocks = argc > 2 && argv[2][0] != '-' ? std::atoi(argv[2]) : 1000;
    bool pump = false;
    for (int i = 2; i < argc; ++i)
        pump = pump || std::strcmp(argv[i], "--pump") == 0;

    AAXTestHost host;
    std::string error;
    if (!host.Load(argv[1], error)) {
        std::fprintf(stderr, "load failed: %s\n", error.c_str());
        return 1;
    }
    std::printf("described: %zu calls, %zu effect(s)\n", host.Collection()->Log().Lines().size(),
                host.Collection()->Effects().size());
    auto instance = host.CreateInstance();
    if (!instance) {
        std::fprintf(stderr, "no instance\n");
        return 1;
    }
    instance->mTransport.mPlaying = true;

    std::thread parameters([&] {
        for (int i = 0; i < blocks / 10; ++i) {
            instance->mEffect->UpdateParameterNormalizedValue("0", (i % 100) / 100.0, AAX_eUpdateSource_Parameter);
            instance->mController.DeliverEdits(*instance->mEffect);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::atomic<bool> rendering{true};
    std::thread audio([&] {
        for (int b = 0; b < blocks; ++b) {
            instance->mMidiIn.Clear();
            instance->mMidiIn.Add(0, 0x90, 60, 100);
            instance->mMidiIn.Add(100, 0xB0, 1, static_cast<uint8_t>(b % 128));
            instance->mMidiIn.Add(300, 0x80, 60, 0);
            instance->mTransport.mTicks = int64_t(b) * 512 * 960000 / 24000;
            host.Render(*instance, 512);
            // Paced, so the host's other threads and the shell's timer run during the session.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        rendering = false;
    });
    if (pump)
        host.OpenGUI(*instance);
    int ticks = 0;
    while (rendering.load()) {
        if (pump && instance->mGui) {
            instance->mGui->TimerWakeup();
            ++ticks;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    audio.join();
    parameters.join();
    if (pump)
        std::printf("GUI timer ticks: %d\n", ticks);

    std::vector<char> chunk;
    const bool gotChunk = host.GetChunk(*instance, AAX_kControlsChunkID, chunk);
    const AAX_Result setChunk = host.SetChunk(*instance, AAX_kControlsChunkID, chunk);
    std::printf("controls chunk: %s, %zu bytes, set %d\n", gotChunk ? "ok" : "failed", chunk.size(), setChunk);
    std::printf("latency reports: %d, changes: %d\n", instance->mController.mLatencyReports.load(),
                instance->mEffect->GetChangeCounter());
    host.DestroyInstance(instance);
    std::printf("can unload: %s\n", host.CanUnloadNow() ? "yes" : "no");
    host.Unload();
    return gotChunk && setChunk == AAX_SUCCESS ? 0 : 1;
}
