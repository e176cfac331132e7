#pragma once
// One module instance outside a kernel: kernel globals at 48 kHz with the
// module routines installed, the module's record in the program block, its
// own output records and a hand-made input list.

#include "ModuleConnection.h"
#include "QuillonGlobals.h"
#include "QuillonModules.h"

#include <cstring>
#include <memory>
#include <vector>

namespace Norvane::Quillon::Test {

struct ModuleRig {
    explicit ModuleRig(uint32_t id, uint32_t instance = 0) : id(id)
    {
        g->SetSampleRate(48000.0f);
        InstallQuillonModules(g->routines);
        record = g->Record(id);
        WriteRecordHeader(record, g.get(), id, 1);
        const ModuleInfo* info = ModuleInfoOf(id);
        for (uint32_t o = 0; o < static_cast<uint32_t>(kMaxOutputs); ++o) {
            const int code = o < OutputCount(info->kind) ? OutputCode(info->kind, o) : -1;
            if (code < 0)
                continue;
            const bool audio = IsAudioSignalCode(static_cast<uint32_t>(code));
            outputs[o].flags = (audio ? SignalItem::kShapeAudio : SignalItem::kShapeControl) << 16 | SignalItem::kPoolBit;
            m.outputs[o] = &outputs[o];
        }
        PrepareTakenModule(m, *g, id, 0);
        // Sets the pointers again after PrepareTakenModule, so the module writes into the rig's
        // records whatever that call left there. The pool bit marks the outputs set up above.
        for (uint32_t o = 0; o < static_cast<uint32_t>(kMaxOutputs); ++o)
            if (outputs[o].flags & SignalItem::kPoolBit)
                m.outputs[o] = &outputs[o];
        inputCount = info->inputs;
        Start(false);
    }
    void Start(bool keepState)
    {
        StartModule(m, *g, record, id, instance, keepState);
    }
    // Words are four bytes wide, so word 5 covers bytes 20 to 23; memcpy writes them without
    // aliasing or alignment trouble.
    void F(uint32_t word, float v) { std::memcpy(record + 4 * word, &v, 4); }
    void I(uint32_t word, int32_t v) { std::memcpy(record + 4 * word, &v, 4); }
    void U(uint32_t word, uint32_t v) { std::memcpy(record + 4 * word, &v, 4); }

    // A control source feeding `input` with one value.
    SignalItem* Control(uint32_t input, float value, int16_t amount = 16256, uint32_t mode = 1)
    {
        // Each source takes a new slot and none is given back, so a rig has room for sixteen.
        SignalItem& s = sources[sourceCount++];
        s.flags = SignalItem::kShapeControl << 16;
        s.base = 0.5f;
        for (int k = 0; k < 4; ++k)
            s.data[k] = value;
        Add(input, &s, amount, mode, 3);
        // Through the returned pointer a test can change the value between blocks.
        return &s;
    }
    SignalItem* Audio(uint32_t input, int16_t amount = 16256)
    {
        SignalItem& s = sources[sourceCount++];
        s.flags = SignalItem::kShapeAudio << 16;
        Add(input, &s, amount, 1, 1);
        return &s;
    }
    void Add(uint32_t input, SignalItem* s, int16_t amount, uint32_t mode, uint32_t code)
    {
        pending.push_back({input, s, ModuleConnection::Make(code, 12, 0, 0, id, input, amount, 0, mode)});
    }
    // Builds the input list in input order and runs one block.
    int32_t Process()
    {
        // The list is flat, grouped by input, with counts telling how many entries belong to each.
        // Sources added for inputs 2, 0 and 2 of a three-input module give the order 0, 2, 2 and
        // the counts 1, 0, 2; within an input the order of adding holds.
        connections.clear();
        records.clear();
        counts.assign(inputCount, 0);
        for (uint32_t i = 0; i < inputCount; ++i)
            for (const Pending& p : pending)
                if (p.input == i) {
                    connections.push_back(p.c);
                    records.push_back(p.s);
                    ++counts[i];
                }
        ModuleInputs in;
        // With no source and withList false, the inputs stay as ModuleInputs sets them by default.
        if (!pending.empty() || withList) {
            in.connections = connections.data();
            in.records = records.data();
            in.counts = counts.data();
            in.inputCount = inputCount;
        }
        return ProcessModule(m, in);
    }
    // Gives the first element of the output's data, which for an audio output is one sample of the
    // block.
    float Value(uint32_t o) const { return outputs[o].data[0]; }

    struct Pending {
        uint32_t input;
        SignalItem* s;
        ModuleConnection c;
    };
    std::unique_ptr<QuillonKernelGlobals> g = std::make_unique<QuillonKernelGlobals>();
    uint32_t id;
    uint32_t instance = 0;
    uint8_t* record = nullptr;
    QuillonModule m;
    SignalItem outputs[kMaxOutputs];
    SignalItem sources[16];
    int sourceCount = 0;
    uint32_t inputCount = 0;
    bool withList = false; // an empty connection list rather than none
    std::vector<Pending> pending;
    // Members rather than locals of Process, as the inputs passed to the module hold bare pointers
    // into them.
    std::vector<ModuleConnection> connections;
    std::vector<SignalItem*> records;
    std::vector<int32_t> counts;
};

} // namespace Norvane::Quillon::Test
