#pragma once
// The block protocol shared by every module of the poly voice: signals travel
// in blocks of 32 floats taken from the engine's pool, outputs are counted by
// their consumers, and inputs are fixed-capacity lists of (source, id, amount).
// Nothing here allocates or throws; a missing buffer is reported, never read.
#include <atomic>
#include <cstdint>

namespace Norvane::Orrery {

constexpr int kBlock = 32;
constexpr int kPoolBuffers = 1024;

struct BlockBuffer {
    float s[kBlock];
    BlockBuffer* next;
};

// The engine's buffers and the head of their free list.
class BufferPool {
  public:
    BufferPool() { Init(); }
    BufferPool(const BufferPool&) = delete;
    BufferPool& operator=(const BufferPool&) = delete;

    // Links every buffer into the free list, first buffer at the head.
    void Init();
    // The head of the free list, or null when the pool is empty.
    BlockBuffer* Take();
    void Give(BlockBuffer* buffer);
    int FreeCount() const;

  private:
    BlockBuffer mBuffers[kPoolBuffers];
    BlockBuffer* mHead = nullptr;
};

// What a consumer holds of an output: the current buffer and the kind of the
// value it carries. Source kind 2 is a control value (first sample); any other
// kind is a signal read sample by sample. A ranged output is read against its
// low..high range.
struct PortSignal {
    BlockBuffer* buffer = nullptr;
    int32_t sourceKind = 0;
    int32_t ranged = 0;
    float low = 0.0f;
    float high = 0.0f;
};

constexpr int32_t kSourceSignal = 1;
constexpr int32_t kSourceControl = 2;
// A signal at audio rate (oscillators, noise, filters): read sample by sample
// like any signal; a filter's cutoff follows it per sample, smoothed.
constexpr int32_t kSourceAudio = 3;

// First sample of a source, 0 when the source or its buffer is missing.
inline float FirstSample(const PortSignal* source)
{
    return source && source->buffer ? source->buffer->s[0] : 0.0f;
}
// The samples of a source, null when there is none.
inline const float* Samples(const PortSignal* source)
{
    return source && source->buffer ? source->buffer->s : nullptr;
}

struct OutputPort {
    PortSignal signal;
    int32_t refCount = 0;
    bool active = false;
    bool needsClear = false;
};

// Takes a buffer on the first acquisition (zeroed when asked), counts the
// consumer and sets active and needs-clear. Null when the pool is empty: the
// route must not be made, and nothing is counted.
PortSignal* AcquireOutput(BufferPool& pool, OutputPort& port, bool zero = false);
// Uncounts a consumer; the last one gives the buffer back and clears active.
void ReleaseOutput(BufferPool& pool, OutputPort& port);
// Zeroes the output buffer when there is one.
void ClearOutput(OutputPort& port);
// For a module whose output has no consumer: zeroes the buffer once after the
// last consumer went, and says whether it did.
inline bool ClearIfRequested(OutputPort& port)
{
    if (!port.needsClear)
        return false;
    port.needsClear = false;
    ClearOutput(port);
    return true;
}

// A gate read with hysteresis: above 0.4 it is on, below 0.1 off, in between
// it keeps the state last accepted.
inline int32_t GateWithHysteresis(float level, int32_t accepted)
{
    return level > 0.4f ? 1 : (level < 0.1f ? 0 : accepted);
}

// Whether the gate an envelope reads (its first four values) leaves the
// accepted state as it is: no gate at all, or no value that crosses.
inline bool GateHolds(const PortSignal* gate, int32_t accepted)
{
    const float* g = Samples(gate);
    if (!g)
        return true;
    for (int k = 0; k < 4; ++k)
        if (GateWithHysteresis(g[k], accepted) != accepted)
            return false;
    return true;
}

// A fixed-capacity input list. When an add fills the last slot the count goes
// back to capacity - 1 and the add reports full (1): at most capacity - 1
// entries are summed, and a further add overwrites the last one.
template <int Capacity> struct InputList {
    static constexpr int kCapacity = Capacity;
    const PortSignal* source[Capacity];
    int32_t id[Capacity];
    float amount[Capacity];
    float state[Capacity];
    int32_t mode[Capacity];
    int32_t count = 0;

    InputList() { Clear(); }

    void Clear()
    {
        for (int i = 0; i < Capacity; ++i) {
            source[i] = nullptr;
            id[i] = -1;
            amount[i] = 0.0f;
            state[i] = 0.0f;
            mode[i] = 0;
        }
        count = 0;
    }

    // 0 when added, 1 when the list is full or the source is missing (the
    // route is then not made).
    int Add(const PortSignal* src, int32_t identifier)
    {
        if (!src)
            return 1;
        source[count] = src;
        id[count] = identifier;
        amount[count] = 0.0f;
        state[count] = 0.0f;
        mode[count] = 0;
        if (++count >= Capacity) {
            count = Capacity - 1;
            return 1;
        }
        return 0;
    }

    void Remove(int32_t identifier)
    {
        for (int i = 0; i < count;) {
            if (id[i] != identifier) {
                ++i;
                continue;
            }
            for (int k = i; k + 1 < count; ++k) {
                source[k] = source[k + 1];
                id[k] = id[k + 1];
                amount[k] = amount[k + 1];
                state[k] = state[k + 1];
                mode[k] = mode[k + 1];
            }
            --count;
            source[count] = nullptr;
            id[count] = -1;
            amount[count] = 0.0f;
            state[count] = 0.0f;
            mode[count] = 0;
        }
    }

    // Sets the amount of the first entry with the identifier (halved for the
    // lists that take half amounts) and resets its state.
    void SetAmount(int32_t identifier, float value, bool halved = false)
    {
        for (int i = 0; i < count; ++i) {
            if (id[i] == identifier) {
                amount[i] = halved ? value * 0.5f : value;
                state[i] = 0.0f;
                return;
            }
        }
    }

    // Sets the amount (and mode) of every entry with the identifier.
    void SetAmountAll(int32_t identifier, float value, int32_t entryMode = 0)
    {
        for (int i = 0; i < count; ++i) {
            if (id[i] == identifier) {
                amount[i] = value;
                mode[i] = entryMode;
            }
        }
    }

    // Sum of first sample x amount over the entries.
    float Sum() const
    {
        float sum = 0.0f;
        for (int i = 0; i < count; ++i)
            sum += FirstSample(source[i]) * amount[i];
        return sum;
    }
};

// The rate values of an engine, set when its sample rate is set and read by
// its modules when they compute their coefficients.
struct RateValues {
    float sampleRate = 44100.0f;
    float samplesPerMs = 44.1f;
    float samplePeriod = 1.0f / 44100.0f;

    static RateValues For(float rate) { return {rate, rate / 1000.0f, 1.0f / rate}; }
};
// The process default, which modules that no engine has bound read (the
// module tests set it).
void SetEngineSampleRate(float rate);
RateValues EngineRate();
inline float SamplesPerMs()
{
    return EngineRate().samplesPerMs;
}

// One-pole coefficient of a time constant in ms, per sample and per block.
float SampleCoefficient(float ms);
float BlockCoefficient(float ms);
float SampleCoefficient(const RateValues& rate, float ms);
float BlockCoefficient(const RateValues& rate, float ms);

// What a module reads its rate from: its engine's rate values once the
// engine binds it, the process default before. Its members hide the free
// functions above, so that a module's code reads its own engine's rate
// (instances of the engine at other rates, or being made on another thread,
// leave it alone).
class RateUser {
  public:
    RateUser() = default;
    RateUser(const RateUser&) = default;
    // A module reset by assigning a fresh one stays bound to its engine.
    RateUser& operator=(const RateUser&) { return *this; }
    void BindRate(const RateValues* rate) { mRateValues = rate; }

  protected:
    RateValues EngineRate() const { return mRateValues ? *mRateValues : ::Norvane::Orrery::EngineRate(); }
    float SamplesPerMs() const { return EngineRate().samplesPerMs; }
    float SampleCoefficient(float ms) const { return ::Norvane::Orrery::SampleCoefficient(EngineRate(), ms); }
    float BlockCoefficient(float ms) const { return ::Norvane::Orrery::BlockCoefficient(EngineRate(), ms); }

  private:
    const RateValues* mRateValues = nullptr;
};

// The slow drifts and chaotic sequences of the oscillators and filters take
// one step per 32-frame block at 48 kHz, the rate their constants were tuned
// at. At another rate they take as many steps per second as there (every
// fourth block at 192 kHz), so that they move alike in time: stepped every
// block, they drifted four times faster at 192 kHz, and the vector
// section's four waves at one pitch drifted apart within a held note.
class DriftPace {
  public:
    static constexpr float kTunedRate = 48000.0f;
    // The steps this block takes.
    int Steps(float sampleRate)
    {
        mDue += sampleRate > 0.0f ? kTunedRate / sampleRate : 1.0f;
        const int steps = static_cast<int>(mDue);
        mDue -= static_cast<float>(steps);
        return steps;
    }
    // The first block takes a step at every rate.
    void Reset() { mDue = 1.0f - 1e-3f; }

  private:
    float mDue = 1.0f - 1e-3f;
};

// Pitch ratio 2^(n/12) from the shared 313-entry table (n = -120..192).
// Cutoff form: clamped to the table at both ends.
float PitchRatioCutoff(float semitones);
// Rate form: -120..120, clamped to the entries 0 and 240 (1024).
float PitchRatioRate(float semitones);

// A global value with listeners told of changes.
class CGlobalValueListener {
  public:
    virtual void OnGlobalValue(int32_t value) = 0;

  protected:
    ~CGlobalValueListener() = default;
};

class CGlobalValue {
  public:
    static constexpr int kMaxListeners = 8;
    virtual ~CGlobalValue() = default;

  protected:
    void Notify() const;
    CGlobalValueListener* mListeners[kMaxListeners] = {};
    int32_t mListenerCount = 0;
    int32_t mValue = 0;
};

class CGlobalVR : public CGlobalValue {
  public:
    virtual void SetSampleRate(float rate);
    virtual void SetSamplePeriod(float period);
    float SampleRate() const { return mSampleRate; }
    float SamplePeriod() const { return mSamplePeriod; }
    // 0 when the list is full.
    bool AddListener(CGlobalValueListener* listener);

  private:
    float mSampleRate = 44100.0f;
    float mSamplePeriod = 1.0f / 44100.0f;
};

// The one process-wide instance, with no listeners.
extern const CGlobalVR kGlobalVR;

} // namespace Norvane::Orrery
