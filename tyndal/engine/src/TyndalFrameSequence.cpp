/*
 * Steps a partial voice through its frames as a state machine that touches only the
 * TyndalFrameState it is given. FrameStart loads the first frame with a countdown of 0, so
 * FrameEvent is due at once; FrameEvent then runs through the stages until one sets a new
 * countdown or the sequence goes idle. Between events FrameAdvance moves volume, modulation and
 * pitch from their From to their To values by the splice weight. Nothing here lowers the
 * countdown: the caller counts it down and calls FrameEvent when it runs out. FrameTimingChanged
 * and FrameValuesChanged bend a running wait or splice to edited values without restarting it.
 */
#include "TyndalFrameSequence.h"

#include "TyndalMath.h"
#include "TyndalWaveTables.h"

#include <cmath>

namespace Tyndal {

namespace {

// Indices into TyndalFrame::values; the on/off settings among them count as on only at exactly 1.
enum : int {
    kEnable = 0,
    kDelayValue = 1,
    kSpliceTime = 2,
    kSpliceShape = 3,
    kTranspose = 4,
    kTuning = 5,
    kVolume = 6,
    kModulation = 7,
    kLoop = 8,
    kLoopDirection = 9,
    kLoopFrame = 10,
    kStop = 11,
};

float Value(const TyndalFrame& f, int i)
{
    return LoadValue(f.values[i]);
}

bool Enabled(const TyndalPartial& p, int f)
{
    return FrameEnabled(p, f);
}

int LoopTarget(const TyndalFrame& f)
{
    // Rounds to the nearest of 0..50: a loaded value of 0.06 gives 3.5, cut to frame 3.
    const int t = static_cast<int>(Value(f, kLoopFrame) * 50.0f + 0.5f);
    return t < 0 ? 0 : t > 50 ? 50 : t;
}

// Rounds up to a multiple of the tick: 100 samples at a tick of 44 become 132, while 0 stays 0.
// The tick must not be 0.
int32_t WholeTicks(int32_t samples, int32_t tick)
{
    const int32_t rest = samples % tick;
    return rest == 0 ? samples : samples + (tick - rest);
}

constexpr int kRouteFrameSpeed = 7;
constexpr int kRouteFrameTune = 8;

// A frame's values with its pitch through the frame-tune routes.
TyndalFrameValues RoutedValues(const TyndalFrame& f, const TyndalFrameContext& c)
{
    TyndalFrameValues v = FrameValues(f);
    if (c.route != nullptr)
        v.pitch = c.route(c, kRouteFrameTune, v.pitch, 4096.0f, 0.0f, true);
    return v;
}

// Timing and target values of the next frame.
void PrepareNext(TyndalFrameState& s, const TyndalFrameContext& c)
{
    const TyndalFrame& f = c.partial->frames[s.next];
    float delay = TimeCurveAt(Value(f, kDelayValue));
    float splice = TimeCurveAt(Value(f, kSpliceTime));
    // Two loaded values of 0.4 give 0.4 * 0.4 * 6.25 = 1, the speed at which the times below stay
    // as they are.
    float speed = LoadValue(c.partial->values[13]) * LoadValue(c.timbre->values[10]) * 6.25f;
    if (c.route != nullptr)
        speed = c.route(c, kRouteFrameSpeed, speed, 6.25f, 6.25f, false);
    // Written as a negation so that a NaN from the route also counts as frozen; the divisions
    // below then see only speeds above 0.
    s.frozen = !(speed > 0.0f);
    if (s.frozen) {
        delay = splice = 1000.0f;
    } else {
        delay /= speed;
        splice /= speed;
    }
    // Keeps the casts inside int32_t, with room left for WholeTicks to round up.
    const double limit = 2.0e9;
    const double d = std::fmin(static_cast<double>(c.sampleRate) * delay, limit);
    const double sp = std::fmin(static_cast<double>(c.sampleRate) * splice, limit);
    s.delaySamples = WholeTicks(static_cast<int32_t>(d), c.tick);
    int32_t spliceSamples = static_cast<int32_t>(sp);
    // A delay may be 0 and is then skipped, but a splice lasts at least one tick, since FrameEvent
    // divides by its length.
    if (spliceSamples < c.tick)
        spliceSamples = c.tick;
    s.spliceSamples = WholeTicks(spliceSamples, c.tick);
    s.sCurve = Value(f, kSpliceShape) == 1.0f;
    // Splices under 50 ms, measured after the speed is applied, get the fine step.
    s.eventTick = splice < 0.05f ? c.tick : 5 * c.tick;
    const TyndalFrameValues v = RoutedValues(f, c);
    s.volumeTo = v.volume;
    s.modulationTo = v.modulation;
    s.pitchTo = v.pitch;
}

// Lands on the target exactly, whatever rounding the ramp gathered. With From equal to To and the
// increment at 0, FrameAdvance leaves the held values alone.
void Settle(TyndalFrameState& s)
{
    s.current = s.next;
    s.volumeFrom = s.volume = s.volumeTo;
    s.modulationFrom = s.modulation = s.modulationTo;
    s.pitchFrom = s.pitch = s.pitchTo;
    s.position = 0.0f;
    s.increment = 0.0f;
    s.weightOld = s.prevWeightOld = 1.0f;
    s.weightNew = s.prevWeightNew = 0.0f;
    s.carrierDiffers = s.modulatorDiffers = false;
}

// The two weights sum to 1. On the S curve a position of 0.25 gives the new frame 0.125, 0.5 gives
// 0.5 and 0.75 gives 0.875.
void Weights(TyndalFrameState& s)
{
    const float x = s.position > 1.0f ? 1.0f : s.position;
    if (!s.sCurve) {
        s.weightNew = x;
        s.weightOld = 1.0f - x;
    } else if (x < 0.5f) {
        s.weightNew = 2.0f * x * x;
        s.weightOld = 1.0f - s.weightNew;
    } else {
        s.weightOld = 2.0f * (1.0f - x) * (1.0f - x);
        s.weightNew = 1.0f - s.weightOld;
    }
}

// Stage 1: the next frame, or false when the sequence ends here.
bool ChooseNext(TyndalFrameState& s, const TyndalFrameContext& c)
{
    const TyndalPartial& p = *c.partial;
    const int cur = s.current;
    // Any of these holds the current frame for good: a missing wave set, the solo frame, a
    // disabled frame or a stop frame.
    if (!p.derived.frame0Enabled || c.carrier == nullptr || c.modulator == nullptr ||
        p.derived.soloFrame == cur || !Enabled(p, cur) || Value(p.frames[cur], kStop) == 1.0f)
        return false;
    const TyndalFrame& f = p.frames[cur];
    auto forwardFrom = [&](int from) {
        for (int n = from; n < kFrames; ++n)
            if (Enabled(p, n))
                return n;
        return -1;
    };
    auto backwardFrom = [&](int from, int down) {
        for (int n = from; n >= down && n >= 0; --n)
            if (Enabled(p, n))
                return n;
        return -1;
    };
    int next = -1;
    // A backward run outlives the frame that began it. If frame 5 loops back to 2 and all between
    // are enabled, the order is 5, 4, 3, 2, 3, 4, 5, and frame 5 turns it round again.
    if (Value(f, kLoop) != 1.0f) {
        if (s.backwards && cur <= s.loopTarget)
            s.backwards = false;
        next = s.backwards ? backwardFrom(cur - 1, s.loopTarget) : forwardFrom(cur + 1);
    } else if (Value(f, kLoopDirection) != 1.0f) {
        const int target = LoopTarget(f);
        if (target >= cur)
            return false;
        // The current frame is enabled and lies above the target, so this search finds a frame, at
        // the latest the current one.
        next = forwardFrom(target);
        s.backwards = false;
    } else {
        const int target = LoopTarget(f);
        s.loopTarget = target;
        if (target >= cur || cur == 0)
            return false;
        next = backwardFrom(cur - 1, target);
        s.backwards = true;
    }
    if (next < 0)
        return false;
    s.next = next;
    PrepareNext(s, c);
    return true;
}

} // namespace

TyndalFrameValues FrameValues(const TyndalFrame& f)
{
    TyndalFrameValues v{};
    // 1024 pitch units make an octave. Transpose snaps to whole semitones from -48 to 48: 0.5625
    // gives 6 semitones, or 512 units. Tuning moves in steps of about one cent, with 0.5 as its
    // centre.
    const float transpose = std::floor(Value(f, kTranspose) * 96.0f + 0.5f) - 48.0f;
    const float tuning = std::floor(Value(f, kTuning) * 2500.0f + 0.5f) * 0.085333f - 106.666664f;
    v.pitch = transpose * (1024.0f / 12.0f) + tuning;
    v.volume = LevelCurveAt(Value(f, kVolume));
    v.modulation = LevelCurveAt(Value(f, kModulation));
    return v;
}

// Leaves `used` and `current` as they are; FrameValuesChanged still reads both on an inactive
// sequence.
void FrameReset(TyndalFrameState& s)
{
    s.stage = TyndalFrameState::kReset;
    s.pitch = s.pitchFrom = s.pitchTo = 0.0f;
    s.volume = s.volumeFrom = s.volumeTo = 1.0f;
    s.modulation = s.modulationFrom = s.modulationTo = 1.0f;
    s.weightOld = s.prevWeightOld = 1.0f;
    s.weightNew = s.prevWeightNew = 0.0f;
    s.position = s.increment = 0.0f;
    s.active = false;
    s.countdown = kNever;
    s.carrierDiffers = s.modulatorDiffers = false;
}

void FrameStart(TyndalFrameState& s, const TyndalFrameContext& c)
{
    const TyndalPartial& p = *c.partial;
    if (!p.derived.frame0Enabled) {
        if (s.used)
            FrameReset(s);
        s.active = false;
        s.countdown = kNever;
        return;
    }
    // A solo frame out of range falls back to frame 0. A valid one is held, because ChooseNext
    // ends the sequence on it.
    const int first = p.derived.soloFrame >= 0 && p.derived.soloFrame < kFrames ? p.derived.soloFrame : 0;
    s.current = s.next = first;
    s.backwards = false;
    s.loopTarget = 0;
    const TyndalFrameValues v = RoutedValues(p.frames[first], c);
    s.volume = s.volumeFrom = s.volumeTo = v.volume;
    s.modulation = s.modulationFrom = s.modulationTo = v.modulation;
    s.pitch = s.pitchFrom = s.pitchTo = v.pitch;
    s.countdown = 0;
    s.active = true;
    s.used = true;
    s.stage = TyndalFrameState::kChooseNext;
    s.weightOld = s.prevWeightOld = 1.0f;
    s.weightNew = s.prevWeightNew = 0.0f;
    s.position = s.increment = 0.0f;
    s.eventTick = 5 * c.tick;
}

bool FrameEvent(TyndalFrameState& s, const TyndalFrameContext& c)
{
    const float pitchBefore = s.pitch;
    // Stages that take no time continue the loop; those that return have set the countdown first.
    // While a countdown runs, kDelay therefore means the delay is passing and kSplice that the
    // splice is, and each case is the work due when that wait is over.
    for (;;) {
        switch (s.stage) {
        case TyndalFrameState::kChooseNext:
            if (!ChooseNext(s, c)) {
                s.stage = TyndalFrameState::kEnd;
                // The To values still equal the current ones here, so the Settle in kEnd changes
                // no sound.
                s.next = s.current;
                continue;
            }
            s.stage = s.delaySamples > 0 ? TyndalFrameState::kStartDelay : TyndalFrameState::kDelay;
            continue;
        case TyndalFrameState::kStartDelay:
            s.countdown = s.delaySamples;
            s.stage = TyndalFrameState::kDelay;
            return s.pitch != pitchBefore;
        case TyndalFrameState::kDelay: {
            s.countdown = s.spliceSamples;
            // Brings the position to 1 just as the countdown runs out.
            s.increment = s.frozen ? 0.0f : 1.0f / static_cast<float>(s.spliceSamples);
            const bool sets = c.carrier != nullptr && c.modulator != nullptr;
            s.carrierDiffers = sets && c.carrier->frames[s.current] != c.carrier->frames[s.next];
            s.modulatorDiffers = sets && c.modulator->frames[s.current] != c.modulator->frames[s.next];
            s.stage = TyndalFrameState::kSplice;
            return s.pitch != pitchBefore;
        }
        case TyndalFrameState::kSplice:
            Settle(s);
            s.stage = TyndalFrameState::kChooseNext;
            continue;
        case TyndalFrameState::kEnd:
            Settle(s);
            s.stage = TyndalFrameState::kIdle;
            continue;
        case TyndalFrameState::kIdle:
            s.active = false;
            s.countdown = kNever;
            s.increment = 0.0f;
            return s.pitch != pitchBefore;
        default:
            FrameReset(s);
            return s.pitch != pitchBefore;
        }
    }
}

bool FrameAdvance(TyndalFrameState& s, int32_t k)
{
    // Saved before the early return, so that on a held frame the previous weights catch up with
    // the current ones.
    s.prevWeightNew = s.weightNew;
    s.prevWeightOld = s.weightOld;
    if (s.increment == 0.0f)
        return false;
    s.position += static_cast<float>(k) * s.increment;
    Weights(s);
    const float before = s.pitch;
    s.volume = s.volumeFrom + (s.volumeTo - s.volumeFrom) * s.weightNew;
    s.modulation = s.modulationFrom + (s.modulationTo - s.modulationFrom) * s.weightNew;
    s.pitch = s.pitchFrom + (s.pitchTo - s.pitchFrom) * s.weightNew;
    return s.pitch != before;
}

void FrameTimingChanged(TyndalFrameState& s, const TyndalFrameContext& c)
{
    if (!s.active || s.countdown <= 0 || s.countdown == kNever)
        return;
    if (s.stage != TyndalFrameState::kDelay && s.stage != TyndalFrameState::kSplice)
        return;
    const int32_t oldDelay = s.delaySamples;
    const int32_t oldSplice = s.spliceSamples;
    // PrepareNext overwrites the targets too; putting them back keeps a timing change from making
    // the values jump in mid-splice.
    const float pitchTo = s.pitchTo, volumeTo = s.volumeTo, modulationTo = s.modulationTo;
    PrepareNext(s, c);
    s.pitchTo = pitchTo;
    s.volumeTo = volumeTo;
    s.modulationTo = modulationTo;
    if (s.stage == TyndalFrameState::kDelay && oldDelay > 0) {
        // The part still to wait scales with the new length: 1000 samples left of a 4000 delay
        // become 500 when the delay drops to 2000.
        const double scaled = static_cast<double>(s.countdown) * s.delaySamples / oldDelay;
        s.countdown = scaled < 1.0 ? 1 : scaled > 2.0e9 ? 2000000000 : static_cast<int32_t>(scaled);
    } else if (s.stage == TyndalFrameState::kSplice && s.position < 1.0f && oldSplice > 0) {
        const double scaled = static_cast<double>(s.countdown) * s.spliceSamples / oldSplice;
        s.countdown = scaled < 1.0 ? 1 : scaled > 2.0e9 ? 2000000000 : static_cast<int32_t>(scaled);
        // Spreads only the remaining way over the new countdown: from position 0.5 with 500
        // samples left, each sample adds 0.001.
        s.increment = s.frozen ? 0.0f : (1.0f - s.position) / static_cast<float>(s.countdown);
    }
}

void FrameValuesChanged(TyndalFrameState& s, const TyndalFrameContext& c, int frame)
{
    const TyndalPartial& p = *c.partial;
    const bool running = s.active && (s.stage == TyndalFrameState::kDelay || s.stage == TyndalFrameState::kSplice);
    if (running && frame == s.next) {
        const TyndalFrameValues v = RoutedValues(p.frames[frame], c);
        s.volumeTo = v.volume;
        s.modulationTo = v.modulation;
        s.pitchTo = v.pitch;
        // Solves for the From values that leave the present sound unchanged under the new target.
        // At weight 0.5 and volume 0.5, a new target of 1 gives a From of 0, and the ramp goes on
        // from 0.5. A weight of 1 would divide by zero.
        if (s.stage == TyndalFrameState::kSplice && s.position < 1.0f && s.weightNew < 1.0f) {
            const float w = s.weightNew;
            s.volumeFrom = (s.volume - w * s.volumeTo) / (1.0f - w);
            s.modulationFrom = (s.modulation - w * s.modulationTo) / (1.0f - w);
            s.pitchFrom = (s.pitch - w * s.pitchTo) / (1.0f - w);
        }
        return;
    }
    // Past this point only the held frame of an ended sequence reacts; edits to other frames are
    // picked up when the sequence next reads them.
    const bool settled = !s.active || s.stage == TyndalFrameState::kIdle || s.stage == TyndalFrameState::kEnd;
    if (!settled || frame != s.current || !s.used)
        return;
    // A disabled frame moves to the neutral values: pitch 0, volume and modulation 1.
    TyndalFrameValues v{0.0f, 1.0f, 1.0f};
    if (FrameEnabled(p, frame))
        v = RoutedValues(p.frames[frame], c);
    if (v.pitch == s.pitch && v.volume == s.volume && v.modulation == s.modulation)
        return;
    // A 50 ms move to the new values.
    s.volumeTo = v.volume;
    s.modulationTo = v.modulation;
    s.pitchTo = v.pitch;
    s.volumeFrom = s.volume;
    s.modulationFrom = s.modulation;
    s.pitchFrom = s.pitch;
    // The move borrows the splice machinery with the same frame at both ends, so Settle keeps the
    // frame number and kEnd leads to idle instead of choosing another frame.
    s.next = s.current;
    // 50 ticks: at a tick of 44 samples and 44100 Hz, 2200 samples.
    s.countdown = 10 * 5 * c.tick;
    float speed = LoadValue(p.values[13]) * LoadValue(c.timbre->values[10]) * 6.25f;
    if (c.route != nullptr)
        speed = c.route(c, kRouteFrameSpeed, speed, 6.25f, 6.25f, false);
    s.frozen = !(speed > 0.0f);
    s.increment = s.frozen ? 0.0f : 1.0f / static_cast<float>(s.countdown);
    s.sCurve = false;
    s.eventTick = 5 * c.tick;
    s.stage = TyndalFrameState::kEnd;
    s.position = 0.0f;
    s.active = true;
}

} // namespace Tyndal
