/*
 * Sets up and runs several kinds of kernel module that share one header, and designs biquad
 * coefficients. Set-up goes through InitialiseCommon, whose answer decides whether a module's
 * retained state is rebuilt or kept. Parameters are read by byte offset from a raw block, and
 * results leave through signal items bound as ports. The performance module splits its work:
 * Return moves a state machine on switch, glide and step codes, and Update smooths what that
 * machine left and writes pitches and ports. Modules that own delay or buffer lines take them in
 * Initialise and must give them back through Release to the same allocator.
 */
#include "ModuleTypes.h"

#include "KernelGlobals.h"
#include "ModuleInputs.h"
#include "ModulePools.h"
#include "SharedBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Norvane {

namespace {

// Copies the bytes instead of casting the pointer, so the offset needs no alignment. A null block
// reads as 0, which callers then pass through their own clamps; there is no bounds check on the
// offset.
float BlockFloat(const uint8_t* block, uint32_t offset)
{
    float value = 0.0f;
    if (block)
        std::memcpy(&value, block + offset, 4);
    return value;
}

uint32_t BlockWord(const uint8_t* block, uint32_t offset)
{
    uint32_t value = 0;
    if (block)
        std::memcpy(&value, block + offset, 4);
    return value;
}

void PutFloat(uint8_t* block, uint32_t offset, float value)
{
    if (block)
        std::memcpy(block + offset, &value, 4);
}

// An unbound control port reads the shared default item, which is never written.
void WritePort(SignalItem* item, float value)
{
    if (!item || item == &DefaultControlItem())
        return;
    // A control item holds four values per block, so a value that is constant over the block fills
    // all four.
    for (int j = 0; j < 4; ++j)
        item->data[j] = value;
}

// Reads either signal shape at audio rate. A control item's four values are each held for eight
// samples, so sample 17 reads data[17 / 8], which is data[2]. A missing item is silence.
float SampleOf(const SignalItem* item, int n)
{
    if (!item)
        return 0.0f;
    return item->IsAudio() ? item->data[n] : item->data[n / 8];
}

} // namespace

// Packs the header word afresh and keeps only bit 28 of the old one. Type 15 in row 3 gives
// 0x088F0C00 when that bit was clear: 3 << 10, 15 << 16 and bits 23 and 27. The owner and block
// are replaced even when keep-state is set, so a module that keeps its state still follows its new
// parameters.
bool KernelModule::InitialiseCommon(uint32_t type, uint8_t* parameterBlock, uint32_t row, KernelGlobals* globals)
{
    typeWord = (typeWord & (1u << 28)) | (row & 0x3F) << 10 | (type & 0x7F) << 16 | 1u << 23 | 1u << 27;
    owner = globals;
    block = parameterBlock;
    return !KeepState();
}

// --- Type 15 -------------------------------------------------------------

const float FrequencyShifter::kPathI[kSections] = {0.99817383f, 0.9833371f, 0.91392684f, 0.6156687f, -0.15356608f};
// Coefficients of the two all-pass chains, one per section. Process loads them in pairs, so both
// tables need kSections entries.
const float FrequencyShifter::kPathQ[kSections] = {-0.67135006f, 0.28765342f, 0.81266415f, 0.96167177f, 0.9932025f};

void FrequencyShifter::Initialise(uint8_t* parameterBlock, uint32_t row, KernelGlobals* globals)
{
    if (!InitialiseCommon(15, parameterBlock, row, globals))
        return;
    // The oscillator starts at amplitude 0.5 and phase zero. Both values must not be zero
    // together, because the recurrence in Process could then never leave zero.
    cosine = 0.5f;
    sine = 0.0f;
    std::memset(stateI, 0, sizeof(stateI));
    std::memset(stateQ, 0, sizeof(stateQ));
}

// In mode 0 the modulation is exponential: 1024 to the power 0.1 is 2, so each 0.1 of m is one
// octave. Modes 1 to 4 add hertz linearly, for example base - 250 in mode 3 with m = -0.5. The
// limit applies only to a modulated result; the early returns hand back the base as stored.
float FrequencyShifter::Frequency(int32_t rangeMode, float base, float m, bool modulated)
{
    if (!modulated)
        return base;
    float f;
    switch (rangeMode) {
    case 0:
        f = base * std::pow(1024.0f, m);
        break;
    case 1:
        f = base + 5.0f * m;
        break;
    case 2:
        f = base + 50.0f * m;
        break;
    case 3:
        f = base + 500.0f * m;
        break;
    case 4:
        f = base + 5000.0f * m;
        break;
    default:
        return base;
    }
    return std::clamp(f, -5000.0f, 5000.0f);
}

// Gives the coefficient of the oscillator in Process, using terms up to x to the seventh. At 1000
// Hz and a period of 1/48000, x is 0.06545 and the result about 0.1308. The series is accurate
// only for small x, that is for frequencies well below the sample rate.
float FrequencyShifter::Increment(float frequency, float period)
{
    const float x = 3.14159265f * frequency * period;
    const float x2 = x * x;
    return 2.0f * (x - x * x2 / 6.0f + x * x2 * x2 / 120.0f - x * x2 * x2 * x2 / 5040.0f);
}

void FrequencyShifter::Process(const ModuleConnection* first, const SignalItem* const* signals, const int32_t* counts)
{
    float scratch[3][kKernelBlockFrames];
    float* out[3];
    // Ports that are unbound or not audio get a scratch block, so the sample loop can write 32
    // values to each output without testing; a control item has room for only four.
    for (int p = 0; p < 3; ++p)
        out[p] = ports[p] && ports[p]->IsAudio() ? ports[p]->data : scratch[p];
    // Without an input the outputs must still be written, or readers would get the previous block
    // again. The oscillator and filter states stay as they are.
    if (!counts || counts[0] <= 0 || !first) {
        for (float* o : out)
            std::memset(o, 0, kKernelBlockFrames * sizeof(float));
        EndProcessing();
        return;
    }
    const int32_t inputs0 = counts[0];
    float sums[8];
    const bool modulated = counts[1] > 0;
    float m = 0.0f;
    if (modulated) {
        // Connections lie in input order: those of input 0 first, then input 1, then input 2. With
        // counts of 1, 2 and 1, input 1 starts at first[1] and input 2 at first[3]. The signal
        // list is offset in the same way to stay in step.
        SumModulationInputs(first + inputs0, signals ? signals + inputs0 : nullptr, counts + 1, sums);
        // The first connection of input 2 scales the modulation by its amount alone; 8128 halves
        // it, and no connection leaves it at full strength.
        const float amount2 = counts[2] > 0 ? first[inputs0 + counts[1]].amount / 16256.0f : 1.0f;
        m = sums[0] * amount2;
    }
    const float base = BlockFloat(block, 24);
    const float mix = BlockFloat(block, 28);
    int32_t rangeMode = 0;
    if (block)
        std::memcpy(&rangeMode, block + 16, 4);
    // Input 2 alone is no modulation: the base frequency holds.
    const float f = Frequency(rangeMode, base, m, modulated);
    // Without an owner the period is 0, so k is 0 and the oscillator stands still at its stored
    // phase.
    const float period = owner ? owner->samplePeriod : 0.0f;
    const float k = Increment(f, period);
    const SignalItem* input = signals ? signals[0] : nullptr;
    const float amount = first[0].amount / 16256.0f;
    // The I and Q cascades run side by side in the two lanes of one vector
    // (lane 0 I, lane 1 Q), the oscillator and the states in locals, stored
    // once per block: the output blocks could alias the module's members,
    // which would otherwise force every state through memory at each sample.
    // Each lane does the arithmetic of its path in the same order as one at
    // a time would.
    typedef float Lanes __attribute__((vector_size(16)));
    Lanes a[kSections], s0[kSections], s1[kSections];
    for (int s = 0; s < kSections; ++s) {
        a[s] = Lanes{kPathI[s], kPathQ[s], 0.0f, 0.0f};
        s0[s] = Lanes{stateI[s][0], stateQ[s][0], 0.0f, 0.0f};
        s1[s] = Lanes{stateI[s][1], stateQ[s][1], 0.0f, 0.0f};
    }
    float c = cosine, sn = sine;
    float* const out0 = out[0];
    float* const out1 = out[1];
    float* const out2 = out[2];
    for (int n = 0; n < kKernelBlockFrames; ++n) {
        const float x = SampleOf(input, n) * amount;
        // The sine step uses the cosine just updated. That order keeps the oscillation bounded
        // over many blocks; using the old cosine would make its amplitude grow with each sample.
        c = c - k * sn;
        sn = sn + k * c;
        Lanes v = Lanes{x, x, 0.0f, 0.0f};
#pragma GCC unroll 5
        for (int s = 0; s < kSections; ++s) {
            // One first-order all-pass section: s0 holds its previous input and s1 its previous
            // output, so it turns phase and leaves level unchanged. Its output feeds the next
            // section, and the states must be updated only after y is computed.
            const Lanes y = a[s] * (v + s1[s]) - s0[s];
            s0[s] = v;
            s1[s] = y;
            v = y;
        }
        const float i = v[0];
        const float q = v[1];
        // Adding and subtracting the quadrature product selects one of the two shift directions.
        // Port 2 crossfades them: a mix of 0.25 gives three quarters of up and one quarter of
        // down.
        const float up = i * c + q * sn;
        const float down = i * c - q * sn;
        out0[n] = up;
        out1[n] = down;
        out2[n] = up * (1.0f - mix) + down * mix;
    }
    cosine = c;
    sine = sn;
    // Splits the lanes back into the per-path arrays. Leaving this out would restart each block
    // from old states and cause a click at block borders.
    for (int s = 0; s < kSections; ++s) {
        stateI[s][0] = s0[s][0];
        stateI[s][1] = s1[s][0];
        stateQ[s][0] = s0[s][1];
        stateQ[s][1] = s1[s][1];
    }
    EndProcessing();
}

// --- Type 47 -------------------------------------------------------------

uint32_t PerformanceModule::ModeWord() const
{
    return BlockWord(block, 16);
}

// Own values are reset in every case, even with keep-state set; that flag only protects the voice
// pressures, which live in the globals and are shared beyond this module.
void PerformanceModule::Initialise(uint8_t* parameterBlock, uint32_t row, KernelGlobals* globals)
{
    const bool full = InitialiseCommon(47, parameterBlock, row, globals);
    if (full && globals)
        for (int v = 0; v < kKernelMaxVoices; ++v)
            globals->voicePressure[v] = globals->voiceSmoothed[v] = -0.5f;
    for (float& o : outputs)
        o = -0.5f;
    pressure = modulation = foot = -0.5f;
    smoothPressure = smoothModulation = smoothFoot = -0.5f;
    bend = glide = smoothGlide = 0.0f;
    smoothBend = 0.0f;
    keptPitch = 0;
    state = 3;
    status = 0;
}

// Goes idle at once with no return curve. Only the target glide jumps to zero; smoothGlide still
// approaches it over later updates.
void PerformanceModule::Reset()
{
    status = 0;
    state = 3;
    heldOffset = 0.0f;
    glide = 0.0f;
}

// Prepares an exponential approach to zero that kStep codes then advance. At 1500 blocks per
// second, speed 1 gives g = 90 and a step of 1/90, while speed 2 gives 1/250. The curve factor
// lets the scaled progress reach 1 once progress passes about 0.95, so the return ends after
// roughly 270 or 750 steps instead of creeping on forever. Without an owner the step is 1 and the
// first one finishes it.
void PerformanceModule::StartReturn()
{
    start = glide;
    end = 0.0f;
    progress = 0.0f;
    curve = 1.0523957f;
    const float k = Speed() == 1 ? 0.06f : 0.16666667f;
    const float g = (owner ? owner->blocksPerSecond : 0.0f) * k;
    step = g >= 1.0f ? 1.0f / g : 1.0f;
}

// State 0 follows the glide, 1 returns to zero, 2 waits for the first glide value in hold mode,
// and 3 is idle. Codes that a state does not handle leave the glide as it is.
void PerformanceModule::Return(ReturnCode code, float value)
{
    const bool on = code == kSwitch && value >= 64.0f;
    const bool off = code == kSwitch && value < 64.0f;
    // The 1.04 factor lets a controller reach the full range slightly before its end: 0.481
    // already gives 0.5.
    const float scaled = std::clamp(value * 1.04f, -0.5f, 0.5f);
    switch (state) {
    case 0:
        if (code == kGlide) {
            // In hold mode the glide is measured from the point first touched. With a held offset
            // of 0.208, a value of 0.3 scales to 0.312 and gives 0.104.
            glide = scaled - heldOffset;
        } else if (off) {
            // Letting go depends on the speed: 0 drops to zero at once, 1 and 2 start the timed
            // return, and 3 goes idle with the glide left where it was.
            switch (Speed()) {
            case 0:
                glide = 0.0f;
                state = 3;
                break;
            case 1:
            case 2:
                StartReturn();
                state = 1;
                break;
            default:
                state = 3;
                break;
            }
            status = 2;
        }
        break;
    case 1:
        if (code == kStep) {
            progress = progress + (1.0f - progress) * step;
            const float f = progress * curve;
            if (f < 1.0f) {
                glide = start + (end - start) * f;
            } else {
                glide = end;
                state = 3;
            }
        } else if (on) {
            // Switching on during a return stops it where it is. The glide keeps that value until
            // the next glide code.
            state = HoldMode() ? 2 : 0;
        }
        break;
    case 2:
        if (code == kGlide) {
            if (HoldMode()) {
                // The first value after switching on becomes the reference, so touching anywhere
                // starts with no pitch jump.
                heldOffset = scaled;
                glide = 0.0f;
                state = 0;
                if (PitchMode() == 2)
                    status = 1;
            } else {
                Reset();
            }
        } else if (code == kSwitch) {
            Reset();
        }
        break;
    case 3:
        // Block steps arrive without any player action, so they must not clear the status left by
        // the last release.
        if (code != kStep)
            status = 0;
        if (on) {
            if (HoldMode()) {
                state = 2;
            } else {
                heldOffset = 0.0f;
                state = 0;
            }
        }
        break;
    default:
        break;
    }
}

// Meant to run once per block, since each call moves the smoothed values a tenth of the way to
// their targets: a jump from 0 to 1 gives 0.1, 0.19, 0.271. Calling it more or less often changes
// that timing.
void PerformanceModule::Update(uint8_t* programBlock, uint32_t bendWord)
{
    const uint32_t mode = ModeWord();
    if (mode & 0x80000000u) {
        bend = BlockFloat(block, 24);
        pressure = BlockFloat(block, 28);
        modulation = BlockFloat(block, 20);
        foot = BlockFloat(block, 32);
    }
    smoothBend += (bend - smoothBend) * 0.1f;
    smoothPressure += (pressure - smoothPressure) * 0.1f;
    smoothModulation += (modulation - smoothModulation) * 0.1f;
    smoothFoot += (foot - smoothFoot) * 0.1f;
    smoothGlide += (glide - smoothGlide) * 0.1f;
    // A bend of 0.5 yields exactly the range in bits 25 to 31 of the bend word, because of the
    // factor 2. The pitch uses the raw bend; the smoothed one goes only to port 0.
    const float bendPitch = (bendWord >> 24) & 1 ? bend * 2.0f * static_cast<float>((bendWord >> 25) & 0x7F) : 0.0f;
    const float range = static_cast<float>((mode >> 24) & 0x7F);
    switch (mode & 0x7) {
    case 0: {
        float p = range * 2.0f * smoothGlide;
        // Rounds the glide before the bend is added, so the bend stays continuous: 3.4 becomes 3,
        // then takes a bend of 0.25 to 3.25.
        if (mode & (1u << 23))
            p = std::floor(p + 0.5f);
        PutFloat(programBlock, 528, p + bendPitch);
        // A glide never leaves -1 to 1, even with a held offset, so -2 cannot be confused with a
        // real glide value on this port.
        outputs[4] = -2.0f;
        break;
    }
    case 1:
        PutFloat(programBlock, 528, bendPitch);
        outputs[4] = smoothGlide;
        break;
    case 2:
        PutFloat(programBlock, 528, bendPitch);
        PutFloat(programBlock, 532, smoothGlide * 2.0f * range);
        outputs[4] = -2.0f;
        // Turns the touch point into a pitch: range 12 and a held offset of 0.25 give 6, and an
        // offset byte of 60 makes it 66. The movement from that point goes separately to offset
        // 532.
        keptPitch = static_cast<uint8_t>(static_cast<int>(std::floor(range * 2.0f * heldOffset + 0.5f)) +
                                         static_cast<int>((mode >> 11) & 0xFF));
        break;
    default:
        PutFloat(programBlock, 528, bendPitch);
        outputs[4] = -2.0f;
        break;
    }
    outputs[0] = smoothBend;
    outputs[1] = smoothPressure;
    outputs[2] = smoothModulation;
    outputs[3] = smoothFoot;
    for (int p = 0; p < 5; ++p)
        WritePort(ports[p], outputs[p]);
    // The old distance is multiplied by 0.1, so each call covers nine tenths of the gap: from -0.5
    // towards 0.5 the first result is 0.4. This is much faster than the smoothing of the module's
    // own values.
    if (owner)
        for (int v = 0; v < kKernelMaxVoices; ++v)
            owner->voiceSmoothed[v] =
                owner->voicePressure[v] + (owner->voiceSmoothed[v] - owner->voicePressure[v]) * 0.1f;
}

// --- Type 29 -------------------------------------------------------------

int32_t TimedChannels::Initialise(uint8_t* parameterBlock, uint32_t row, KernelGlobals* globals, SharedBuffer& buffer)
{
    if (!InitialiseCommon(29, parameterBlock, row, globals))
        return 0;
    firstValue = static_cast<int32_t>(BlockFloat(parameterBlock, 20));
    times[0] = std::clamp(BlockFloat(parameterBlock, 16), 65.0f, 480000.0f);
    times[1] = std::clamp(BlockFloat(parameterBlock, 20), 65.0f, 480000.0f);
    tempo[0] = tempo[1] = 120.0f;
    for (int c = 0; c < 2; ++c) {
        // Only a missing line is allocated, so initialising again reuses the lines already held.
        // If the second allocation fails, the first line stays owned until Release.
        if (lines[c] < 0)
            lines[c] = buffer.AllocateLine(0);
        if (lines[c] < 0)
            return -1;
    }
    return 0;
}

void TimedChannels::Release(SharedBuffer& buffer)
{
    for (int32_t& line : lines) {
        buffer.ReleaseLine(line);
        // Marks the line as not held, which is what makes a later Initialise allocate again.
        line = -1;
    }
}

void TimedChannels::Process(const int32_t* counts)
{
    if (!counts)
        for (SignalItem* port : ports)
            if (port)
                std::memset(port->data, 0, sizeof(port->data));
    EndProcessing();
}

// --- Type 28 -------------------------------------------------------------

namespace {
struct LineSpec {
    uint32_t length;
    float gain;
};
constexpr LineSpec kPlateLines[16] = {
    {210, 0.75f},   {158, 0.75f},  {562, 0.625f},  {410, 0.625f}, {996, -0.7f}, {6598, 0.0f},
    {2667, 0.7f},   {5512, 0.0f},  {1345, -0.5f},  {6249, 0.0f},  {3936, 0.5f}, {4687, 0.0f},
    {4412, 0.175f}, {440, 0.125f}, {2200, 0.175f}, {8888, 0.05f},
};
} // namespace

uint32_t PlateReverbLines::LineLength(int line, float preDelayFraction)
{
    if (line == 16) {
        const float samples = std::clamp(preDelayFraction, 0.0f, 1.0f) * 32768.0f;
        return std::max<uint32_t>(static_cast<uint32_t>(samples) & ~3u, 4u);
    }
    uint32_t length = kPlateLines[line].length & ~3u;
    if (length == 0 || length > 8191)
        length = line < 12 ? 8192 : 16284;
    return length;
}

int32_t PlateReverbLines::Initialise(uint8_t* parameterBlock, uint32_t row, KernelGlobals* globals, DelayMemory& memory)
{
    if (!InitialiseCommon(28, parameterBlock, row, globals)) {
        // With keep-state set the lines, their positions and the gains survive, and only the
        // outputs are silenced.
        for (SignalItem* port : ports)
            if (port)
                std::memset(port->data, 0, sizeof(port->data));
        return 0;
    }
    // Gives back lines from an earlier set-up before their pointers are overwritten below, which
    // would otherwise leak them.
    Release(memory);
    preDelayGains[0] = BlockFloat(parameterBlock, 20);
    preDelayGains[1] = BlockFloat(parameterBlock, 24);
    const float fraction = BlockFloat(parameterBlock, 16);
    for (int i = 0; i < kLines; ++i) {
        Line& line = lines[i];
        line.length = LineLength(i, fraction);
        line.gain = i < 16 ? kPlateLines[i].gain : 0.0f;
        line.blocks = DelayMemory::BlocksFor(line.length);
        line.memory = memory.Allocate(line.blocks);
        line.read = line.write = 0;
        if (!line.memory) {
            // This line holds nothing, but the lines before it do. Release returns those, so a
            // failed set-up leaves no partial set behind.
            line.blocks = 0;
            Release(memory);
            return -1;
        }
    }
    return 0;
}

void PlateReverbLines::Release(DelayMemory& memory)
{
    for (Line& line : lines) {
        // Free needs the same block count that Allocate was given, so memory and blocks must
        // change together.
        if (line.memory)
            memory.Free(line.memory, line.blocks);
        line = Line{};
    }
}

// --- Types 37 and 63 -----------------------------------------------------

void ClearedStateModule::Initialise(uint8_t* parameterBlock, uint32_t row, KernelGlobals* globals)
{
    // Clearing the word first drops bit 28 as well, which InitialiseCommon would otherwise carry
    // over.
    typeWord = 0;
    if (InitialiseCommon(37, parameterBlock, row, globals))
        std::memset(state, 0, sizeof(state));
}

// --- Biquad --------------------------------------------------------------

bool DesignBiquad(int kind, double frequency, double period, double gain, double bandwidth, BiquadCoefficients& out)
{
    float variant[5];
    if (KernelVariant::DesignBiquad(kind, frequency, period, gain, bandwidth, variant)) {
        out = {variant[0], variant[1], variant[2], variant[3], variant[4]};
        return true;
    }
    const double w0 = 2.0 * M_PI * frequency * period;
    // The floor keeps w0 / sn finite where the sine reaches zero, at frequency 0 and at half the
    // sample rate.
    const double sn = std::max(std::sin(w0), 0.1);
    const double cs = std::cos(w0);
    const double alpha = sn * std::sinh(std::log(2.0) / 2.0 * bandwidth * w0 / sn);
    const double a = gain;
    double b0, b1, b2, a0, a1, a2;
    switch (kind) {
    case kLowPass:
        b0 = (1 - cs) / 2;
        b1 = 1 - cs;
        b2 = (1 - cs) / 2;
        a0 = 1 + alpha;
        a1 = -2 * cs;
        a2 = 1 - alpha;
        break;
    case kHighPass:
        b0 = (1 + cs) / 2;
        b1 = -(1 + cs);
        b2 = (1 + cs) / 2;
        a0 = 1 + alpha;
        a1 = -2 * cs;
        a2 = 1 - alpha;
        break;
    case kBandPass:
        b0 = alpha;
        b1 = 0;
        b2 = -alpha;
        a0 = 1 + alpha;
        a1 = -2 * cs;
        a2 = 1 - alpha;
        break;
    case kPeaking:
        // The level at the centre frequency is the square of the gain, so a gain of 2 gives a
        // factor of 4. A gain of 1 makes numerator and denominator equal and passes the signal
        // unchanged.
        b0 = 1 + alpha * a;
        b1 = -2 * cs;
        b2 = 1 - alpha * a;
        a0 = 1 + alpha / a;
        a1 = -2 * cs;
        a2 = 1 - alpha / a;
        break;
    case kLowShelf: {
        // The shelves use this term in place of alpha, so the bandwidth does not affect them. Far
        // inside the shelf the level is again the gain squared, and on the other side it is 1.
        const double beta = std::sqrt(2.0 * a) * sn;
        b0 = a * ((a + 1) - (a - 1) * cs + beta);
        b1 = 2 * a * ((a - 1) - (a + 1) * cs);
        b2 = a * ((a + 1) - (a - 1) * cs - beta);
        a0 = (a + 1) + (a - 1) * cs + beta;
        a1 = -2 * ((a - 1) + (a + 1) * cs);
        a2 = (a + 1) + (a - 1) * cs - beta;
        break;
    }
    case kHighShelf: {
        const double beta = std::sqrt(2.0 * a) * sn;
        b0 = a * ((a + 1) + (a - 1) * cs + beta);
        b1 = -2 * a * ((a - 1) + (a + 1) * cs);
        b2 = a * ((a + 1) + (a - 1) * cs - beta);
        a0 = (a + 1) - (a - 1) * cs + beta;
        a1 = 2 * ((a - 1) - (a + 1) * cs);
        a2 = (a + 1) - (a - 1) * cs - beta;
        break;
    }
    default:
        return false;
    }
    out.b0 = static_cast<float>(b0 / a0);
    out.b1 = static_cast<float>(b1 / a0);
    out.b2 = static_cast<float>(b2 / a0);
    out.a1 = static_cast<float>(a1 / a0);
    out.a2 = static_cast<float>(a2 / a0);
    return true;
}

} // namespace Norvane
