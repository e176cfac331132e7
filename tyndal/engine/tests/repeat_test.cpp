// Repeat and arpeggio: re-strikes on exact samples at a rate and at a tempo,
// the end of repeat at release, and the arpeggio's step order in each pattern.
#include "CTyndalWorker.h"
#include "TyndalRepeat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <set>
#include <thread>
#include <vector>

using namespace Tyndal;

namespace {

// Each test, or each case in a loop, builds its own Rig, so no key, parameter or clock carries
// over. The worker gets a raw pointer to the block, and members are destroyed in reverse order:
// with `block` declared first, it outlives the worker that points at it. Keep that order.
struct Rig {
    std::unique_ptr<TyndalOverallBlock> block = std::make_unique<TyndalOverallBlock>();
    std::unique_ptr<CTyndalWorker> e = std::make_unique<CTyndalWorker>(block.get());
    std::vector<float> left, right;

    Rig()
    {
        // Onsets finds re-strikes by samples exactly equal to 0.0f, so noise mixed into the output
        // would hide the silent gaps.
        Set("OverallNoise", 0.0f);
        Set("PartialVolume 1", 1.0f);
        Set("DefaultIntonation", 0.0f);
        e->SetSampleRate(44100.0f);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        std::vector<float> l(256), r(256);
        // Rendering goes on while the tables are pending. The two-second limit turns tables that
        // never become ready into a failed expectation instead of a hung test.
        while (!e->TablesReady() && std::chrono::steady_clock::now() < end) {
            e->Render(l.data(), r.data(), 256);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(e->TablesReady());
    }
    // Passes the value on as it stands, on the parameter's own stored scale; use Plain for hertz,
    // seconds or beats. Row 0 stands for an unknown name. The ASSERT leaves only this helper, so
    // the test itself goes on after a misspelt name, with the failure recorded.
    void Set(const char* name, float v)
    {
        const int row = e->FindParameter(name);
        ASSERT_NE(row, 0) << name;
        e->SetParameterValue(row, v);
    }
    // Takes the value in the parameter's own unit, such as 10.0f for 10 Hz, and lets PlainToValue
    // convert it to the stored scale before setting it.
    void Plain(const char* name, float plain)
    {
        const int row = e->FindParameter(name);
        ASSERT_NE(row, 0) << name;
        e->SetParameterValue(row, e->PlainToValue(row, plain));
    }
    // Sends a three-byte channel 1 message: 0x90 for a press, 0x80 for a release. A release
    // carries the velocity too, 100 by default. In MIDI a 0x90 with velocity 0 also counts as a
    // release, so pass a velocity of at least 1 for a press.
    void Note(int key, bool on = true, int velocity = 100)
    {
        const uint8_t m[3] = {static_cast<uint8_t>(on ? 0x90 : 0x80), static_cast<uint8_t>(key),
                              static_cast<uint8_t>(velocity)};
        e->MidiEvent(3, m);
    }
    void PolyPressure(int key, int value)
    {
        const uint8_t m[3] = {0xA0, static_cast<uint8_t>(key), static_cast<uint8_t>(value)};
        e->MidiEvent(3, m);
    }
    // Controller 1 is the modulation wheel; the value runs from 0 to 127.
    void Wheel(int value)
    {
        const uint8_t m[3] = {0xB0, 1, static_cast<uint8_t>(value)};
        e->MidiEvent(3, m);
    }
    // Modulator 6 scales the repeat rate by a source (button position of 9):
    // 3 velocity, 4 the modulation wheel, 5 the key's total pressure.
    void RouteRepeatRate(int sourcePosition)
    {
        // Switch positions are stored as fractions of the last position: source 3 becomes 3/9 =
        // 0.333 and destination 30 becomes 30/31 = 0.968.
        Set("Modulator_6_Source", static_cast<float>(sourcePosition) / 9.0f);
        Set("Modulator_6_Destination", 30.0f / 31.0f);
        Set("Modulator_6_Curve", 0.0f);
        Set("Modulator_6_Style", 0.0f);
        Set("Modulator_6_Partial_1", 1.0f);
        InstallRouting([](const RoutingSet& s) { return s.global[kDestRepeatRate].count > 0; });
    }
    // Offline blocks finish the routing set on this thread; until it shows `ready`.
    template <typename Ready> void InstallRouting(Ready ready)
    {
        std::vector<float> l(256), r(256);
        // Renders nothing if the set is ready already, and at most 8 blocks, or 2048 samples,
        // otherwise. That audio goes to local buffers but still moves the engine's time on, so the
        // tests call this before the first note, and their onsets count from the note.
        for (int b = 0; b < 8 && !(e->routingSet() != nullptr && ready(*e->routingSet())); ++b) {
            e->BeginBlock(true);
            e->Render(l.data(), r.data(), 256);
        }
        // Leaves the helper if there is still no set, so the next line can't dereference a null
        // pointer.
        ASSERT_NE(e->routingSet(), nullptr);
        ASSERT_TRUE(ready(*e->routingSet()));
    }
    // Replaces `left` and `right`, so they hold just the latest call and sample 0 is the first
    // frame after whatever the test did before it. The last block is cut to fit: 10000 frames in
    // blocks of 256 are 39 full blocks and one of 16. `blockSize` must be above zero or the loop
    // never ends.
    void Run(int frames, int blockSize)
    {
        left.assign(static_cast<size_t>(frames), 0.0f);
        right.assign(static_cast<size_t>(frames), 0.0f);
        for (int done = 0; done < frames; done += blockSize) {
            const int n = std::min(blockSize, frames - done);
            e->Render(left.data() + done, right.data() + done, n);
        }
    }
};

// Where the sound starts again after each run of at least 20 silent samples.
std::vector<long> Onsets(const std::vector<float>& x)
{
    // Silence at the start counts as a run, so a note that begins with 20 or more zeros gives an
    // onset of its own, while one that sounds at once gives none. Silence at the end gives none
    // either. The limit of 20 skips stray zero samples within a tone, yet lies far below the 5 ms
    // gap of a re-strike, about 220 samples.
    std::vector<long> out;
    long silent = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        if (x[i] == 0.0f) {
            ++silent;
            continue;
        }
        if (silent >= 20)
            out.push_back(static_cast<long>(i));
        silent = 0;
    }
    return out;
}

} // namespace

// Neither block size divides the period: 4410 is 17 blocks of 256 plus 58 samples, or 44 blocks of
// 100 plus 10. Re-strikes therefore fall at changing places inside the blocks, and an engine that
// moved them to block edges would fail.
TEST(Repeat, ReStrikesComeEveryPeriodOnExactSamples)
{
    struct Case {
        bool sync;
        float value; // hertz, or beats at 120 bpm
        int block;
        long period;
    };
    // 10 Hz: 4410 samples; four to a beat at 120 bpm: 8 per second, 5512.5 samples.
    const Case cases[] = {{false, 10.0f, 256, 4410}, {false, 10.0f, 100, 4410}, {true, 4.0f, 256, 5512}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.sync ? "tempo " : "rate ") << c.value << ", blocks of " << c.block);
        Rig rig;
        rig.e->SetTempo(120.0f);
        rig.Set("TimbreRepeat", 1.0f);
        rig.Set("TimbreRepArpSync", c.sync ? 1.0f : 0.0f);
        rig.Plain(c.sync ? "TimbreRepeatBPM" : "TimbreRepeatRate", c.value);
        // The derived rate is checked before any timing, so a wrong parameter conversion shows up
        // here and not as a wrong gap. At 120 bpm there are two beats a second, so a ratio of 4
        // gives 4 x 2 = 8 re-strikes a second, and 44100 / 8 = 5512.5 samples.
        const double rate = c.sync ? rig.e->timbre().derived.beatRatio * 2.0 : rig.e->timbre().derived.repeatRate;
        ASSERT_NEAR(44100.0 / rate, c.sync ? 5512.5 : 4410.0, 1.0);
        rig.Note(69);
        rig.Run(44100, c.block);
        const std::vector<long> onsets = Onsets(rig.left);
        // One second holds seven re-strikes at the slower setting (7 x 5512.5 = 38587.5), so six
        // leaves one to spare.
        ASSERT_GE(onsets.size(), 6u);
        for (size_t i = 1; i < onsets.size(); ++i) {
            const long gap = onsets[i] - onsets[i - 1];
            // An onset sits on a whole sample, so a period of 5512.5 shows as gaps of 5512 or
            // 5513. One sample of play is allowed and no more.
            EXPECT_GE(gap, c.period) << i;
            EXPECT_LE(gap, c.period + 1) << i;
        }
        // The first re-strike sounds one period after the note-on.
        EXPECT_NEAR(static_cast<double>(onsets[0]), 44100.0 / rate, 3.0);
    }
}

TEST(Repeat, StopsWhenTheKeyIsReleased)
{
    Rig rig;
    rig.Set("TimbreRepeat", 1.0f);
    rig.Plain("TimbreRepeatRate", 10.0f);
    rig.Note(69);
    // Long enough for the re-strikes at 4410 and 8820; the key goes up before the next is due at
    // 13230.
    rig.Run(10000, 256);
    rig.Note(69, false);
    rig.Run(44100, 256);
    // The second Run replaced the buffers, so only the time after the release is searched. A
    // repeat that carried on at 10 Hz would leave about ten onsets in it.
    EXPECT_LE(Onsets(rig.left).size(), 1u);
    EXPECT_EQ(rig.e->activeVoiceCount(), 0);
}

// Calls NextArpeggioKey without an engine and feeds each result back as the current key. Pattern 0
// follows the pressing order, 1 goes up, 2 goes down, 3 goes up and down playing the end keys
// twice, and 4 does the same playing them once.
TEST(Arpeggio, PatternsPlayTheirSequences)
{
    struct Case {
        int pattern;
        std::vector<int> pressed; // pressing order, oldest first
        int start;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {1, {67, 60, 64}, 60, {60, 64, 67, 60, 64, 67, 60}},
        {0, {64, 60, 67}, 64, {64, 60, 67, 64, 60}},
        {2, {60, 64, 67}, 67, {67, 64, 60, 67, 64}},
        {3, {60, 64, 67}, 60, {60, 64, 67, 67, 64, 60, 60, 64}},
        {4, {60, 64, 67}, 60, {60, 64, 67, 64, 60, 64, 67}},
        {3, {60, 64}, 60, {60, 64, 64, 60, 60, 64}},
        {1, {60}, 60, {60, 60, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pattern " << c.pattern);
        std::vector<int> held = c.pressed;
        // One state must last through a whole case. The current key alone can't settle the next
        // step: in pattern 3 the first 67 is followed by 67 and the second by 64, and in pattern 4
        // the key 64 leads to 67 or to 60 depending on the direction.
        TyndalArpeggioState state;
        // The start key is the first entry, so the function is called one time fewer than there
        // are expected keys.
        std::vector<int> played{c.start};
        int current = c.start;
        while (played.size() < c.expected.size()) {
            current = NextArpeggioKey(c.pattern, current, held.data(), static_cast<int>(held.size()), state);
            played.push_back(current);
        }
        EXPECT_EQ(played, c.expected);
    }
    TyndalArpeggioState state;
    EXPECT_EQ(NextArpeggioKey(1, 60, nullptr, 0, state), -1) << "no held key: the arpeggio stops";
}

// In pattern 5 the function reorders the caller's `held` array in place when a cycle begins and
// reports it through `reshuffled`. The `played` flags, indexed by key number, are the caller's to
// keep: clear them on a reshuffle, then mark the returned key.
TEST(Arpeggio, RandomPlaysEveryHeldKeyOncePerShuffledCycle)
{
    std::vector<int> held{60, 62, 64, 65, 67};
    TyndalArpeggioState state;
    state.random = 99;
    int current = held.back();
    bool played[128] = {};
    int cycles = 0;
    std::set<std::vector<int>> orders;
    for (int step = 0; step < 200; ++step) {
        bool reshuffled = false;
        current = NextArpeggioKey(5, current, held.data(), static_cast<int>(held.size()), state, played, &reshuffled);
        if (reshuffled) {
            // Clearing has to come before the check below, since the first key of a new cycle was
            // already marked in the one before.
            std::fill(std::begin(played), std::end(played), false);
            orders.insert(held);
            ++cycles;
        }
        EXPECT_FALSE(played[current]) << "step " << step;
        played[current] = true;
        // A shuffle may only change the order. Comparing a sorted copy catches a key that was lost
        // or doubled, and leaves the order in `held` itself untouched for the next step.
        std::vector<int> sorted = held;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<int>{60, 62, 64, 65, 67}));
    }
    // 200 steps over five keys make 40 cycles; 39 allows for a first cycle that starts without a
    // shuffle.
    EXPECT_GE(cycles, 39);
    EXPECT_GT(orders.size(), 10u) << "the orders are shuffled";
}

TEST(Arpeggio, TheEnginePlaysTheHeldKeysInPatternOrderAtTheRate)
{
    struct Case {
        int pattern;
        bool repeat;
        std::vector<int> pressed;
        std::vector<int> expected; // steps after the first note
    };
    const Case cases[] = {
        {1, true, {60, 67, 64}, {64, 67, 60, 64, 67}},
        {3, true, {60, 64, 67}, {64, 67, 67, 64, 60, 60}},
        {4, true, {60, 64, 67}, {64, 67, 64, 60, 64}},
        {1, false, {60, 64, 67}, {64, 67}}, // one pass, then it stops
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pattern " << c.pattern << (c.repeat ? " with repeat" : " once"));
        Rig rig;
        rig.Set("TimbreArpeggiate", 1.0f);
        rig.Set("TimbreRepeat", c.repeat ? 1.0f : 0.0f);
        // Six patterns, 0 to 5, share the range 0 to 1, so pattern 3 is stored as 0.6.
        rig.Set("TimbrePattern", c.pattern / 5.0f);
        rig.Plain("TimbreRepeatRate", 10.0f);
        for (int key : c.pressed)
            rig.Note(key);
        // A reference to the engine's live state: the fields read below change with each Render
        // and each MIDI event.
        const TyndalVoiceGroup& g = rig.e->voiceGroup();
        ASSERT_TRUE(g.arpRunning);
        std::vector<int> played;
        std::vector<long> at;
        int steps = g.arpSteps;
        std::vector<float> l(1), r(1);
        // Rendering one sample at a time makes `n` the exact sample of a step. Up to two steps
        // more than expected are gathered, so that in the single-pass case a step too many ends up
        // in `played` and fails the comparison.
        for (long n = 0; n < 44100 && played.size() < c.expected.size() + 2; ++n) {
            rig.e->Render(l.data(), r.data(), 1);
            // The step counter is compared, not the note, because pattern 3 steps from 67 to 67
            // and the note alone would miss that.
            if (g.arpSteps != steps) {
                steps = g.arpSteps;
                played.push_back(g.arpCurrent->note);
                at.push_back(n);
            }
        }
        if (!c.repeat) {
            EXPECT_EQ(played, c.expected);
            EXPECT_FALSE(g.arpRunning);
            continue;
        }
        played.resize(std::min(played.size(), c.expected.size()));
        EXPECT_EQ(played, c.expected);
        // Steps every 4410 samples at 10 Hz.
        for (size_t i = 1; i < at.size(); ++i)
            EXPECT_EQ(at[i] - at[i - 1], 4410) << i;
        // Releasing the last key stops it.
        for (int key : c.pressed)
            rig.Note(key, false);
        rig.Run(512, 256);
        EXPECT_FALSE(g.arpRunning);
    }
}

namespace {

// Frequency from the rising zero crossings of x[from, to), interpolated between samples.
double FrequencyIn(const std::vector<float>& x, size_t from, size_t to, double rate)
{
    // A time is never negative, so -1 marks that no crossing has been seen yet.
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = from + 1; i < to && i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            // Places the crossing on the straight line between two samples. From -0.2 to 0.6 the
            // fraction is -0.2 / -0.8 = 0.25, a quarter of a sample after the first.
            const double t = static_cast<double>(i - 1) + x[i - 1] / static_cast<double>(x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    // N crossings span N - 1 periods. With fewer than two there is no span to divide by, and the 0
    // returned fails any comparison with a key's frequency.
    return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
}

// Equal temperament around key 69 at 440 Hz: key 81 gives 880 and key 60 about 261.6.
double KeyFrequency(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

// The voices that hold partial voices, sounding or kept.
int VoicesWithPartials(const TyndalVoiceGroup& g)
{
    int n = 0;
    // A voice is linked into more than one list, each through its own slot. The slot given to Next
    // must belong to the list whose head starts the walk: the group slot for `all`, the held slot
    // for `held`.
    for (TyndalVoice* v = g.all.head; v != nullptr; v = TyndalList<TyndalVoice, kVoiceSlotGroup>::Next(v))
        n += v->partials.count + v->finished.count > 0 ? 1 : 0;
    return n;
}

} // namespace

TEST(Arpeggio, MonoStepsHandTheSoundingPartialVoicesToTheNextKey)
{
    struct Case {
        float polyphony;
        const char* mode;
    };
    for (const Case& c : {Case{0.75f, "mono"}, Case{1.0f, "legato"}}) {
        SCOPED_TRACE(c.mode);
        Rig rig;
        rig.Set("TimbrePolyphony", c.polyphony);
        rig.Set("TimbreArpeggiate", 1.0f);
        rig.Set("TimbreRepeat", 1.0f);
        rig.Set("TimbrePattern", 0.2f); // up
        rig.Plain("TimbreRepeatRate", 10.0f);
        rig.Run(256, 256); // a new polyphony takes effect (and stops notes) at a block start
        for (int key : {67, 60, 64})
            rig.Note(key);
        const TyndalVoiceGroup& g = rig.e->voiceGroup();
        ASSERT_TRUE(g.arpRunning);
        // All three keys keep a voice in the held list, but in these modes just one of them owns
        // partial voices at a time.
        EXPECT_EQ(g.held.count, 3);
        EXPECT_EQ(VoicesWithPartials(g), 1) << "one sounding voice";
        // Each step: which key plays, that only it holds the partial voices,
        // and its pitch in the middle of the step.
        std::vector<int> played;
        int steps = g.arpSteps;
        // A step is due every ten blocks of 441 samples; the limit of 40 blocks without a fifth
        // step ends the loop if the arpeggio stalls.
        for (int block = 0; block < 40 && played.size() < 5; ++block) {
            rig.Run(441, 441);
            if (g.arpSteps == steps)
                continue;
            steps = g.arpSteps;
            played.push_back(g.arpCurrent->note);
            EXPECT_EQ(g.current, g.arpCurrent);
            EXPECT_EQ(VoicesWithPartials(g), 1) << "after a step to " << g.arpCurrent->note;
            EXPECT_GT(g.arpCurrent->partials.count + g.arpCurrent->finished.count, 0);
            // The step was noticed at most 441 samples after it came, so these 3000 end by sample
            // 3441 of a 4410-sample step and the next one can't fall inside. The measurement skips
            // the first 500, where the pitch may still be settling.
            rig.Run(3000, 256);
            EXPECT_NEAR(FrequencyIn(rig.left, 500, 3000, 44100.0), KeyFrequency(g.arpCurrent->note),
                        KeyFrequency(g.arpCurrent->note) * 0.003)
                << "step to " << g.arpCurrent->note;
        }
        ASSERT_EQ(played, (std::vector<int>{60, 64, 67, 60, 64})) << "up from 67, the key that started it";
        // Releasing the key that sounds hands the partial voices back to a held one.
        rig.Note(g.arpCurrent->note, false);
        // Nothing has been rendered since the release, so the hand-over must happen while the MIDI
        // event itself is handled.
        EXPECT_EQ(VoicesWithPartials(g), 1);
        EXPECT_EQ(g.held.count, 2);
        // One of these keys is already up. Its second release must change nothing, and the held
        // count still has to end at 0.
        for (int key : {60, 64, 67})
            rig.Note(key, false);
        rig.Run(512, 256);
        EXPECT_FALSE(g.arpRunning);
        EXPECT_EQ(g.held.count, 0);
    }
}

TEST(Arpeggio, PressingAHeldKeyAgainStartsAnotherPass)
{
    Rig rig;
    rig.Set("TimbreArpeggiate", 1.0f);
    rig.Set("TimbreRepeat", 0.0f);
    rig.Set("TimbrePattern", 0.2f);
    rig.Plain("TimbreRepeatRate", 10.0f);
    for (int key : {60, 64, 67})
        rig.Note(key);
    const TyndalVoiceGroup& g = rig.e->voiceGroup();
    std::vector<int> played;
    int steps = g.arpSteps;
    // Ends when the arpeggio stops by itself; 200 blocks, two seconds, is the limit if it doesn't.
    for (int block = 0; block < 200 && g.arpRunning; ++block) {
        rig.Run(441, 441);
        if (g.arpSteps == steps)
            continue;
        steps = g.arpSteps;
        played.push_back(g.arpCurrent->note);
        // Sent while 64 is the key playing. Without it the pass would end after 67; with it the
        // steps go on through 60 and back to 64.
        if (played.size() == 1)
            rig.Note(64); // 64 is still held
    }
    EXPECT_EQ(played, (std::vector<int>{64, 67, 60, 64}));
    EXPECT_FALSE(g.arpRunning);
    EXPECT_EQ(g.held.count, 3) << "the second press made no voice";
}

TEST(Arpeggio, EachStepReachesMidiOutAsANoteOffThenANoteOn)
{
    struct Case {
        float polyphony;
        bool send;
        const char* name;
    };
    const Case cases[] = {{0.25f, true, "poly"}, {0.75f, true, "mono"}, {1.0f, true, "legato"}, {0.25f, false, "off"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.Set("ArpegMIDISend", c.send ? 1.0f : 0.0f);
        rig.Set("TimbrePolyphony", c.polyphony);
        rig.Set("TimbreArpeggiate", 1.0f);
        rig.Set("TimbreRepeat", 1.0f);
        rig.Set("TimbrePattern", 0.2f);
        rig.Plain("TimbreRepeatRate", 10.0f);
        rig.Run(256, 256);
        std::vector<std::pair<int, int>> events;
        // Called after the presses and after each Run. The expected list has each event once, so
        // this relies on GetMidiOut not returning the same event at two calls.
        auto collect = [&] {
            const TyndalMidiOutEvent* list = nullptr;
            const int n = rig.e->GetMidiOut(&list);
            for (int i = 0; i < n; ++i) {
                EXPECT_EQ(list[i].length, 3);
                events.emplace_back(list[i].bytes[0], list[i].bytes[1]);
                // Steps send the velocity the keys were pressed with, which is Note's default of
                // 100.
                if (list[i].bytes[0] == 0x90) {
                    EXPECT_EQ(list[i].bytes[2], 100);
                }
            }
        };
        for (int key : {60, 64, 67})
            rig.Note(key);
        collect();
        // 55 blocks are 24255 samples. The fifth step comes near 22050 and the sixth would come
        // near 26460, beyond even the 512 samples rendered after the release.
        for (int block = 0; block < 55; ++block) { // 0.55 s: the steps to 64, 67, 60, 64, 67
            rig.Run(441, 441);
            collect();
        }
        // 67 is the key playing by now and goes up last, so releasing 60 and 64 adds no event and
        // the list ends with a single note-off.
        for (int key : {60, 64, 67})
            rig.Note(key, false);
        rig.Run(512, 256);
        collect();
        if (!c.send) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        // The first press sends a note-on alone. Each of the five steps then adds a pair, the
        // note-off first, and the final release makes it 12 events.
        std::vector<std::pair<int, int>> expected{{0x90, 60}};
        int last = 60;
        for (int key : {64, 67, 60, 64, 67}) {
            expected.emplace_back(0x80, last);
            expected.emplace_back(0x90, key);
            last = key;
        }
        expected.emplace_back(0x80, last); // the release of the key that sent the last note-on
        EXPECT_EQ(events, expected);
    }
}

TEST(Repeat, ADelayedEnvelopeHoldsEachRepeatForItsDelayBeforeTheDamp)
{
    // 2 Hz and a 0.2 s volume delay: the note first sounds after the delay;
    // each trigger lets it ring 0.2 s more, damps it and starts it again 5 ms
    // later without waiting for the delay.
    Rig rig;
    rig.Set("TimbreRepeat", 1.0f);
    rig.Plain("TimbreRepeatRate", 2.0f);
    rig.Plain("PartialVEnvDelay 1", 0.2f);
    rig.Run(256, 256);
    rig.Note(69);
    // Two seconds hold four onsets, near 8820, 30870, 52920 and 74970, so the count asserted below
    // has none to spare.
    rig.Run(44100 * 2, 256);
    const std::vector<long> onsets = Onsets(rig.left);
    ASSERT_GE(onsets.size(), 4u);
    EXPECT_NEAR(static_cast<double>(onsets[0]), 8820.0, 2.0) << "after the delay";
    // The first trigger comes 5 ms early (at 21830), the damp 0.2 s after it,
    // the restart 5 ms after the damp.
    EXPECT_NEAR(static_cast<double>(onsets[1]), 21830.0 + 8820.0 + 220.0, 3.0);
    float held = 0.0f; // from 10 ms after the trigger to 10 ms before the damp
    for (long i = 21830 + 441; i < 21830 + 8820 - 441; ++i)
        held = std::max(held, std::fabs(rig.left[static_cast<size_t>(i)]));
    EXPECT_GT(held, 0.1f) << "the note rings on through the delay";
    for (size_t i = 2; i < onsets.size(); ++i)
        EXPECT_NEAR(static_cast<double>(onsets[i] - onsets[i - 1]), 22050.0, 2.0) << i;
}

namespace {
// Gives one gap fewer than there are onsets. None or one onset gives an empty list, and a loop
// over that checks nothing, which is why a minimum size is asserted beside most of these loops.
std::vector<long> Gaps(const std::vector<long>& onsets)
{
    std::vector<long> g;
    for (size_t i = 1; i < onsets.size(); ++i)
        g.push_back(onsets[i] - onsets[i - 1]);
    return g;
}
} // namespace

TEST(Repeat, TheRateFollowsItsRoutes)
{
    {
        SCOPED_TRACE("velocity scales the rate of each note");
        const struct {
            int velocity;
            long period; // 44100 / (10 Hz x velocity / 127)
        } cases[] = {{127, 4410}, {64, 8751}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.velocity);
            Rig rig;
            rig.Set("TimbreRepeat", 1.0f);
            rig.Plain("TimbreRepeatRate", 10.0f);
            rig.RouteRepeatRate(3);
            rig.Note(69, true, c.velocity);
            rig.Run(44100, 256);
            const std::vector<long> gaps = Gaps(Onsets(rig.left));
            // At velocity 64 the rate is 10 x 64 / 127 = 5.04 Hz: five onsets in the second, thus
            // four gaps.
            ASSERT_GE(gaps.size(), 3u);
            for (long g : gaps)
                EXPECT_NEAR(static_cast<double>(g), static_cast<double>(c.period), 1.0);
        }
    }
    {
        SCOPED_TRACE("a wheel at 0 holds the repeat; moved up, the next re-strike comes at once");
        Rig rig;
        rig.Set("TimbreRepeat", 1.0f);
        rig.Plain("TimbreRepeatRate", 10.0f);
        rig.RouteRepeatRate(4);
        rig.Wheel(0);
        rig.Note(69);
        rig.Run(22050, 256);
        // A voice with repeat switched off would also show no onsets. The flag proves that the
        // repeat is on and merely waits at a rate of 0.
        ASSERT_TRUE(rig.e->firstActiveVoice() != nullptr && rig.e->firstActiveVoice()->repeating);
        EXPECT_TRUE(Onsets(rig.left).empty());
        rig.Wheel(127);
        rig.Run(22050, 256);
        const std::vector<long> onsets = Onsets(rig.left);
        // The wheel moved just before this Run, so index 0 of the buffers is the moment of the
        // change.
        ASSERT_GE(onsets.size(), 4u);
        // Damped at once, back 5 ms later.
        EXPECT_NEAR(static_cast<double>(onsets[0]), 220.0, 5.0);
        for (long g : Gaps(onsets))
            EXPECT_NEAR(static_cast<double>(g), 4410.0, 1.0);
    }
}

TEST(Repeat, SettingsChangedWhileTheKeyIsHeldTakeEffectAtOnce)
{
    Rig rig;
    rig.Plain("TimbreRepeatRate", 10.0f);
    rig.Note(69);
    rig.Run(8820, 256);
    EXPECT_TRUE(Onsets(rig.left).empty());

    rig.Set("TimbreRepeat", 1.0f); // starts: the first re-strike a period (less 5 ms) later
    rig.Run(22050, 256);
    std::vector<long> onsets = Onsets(rig.left);
    ASSERT_GE(onsets.size(), 4u);
    EXPECT_NEAR(static_cast<double>(onsets[0]), 4410.0, 10.0);
    for (long g : Gaps(onsets))
        EXPECT_NEAR(static_cast<double>(g), 4410.0, 1.0);

    rig.Plain("TimbreRepeatRate", 5.0f); // the running clock takes the new rate
    rig.Run(44100, 256);
    onsets = Onsets(rig.left);
    ASSERT_GE(onsets.size(), 4u);
    for (long g : Gaps(onsets))
        EXPECT_NEAR(static_cast<double>(g), 8820.0, 1.0);

    rig.Set("TimbreRepeat", 0.0f); // stops
    // These 1000 samples leave ample room for a restart 5 ms, about 220 samples, after its damp.
    // The next Run replaces them, so they aren't searched.
    rig.Run(1000, 256);            // a restart already scheduled still comes
    rig.Run(22050, 256);
    EXPECT_TRUE(Onsets(rig.left).empty());
    // A voice that had gone silent would pass the onset check as well, so the level has to show
    // that the note is still there.
    EXPECT_GT(*std::max_element(rig.left.begin(), rig.left.end()), 0.01f); // the note sounds on
}

TEST(Repeat, ATempoChangeMovesASynchronisedRate)
{
    Rig rig;
    rig.e->SetTempo(120.0f);
    rig.Set("TimbreRepeat", 1.0f);
    rig.Set("TimbreRepArpSync", 1.0f);
    rig.Plain("TimbreRepeatBPM", 4.0f); // four to a beat
    rig.InstallRouting([](const RoutingSet& s) { return (s.sourceMasks[50] & 0x10) != 0; });
    rig.Note(69);
    rig.Run(22050, 256);
    for (long g : Gaps(Onsets(rig.left)))
        EXPECT_NEAR(static_cast<double>(g), 5512.5, 1.0);
    rig.e->SetTempo(60.0f);
    rig.Run(44100, 256);
    const std::vector<long> gaps = Gaps(Onsets(rig.left));
    // At 60 bpm four to a beat is 4 a second, 44100 / 4 = 11025 samples. Two gaps are the least
    // that leave one to check once the first is skipped.
    ASSERT_GE(gaps.size(), 2u);
    for (size_t i = 1; i < gaps.size(); ++i) // the first straddles the change
        EXPECT_NEAR(static_cast<double>(gaps[i]), 11025.0, 1.0);
}

TEST(Arpeggio, StepsComeAtTheRateOfTheKeyThatPlays)
{
    Rig rig;
    rig.Set("TimbreArpeggiate", 1.0f);
    rig.Set("TimbreRepeat", 1.0f);
    rig.Set("TimbrePattern", 0.2f); // up
    rig.Plain("TimbreRepeatRate", 10.0f);
    rig.RouteRepeatRate(3);
    rig.Note(60, true, 127); // 10 Hz
    rig.Note(64, true, 64);  // 5.04 Hz
    const TyndalVoiceGroup& g = rig.e->voiceGroup();
    ASSERT_TRUE(g.arpRunning);
    std::vector<int> played;
    std::vector<long> at;
    int steps = g.arpSteps;
    std::vector<float> l(1), r(1);
    // The six steps alternate waits of about 4410 and 8751 samples and are over well before sample
    // 40000; the limit of two seconds only matters if they stall.
    for (long n = 0; n < 88200 && played.size() < 6; ++n) {
        rig.e->Render(l.data(), r.data(), 1);
        if (g.arpSteps != steps) {
            steps = g.arpSteps;
            played.push_back(g.arpCurrent->note);
            at.push_back(n);
        }
    }
    ASSERT_EQ(played, (std::vector<int>{64, 60, 64, 60, 64, 60}));
    // Starts at 1 because each wait is judged by the key of the step before it: after 60, struck
    // at velocity 127, the wait is 4410 samples, and after 64 at velocity 64 it is about 8751.
    for (size_t i = 1; i < at.size(); ++i) {
        SCOPED_TRACE(i);
        // The wait after a step is the period of the key it played.
        EXPECT_NEAR(static_cast<double>(at[i] - at[i - 1]), played[i - 1] == 60 ? 4410.0 : 8751.5, 1.0);
    }
}

TEST(Arpeggio, SwitchedWhileKeysAreHeldItStartsAndStops)
{
    Rig rig;
    rig.Set("TimbreRepeat", 1.0f);
    rig.Set("TimbrePattern", 0.2f);
    rig.Plain("TimbreRepeatRate", 10.0f);
    for (int key : {60, 64, 67})
        rig.Note(key);
    rig.Run(2048, 256);
    const TyndalVoiceGroup& g = rig.e->voiceGroup();
    EXPECT_FALSE(g.arpRunning);

    rig.Set("TimbreArpeggiate", 1.0f);
    rig.Run(256, 256);
    ASSERT_TRUE(g.arpRunning);
    ASSERT_NE(g.arpCurrent, nullptr);
    EXPECT_EQ(g.arpCurrent->note, 67); // the key playing last starts it
    for (TyndalVoice* v = g.held.head; v != nullptr; v = TyndalList<TyndalVoice, kVoiceSlotHeld>::Next(v))
        EXPECT_FALSE(v->repeating); // the arpeggio re-strikes now, not each key
    const int before = g.arpSteps;
    // With the block before it, 9256 samples have passed since the switch: enough for the steps
    // due near 4410 and 8820, but not for the one near 13230.
    rig.Run(9000, 256);
    EXPECT_EQ(g.arpSteps - before, 2);

    rig.Set("TimbreArpeggiate", 0.0f);
    rig.Run(256, 256);
    EXPECT_FALSE(g.arpRunning);
    // `arpCurrent` isn't cleared by the stop but points at the head of the held list, so
    // `arpRunning` is what tells whether the arpeggio runs.
    EXPECT_EQ(g.arpCurrent, g.held.head);
    for (TyndalVoice* v = g.held.head; v != nullptr; v = TyndalList<TyndalVoice, kVoiceSlotHeld>::Next(v))
        EXPECT_TRUE(v->repeating); // each key repeats again
}

TEST(Arpeggio, ReleasingAKeyWhoseRateIsZeroStepsAtOnceToAKeyWithARate)
{
    // The key's pressure scales the rate: the first key, pressed without
    // pressure, holds the arpeggio; the second, pressed hard, waits its turn.
    Rig rig;
    rig.Set("TimbreArpeggiate", 1.0f);
    rig.Set("TimbreRepeat", 1.0f);
    rig.Set("TimbrePattern", 0.2f); // up
    rig.Plain("TimbreRepeatRate", 10.0f);
    rig.RouteRepeatRate(5);
    rig.Note(60);
    rig.Note(64);
    rig.PolyPressure(64, 127);
    // Two steps would fit in this time at 10 Hz. None comes, because the clock follows the key
    // playing, 60, whose pressure is 0, and not the pressed-down 64.
    rig.Run(8820, 256);
    const TyndalVoiceGroup& g = rig.e->voiceGroup();
    ASSERT_TRUE(g.arpRunning);
    ASSERT_NE(g.arpCurrent, nullptr);
    EXPECT_EQ(g.arpCurrent->note, 60);
    const int steps = g.arpSteps;

    // Released, the key at rate 0 gives way in the next block; the key that
    // plays then re-strikes at its own 10 Hz.
    rig.Note(60, false);
    rig.Run(256, 256);
    ASSERT_TRUE(g.arpRunning);
    // Exactly one step: the release moves the arpeggio on to 64 once, within a single block.
    EXPECT_EQ(g.arpSteps, steps + 1);
    ASSERT_NE(g.arpCurrent, nullptr);
    EXPECT_EQ(g.arpCurrent->note, 64);
    rig.Run(22050, 256);
    const std::vector<long> onsets = Onsets(rig.left);
    ASSERT_GE(onsets.size(), 4u);
    for (long gap : Gaps(onsets))
        EXPECT_NEAR(static_cast<double>(gap), 4410.0, 1.0);
    // With one key held, the arpeggio steps from 64 to 64, and each of those steps is a re-strike.
    // The counter must therefore grow by one for each onset in the last Run.
    EXPECT_EQ(g.arpSteps, steps + 1 + static_cast<int>(onsets.size()));
}
