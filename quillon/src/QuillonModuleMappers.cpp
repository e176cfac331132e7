/*
 * Turns one parameter of a synth module into changed words of that module's record.
 * WriteModuleParam selects the module kind, converts the value there or in Oscillator, Envelope or
 * Lfo, and queues the result in a Writes object. Nothing reaches the record until Writes::Apply
 * runs at the very end, so an exception from an unknown number, a table index or a word number
 * leaves the record as it was. Word numbers count 32-bit words from the start of the record, and
 * words 0 to 3 cannot be written.
 */
#include "QuillonModuleMappers.h"
#include "QuillonCatalogue.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace Norvane::Quillon {
namespace {

constexpr float kArpSyncRates[20] = {0.125f, 0.14285715f, 0.16666667f, 0.2f, 0.25f, 0.33333334f, 0.5f, 1.0f, 1.5f, 2.0f,
                                     3.0f,   4.0f,        6.0f,        8.0f, 12.0f, 16.0f,       24.0f, 32.0f, 48.0f, 64.0f};
// The entries run from -16 to -2 and then jump to 1 and 2: index 14 gives -2 and index 15 gives 1,
// so -1 and 0 cannot be chosen.
constexpr float kChorusSyncRates[17] = {-16, -15, -14, -13, -12, -11, -10, -9, -8, -7, -6, -5, -4, -3, -2, 1, 2};
// The values fall as the index rises, from 32 at index 0 through 1 at index 11 to 0.25 at index
// 16.
constexpr float kDelaySyncTimes[17] = {32.0f, 16.0f, 12.0f, 8.0f, 6.0f, 4.0f, 3.0f, 2.6666667f, 2.0f,
                                       1.5f,  1.3333334f, 1.0f, 0.75f, 0.6666667f, 0.5f, 0.33333334f, 0.25f};
constexpr float kLfoRatios[19] = {0.03125f, 0.0625f, 0.083333336f, 0.125f, 0.16666667f, 0.25f, 0.33333334f,
                                  0.375f,   0.5f,    0.6666667f,   0.75f,  1.0f,        1.3333334f, 1.5f,
                                  2.0f,     3.0f,    4.0f,         8.0f,   16.0f};

float AsFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
int32_t AsInt(uint32_t bits)
{
    return static_cast<int32_t>(bits);
}
// Twelve semitones double the result; 9 gives about 1.6818 and -12 gives 0.5.
float Ratio(float semitones)
{
    return static_cast<float>(std::exp2(static_cast<double>(semitones) / 12.0));
}
template <size_t N>
float TableAt(const float (&table)[N], uint32_t bits)
{
    const int32_t n = AsInt(bits);
    // The index arrives as a signed number, so the negative side is tested before the cast to
    // size_t. For a 17-entry table 0 to 16 pass and 17 throws.
    if (n < 0 || static_cast<size_t>(n) >= N)
        throw std::out_of_range("table index out of range");
    return table[n];
}

// Collects the changes of one parameter, then applies them all or none.
class Writes {
  public:
    Writes(uint8_t* record, uint32_t recordWords) : mRecord(record), mWords(recordWords) {}
    void Word(uint32_t index, uint32_t value)
    {
        // Checked while queuing, when the record is still untouched. The mCount test keeps both
        // arrays here, and the caller's array that Apply fills, within kMaxParamWords entries.
        if (index >= mWords || index < 4 || mCount >= kMaxParamWords)
            throw std::out_of_range("module word out of range");
        mIndex[mCount] = static_cast<uint8_t>(index);
        mValue[mCount++] = value;
    }
    void Float(uint32_t index, float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        Word(index, bits);
    }
    void Bits(uint32_t index, uint32_t first, uint32_t last, uint32_t value)
    {
        // A field of all 32 bits gets a constant mask, because shifting a 32-bit value by 32 is
        // undefined. For bits 2 to 3 the mask is ((1 << 2) - 1) << 2 = 0xC, and a value of 5 is
        // cut to that width and stores 1.
        const uint32_t mask = (last - first == 31 ? 0xFFFFFFFFu : ((1u << (last - first + 1)) - 1u)) << first;
        Word(index, (Read(index) & ~mask) | ((value << first) & mask));
    }
    // Searches the queued changes from newest to oldest before falling back to the record, so a
    // value derived later in the same call sees the change just queued. A word past the record
    // reads as 0, without touching memory there.
    uint32_t Read(uint32_t index) const
    {
        for (int i = mCount - 1; i >= 0; --i)
            if (mIndex[i] == index)
                return mValue[i];
        uint32_t v = 0;
        if (index < mWords)
            std::memcpy(&v, mRecord + 4 * index, 4);
        return v;
    }
    int Apply(uint8_t* words)
    {
        for (int i = 0; i < mCount; ++i) {
            std::memcpy(mRecord + 4 * mIndex[i], &mValue[i], 4);
            words[i] = mIndex[i];
        }
        return mCount;
    }

  private:
    uint8_t* mRecord;
    uint32_t mWords;
    uint8_t mIndex[kMaxParamWords] = {};
    uint32_t mValue[kMaxParamWords] = {};
    int mCount = 0;
};

[[noreturn]] void Unknown(const char* text)
{
    throw std::out_of_range(text);
}

void Oscillator(Writes& w, uint32_t id, uint32_t v)
{
    // Word 11 is derived from words 5 to 7 and has to be queued again, after its input, when one
    // of them changes. Only those three are copied to tmp, at their record offsets, because
    // OscillatorFrequency reads just bytes 20 to 31. Read supplies the new value for the changed
    // word and the stored values for the other two.
    auto frequency = [&w] {
        uint8_t tmp[48];
        for (uint32_t i = 5; i <= 7; ++i) {
            const uint32_t x = w.Read(i);
            std::memcpy(tmp + 4 * i, &x, 4);
        }
        w.Float(11, OscillatorFrequency(tmp));
    };
    switch (id) {
    case 3: w.Word(4, v); return;
    case 4: w.Float(6, Ratio(AsFloat(v))); frequency(); return;
    case 5: w.Float(7, Ratio(static_cast<float>(AsInt(v)))); frequency(); return;
    // The octave is kept in semitones: 5 is stored as 60, which Ratio later turns into 32.
    case 6: w.Float(5, 12.0f * static_cast<float>(AsInt(v))); frequency(); return;
    case 7: w.Word(8, v); return;
    case 8: w.Word(9, v); return;
    case 9: w.Word(10, v); return;
    default: Unknown("QuillonOscillator ModuleParamId unknown");
    }
}

void Envelope(Writes& w, uint32_t id, uint32_t v)
{
    switch (id) {
    case 8: w.Word(5, v); return;
    case 9: w.Word(6, v); return;
    case 10: w.Word(7, v); return;
    // Decibels become a linear gain: -60 gives 0.001 and 0 gives 1.
    case 11: w.Float(8, static_cast<float>(std::pow(10.0, AsFloat(v) * 0.05))); return;
    case 12: w.Float(9, 9.0f * AsFloat(v) + 1.0f); return;
    case 13: w.Word(10, v); return;
    case 14: w.Word(11, v); return;
    case 16: w.Float(13, 9.0f * AsFloat(v) + 1.0f); return;
    case 19: w.Float(16, 9.0f * AsFloat(v) + 1.0f); return;
    default:
        if (id <= 7 || id == 15 || id == 17 || id == 18)
            Unknown("envelope ModuleParamId unimplemented");
        Unknown("envelope ModuleParamId unknown");
    }
}

void Lfo(Writes& w, uint32_t id, uint32_t v)
{
    switch (id) {
    case 8: w.Word(8, v); return;
    case 9: w.Word(5, v); return;
    case 11: w.Word(6, v); return;
    case 12: w.Float(9, TableAt(kLfoRatios, v)); return;
    case 14: w.Word(12, v); return;
    case 15: w.Word(7, v); return;
    default:
        if (id <= 7 || id == 10 || id == 13)
            Unknown("Case Not implemented");
        Unknown("Lfo ModuleParamId unknown");
    }
}

} // namespace

// Takes word 5 in semitones but words 6 and 7 as finished ratios, which is how Oscillator stores
// them. With 60, 1 and 2^(9/12) the result is 8.175799 x 32 x 1.6818, about 440 Hz. A ratio word
// still at 0 makes the whole product 0.
float OscillatorFrequency(const uint8_t* record)
{
    float octave, fine, semitone;
    std::memcpy(&octave, record + 20, 4);
    std::memcpy(&fine, record + 24, 4);
    std::memcpy(&semitone, record + 28, 4);
    return 8.175799f * Ratio(octave) * fine * semitone;
}

int WriteModuleParam(uint32_t kind, uint32_t id, uint32_t v, uint8_t* record, uint32_t recordWords, float sampleRate,
                     uint8_t words[kMaxParamWords])
{
    Writes w(record, recordWords);
    switch (kind) {
    case Kind::Oscillator: Oscillator(w, id, v); break;
    case Kind::Envelope: Envelope(w, id, v); break;
    case Kind::Lfo: Lfo(w, id, v); break;
    case Kind::Filter:
        switch (id) {
        case 3: w.Word(7, v); break;
        case 4: w.Word(6, v); break;
        case 5: w.Word(4, v); break;
        case 6: w.Word(5, v); break;
        default: Unknown(id <= 2 ? "Not Implemented" : "multimodeFilter ModuleParamId unknown");
        }
        break;
    case Kind::MiniMixer:
        if (id >= 7 && id <= 11)
            w.Word(id - 2, v);
        else
            Unknown(id <= 6 ? "Not Implemented" : "MiniMixer ModuleParamId unknown");
        break;
    case Kind::KbdFollow:
        if (id == 3)
            w.Word(4, v);
        else if (id >= 2052 && id <= 2067)
            w.Word(id - 2047, v);
        else
            Unknown("KbdFollowTransformer ParamID unKnown");
        break;
    case Kind::VoiceModulator:
        // Parameters 3 to 130 fill words 4 to 131, and 131 to 154 fill words 134 to 157. The two
        // words in between go to the last two parameters in swapped order: 155 to word 133 and 156
        // to word 132.
        if (id >= 3 && id <= 130)
            w.Word(id + 1, v);
        else if (id >= 131 && id <= 154)
            w.Word(id + 3, v);
        else if (id == 155)
            w.Word(133, v);
        else if (id == 156)
            w.Word(132, v);
        else
            Unknown("VoiceModulatorParameters ModuleParamId unknown");
        break;
    case Kind::SynthOutput:
        switch (id) {
        case 3: w.Word(4, v); break;
        case 4: w.Bits(5, 0, 0, v); break;
        case 5: w.Bits(5, 1, 1, v); break;
        case 6: w.Bits(5, 2, 3, v); break;
        default: Unknown("SynthOutput ModuleParamId unknown");
        }
        break;
    case Kind::ProgramHeader:
        switch (id) {
        case 4: w.Bits(4, 0, 2, v); break;
        case 6: w.Bits(4, 10, 10, v); break;
        case 7: w.Bits(4, 11, 15, v); break;
        case 11: w.Bits(4, 20, 20, v); break;
        case 12: w.Word(5, v); break;
        default:
            Unknown(id == 5 || (id >= 8 && id <= 28) ? "Case Not implemented" : "ProgramHeader ModuleParamId unknown");
        }
        break;
    case Kind::ProgInputs:
        switch (id) {
        // The eight fields of word 4 cover its 32 bits without gap or overlap, so widening one
        // would overwrite a neighbour.
        case 5: w.Bits(4, 0, 2, v); break;
        case 6: w.Bits(4, 3, 10, v); break;
        case 7: w.Bits(4, 11, 18, v); break;
        case 8: w.Bits(4, 24, 30, v); break;
        case 9: w.Bits(4, 23, 23, v); break;
        case 10: w.Bits(4, 19, 20, v); break;
        case 11: w.Bits(4, 21, 22, v); break;
        case 12: w.Bits(4, 31, 31, v); break;
        case 13: w.Word(5, v); break;
        case 14: w.Word(7, v); break;
        case 15: w.Word(6, v); break;
        case 16: w.Word(8, v); break;
        // An unknown number is no error for this kind: nothing is queued and the answer is 0
        // words.
        default: break;
        }
        break;
    case Kind::Arpeggio:
        switch (id) {
        case 7: w.Bits(6, 0, 0, v); break;
        case 8: w.Bits(6, 11, 11, v); break;
        case 9: w.Bits(6, 2, 4, v); break;
        case 10: w.Bits(6, 5, 7, v); break;
        case 13: w.Bits(6, 1, 1, v); break;
        case 12: w.Float(4, TableAt(kArpSyncRates, v)); break;
        case 14: w.Word(5, v); break;
        default: Unknown(id == 11 ? "Case Not implemented" : "Arpeggio ModuleParamId unknown");
        }
        break;
    case Kind::Chorus:
        switch (id) {
        case 7: w.Word(5, v); break;
        case 9: w.Word(6, v); break;
        case 10: w.Word(8, v); break;
        case 11: w.Word(9, v); break;
        case 12: w.Word(12, v); break;
        case 13: w.Word(14, v); break;
        case 14: w.Word(10, v); break;
        case 15: w.Word(15, v); break;
        case 16: w.Float(7, TableAt(kChorusSyncRates, v)); break;
        default: Unknown(id == 8 ? "Chorus ModuleParamId not implemented" : "Chorus ModuleParamId unknown");
        }
        break;
    case Kind::Delay:
        switch (id) {
        case 7: w.Word(16, v); break;
        // Milliseconds become samples: 500 at 48000 Hz gives 24000. The stored count belongs to
        // the rate passed in, so the parameter has to be written again to keep its time at another
        // rate.
        case 9: w.Float(4, AsFloat(v) * 0.001f * sampleRate); break;
        case 10: w.Float(5, AsFloat(v) * 0.001f * sampleRate); break;
        case 11: w.Word(8, v); break;
        case 12: w.Word(9, v); break;
        case 13: w.Word(12, v); break;
        case 14: w.Word(13, v); break;
        case 15: w.Word(14, v); break;
        case 16: w.Word(15, v); break;
        case 17: w.Float(6, TableAt(kDelaySyncTimes, v)); break;
        case 18: w.Float(7, TableAt(kDelaySyncTimes, v)); break;
        default: Unknown(id == 8 ? "Delay ModuleParamId not implemented" : "Delay ModuleParamId unknown");
        }
        break;
    case Kind::GlobalSettings:
        switch (id) {
        case 5: w.Word(7, v); break;
        // The factor is 1/440, so 440 is stored as 1 and 460 as about 1.04545.
        case 6: w.Float(5, AsFloat(v) * 0.0022727272f); break;
        default:
            Unknown(id == 2 || id == 4 || (id >= 7 && id <= 11) ? "Case Not implemented"
                                                                 : "GlobalKernelSettings ModuleParamId unknown");
        }
        break;
    case Kind::Tuning:
        if (id >= 3 && id <= 66)
            w.Word(id + 1, v);
        break;
    case Kind::Distortion:
        switch (id) {
        case 6: w.Word(4, v); break;
        case 5: w.Word(5, v); break;
        case 7: w.Word(6, v); break;
        case 3: w.Word(7, v); break;
        case 4: w.Float(8, static_cast<float>(std::pow(10.0, AsFloat(v) / 20.0))); break;
        default: Unknown("Distortion ModuleParamId unknown");
        }
        break;
    case Kind::Multi: {
        // Parameters 4 + 14 x part + k of the part records.
        if (id < 4)
            Unknown("Case Not implemented");
        // The test above keeps id - 4 from wrapping round in unsigned arithmetic. A part has 14
        // parameter numbers but 8 words: id 21 gives part 17 / 14 = 1 and k = 17 % 14 = 3, which
        // is bits 17 to 23 of word kMultiPartWord + 8.
        const uint32_t part = (id - 4) / 14, k = (id - 4) % 14;
        switch (k) {
        case 3: w.Bits(kMultiPartWord + 8 * part, 17, 23, v); break;
        case 10: w.Bits(kMultiPartWord + 8 * part, 24, 27, v); break;
        case 11: w.Bits(kMultiPartWord + 8 * part, 16, 16, v); break;
        case 12: w.Bits(kMultiPartWord + 1 + 8 * part, 24, 24, v); break;
        case 13: w.Bits(kMultiPartWord + 1 + 8 * part, 25, 31, v); break;
        default: Unknown("Case Not implemented");
        }
        break;
    }
    default: Unknown("Can't find Mapper for this module kind");
    }
    return w.Apply(words);
}

} // namespace Norvane::Quillon
