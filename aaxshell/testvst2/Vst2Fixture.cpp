// A small VST 2.4 plug-in for the shell's VST2 fake host. Its only export is
// "main". It records what the host asks of it, one line each, in the file
// PV_VST2_FIXTURE_LOG names; PV_VST2_FIXTURE_VENDOR and PV_VST2_FIXTURE_UID
// (decimal) set its vendor text and unique id, PV_VST2_FIXTURE_CHUNK the
// bytes of its chunk. Each block it reads the host's time and sends one note
// on; on its first editor idle it automates parameter 2 to 0.25 and asks
// for a 640 x 480 window, then for one 0 wide.
#include "vst2/Vst2Abi.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

constexpr int kParams = 4;
constexpr int kPrograms = 2;

std::mutex gLogMutex;

void Record(const std::string& line)
{
    const char* path = std::getenv("PV_VST2_FIXTURE_LOG");
    if (!path)
        return;
    std::lock_guard<std::mutex> lock(gLogMutex);
    if (FILE* file = std::fopen(path, "a")) {
        std::fputs(line.c_str(), file);
        std::fputc('\n', file);
        std::fclose(file);
    }
}

std::string Env(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

std::string Hex(const void* bytes, size_t size)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        const auto b = static_cast<const unsigned char*>(bytes)[i];
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

struct Fixture {
    Vst2EffectRecord record{};
    AEffect& effect = record.effect;
    AEffectDispatcherProc host = nullptr;
    float params[kParams] = {0.1f, 0.2f, 0.3f, 0.4f};
    std::string chunk;
    ERect rect{0, 0, 300, 500}; // top, left, bottom, right
    bool idled = false;
    VstMidiEvent note{};
    struct {
        int numEvents = 1;
        VstIntPtr reserved = 0;
        VstEvent* events[2] = {nullptr, nullptr};
    } out;
};

Fixture* Of(AEffect* e)
{
    return static_cast<Fixture*>(e->object);
}

void CopyText(void* ptr, const std::string& text, size_t room)
{
    if (!ptr)
        return;
    std::strncpy(static_cast<char*>(ptr), text.c_str(), room - 1);
    static_cast<char*>(ptr)[room - 1] = 0;
}

VstIntPtr Dispatcher(AEffect* e, int opcode, int index, VstIntPtr value, void* ptr, float opt)
{
    Fixture* f = Of(e);
    switch (opcode) {
    case 1: // close
        Record("close");
        delete f;
        return 0;
    case 5:
        CopyText(ptr, "Program", 24);
        return 0;
    case 6:
        CopyText(ptr, "dB", 8);
        return 0;
    case 7:
        CopyText(ptr, std::to_string(f->params[index & 3]), 8);
        return 0;
    case 8:
        CopyText(ptr, "Knob " + std::to_string(index), 32);
        return 0;
    case 13:
        if (ptr)
            *static_cast<ERect**>(ptr) = &f->rect;
        return 1;
    case 14: {
        char text[32];
        std::snprintf(text, sizeof(text), "%p", ptr);
        Record(std::string("editor open ") + text);
        return 1;
    }
    case 19:
        if (!f->idled && f->host) {
            f->idled = true;
            f->host(e, 0, 2, 0, nullptr, 0.25f);
            Record("size window answered " + std::to_string(f->host(e, 15, 640, 480, nullptr, 0.f)));
            Record("size window 0 answered " + std::to_string(f->host(e, 15, 0, 480, nullptr, 0.f)));
        }
        return 0;
    case 23:
        f->chunk = Env("PV_VST2_FIXTURE_CHUNK", "vst2-fixture-chunk");
        if (ptr)
            *static_cast<void**>(ptr) = f->chunk.data();
        return static_cast<VstIntPtr>(f->chunk.size());
    case 24:
        Record("set chunk " + std::to_string(index) + " " + std::to_string(value) + " " +
               Hex(ptr, static_cast<size_t>(value)));
        return 0;
    case 25: {
        const auto* events = static_cast<const VstEvents*>(ptr);
        for (int i = 0; events && i < events->numEvents; ++i) {
            const auto* m = reinterpret_cast<const VstMidiEvent*>(events->events[i]);
            Record("midi in " + std::to_string(m->deltaFrames) + " " + std::to_string(m->byteSize) + " " +
                   Hex(m->midiData, 3) + " flags " + std::to_string(m->flags));
        }
        return 1;
    }
    case 29:
        CopyText(ptr, index == 0 ? "Prog A" : "Prog B", 24);
        return 1;
    case 45:
        CopyText(ptr, "Vst2 Fixture", 64);
        return 1;
    case 47:
        CopyText(ptr, Env("PV_VST2_FIXTURE_VENDOR", "Norvane"), 64);
        return 1;
    case 48:
        CopyText(ptr, "Fixture", 64);
        return 1;
    case 49:
        return 0x020100;
    case 51: {
        const std::string what = ptr ? static_cast<const char*>(ptr) : "";
        return what == "receiveVstEvents" || what == "receiveVstMidiEvent" ? 1 : what == "midiProgramNames" ? -1 : 0;
    }
    default: {
        char text[96];
        std::snprintf(text, sizeof(text), "dispatch %d %d %ld %g", opcode, index, static_cast<long>(value),
                      static_cast<double>(opt));
        Record(text);
        return 0;
    }
    }
}

void SetParameter(AEffect* e, int index, float value)
{
    if (index < 0 || index >= kParams)
        return;
    Of(e)->params[index] = value;
    Record("set parameter " + std::to_string(index) + " " + std::to_string(value));
}

float GetParameter(AEffect* e, int index)
{
    return index >= 0 && index < kParams ? Of(e)->params[index] : 0.f;
}

void ProcessReplacing(AEffect* e, float** inputs, float** outputs, int frames)
{
    Fixture* f = Of(e);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            outputs[c][i] = inputs[c][i] * 0.5f;
    if (!f->host)
        return;
    if (auto* time = reinterpret_cast<VstTimeInfo*>(f->host(e, 7, 0, 0, nullptr, 0.f))) {
        char text[96];
        std::snprintf(text, sizeof(text), "time rate %g tempo %g flags %d", time->sampleRate, time->tempo,
                      time->flags);
        Record(text);
    }
    f->note = VstMidiEvent{};
    f->note.type = static_cast<decltype(f->note.type)>(1);
    f->note.byteSize = 3;
    f->note.deltaFrames = 5;
    f->note.midiData[0] = 0x90;
    f->note.midiData[1] = 60;
    f->note.midiData[2] = 100;
    f->out.numEvents = 1;
    f->out.events[0] = reinterpret_cast<VstEvent*>(&f->note);
    f->host(e, 8, 0, 0, &f->out, 0.f);
}

AEffect* Create(AEffectDispatcherProc host)
{
    Record("main");
    if (!host || host(nullptr, 1, 0, 0, nullptr, 0.f) < 2400)
        return nullptr;
    char name[64] = {};
    host(nullptr, 32, 0, 0, name, 0.f);
    Record(std::string("host ") + name);
    auto* f = new Fixture;
    f->host = host;
    AEffect& e = f->effect;
    e.magic = 0x56737450;
    e.dispatcher = &Dispatcher;
    e.setParameter = &SetParameter;
    e.getParameter = &GetParameter;
    e.processReplacing = &ProcessReplacing;
    e.numPrograms = kPrograms;
    e.numParams = kParams;
    e.numInputs = 2;
    e.numOutputs = 2;
    e.object = f;
    e.uniqueID = static_cast<int>(std::strtoul(Env("PV_VST2_FIXTURE_UID", "1349285426").c_str(), nullptr, 10));
    return &e;
}

} // namespace

// The entry: exported under the name "main" only.
extern "C" __attribute__((visibility("default"))) AEffect* Vst2FixtureMain(AEffectDispatcherProc host) __asm__("main");
extern "C" AEffect* Vst2FixtureMain(AEffectDispatcherProc host)
{
    return Create(host);
}
