/*
 * Turns parameter requests into changes of the program image and into messages for the
 * communicator. Dispatch picks the route by the request's kind; a module parameter goes to the
 * mapper of its module type, whose MapAndSend asks for the affected word indices, finds the
 * module's record in the image, writes the converted values there and posts the same words.
 * GetParamIndices and ApplyParam of a mapper must therefore agree on which words change and in
 * what order. The mappers leave words 0 to 3 of a record alone. A refused value or an unresolved
 * address returns false; an unknown kind or module type throws.
 */
#include "KelmMappers.h"

#include "KernelGlobals.h"
#include "ModuleConnection.h"
#include "ModuleSlots.h"
#include "ProgramImage.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace Norvane::Processor {

namespace {

// Copies bytes rather than casting the pointer, so a record needs no 4-byte alignment: program
// records start at offsets read from the block itself, which are checked for range but not for
// alignment.
uint32_t ReadWord(const uint8_t* record, uint32_t k)
{
    uint32_t w;
    std::memcpy(&w, record + 4 * k, 4);
    return w;
}
void WriteWord(uint8_t* record, uint32_t k, uint32_t w)
{
    std::memcpy(record + 4 * k, &w, 4);
}
float ReadFloat(const uint8_t* record, uint32_t k)
{
    float f;
    std::memcpy(&f, record + 4 * k, 4);
    return f;
}
uint32_t FloatWord(float f)
{
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

// Collects the words a request changes, in index order.
struct Writer {
    uint8_t* record;
    uint64_t* values;
    int32_t count = 0;
    // Stores the word and queues it for the message. values has room for four and count is not
    // checked, so one request may queue at most four words. A word that must stay out of the
    // message goes through WriteWord instead.
    void Word(uint32_t k, uint32_t w)
    {
        WriteWord(record, k, w);
        values[count++] = w;
    }
    void Float(uint32_t k, float f) { Word(k, FloatWord(f)); }
};

// Replaces one bit field and keeps the other bits of old. A value too wide for the field is cut: 9
// put into 3 bits at bit 0 of 0x00FF0000 gives 0x00FF0001.
uint32_t Field(uint32_t old, uint32_t value, uint32_t first, uint32_t bits)
{
    // A full-width field needs its own mask, because shifting a 32-bit value by 32 is undefined.
    const uint32_t mask = (bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1)) << first;
    return ((value << first) & mask) | (old & ~mask);
}

// Fills the front of the index array and leaves the rest as the caller set it; MapAndSend relies
// on that, since the first 0xFF left over marks the end. The list may hold at most four entries.
int32_t Indices(uint8_t indices[4], std::initializer_list<uint32_t> list)
{
    int32_t n = 0;
    for (uint32_t k : list)
        indices[n++] = static_cast<uint8_t>(k);
    return n;
}

// A mapper whose ids map to one word each, copied unchanged, except those
// that Special handles.
class RawMapper : public IKelmParamMapper {
  public:
    RawMapper(const KelmContext& context, const char* unknown) : IKelmParamMapper(context), mUnknown(unknown) {}

    // Asks for a converted id first, then for a raw one, so an id known to both is described by
    // SpecialIndices. An id known to neither throws.
    int32_t GetParamIndices(uint32_t id, uint8_t indices[4]) override
    {
        const int32_t n = SpecialIndices(id, indices);
        if (n >= 0)
            return n;
        const int32_t k = RawIndex(id);
        if (k < 0)
            Unknown();
        indices[0] = static_cast<uint8_t>(k);
        return 1;
    }
    int32_t ApplyParam(const KelmParamRequest& request, uint64_t values[4]) override
    {
        uint8_t* record = LocateParameters(request);
        if (!record)
            return -1;
        Writer writer{record, values};
        // Special must write nothing when it answers kNotSpecial, because the raw word is then
        // queued behind whatever the writer already holds. Other answers, including the refusal
        // -1, go straight back to the caller.
        const int32_t n = Special(request, writer);
        if (n != kNotSpecial)
            return n;
        const int32_t k = RawIndex(request.parameter);
        if (k < 0)
            Unknown();
        writer.Word(static_cast<uint32_t>(k), request.ValueWord());
        return writer.count;
    }

  protected:
    // Differs from -1, so that "not mine, copy it raw" and "value refused" can be told apart.
    static constexpr int32_t kNotSpecial = -100;
    [[noreturn]] void Unknown() const { throw std::out_of_range(mUnknown); }
    virtual int32_t RawIndex(uint32_t id) const = 0;
    // Indices of a converted id, or -1 for a raw or unknown one.
    virtual int32_t SpecialIndices(uint32_t, uint8_t[4]) const { return -1; }
    // Writes a converted id; kNotSpecial for a raw or unknown one, -1 to refuse.
    virtual int32_t Special(const KelmParamRequest&, Writer&) { return kNotSpecial; }

    const char* mUnknown;
};

class Reverb2ParamMapper : public RawMapper {
  public:
    explicit Reverb2ParamMapper(const KelmContext& c) : RawMapper(c, "Reverb2 ModuleParamId unknown") {}
    int32_t RawIndex(uint32_t id) const override
    {
        // Ids 4 to 11 look up their word by id - 4: id 4 goes to word 8, id 5 to word 4, id 9 to
        // word 11. Each word from 4 to 11 appears once.
        static constexpr int32_t kWords[] = {8, 4, 5, 6, 7, 11, 10, 9};
        return id >= 4 && id <= 11 ? kWords[id - 4] : -1;
    }
};

class DistortionParamMapper : public RawMapper {
  public:
    explicit DistortionParamMapper(const KelmContext& c) : RawMapper(c, "Distortion ModuleParamId unknown") {}
    int32_t RawIndex(uint32_t id) const override
    {
        switch (id) {
        case 3: return 7;
        case 5: return 5;
        case 6: return 4;
        case 7: return 6;
        default: return -1;
        }
    }
    int32_t SpecialIndices(uint32_t id, uint8_t indices[4]) const override
    {
        return id == 4 ? Indices(indices, {8}) : -1;
    }
    int32_t Special(const KelmParamRequest& r, Writer& w) override
    {
        if (r.parameter != 4)
            return kNotSpecial;
        // Decibels to a linear gain, 10^(v / 20): 0 gives 1, -6 gives about 0.501 and 20 gives 10.
        w.Float(8, std::pow(10.0f, r.ValueFloat() * 0.05f));
        return w.count;
    }
};

class AnalogDualPhaserParamMapper : public RawMapper {
  public:
    explicit AnalogDualPhaserParamMapper(const KelmContext& c)
        : RawMapper(c, "AnalogDualPhaser ModuleParamId unknown")
    {
    }
    // Ids 8 and 13 are converted by Special yet need no SpecialIndices: they pass through here as
    // words 8 and 13, the same words Special writes.
    int32_t RawIndex(uint32_t id) const override
    {
        if (id == 3)
            return 16;
        if (id == 16)
            return 17;
        return id >= 4 && id <= 15 ? static_cast<int32_t>(id) : -1;
    }
    int32_t Special(const KelmParamRequest& r, Writer& w) override
    {
        if (r.parameter != 8 && r.parameter != 13)
            return kNotSpecial;
        // Tempo-sync ratios: -16 .. -2, then 1 and 2.
        const uint32_t index = r.ValueWord();
        // The value is an index, not a ratio. Index 0 gives -16, 14 gives -2, 15 gives 1 and 16
        // gives 2; anything higher is refused before the record changes.
        if (index > 16)
            return -1;
        const float ratio = index <= 14 ? -16.0f + static_cast<float>(index) : (index == 15 ? 1.0f : 2.0f);
        w.Float(r.parameter, ratio);
        return w.count;
    }
};

class ProgramHeaderParamMapper : public RawMapper {
  public:
    explicit ProgramHeaderParamMapper(const KelmContext& c) : RawMapper(c, "ProgramHeader ModuleParamId unknown") {}
    int32_t RawIndex(uint32_t id) const override { return id == 12 ? 5 : -1; }
    // Four ids share word 4, so each of them reports that index and the message carries the whole
    // word, neighbouring fields included. Id 12 falls through to the raw word 5.
    int32_t SpecialIndices(uint32_t id, uint8_t indices[4]) const override
    {
        if (id == 4 || id == 6 || id == 7 || id == 11)
            return Indices(indices, {4});
        NotImplemented(id);
        return -1;
    }
    int32_t Special(const KelmParamRequest& r, Writer& w) override
    {
        struct F {
            uint32_t first, bits;
        };
        F f;
        // Position and width of the field inside word 4. Id 7, for example, takes bits 11 to 15,
        // so a value of 9 is stored as 0x4800.
        switch (r.parameter) {
        case 4: f = {0, 3}; break;
        case 6: f = {10, 1}; break;
        case 7: f = {11, 5}; break;
        case 11: f = {20, 1}; break;
        default:
            NotImplemented(r.parameter);
            return kNotSpecial;
        }
        w.Word(4, Field(ReadWord(w.record, 4), r.ValueWord(), f.first, f.bits));
        return w.count;
    }

  private:
    // Throws for the listed ids and returns for others, which lets id 12 reach the raw path and
    // lets an id outside both groups end in Unknown.
    static void NotImplemented(uint32_t id)
    {
        if (id == 5 || id == 8 || id == 9 || id == 10 || (id >= 13 && id <= 28))
            throw std::out_of_range("Case Not implemented");
    }
};

class MultiParamMapper : public IKelmParamMapper {
  public:
    using IKelmParamMapper::IKelmParamMapper;
    struct Place {
        uint32_t part, word, first, bits;
    };
    // Ids run in groups of 14 per part, starting at 4, and a part's words lie 8 apart. Id 7 is
    // part 0, step 3: word 8, bits 17 to 23. Id 21 is the same step of part 1, in word 16. An id
    // below 4 wraps round in unsigned arithmetic, so it either throws here or yields a huge part
    // number that ApplyParam refuses.
    static Place Locate(uint32_t id)
    {
        const uint32_t p = (id - 4) / 14;
        const uint32_t s = (id - 4) % 14;
        switch (s) {
        case 3: return {p, 8 * p + 8, 17, 7};
        case 10: return {p, 8 * p + 8, 24, 4};
        case 11: return {p, 8 * p + 8, 16, 1};
        case 12: return {p, 8 * p + 9, 24, 1};
        case 13: return {p, 8 * p + 9, 25, 7};
        default: throw std::out_of_range("Case Not implemented");
        }
    }
    int32_t GetParamIndices(uint32_t id, uint8_t indices[4]) override
    {
        const Place place = Locate(id);
        indices[0] = static_cast<uint8_t>(place.word);
        return 1;
    }
    int32_t ApplyParam(const KelmParamRequest& r, uint64_t values[4]) override
    {
        const Place place = Locate(r.parameter);
        uint8_t* record = LocateParameters(r);
        // The global record has room for part 0 only.
        if (!record || place.part != 0)
            return -1;
        Writer w{record, values};
        w.Word(place.word, Field(ReadWord(record, place.word), r.ValueWord(), place.first, place.bits));
        return w.count;
    }
};

class ProgInputsParamMapper : public IKelmParamMapper {
  public:
    using IKelmParamMapper::IKelmParamMapper;
    int32_t GetParamIndices(uint32_t id, uint8_t indices[4]) override
    {
        // Ids 5 to 12 are bit fields of word 4. An id that fits neither group does not throw here:
        // it reports no index, ApplyParam writes nothing, and MapAndSend still posts a message
        // that carries no parameter words.
        if (id >= 5 && id <= 12)
            return Indices(indices, {4});
        const int32_t k = Raw(id);
        if (k < 0)
            return 0;
        indices[0] = static_cast<uint8_t>(k);
        return 1;
    }
    int32_t ApplyParam(const KelmParamRequest& r, uint64_t values[4]) override
    {
        uint8_t* record = LocateParameters(r);
        if (!record)
            return -1;
        Writer w{record, values};
        // First bit and width for ids 5 to 12. The eight fields cover the 32 bits of word 4
        // without overlap, so a changed width has to be taken from a neighbour. Id 8 with value
        // 100 sets bits 24 to 30, that is 0x64000000.
        static constexpr uint32_t kFields[8][2] = {{0, 3},   {3, 8},  {11, 8}, {24, 7},
                                                   {23, 1},  {19, 2}, {21, 2}, {31, 1}};
        if (r.parameter >= 5 && r.parameter <= 12) {
            const auto& f = kFields[r.parameter - 5];
            w.Word(4, Field(ReadWord(record, 4), r.ValueWord(), f[0], f[1]));
        } else if (const int32_t k = Raw(r.parameter); k >= 0) {
            w.Word(static_cast<uint32_t>(k), r.ValueWord());
        }
        return w.count;
    }

  private:
    static int32_t Raw(uint32_t id)
    {
        switch (id) {
        case 13: return 5;
        case 14: return 7;
        case 15: return 6;
        case 16: return 8;
        default: return -1;
        }
    }
};

class CompressorParamMapper : public RawMapper {
  public:
    explicit CompressorParamMapper(const KelmContext& c) : RawMapper(c, "Compressor ModuleParamId unknown") {}
    int32_t RawIndex(uint32_t id) const override
    {
        switch (id) {
        case 8: return 8;
        case 9: return 4;
        case 10: return 7;
        case 11: return 9;
        default: return -1;
        }
    }
    int32_t SpecialIndices(uint32_t id, uint8_t indices[4]) const override
    {
        if (id == 12)
            return Indices(indices, {5});
        if (id == 13)
            return Indices(indices, {6});
        return -1;
    }
    // Computes 1 - e^(-T / time), with T the sample period. At 48000 Hz a time of 0.01 s gives
    // about 0.00208; a longer time gives a smaller coefficient. A time of 0 makes the exponent
    // minus infinity, so the coefficient becomes 1.
    int32_t Special(const KelmParamRequest& r, Writer& w) override
    {
        if (r.parameter != 12 && r.parameter != 13)
            return kNotSpecial;
        // A time in seconds becomes a one-pole coefficient.
        w.Float(r.parameter == 12 ? 5 : 6, 1.0f - std::exp(-SamplePeriod() / r.ValueFloat()));
        return w.count;
    }
};

class GlobalKernelSettingsParamMapper : public RawMapper {
  public:
    explicit GlobalKernelSettingsParamMapper(const KelmContext& c)
        : RawMapper(c, "GlobalKernelSettings ModuleParamId unknown")
    {
    }
    int32_t RawIndex(uint32_t id) const override { return id == 5 ? 7 : -1; }
    int32_t SpecialIndices(uint32_t id, uint8_t indices[4]) const override
    {
        return id == 6 ? Indices(indices, {5}) : -1;
    }
    int32_t Special(const KelmParamRequest& r, Writer& w) override
    {
        const uint32_t id = r.parameter;
        // Reached only when ApplyParam is called directly: through MapAndSend, GetParamIndices has
        // already thrown for these ids.
        if (id == 2 || id == 4 || (id >= 7 && id <= 11))
            throw std::out_of_range("Case Not implemented");
        if (id != 6)
            return kNotSpecial;
        // The factor is 1 / 440, so 440 is stored as 1 and 442 as about 1.0045.
        w.Float(5, r.ValueFloat() * 0.0022727272f);
        return w.count;
    }
};

class TeagueModularChorusParamMapper : public RawMapper {
  public:
    explicit TeagueModularChorusParamMapper(const KelmContext& c)
        : RawMapper(c, "TeagueModularChorus ModuleParamId unknown")
    {
    }
    // Ids 3 to 9 land one word higher, in words 4 to 10.
    int32_t RawIndex(uint32_t id) const override { return id >= 3 && id <= 9 ? static_cast<int32_t>(id + 1) : -1; }
};

class MDAFlangerParamMapper : public RawMapper {
  public:
    explicit MDAFlangerParamMapper(const KelmContext& c) : RawMapper(c, "MDA Flanger ModuleParamId unknown") {}
    int32_t RawIndex(uint32_t id) const override { return id >= 3 && id <= 6 ? static_cast<int32_t>(id + 1) : -1; }
};

class MDADubDelayParamMapper : public RawMapper {
  public:
    explicit MDADubDelayParamMapper(const KelmContext& c) : RawMapper(c, "MDA Dub Delay ModuleParamId unknown") {}
    int32_t RawIndex(uint32_t id) const override
    {
        switch (id) {
        case 3: return 4;
        case 4: return 5;
        case 7: return 8;
        case 8: return 9;
        default: return -1;
        }
    }
    // The order must match the writes in Special: two words for id 5 and three for id 6, although
    // each is a single value in the request.
    int32_t SpecialIndices(uint32_t id, uint8_t indices[4]) const override
    {
        if (id == 5)
            return Indices(indices, {6, 11});
        if (id == 6)
            return Indices(indices, {7, 12, 13});
        return -1;
    }
    int32_t Special(const KelmParamRequest& r, Writer& w) override
    {
        const float v = r.ValueFloat();
        if (r.parameter == 5) {
            // The sign and the size are stored apart: word 6 takes the magnitude and word 11 a
            // constant chosen by the sign. Zero counts as negative here and selects 0.8.
            w.Float(6, std::fabs(v));
            w.Float(11, v > 0.0f ? 0.9997f : 0.8f);
            return w.count;
        }
        if (r.parameter != 6)
            return kNotSpecial;
        // One signed value sets a mix pair and a cutoff of 10^e Hz. With v = 1 the pair is 1 and
        // -0.5 and the cutoff about 2113 Hz; with v = -1 it is 0 and 1 at about 158 Hz. The two
        // branches are not continuous in e: it is 2.2 at zero and approaches 4.45 from below.
        float w12, w13, e;
        if (v >= 0.0f) {
            w12 = 1.0f;
            w13 = -0.5f * v;
            e = 1.125f * v + 2.2f;
        } else {
            w12 = v + 1.0f;
            w13 = -v;
            e = 2.25f * v + 4.45f;
        }
        // One-pole coefficient e^(-2 pi f T), which moves towards 0 as the cutoff rises. It
        // depends on the sample period, so it holds only for the rate at which it was computed.
        w.Float(7, std::exp(-6.2831855f * std::pow(10.0f, e) * SamplePeriod()));
        w.Float(12, w12);
        w.Float(13, w13);
        return w.count;
    }
};

class MDADetuneParamMapper : public RawMapper {
  public:
    explicit MDADetuneParamMapper(const KelmContext& c) : RawMapper(c, "MDA Detune ModuleParamId unknown") {}
    int32_t RawIndex(uint32_t id) const override { return id >= 4 && id <= 6 ? static_cast<int32_t>(id + 1) : -1; }
    int32_t SpecialIndices(uint32_t id, uint8_t indices[4]) const override
    {
        return id == 3 ? Indices(indices, {4}) : -1;
    }
    // The two factors multiply to ln 2 / 1200, so 100 cents gives about 1.0595 and 1200 gives 2.
    int32_t Special(const KelmParamRequest& r, Writer& w) override
    {
        if (r.parameter != 3)
            return kNotSpecial;
        // Cents to a ratio: 2^(v / 1200).
        w.Float(4, std::exp(r.ValueFloat() * 0.01f * 0.0577623f));
        return w.count;
    }
};

// Several of these parameters depend on one another, so the record also keeps inputs that are not
// sent: word 16 the base speed, word 17 the mode, and words 18 and 19 two levels before the gain.
// They let one parameter be recomputed without asking for the others again.
class MDALeslieParamMapper : public IKelmParamMapper {
  public:
    using IKelmParamMapper::IKelmParamMapper;
    int32_t GetParamIndices(uint32_t id, uint8_t indices[4]) override
    {
        switch (id) {
        case 3: return Indices(indices, {5, 6, 7, 8});
        case 4: return Indices(indices, {5, 6});
        case 5: return Indices(indices, {10});
        case 6: return Indices(indices, {12});
        case 7: return Indices(indices, {11});
        case 8: return Indices(indices, {14, 15});
        case 9: return Indices(indices, {13});
        case 10: return Indices(indices, {4});
        case 11: return Indices(indices, {9, 12, 13});
        default: throw std::out_of_range("MDA Leslie ModuleParamId unknown");
        }
    }
    int32_t ApplyParam(const KelmParamRequest& r, uint64_t values[4]) override
    {
        uint8_t* record = LocateParameters(r);
        if (!record)
            return -1;
        Writer w{record, values};
        const float T = SamplePeriod();
        const float v = r.ValueFloat();
        switch (r.parameter) {
        case 3: {
            const uint32_t mode = r.ValueWord();
            if (mode > 2)
                return -1;
            // Kept for id 4, which has to recompute the speeds for the mode chosen here.
            WriteWord(record, 17, mode);
            Rotor(w, mode, T, true);
            break;
        }
        case 4: {
            // The stored mode indexes a three-row table in Rotor, so a record holding anything
            // above 2 is refused.
            const uint32_t mode = ReadWord(record, 17);
            if (mode > 2)
                return -1;
            // Must be written before Rotor runs, because Rotor reads the base speed back from word
            // 16. At 48000 Hz a value of 1 gives 4 pi / 48000, about 0.000262.
            WriteWord(record, 16, FloatWord(12.566371f * T * v));
            Rotor(w, mode, T, false);
            break;
        }
        case 5: w.Float(10, v * v); break;
        case 7: w.Float(11, v * v); break;
        case 6:
            // The level is stored without the gain and sent with it. A value of 1 stores 0.9, and
            // with a gain of 0.4 in word 9 the message carries 0.36.
            WriteWord(record, 18, FloatWord(0.9f * v * v));
            w.Float(12, ReadFloat(record, 18) * ReadFloat(record, 9));
            break;
        case 9:
            WriteWord(record, 19, FloatWord(0.9f * v * v));
            w.Float(13, ReadFloat(record, 19) * ReadFloat(record, 9));
            break;
        case 8:
            // Squared value times the sample rate over 760: at 48000 Hz a value of 1 gives about
            // 63.2. Word 15 keeps the plain value.
            w.Float(14, v * v * SampleRate() * 0.0013157895f);
            w.Float(15, v);
            break;
        case 10: w.Float(4, 1.0f - std::pow(10.0f, (2.27f - 0.54f * v) * v - 1.92f)); break;
        case 11: {
            // Runs exponentially from 0.04 at 0 through 0.4 at 0.5 to 4 at 1. Words 12 and 13
            // contain the gain, so both are rebuilt from the stored levels; otherwise they would
            // keep the old gain until ids 6 and 9 were next set.
            const float gain = 0.4f * std::pow(10.0f, 2.0f * v - 1.0f);
            w.Float(9, gain);
            w.Float(12, ReadFloat(record, 18) * gain);
            w.Float(13, ReadFloat(record, 19) * gain);
            break;
        }
        default: throw std::out_of_range("MDA Leslie ModuleParamId unknown");
        }
        return w.count;
    }

  private:
    // Queues words 5 and 6, and with inertia also 7 and 8, which is the order GetParamIndices
    // reports for ids 4 and 3. A mode change needs the four words; a speed change leaves the
    // inertia as it is. mode must be 0 to 2, which both callers check.
    static void Rotor(Writer& w, uint32_t mode, float T, bool inertia)
    {
        // Per mode: two speed factors, then two times in seconds. In mode 2 a base speed of
        // 0.000262 becomes about 0.00139 in word 5.
        static constexpr float kSet[3][4] = {{0.0f, 0.0f, 0.12f, 0.1f}, {0.49f, 0.66f, 0.27f, 0.18f},
                                             {5.31f, 6.4f, 0.14f, 0.09f}};
        const float speed = ReadFloat(w.record, 16);
        w.Float(5, kSet[mode][0] * speed);
        w.Float(6, kSet[mode][1] * speed);
        if (inertia) {
            // A factor that, multiplied once per sample, falls to a tenth after the table's time.
            // For 0.12 s at 48000 Hz it is about 0.9996.
            w.Float(7, std::pow(10.0f, -T / kSet[mode][2]));
            w.Float(8, std::pow(10.0f, -T / kSet[mode][3]));
        }
    }
};

class ParamEq10ParamMapper : public RawMapper {
  public:
    explicit ParamEq10ParamMapper(const KelmContext& c) : RawMapper(c, "ParamEQ10 ModuleParamId unknown") {}
    int32_t RawIndex(uint32_t id) const override
    {
        // The 12 ids fill words 4 to 15 once each, but not in id order: id 7 goes to word 5 and id
        // 14 to word 12, while ids 3 to 6 take the words around them.
        switch (id) {
        case 3: return 14;
        case 4: return 15;
        case 5: return 4;
        case 6: return 13;
        default: return id >= 7 && id <= 14 ? static_cast<int32_t>(id - 2) : -1;
        }
    }
};

class VocalFilterParamMapper : public RawMapper {
  public:
    explicit VocalFilterParamMapper(const KelmContext& c) : RawMapper(c, "VocalFilter ModuleParamId unknown") {}
    int32_t RawIndex(uint32_t id) const override
    {
        // The gap in the raw ids matches the converted ones: ids 6 to 8 own words 7 to 11, so ids
        // from 9 on are shifted by 3 and end at word 26.
        if (id >= 3 && id <= 5)
            return static_cast<int32_t>(id + 1);
        return id >= 9 && id <= 23 ? static_cast<int32_t>(id + 3) : -1;
    }
    int32_t SpecialIndices(uint32_t id, uint8_t indices[4]) const override
    {
        switch (id) {
        case 6: return Indices(indices, {7, 8, 9});
        case 7: return Indices(indices, {10, 27});
        case 8: return Indices(indices, {11, 27});
        default: return -1;
        }
    }
    int32_t Special(const KelmParamRequest& r, Writer& w) override
    {
        const float v = r.ValueFloat();
        switch (r.parameter) {
        case 6: {
            // A rate in Hz advanced once per 32-sample block.
            const float angle = v * 201.06194f * SamplePeriod();
            // The rate is stored together with the cosine and sine of its step, so the phase can
            // be advanced by a rotation. The constant is 2 pi times 32; at 48000 Hz a rate of 1 Hz
            // gives a step of about 0.00419 radians.
            w.Float(7, v);
            w.Float(8, std::cos(angle));
            w.Float(9, std::sin(angle));
            return w.count;
        }
        case 7:
        case 8:
            w.Word(r.parameter == 7 ? 10 : 11, r.ValueWord());
            // A counter shared by ids 7 and 8. It changes on each set, even when the new value
            // equals the old one, and wraps round to 0 after the largest 32-bit number.
            w.Word(27, ReadWord(w.record, 27) + 1);
            return w.count;
        default: return kNotSpecial;
        }
    }
};

} // namespace

// --- IKelmParamMapper -------------------------------------------------------

float IKelmParamMapper::SampleRate() const
{
    // Zero without globals. The ApplyParam methods here do not compute with that zero, since
    // LocateParameters has already returned null in that case.
    return mContext.globals ? mContext.globals->sampleRate : 0.0f;
}

float IKelmParamMapper::SamplePeriod() const
{
    return mContext.globals ? mContext.globals->samplePeriod : 0.0f;
}

// Finds the record a request's target address points to, or null. Bits 24 to 31 hold the area,
// bits 0 to 15 the module type, and bits 16 to 17 and 18 to 23 two further keys for the slot
// catalogue: 0x01040028 is area 1, type 40, with keys 0 and 1.
uint8_t* IKelmParamMapper::LocateParameters(const KelmParamRequest& request) const
{
    if (!mContext.globals)
        return nullptr;
    const uint32_t address = request.target;
    const uint32_t area = address >> 24;
    const int slot = TineSlotCatalogue().Resolve((address >> 16) & 0x3, address & 0xFFFF, (address >> 18) & 0x3F);
    if (slot < 0)
        return nullptr;
    ProgramImage& image = mContext.globals->image;
    if (area == 1) {
        if (slot >= 19)
            return nullptr;
        uint8_t* block = image.CurrentProgramBlock();
        uint64_t offset;
        std::memcpy(&offset, block + 8 * slot, 8);
        // A program block begins with 19 offsets of 8 bytes, one per slot. An offset below 152
        // would point into that table and one at or past the block's size outside it, so both give
        // null. Only the start is checked, not the length of the record behind it.
        if (offset < 8 * 19 || offset >= ProgramImage::kProgramBytes)
            return nullptr;
        return block + offset;
    }
    if (area == 0) {
        // Slots 19 to 23 belong to the global area and have fixed offsets, indexed from 0; an area
        // 1 request cannot reach them, nor an area 0 request the program's slots.
        if (slot < 19 || slot > 23)
            return nullptr;
        return image.CurrentGlobal() + kGlobalSlotOffsets[slot - 19];
    }
    return nullptr;
}

// Runs in an order that keeps errors away from the image: the index lookup may throw and the
// address may fail before anything is written. After ApplyParam the record stays changed, even if
// posting the message then fails and the result is false.
bool IKelmParamMapper::MapAndSend(const KelmParamRequest& request)
{
    uint8_t indices[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    GetParamIndices(request.parameter, indices);
    if (!LocateParameters(request))
        return false;
    uint64_t values[4] = {};
    if (ApplyParam(request, values) < 0)
        return false;
    return SendModuleParams(request, indices, values);
}

// Builds the message: a header word, a word with up to four indices, the values and a closing
// zero. Indices and values are paired by position alone. Two values make 4 * 2 + 12 = 20 bytes;
// the maximum of four makes 28, which fits the eight words.
bool IKelmParamMapper::SendModuleParams(const KelmParamRequest& request, const uint8_t indices[4],
                                        const uint64_t values[4])
{
    uint32_t n = 0;
    while (n < 4 && indices[n] != 0xFF)
        ++n;
    const uint32_t address = request.target;
    const int slot = TineSlotCatalogue().Resolve((address >> 16) & 0x3, address & 0xFFFF, (address >> 18) & 0x3F);
    uint32_t message[8] = {};
    // From the low byte up: 0xD4, the area, the slot and the number of values. The slot is valid
    // here because MapAndSend has already located the record.
    message[0] = 0xD4u | (address >> 24 & 0xFF) << 8 | (static_cast<uint32_t>(slot) & 0xFF) << 16 | n << 24;
    // One byte per index, the first lowest: indices 6 and 11 give 0x0B06.
    for (uint32_t i = 0; i < n; ++i)
        message[1] |= static_cast<uint32_t>(indices[i]) << (8 * i);
    for (uint32_t i = 0; i < n; ++i)
        message[2 + i] = static_cast<uint32_t>(values[i]);
    message[n + 2] = 0;
    return mContext.communicator && mContext.communicator->Post(message, 4 * n + 12);
}

// --- KelmMapperSet ----------------------------------------------------------

KelmMapperSet::~KelmMapperSet()
{
    // The set owns the mappers handed to Insert and the factory handed to Fill, so neither may be
    // deleted elsewhere.
    for (auto& [type, mapper] : mMappers)
        delete mapper;
    mMappers.clear();
    delete mFactory;
}

// Takes ownership of the factory, even when it creates nothing. It must not be the one already
// held, which is deleted first. Mappers from an earlier Fill stay until one of the same type
// replaces them.
bool KelmMapperSet::Fill(IKelmParamMappersFactory* factory)
{
    delete mFactory;
    mFactory = factory;
    return factory && factory->CreateMappers(*this);
}

void KelmMapperSet::Insert(int32_t type, IKelmParamMapper* mapper)
{
    auto [it, inserted] = mMappers.emplace(type, mapper);
    if (!inserted) {
        // A second mapper for a type replaces the first, which is deleted; pointers obtained from
        // FindMapper for that type are then dead.
        delete it->second;
        it->second = mapper;
    }
}

IKelmParamMapper* KelmMapperSet::FindMapper(int32_t type)
{
    const auto it = mMappers.find(type);
    if (it == mMappers.end())
        throw std::out_of_range("Can't find Mapper for this module kind");
    return it->second;
}

bool KelmMapperSet::Post(const uint32_t* words, uint32_t bytes)
{
    return mContext.communicator && mContext.communicator->Post(words, bytes);
}

bool KelmMapperSet::Dispatch(const KelmParamRequest& request)
{
    switch (request.kind) {
    case kKelmModuleParam:
        // The low 16 bits of the target serve twice: as the type that selects the mapper and, in
        // LocateParameters, as the type that resolves the slot.
        return FindMapper(static_cast<int32_t>(request.target & 0xFFFF))->MapAndSend(request);
    case kKelmKernelParam: {
        const uint32_t message[3] = {0x000C01D3u, request.target, request.ValueWord()};
        return Post(message, sizeof(message));
    }
    case kKelmConnectionParam:
        return SendConnectionParam(request);
    case kKelmConnectionAction:
        return SendConnectionAction(request);
    case kKelmRawWord: {
        const uint32_t word = request.ValueWord();
        return Post(&word, 4);
    }
    default:
        throw std::runtime_error("ce kind de kelmNoramPram n existe pas");
    }
}

bool KelmMapperSet::SendConnectionParam(const KelmParamRequest& request)
{
    // The low four bits choose between two parameters, 0 or 1; the next eight bits travel on in
    // the message's second word.
    const uint32_t which = request.connectionParam & 0xF;
    if (which > 1)
        throw std::out_of_range("unknown param id for connection");
    const uint64_t d = request.FirstWord();
    uint32_t message[4];
    message[0] = 0x001000D3u;
    message[1] = ((request.connectionParam >> 4) & 0xFF) | (which == 0 ? 0x200u : 0x100u);
    // Reorders the packed connection fields. With d = 0x04310502 the word becomes 0x01050302: the
    // low byte stays, bits 20 to 23 move to 8, bits 8 to 15 to 16, and bits 16 to 19 to 24. Bits
    // 24 to 27 go into the last word.
    message[2] = static_cast<uint32_t>(d & 0xFF) | static_cast<uint32_t>((d >> 20) & 0xF) << 8 |
                 static_cast<uint32_t>((d >> 8) & 0xFF) << 16 | static_cast<uint32_t>((d >> 16) & 0xF) << 24;
    // Fixed point with 16256 for 1.0, so 1.0 becomes 0x3F80 and sits at bit 8 of the word as
    // 0x3F8000. The 16-bit step holds values from about -2.01 to 2.01.
    const int16_t amount = static_cast<int16_t>(static_cast<int32_t>(request.ValueFloat() * 16256.0f));
    message[3] = static_cast<uint32_t>(static_cast<int32_t>(amount) << 8) | static_cast<uint32_t>((d >> 24) & 0xF);
    return Post(message, sizeof(message));
}

bool KelmMapperSet::SendConnectionAction(const KelmParamRequest& request)
{
    if (request.action != 0 && request.action != 1)
        throw std::out_of_range("unknown action param value for connection mgr");
    // The request carries the connection's address as a number. The object must stay alive during
    // this call; null is refused.
    const ModuleConnection* connection = reinterpret_cast<const ModuleConnection*>(request.FirstWord());
    if (!connection)
        return false;
    if (request.action == 0) {
        uint32_t message[12] = {};
        const int8_t slot = static_cast<int8_t>(request.slotByte);
        // The slot byte is sign-extended over the next byte: 0x05 is followed by 0x00 and 0xFE by
        // 0xFF.
        message[0] = 0x8Fu | static_cast<uint32_t>(request.slotByte) << 8 | (slot < 0 ? 0xFFu : 0u) << 16 | 0xFFu << 24;
        const ConnectionWireRecord wire = EncodeConnection(*connection, TineSlotCatalogue());
        // The encoded connection fills words 1 to 4; the remaining seven words are sent as zeros,
        // since the full 48 bytes are posted.
        std::memcpy(&message[1], wire.bytes, 16);
        return Post(message, sizeof(message));
    }
    uint32_t message[4];
    message[0] = 0x001000D3u;
    message[1] = request.slotByte;
    // Action 1 sends no encoded record, just the four numbers of the two ends, one byte each from
    // the source slot up, followed by the order field. The source parts are masked so they cannot
    // spill into their neighbours.
    message[2] = (connection->SourceSlot() & 0xFF) | (connection->SourcePort() & 0xFF) << 8 |
                 static_cast<uint32_t>(connection->destinationSlot) << 16 |
                 static_cast<uint32_t>(connection->destinationInput) << 24;
    message[3] = connection->OrderField();
    return Post(message, sizeof(message));
}

// --- BrisantKelmMappersFactory ----------------------------------------------

const int32_t BrisantKelmMappersFactory::kCreationOrder[15] = {65, 45, 47, 46, 90, 91, 40, 95,
                                                               64, 33, 92, 93, 100, 28, 94};

// Inserts one mapper per type in the sequence of kCreationOrder, which is not read here, so a new
// type has to be added in both places. The number is the type in the low 16 bits of a request's
// target; a type left out makes FindMapper throw. The set owns the new objects.
bool BrisantKelmMappersFactory::CreateMappers(KelmMapperSet& set)
{
    const KelmContext& c = mContext;
    set.Insert(65, new GlobalKernelSettingsParamMapper(c));
    set.Insert(45, new ProgramHeaderParamMapper(c));
    set.Insert(47, new ProgInputsParamMapper(c));
    set.Insert(46, new MultiParamMapper(c));
    set.Insert(90, new TeagueModularChorusParamMapper(c));
    set.Insert(91, new MDAFlangerParamMapper(c));
    set.Insert(40, new AnalogDualPhaserParamMapper(c));
    set.Insert(95, new ParamEq10ParamMapper(c));
    set.Insert(64, new CompressorParamMapper(c));
    set.Insert(33, new DistortionParamMapper(c));
    set.Insert(92, new MDADubDelayParamMapper(c));
    set.Insert(93, new MDADetuneParamMapper(c));
    set.Insert(100, new VocalFilterParamMapper(c));
    set.Insert(28, new Reverb2ParamMapper(c));
    set.Insert(94, new MDALeslieParamMapper(c));
    return true;
}

} // namespace Norvane::Processor
