/*
 * Drives a kernel from tests with the 128 process entries stubbed, so a counted call returns 0 and
 * writes no audio. Building a DefaultKernel clears the counters, installs the stubs, generates a
 * preset into the edit blocks and, by default, starts it. Tests then post words or hand over a
 * Block, and look at the counters, the host's last note or the voice states. The counters are
 * global, so kernels alive together share them and a newer one wipes the counts.
 */
#pragma once
// A kernel with the default program started, stub module routines that count
// their calls, and helpers that post words and run blocks.

#include "QuillonKelmPresetGenerator.h"
#include "QuillonSoftwareAudioKernel.h"

#include <cstring>
#include <initializer_list>
#include <vector>

namespace Norvane::Quillon::Test {

struct RecordingHost : QuillonKernelHost {
    // A fixed log: the kernel calls this on the audio thread.
    void PostNotification(const uint32_t* words, uint32_t bytes) override
    {
        // Reads three words whatever bytes says, so a payload must be at least 12 bytes long. Only
        // the latest notification is kept.
        last = {words[0], words[1], words[2], bytes};
        ++count;
    }
    struct Note {
        uint32_t a = 0, b = 0, c = 0, bytes = 0;
    };
    Note last;
    int count = 0;
};

// Process calls by kind, counted by the stub routines.
inline int g_processCalls[128] = {};
inline int32_t CountingProcess(QuillonModule& m, const ModuleInputs&)
{
    ++g_processCalls[m.Kind()];
    return 0;
}

// The record points into this object's own arrays. A copied Block would still point at the arrays
// of the first one, so pass it by reference.
struct Block {
    float left[32] = {};
    float right[32] = {};
    float* outputs[2] = {left, right};
    KernelMidiPacket packets[8];
    KernelBlockRecord record;
    Block()
    {
        record.packets = packets;
        record.outputs = outputs;
        record.outputCount = 2;
    }
    void Midi(uint8_t status, uint8_t d1, uint8_t d2)
    {
        KernelMidiPacket& p = packets[record.packetCount++];
        p.status = status;
        p.data1 = d1;
        p.data2 = d2;
    }
    void Fill(float v)
    {
        for (int i = 0; i < 32; ++i)
            left[i] = right[i] = v;
    }
};

inline void PutWord(uint8_t* record, uint32_t word, uint32_t value)
{
    std::memcpy(record + 4 * word, &value, 4);
}

inline uint32_t GetWord(const uint8_t* record, uint32_t word)
{
    uint32_t v;
    std::memcpy(&v, record + 4 * word, 4);
    return v;
}

class DefaultKernel {
  public:
    explicit DefaultKernel(bool start = true, uint32_t voiceMode = 1, uint32_t polyphony = 32)
    {
        std::memset(g_processCalls, 0, sizeof(g_processCalls));
        for (int k = 0; k < 128; ++k)
            kernel.QGlobals().routines.process[k] = &CountingProcess;
        QuillonKelmPresetGenerator generator;
        generator.Generate({kernel.QGlobals().GlobalBlock(true), kernel.QGlobals().ProgramBlock(true)});
        // After Generate, so these values stand whatever the preset put in that word.
        SetPartWord(voiceMode, polyphony);
        if (start)
            Start();
    }
    void SetPartWord(uint32_t mode, uint32_t polyphony)
    {
        // Replaces the whole word in both copies. The defaults, mode 1 and polyphony 32, give
        // 0x01400100.
        for (bool edit : {true, false})
            PutWord(kernel.QGlobals().GlobalBlock(edit), kPartWordIndex, (mode & 0xF) << 24 | (polyphony & 0x7F) << 17 | 1u << 8);
    }
    // Replaces the edit block's connection table.
    void SetConnections(std::initializer_list<ModuleConnection> table)
    {
        auto* area = reinterpret_cast<ModuleConnection*>(kernel.QGlobals().ProgramBlock(true) +
                                                         RecordOffset(Id::ConnectionArea) + 24);
        // Wipes the full table first, so no earlier connection survives beyond a shorter new list,
        // which may hold at most kMaxConnections entries.
        for (int i = 0; i < kMaxConnections; ++i) {
            std::memset(static_cast<void*>(&area[i]), 0, sizeof(ModuleConnection));
            std::memset(static_cast<void*>(&area[i]), 0xFF, 8);
        }
        int i = 0;
        for (const ModuleConnection& c : table)
            area[i++] = c;
    }
    void Start()
    {
        Post({MakeMessage(35, 1), 0});
        Service();
        Service();
    }
    void Post(std::initializer_list<uint32_t> words)
    {
        std::vector<uint32_t> w(words);
        kernel.Post(w.data(), static_cast<uint32_t>(w.size()));
    }
    int32_t Service() { return kernel.ProcessKernelBlock(nullptr); }
    int32_t Run(Block& block) { return kernel.ProcessKernelBlock(&block.record); }
    void Run(int blocks)
    {
        for (int i = 0; i < blocks; ++i) {
            // A fresh Block each time, so these passes carry no MIDI and their audio is dropped.
            Block b;
            Run(b);
        }
    }
    int FirstVoiceInState(uint32_t state)
    {
        for (uint32_t v = 0; v < 32; ++v)
            if (kernel.VoiceRef(v).State() == state && !kernel.VoiceRef(v).FreeBit())
                return static_cast<int>(v);
        return -1;
    }

    // Declared before the kernel, which gets its address, so it is built first and destroyed last.
    RecordingHost host;
    QuillonSoftwareAudioKernel kernel{&host};
};

// A descriptor as the mapper builds one.
inline ModuleConnection Connect(uint32_t kind, uint32_t source, uint32_t output, uint32_t destination, uint32_t input,
                                int16_t amount = 16256, uint32_t mode = 1, uint32_t slot = 0)
{
    // The slot is the last argument here but the fourth of Make.
    return ModuleConnection::Make(kind, source, output, slot, destination, input, amount, 0, mode);
}

} // namespace Norvane::Quillon::Test
