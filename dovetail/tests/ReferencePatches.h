#pragma once
// Reference patches of the west-coast engine and their renders: a table of
// patches that together use every module, rendered the way the processor
// runs the engine (48 kHz, 37-frame blocks). The reference tool writes the
// renders to files; the render test plays the same patches and compares.
// Shared by dovetail_reference_tool, dovetail_tests and the benchmark.
#include "Dovetail.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace dovetailref {

using Norvane::DovetailEngine::Dovetail;
using Norvane::DovetailEngine::EngineMidiQueue;

inline constexpr float kRate = 48000.0f;
inline constexpr uint32_t kBlockFrames = 37;

struct Setting {
    uint32_t id;
    float value;
};

// A note event at a frame of the render (placed at the start of its block).
struct NoteEvent {
    uint32_t frame;
    uint8_t status;
    uint8_t note;
    uint8_t velocity;
};

struct ReferencePatch {
    const char* name;
    int voices;
    std::vector<Setting> settings;
    std::vector<NoteEvent> notes;
};

// Normalised value of position p of a stepped slot of n positions.
inline float Step(int p, int n)
{
    return (static_cast<float>(p) + 0.5f) / static_cast<float>(n);
}

// A routing input (ids 651-660) set to one of the 17 sources.
inline Setting Route(uint32_t input, int source)
{
    return {input, Step(source, 17)};
}

inline Setting Polyphony(int voices)
{
    return {635, Step(voices - 1, 4)};
}

// The smallest patch that sounds: key follow into the complex oscillator,
// gate 1 held open, mix-mute channel A, full volume.
inline std::vector<Setting> KeysPatch()
{
    return {{607, 1.0f}, {603, 0.2f}, {30, 1.0f}, {710, 1.0f}, {51, 1.0f}};
}

// Every module of a voice in the sound path: the filtered waveform through
// the folder with random timbre, the modulation oscillator into the
// frequency modulator, the balanced modulator into gate 2 through its input
// selector, both gates patched to envelope and pulser, the sequencer on the
// modulation oscillator, the inverter on the pitch, reverberation, two
// insert effects and a modulation envelope.
inline std::vector<Setting> FullPatch()
{
    return {
        {607, 1.0f},      {603, 0.2f},      {610, Step(2, 3)},  {612, 0.5f},      {614, 0.6f},      {616, 0.3f},
        {8, 1.0f},        {3, 0.4f},        {6, Step(1, 3)},    {9, 1.0f},        {12, Step(1, 3)}, {13, 0.5f},
        {15, 0.3f},       {17, Step(1, 3)}, {18, 1.0f},         {23, Step(2, 3)}, {28, 1.0f},       {30, 0.2f},
        {35, Step(1, 3)}, {40, 0.7f},       {42, 0.4f},         {19, Step(1, 3)}, {710, 1.0f},      {711, 0.7f},
        Route(656, 2),    Route(655, 4),    Route(652, 1),      Route(657, 3),    Route(651, 11),   Route(658, 14),
        Route(654, 12),   {661, 0.1f},      {663, 0.5f},        {665, 0.4f},      {672, 0.3f},      {670, 0.5f},
        {679, 0.2f},      {681, 0.6f},      {683, 0.4f},        {685, 0.8f},      {687, 0.1f},      {50, 1.0f},
        {47, 0.3f},       {51, 0.8f},       {714, Step(3, 11)}, {715, 1.0f},      {803, 0.5f},      {804, Step(4, 11)},
        {805, 1.0f},      {893, 0.3f},      {52, 1.0f},         {143, 0.1f},      {144, 0.8f}};
}

inline std::vector<Setting> With(std::vector<Setting> settings, std::initializer_list<Setting> more)
{
    settings.insert(settings.end(), more.begin(), more.end());
    return settings;
}

inline std::vector<NoteEvent> Chord(std::initializer_list<uint8_t> keys, uint32_t on, uint32_t off)
{
    std::vector<NoteEvent> notes;
    for (uint8_t k : keys)
        notes.push_back({on, 0x90, k, 100});
    for (uint8_t k : keys)
        notes.push_back({off, 0x80, k, 0});
    return notes;
}

inline const std::vector<ReferencePatch>& ReferencePatches()
{
    static const std::vector<ReferencePatch> patches = {
        {"keys", 1, With(KeysPatch(), {Polyphony(1)}), Chord({48}, 40, 16000)},
        {"full_four_voices", 4, With(FullPatch(), {Polyphony(4)}), Chord({48, 55, 62, 69}, 40, 16000)},
        // Frequency modulation and folding: the pulse wave through the folder,
        // the modulation oscillator's ramp into the pitch and the timbre.
        {"fm_folder", 2,
         With(KeysPatch(), {Polyphony(2),
                            {610, Step(1, 3)},
                            {614, 0.8f},
                            {616, 0.5f},
                            {3, 0.55f},
                            {9, 1.0f},
                            {8, 1.0f},
                            {13, 0.7f},
                            {15, 0.2f},
                            Route(655, 14),
                            {23, Step(2, 3)},
                            {28, 0.6f},
                            {30, 0.5f}}),
         Chord({45, 57}, 40, 18000)},
        // The balanced modulator's second mode into gate 2, gate 2 on the
        // envelope, the filtered waveform, both mixer channels.
        {"balanced_modulator", 1,
         With(KeysPatch(), {Polyphony(1),
                            {610, Step(2, 3)},
                            {612, 0.8f},
                            {3, 0.3f},
                            {9, 1.0f},
                            {17, Step(2, 3)},
                            {18, 1.0f},
                            {19, Step(2, 3)},
                            {20, 1.0f},
                            {35, Step(0, 3)},
                            {40, 1.0f},
                            {42, 0.1f},
                            Route(657, 2),
                            {661, 0.05f},
                            {663, 0.7f},
                            {665, 0.5f},
                            {711, 1.0f}}),
         Chord({52}, 40, 14000)},
        // Sequencer on the pitch, pulser on gate 1, random voltage on the
        // timbre, the clock stepping the sequencer, the arpeggio off.
        {"sequenced", 1,
         With(KeysPatch(), {Polyphony(1),
                            Route(654, 1),
                            Route(656, 3),
                            Route(655, 5),
                            {679, 0.1f},
                            {681, 0.5f},
                            {683, 0.3f},
                            {685, 0.9f},
                            {687, 0.6f},
                            {672, 0.6f},
                            {670, 0.2f},
                            {675, Step(1, 3)},
                            {674, Step(1, 3)},
                            {699, Step(1, 3)},
                            {614, 0.5f},
                            {28, 1.0f},
                            {30, 0.0f},
                            {708, Step(1, 3)}}),
         Chord({50}, 40, 20000)},
        // The three gate modes and vactrol times on three voices, the
        // envelope's long decay, the reverberation.
        {"gates_vactrol", 3,
         With(KeysPatch(), {Polyphony(3),
                            {23, Step(1, 3)},
                            {34, Step(2, 3)},
                            {28, 1.0f},
                            {30, 0.0f},
                            Route(656, 2),
                            {667, Step(2, 3)},
                            {668, Step(2, 3)},
                            {661, 0.9f},
                            {663, 0.6f},
                            {665, 0.3f},
                            {25, 0.7f},
                            {50, 1.0f},
                            {47, 0.5f}}),
         Chord({43, 50, 59}, 40, 12000)},
    };
    return patches;
}

inline constexpr uint32_t kRenderFrames = 24000;

// Renders the left output of a patch on a fresh engine, the patch set before
// the set-up so that the first order is the patch's own.
inline std::vector<float> Render(const ReferencePatch& patch, uint32_t frames = kRenderFrames)
{
    Dovetail engine;
    for (const Setting& s : patch.settings)
        engine.SetParameter(s.id, s.value);
    engine.Prepare(kRate, kBlockFrames);
    std::vector<float> left(kBlockFrames), right(kBlockFrames), result;
    result.reserve(frames);
    float* outputs[2] = {left.data(), right.data()};
    for (uint32_t done = 0; done < frames; done += kBlockFrames) {
        EngineMidiQueue events;
        for (const NoteEvent& n : patch.notes)
            if (n.frame >= done && n.frame < done + kBlockFrames)
                events.AppendMidi(n.status, n.note, n.velocity);
        Norvane::dsp::BlockContext block;
        block.outputs = outputs;
        block.numOutputs = 2;
        block.eventsIn = &events;
        block.frames = kBlockFrames;
        block.tempo = 120.0f;
        block.playing = true;
        engine.Process(block);
        result.insert(result.end(), left.begin(), left.begin() + std::min(kBlockFrames, frames - done));
    }
    return result;
}

// Reference files: "DVRF", then the frame stride, the sample count and the
// scale (little-endian 32-bit), then the samples as 16-bit fractions of the
// scale, every stride-th frame of the render.
inline constexpr uint32_t kReferenceStride = 2;

inline bool WriteReference(const std::string& path, const std::vector<float>& render)
{
    float peak = 0.0f;
    for (float v : render)
        peak = std::fmax(peak, std::fabs(v));
    const float scale = peak > 0.0f ? peak : 1.0f;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const uint32_t count = static_cast<uint32_t>((render.size() + kReferenceStride - 1) / kReferenceStride);
    std::fwrite("DVRF", 1, 4, file);
    std::fwrite(&kReferenceStride, 4, 1, file);
    std::fwrite(&count, 4, 1, file);
    std::fwrite(&scale, 4, 1, file);
    for (size_t i = 0; i < render.size(); i += kReferenceStride) {
        const int16_t q = static_cast<int16_t>(std::lround(render[i] / scale * 32767.0f));
        std::fwrite(&q, 2, 1, file);
    }
    return std::fclose(file) == 0;
}

// The reference samples and their stride; empty when the file is missing or
// malformed.
inline std::vector<float> ReadReference(const std::string& path, uint32_t& stride)
{
    std::vector<float> samples;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return samples;
    char magic[4] = {};
    uint32_t count = 0;
    float scale = 0.0f;
    if (std::fread(magic, 1, 4, file) == 4 && std::string(magic, 4) == "DVRF" && std::fread(&stride, 4, 1, file) == 1 &&
        std::fread(&count, 4, 1, file) == 1 && std::fread(&scale, 4, 1, file) == 1 && stride > 0 &&
        count <= kRenderFrames) {
        std::vector<int16_t> q(count);
        if (std::fread(q.data(), 2, count, file) == count)
            for (int16_t v : q)
                samples.push_back(static_cast<float>(v) / 32767.0f * scale);
    }
    std::fclose(file);
    return samples;
}

} // namespace dovetailref
