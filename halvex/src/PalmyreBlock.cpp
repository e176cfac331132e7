// One engine block of at most 32 frames, in its fixed order of work.
#include "Palmyre.h"

#include "MeterTools.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Norvane::PalmyreEngine {

namespace {

// Scales a pan position to an angle for MixPreview. The cosine and sine of that angle keep the sum
// of their squares at one, so a position of 0.5 gives about 0.707 on both sides.
constexpr float kHalfPi = 1.5707964f;
// A base parameter number: OnProcess adds the voice index, so voice 1 writes 12613. The numbers
// have to stay consecutive and in voice order.
constexpr uint32_t kMixerAuxLevel = 12612;

// The array reference keeps the size in the type, so sizeof covers both channels and the full
// engine block. With a pointer parameter it would be the size of a pointer.
void Clear(float (&buffer)[2][kEngineBlock])
{
    std::memset(buffer, 0, sizeof(buffer));
}

// The envelope over a voice's two filtered channels.
void ApplyEnvelope(float* __restrict left, float* __restrict right, const float* __restrict env)
{
    // Covers the full engine block whatever the frame count, so env has to be filled to its end.
    // RenderPolyVoices zeroes the part after the block's frames for this reason.
    for (uint32_t i = 0; i < kEngineBlock; ++i) {
        left[i] *= env[i];
        right[i] *= env[i];
    }
}

// A poly voice into its voice's mix at its level and vibrato gain.
void AddToMix(float* __restrict mixLeft, float* __restrict mixRight, const float* left, const float* right, float a,
              float g)
{
    // left and right may be the same buffer, as they are for a mono voice, but neither may overlap
    // the mix.
    for (uint32_t i = 0; i < kEngineBlock; ++i) {
        mixLeft[i] += left[i] * a * g;
        mixRight[i] += right[i] * a * g;
    }
}

// Takes only tempo and transport state from the host block. The position is zero and event lists
// are not passed on, so a caller that needs the position sets it afterwards, as the generators do.
// The pointer arrays belong to the caller and have to live until the block has been processed.
dsp::BlockContext StereoBlock(const dsp::BlockContext& host, const float* const* inputs, uint32_t numInputs,
                              float* const* outputs, uint32_t numOutputs, uint32_t frames)
{
    dsp::BlockContext b;
    b.inputs = inputs;
    b.numInputs = numInputs;
    b.outputs = outputs;
    b.numOutputs = numOutputs;
    b.frames = frames;
    b.tempo = host.tempo;
    b.playing = host.playing;
    b.position = 0.0f;
    return b;
}

} // namespace

bool Palmyre::RunChain(const dsp::BlockContext& block, uint32_t frames)
{
    // The pattern chain reads the block's MIDI list and writes its notes.
    mChainEvents.Clear();
    float* chainOutputs[1] = {mChainOutput};
    dsp::BlockContext chainBlock;
    chainBlock.outputs = chainOutputs;
    chainBlock.numOutputs = 1;
    chainBlock.eventsIn = block.eventsIn;
    chainBlock.eventsOut = &mChainEvents;
    chainBlock.frames = frames;
    chainBlock.tempo = block.tempo;
    chainBlock.playing = block.playing;
    chainBlock.position = block.position;
    // The result is kept until the end, so notes already emitted are still dispatched when the
    // chain reports failure.
    const bool result = mChain.Process(chainBlock);
    mChainRested = false;
    // A pattern switch shows the screen the pattern now playing.
    if (mChain.TakeSequencerChanged())
        PushOutputParameter(Id::kChain + PalmyreChain::kCurrentSequencerEdited,
                            static_cast<float>(mChain.GetCurrentSequencer()) / 7.0f);

    // Notes the chain emitted: its channels are voice indices.
    for (uint32_t i = 0; i < mChainEvents.count; ++i) {
        const dsp::Event& e = mChainEvents.events[i];
        // The high nibble is the message kind and the low one the voice: 0x93 is a note-on for
        // voice 3.
        const uint8_t kind = e.status & 0xF0;
        // A note-on with velocity 0 fails this test and is taken as a note-off below, as MIDI
        // defines it.
        if (kind == 0x90 && e.data2 > 0)
            NoteOn(e.status & 0x0F, e.data1, e.data2, false);
        else if (kind == 0x80 || kind == 0x90)
            NoteOff(e.status & 0x0F, e.data1);
    }
    return result;
}

// Runs the generators shared by a voice first, then the copies owned by poly voices, and applies
// all output changes in one modulation update at the end. Returns true only if no generator had to
// run. With keepRests, a generator whose rest bit is set is not even asked; without it, each one
// is asked again through RestThrough.
bool Palmyre::RunVoiceGenerators(const dsp::BlockContext& block, uint32_t frames, bool keepRests)
{
    bool rested = true;
    // The voices' function generators read the controllers, note and velocity.
    float modInput[16];
    // Slots 12 to 15 are written after this loop, so a controller index of 12 or more would be
    // overwritten by velocity, note, aftertouch or mod wheel.
    for (uint32_t s = 0; s < Id::kNumControllers; ++s)
        modInput[s] = mControllers[s];
    modInput[14] = mAfterTouch;
    modInput[15] = mModWheel;
    for (uint32_t k = 0; k < kNumVoices; ++k) {
        uint8_t& rests = mGeneratorRests[k];
        if (keepRests && rests == kAllGeneratorsRest)
            continue;
        VoiceChannel& voice = mVoices[k];
        modInput[12] = voice.lastVelocity;
        modInput[13] = voice.lastNote;
        const float* in[1] = {modInput};
        for (uint32_t g = 0; g < kNumGenerators; ++g) {
            // One bit per generator in an eight-bit mask, which limits a voice to eight
            // generators.
            const uint8_t bit = static_cast<uint8_t>(1u << g);
            if (keepRests && (rests & bit))
                continue;
            VoiceGenerator& gen = voice.generators[g];
            const float before = gen.GetParameterSlot(VoiceGenerator::kOutputValue).value;
            dsp::BlockContext b = StereoBlock(block, in, 1, nullptr, 0, frames);
            b.position = block.position;
            // A generator off or at rest, with nothing changed, is left out.
            const bool atRest = gen.RestThrough(b);
            // For generator 2 the bit is 4: coming to rest turns a mask of 3 into 7, and running
            // again turns 7 back into 3.
            rests = static_cast<uint8_t>(atRest ? rests | bit : rests & ~bit);
            if (atRest)
                continue;
            rested = false;
            // Process runs only when StepThrough does not take the block, so a generator advances
            // once per block.
            if (!gen.StepThrough(b))
                gen.Process(b);
            // The exact comparison is intended: a generator that ran but ended on the same output
            // sets no bit and causes no modulation update by itself.
            if (gen.GetParameterSlot(VoiceGenerator::kOutputValue).value != before)
                voice.changedSources |= 1u << (kSourceGenerator + g);
        }
    }

    // Poly voices with their own generator copies read their own note.
    for (uint32_t k = 0; k < kNumVoices; ++k) {
        VoiceChannel& voice = mVoices[k];
        // mRangeEnd has to be current before this loop, so OnProcess computes it before the call.
        // For a voice with nothing active it equals the start and the loop does not run.
        for (uint32_t p = k * kPolyVoicesPerVoice; p < mRangeEnd[k]; ++p) {
            PolyVoice& pv = mPolyVoices[p];
            if (!pv.params.active || !pv.params.generatorsRunning)
                continue;
            // These copies are processed without a rest check, so a single active poly voice with
            // running generators makes the whole pass count as not rested.
            rested = false;
            modInput[12] = pv.params.velocity / 127.0f;
            modInput[13] = pv.params.note / 127.0f;
            const float* in[1] = {modInput};
            for (uint32_t g = 0; g < kNumGenerators; ++g) {
                VoiceGenerator& gen = pv.generators[g];
                const float before = gen.GetParameterSlot(VoiceGenerator::kOutputValue).value;
                dsp::BlockContext b = StereoBlock(block, in, 1, nullptr, 0, frames);
                b.position = block.position;
                gen.Process(b);
                // The change is recorded on the owning voice, since changedSources is kept per
                // voice and not per poly voice.
                if (gen.GetParameterSlot(VoiceGenerator::kOutputValue).value != before)
                    voice.changedSources |= 1u << (kSourceGenerator + g);
            }
        }
    }
    UpdateChangedModulation();
    return rested;
}

// Does nothing unless a global or voice source has changed. The flags are cleared only after
// UpdateModulation, so they are still set while it runs, and one call serves all the changes
// gathered since the last one.
void Palmyre::UpdateChangedModulation()
{
    bool changes = mGlobalChanged != 0;
    for (const auto& voice : mVoices)
        changes = changes || voice.changedSources != 0;
    if (changes) {
        UpdateModulation();
        for (auto& voice : mVoices)
            voice.changedSources = 0;
        mGlobalChanged = 0;
    }
}

bool Palmyre::OnProcess(dsp::BlockContext& block)
{
    // The clock advances before the early return, so it also counts blocks skipped while a preset
    // loads.
    mFrameClock += block.frames;
    mRestBroken = false;
    if (mPresetLoading || !mReady || block.frames == 0) {
        // Nothing runs until the preset is in: a skipped block does the same.
        mRestsAfterBlock = true;
        return true;
    }
    // The engine's buffers hold kEngineBlock frames. A longer host block has to be split by the
    // caller, since only the first kEngineBlock frames are rendered here.
    const uint32_t frames = std::min(block.frames, kEngineBlock);
    mTempo = block.tempo;
    mLastPlaying = block.playing;
    StartWaitingNotes();

    bool result = RunChain(block, frames);

    // Ranges are found after the waiting notes and the chain, so poly voices those have activated
    // sound in this block. With 8 poly voices per voice and 4 usable, voice 2 starts at 16: one
    // active poly voice sets the end to 20, none leaves it at 16. The whole usable range is taken,
    // not just the active ones, so a poly voice started later in the block by a hand-over can
    // still be reached.
    for (uint32_t k = 0; k < kNumVoices; ++k) {
        const uint32_t start = k * kPolyVoicesPerVoice;
        const uint32_t n = UsablePolyVoices(k);
        mRangeEnd[k] = start;
        for (uint32_t p = start; p < start + n; ++p) {
            if (mPolyVoices[p].params.active) {
                mRangeEnd[k] = start + n;
                break;
            }
        }
    }

    mGeneratorsRested = RunVoiceGenerators(block, frames, false);

    // Follows the generators so that the mixer gets this block's modulated aux level. A voice
    // without a current poly voice keeps its last level.
    for (uint32_t k = 0; k < kNumInstrumentVoices; ++k) {
        const int64_t q = mVoices[k].currentPolyVoice;
        if (q >= 0)
            SetParameter(kMixerAuxLevel + k, mPolyVoices[q].params.GetParameter(PolySlot::kAuxLevel));
    }

    RenderPolyVoices(frames, result);

    // Without two usable output channels the block ends as failed and not at rest, although the
    // voices have already advanced by it.
    if (!block.outputs || block.numOutputs < 2 || !block.outputs[0] || !block.outputs[1]) {
        mRestsAfterBlock = false;
        return false;
    }
    MixChannels(frames, block.outputs, block.numOutputs, result);
    // The preview joins after the master effects and before the master volume: it bypasses the
    // former and follows the latter.
    MixPreview(frames, block.outputs);
    ApplyMasterVolume(frames, block.outputs);
    BlockDc(frames, block.outputs);

    RetirePolyVoices();
    DispatchJobs();
    // Counts engine blocks. A count of 3 stops the preview at the end of the third block, and a
    // count of 0 stays at 0 without stopping it again.
    if (mPreviewCountdown > 0 && --mPreviewCountdown == 0)
        StopPreview();
    mRestsAfterBlock = RestsAfterBlock();
    return result;
}

void Palmyre::RunGlidesAndVibratos(uint32_t k, uint32_t frames, bool& result)
{
    const dsp::BlockContext host;
    for (uint32_t p = k * kPolyVoicesPerVoice; p < mRangeEnd[k]; ++p) {
        PolyVoice& pv = mPolyVoices[p];
        // The glide writes the block's first pitch, the only one read.
        float* out[1] = {pv.pitch};
        dsp::BlockContext b = StereoBlock(host, nullptr, 0, out, 1, frames);
        // Process stands to the left of the && so that it runs even when an earlier step has
        // failed. The other order would short-circuit and leave the remaining stages unprocessed.
        result = pv.portamento.Process(b) && result;
    }
    // A second pass after the glides, because the vibrato's start depends on the pitch a glide has
    // just written.
    for (uint32_t p = k * kPolyVoicesPerVoice; p < mRangeEnd[k]; ++p) {
        PolyVoice& pv = mPolyVoices[p];
        if (pv.vibrato.GetValue(Vibrato::kState) == 0.0f)
            continue;
        // The vibrato waits until a glide has arrived on the note; it
        // writes the whole buffer, which is otherwise silent.
        if (frames > 0 && pv.pitch[0] == static_cast<float>(pv.params.note)) {
            float* out[1] = {pv.vibratoBuffer};
            dsp::BlockContext b = StereoBlock(host, nullptr, 0, out, 1, frames);
            result = pv.vibrato.Process(b) && result;
        } else {
            std::memset(pv.vibratoBuffer, 0, sizeof(pv.vibratoBuffer));
        }
    }
}

void Palmyre::RenderPolyVoices(uint32_t frames, bool& result)
{
    const dsp::BlockContext host;
    // Each poly voice's glide and vibrato are its own: voice by voice.
    for (uint32_t k = 0; k < kNumVoices; ++k)
        RunGlidesAndVibratos(k, frames, result);

    // Only sounding poly voices read their buffers below: an idle one is not
    // touched (clearing all of them cost more than the rest of an idle block).
    for (uint32_t k = 0; k < kNumVoices; ++k) {
        const VoiceParams& vp = mVoiceParams[k];
        const int mode = vp.GetStep(VoiceSlot::kEditMode);
        const bool stereo = vp.GetParameterValue(VoiceSlot::kStereo) > 0.0f && mode == 0;
        for (uint32_t p = k * kPolyVoicesPerVoice; p < mRangeEnd[k]; ++p) {
            PolyVoice& pv = mPolyVoices[p];
            const int state = pv.envelope.GetState();
            if (state == Envelope::kIdle)
                continue;
            // This is the state left by the previous block, since the envelope runs further down.
            // The players therefore learn of damping one block after it began.
            if (state == Envelope::kDampingState && pv.envelope.GetValue(Envelope::kTrigMode) != 0.0f) {
                pv.players[0].SetParameter(SamplePlayer::kFinishLoop, 1.0f);
                pv.players[1].SetParameter(SamplePlayer::kFinishLoop, 1.0f);
            }
            // Only the buffer's first sample is read, so the vibrato's pitch offset is constant
            // within an engine block.
            const float v = pv.vibratoBuffer[0];
            float d = v - 0.5f;
            // Centred on 0.5 and steeper above it: 0 gives -1, 0.5 gives 0 and 1 gives 1.5, before
            // the depth is applied.
            d = v >= 0.5f ? 3.0f * d : 2.0f * d;
            mPlayerInput[0] = d * pv.params.GetParameter(PolySlot::kVibratoDepth);
            // The value is read back as a note number but set as a fraction of 127, so note 60 is
            // written as about 0.472. The first player is compared for both, as the second is set
            // along with it.
            if (pv.players[0].GetValue(SamplePlayer::kMidiNote) != pv.pitch[0]) {
                pv.players[0].SetParameter(SamplePlayer::kMidiNote, pv.pitch[0] / 127.0f);
                if (mode != 2)
                    pv.players[1].SetParameter(SamplePlayer::kMidiNote, pv.pitch[0] / 127.0f);
            }
            const float* in[1] = {mPlayerInput};
            float* left[1] = {pv.raw[0]};
            float* right[1] = {pv.raw[1]};
            // A harmonic wave follows its profile's parameters as they change
            // (the modulation writes them after the note's start).
            bool recomputed = false;
            // The profile has to be computed before the player runs, so that this block already
            // plays the new wave.
            if (mode == 2) {
                PolyVoiceHarmonicsProfileNotifier& notifier = mProfiles->PolyNotifier(p);
                if (notifier.NeedsUpdate()) {
                    notifier.ComputeProfile();
                    recomputed = true;
                }
            }
            // A player that plays writes the block's frames; the filters read
            // no more than those.
            if (pv.players[0].GetValue(SamplePlayer::kPlay) != 0.0f) {
                dsp::BlockContext b = StereoBlock(host, in, 1, left, 1, frames);
                result = pv.players[0].Process(b) && result;
            } else {
                // The filter below still runs while the envelope is not idle, so a stopped player
                // must leave silence and not the last block's samples.
                std::memset(pv.raw[0], 0, sizeof(pv.raw[0]));
            }
            if (mode == 2) {
                std::memcpy(pv.raw[1], pv.raw[0], sizeof(pv.raw[0]));
                // Limited to the edit voice's current poly voice, so that other sounding notes do
                // not replace the wave on the screen.
                if (recomputed && k == mEditVoice && mVoices[k].currentPolyVoice == static_cast<int64_t>(p)) {
                    const auto& wave = mProfiles->PolyWave(p);
                    PublishHarmonicOutput(wave.size(), wave.data());
                }
            } else if (stereo && pv.players[1].GetValue(SamplePlayer::kPlay) != 0.0f) {
                dsp::BlockContext b = StereoBlock(host, in, 1, right, 1, frames);
                result = pv.players[1].Process(b) && result;
            } else if (stereo) {
                std::memset(pv.raw[1], 0, sizeof(pv.raw[1]));
            }
        }
    }

    // The edit voice's profile as the screen shows it: that of the poly voice
    // it follows, else its own, whose wave is shown while no note sounds.
    if (mEditVoice < kNumInstrumentVoices && mVoiceParams[mEditVoice].GetStep(VoiceSlot::kEditMode) == 2) {
        const int64_t q = mVoices[mEditVoice].currentPolyVoice;
        const HarmonicProfiles::Profile& source =
            q >= 0 ? mProfiles->PolyProfile(static_cast<uint32_t>(q)) : mProfiles->VoiceProfile(mEditVoice);
        for (uint32_t h = 0; h < kNumHarmonics; ++h)
            SetParameter(Id::kProfileFeedback + h, source[h]);
        if (q < 0) {
            MonoHarmonicsProfileNotifier& notifier = mProfiles->VoiceNotifier(mEditVoice);
            if (notifier.NeedsUpdate())
                notifier.ComputeProfile();
            const auto& wave = mProfiles->VoiceWave(mEditVoice);
            PublishHarmonicOutput(wave.size(), wave.data());
        }
    }

    // The poly voices that filled their filtered buffers in this engine block;
    // one that a hand-over starts after that adds silence (its gain still
    // slews).
    bool filtered[kNumPolyVoices] = {};
    // The filters run side by side, a group of lanes at a time, once each
    // has taken its block's parameters.
    SSM2045Filter* group[SSM2045Filter::kLanes];
    const float* groupIn[SSM2045Filter::kLanes];
    float* groupOut[SSM2045Filter::kLanes];
    // With 4 lanes, 10 filters run as 4, 4 and 2; the last call after the loop takes the
    // remainder. All have to finish before the envelope pass reads the filtered buffers.
    uint32_t grouped = 0;
    for (uint32_t k = 0; k < kNumVoices; ++k) {
        const VoiceParams& vp = mVoiceParams[k];
        const bool stereo = vp.GetParameterValue(VoiceSlot::kStereo) > 0.0f && vp.GetStep(VoiceSlot::kEditMode) == 0;
        for (uint32_t p = k * kPolyVoicesPerVoice; p < mRangeEnd[k]; ++p) {
            PolyVoice& pv = mPolyVoices[p];
            if (pv.envelope.GetState() == Envelope::kIdle)
                continue;
            // The mix reads the whole engine block of what the filters write;
            // a mono voice's right channel stays silent.
            if (frames < kEngineBlock)
                Clear(pv.filtered);
            else if (!stereo)
                std::memset(pv.filtered[1], 0, sizeof(pv.filtered[1]));
            filtered[p] = true;
            // Swings around zero: at full depth a vibrato value of 1 gives 32, 0.5 gives 0 and 0
            // gives -32. The array lives only for this poly voice's turn, so BeginBlock must be
            // done with it on return; the group keeps just the raw and filtered buffers.
            float offset[1] = {pv.params.GetParameter(PolySlot::kVibratoToFilter) * 64.0f * (pv.vibratoBuffer[0] - 0.5f)};
            for (uint32_t c = 0; c < (stereo ? 2u : 1u); ++c) {
                // The cutoff follows the player's pitch ratio, so it is set after the players have
                // run and before BeginBlock.
                pv.filters[c].SetCutoffMultiplier(pv.players[c].GetPitchRatio());
                const float* in[2] = {pv.raw[c], offset};
                float* out[1] = {pv.filtered[c]};
                dsp::BlockContext b = StereoBlock(host, in, 2, out, 1, frames);
                // A filter that refuses the block is left out of the group, while the other
                // channel is still tried.
                if (!pv.filters[c].BeginBlock(b)) {
                    result = false;
                    continue;
                }
                group[grouped] = &pv.filters[c];
                groupIn[grouped] = pv.raw[c];
                groupOut[grouped] = pv.filtered[c];
                if (++grouped == SSM2045Filter::kLanes) {
                    SSM2045Filter::RunTogether(group, groupIn, groupOut, grouped, frames);
                    grouped = 0;
                }
            }
        }
    }
    if (grouped > 0)
        SSM2045Filter::RunTogether(group, groupIn, groupOut, grouped, frames);

    for (uint32_t k = 0; k < kNumVoices; ++k) {
        VoiceChannel& voice = mVoices[k];
        bool handOff = false;
        for (uint32_t p = k * kPolyVoicesPerVoice; p < mRangeEnd[k]; ++p) {
            PolyVoice& pv = mPolyVoices[p];
            // The state is taken before and after processing, so the code below acts on the
            // transition made in this block.
            const int s0 = pv.envelope.GetState();
            if (s0 == Envelope::kIdle)
                continue;
            // The envelope writes the block's frames; the rest of the engine
            // block is silent.
            float env[kEngineBlock];
            for (uint32_t i = frames; i < kEngineBlock; ++i)
                env[i] = 0.0f;
            float* out[1] = {env};
            dsp::BlockContext b = StereoBlock(host, nullptr, 0, out, 1, frames);
            result = pv.envelope.Process(b) && result;
            ApplyEnvelope(pv.filtered[0], pv.filtered[1], env);
            // Needs at least one frame, which OnProcess ensures by returning early on an empty
            // block.
            pv.lastEnvelope = env[frames - 1];
            const int s1 = pv.envelope.GetState();
            if (s1 == Envelope::kIdle || s1 == Envelope::kDampingState) {
                // The held note is dropped only when the envelope leaves attack or full level. A
                // poly voice that was already damping does not remove it a second time.
                if (s0 == Envelope::kAttackState || s0 == Envelope::kFullLevel)
                    RemoveHeldNote(k, pv.params.note);
                // Only the voice's current poly voice can cause a hand-over. Once idle it does so
                // in any case; while damping, only if other notes are held. With none held it
                // stays current until its envelope is idle.
                if (voice.currentPolyVoice == static_cast<int64_t>(p)) {
                    if (s1 == Envelope::kIdle || voice.heldCount > 0)
                        handOff = true;
                    if (s1 == Envelope::kIdle && voice.heldCount == 0) {
                        voice.currentPolyVoice = -1;
                        if (mVoiceParams[k].GetStep(VoiceSlot::kEditMode) == 2 && mEditVoice < kNumInstrumentVoices) {
                            MonoHarmonicsProfileNotifier& notifier = mProfiles->VoiceNotifier(mEditVoice);
                            if (notifier.NeedsUpdate())
                                notifier.ComputeProfile();
                            const auto& wave = mProfiles->VoiceWave(mEditVoice);
                            PublishHarmonicOutput(wave.size(), wave.data());
                        }
                    }
                }
            }
        }
        if (!handOff)
            continue;
        // With no held notes the voice is marked as not playing. A mono voice starts its most
        // recently held note again through NoteOn. A poly voice starts nothing new: the first held
        // note's poly voice becomes current, and the note sources are refreshed so that modulation
        // follows it.
        if (voice.heldCount == 0) {
            SetVoiceParameter(k, VoiceSlot::kIsPlaying, 0.0f);
        } else if (mVoiceParams[k].GetStep(VoiceSlot::kPoly) == 0) {
            // Copied by value, so that the arguments stay intact if NoteOn changes the held list.
            const HeldNote last = voice.heldNotes[voice.heldCount - 1];
            NoteOn(k, last.note, last.velocity, true);
        } else {
            const HeldNote& first = voice.heldNotes[0];
            voice.currentPolyVoice = first.polyVoice;
            voice.lastNote = first.note / 127.0f;
            voice.lastVelocity = first.velocity / 127.0f;
            MarkNoteSourcesChanged();
            RecomputeVoiceDestinations(k);
        }
    }

    for (uint32_t k = 0; k < kNumVoices; ++k) {
        VoiceChannel& voice = mVoices[k];
        Clear(voice.mix);
        const VoiceParams& vp = mVoiceParams[k];
        const bool stereo = vp.GetParameterValue(VoiceSlot::kStereo) > 0.0f && vp.GetStep(VoiceSlot::kEditMode) == 0;
        for (uint32_t p = k * kPolyVoicesPerVoice; p < mRangeEnd[k]; ++p) {
            PolyVoice& pv = mPolyVoices[p];
            if (pv.envelope.GetState() == Envelope::kIdle)
                continue;
            // The buffer still holds samples from an earlier block, which would otherwise be heard
            // again at the new note's start.
            if (!filtered[p])
                Clear(pv.filtered);
            const PolyVoiceParams& params = pv.params;
            const float t = params.GetParameter(PolySlot::kVibratoToLevel);
            float g;
            // While the level differs from its target it is used directly as decibels, so -20
            // gives 0.1. Once they agree the gain slews from the last one used, which is why
            // pv.gain is stored in both cases.
            if (params.GetParameter(PolySlot::kLevel) != params.GetParameter(PolySlot::kTargetLevel))
                g = std::pow(10.0f, 0.05f * params.GetParameterValue(PolySlot::kLevel));
            else
                g = mMainMixer.SlewedGain(params.GetParameterValue(PolySlot::kTargetLevel), pv.gain);
            pv.gain = g;
            // Blends between no effect and the full vibrato value: t = 0 gives 1, t = 1 gives the
            // value itself, and t = 0.5 with a value of 0.5 gives 0.75.
            const float a = t * pv.vibratoBuffer[0] + (1.0f - t);
            // A mono voice sends its left channel to both sides.
            AddToMix(voice.mix[0], voice.mix[1], pv.filtered[0], stereo ? pv.filtered[1] : pv.filtered[0], a, g);
        }
    }
}

// Poly voices whose envelope is idle are stopped. Those whose player has ended without a release
// get the short release, and those already releasing are left to finish. The preview voice is not
// handled here, as StopPreview ends it.
void Palmyre::RetirePolyVoices()
{
    for (uint32_t k = 0; k < kNumInstrumentVoices; ++k) {
        for (uint32_t p = k * kPolyVoicesPerVoice; p < mRangeEnd[k]; ++p) {
            PolyVoice& pv = mPolyVoices[p];
            if (!pv.params.active)
                continue;
            const int state = pv.envelope.GetState();
            if (state == Envelope::kIdle)
                ReleasePolyVoice(p, kReleaseStop, false);
            else if (state != Envelope::kRelease && pv.players[0].GetValue(SamplePlayer::kPlay) == 0.0f)
                ReleasePolyVoice(p, kReleaseShort, false);
        }
    }
}

void Palmyre::MixChannels(uint32_t frames, float* const* outputs, uint32_t numOutputs, bool& result)
{
    // The effect slots follow the host's tempo (delay and phaser sync).
    dsp::BlockContext host;
    host.tempo = mTempo;
    // Covers the preview voice too: its channel goes to no mixer but is read by MixPreview.
    for (auto& voice : mVoices) {
        Clear(voice.channel);
        const float* in[2] = {voice.mix[0], voice.mix[1]};
        float* out[2] = {voice.channel[0], voice.channel[1]};
        dsp::BlockContext b = StereoBlock(host, in, 2, out, 2, frames);
        result = voice.insertFx.Process(b) && result;
    }

    // Channels are laid out in pairs: voice k uses entries 2k and 2k + 1, and the aux return takes
    // the pair after the last voice. The return's pointers are set before its buffer is filled,
    // which works because only the main mixer reads them, after the aux effect has run.
    const float* mixerInputs[MainMixer::kChannels * 2];
    for (uint32_t k = 0; k < kNumInstrumentVoices; ++k) {
        mixerInputs[2 * k] = mVoices[k].channel[0];
        mixerInputs[2 * k + 1] = mVoices[k].channel[1];
    }
    mixerInputs[2 * kNumInstrumentVoices] = mAuxReturn[0];
    mixerInputs[2 * kNumInstrumentVoices + 1] = mAuxReturn[1];

    // A voice with no poly voice in its range whose insert passed its input
    // on adds zeros to the mixers; so does the aux return when all of them
    // do and the aux slot passes its input on.
    bool allSilent = true;
    for (uint32_t k = 0; k < kNumInstrumentVoices; ++k) {
        // A range end equal to the range start means that no poly voice was active when the
        // block's ranges were found.
        const bool silent = mRangeEnd[k] == k * kPolyVoicesPerVoice && mVoices[k].insertFx.PassedInputOn();
        mAuxMixer.SetKnownSilent(k, silent);
        mMainMixer.SetKnownSilent(k, silent);
        allSilent = allSilent && silent;
    }

    Clear(mAuxSend);
    float* auxSend[2] = {mAuxSend[0], mAuxSend[1]};
    dsp::BlockContext send = StereoBlock(host, mixerInputs, AuxSendMixer::kChannels * 2, auxSend, 2, frames);
    result = mAuxMixer.Process(send) && result;

    Clear(mAuxReturn);
    const float* auxIn[2] = {mAuxSend[0], mAuxSend[1]};
    float* auxOut[2] = {mAuxReturn[0], mAuxReturn[1]};
    dsp::BlockContext aux = StereoBlock(host, auxIn, 2, auxOut, 2, frames);
    result = mAuxFx.Process(aux) && result;
    // Has to stand between the aux effect and the main mixer: PassedInputOn should reflect this
    // block, and the mixer needs the answer before it runs.
    mMainMixer.SetKnownSilent(kNumInstrumentVoices, allSilent && mAuxFx.PassedInputOn());

    Clear(mMainMix);
    float* mainOut[2] = {mMainMix[0], mMainMix[1]};
    dsp::BlockContext main = StereoBlock(host, mixerInputs, MainMixer::kChannels * 2, mainOut, 2, frames);
    result = mMainMixer.Process(main) && result;

    Clear(mMasterInsert);
    const float* firstIn[2] = {mMainMix[0], mMainMix[1]};
    float* firstOut[2] = {mMasterInsert[0], mMasterInsert[1]};
    dsp::BlockContext first = StereoBlock(host, firstIn, 2, firstOut, std::min(numOutputs, 2u), frames);
    result = mMasterFx[0].Process(first) && result;
    const float* secondIn[2] = {mMasterInsert[0], mMasterInsert[1]};
    // The second master effect writes straight into the host's outputs, which the preview, volume
    // and DC steps then change in place.
    dsp::BlockContext second = StereoBlock(host, secondIn, 2, outputs, std::min(numOutputs, 2u), frames);
    result = mMasterFx[1].Process(second) && result;
}

void Palmyre::MixPreview(uint32_t frames, float* const* outputs)
{
    const float step = mMainMixer.GetStep();
    auto slew = [step](float previous, float target) {
        // A negative previous gain means that none has been set yet, so the target is taken at
        // once. Otherwise the gain moves by at most one step per block: with a step of 0.01, going
        // from 0.5 to 0.8 gives 0.51.
        if (previous < 0.0f)
            return target;
        return std::clamp(target, previous - step, previous + step);
    };
    const float gain = mPreviewGain, left = mPreviewPanGain[0], right = mPreviewPanGain[1];
    mPreviewGain = mMainMixer.SlewedGain(mPreviewLevel.value, mPreviewGain);
    const float angle = mPreviewPan.GetPosition() * kHalfPi;
    mPreviewPanGain[0] = slew(mPreviewPanGain[0], std::cos(angle));
    mPreviewPanGain[1] = slew(mPreviewPanGain[1], std::sin(angle));
    // Starts the settled flag afresh for this block. ApplyMasterVolume adds its own condition to
    // it, so it has to run after this method.
    mMasterSettled = gain == mPreviewGain && left == mPreviewPanGain[0] && right == mPreviewPanGain[1];
    const VoiceChannel& preview = mVoices[kPreviewVoice];
    const float g = mPreviewVolume * mPreviewGain;
    for (uint32_t i = 0; i < frames; ++i) {
        outputs[0][i] += g * mPreviewPanGain[0] * preview.channel[0][i];
        outputs[1][i] += g * mPreviewPanGain[1] * preview.channel[1][i];
    }
}

void Palmyre::ApplyMasterVolume(uint32_t frames, float* const* outputs)
{
    const float gain = mMasterGain;
    mMasterGain = mMainMixer.SlewedGain(mMasterVolume.value, mMasterGain);
    mMasterSettled = mMasterSettled && gain == mMasterGain;
    for (uint32_t c = 0; c < 2; ++c) {
        float meter = mMasterMeter[c];
        for (uint32_t i = 0; i < frames; ++i) {
            const float y = mMasterGain * outputs[c][i];
            // The meter reads the signal after the master volume but before DC removal.
            meter = MeterStep(meter, std::fabs(y), mMeterWeight, mMeterDecay);
            outputs[c][i] = y;
        }
        mMasterMeter[c] = meter;
    }
}

// A one-pole high-pass whose single state per channel carries over between blocks, so the filter
// runs on without a jump at the block's edge. Written out, y[n] = mDcB * (x[n] - x[n-1]) + mDcA *
// y[n-1], and a constant input cancels itself. With mDcB = 1, mDcA = 0.99 and a steady input of 1
// from a zero state, the output runs 1, 0.99, 0.9801 and on towards zero.
void Palmyre::BlockDc(uint32_t frames, float* const* outputs)
{
    for (uint32_t c = 0; c < 2; ++c) {
        float state = mDcState[c];
        for (uint32_t i = 0; i < frames; ++i) {
            const float z = mDcB * outputs[c][i];
            const float y = z + state;
            state = mDcA * y - z;
            outputs[c][i] = y;
        }
        mDcState[c] = state;
    }
}

} // namespace Norvane::PalmyreEngine
