/*
 * Turns numbered source and destination codes into pointers between the modules of the voice path
 * and counts how often their outputs are taken. Connect fetches the source's port voice by voice
 * and hands it to the destination; Disconnect walks the same voices and undoes both halves. The
 * use counts decide whether a module runs, so an acquire needs a matching release and an attach a
 * matching detach. The patch table records which source feeds an input, which is how Disconnect
 * knows what to release. Init empties that table, so cables are made after it.
 */
#include "zephon/PatchPoints.h"

namespace Norvane::Zephon {

namespace {

inline bool VoiceInRange(int32_t v)
{
    return v >= 0 && v < kVoices;
}

void TakeEnvelope(Envelope& e)
{
    ++e.useCount;
    e.inUse = 1;
}

// Switches the envelope off with its last use. Testing inUse too raises needsClearing only on the
// change from running to idle, so a surplus release at count 0 does not ask for another clearing.
void ReleaseEnvelope(Envelope& e)
{
    if (e.useCount > 0)
        --e.useCount;
    if (e.useCount == 0 && e.inUse) {
        e.inUse = 0;
        e.needsClearing = 1;
    }
}

} // namespace

PatchPoints::PatchPoints()
{
    for (int32_t& p : patch)
        p = kUnpatched;
}

int32_t PatchPoints::Init(int32_t voiceCount, const EngineTables* tables)
{
    int32_t failed = 0;
    for (int32_t k = 0; k < 3; ++k) {
        if (tables)
            oscillators[k].UseTables(tables->sine, &tables->view16);
        failed |= oscillators[k].Prepare(voiceCount, k + 1);
    }
    if (failed)
        return 1;
    // The other modules take their block and history lengths from the first oscillator, so buffers
    // that feed each other share one layout.
    const int32_t block = oscillators[0].block, history = oscillators[0].history;
    FilterSetup fs;
    fs.voiceCount = voiceCount;
    fs.block = block;
    fs.history = history;
    if (filter.Prepare(fs))
        return 1;
    envelopeSetup.voiceCount = voiceCount;
    envelopeSetup.block = block;
    envelopeSetup.history = history;
    if (envelope1.Init(envelopeSetup) || envelope2.Init(envelopeSetup))
        return 1;
    VcaSetup vs;
    vs.voiceCount = voiceCount;
    vs.block = block;
    vs.history = history;
    if (vca.Prepare(vs))
        return 1;
    for (int32_t& p : patch)
        p = kUnpatched;
    connections = 0;
    return 0;
}

void PatchPoints::Free()
{
    for (Oscillator& o : oscillators)
        o.Free();
    filter.Free();
    envelope1.Free();
    envelope2.Free();
    vca.Free();
}

void PatchPoints::SetSampleRate(float rate)
{
    // Written as a negation so that NaN, for which the comparison is false, is turned away along
    // with zero and negative rates.
    if (!(rate > 0.0f))
        return;
    for (Oscillator& o : oscillators)
        o.SetSampleRate(rate);
    filter.SetSampleRate(rate);
    envelope1.SetSampleRate(rate);
    envelope2.SetSampleRate(rate);
    vca.SetSampleRate(rate);
}

const SignalPort* PatchPoints::AcquireSource(int32_t source, int32_t voice)
{
    if (!VoiceInRange(voice))
        return nullptr;
    // Each oscillator has five outputs: source 7 gives 7 / 5 = 1 and 7 % 5 = 2, the second
    // oscillator's triangle. No offset is subtracted because kSrcOscillator1 is 0.
    if (source >= kSrcOscillator1 && source < kSrcFilter)
        return oscillators[source / 5].AcquireOutput(source % 5, voice);
    switch (source) {
    case kSrcFilter:
        ++filter.useCount;
        filter.inUse = filter.wasInUse = 1;
        return &filter.outputs[voice];
    case kSrcEnvelope1:
        TakeEnvelope(envelope1);
        return &envelope1.outputs[voice];
    case kSrcEnvelope2:
        TakeEnvelope(envelope2);
        return &envelope2.outputs[voice];
    case kSrcVca:
        // Taking the output alone does not run the amplifier: it also needs
        // an attached input.
        ++vca.outputUses;
        vca.UpdateInUse();
        return &vca.outputs[voice];
    default:
        return nullptr;
    }
}

void PatchPoints::ReleaseSource(int32_t source, int32_t voice)
{
    if (!VoiceInRange(voice))
        return;
    if (source >= kSrcOscillator1 && source < kSrcFilter) {
        oscillators[source / 5].ReleaseOutput(source % 5, voice);
        return;
    }
    switch (source) {
    case kSrcFilter:
        if (filter.useCount > 0)
            --filter.useCount;
        // Only inUse drops here. wasInUse stays set, the state in which Vca::ProcessBlock, working
        // with the same two flags, clears its buffers once.
        if (filter.useCount == 0)
            filter.inUse = 0;
        break;
    case kSrcEnvelope1:
        ReleaseEnvelope(envelope1);
        break;
    case kSrcEnvelope2:
        ReleaseEnvelope(envelope2);
        break;
    case kSrcVca:
        if (vca.outputUses > 0)
            --vca.outputUses;
        vca.UpdateInUse();
        break;
    default:
        break;
    }
}

void PatchPoints::AttachInput(int32_t destination, const SignalPort* port, int32_t voice)
{
    if (!VoiceInRange(voice))
        return;
    // Each oscillator has six inputs: destination 10 gives oscillator 1 and input 4, its pulse
    // width; 17 gives oscillator 2 and input 5, its sync.
    if (destination >= kDstOscillator1 && destination < kDstFilterAudio1) {
        Oscillator& o = oscillators[destination / 6];
        const int32_t i = destination % 6;
        // A port of another kind is not stored on the sync input, because the cast would treat a
        // plain SignalPort as the larger SyncPort. The input is left empty instead.
        if (i < 4)
            o.AttachFm(i, voice, port);
        else if (i == 4)
            o.voices[voice].pwm = port;
        else if (port && port->kind == Tessaly::kPortSync)
            // A port of kind sync is always the first member of a SyncPort.
            o.AttachSync(voice, reinterpret_cast<SyncPort*>(const_cast<SignalPort*>(port)));
        else
            o.voices[voice].sync = nullptr;
        return;
    }
    if (destination >= kDstFilterAudio1 && destination < kDstFilterFm1) {
        filter.voices[voice].audio[destination - kDstFilterAudio1] = port;
        return;
    }
    if (destination >= kDstFilterFm1 && destination < kDstEnvelope1Gate) {
        filter.voices[voice].fm[destination - kDstFilterFm1] = port;
        return;
    }
    switch (destination) {
    case kDstEnvelope1Gate:
        envelope1.gate[voice] = port;
        break;
    case kDstEnvelope2Gate:
        envelope2.gate[voice] = port;
        break;
    case kDstVcaAudio1:
    case kDstVcaAudio2:
    case kDstVcaLinear:
    case kDstVcaExponential: {
        const SignalPort** slot = destination == kDstVcaAudio1   ? &vca.audio1[voice]
                                  : destination == kDstVcaAudio2 ? &vca.audio2[voice]
                                  : destination == kDstVcaLinear ? &vca.control1[voice]
                                                                 : &vca.control2[voice];
        *slot = port;
        // The count rises per voice, by 32 for one cable, and whatever the port is. Emptying an
        // input therefore goes through DetachInput, not through a null port here.
        ++vca.inputUses;
        vca.UpdateInUse();
        break;
    }
    default:
        break;
    }
}

void PatchPoints::DetachInput(int32_t destination, int32_t voice)
{
    if (!VoiceInRange(voice))
        return;
    if (destination >= kDstOscillator1 && destination < kDstFilterAudio1) {
        Oscillator& o = oscillators[destination / 6];
        const int32_t i = destination % 6;
        if (i < 4)
            o.AttachFm(i, voice, nullptr);
        else if (i == 4)
            o.voices[voice].pwm = nullptr;
        else
            o.AttachSync(voice, nullptr);
        return;
    }
    // Filter inputs carry no count, so attaching null is enough to empty them. The amplifier
    // inputs below cannot use this shortcut, as an attach would raise inputUses.
    if (destination >= kDstFilterAudio1 && destination < kDstEnvelope1Gate) {
        AttachInput(destination, nullptr, voice);
        return;
    }
    switch (destination) {
    case kDstEnvelope1Gate:
        envelope1.gate[voice] = nullptr;
        break;
    case kDstEnvelope2Gate:
        envelope2.gate[voice] = nullptr;
        break;
    case kDstVcaAudio1:
    case kDstVcaAudio2:
    case kDstVcaLinear:
    case kDstVcaExponential: {
        const SignalPort** slot = destination == kDstVcaAudio1   ? &vca.audio1[voice]
                                  : destination == kDstVcaAudio2 ? &vca.audio2[voice]
                                  : destination == kDstVcaLinear ? &vca.control1[voice]
                                                                 : &vca.control2[voice];
        *slot = nullptr;
        if (vca.inputUses > 0)
            --vca.inputUses;
        vca.UpdateInUse();
        break;
    }
    default:
        break;
    }
}

// Patching the filter (15) into the first amplifier input (28) adds 32 to both filter.useCount and
// vca.inputUses and stores 15 in patch[28]. The amplifier still stays off until something takes
// its output as well.
int32_t PatchPoints::Connect(int32_t source, int32_t destination)
{
    return ConnectOnEveryVoice(*this, source, destination);
}

int32_t PatchPoints::Disconnect(int32_t destination)
{
    if (destination < 0 || destination >= kDestinationCodes)
        return 0;
    const int32_t source = patch[destination];
    // Without this check, detaching an empty amplifier input would take 32 off inputUses that
    // belong to another input's cable, and could switch the amplifier off.
    if (source == kUnpatched)
        return 0;
    // Covers all kVoices rather than the active voices, because Connect took that many uses. Each
    // input is emptied before the use of its source is given back.
    for (int32_t v = 0; v < kVoices; ++v) {
        DetachInput(destination, v);
        ReleaseSource(source, v);
    }
    patch[destination] = kUnpatched;
    if (connections > 0)
        --connections;
    return 0;
}

} // namespace Norvane::Zephon
