/*
 * Defines the parameters of a mono synthesizer and how a stored float becomes an engine quantity.
 * MakeList builds one descriptor list from name tables and id formulas; TessalyParamTable indexes
 * it and turns an id into a float inside TessalyParamBlock, so Build must run before a lookup can
 * succeed. Normalize and Denormalize convert between the host's 0..1 and the stored range. The
 * curve functions interpolate small tables or straight segments, and the choice decoders cut a
 * value into equal bands and fill an EngineCommand.
 */
#include "TessalyParams.h"

#include <cmath>
#include <cstring>

namespace Norvane::TessalyProcessorLib {

namespace {

struct Plain {
    int16_t id;
    const char* name;
    int32_t offset;
};

// Identifier, name and block offset of the parameters with a place of their
// own; the range is 0..1 unless RangeOf says otherwise.
constexpr Plain kPlain[] = {
    {0, "VOLUME", 444}, {1, "PORTAMENTO", 448}, {2, "TUNE", 452}, {3, "DETUNE_VOIES", 456},
    {4, "SPEED_CHORUS", 476}, {5, "DEPTH_CHORUS", 480}, {6, "DRY_WET_CHORUS", 484},
    {7, "SPEED_DELAI_LEFT", 496}, {8, "DEPTH_DELAI_LEFT", 500}, {9, "SPEED_DELAI_RIGHT", 504},
    {10, "DEPTH_DELAI_RIGHT", 508}, {11, "DRY_WET_DELAI", 512}, {12, "PITCH_WHEEL_CONTROL", 524},
    {13, "MODULATION_WHEEL_CONTROL", 528}, {14, "FOOT_WHEEL_CONTROL", 532}, {15, "MIXE_MODULATION", 124},
    {16, "FINE_OSC2", 128}, {17, "FINE_OSC3", 132}, {18, "LEVEL_OSC1", 136}, {19, "LEVEL_OSC2", 140},
    {20, "LEVEL_OSC3", 144}, {21, "WIDTH_OSC1", 24}, {22, "WIDTH_OSC2", 28}, {23, "WIDTH_OSC3", 32},
    {24, "LEVEL_NOISE", 148}, {25, "defVolExt", 152}, {26, "CUT_OFF", 156}, {27, "EMPHASIS", 160},
    {28, "AMOUNT", 164}, {29, "TEMPS_ATTAQUE_VCF", 168}, {30, "TEMPS_DECAY_VCF", 172},
    {31, "LEVEL_SUSTAIN_VCF", 176}, {32, "TEMPS_ATTAQUE_VCA", 180}, {33, "TEMPS_DECAY_VCA", 184},
    {34, "LEVEL_SUSTAIN_VCA", 188}, {35, "LFO_RATE", 432},
    {44, "FORMANT_LISTENER_X", 756}, {45, "FORMANT_LISTENER_Y", 760}, {46, "FORMANT_DRY_WET", 748},
    {47, "FORMANT_Q", 752},
    {100, "ON_GLIDE", 460}, {101, "ON_RELEASE", 464}, {102, "PEDAL_GLIDE", 468}, {103, "PEDAL_RELEASE", 472},
    {104, "ON_A440", 588}, {105, "ARP_MODE", 536}, {106, "ARP_SPEED", 540}, {107, "ARP_SYNC", 544},
    {108, "ARP_HOLD", 548}, {109, "ARP_OCTAVE", 552}, {110, "ARP_PLAY", 556}, {111, "ARP_REPEAT", 560},
    {113, "ON_CHORUS", 488}, {114, "TYPE_CHORUS", 492}, {115, "ON_DELAI", 516}, {116, "SYNC_DELAI", 520},
    {117, "PITCH_BEND_COARSE", 568}, {118, "PITCH_BEND_ACTIF", 572}, {119, "TRAPPE_MODUL", 564},
    {120, "RANGE_OSC1", 0}, {121, "RANGE_OSC2", 4}, {122, "RANGE_OSC3", 8}, {123, "WAVE_OSC1", 12},
    {124, "WAVE_OSC2", 16}, {125, "WAVE_OSC3", 20}, {126, "ACCORD_OSC2", 36}, {127, "ACCORD_OSC3", 40},
    {128, "KEYB_OSC3", 44}, {129, "MODUL_OSC", 48}, {130, "SYNCHRO_OSC1", 52}, {131, "ON_OSC1", 56},
    {132, "ON_OSC2", 60}, {133, "ON_OSC3", 64}, {134, "ON_NOISE", 68}, {135, "ON_EXT", 72},
    {136, "ON_ROSE", 76}, {137, "MODUL_FILTRE", 80}, {138, "KEYB_FOLLOW1_ON", 84}, {139, "KEYB_FOLLOW2_ON", 88},
    {140, "MODE_ZONE", 92}, {141, "MODE_LEGATO", 100}, {142, "POLY_ON", 104}, {143, "UNISSON_ON", 108},
    {144, "NBR_VOIES", 112}, {145, "SOFT_DIST", 116}, {146, "LFO_WAVE", 436}, {147, "LFO_SYNC", 440},
    {148, "KEYB_OSC2", 740}, {149, "FORMANT_A_X", 764}, {150, "FORMANT_A_Y", 768}, {151, "FORMANT_E_X", 772},
    {152, "FORMANT_E_Y", 776}, {153, "FORMANT_I_X", 780}, {154, "FORMANT_I_Y", 784}, {155, "FORMANT_O_X", 788},
    {156, "FORMANT_O_Y", 792}, {157, "FORMANT_U_X", 796}, {158, "FORMANT_U_Y", 800},
    {159, "FORMANT_LFO_RATE", 808}, {160, "FORMANT_LFO_ON", 812}, {161, "LFO_WAVE_EXT", 7184},
    {162, "AFTERTOUCH_CONTROL", 7188}, {163, "ALL_NOTES_OFF", 7192}, {164, "PANIC", 7196},
    {165, "PRESET_LOADING", 7200}, {166, "OVERLOAD_ON", 7208}, {171, "MOTION_REC_START_STOP", 7204},
    {173, "ON_FORMANT_FILTER", 804}, {174, "ON_MOTION_RECORDER", 816},
};

const char* const kMatrixNames[8][3] = {
    {"MODULATION01_OUTPUT", "MODULATION01_INPUT", "MODULATION01_AMOUNT"},
    {"MODULATION02_OUTPUT", "MODULATION02_INPUT", "MODULATION02_AMOUNT"},
    {"MODULATION03_OUTPUT", "MODULATION03_INPUT", "MODULATION03_AMOUNT"},
    {"MODULATION04_OUTPUT", "MODULATION04_INPUT", "MODULATION04_AMOUNT"},
    {"MODULATION05_OUTPUT", "MODULATION05_INPUT", "MODULATION05_AMOUNT"},
    {"MODULATION06_OUTPUT", "MODULATION06_INPUT", "MODULATION06_AMOUNT"},
    {"MODULATION07_OUTPUT", "MODULATION07_INPUT", "MODULATION07_AMOUNT"},
    {"MODULATION08_OUTPUT", "MODULATION08_INPUT", "MODULATION08_AMOUNT"},
};

// The row is the recorder and the column is added to 192 + 12 * row to form the id, so moving a
// name changes its id: COURBE2_LOOP is row 1, column 6, id 210.
const char* const kCurveNames[4][12] = {
    {"COURBE1_RECORDER", "COURBE1_DEST", "COURBE1_START", "COURBE1_STOP", "COURBE1_LEFT", "COURBE1_RIGHT",
     "COURBE1_LOOP", "COURBE1_QUANT", "COURBE1_SPEED", "COURBE1_READ", "COURBE1_WRITE", "COURBE1_AMOUNT"},
    {"COURBE2_RECORDER", "COURBE2_DEST", "COURBE2_START", "COURBE2_STOP", "COURBE2_LEFT", "COURBE2_RIGHT",
     "COURBE2_LOOP", "COURBE2_QUANT", "COURBE2_SPEED", "COURBE2_READ", "COURBE2_WRITE", "COURBE2_AMOUNT"},
    {"COURBE3_RECORDER", "COURBE3_DEST", "COURBE3_START", "COURBE3_STOP", "COURBE3_LEFT", "COURBE3_RIGHT",
     "COURBE3_LOOP", "COURBE3_QUANT", "COURBE3_SPEED", "COURBE3_READ", "COURBE3_WRITE", "COURBE3_AMOUNT"},
    {"COURBE4_RECORDER", "COURBE4_DEST", "COURBE4_START", "COURBE4_STOP", "COURBE4_LEFT", "COURBE4_RIGHT",
     "COURBE4_LOOP", "COURBE4_QUANT", "COURBE4_SPEED", "COURBE4_READ", "COURBE4_WRITE", "COURBE4_AMOUNT"},
};

// Descriptors are placed by id first and read out in id order afterwards, so the blocks below may
// run in any order. Ids without a descriptor, such as 48 to 99, are skipped.
std::array<TessalyParamDesc, kParameterCount> MakeList()
{
    std::array<TessalyParamDesc, kLastId + 1> byId{};
    std::array<bool, kLastId + 1> present{};
    auto put = [&](const TessalyParamDesc& d) {
        byId[static_cast<size_t>(d.id)] = d;
        present[static_cast<size_t>(d.id)] = true;
    };
    for (const Plain& p : kPlain) {
        TessalyParamDesc d;
        d.id = p.id;
        d.name = p.name;
        d.offset = p.offset;
        if (p.id == 140)
            d.maximum = 2.0f;
        if (p.id == 144)
            d.maximum = 9.0f;
        put(d);
    }
    // One slot takes its ids from two separate runs: slot 2 uses 179, 180 and 38. ids, maxima and
    // the columns of kMatrixNames must keep the same order: output, input, amount.
    for (int16_t k = 0; k < 8; ++k) {
        const int16_t ids[3] = {static_cast<int16_t>(175 + 2 * k), static_cast<int16_t>(176 + 2 * k),
                                static_cast<int16_t>(36 + k)};
        const float maxima[3] = {35.0f, 15.0f, 1.0f};
        for (int f = 0; f < 3; ++f) {
            TessalyParamDesc d;
            d.id = ids[f];
            d.name = kMatrixNames[k][f];
            // slot and field replace the offset, which stays -1. Place works out the address: the
            // amount of slot 2 lies at 192 + 24 + 8 = 224.
            d.slot = k;
            d.field = 4 * f;
            d.maximum = maxima[f];
            put(d);
        }
    }
    const char* const remanence[4] = {"COURBE1_REMANENCE", "COURBE2_REMANENCE", "COURBE3_REMANENCE",
                                      "COURBE4_REMANENCE"};
    for (int16_t r = 0; r < 4; ++r) {
        TessalyParamDesc d;
        d.id = static_cast<int16_t>(167 + r);
        d.name = remanence[r];
        d.data = 1;
        put(d);
        for (int16_t k = 0; k < 12; ++k) {
            TessalyParamDesc c;
            c.id = static_cast<int16_t>(192 + 12 * r + k);
            c.name = kCurveNames[r][k];
            if (k == 0) {
                c.data = 1;
            } else {
                // A record is 384 curve floats followed by 11 settings. The speed of the second
                // recorder (r = 1, k = 8) lies at 820 + 1580 + 1536 + 28 = 3964.
                c.offset = kCurveOffset + kCurveRecordBytes * r + kCurveBytes + 4 * (k - 1);
                if (k == 1)
                    c.maximum = 35.0f;
                if (k == 2 || k == 3)
                    c.minimum = -1.0f;
                if (k == 7)
                    c.maximum = 7.0f;
            }
            put(c);
        }
    }
    // The hold pedal keeps offset and slot at -1, so Store drops its value; the processor holds it
    // in mHoldControl instead.
    TessalyParamDesc hold;
    hold.id = 172;
    hold.name = "HOLD_CONTROL";
    put(hold);
    TessalyParamDesc text;
    text.id = 369;
    text.name = "TOOLTIP_TEXT";
    text.data = 1;
    put(text);
    TessalyParamDesc update;
    update.id = 370;
    update.name = "TOOLTIP_UPDATE";
    update.data = 1;
    put(update);

    std::array<TessalyParamDesc, kParameterCount> list{};
    size_t n = 0;
    // The size test keeps a surplus descriptor from being written past the end of the list.
    for (size_t id = 0; id <= kLastId; ++id)
        if (present[id] && n < list.size())
            list[n++] = byId[id];
    return list;
}

// Straight-line blend of two neighbouring entries: p = 2.5 gives half of table[2] plus half of
// table[3]. It reads table[i + 1] without a check, so p must be at least 0 and below the last
// index; the callers deal with both ends and with NaN first.
float Interpolate(const float* table, float p)
{
    const int32_t i = static_cast<int32_t>(p);
    const float f = p - static_cast<float>(i);
    return (1.0f - f) * table[i] + f * table[i + 1];
}

constexpr float kLfoRate[6] = {0.0125f, 0.25f, 1.0f, 4.0f, 25.0f, 50.0f};
constexpr float kMixer[6] = {0.0f, 0.45f, 0.85f, 1.0f, 3.0f, 6.0f};
// Equal to kMixer up to the fourth point; only the boost above 1 is smaller, 2 instead of 6 at the
// top.
constexpr float kMixerSoft[6] = {0.0f, 0.45f, 0.85f, 1.0f, 1.5f, 2.0f};
constexpr float kTuneUp[6] = {1.0f, 1.0293f, 1.0514631f, 1.102462f, 1.122462f, 1.1892071f};
constexpr float kTuneDown[6] = {1.0f, 0.9715319f, 0.9438743f, 0.92f, 0.89089f, 0.848964f};
// The last entries of the two fine tables are one equal-tempered semitone up and down, which the
// processor's display scales to 100 percent.
constexpr float kFineUp[6] = {1.0f, 1.0001f, 1.001f, 1.01f, 1.02f, 1.0594631f};
constexpr float kFineDown[6] = {1.0f, 0.9999f, 0.999f, 0.99f, 0.98f, 0.9438743f};
// Percent values. The three leading zeros keep the sustain at 0 for knob positions up to 2 of 10.
constexpr float kSustain[11] = {0, 0, 0, 10.78f, 24.43f, 39.21f, 54.34f, 72.43f, 93.04f, 98, 100};
constexpr float kGlide[11] = {0, 1.3f, 8, 16, 24, 40, 120, 240, 450, 750, 2000};
constexpr float kKnob[11] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
// The four envelope tables have 21 points, so EnvelopeTimeMs scales v by 20. It repeats their
// first and last entries as bottom and top; change them together.
constexpr float kFilterAttack[21] = {0.52f, 2,    5,    8,    10,   40,   65,   150,  230,   500,  830,
                                     1100,  1500, 2500, 3500, 5000, 7300, 9000, 12000, 18000, 25000};
constexpr float kFilterDecay[21] = {0,    5,    10,   20,   50,    90,    130,   350,   600,   1200, 2100,
                                    2600, 3600, 6500, 8500, 12500, 16500, 18000, 21000, 25000, 28000};
constexpr float kAmpAttack[21] = {0.52f, 0.7f, 1.1f, 2.9f, 5.4f, 12,   20,   50,   96,    150,  272,
                                  400,   688,  1076, 1600, 2263, 3340, 5000, 8000, 10000, 18000};
constexpr float kAmpDecay[21] = {0,    5,    10,   16,   40.5f, 90,    135,   250,   400,   900,  1200,
                                 1800, 2500, 4600, 6668, 9162,  13100, 15000, 18000, 21000, 28000};
constexpr float kMatrixMagnitudes[32] = {1,     0.8f,  0.7f,  0.6f,  0.5f,  0.4f,    0.3f,   0.2f,
                                         0.19f, 0.18f, 0.17f, 0.16f, 0.15f, 0.14f,   0.13f,  0.12f,
                                         0.09f, 0.08f, 0.07f, 0.06f, 0.05f, 0.04f,   0.03f,  0.02f,
                                         0.015f, 0.0125f, 0.01f, 0.008f, 0.006f, 0.004f, 0.002f, 0.0005f};

// Mirrors the magnitudes into a rising curve: entry 0 is -1, entry 31 is -0.0005, entry 32 is
// 0.0005 and entry 63 is 1.
std::array<float, 64> MakeMatrixTable()
{
    std::array<float, 64> t{};
    for (int k = 0; k < 32; ++k) {
        t[static_cast<size_t>(k)] = -kMatrixMagnitudes[k];
        t[static_cast<size_t>(63 - k)] = kMatrixMagnitudes[k];
    }
    return t;
}
const std::array<float, 64> kMatrix = MakeMatrixTable();

float TuneRatio(float v, const float* up, float upLimit, const float* down, float downLimit)
{
    // NaN fails the comparisons below and would reach the integer cast in Interpolate, so it is
    // turned into no detuning here.
    if (std::isnan(v))
        return 1.0f;
    if (v >= 0.5f) {
        const float y = 2.0f * (v - 0.5f);
        return y >= 1.0f ? upLimit : Interpolate(up, 5.0f * y);
    }
    const float y = 2.0f * (0.5f - v);
    return y >= 1.0f ? downLimit : Interpolate(down, 5.0f * y);
}

constexpr float kDivisionSteps[16] = {0.05882353f, 0.11764706f, 0.1764706f,  0.23529412f, 0.29411766f, 0.3529412f,
                                      0.4117647f,  0.47058824f, 0.5294118f,  0.5882353f,  0.64705884f, 0.7058824f,
                                      0.7647059f,  0.8235294f,  0.88235295f, 0.9411765f};
// Counts the bounds, multiples of 1/17, that lie at or below v, giving 0 to 16. v = 0.5 passes
// eight of them, and entry 8 is the plain tempo in both division tables. NaN gives 0.
int32_t DivisionStep(float v)
{
    int32_t s = 0;
    while (s < 16 && v >= kDivisionSteps[s])
        ++s;
    return s;
}

// The shape index 0-5 of the oscillator wave decoders.
int32_t ShapeOf(float v)
{
    // Tested from the top down, so a value on a bound belongs to the upper shape (0.5 is 3), and
    // negative values and NaN fall through to 0.
    if (v >= 0.8333333f)
        return 5;
    if (v >= 0.6666667f)
        return 4;
    if (v >= 0.5f)
        return 3;
    if (v >= 0.33333334f)
        return 2;
    if (v >= 0.16666667f)
        return 1;
    return 0;
}

// Common body of OscWave and Osc3Wave. A null width skips the rewrite and sends 0; a null shape
// means that no word is wanted.
void Wave(float v, float* width, int32_t reset, float previous, EngineCommand& c, const char** shape, bool third)
{
    // Shapes 3 to 5 have the same row: square, wide and narrow rectangle differ only by their
    // width.
    static const int32_t kWaves[6][4] = {{0, 0, 1, 0}, {0, 0, 1, 1}, {1, 0, 0, 0},
                                         {0, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}};
    static const int32_t kWaves3[6][3] = {{0, 0, 1}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    static const float kReset[6] = {0.48f, 0.48f, 0.5f, 0.48f, 0.29f, 0.17f};
    static const float kReset3[6] = {0.48f, 0.0f, 0.0f, 0.48f, 0.29f, 0.17f};
    static const char* const kWords[6] = {"triangular", "saw-triangular", "sawtooth", "square", "wide rectangular",
                                          "narrow rectangular"};
    static const char* const kWords3[6] = {"triangular", "inverted saw", "sawtooth", "square", "wide rectangular",
                                           "narrow rectangular"};
    const int32_t s = ShapeOf(v);
    if (third) {
        for (int i = 0; i < 3; ++i)
            c.wave[i] = kWaves3[s][i];
        // Shapes 1 and 2 of oscillator 3 share a row, so flag alone marks the inverted saw.
        c.flag = s == 1 ? 1 : 0;
    } else {
        for (int i = 0; i < 4; ++i)
            c.wave[i] = kWaves[s][i];
    }
    // Only a change of shape touches the width. Going from 0.4 to 0.9 moves from shape 2 to shape
    // 5 and sets 0.17; a move within one shape keeps the stored width.
    if (width && reset == 1 && ShapeOf(previous) != s)
        *width = third ? kReset3[s] : kReset[s];
    c.width = width ? *width : 0.0f;
    if (shape)
        *shape = third ? kWords3[s] : kWords[s];
}

// Maps 0..1 to -12..12 semitones. The cast cuts toward zero, so the half added above the middle
// and taken away below it makes this a rounding: 0.75 gives 6.5 and so 6.
int32_t Coarse24(float c)
{
    return static_cast<int32_t>(c >= 0.5f ? 24.0f * c - 11.5f : 24.0f * c - 12.5f);
}
int32_t Coarse96(float c)
{
    return static_cast<int32_t>(c >= 0.5f ? 96.0f * c - 47.5f : 96.0f * c - 48.5f);
}

} // namespace

// Built on the first call and kept until the program ends, so the pointer the table keeps into it
// stays valid.
const std::array<TessalyParamDesc, kParameterCount>& TessalyParamList()
{
    static const std::array<TessalyParamDesc, kParameterCount> list = MakeList();
    return list;
}

void TessalyParamBlock::Reset()
{
    struct Default {
        int32_t offset;
        float value;
    };
    // Pairs of byte offset and stored value. 7184 starts at -1, outside its 0..1 range, as a mark
    // that ApplyState replaces with a wave taken from 436.
    static const Default kDefaults[] = {
        {0, 0.5f},    {4, 0.5f},    {8, 0.5f},    {12, 0.5f},   {16, 0.5f},   {20, 0.5f},   {24, 0.5f},
        {28, 0.5f},   {32, 0.5f},   {36, 0.5f},   {40, 0.5f},   {44, 0},      {48, 0},      {52, 0},
        {56, 1},      {60, 1},      {64, 0},      {68, 0},      {72, 0},      {76, 0},      {80, 0},
        {84, 0},      {88, 0},      {92, 0},      {100, 0},     {104, 0},     {108, 0},     {112, 1},
        {116, 0},     {124, 0},     {128, 0.5f},  {132, 0.5f},  {136, 0.5f},  {140, 0.5f},  {144, 0.5f},
        {148, 0.5f},  {152, 0.5f},  {156, 0.5f},  {160, 0},     {164, 0.5f},  {168, 0},     {172, 0.5f},
        {176, 0.5f},  {180, 0},     {184, 0.5f},  {188, 0.5f},  {432, 0.5f},  {436, 0},     {440, 0},
        {444, 0.5f},  {448, 0.5f},  {452, 0.5f},  {456, 0},     {460, 0},     {464, 0},     {468, 0},
        {472, 0},     {476, 0.5f},  {480, 0.5f},  {484, 0.5f},  {488, 0},     {492, 0},     {496, 0.5f},
        {500, 0.5f},  {504, 0.5f},  {508, 0.5f},  {512, 0},     {516, 1},     {520, 0},     {524, 0.5f},
        {528, 0},     {532, 0},     {536, 0},     {540, 0},     {544, 0},     {548, 0},     {552, 0},
        {556, 0},     {560, 0},     {564, 0},     {568, 1},     {572, 1},     {588, 0},     {740, 1},
        {744, 0},     {748, 0.5f},  {752, 0.5f},  {756, 0.5f},  {760, 0.5f},  {764, 0.5f},  {768, 0.1f},
        {772, 0.8f},  {776, 0.4f},  {780, 0.7f},  {784, 0.7f},  {788, 0.3f},  {792, 0.7f},  {796, 0.2f},
        {800, 0.4f},  {804, 0},     {808, 0},     {812, 1},     {816, 0},     {7180, 0},    {7184, -1},
        {7188, 0},    {7204, 0},    {7208, 0},
    };
    for (const Default& d : kDefaults)
        Set(d.offset, d.value);
    // All twenty slots are written, though only eight have parameters. Output 32 and input 12 are
    // the choices for no connection, and 0.5 is the zero of MatrixAmount.
    for (int32_t k = 0; k < kMatrixSlots; ++k) {
        Set(kMatrixOffset + kSlotBytes * k, 32.0f);
        Set(kMatrixOffset + kSlotBytes * k + 4, 12.0f);
        Set(kMatrixOffset + kSlotBytes * k + 8, 0.5f);
    }
    // The name starts at 690, which is not a multiple of 4, so it is copied as bytes; the 7
    // includes the closing zero.
    std::memcpy(Bytes() + kPresetNameOffset, "defaut", 7);
    // In id order from the destination on: 32 is none, and speed 0.5 becomes a factor of 1.
    static const float kCurveDefaults[11] = {32, -1, 1, 0, 1, 0, 0, 0.5f, 1, 0, 1};
    for (int32_t r = 0; r < 4; ++r) {
        std::memset(Curve(r), 0, kCurveBytes);
        const int32_t base = kCurveOffset + kCurveRecordBytes * r + kCurveBytes;
        for (int32_t k = 0; k < 11; ++k)
            Set(base + 4 * k, kCurveDefaults[k]);
    }
}

// Makes the lookup direct: mIndex[id] is the position in the list, or -1 for an id that is not
// used.
void TessalyParamTable::Build()
{
    const auto& list = TessalyParamList();
    mIndex.fill(-1);
    for (size_t n = 0; n < list.size(); ++n)
        mIndex[static_cast<size_t>(list[n].id)] = static_cast<int16_t>(n);
    mEntries = list.data();
    mCount = static_cast<uint32_t>(list.size());
}

const TessalyParamDesc* TessalyParamTable::Find(int32_t id) const
{
    // Identifiers are narrowed to the 16-bit key the table is built on.
    const int32_t key = static_cast<int16_t>(id);
    // Covers a table that is not built yet, keys outside 0..370 and holes in the numbering.
    if (!mEntries || key < 0 || key > kLastId || mIndex[static_cast<size_t>(key)] < 0)
        return nullptr;
    return &mEntries[mIndex[static_cast<size_t>(key)]];
}

// text must have room for 256 bytes, because strncpy also fills the space after the name. An
// unknown id gives an empty text; a null text only asks whether the id exists.
bool TessalyParamTable::GetName(int32_t id, char* text) const
{
    const TessalyParamDesc* d = Find(id);
    if (text) {
        text[0] = '\0';
        if (d)
            std::strncpy(text, d->name, 256 - 1), text[256 - 1] = '\0';
    }
    return d != nullptr;
}

// Positions and ids part after 47: index 48 is id 100. An index past the end leaves id and text
// untouched.
bool TessalyParamTable::GetByIndex(uint32_t index, uint32_t* id, char* text) const
{
    if (index >= mCount)
        return false;
    const TessalyParamDesc& d = mEntries[index];
    if (id)
        *id = static_cast<uint32_t>(static_cast<int32_t>(d.id));
    return GetName(d.id, text);
}

float* TessalyParamTable::Place(int32_t id, TessalyParamBlock& block) const
{
    const TessalyParamDesc* d = Find(id);
    if (!d || d->data)
        return nullptr;
    if (d->slot >= 0)
        return block.At(kMatrixOffset + kSlotBytes * d->slot + d->field);
    if (d->offset >= 0)
        return block.At(d->offset);
    return nullptr;
}

// True means that the id is known, not that it has a value: data parameters and the hold pedal
// give true with 0.
bool TessalyParamTable::GetStoredValue(int32_t id, const TessalyParamBlock& block, float* out) const
{
    if (out)
        *out = 0.0f;
    const TessalyParamDesc* d = Find(id);
    if (!d)
        return false;
    float* place = Place(id, const_cast<TessalyParamBlock&>(block));
    if (place && out)
        *out = *place;
    return true;
}

// Does not clamp, so a stored value outside the range gives a result outside 0..1. Equal bounds
// are caught to avoid dividing by zero.
float TessalyParamTable::Normalize(int32_t id, float value) const
{
    const TessalyParamDesc* d = Find(id);
    if (!d || d->maximum == d->minimum)
        return 0.0f;
    return (value - d->minimum) / (d->maximum - d->minimum);
}

// Inverse of Normalize, also without a clamp: for a recorder's start point, -1..1, 0.75 becomes
// 0.5.
float TessalyParamTable::Denormalize(int32_t id, float normalised) const
{
    const TessalyParamDesc* d = Find(id);
    if (!d)
        return 0.0f;
    return d->minimum + (d->maximum - d->minimum) * normalised;
}

void TessalyParamTable::Store(int32_t id, TessalyParamBlock& block, float value) const
{
    if (float* place = Place(id, block))
        *place = value;
}

// ---- curves ----

float LfoRateHz(float v)
{
    // The top is answered before the table is used, because Interpolate at position 5 would read a
    // seventh entry.
    if (v >= 1.0f)
        return 50.0f;
    // Written as a negation so that NaN also lands on the lowest rate.
    if (!(v >= 0.0f))
        return 0.0125f;
    return Interpolate(kLfoRate, 5.0f * v);
}

// soft only picks the table: v = 0.5 is position 2.5 and gives 0.925 with either, while v = 1
// gives 6 or 2.
float MixerLevel(float v, float soft)
{
    const float* t = soft >= 0.5f ? kMixerSoft : kMixer;
    if (v >= 1.0f)
        return t[5];
    if (!(v >= 0.0f))
        return t[0];
    return Interpolate(t, 5.0f * v);
}

float MasterTuneRatio(float v)
{
    return TuneRatio(v, kTuneUp, 1.1892071f, kTuneDown, 0.848964f);
}

float FineTuneRatio(float v)
{
    return TuneRatio(v, kFineUp, 1.0594631f, kFineDown, 0.9438743f);
}

// Straight segments that meet at 0.1 (100 ms), 0.5 (500 ms) and 0.8 (2000 ms), from 0.2 ms at 0 to
// 5000 ms at 1. Outside 0..1 the first or last line simply continues.
float TimeMs(float v)
{
    if (v < 0.1f)
        return 998.0f * v + 0.2f;
    if (v < 0.5f)
        return 1000.0f * v - 0.0000018626451f;
    if (v < 0.8f)
        return 5000.0f * v - 1999.9999f;
    return 15000.001f * v - 10000.001f;
}

// The segments meet at 0.01 (0.1 Hz), 0.1 (0.2 Hz) and 0.3 (1 Hz) and end at 5 Hz. A changed slope
// needs a new offset too, or the rate jumps at the joint.
float ChorusRateHz(float v)
{
    if (v < 0.01f)
        return 9.99999f * v + 0.0000001f;
    if (v < 0.1f)
        return 1.1111112f * v + 0.08888889f;
    if (v < 0.3f)
        return 3.9999998f * v - 0.19999999f;
    return 5.714286f * v - 0.7142858f;
}

float MatrixAmount(float v)
{
    if (v >= 1.0f)
        return 1.0f;
    if (!(v > 0.0f))
        return -1.0f;
    return Interpolate(kMatrix.data(), 63.0f * v);
}

// Returns the level and, through knob, the 0..10 reading for the display. v = 0.35 is position
// 3.5, halfway between 10.78 and 24.43, so about 0.176. Negative input and NaN leave both at 0.
float SustainLevel(float v, float* knob)
{
    float k = 0.0f, level = 0.0f;
    if (v >= 1.0f) {
        level = 1.0f;
        k = 10.0f;
    } else if (v >= 0.0f) {
        level = Interpolate(kSustain, 10.0f * v) * 0.01f;
        k = Interpolate(kKnob, 10.0f * v);
    }
    if (knob)
        *knob = k;
    return level;
}

float GlideTimeMs(float v, float* knob)
{
    float k = 0.0f, t = 0.0f;
    if (v >= 1.0f) {
        t = 2000.0f;
        k = 10.0f;
    } else if (v >= 0.0f) {
        t = Interpolate(kGlide, 10.0f * v);
        k = Interpolate(kKnob, 10.0f * v);
    }
    if (knob)
        *knob = k;
    return t;
}

// v = 0.5 is position 10, the eleventh entry: 830 ms for the filter attack, 1200 ms for the
// amplifier decay.
float EnvelopeTimeMs(float v, EnvelopeUse use)
{
    const float* t = kFilterAttack;
    float top = 25000.0f, bottom = 0.52f;
    switch (use) {
    case EnvelopeUse::FilterAttack:
        break;
    case EnvelopeUse::FilterDecay:
        t = kFilterDecay, top = 28000.0f, bottom = 0.0f;
        break;
    case EnvelopeUse::AmpAttack:
        t = kAmpAttack, top = 18000.0f, bottom = 0.52f;
        break;
    case EnvelopeUse::AmpDecay:
        t = kAmpDecay, top = 28000.0f, bottom = 0.0f;
        break;
    }
    if (v >= 1.0f)
        return top;
    if (!(v >= 0.0f))
        return bottom;
    return Interpolate(t, 20.0f * v);
}

// A negative step divides the tempo and a positive one multiplies it: -3 is shown as Tempo/3.0.
float TempoDivision(float v)
{
    static const float kSteps[17] = {-8, -7, -6, -5, -4, -3, -2.5f, -2, 1, 1.5f, 2, 3, 4, 5, 6, 7, 8};
    return kSteps[DivisionStep(v)];
}

// The same steps in opposite order for the arpeggiator, which passes 1 - v: its speed 0 reaches
// step 16 and so -8, as TempoDivision(0) does.
float TempoDivisionReversed(float v)
{
    static const float kSteps[17] = {8, 7, 6, 5, 4, 3, 2, 1.5f, 1, -2, -2.5f, -3, -4, -5, -6, -7, -8};
    return kSteps[DivisionStep(v)];
}

// Exponential sweep: 40 Hz at 0, about 991 Hz at 0.5 and 20000 Hz at 1. NaN counts as 0.
float CutoffHz(float v)
{
    const float c = v >= 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f);
    return 50.093544f * std::pow(19.986359f, 2.0f * c) - 10.093544f;
}

// ---- decoders ----

void LfoWave(float v, EngineCommand& c, const char** word)
{
    // Bounds, codes and words are kept in step by index: v = 0.5 passes three bounds, which
    // selects code 65 and square.
    static const float kBounds[6] = {0.14285715f, 0.2857143f, 0.42857143f, 0.5714286f, 0.71428573f, 0.85714287f};
    static const int32_t kCodes[7] = {64, 67, 66, 65, 69, 70, 68};
    static const char* const kWords[7] = {"sine", "saw down", "saw up", "square", "noise", "randS&H", "triangle"};
    int32_t s = 0;
    while (s < 6 && v >= kBounds[s])
        ++s;
    c.waveCode = kCodes[s];
    if (word)
        *word = kWords[s];
}

void OscWave(float v, float* width, int32_t reset, float previous, EngineCommand& c, const char** shape)
{
    Wave(v, width, reset, previous, c, shape, false);
}

void Osc3Wave(float v, float* width, int32_t reset, float previous, EngineCommand& c, const char** shape)
{
    Wave(v, width, reset, previous, c, shape, true);
}

// Shape 1 is a saw only on oscillator 3; on the other two it is saw-triangular and shows its
// stored width.
const char* FixedWidthWord(float v, bool oscillator3)
{
    const int32_t s = ShapeOf(v);
    return (s == 2 || (oscillator3 && s == 1)) ? "0.50" : nullptr;
}

void OscRange(float v, float c, EngineCommand& cmd, const char** word)
{
    static const char* const kWords[6] = {"Low", "32'", "16'", "8'", "4'", "2'"};
    cmd.flag = 0;
    cmd.coarse = Coarse24(c);
    const int32_t s = ShapeOf(v);
    cmd.range = s;
    if (word)
        *word = kWords[s];
}

// Seven bands against six engine ranges: LowMono and Low both send range 0, differ by flag and
// widen the coarse tuning to 48 semitones each way. v = 0.5 is band 3, sent as range 2, 16'.
void Osc3Range(float v, float c, EngineCommand& cmd, const char** word)
{
    static const float kBounds[6] = {0.14285715f, 0.2857143f, 0.42857143f, 0.5714286f, 0.71428573f, 0.85714287f};
    static const char* const kWords[7] = {"LowMono", "Low", "32'", "16'", "8'", "4'", "2'"};
    int32_t s = 0;
    while (s < 6 && v >= kBounds[s])
        ++s;
    cmd.flag = s == 0 ? 1 : 0;
    cmd.coarse = s < 2 ? Coarse96(c) : Coarse24(c);
    cmd.range = s < 2 ? 0 : s - 1;
    if (word)
        *word = kWords[s];
}

} // namespace Norvane::TessalyProcessorLib
