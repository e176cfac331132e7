/*
 * Records one parameter's movement into a 384-step curve and plays it back as a modulation value
 * per voice. While mode is nonzero, Process hands each block to Record, which follows the gates
 * and closes the take through EndRecording; that sets mode to 0, so later blocks go to Playback.
 * Both paths share position[0], which is the recording place in one and voice 0's playback place
 * in the other. Curve values are stored minus 0.5, so a parameter at 0.5 plays back as zero.
 */
#include "engine/MotionRecorder.h"

#include <cmath>
#include <cstring>
#include <new>

namespace Norvane::Tessaly {

MotionRecorder::MotionRecorder(int32_t recorderIndex) : index(recorderIndex), slot(recorderIndex)
{
    curve = ownCurve;
    for (int32_t v = 0; v < kVoices; ++v) {
        voiceState[v] = kGateSilent;
        buffers[v] = AllocateSamples(length);
        if (!buffers[v]) {
            // The destructor does not run when a constructor throws, so the buffers already
            // allocated are released here.
            for (int32_t k = 0; k < v; ++k)
                FreeSamples(buffers[k]);
            throw std::bad_alloc();
        }
        outputs[v] = SignalPort{};
        // Playback writes element 0 alone, one value per block.
        outputs[v].constant = 1;
        outputs[v].data = buffers[v] + history;
        outputs[v].history = history;
        outputs[v].block = block;
    }
}

MotionRecorder::~MotionRecorder()
{
    for (float*& b : buffers)
        FreeSamples(b);
}

void MotionRecorder::SetSampleRate(float rate)
{
    sampleRate = rate;
    const int32_t r = static_cast<int32_t>(rate);
    // A rate of 44100 gives 200 blocks; a rate that truncates to 0 skips the division.
    trailPeriod = r == 0 ? 0 : 8820000 / r;
}

void MotionRecorder::RecordValue(int32_t id, float newValue)
{
    // The first id to arrive claims the take. Steps already passed are filled with its value,
    // replacing what Record wrote before the claim; other ids are ignored until parameterId is -1
    // again.
    if (parameterId == -1) {
        parameterId = id;
        value = newValue;
        if (recording) {
            const int32_t last = static_cast<int32_t>(position[0]);
            for (int32_t i = 0; i <= last && i < kRecorderSteps; ++i)
                curve[i] = newValue - 0.5f;
        }
    } else if (id == parameterId) {
        value = newValue;
    }
}

void MotionRecorder::EndRecording()
{
    int32_t i = static_cast<int32_t>(position[0]);
    if (i < 0)
        i = 0;
    if (i > kRecorderSteps - 1)
        i = kRecorderSteps - 1;
    const float held = curve[i];
    for (int32_t k = i; k < kRecorderSteps; ++k)
        curve[k] = held;
    // The inverse of Playback's end point mapping: position 96 gives 2 * 96 / 384 - 1 = -0.5,
    // which Playback turns back into step 96.
    float end = 2.0f * position[0] / static_cast<float>(kRecorderSteps) - 1.0f;
    if (end > 1.0f)
        end = 1.0f;
    // Must precede the reset below, which wipes parameterId.
    if (engine)
        engine->NotifyRecordEnd(index, parameterId, slot, end);
    mode = 0;
    parameterId = -1;
    value = 0.0f;
    recording = 0;
}

void MotionRecorder::Record()
{
    // A gate edge on any voice can start or end the take; EndRecording clears mode, which also
    // stops this loop.
    for (int32_t v = 0; v < kVoices && mode != 0; ++v) {
        const SignalPort* g = gate[v];
        if (!g || g->kind != kPortGate || !g->gateRecord)
            continue;
        const int32_t down = g->gateRecord->gate;
        if (down != previousGate[v] || g->gateRecord->retrigger == 1) {
            if (down == 1) {
                recording = 1;
                if (engine)
                    engine->NotifyRecordStart(index);
                mode = 2;
                parameterId = -1;
                position[0] = 0.0f;
                lastWritten = 0;
            } else {
                EndRecording();
            }
        }
        previousGate[v] = down;
    }
    if (mode == 0)
        return;
    if (recording) {
        position[0] += StepPerBlock();
        if (position[0] >= static_cast<float>(kRecorderSteps)) {
            EndRecording();
            return;
        }
    }
    const int32_t i = static_cast<int32_t>(position[0]);
    // At 44100 a block advances 0.024 steps, so about 42 blocks share one step and only the first
    // writes it.
    if (i != lastWritten && i >= 0 && i < kRecorderSteps) {
        curve[i] = value - 0.5f;
        lastWritten = i;
    }
}

void MotionRecorder::Playback()
{
    if (!users)
        return;
    ++trailWrites;
    const float startPosition = (startPoint + 1.0f) * 0.5f * kRecorderSteps;
    const float endPosition = (endPoint + 1.0f) * 0.5f * kRecorderSteps;
    for (int32_t v = 0; v < kVoices; ++v) {
        const SignalPort* g = gate[v];
        if (!g || g->kind != kPortGate || !g->gateRecord)
            continue;
        const int32_t down = g->gateRecord->gate;
        if ((down != previousGate[v] || g->gateRecord->retrigger == 1) && down == 1) {
            std::memset(trail[v], 0, sizeof(trail[v]));
            blockCounter[v] = 0;
            position[v] = startPosition;
            lastWritten = 0;
        }
        previousGate[v] = down;
    }
    const float step = StepPerBlock();
    for (int32_t v = 0; v < kVoices; ++v) {
        if (voiceState[v] != kGateSounding) {
            std::memset(trail[v], 0, sizeof(trail[v]));
            continue;
        }
        float& p = position[v];
        if (play > 0.5f)
            p += step * speed;
        // With endPoint at 1 the end position is 384, one past the last step, so this limit stops
        // an unlooped curve at 383 before the next one applies.
        if (p >= static_cast<float>(kRecorderSteps))
            p = loop ? startPosition : static_cast<float>(kRecorderSteps - 1);
        if (p >= endPosition)
            p = loop ? startPosition : endPosition;
        if (p < 0.0f)
            p = 0.0f;
        int32_t i = static_cast<int32_t>(p);
        if (i > kRecorderSteps - 1)
            i = kRecorderSteps - 1;
        const float frac = p - static_cast<float>(i);
        const int32_t next = i + 1 >= kRecorderSteps ? kRecorderSteps - 1 : i + 1;
        if (++blockCounter[v] > trailPeriod) {
            blockCounter[v] = 0;
            std::memmove(&trail[v][1], &trail[v][0], sizeof(float) * (kTrailLength - 1));
            trail[v][0] = static_cast<float>(i);
        }
        float out = 0.0f;
        if (play > 0.5f) {
            if (division == 0.0f) {
                out = level * ((1.0f - frac) * curve[i] + frac * curve[next]);
            } else {
                // Grid length in steps: tempo 100 and division 4 give 14.4. Step 30 lies in cell
                // 30 / 14 = 2, which starts at 2 * 14.4 = 28.8, so curve[28] is held. A grid
                // shorter than one step falls back to the current step.
                const float grid = (5760.0f / division) / tempo;
                const int32_t g = static_cast<int32_t>(grid);
                int32_t k = g > 0 ? static_cast<int32_t>(static_cast<float>(i / g) * grid) : i;
                if (k < 0)
                    k = 0;
                if (k > kRecorderSteps - 1)
                    k = kRecorderSteps - 1;
                out = level * curve[k];
            }
        }
        outputs[v].data[0] = out;
    }
}

void MotionRecorder::Process()
{
    if (mode != 0)
        Record();
    else
        Playback();
}

void MotionRecorder::ClearOutputs()
{
    for (int32_t v = 0; v < kVoices; ++v)
        if (voiceState[v] == kGateSounding && outputs[v].data)
            outputs[v].data[0] = 0.0f;
}

} // namespace Norvane::Tessaly
