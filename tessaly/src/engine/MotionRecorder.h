#pragma once
// A motion recorder: captures the movement of the first parameter the
// player changes while recording, into 384 steps at about 24 steps a second,
// and plays the curve back per voice as a modulation source, restarted by
// every note, with speed, looping between two points, a rhythmic grid and a
// trail of the recent playback steps for the display.
#include "engine/SignalPort.h"

namespace Norvane::Tessaly {

constexpr int32_t kRecorderSteps = 384;
constexpr int32_t kRecorderHistory = 12;
constexpr int32_t kTrailLength = 10;

// What a recorder tells the engine: a recording has started or ended.
class RecorderListener {
  public:
    virtual void NotifyRecordStart(int32_t recorder) = 0;
    virtual void NotifyRecordEnd(int32_t recorder, int32_t parameterId, int32_t slot, float endPoint) = 0;

  protected:
    ~RecorderListener() = default;
};

struct MotionRecorder {
    float level = 1.0f;
    float play = 1.0f;
    float speed = 1.0f;
    int32_t block = kBlock;
    float position[kVoices] = {};
    int32_t voiceState[kVoices] = {};
    int32_t history = kRecorderHistory, length = kRecorderHistory + kBlock;
    int32_t users = 0, useCount = 0;
    float* buffers[kVoices] = {};
    SignalPort outputs[kVoices];
    const SignalPort* gate[kVoices] = {};
    float* curve = nullptr; // 384 steps; its own until the engine hands one over
    float steps = static_cast<float>(kRecorderSteps);
    int32_t loop = 1;
    int32_t previousGate[kVoices] = {};
    int32_t mode = 0;
    int32_t parameterId = -1;
    float value = 0.0f;
    int32_t recording = 0, lastWritten = 0;
    float sampleRate = 44100.0f;
    RecorderListener* engine = nullptr;
    int32_t index = 0;
    float tempo = 120.0f, division = 0.0f;
    float startPoint = -1.0f, endPoint = 1.0f;
    int32_t trailPeriod = 200;
    float trail[kVoices][kTrailLength] = {};
    // Counts the passes that may have written the trail (whoever else writes
    // it counts too), so a reader can tell an unchanged trail without
    // comparing it.
    uint32_t trailWrites = 0;
    int32_t blockCounter[kVoices] = {};
    int32_t slot = 0;
    float ownCurve[kRecorderSteps] = {};

    explicit MotionRecorder(int32_t recorderIndex);
    ~MotionRecorder();
    MotionRecorder(const MotionRecorder&) = delete;
    MotionRecorder& operator=(const MotionRecorder&) = delete;

    void SetCurve(float* steps384) { curve = steps384 ? steps384 : ownCurve; }
    void SetSampleRate(float rate);
    void RecordValue(int32_t id, float newValue);
    void Process();
    // Element 0 of every sounding voice's output becomes 0.
    void ClearOutputs();
    // Steps per block at the current rate.
    float StepPerBlock() const { return 1058.4f / sampleRate; }

  private:
    void EndRecording();
    void Record();
    void Playback();
};

} // namespace Norvane::Tessaly
