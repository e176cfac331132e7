/*
 * Runs four stereo modulation effects one block of kRackFrames at a time: the flanger, chorus and
 * pitch chorus read sound back from delay memory, while the phaser turns its phase in all-pass
 * stages. Process reads the settings from the parameter block, glides the stored values towards
 * them, advances the modulators and works frame by frame on history held by the module. Idle
 * stands in for Process on a silent block and steps the same glides and phases, so the next
 * Process goes on from where it would have been. Set-up must come first, since it prepares the
 * histories, noise seeds and delay lines.
 */
#include "Modulation.h"

#include "KernelGlobals.h"
#include "ModulePools.h"
#include "RackTables.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Norvane::Reed {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;

// Without globals or a positive rate this gives 44100, so callers can divide by the result.
float Rate(const KernelGlobals* g)
{
    return g && g->sampleRate > 0.0f ? g->sampleRate : 44100.0f;
}

bool Missing(const float* a, const float* b, const float* c, const float* d)
{
    return !a || !b || !c || !d;
}

} // namespace

// --- Flanger -----------------------------------------------------------------

int32_t Flanger::RingLength(float rate)
{
    // The ring spans the same time at each rate up to its limit: 44100 Hz gives 2048 samples and
    // 192000 Hz gives 8917, the whole of kRing. Above that the length is held and the time span
    // shrinks.
    const int32_t n = static_cast<int32_t>(std::ceil(rate * 0.04643991f));
    return std::clamp(n, 1, kRing);
}

void Flanger::Initialise(uint8_t* parameterBlock, uint32_t row, KernelGlobals* globals)
{
    // Done in full on every set-up.
    InitialiseCommon(kType, parameterBlock, row, globals);
    std::fill(&rings[0][0], &rings[0][0] + 2 * kRing, 0.0f);
    write = 0;
    phase = depth = step = delay = resonance = 0.0f;
    feedback[0] = feedback[1] = 0.0f;
}

void Flanger::Process(const float* inL, const float* inR, float* outL, float* outR)
{
    if (Missing(inL, inR, outL, outR))
        return;
    const Targets targets = Read();
    const int32_t n = targets.length;
    // The read stays inside the ring.
    const float maxDelay = static_cast<float>(n - 1);
    // A lower sample rate shortens the ring, so a position kept from a longer one could lie past
    // the new end.
    if (write >= n)
        write = 0;
    float y[2] = {feedback[0], feedback[1]};
    for (int i = 0; i < kRackFrames; ++i) {
        Move(targets);
        const float fb = FeedbackGain(resonance);
        if (--write < 0)
            write = n - 1;
        // y still holds the previous frame's read here. The feedback gain runs from -0.95 at
        // resonance 0, through none at 0.5, to 0.95 at 1, so over that range the loop dies away.
        rings[0][write] = inL[i] + fb * y[0];
        rings[1][write] = inR[i] + fb * y[1];
        // This equals depth * (1 - delay * phase * phase): phase 0 gives the full depth, phase 1
        // or -1 the shortest delay. With depth 1024, delay 0.5 and phase 0.5 the read lies 896
        // samples back.
        const float d = std::clamp(depth * (1.0f - delay) + depth * delay * (1.0f - phase * phase), 0.0f, maxDelay);
        const int32_t whole = static_cast<int32_t>(d);
        const float frac = d - static_cast<float>(whole);
        // write moves downwards, so older samples sit at higher indices. whole is at most n - 1,
        // so one subtraction brings j back into the ring.
        int32_t j = write + whole;
        if (j >= n)
            j -= n;
        const int32_t j2 = j + 1 >= n ? j + 1 - n : j + 1;
        for (int c = 0; c < 2; ++c)
            y[c] = rings[c][j] + frac * (rings[c][j2] - rings[c][j]);
        outL[i] = -y[0];
        outR[i] = -y[1];
    }
    if (std::fabs(y[0]) <= 1e-10f)
        y[0] = y[1] = 0.0f;
    feedback[0] = y[0];
    feedback[1] = y[1];
    settle = false;
}

Flanger::Targets Flanger::Read() const
{
    const float rate = Rate(owner);
    const float lfoRate = BlockFloat(block, 4);
    Targets t;
    // Below 0.01 the LFO counts as stopped. Move tests this target, not the gliding step, to tell
    // a running LFO from a stopped one.
    t.step = lfoRate >= 0.01f ? lfoRate / rate : 0.0f;
    t.length = RingLength(rate);
    // Depth is a share of the ring, so a value of 1024 means half the ring at every rate.
    t.depth = static_cast<float>(t.length) * BlockFloat(block, 5) / 2048.0f;
    t.delay = BlockFloat(block, 7);
    t.resonance = BlockFloat(block, 6);
    return t;
}

void Flanger::Move(const Targets& t)
{
    Smooth(depth, t.depth, Glide(0.001f));
    Smooth(step, t.step, Glide(0.01f));
    Smooth(delay, t.delay, Glide(0.001f));
    Smooth(resonance, t.resonance, Glide(0.01f));
    if (t.step > 0.0f) {
        phase += step;
        // The delay uses the square of phase, so the jump from 1 to -1 leaves the delay where it
        // was.
        if (phase > 1.0f)
            phase -= 2.0f;
    } else {
        // With the LFO stopped the phase shrinks towards 0, and the delay drifts to the full depth
        // without a jump.
        phase *= 0.999f;
    }
}

// Moves the write position as Process does but stores nothing in the rings.
void Flanger::Idle()
{
    const Targets targets = Read();
    if (write >= targets.length)
        write = 0;
    for (int i = 0; i < kRackFrames; ++i) {
        Move(targets);
        if (--write < 0)
            write = targets.length - 1;
    }
    settle = false;
}

// --- Phaser ------------------------------------------------------------------

float Phaser::Noise::Step(float rate, float sampleRate)
{
    // The unsigned product wraps, which gives a sequence that repeats exactly from its seed. Read
    // as signed and scaled, each value lies between -1 and 1.
    u = u * 196314165u + 907633515u;
    const float xin = static_cast<float>(static_cast<int32_t>(u)) * 4.656612873e-10f;
    // A second-order low-pass with a gain of one at 0 Hz turns the noise into a slow wander. The
    // added 0.3 keeps the tangent above zero, and so k finite, when rate is 0.
    const float k = 1.0f / std::tan((15.0f * rate + 0.3f) * kPi / sampleRate);
    const float g = 1.0f / (1.0f + 8.0f * k + k * k);
    const float y =
        g * xin + 2.0f * g * x1 + g * x2 - 2.0f * g * (1.0f - k * k) * y1 - g * (1.0f - 8.0f * k + k * k) * y2;
    x2 = x1;
    x1 = xin;
    y2 = y1;
    y1 = y;
    return y;
}

float Phaser::SyncedRate(float s, float tempo)
{
    // Positive values multiply the beats per second and negative ones divide them: at tempo 120, 2
    // gives 4 Hz and -2 gives 1 Hz. Zero takes the first branch, so there is no division by zero.
    return s >= 0.0f ? s * tempo / 60.0f : -tempo / (60.0f * s);
}

void Phaser::Initialise(uint8_t* parameterBlock, uint32_t row, KernelGlobals* globals)
{
    // When InitialiseCommon returns false, the phases, noise and stage history carry on untouched.
    if (!InitialiseCommon(kType, parameterBlock, row, globals))
        return;
    phases[0] = phases[1] = 0.0f;
    noise[0] = Noise{};
    noise[1] = Noise{};
    // Both generators follow the same rule, so only different seeds keep the two phasers' noise
    // apart.
    noise[0].u = 1000000u;
    noise[1].u = 2000000u;
    feedbacks[0] = feedbacks[1] = depths[0] = depths[1] = stereo = 0.0f;
    std::fill(&stages[0][0], &stages[0][0] + 2 * kStages, 0.0f);
    fb[0] = fb[1] = fade = 0.0f;
}

void Phaser::Modulate(float m[2])
{
    const float rate = Rate(owner);
    const float inverse = 1.0f / rate;
    const float tempo = owner ? owner->tempo : 120.0f;
    const bool sync = BlockInt(block, 14) != 0;
    Smooth(stereo, BlockFloat(block, 17), Glide(0.01f));
    for (int p = 0; p < 2; ++p) {
        const uint32_t base = 4 + 5 * static_cast<uint32_t>(p);
        // The loop passes every frequency at its feedback gain: at 1 a
        // resonance would hold for ever; below kMaxFeedback it dies away.
        Smooth(feedbacks[p], std::clamp(BlockFloat(block, base), -kMaxFeedback, kMaxFeedback), Glide(0.25f));
        Smooth(depths[p], BlockFloat(block, base + 1), Glide(0.01f));
        rates[p] = sync ? SyncedRate(BlockFloat(block, base + 4), tempo) : BlockFloat(block, base + 3);
        const bool useNoise = BlockFloat(block, base + 2) != 0.0f;
        if (useNoise) {
            const float y = noise[p].Step(rates[p], rate);
            // The second phaser's modulator blends from a copy of m[0] at stereo 0 to its own
            // noise at stereo 1, so phaser 0 must be worked out first.
            m[p] = p == 0 ? 10.0f * y : 10.0f * stereo * y + (1.0f - stereo) * m[0];
        } else {
            // At stereo 1 the second sine is shifted by half a turn.
            m[p] = std::sin(phases[p] + (p == 1 ? kPi * stereo : 0.0f));
            // Modulate runs once a block, so one step covers 16 frames of phase, about 0.0021
            // radians at 1 Hz and 48000 Hz. fmod keeps the sign of its input, so a negative rate
            // needs the correction below.
            phases[p] += kTwoPi * 16.0f * rates[p] * inverse;
            phases[p] = std::fmod(phases[p], kTwoPi);
            if (phases[p] < 0.0f)
                phases[p] += kTwoPi;
        }
    }
}

int32_t Phaser::MemoryFrames() const
{
    // At 48000 Hz this is 9600 frames plus two blocks.
    return static_cast<int32_t>(2.0f * Rate(owner) / 10.0f) + 2 * kRackFrames;
}

void Phaser::Idle()
{
    float m[2];
    Modulate(m);
    // What a silent block does to the feedback's fade-in; a fade that one
    // step leaves where it is (faded in) stays there.
    if (fade + (1.0f - fade) * 0.08f != fade)
        for (int i = 0; i < kRackFrames; ++i)
            fade += (1.0f - fade) * 0.08f;
    settle = false;
}

void Phaser::Process(const float* inL, const float* inR, float* outL, float* outR)
{
    // With a buffer missing, the outputs stay unwritten, the modulators do not advance and settle
    // waits for the next complete block.
    if (Missing(inL, inR, outL, outR)) {
        if (owner)
            owner->Fail(kMissingBuffer);
        return;
    }
    const float inverse = 1.0f / Rate(owner);
    const bool serial = BlockInt(block, 15) != 0;
    const float o = BlockFloat(block, 16);
    // A settling block has its feedback at full strength from the first frame instead of fading it
    // in.
    if (settle)
        fade = 1.0f;
    float m[2];
    Modulate(m);
    float v[2];
    for (int p = 0; p < 2; ++p) {
        frequencies[p] = std::clamp(520.0f * TableFactor(100.0f * depths[p] * m[p]), 10.0f, 16000.0f);
        // v is close to 1 - e^a, from the first three terms of the series: 520 Hz at 48000 Hz
        // gives a = -0.0681 and v = 0.0658.
        const float a = -kTwoPi * frequencies[p] * inverse;
        v[p] = -(a + a * a / 2.0f + a * a * a / 6.0f);
    }
    // The output gain is 1 at o = 0 and o = 1 and peaks at 1.5 for o = 0.5.
    const float t = 1.0f + 2.0f * o * (1.0f - o);
    auto run = [this, &v](int p, float x) {
        const float b = 1.0f - v[p];
        float* s = stages[p];
        for (int k = 0; k < kStages; ++k) {
            // Each stage is a first-order all-pass, (b - z^-1) / (1 - b z^-1): every frequency
            // keeps its strength and only its phase turns. This rests on b + v = 1, so the output
            // and the state update must change together.
            const float y = x * b + s[k];
            s[k] = b * (s[k] - x * v[p]) - x * v[p];
            x = y;
            // The previous frame's output of this phaser joins after the first stage; tanh holds
            // it between -1 and 1 however large fb grows.
            if (k == 0)
                x -= std::tanh(feedbacks[p] * fb[p]);
        }
        fb[p] = x * fade;
        return x;
    };
    for (int i = 0; i < kRackFrames; ++i) {
        const float y1 = run(0, serial ? inL[i] + inR[i] : inL[i]);
        // In serial mode the sum of both inputs passes through phaser 0 and then phaser 1, so the
        // first call must come first.
        const float y2 = run(1, serial ? y1 : inR[i]);
        // Each frame closes 8% of the gap to 1: 0.08, then 0.154, and about 0.63 after 12 frames.
        fade += (1.0f - fade) * 0.08f;
        outL[i] = (serial ? y2 : y1) * t;
        outR[i] = y2 * t;
    }
    settle = false;
}

// --- Chorus ------------------------------------------------------------------

const float* Chorus::ModulationTable()
{
    static const struct Table {
        float v[8192];
        Table()
        {
            // Entry 0 is 0.25, the middle is about 1 and entry 8191 is 4, so equal swings up and
            // down scale the delay by equal ratios.
            for (int i = 0; i < 8192; ++i)
                v[i] = static_cast<float>(std::pow(4.0, i / 4095.5 - 1.0));
        }
    } table;
    return table.v;
}

bool Chorus::Initialise(uint8_t* parameterBlock, uint32_t row, KernelGlobals* globals)
{
    // Building the table during set-up spares the first processed block 8192 calls of pow. The
    // static local is constructed once and shared by all instances.
    ModulationTable();
    if (!InitialiseCommon(kType, parameterBlock, row, globals))
        return lines[0] && lines[1];
    Release();
    // The glide has a time constant of 20 ms at any rate; at 48000 Hz q is about 0.00104 per
    // frame.
    q = 1.0f - std::exp(-1.0f / (0.02f * Rate(globals)));
    if (globals && globals->delayMemory) {
        lines[0] = globals->delayMemory->Allocate(kLineBlocks);
        lines[1] = globals->delayMemory->Allocate(kLineBlocks);
        // The chorus holds both lines or none, so the test of lines[0] at the end answers for
        // both. Without them Process writes silence.
        if (!lines[0] || !lines[1])
            Release();
    }
    write = kLine;
    level = delay = amount = width = stereoPhase = 0.0f;
    voicePhases[0] = voicePhases[1] = voicePhases[2] = 0.0f;
    return lines[0] != nullptr;
}

// Each pointer is nulled after its line goes back, so a second call cannot free it twice.
void Chorus::Release()
{
    for (float*& line : lines) {
        if (line && owner && owner->delayMemory)
            owner->delayMemory->Free(line, kLineBlocks);
        line = nullptr;
    }
}

void Chorus::Process(const float* inL, const float* inR, float* outL, float* outR)
{
    if (!outL || !outR)
        return;
    if (!lines[0] || !lines[1] || !inL || !inR) {
        std::fill(outL, outL + kRackFrames, 0.0f);
        std::fill(outR, outR + kRackFrames, 0.0f);
        return;
    }
    const float rate = Rate(owner);
    const float inverse = 1.0f / rate;
    const int32_t type = std::clamp(BlockInt(block, 4), 0, 2);
    const float lfo = BlockFloat(block, 5);
    const float stereoRate = BlockFloat(block, 7);
    const float* table = ModulationTable();
    // Reads stay within the line: at most 192000 - 3 samples back.
    const float maxDelay = static_cast<float>(kLine - 3) * inverse;
    for (int i = 0; i < kRackFrames; ++i) {
        Move(stereoRate, inverse);
        const float s = std::sin(stereoPhase);
        // The two offsets add up to 0.1 * width seconds, so one side's delay grows as the other's
        // shrinks.
        const float offsets[2] = {(1.0f + s) * width * 0.05f, (1.0f - s) * width * 0.05f};
        // write stays in the upper half and each sample is also stored kLine lower. A read up to
        // kLine - 3 back then runs through unbroken memory, at the lowest from index 3, and needs
        // no wrap.
        if (++write >= 2 * kLine)
            write = kLine;
        lines[0][write] = inL[i];
        lines[1][write] = inR[i];
        lines[0][write - kLine] = inL[i];
        lines[1][write - kLine] = inR[i];
        float y[2] = {0.0f, 0.0f};
        for (int voice = 0; voice <= type; ++voice) {
            float& ph = voicePhases[voice];
            Turn(ph, lfo, voice, inverse);
            // An amount of 0.5 at the top of the sine gives x = 6143.25 and d = 2, which doubles
            // the delay.
            const float x = (amount * std::sin(ph) + 1.0f) * 4095.5f;
            // Stopping at 8190 leaves entry lo + 1 inside the table for the interpolation.
            const int32_t lo = std::clamp(static_cast<int32_t>(x), 0, 8190);
            const float d = table[lo] + (x - static_cast<float>(lo)) * (table[lo + 1] - table[lo]);
            for (int c = 0; c < 2; ++c) {
                const float seconds = std::clamp(d * delay + offsets[c], 0.0f, maxDelay);
                y[c] += ReadDelay(3, lines[c], write, seconds * rate, nullptr);
            }
        }
        outL[i] = y[0] * level;
        outR[i] = y[1] * level;
    }
    settle = false;
}

void Chorus::Move(float stereoRate, float inverse)
{
    Smooth(level, BlockFloat(block, 10), Glide(q));
    Smooth(delay, BlockFloat(block, 9), Glide(q));
    Smooth(amount, BlockFloat(block, 6), Glide(q));
    Smooth(width, BlockFloat(block, 8), Glide(q));
    stereoPhase += kTwoPi * stereoRate * inverse;
    if (stereoPhase >= kTwoPi)
        stereoPhase -= kTwoPi;
}

// The voices turn at different speeds, so their delays drift apart: at an LFO rate of 1 Hz they
// take about 1, 1.41 and 2.83 seconds a turn. The single subtraction is enough while one frame's
// step stays below a full turn.
void Chorus::Turn(float& phase, float lfo, int voice, float inverse)
{
    static constexpr float kVoiceRates[3] = {1.0f, 0.70710677f, 0.35355338f};
    phase += kTwoPi * lfo * kVoiceRates[voice] * inverse;
    if (phase >= kTwoPi)
        phase -= kTwoPi;
}

void Chorus::Idle()
{
    if (!lines[0] || !lines[1])
        return;
    const float inverse = 1.0f / Rate(owner);
    const int32_t type = std::clamp(BlockInt(block, 4), 0, 2);
    const float lfo = BlockFloat(block, 5);
    const float stereoRate = BlockFloat(block, 7);
    for (int i = 0; i < kRackFrames; ++i) {
        Move(stereoRate, inverse);
        // The lines take the silence a processed block would store, so no
        // older sound waits where the reads will later reach.
        if (++write >= 2 * kLine)
            write = kLine;
        lines[0][write] = lines[1][write] = 0.0f;
        lines[0][write - kLine] = lines[1][write - kLine] = 0.0f;
        for (int voice = 0; voice <= type; ++voice)
            Turn(voicePhases[voice], lfo, voice, inverse);
    }
    settle = false;
}

// Uses the larger of the present and the target value, since a glide may still be on its way
// between them. A delay of 0.02 s with a width of 0.5 gives 0.08 + 0.05 = 0.13 s, about 6240
// frames at 48000 Hz, before the two spare blocks.
int32_t Chorus::MemoryFrames() const
{
    // The furthest read: the modulation table's top (4) times the delay,
    // plus the stereo offset, within the line.
    const float seconds = 4.0f * std::max(std::fabs(delay), std::fabs(BlockFloat(block, 9))) +
                          0.1f * std::max(std::fabs(width), std::fabs(BlockFloat(block, 8)));
    const float frames = std::min(seconds * Rate(owner), static_cast<float>(kLine));
    return static_cast<int32_t>(frames) + 2 * kRackFrames;
}

// --- Pitch-shift chorus ----------------------------------------------------------

int32_t PitchChorus::WindowLength(float w)
{
    // A value of 0 gives 256, 0.5 gives 1024 and 1 gives 4096, the whole ring. The length is a
    // power of two, which the index masks rely on.
    const int32_t e = std::clamp(static_cast<int32_t>(4.9f * w), 0, 4);
    return 1 << (8 + e);
}

void PitchChorus::Initialise(uint8_t* parameterBlock, uint32_t row, KernelGlobals* globals)
{
    if (!InitialiseCommon(kType, parameterBlock, row, globals))
        return;
    std::fill(std::begin(ring), std::end(ring), 0.0f);
    std::fill(std::begin(window), std::end(window), 0.0f);
    // Length 0 matches no window length, so the next Prepare is sure to build the window.
    length = write = 0;
    read[0] = read[1] = 0.0f;
    level = mix = 0.0f;
}

void PitchChorus::Process(const float* inL, const float* inR, float* outL, float* outR)
{
    if (Missing(inL, inR, outL, outR))
        return;
    float steps[2];
    // Prepare must run before mask and h are taken, because it sets length.
    Prepare(steps);
    // Mix 0 leaves only the dry signal and mix 1 only the wet one; at 0.5 both stand at 0.75 *
    // level.
    const float wet = (2.0f * level - mix * level) * mix;
    const float dry = level - level * mix * mix;
    const int32_t mask = length - 1;
    const int32_t h = length / 2;
    const float* in[2] = {inL, inR};
    float* out[2] = {outL, outR};
    for (int i = 0; i < kRackFrames; ++i) {
        // Older samples lie at higher indices. Each one is stored already scaled by wet, so a
        // change of mix is heard in the shifted sound only once the taps reach the new samples.
        write = (write - 1) & mask;
        // The mean of the two channels: the wet signal takes the output
        // level as it stands, never 6 dB above it.
        ring[write] = wet * 0.5f * (inL[i] + inR[i]);
        for (int c = 0; c < 2; ++c) {
            float& r = read[c];
            Step(r, steps[c]);
            const int32_t k0 = static_cast<int32_t>(r) & mask;
            const float f = r - std::floor(r);
            const float a = ring[k0] + f * (ring[(k0 + 1) & mask] - ring[k0]);
            // The second tap sits half a ring away, so one tap is far from the write position
            // while the other crosses it.
            const int32_t k1 = (k0 + 1 + h) & mask;
            const float b = ring[k1] + f * (ring[(k1 + 1) & mask] - ring[k1]);
            // The weight is 0 where the first tap crosses from the oldest sample to the newest and
            // close to 1 where the second does, which hides both jumps. The weights w and 1 - w
            // add up to one.
            const float w = window[(k0 + 1 - write) & mask];
            out[c][i] = dry * in[c][i] + b + w * (a - b);
        }
    }
    settle = false;
}

void PitchChorus::Prepare(float steps[2])
{
    const float ratio = BlockFloat(block, 4);
    Smooth(mix, BlockFloat(block, 5), Glide(0.01f));
    Smooth(level, BlockFloat(block, 6), Glide(0.01f));
    const int32_t l = WindowLength(BlockFloat(block, 7));
    // The window is rebuilt only when the length changes. The positions are folded into the new
    // length, so a write of 3000 becomes 952 at length 1024.
    if (l != length) {
        length = l;
        for (int32_t i = 0; i < l; ++i)
            window[i] = 0.5f - 0.5f * std::cos(kTwoPi * static_cast<float>(i) / static_cast<float>(l));
        write %= l;
        read[0] = std::fmod(read[0], static_cast<float>(l));
        read[1] = std::fmod(read[1], static_cast<float>(l));
    }
    // A ratio of zero or less has no speed; the taps then stand still.
    steps[0] = ratio > 0.0f ? 1.0f / ratio : 0.0f;
    // The taps shift in opposite directions: at a ratio of 2 the left one reads at half speed, an
    // octave down, and the right one at double speed, an octave up.
    steps[1] = ratio > 0.0f ? ratio : 0.0f;
}

void PitchChorus::Step(float& r, float speed) const
{
    r -= speed;
    // A speed above length needs more than one pass. length must be above zero here, or the loop
    // would not end.
    while (r < 0.0f)
        r += static_cast<float>(length);
    // Adding length to a tiny negative r can round to length itself, which is just outside the
    // ring.
    if (r >= static_cast<float>(length))
        r -= static_cast<float>(length);
}

// Prepare again comes first, since mask and Step need its length. Only the positions move; the
// ring keeps its contents.
void PitchChorus::Idle()
{
    float steps[2];
    Prepare(steps);
    const int32_t mask = length - 1;
    for (int i = 0; i < kRackFrames; ++i) {
        write = (write - 1) & mask;
        Step(read[0], steps[0]);
        Step(read[1], steps[1]);
    }
    settle = false;
}

} // namespace Norvane::Reed
