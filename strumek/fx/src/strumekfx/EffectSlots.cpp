/*
 * Holds one set of effect units and routes calls to them by type number or module name. The
 * constructor builds the units; Open readies the phaser, chorus and compressor, and SetSampleRate
 * passes on the rate, and until then Run copies input to output for the units it finds unready.
 * For a block, a caller asks RunsAt which type a position runs, then gives that type to Run, or to
 * Advance when the block is skipped. The two rates matter throughout: the flanger and overdrives
 * run at the stored rate, the other units at the block's.
 */
#include "strumekfx/EffectSlots.h"

#include "AnalogDelay.h"
#include "VocalFilter.h"

#include <AnalogDualPhaser.h>
#include <Compressor.h>
#include <FlangerStereo.h>
#include <TeagueModularChorus.h>
#include <TubeScreamer808.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Norvane::Strumek {
namespace {

// Binding by name for the shared library's modules: true when bound.
template <class M> bool BindFlat(M& module, const char* name, uint32_t id, const float* source)
{
    // A linear search by exact, case-sensitive name; the first match wins and later entries are
    // not looked at.
    for (size_t j = 0; j < M::kNumParams; ++j) {
        if (std::strcmp(name, M::kParamNames[j]) == 0) {
            // The module keeps the pointer, not the value behind it, so the source must stay valid
            // for as long as the binding is in use.
            module.mBinding[j] = source;
            module.mBindingIndex[j] = static_cast<int32_t>(id);
            return true;
        }
    }
    return false;
}

// The rate is a separate argument because some callers pass the stored rate instead of the one in
// the block.
dsp::RunInfo Info(const EffectSlots::Block& block, float rate)
{
    dsp::RunInfo info;
    info.tempo = block.tempo;
    info.sampleRate = rate;
    info.frames = block.frames;
    return info;
}

Polyvault::BlockRecord Record(const EffectSlots::Block& block)
{
    Polyvault::BlockRecord record;
    record.tempo = block.tempo;
    record.sampleRate = block.sampleRate;
    record.frames = block.frames;
    return record;
}

} // namespace

// The count is forced to 6 or 7, so the six types before the vocal filter are present in every
// chain: a request for 3 gives 6, one for 9 gives 7.
EffectSlots::EffectSlots(int types)
    : mTypes(std::clamp(types, static_cast<int>(kVocalFilter), static_cast<int>(kNumTypes))),
      mFlanger(std::make_unique<dsp::FlangerStereo>()), mPhaser(std::make_unique<dsp::AnalogDualPhaser>()),
      mChorus(std::make_unique<dsp::TeagueModularChorus>()), mCompressor(std::make_unique<dsp::Compressor>())
{
    for (int c = 0; c < 2; ++c) {
        mOverdrive[c] = std::make_unique<dsp::TubeScreamer808>();
        mDelay[c] = std::make_unique<Polyvault::AnalogDelay>();
        mOverdrive[c]->Open();
        mDelay[c]->Prepare();
    }
    mFlanger->Open();
    // Type numbers start at 0 and the vocal filter is number 6, so only a count of 7 builds it;
    // with 6 the pointer stays null and later uses test it.
    if (mTypes > kVocalFilter) {
        mVocalFilter = std::make_unique<Polyvault::VocalFilter>();
        // Points at the pad centre; the changed flag starts set.
        mVocalFilter->Prepare();
    }
}

EffectSlots::~EffectSlots() = default;

// With nothing bypassed, the order {3, 3, 0, 3} gives 3, -1, 0, -1 for positions 0 to 3.
int32_t EffectSlots::RunsAt(const int32_t* order, const bool* bypassed, int k) const noexcept
{
    const int32_t type = order[k];
    // Known must come first, since it keeps an out-of-range type from indexing the bypass array.
    if (!Known(type) || bypassed[type])
        return -1;
    // Earlier positions need no bypass test: the flag belongs to the type, and this type has just
    // been found switched on.
    for (int j = 0; j < k; ++j)
        if (order[j] == type)
            return -1;
    return type;
}

bool EffectSlots::Bind(std::string_view module, const char* name, uint32_t id, const float* source)
{
    const bool known = module == dsp::FlangerStereo::kModuleId || module == dsp::AnalogDualPhaser::kModuleId ||
                       module == dsp::TeagueModularChorus::kModuleId || module == dsp::Compressor::kModuleId ||
                       module == dsp::TubeScreamer808::kModuleId || module == "AnalogDelay" ||
                       (module == "vocalfilter" && mVocalFilter);
    // A missing source or name leaves existing bindings alone, yet the result still tells whether
    // the module exists.
    if (!known || !source || !name)
        return known;
    // The results of the binding calls are dropped, so a known module gives true even for a name
    // it lacks. The last branch can use the vocal filter unchecked, because known already required
    // it.
    if (module == dsp::FlangerStereo::kModuleId)
        BindFlat(*mFlanger, name, id, source);
    else if (module == dsp::AnalogDualPhaser::kModuleId)
        BindFlat(*mPhaser, name, id, source);
    else if (module == dsp::TeagueModularChorus::kModuleId)
        BindFlat(*mChorus, name, id, source);
    else if (module == dsp::Compressor::kModuleId)
        BindFlat(*mCompressor, name, id, source);
    else if (module == dsp::TubeScreamer808::kModuleId)
        for (auto& overdrive : mOverdrive)
            BindFlat(*overdrive, name, id, source);
    else if (module == "AnalogDelay")
        for (auto& delay : mDelay)
            delay->BindParameter(name, static_cast<int32_t>(id), source);
    else
        mVocalFilter->BindParameter(name, static_cast<int32_t>(id), source);
    return true;
}

void EffectSlots::SetSampleRate(float rate)
{
    // Written as a negated comparison so that a NaN is refused along with zero and negative rates;
    // the previous rate then stays in force.
    if (!(rate > 0.0f) || !std::isfinite(rate))
        return;
    mRate = rate;
    for (int c = 0; c < 2; ++c) {
        mOverdrive[c]->Init(rate);
        mDelay[c]->SetSampleRate(rate);
    }
    mFlanger->Init(rate);
    // The compressor derives its smoothing coefficient 1 - e^(-640/rate).
    mCompressor->Init(rate);
    // The chorus reads the rate of every block; its lines are sized here.
    mChorus->Init(rate);
}

void EffectSlots::Open() noexcept
{
    mPhaser->Open();
    mChorus->Open();
    mCompressor->Open();
    mPhaser->ResetState();
    mChorus->ResetState();
    mCompressor->ResetState();
}

// Call this on the change from off to on, not on every write of the switch, or a sounding effect
// would lose its delay lines and state.
void EffectSlots::SwitchedOn(int32_t type) noexcept
{
    switch (type) {
    case kFlanger:
        mFlanger->ResetState();
        break;
    case kPhaser:
        mPhaser->ResetState();
        break;
    case kChorus:
        mChorus->ResetState();
        break;
    case kDelay:
        for (auto& delay : mDelay)
            delay->Reset();
        break;
    case kOverdrive:
        for (auto& overdrive : mOverdrive)
            overdrive->ResetState();
        break;
    default:
        break;
    }
}

void EffectSlots::ClearRunningState() noexcept
{
    // The loop does nothing for the compressor and the vocal filter, which fall to the default
    // case, so both are cleared separately below.
    for (int32_t type = 0; type < mTypes; ++type)
        SwitchedOn(type);
    mCompressor->ResetState();
    if (mVocalFilter)
        mVocalFilter->ClearBands();
}

// A NaN fails the greater-than tests and an infinity fails isfinite.
bool EffectSlots::Usable(const Block& block) noexcept
{
    return block.frames > 0 && block.sampleRate > 0.0f && std::isfinite(block.sampleRate) && block.tempo > 0.0f &&
           std::isfinite(block.tempo);
}

void EffectSlots::Run(int32_t type, const float* const* in, float* const* out, const Block& block) noexcept
{
    const int32_t n = block.frames;
    // Copies the dry signal, skipping a channel processed in place; memmove also allows buffers
    // that partly overlap.
    auto pass = [&] {
        if (out[0] != in[0])
            std::memmove(out[0], in[0], sizeof(float) * static_cast<size_t>(n));
        if (out[1] != in[1])
            std::memmove(out[1], in[1], sizeof(float) * static_cast<size_t>(n));
    };
    const bool usable = Usable(block);
    switch (type) {
    // Uses the stored rate, the one its lines were sized for, whatever rate the block carries.
    case kFlanger:
        // Its lines exist once a rate has been set.
        if (mRate > 0.0f)
            mFlanger->Run(in, out, Info(block, mRate));
        else
            pass();
        break;
    case kPhaser:
        if (mPhaser->mReady && usable)
            mPhaser->Run(in, out, Info(block, block.sampleRate));
        else
            pass();
        break;
    case kChorus:
        if (mChorus->mReady && usable)
            mChorus->Run(in, out, Info(block, block.sampleRate));
        else
            pass();
        break;
    case kCompressor:
        if (mCompressor->mReady && usable)
            mCompressor->Run(in, out, Info(block, block.sampleRate));
        else
            pass();
        break;
    case kDelay: {
        const Polyvault::BlockRecord record = Record(block);
        for (int c = 0; c < 2; ++c)
            mDelay[c]->Process(in[c], out[c], record);
        break;
    }
    case kOverdrive: {
        // After an Init or a reset the overdrive takes its settings at once
        // in its first block: the note there sounds as the same note later.
        const dsp::RunInfo info = Info(block, mRate);
        // Each channel has its own unit and so its own state; the one-element arrays present a
        // single channel in the pointer-array form Run takes.
        for (int c = 0; c < 2; ++c) {
            const float* mono[1] = {in[c]};
            float* monoOut[1] = {out[c]};
            mOverdrive[c]->Run(mono, monoOut, info);
        }
        break;
    }
    case kVocalFilter:
        if (mVocalFilter)
            mVocalFilter->Process(in, out, Record(block));
        else
            pass();
        break;
    // Also takes the -1 that RunsAt gives for an idle position.
    default:
        pass();
        break;
    }
}

// The phaser and chorus are held to the same conditions as in Run, so a unit that would only pass
// its input does not move on either.
void EffectSlots::Advance(int32_t type, const Block& block) noexcept
{
    const bool usable = Usable(block);
    switch (type) {
    case kFlanger:
        if (mRate > 0.0f)
            mFlanger->Advance(Info(block, mRate));
        break;
    case kPhaser:
        if (mPhaser->mReady && usable)
            mPhaser->Advance(Info(block, block.sampleRate));
        break;
    case kChorus:
        if (mChorus->mReady && usable)
            mChorus->Advance(Info(block, block.sampleRate));
        break;
    // The delays need only the frame count, so an unusable tempo or rate does not stop their
    // clocks.
    case kDelay:
        for (auto& delay : mDelay)
            delay->Skip(block.frames);
        break;
    // The compressor, overdrive and vocal filter stay as they are over a skipped block.
    default:
        break;
    }
}

} // namespace Norvane::Strumek
