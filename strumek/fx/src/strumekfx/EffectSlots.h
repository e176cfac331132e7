#pragma once
// The four effect positions that the clavichord's and the tine piano's chains
// share: one unit of each effect type (flanger, phaser, chorus, delay,
// compressor, overdrive and, in the clavichord, the vocal filter), the order
// in which the positions run them, and each unit's set-up, resets and run.
//
// The positions are an order, as the screens' pickers keep them: a type named
// at several positions runs once, at the first of them, and the later ones
// pass the signal on. A row of one unit run several times per block would
// multiply its gain (a flanger's or a phaser's resonance once per pass) and
// feed each pass into the next.
//
// Threads: construction and SetSampleRate while no block runs (the flanger's,
// the chorus's and the delays' lines are sized for the rate); the rest on the
// audio thread, where nothing allocates, locks or throws.
#include <cstdint>
#include <memory>
#include <string_view>

namespace Norvane::dsp {
class AnalogDualPhaser;
class Compressor;
class FlangerStereo;
class TeagueModularChorus;
class TubeScreamer808;
} // namespace Norvane::dsp
namespace Norvane::Polyvault {
class AnalogDelay;
class VocalFilter;
} // namespace Norvane::Polyvault

namespace Norvane::Strumek {

class EffectSlots {
  public:
    enum Type { kFlanger, kPhaser, kChorus, kDelay, kCompressor, kOverdrive, kVocalFilter, kNumTypes };
    static constexpr int kPositions = 4;

    // What a block hands the units.
    struct Block {
        float tempo = 120.0f;
        float sampleRate = 44100.0f;
        int32_t frames = 0;
    };

    // The first `types` types (6 without the vocal filter, or all 7).
    explicit EffectSlots(int types);
    ~EffectSlots();
    EffectSlots(const EffectSlots&) = delete;
    EffectSlots& operator=(const EffectSlots&) = delete;

    int Types() const { return mTypes; }
    bool Known(int32_t type) const { return type >= 0 && type < mTypes; }

    // The type that position `k` runs: the type it names when that type is
    // known, switched on and named at no earlier position; -1 when the
    // position passes its input.
    int32_t RunsAt(const int32_t* order, const bool* bypassed, int k) const noexcept;

    // Binds the named parameter of every unit of the module (its identifier:
    // "FlangerStereo", "analog-dual-phaser", "teague-modular-chorus",
    // "AnalogDelay" both delays, "TS808" both overdrives, "compressor",
    // "vocalfilter") to `source`. False for a module the positions do not
    // have; a name the module lacks binds nothing.
    bool Bind(std::string_view module, const char* name, uint32_t id, const float* source);

    // The rate of the flanger, the overdrives, the delays, the compressor
    // and the chorus's lines; the phaser and the chorus read the block's.
    void SetSampleRate(float rate);
    float SampleRate() const { return mRate; }
    // The phaser, the chorus and the compressor ready, their running state cleared.
    void Open() noexcept;
    // What switching a type on restarts: the flanger, the phaser, the chorus,
    // both delays, both overdrives; the compressor and the vocal filter keep
    // their state.
    void SwitchedOn(int32_t type) noexcept;
    // Every running memory of every unit back to rest.
    void ClearRunningState() noexcept;

    // One block of the type's unit from `in` to `out` (stereo; the delay and
    // the overdrive as two mono units). A unit that cannot run yet (no rate,
    // not ready, no usable tempo or rate in the block) passes its input.
    void Run(int32_t type, const float* const* in, float* const* out, const Block& block) noexcept;
    // A block the unit does not hear: what moves with time alone in it (its
    // LFOs, control updates, smoothed settings, the delays' clocks) moves on.
    void Advance(int32_t type, const Block& block) noexcept;

    dsp::FlangerStereo& Flanger() { return *mFlanger; }
    dsp::AnalogDualPhaser& Phaser() { return *mPhaser; }
    dsp::TeagueModularChorus& Chorus() { return *mChorus; }
    dsp::Compressor& CompressorUnit() { return *mCompressor; }
    const dsp::Compressor& CompressorUnit() const { return *mCompressor; }
    dsp::TubeScreamer808& Overdrive(int channel) { return *mOverdrive[channel]; }
    Polyvault::AnalogDelay& Delay(int channel) { return *mDelay[channel]; }
    const Polyvault::AnalogDelay& Delay(int channel) const { return *mDelay[channel]; }
    // Null in a chain without the vocal filter.
    Polyvault::VocalFilter* VocalFilterUnit() { return mVocalFilter.get(); }

  private:
    // A usable tempo, rate and frame count for the units that read them.
    static bool Usable(const Block& block) noexcept;

    int mTypes = 0;
    float mRate = 0.0f;
    std::unique_ptr<dsp::FlangerStereo> mFlanger;
    std::unique_ptr<dsp::AnalogDualPhaser> mPhaser;
    std::unique_ptr<dsp::TeagueModularChorus> mChorus;
    std::unique_ptr<dsp::Compressor> mCompressor;
    std::unique_ptr<dsp::TubeScreamer808> mOverdrive[2];
    std::unique_ptr<Polyvault::AnalogDelay> mDelay[2];
    std::unique_ptr<Polyvault::VocalFilter> mVocalFilter;
};

} // namespace Norvane::Strumek
