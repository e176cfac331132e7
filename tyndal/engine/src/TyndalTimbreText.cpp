/*
 * Turns a timbre into lines of text and back. Two lines hold the name and description, the third a
 * header with tag, counts and flags, and the lines after it are records: a key, three integers,
 * then one or more numbers. The writer leaves out values equal to the defaults, so the reader sets
 * defaults before it applies records. Both directions share the key tables, where row order is
 * value order. A refused header fails the read before the timbre is touched; a damaged record
 * stops it but keeps what was already stored.
 */
#include "TyndalTimbreText.h"

#include "CTyndal.h"
#include "TyndalValueMap.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Tyndal {

namespace {

// One row of a key table. The row's position is the index of the value it describes, and the same
// index goes to FamilyToPlain and FamilyToValue.
struct Key {
    const char* name; // after "Tyndal"
    // Digits written after the point; 0 rounds the value to a whole number. The reader accepts any
    // number of digits, so a change here alters saved precision only.
    int decimals;
};

// Row k describes values[k] of the timbre. Reordering rows would load saved numbers into other
// slots, and ReadTimbreText also relies on rows 36 and 37 being the portamento switch and its
// curve.
const Key kTimbreKeys[kTimbreValues] = {
    {"TBPIVolume", 3},       {"TBPINormalize", 0},    {"TBPIPan", 3},          {"TBPIMod", 4},
    {"TBPITune", 2},         {"TBPITran", 3},         {"TBPIChorusC", 3},      {"TBPIChorusF", 5},
    {"TBPIOctRatioC", 4},    {"TBPIOctRatioF", 5},    {"TBPIFrameSpeed", 4},   {"TBPIScaleCTune", 2},
    {"TBPIScaleC_Tune", 2},  {"TBPIScaleDTune", 2},   {"TBPIScaleD_Tune", 2},  {"TBPIScaleETune", 2},
    {"TBPIScaleFTune", 2},   {"TBPIScaleF_Tune", 2},  {"TBPIScaleGTune", 2},   {"TBPIScaleG_Tune", 2},
    {"TBPIScaleATune", 2},   {"TBPIScaleA_Tune", 2},  {"TBPIScaleBTune", 2},   {"TBPIScaleCTran", 3},
    {"TBPIScaleC_Tran", 3},  {"TBPIScaleDTran", 3},   {"TBPIScaleD_Tran", 3},  {"TBPIScaleETran", 3},
    {"TBPIScaleFTran", 3},   {"TBPIScaleF_Tran", 3},  {"TBPIScaleGTran", 3},   {"TBPIScaleG_Tran", 3},
    {"TBPIScaleATran", 3},   {"TBPIScaleA_Tran", 3},  {"TBPIScaleBTran", 3},   {"TBPIPolyphony", 0},
    {"TBPIPortOnOff", 0},    {"TBPIPortLinExp", 0},   {"TBPIPortRate", 4},     {"TBPIBendDepth", 3},
    {"TBPIRepOnOff", 0},     {"TBPIArpOnOff", 0},     {"TBPIRepSync", 0},      {"TBPIRepRate", 3},
    {"TBPIRepBPM", 4},       {"TBPIArpPattern", 0},   {"TBPIBitDepth", 0},     {"TBPIOversample", 0},
    {"TBPIIntonation", 0},   {"TBPINoise", 0},        {"TBPIVolEnvAt", 5},     {"TBPIVolEnvId", 5},
    {"TBPIVolEnvFd", 5},     {"TBPIInxEnvAt", 5},     {"TBPIInxEnvId", 5},     {"TBPIInxEnvFd", 5},
};

// Row k describes values[k] of a partial. ReadTimbreText addresses rows 0, 4, 18, 19, 25 and 26 by
// number (volume, modulation, and the peak and sustain of both envelopes), so those positions must
// hold.
const Key kPartialKeys[kPartialValues] = {
    {"PTPIVolume", 3},      {"PTPISolo", 0},        {"PTPIMute", 0},        {"PTPIPan", 3},
    {"PTPIMod", 4},         {"PTPITrack", 0},       {"PTPITune", 2},        {"PTPITran", 3},
    {"PTPIOctave", 3},      {"PTPIChorusC", 3},     {"PTPIChorusF", 5},     {"PTPIFMRatioC", 3},
    {"PTPIFMRatioF", 5},    {"PTPIFrameSpeed", 4},  {"PTPIVEnvDelay", 4},   {"PTPIVEnvAttack", 4},
    {"PTPIVEnvIDecay", 4},  {"PTPIVEnvFDecay", 4},  {"PTPIVEnvPeak", 3},    {"PTPIVEnvSust", 3},
    {"PTPIVEnvAdj", 4},     {"PTPIIEnvDelay", 4},   {"PTPIIEnvAttack", 4},  {"PTPIIEnvIDecay", 4},
    {"PTPIIEnvFDecay", 4},  {"PTPIIEnvPeak", 2},    {"PTPIIEnvSust", 2},    {"PTPIIEnvAdj", 4},
    {"PTPIDecayShape", 0},  {"PTPIVibWave", 0},     {"PTPIVibAttack", 4},   {"PTPIVibRate", 3},
    {"PTPIVibBPM", 4},      {"PTPIVibCDepth", 3},   {"PTPIVibMDepth", 3},   {"PTPIVibInvert", 0},
    {"PTPIVibQuant", 0},    {"PTPIVibBias", 0},     {"PTPIVibCurve", 0},    {"PTPIVibLink", 0},
    {"PTPIVibBPMSync", 0},  {"PTPITremWave", 0},    {"PTPITremAttack", 4},  {"PTPITremRate", 3},
    {"PTPITremBPM", 4},     {"PTPITremDepth", 3},   {"PTPITremPhase", 2},   {"PTPITremInvert", 0},
    {"PTPITremSync", 0},    {"PTPITremBPMSync", 0}, {"PTPITremAlt", 0},     {"PTPITremCurve", 0},
    {"PTPIKBDStart", 2},    {"PTPIKBDIn", 2},       {"PTPIKBDOut", 2},      {"PTPIKBDEnd", 2},
    {"PTPIXFStart", 2},     {"PTPIXFIn", 2},        {"PTPIXFOut", 2},       {"PTPIXFEnd", 2},
    {"PTPIFrameSolo", 0},
};

// Only this many leading values of a frame have a key, and only these are written or read as frame
// records.
constexpr int kTextFrameValues = 12;
const Key kFrameKeys[kTextFrameValues] = {
    {"TFPIEnable", 0},      {"TFPIDelay", 4},  {"TFPISpliceTime", 4}, {"TFPISpliceShape", 0},
    {"TFPIPitchC", 3},      {"TFPIPitchF", 2}, {"TFPIVolume", 4},     {"TFPIModulation", 4},
    {"TFPILoop", 0},        {"TFPIDirection", 0}, {"TFPILoopFrame", 0}, {"TFPIStop", 0},
};

// Same order as the four floats that start at TyndalModulator::source, because reader and writer
// index from that member.
const Key kModulatorKeys[4] = {{"EMPISource", 0}, {"EMPIDest", 0}, {"EMPICurve", 0}, {"EMPIStyle", 0}};

// Arrays in family order: carrier coefficients and phases, modulator coefficients and phases.
const Key kArrayKeys[4] = {
    {"PTCarrierCoeffs", 3}, {"PTCarrierPhases", 2}, {"PTModulatorCoeffs", 3}, {"PTModulatorPhases", 2}};
// An amount record has a layout of its own: 0, the modulator, the count, then the amounts. The
// modulator sits where array records carry the frame.
const char* const kAmountKey = "EMScaleFactors";
// Every amount carries the row's five decimals, so that a saved amount loads
// back as it was.
constexpr int kAmountDecimals = 5;

// Bound for the label search, covering codes 0 to 64. Codes beyond either table give an empty
// label, which FindLabel skips.
constexpr int kLabelCount = 65;
// The position is the stored code, not the hexadecimal number within the label: ES40Sustain is
// code 29. Inserting a label in the middle would shift the codes after it and change the meaning
// of saved numbers.
const char* const kSources[51] = {
    "ESNone", "ESKBDEnvelope", "ESCrossfade", "ESVelocity", "ESRelease", "ESPolyPressure", "ESTotalPressure",
    "ESPitchBend", "ESChannelPressure", "ES00BankSelect", "ES01ModWheel", "ES02Breath", "ES03Pedal", "ES04Foot",
    "ES05Portamento", "ES06DataMSB", "ES07Volume", "ES08Balance", "ES09Undefined", "ES0APan", "ES0BExpression",
    "ES0CEffect1", "ES0DEffect2", "ES0EUndefined", "ES0FUndefined", "ES10GP1", "ES11GP2", "ES12GP3", "ES13GP4",
    "ES40Sustain", "ES41Portamento", "ES42Sostenuto", "ES43Soft", "ES44Legato", "ES45Hold2", "ES46Sound1",
    "ES47Sound2", "ES48Sound3", "ES49Sound4", "ES4ASound5", "ES4BSound6", "ES4CSound7", "ES4DSound8", "ES4ESound9",
    "ES4FSound10", "ES54Portamento", "ES5BEffects1", "ES5CEffects2", "ES5DEffects3", "ES5EEffects4",
    "ES5FEffects5"};
// The position is the destination code, so new entries belong at the end and the array size must
// match the bound in DestinationLabel.
const char* const kDestinations[32] = {
    "EDNone",       "EDVolume",     "EDPan",        "EDMod",         "EDTune",       "EDChorus",    "EDFMRatio",
    "EDCrossfade",  "EDFrameSpeed", "EDFrameTune",  "EDVEnvDelay",   "EDVEnvAttack", "EDVEnvIDecay", "EDVEnvFDecay",
    "EDVEnvPeak",   "EDVEnvSust",   "EDIEnvDelay",  "EDIEnvAttack",  "EDIEnvIDecay", "EDIEnvFDecay", "EDIEnvPeak",
    "EDIEnvSust",   "EDVibAttack",  "EDVibRate",    "EDVibDepth",    "EDTremAttack", "EDTremRate",  "EDTremDepth",
    "EDTremPhase",  "EDPortRate",   "EDRepeatRate", "EDSustain"};

std::string Full(const char* name)
{
    return std::string("Tyndal") + name;
}

// Picks one of the four harmonic arrays by the index used in kArrayKeys. The families counted from
// kFamilyPartialCCoeff must follow this same order, since callers add the index to that constant.
float* ArrayOf(TyndalFrame& f, int a)
{
    switch (a) {
    case 0:
        return f.carrierCoefficients;
    case 1:
        return f.carrierPhases;
    case 2:
        return f.modulatorCoefficients;
    default:
        return f.modulatorPhases;
    }
}

// The cast only lets both overloads share one switch; the array is not changed, and the result is
// const again.
const float* ArrayOf(const TyndalFrame& f, int a)
{
    return ArrayOf(const_cast<TyndalFrame&>(f), a);
}

// Fixed-point text of a value with d decimals, without exponent or blanks.
void AppendFixed(std::string& out, float value, int decimals)
{
    // Infinity and NaN are written as 0, since Line::Number refuses both and such a record would
    // end the reading.
    double v = std::isfinite(value) ? static_cast<double>(value) : 0.0;
    if (decimals < 0)
        decimals = 0;
    if (decimals > 6)
        decimals = 6;
    // The clamp to six decimals keeps the scale at 1000000 or less, exact in a double, and the
    // digits within their eight-byte buffer.
    double scale = 1.0;
    for (int i = 0; i < decimals; ++i)
        scale *= 10.0;
    // Rounds half away from zero on the magnitude. For -0.25 with three decimals this gives 250.5,
    // cut to 250, and the text becomes -0.250.
    double scaled = std::fabs(v) * scale + 0.5;
    // The cap keeps the conversion to uint64_t in range, as converting a larger double than the
    // type can hold is undefined.
    if (scaled > 9.0e17)
        scaled = 9.0e17;
    const auto n = static_cast<uint64_t>(scaled);
    // The sign depends on the rounded number, so -0.0004 with three decimals becomes 0.000 and not
    // -0.000.
    if (n != 0 && v < 0.0)
        out += '-';
    const uint64_t whole = n / static_cast<uint64_t>(scale);
    out += std::to_string(whole);
    if (decimals > 0) {
        uint64_t fraction = n % static_cast<uint64_t>(scale);
        char digits[8] = {};
        // Filled from the last digit backwards so that leading zeros survive: a fraction of 5 with
        // three decimals gives 005.
        for (int i = decimals - 1; i >= 0; --i) {
            digits[i] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        out += '.';
        out.append(digits, static_cast<size_t>(decimals));
    }
}

// Writes the key and the three integers that start each record. What they mean depends on the key,
// but a record without all three is malformed to the reader.
void AppendInts(std::string& out, const std::string& key, int a, int b, int c)
{
    out += key;
    for (int v : {a, b, c}) {
        out += ' ';
        out += std::to_string(v);
    }
}

// Appends one chunk to the buffer when it fits whole, and to the file.
struct Sink {
    char* buffer;
    // Bytes available in the buffer; no terminating zero is added or counted.
    int32_t capacity;
    std::ostream* file;
    int64_t total = 0;
    // Once false it stays false. A short line after one that did not fit is not copied either, so
    // the buffer holds an unbroken run of whole chunks from the start.
    bool fits = true;

    void Put(const std::string& chunk)
    {
        const int64_t next = total + static_cast<int64_t>(chunk.size());
        if (buffer != nullptr) {
            if (fits && next <= capacity)
                std::memcpy(buffer + total, chunk.data(), chunk.size());
            else
                fits = false;
        }
        if (file != nullptr)
            file->write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        // Counts chunks that did not fit as well, so the final total is the size the whole text
        // needs.
        total = next;
    }
};

// A fresh timbre with default values, which the writer compares against and the reader resets to.
// It lives on the heap, so neither function puts a whole timbre on the stack.
struct Defaults {
    std::unique_ptr<TyndalTimbre> t = std::make_unique<TyndalTimbre>();
    Defaults() { SetTimbreDefaults(*t); }
};

// Tokens of one line, split at blanks.
struct Line {
    // A view only: the text it points into must outlive the line and stay unchanged.
    std::string_view text;
    size_t at = 0;

    std::string_view Token()
    {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
        const size_t start = at;
        while (at < text.size() && text[at] != ' ' && text[at] != '\t')
            ++at;
        std::string_view t = text.substr(start, at - start);
        // A long token is cut to 500 characters, but the position has already passed all of it, so
        // the remainder is not taken for the next token.
        return t.size() > 500 ? t.substr(0, 500) : t;
    }
    // Looks past trailing blanks without moving, so a record may end in blanks and still count as
    // finished.
    bool AtEnd() const
    {
        size_t i = at;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        return i >= text.size();
    }
    // The remainder of the line without outer blanks, used for labels; afterwards the line is at
    // its end.
    std::string_view Rest()
    {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
        std::string_view r = text.substr(at);
        while (!r.empty() && (r.back() == ' ' || r.back() == '\t'))
            r.remove_suffix(1);
        at = text.size();
        return r;
    }
    // Succeeds only when the whole token is a number that fits the type: 12x, an empty token and
    // an overflow all fail. With an unsigned type, a minus sign fails too.
    template <typename T>
    bool Integer(T* out)
    {
        const std::string_view t = Token();
        if (t.empty())
            return false;
        const char* first = t.data();
        // from_chars does not accept a leading plus sign, so it is stepped over here.
        if (*first == '+')
            ++first;
        const auto r = std::from_chars(first, t.data() + t.size(), *out);
        return r.ec == std::errc() && r.ptr == t.data() + t.size();
    }
    bool Number(double* out)
    {
        const std::string_view t = Token();
        if (t.empty())
            return false;
        const char* first = t.data();
        if (*first == '+')
            ++first;
        const auto r = std::from_chars(first, t.data() + t.size(), *out);
        // from_chars also parses inf and nan, so the finite test is what keeps them out. It
        // ignores the locale, so the point is the decimal mark everywhere, as in AppendFixed.
        return r.ec == std::errc() && r.ptr == t.data() + t.size() && std::isfinite(*out);
    }
};

int FindKey(const Key* keys, int count, std::string_view name)
{
    for (int i = 0; i < count; ++i)
        if (name == keys[i].name)
            return i;
    return -1;
}

// Finds the code for a label given without its Tyndal prefix, or -1. Codes with empty labels are
// passed over, as an empty label names no code.
int FindLabel(bool source, std::string_view label)
{
    for (int i = 0; i < kLabelCount; ++i) {
        const char* l = source ? SourceLabel(i) : DestinationLabel(i);
        if (*l != '\0' && label == l)
            return i;
    }
    return -1;
}

// Copies the partial's own values and then each frame as one run of floats. This needs values to
// be the first member of TyndalFrame and the struct to hold nothing but floats; a member of
// another type would be copied wrongly.
void ResetPartial(TyndalPartial& to, const TyndalPartial& from)
{
    for (int i = 0; i < kPartialValues; ++i)
        StoreValue(to.values[i], from.values[i]);
    for (int f = 0; f < kFrames; ++f) {
        const float* s = &from.frames[f].values[0];
        float* d = &to.frames[f].values[0];
        for (size_t n = 0; n < sizeof(TyndalFrame) / sizeof(float); ++n)
            StoreValue(d[n], s[n]);
    }
}

} // namespace

// An unlisted code gives an empty string and not null, so callers can test the first character
// directly.
const char* SourceLabel(int code)
{
    return code >= 0 && code < 51 ? kSources[code] : "";
}

const char* DestinationLabel(int code)
{
    return code >= 0 && code < 32 ? kDestinations[code] : "";
}

void CopyTimbreValues(TyndalTimbre& to, const TyndalTimbre& from)
{
    for (int i = 0; i < kTimbreValues; ++i)
        StoreValue(to.values[i], LoadValue(from.values[i]));
    std::memcpy(to.name, from.name, sizeof(to.name));
    std::memcpy(to.description, from.description, sizeof(to.description));
    for (int m = 0; m < kModulators; ++m) {
        // Walks the whole modulator, amounts included, as floats from source onwards, so source
        // must stay the first member and the struct must hold only floats.
        const float* s = &from.modulators[m].source;
        float* d = &to.modulators[m].source;
        for (size_t n = 0; n < sizeof(TyndalModulator) / sizeof(float); ++n)
            StoreValue(d[n], LoadValue(s[n]));
    }
    for (int p = 0; p < kPartials; ++p)
        ResetPartial(to.partials[p], from.partials[p]);
}

// On entry *size is the capacity of the buffer, on return the bytes the full text needs. A null
// buffer only measures and returns true, so a caller can measure, allocate and call again. False
// means a null size or a text that did not fit; the stream's state is not part of the result and
// is the caller's to check.
bool WriteTimbreText(const TyndalTimbre& t, int32_t* size, char* buffer, std::ostream* file)
{
    if (size == nullptr)
        return false;
    const Defaults defaults;
    const TyndalTimbre& d = *defaults.t;
    Sink sink{buffer, *size < 0 ? 0 : *size, file};
    std::string line;

    line = t.name;
    line += '\n';
    line += t.description;
    line += '\n';
    line += kTimbreTextTag;
    // In the reader's order: version, partials, harmonics, flags, last frame, modulators. The 63
    // sets all six flag bits, so a change to how records are laid out must be matched by the flags
    // here.
    line += " 4 12 24 63 50 21\n";
    sink.Put(line);

    for (int k = 0; k < kTimbreValues; ++k) {
        const float v = LoadValue(t.values[k]);
        // A default value gets no record. The reader restores it from SetTimbreDefaults, so
        // changing a default there also changes what existing texts load as.
        if (v == d.values[k])
            continue;
        line.clear();
        AppendInts(line, Full(kTimbreKeys[k].name), 0, 0, 0);
        line += ' ';
        AppendFixed(line, FamilyToPlain(kFamilyTimbre, k, v, true), kTimbreKeys[k].decimals);
        line += '\n';
        sink.Put(line);
    }

    for (int m = 0; m < kModulators; ++m) {
        const TyndalModulator& mod = t.modulators[m];
        const TyndalModulator& def = d.modulators[m];
        // Index of the last amount that differs from its default. Later ones are cut off; earlier
        // defaults are written, since amounts are placed by position.
        int last = -1;
        for (int i = 0; i < kPartials; ++i)
            if (LoadValue(mod.amounts[i]) != def.amounts[i])
                last = i;
        if (last >= 0) {
            line.clear();
            AppendInts(line, Full(kAmountKey), 0, m, last + 1);
            for (int i = 0; i <= last; ++i) {
                line += ' ';
                AppendFixed(line, FamilyToPlain(kFamilyModulatorPartial, i, LoadValue(mod.amounts[i]), true),
                            kAmountDecimals);
            }
            line += '\n';
            sink.Put(line);
        }
        const float* values = &mod.source;
        const float* defs = &def.source;
        for (int k = 0; k < 4; ++k) {
            const float v = LoadValue(values[k]);
            if (v == defs[k])
                continue;
            const float plain = FamilyToPlain(kFamilyModulator, k, v, true);
            line.clear();
            AppendInts(line, Full(kModulatorKeys[k].name), m, 0, 0);
            line += ' ';
            AppendFixed(line, plain, 0);
            // Sources and destinations carry their label after the number. The reader lets a known
            // label win over the number, so both must come from the same code.
            if (k < 2) {
                const int code = static_cast<int>(std::lround(plain));
                const char* label = k == 0 ? SourceLabel(code) : DestinationLabel(code);
                line += ' ';
                if (*label != '\0')
                    line += Full(label);
            }
            line += '\n';
            sink.Put(line);
        }
    }

    // Writes one harmonic array up to its last value that differs from the default, or nothing
    // when none does. If only harmonic 3 differs, the count is 4 and four numbers follow, the
    // first three being defaults.
    auto array = [&](const TyndalPartial& p, const TyndalPartial& dp, int pi, int f, int a) {
        const float* x = ArrayOf(p.frames[f], a);
        const float* y = ArrayOf(dp.frames[f], a);
        int last = -1;
        for (int h = 0; h < kHarmonics; ++h)
            if (LoadValue(x[h]) != y[h])
                last = h;
        if (last < 0)
            return;
        line.clear();
        AppendInts(line, Full(kArrayKeys[a].name), pi, f, last + 1);
        for (int h = 0; h <= last; ++h) {
            line += ' ';
            AppendFixed(line, FamilyToPlain(kFamilyPartialCCoeff + a, h, LoadValue(x[h]), true),
                        kArrayKeys[a].decimals);
        }
        line += '\n';
        sink.Put(line);
    };
    for (int pi = 0; pi < kPartials; ++pi) {
        const TyndalPartial& p = t.partials[pi];
        const TyndalPartial& dp = d.partials[pi];
        // Carrier arrays of all frames come before the modulator arrays. This sets only the order
        // of lines, as each record names its partial and frame.
        for (int f = 0; f < kFrames; ++f) {
            array(p, dp, pi, f, 0);
            array(p, dp, pi, f, 1);
        }
        for (int f = 0; f < kFrames; ++f) {
            array(p, dp, pi, f, 2);
            array(p, dp, pi, f, 3);
        }
        for (int k = 0; k < kPartialValues; ++k) {
            const float v = LoadValue(p.values[k]);
            if (v == dp.values[k])
                continue;
            line.clear();
            AppendInts(line, Full(kPartialKeys[k].name), pi, 0, 0);
            line += ' ';
            AppendFixed(line, FamilyToPlain(kFamilyPartial, k, v, true), kPartialKeys[k].decimals);
            line += '\n';
            sink.Put(line);
        }
        for (int f = 0; f < kFrames; ++f) {
            for (int k = 0; k < kTextFrameValues; ++k) {
                const float v = LoadValue(p.frames[f].values[k]);
                if (v == dp.frames[f].values[k])
                    continue;
                line.clear();
                AppendInts(line, Full(kFrameKeys[k].name), pi, f, 0);
                line += ' ';
                AppendFixed(line, FamilyToPlain(kFamilyFrame, k, v, true), kFrameKeys[k].decimals);
                line += '\n';
                sink.Put(line);
            }
        }
    }

    // A total above INT32_MAX cannot be reported in *size, so the size is held at that maximum and
    // a buffer call returns false.
    const bool fits = sink.fits && sink.total <= INT32_MAX;
    *size = sink.total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sink.total);
    return buffer == nullptr ? true : fits;
}

// Returns false only while the size or header is being checked, with t still unchanged. After that
// it returns true even for damaged text, so the caller must look at result->complete to know
// whether all records were read. The result may be null.
bool ReadTimbreText(TyndalTimbre& t, uint32_t mask, std::istream& in, TyndalTextResult* result)
{
    TyndalTextResult local;
    TyndalTextResult& r = result != nullptr ? *result : local;
    r = TyndalTextResult{};

    // Texts are small (a full timbre is well under a megabyte); a larger one is not a timbre.
    constexpr size_t kLimit = 16u << 20;
    std::string text;
    {
        char chunk[65536];
        while (in) {
            in.read(chunk, sizeof(chunk));
            // The last read usually comes up short and sets the fail state, yet gcount still tells
            // how many bytes arrived, so they are appended before the loop tests the stream.
            text.append(chunk, static_cast<size_t>(in.gcount()));
            if (text.size() > kLimit) {
                r.error = "text too large";
                return false;
            }
        }
    }
    // Views into text, which must not be modified from here on.
    std::vector<std::string_view> lines;
    {
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            const bool terminated = end != std::string::npos;
            if (!terminated)
                end = text.size();
            std::string_view l(text.data() + start, end - start);
            // Dropping the carriage return makes both kinds of line end read the same; otherwise
            // it would stick to the last token and make its number malformed.
            if (!l.empty() && l.back() == '\r')
                l.remove_suffix(1);
            lines.push_back(l);
            // A final line end adds no empty line: "a\nb\n" gives two lines, and endsWithLineEnd
            // remembers that the end was there.
            start = terminated ? end + 1 : end;
        }
    }
    const bool endsWithLineEnd = !text.empty() && text.back() == '\n';
    if (lines.size() < 3) {
        r.error = "no header";
        r.line = static_cast<int>(lines.size()) + 1;
        return false;
    }
    Line header{lines[2]};
    if (header.Token() != kTimbreTextTag) {
        r.error = "not a timbre text";
        r.line = 3;
        return false;
    }
    int version = 0, partials = 0, harmonics = 0, lastFrame = 0, modulators = 0;
    uint64_t flags = 0;
    if (!header.Integer(&version) || !header.Integer(&partials) || !header.Integer(&harmonics) ||
        !header.Integer(&flags) || !header.Integer(&lastFrame) || !header.Integer(&modulators)) {
        r.error = "malformed header";
        r.line = 3;
        return false;
    }
    if (version < 0 || version > kTimbreTextVersion) {
        r.error = "unsupported version";
        r.line = 3;
        return false;
    }
    // With this bit clear, numbers are taken as stored values from 0 to 1; with it set,
    // FamilyToValue converts them from plain units. The display bit matters only to that
    // conversion.
    const bool plain = (flags & 1) != 0;
    const bool display = (flags & 2) != 0;
    const bool frameFirst = (flags & 4) != 0;
    const bool separatePortamento = (flags & 8) != 0;
    const bool framesInPlace = (flags & 16) != 0;
    const bool newPartials = (flags & 32) != 0;
    // Timbre values, modulators, name and description are replaced only when every partial is
    // selected. With a smaller mask their records are still parsed but then ignored.
    const bool all = mask == kAllPartials;

    const Defaults defaults;
    const TyndalTimbre& d = *defaults.t;
    if (all) {
        for (int i = 0; i < kTimbreValues; ++i)
            StoreValue(t.values[i], d.values[i]);
        for (int m = 0; m < kModulators; ++m) {
            const float* s = &d.modulators[m].source;
            float* o = &t.modulators[m].source;
            for (size_t n = 0; n < sizeof(TyndalModulator) / sizeof(float); ++n)
                StoreValue(o[n], s[n]);
        }
    }
    for (int p = 0; p < kPartials; ++p) {
        if (!(mask & (1u << p)))
            continue;
        ResetPartial(t.partials[p], d.partials[p]);
        // Texts without this flag assume other defaults for these six values. They must be in
        // place before the records, since a value left out of the text means its default there;
        // the block near the end converts them.
        if (!newPartials) {
            float* v = t.partials[p].values;
            StoreValue(v[0], 1.0f);
            StoreValue(v[4], 0.4f);
            for (int i : {18, 19, 25, 26})
                StoreValue(v[i], 0.0f);
        }
    }
    if (all) {
        // Cut to 127 and 1023 characters, so that the cleared arrays keep a zero after the text.
        const std::string_view name = lines[0].substr(0, 127);
        const std::string_view description = lines[1].substr(0, 1023);
        std::memset(t.name, 0, sizeof(t.name));
        std::memset(t.description, 0, sizeof(t.description));
        std::memcpy(t.name, name.data(), name.size());
        std::memcpy(t.description, description.data(), description.size());
    }

    auto map = [&](int family, int index, double v, float* out) {
        const float x = plain ? FamilyToValue(family, index, static_cast<float>(v), display) : static_cast<float>(v);
        // Written as a negated range test so that NaN, which fails both comparisons, is refused as
        // well.
        if (!(x >= 0.0f && x <= 1.0f))
            return false;
        *out = x;
        return true;
    };
    // A number outside the range is dropped without an error, and the slot keeps what it had,
    // normally the default.
    auto store = [&](float& slot, int family, int index, double v) {
        float x;
        if (map(family, index, v, &x))
            StoreValue(slot, x);
    };

    r.complete = endsWithLineEnd;
    for (size_t n = 3; n < lines.size(); ++n) {
        Line line{lines[n]};
        const std::string_view fullKey = line.Token();
        if (fullKey.empty()) {
            // An empty line ends the records, as the end of the text does;
            // one with more lines after it means the text is damaged.
            if (n + 1 < lines.size()) {
                r.complete = false;
                r.line = static_cast<int>(n) + 1;
                r.error = "empty line before the end";
            }
            break;
        }
        int i1 = 0, a = 0, b = 0;
        double v = 0.0;
        // Checked before the key is looked at, so even a line with an unknown key must have three
        // integers and a number. A failure ends the reading, with the 1-based line number in the
        // result.
        if (!line.Integer(&i1) || !line.Integer(&a) || !line.Integer(&b) || !line.Number(&v)) {
            r.complete = false;
            r.line = static_cast<int>(n) + 1;
            r.error = "malformed record";
            break;
        }
        const int frame = frameFirst ? a : b;
        const int count = frameFirst ? b : a;
        if (fullKey.substr(0, 6) != "Tyndal")
            continue;
        const std::string_view key = fullKey.substr(6);

        if (int k = FindKey(kTimbreKeys, kTimbreValues, key); k >= 0) {
            if (!all)
                continue;
            // Without the flag one number holds both switch and curve: 0 is off, 1 gives on with
            // curve 0, and 2 gives on with curve 1.
            if (!separatePortamento && k == 36 && v > 0.0) {
                StoreValue(t.values[37], std::lround(v) == 2 ? 1.0f : 0.0f);
                StoreValue(t.values[36], 1.0f);
            } else {
                store(t.values[k], kFamilyTimbre, k, v);
            }
            continue;
        }
        if (int k = FindKey(kModulatorKeys, 4, key); k >= 0) {
            if (i1 < 0 || i1 >= kModulators || !all)
                continue;
            if (k < 2) {
                const std::string_view label = line.Rest();
                const bool source = k == 0;
                const int code = static_cast<int>(std::lround(v));
                const char* entry = source ? SourceLabel(code) : DestinationLabel(code);
                const bool agrees = v >= 0.0 && v <= 64.0 && *entry != '\0' && label == Full(entry);
                // When number and label disagree, a known label decides: 7 with
                // TyndalES00BankSelect loads as 9, because 7 is the pitch bend. An unknown or
                // absent label leaves the number as it is.
                if (!agrees && !label.empty() && label.substr(0, 6) == "Tyndal") {
                    const int at = FindLabel(source, label.substr(6));
                    if (at >= 0)
                        v = at;
                }
            }
            store((&t.modulators[i1].source)[k], kFamilyModulator, k, v);
            continue;
        }
        if (key == kAmountKey) {
            if (!all || frame < 0 || frame >= kModulators)
                continue;
            for (int i = 0; i < count; ++i) {
                // A short record ends with its line.
                if (i > 0 && line.AtEnd())
                    break;
                if (i > 0 && !line.Number(&v)) {
                    r.complete = false;
                    r.line = static_cast<int>(n) + 1;
                    r.error = "malformed record";
                    break;
                }
                // Numbers past the last partial are parsed but not stored, so a longer record
                // still loads and a bad number in its tail is still noticed.
                if (i < kPartials)
                    store(t.modulators[frame].amounts[i], kFamilyModulatorPartial, i, v);
            }
            // The inner break left only the number loop. The line number is tested too, because
            // complete may already be false merely for a missing final line end, which must not
            // stop the reading.
            if (!r.complete && r.line != 0)
                break;
            continue;
        }
        // Everything below belongs to a partial. The range of i1 is tested first because the mask
        // shift and the array accesses depend on it.
        if (i1 < 0 || i1 >= kPartials || frame < 0 || frame >= kFrames || !(mask & (1u << i1)))
            continue;
        TyndalPartial& p = t.partials[i1];
        if (int a2 = FindKey(kArrayKeys, 4, key); a2 >= 0) {
            float* x = ArrayOf(p.frames[frame], a2);
            bool bad = false;
            for (int i = 0; i < count; ++i) {
                if (i > 0 && line.AtEnd())
                    break;
                if (i > 0 && !line.Number(&v)) {
                    bad = true;
                    break;
                }
                // The first number was read with the record's head, so i = 0 uses it and later
                // turns read their own. Harmonics beyond the count keep their defaults.
                if (i < kHarmonics)
                    store(x[i], kFamilyPartialCCoeff + a2, i, v);
            }
            if (bad) {
                r.complete = false;
                r.line = static_cast<int>(n) + 1;
                r.error = "malformed record";
                break;
            }
            continue;
        }
        if (int k = FindKey(kPartialKeys, kPartialValues, key); k >= 0) {
            store(p.values[k], kFamilyPartial, k, v);
            continue;
        }
        if (int k = FindKey(kFrameKeys, kTextFrameValues, key); k >= 0) {
            store(p.frames[frame].values[k], kFamilyFrame, k, v);
            continue;
        }
        // An unknown key skips its line.
    }
    if (!r.complete && r.line == 0)
        r.error = "text does not end with a line end";

    if (!framesInPlace) {
        for (TyndalPartial& p : t.partials) {
            float keep[3];
            for (int k = 0; k < 3; ++k)
                keep[k] = LoadValue(p.frames[kFrames - 1].values[1 + k]);
            for (int f = kFrames - 1; f >= 1; --f)
                for (int k = 0; k < 3; ++k)
                    StoreValue(p.frames[f].values[1 + k], LoadValue(p.frames[f - 1].values[1 + k]));
            for (int k = 0; k < 3; ++k)
                StoreValue(p.frames[0].values[1 + k], keep[k]);
        }
    }
    if (!newPartials) {
        for (int pi = 0; pi < kPartials; ++pi) {
            if (!(mask & (1u << pi)))
                continue;
            float* v = t.partials[pi].values;
            // Converts a volume group still at the defaults set before the records: 1, 0, 0
            // becomes 0, 1, 1. If a record set the peak to 0.5, the test fails and the volume
            // stays 1. The modulation group below works the same way with 0.4.
            if (LoadValue(v[0]) == 1.0f && LoadValue(v[18]) == 0.0f && LoadValue(v[19]) == 0.0f) {
                StoreValue(v[0], 0.0f);
                StoreValue(v[18], 1.0f);
                StoreValue(v[19], 1.0f);
            }
            if (LoadValue(v[4]) == 0.4f && LoadValue(v[25]) == 0.0f && LoadValue(v[26]) == 0.0f) {
                StoreValue(v[4], 0.0f);
                StoreValue(v[25], 1.0f);
                StoreValue(v[26], 1.0f);
            }
        }
    }
    // Says that the header was accepted and the records applied as far as they could be read;
    // complete tells whether that was all of them.
    r.ok = true;
    return true;
}

} // namespace Tyndal
