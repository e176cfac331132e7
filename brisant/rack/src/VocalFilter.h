#pragma once
// Module type 100: the vocal filter. Five vowels sit on a pad; the current
// position weights them, the weighted formants tune five band-passes per
// channel, and an optional rotation turns the position about the centre.
// The moving position is reported to the processor through the host link.
// Parameter words: 4 mix, 5 resonance, 6 rotation on, 7 rate, 8 and 9 the
// rotation's cosine and sine per block, 10 and 11 the host position, 12-26
// three words per vowel (unread, x, y), 27 the change counter.

#include "RackModule.h"

namespace Norvane::Processor {
class AudioThreadIOCommunicator;
}

namespace Norvane::Reed {

// Where a rack module sends a message for the processor.
class RackHostLink {
  public:
    virtual ~RackHostLink() = default;
    virtual bool Report(const uint32_t* words, uint32_t bytes) = 0;
};

// The host link over the framework processor's communicator.
class CommunicatorHostLink : public RackHostLink {
  public:
    explicit CommunicatorHostLink(Processor::AudioThreadIOCommunicator* communicator) : mCommunicator(communicator) {}
    bool Report(const uint32_t* words, uint32_t bytes) override;

  private:
    Processor::AudioThreadIOCommunicator* mCommunicator;
};

struct VocalFilter : RackModule {
    static constexpr uint32_t kType = 100;
    static constexpr int kVowels = 5;
    static constexpr int kBands = 5;
    static constexpr int kReportBlocks = 80;
    static constexpr uint32_t kPositionCode = 1;
    static const float kFormants[kVowels][kBands];
    static const float kInitialPoints[kVowels][2];
    static const float kBandGains[kBands];

    struct Band {
        float target[5] = {};
        float c[5] = {};
        float history[2][4] = {};
    };

    RackHostLink* hostLink = nullptr;
    float points[kVowels][2] = {};
    float x = 0.5f, y = 0.5f, radius = 0.0f;
    float weights[kVowels] = {};
    float smoothed[kVowels] = {};
    float k = 0.9f;
    int32_t counter = 0;
    int32_t countdown = kReportBlocks;
    float reported[2] = {-2.0f, -2.0f};
    float mixTarget = 0.5f, mix = 0.5f;
    float frequencies[kBands] = {};
    Band bands[kBands];
    float inverseRate = 0.0f;

    void Initialise(uint8_t* parameterBlock, uint32_t row, KernelGlobals* globals);
    // The smoothing coefficient and the block's rotation step at the new rate.
    void SetSampleRate(KernelGlobals* globals);
    void Process(const float* inL, const float* inR, float* outL, float* outR);
    void Idle();
    // A fifth of a second: a narrow band rings for tens of milliseconds.
    int32_t MemoryFrames() const;

  private:
    void SetRate(float rate);
    // Steps 1 to 7 of a block: the position moves and the bands' targets follow; d, e: the rotated position.
    void Move(float& d, float& e);
    // The mix and the bands' coefficients glide to their targets (at once when settling).
    void Glide();
    void Filter(const float* in[2], float* out[2]);
    // Tells the processor where the position is, every kReportBlocks blocks when it moved.
    void Report(float d, float e);
};

} // namespace Norvane::Reed
