#pragma once
// Drives a generator block by block with a host transport and MIDI lists, and
// records the MIDI it sends with the frame it was sent in.
#include "BlockContext.h"
#include "UnitModule.h"

#include <vector>

namespace dsp2test {

struct SentEvent {
    long frame;
    Norvane::dsp::Event event;
};

struct Host {
    float tempo = 120.0f;
    bool playing = false;
    double position = 0.0; // quarter notes
    long frame = 0;
    Norvane::dsp::EventList in, out;
    std::vector<SentEvent> sent;
    std::vector<float> control; // first input array (control values)

    void Note(uint8_t status, uint8_t note, uint8_t velocity = 100) { in.AppendMidi(status, note, velocity); }

    // One block of `frames`; the position advances with the tempo while playing.
    bool Block(Norvane::dsp::UnitModule& module, uint32_t frames, float sampleRate)
    {
        Norvane::dsp::BlockContext b;
        const float* inputs[1] = {control.empty() ? nullptr : control.data()};
        if (!control.empty()) {
            b.inputs = inputs;
            b.numInputs = 1;
        }
        b.eventsIn = &in;
        b.eventsOut = &out;
        b.frames = frames;
        b.tempo = tempo;
        b.playing = playing;
        b.position = static_cast<float>(position);
        const bool ok = module.Process(b);
        for (uint32_t i = 0; i < out.count; ++i)
            sent.push_back({frame, out.events[i]});
        out.Clear();
        in.Clear();
        frame += frames;
        if (playing)
            position += tempo / 60.0 * frames / sampleRate;
        return ok;
    }

    void Run(Norvane::dsp::UnitModule& module, long frames, float sampleRate, uint32_t blockSize = 1)
    {
        for (long f = 0; f < frames; f += blockSize)
            Block(module, blockSize, sampleRate);
    }

    // Frames at which events of this status and note were sent.
    std::vector<long> FramesOf(uint8_t status, int note = -1) const
    {
        std::vector<long> frames;
        for (const SentEvent& s : sent)
            if (s.event.status == status && (note < 0 || s.event.data1 == note))
                frames.push_back(s.frame);
        return frames;
    }
};

} // namespace dsp2test
