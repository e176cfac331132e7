// Voice modulator (kind 39): at a note start the voice picks one of eight
// boards of sixteen values by the playing mode, counts it as used while the
// note lasts, outputs its values and tells the controller which board played.
// The selection state lives in the program's parameter block, shared by all voices.

#include "ModuleCommon.h"
#include "QuillonSoftwareAudioKernel.h"

namespace Norvane::Quillon::Modules {

namespace {

// Word layout: 4 to 131 hold the boards' values, 134 to 141 the board switches, 142 to 157 the
// output switches, 159 to 190 the board each voice holds and 191 to 198 the use count of each
// board.
constexpr uint32_t kOn = 132, kMode = 133, kBoardOn = 134, kRouted = 142, kRotation = 158, kAssigned = 159,
                   kCounts = 191;

// The board this voice plays, -1 for none; kept per voice, unlike the words behind Block.
struct VoiceModulatorState {
    int32_t assigned;
};

// Reads and writes the shared selection words. The rotation word packs three fields: the index in
// bits 0-15, the last board in bits 16-30 and the direction in bit 31, so index 3, last board 5
// and up make 0x80050003. Each setter must keep the other two fields.
struct Block {
    QuillonModule& m;
    int32_t Get(uint32_t w) const { return WordI(m, w); }
    void Set(uint32_t w, int32_t v)
    {
        if (uint32_t* p = m.Word(w))
            *p = static_cast<uint32_t>(v);
    }
    bool BoardOn(int32_t b) const { return b >= 0 && b < 8 && Get(kBoardOn + static_cast<uint32_t>(b)) != 0; }
    // The cast restores the sign: a stored 0xFFFF reads back as -1.
    int32_t Index() const { return static_cast<int16_t>(Get(kRotation) & 0xFFFF); }
    void SetIndex(int32_t i) { Set(kRotation, static_cast<int32_t>((Get(kRotation) & 0xFFFF0000u) | (i & 0xFFFF))); }
    int32_t Last() const { return (Get(kRotation) >> 16) & 0x7FFF; }
    void SetLast(int32_t b)
    {
        Set(kRotation, static_cast<int32_t>((static_cast<uint32_t>(Get(kRotation)) & 0x8000FFFFu) |
                                            (static_cast<uint32_t>(b) & 0x7FFF) << 16));
    }
    bool Up() const { return static_cast<uint32_t>(Get(kRotation)) >> 31; }
    void SetUp(bool up)
    {
        const uint32_t w = static_cast<uint32_t>(Get(kRotation));
        Set(kRotation, static_cast<int32_t>(up ? w | 0x80000000u : w & 0x7FFFFFFFu));
    }
    int32_t Count(int32_t b) const { return Get(kCounts + static_cast<uint32_t>(b)); }
};

// A zeroed state would name board 0, so -1 keeps the outputs at 0 until a note start picks a
// board.
void StartVoiceModulator(QuillonModule& m, bool) { StateOf<VoiceModulatorState>(m).assigned = -1; }

// Returns the board for a new note or -1, and moves the shared rotation on; the use counts are
// left to the caller.
int32_t Select(Block& b, int32_t mode, QuillonModule& m)
{
    bool any = false;
    for (int32_t k = 0; k < 8; ++k)
        any |= b.BoardOn(k);
    if (mode == 5) {
        int32_t n = 0;
        for (int32_t k = 0; k < 8; ++k)
            n += b.BoardOn(k);
        if (n == 0)
            return -1;
        const uint32_t r = m.owner ? m.owner->NextRandom() : 0u;
        // With boards 1, 4 and 6 on and r = 5, pick is 2: the loop passes 1 and 4 and takes 6. The
        // return for n == 0 above keeps the modulo from dividing by zero.
        int32_t pick = static_cast<int32_t>(r % static_cast<uint32_t>(n));
        for (int32_t k = 0; k < 8; ++k)
            if (b.BoardOn(k) && pick-- == 0) {
                b.SetIndex(k);
                return k;
            }
        return -1;
    }
    // Mode 3 stores -1 when it finds no board; 7 replaces it before the modes below use the index.
    if (b.Index() == -1) {
        if (mode > 5 && m.owner)
            m.owner->Fail(0);
        b.SetIndex(7);
        return any ? 7 : -1;
    }
    if (mode > 5) {
        if (m.owner)
            m.owner->Fail(0);
        return -1;
    }
    // A step may land on a board that is off, so up to eight steps are tried, each storing its
    // index for the next.
    for (int attempt = 0; attempt < 8; ++attempt) {
        int32_t assigned = -1;
        int32_t index = b.Index();
        switch (mode) {
        // When no board is in use the cycle restarts at the first board that is on; otherwise it
        // goes on as mode 0.
        case 4: {
            int32_t total = 0;
            for (int32_t k = 0; k < 8; ++k)
                total += b.Count(k);
            if (total == 0) {
                index = 0;
                for (int32_t k = 0; k < 8; ++k)
                    if (b.BoardOn(k)) {
                        index = k;
                        break;
                    }
            }
            [[fallthrough]];
        }
        // The index names the next board to try: from 6 with just board 1 on, the attempts are 6,
        // 7, 0 and 1, and the index ends at 2.
        case 0:
            assigned = index;
            index = (index + 1) % 8;
            break;
        // Here the index names the board tried last, so it moves down first; from 0 it wraps to 7.
        case 1:
            if (index < 0)
                b.SetLast(0);
            index -= 1;
            if (index < 0)
                index += 8;
            index %= 8;
            assigned = index;
            break;
        case 2: {
            assigned = index;
            if ((!b.Up() && index == 0) || (b.Up() && index == 7))
                b.SetUp(!b.Up());
            // When the end board is off, the turn goes back to the previous note's board. With 0
            // to 6 on, rising, and 5 played before, this note takes 6, the index reaches 7 and
            // becomes 5, and the next note plays 5.
            auto turn = [&]() {
                if (b.BoardOn(b.Last()) && !b.BoardOn(index))
                    index = b.Last();
            };
            if (b.Up()) {
                index += 1;
                if (index >= 7) {
                    b.SetUp(false);
                    turn();
                }
            } else {
                index -= 1;
                if (index <= 0) {
                    b.SetUp(true);
                    if (b.Last() < 8)
                        turn();
                }
            }
            break;
        }
        // Takes the board with the lowest count; on a tie the lower number wins, since the
        // comparison is strict.
        case 3: {
            assigned = -1;
            int32_t best = 32;
            for (int32_t k = 0; k < 8; ++k)
                if (b.BoardOn(k) && b.Count(k) < best) {
                    best = b.Count(k);
                    assigned = k;
                }
            b.SetIndex(assigned);
            return assigned;
        }
        default:
            return -1;
        }
        b.SetIndex(index);
        if (b.BoardOn(assigned))
            return assigned;
    }
    return -1;
}

int32_t ProcessVoiceModulator(QuillonModule& m, const ModuleInputs&)
{
    VoiceModulatorState& s = StateOf<VoiceModulatorState>(m);
    Block b{m};
    const bool on = b.Get(kOn) != 0;
    // The mask keeps the voice's word within 159 to 190, below the counts.
    const uint32_t v = m.Instance() & 31;
    if (m.voiceState == 5 && on) {
        const int32_t assigned = Select(b, b.Get(kMode), m);
        s.assigned = assigned;
        // A voice restarted without a release still holds its old board, which is given back here
        // so its count does not stay too high.
        const int32_t previous = b.Get(kAssigned + v);
        if (previous >= 0 && previous < 8 && b.Count(previous) != 0)
            b.Set(kCounts + static_cast<uint32_t>(previous), b.Count(previous) - 1);
        b.Set(kAssigned + v, assigned);
        if (assigned >= 0 && assigned < 8) {
            b.Set(kCounts + static_cast<uint32_t>(assigned), b.Count(assigned) + 1);
            if (m.owner && m.owner->host) {
                const uint32_t channel = m.record ? m.record[15] : 0;
                const uint32_t words[2] = {0x80000u, (channel & 0xFFFF) | static_cast<uint32_t>(assigned) << 16};
                static_cast<QuillonKernelHost*>(m.owner->host)->PostNotification(words, 8);
            }
            // Set after Select, which needs the previous note's board for its turns.
            b.SetLast(assigned);
        }
    }
    for (uint32_t e = 0; e < 16; ++e) {
        // Board 2's output 3, for example, reads word 4 + 32 + 3 = 39.
        float value = 0.0f;
        if (on && s.assigned >= 0 && s.assigned < 8 && b.Get(kRouted + e) != 0)
            value = WordF(m, 4 + 16 * static_cast<uint32_t>(s.assigned) + e);
        SetControl(m, e, value);
    }
    if (m.voiceState == 7 && on) {
        if (s.assigned >= 0 && s.assigned < 8 && b.Count(s.assigned) != 0)
            b.Set(kCounts + static_cast<uint32_t>(s.assigned), b.Count(s.assigned) - 1);
        // Clearing the word stops the next note start from giving the board back again. s.assigned
        // stays, so the outputs hold the board's values while the note dies away.
        b.Set(kAssigned + v, -1);
    }
    return 0;
}

} // namespace

void InstallVoiceModulator(ModuleRoutines& r)
{
    r.start[Kind::VoiceModulator] = &StartVoiceModulator;
    r.process[Kind::VoiceModulator] = &ProcessVoiceModulator;
}

} // namespace Norvane::Quillon::Modules
