/*
 * Maps parameter ids to places in one fixed byte block, and turns the values held there into
 * engine units and display text. A value has two forms: normalised, 0 to 1 as a host sends it, and
 * stored, as the block keeps it, which differs only for parameters with steps. ToStored and
 * ToNormalised convert between the two; Store and Stored do no conversion, so a caller converts
 * before storing, while GetParameter converts on the way out. The curve functions take a value and
 * give Hz, milliseconds, semitones or plain factors, and FormatParameterValue runs stored values
 * through them to print what a knob means. The tables are constant, so the block's bytes are the
 * only state that changes.
 */
#include "PatchBlock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Norvane::Orrery {

namespace {

constexpr FieldKind kNone = FieldKind::kNone;
constexpr FieldKind kFloat = FieldKind::kFloat;
constexpr FieldKind kInt = FieldKind::kInt;

// Indexed by parameter id, so row order is the id order while the offsets jump about: id 40 sits
// at 236 and id 41 at 232. The offsets are the layout of the saved state, so moving one would make
// older states load into the wrong parameter. Defaults are in stored form and are written as they
// stand: MODE_JEUX has 1.0, meaning step 1 of 4, not full scale. Rows of kind kNone have no place
// in the block and carry offset -1.
const ParamField kFields[kParamCount] = {
    {36, 0.5f, kFloat}, // 0 WIDTH_OSC1
    {40, 0.5f, kFloat}, // 1 COARSE_TUNE_OSC1
    {56, 0.5f, kFloat}, // 2 WIDTH_OSC2
    {60, 0.0f, kFloat}, // 3 FINE_TUNE_OSC2
    {64, 0.5f, kFloat}, // 4 COARSE_TUNE_OSC2
    {88, 0.5f, kFloat}, // 5 WIDTH_OSC_TABLE1
    {92, 0.0f, kFloat}, // 6 FINE_TUNE_OSC_TABLE1
    {96, 0.5f, kFloat}, // 7 COARSE_TUNE_OSC_TABLE1
    {100, 0.5f, kFloat}, // 8 WIDTH_OSC_TABLE2
    {104, 0.0f, kFloat}, // 9 FINE_TUNE_OSC_TABLE2
    {108, 0.5f, kFloat}, // 10 COARSE_TUNE_OSC_TABLE2
    {112, 0.5f, kFloat}, // 11 WIDTH_OSC_TABLE3
    {116, 0.0f, kFloat}, // 12 FINE_TUNE_OSC_TABLE3
    {120, 0.5f, kFloat}, // 13 COARSE_TUNE_OSC_TABLE3
    {124, 0.5f, kFloat}, // 14 WIDTH_OSC_TABLE4
    {128, 0.0f, kFloat}, // 15 FINE_TUNE_OSC_TABLE4
    {132, 0.5f, kFloat}, // 16 COARSE_TUNE_OSC_TABLE4
    {136, 0.5f, kFloat}, // 17 CUTOFF_FILTER
    {140, 0.5f, kFloat}, // 18 CUTOFF_FINE_FILTER
    {144, 0.5f, kFloat}, // 19 RESONANCE_FILTER
    {148, 0.0f, kFloat}, // 20 AMOUNT_ENVELOPPE_FILTER
    {152, 1.0f, kFloat}, // 21 KEYB_FILTER
    {156, 0.0f, kFloat}, // 22 VS_FILTER_CUT
    {160, 0.0f, kFloat}, // 23 VS_FILTER_REZ
    {168, 0.0f, kFloat}, // 24 ATTACK_ENV_FILTER
    {172, 0.0f, kFloat}, // 25 DECAY_ENV_FILTER
    {176, 1.0f, kFloat}, // 26 SUSTAIN_ENV_FILTER
    {180, 0.0f, kFloat}, // 27 RELEASE_ENV_FILTER
    {184, 0.0f, kFloat}, // 28 ATTACK_ENV_VCA
    {188, 0.0f, kFloat}, // 29 DECAY_ENV_VCA
    {192, 1.0f, kFloat}, // 30 SUSTAIN_ENV_VCA
    {196, 0.0f, kFloat}, // 31 RELEASE_ENV_VCA
    {200, 0.0f, kFloat}, // 32 NIVEAU_POINT0_ENV1
    {204, 0.0f, kFloat}, // 33 TEMPS_POINT1_ENV1
    {208, 1.0f, kFloat}, // 34 NIVEAU_POINT1_ENV1
    {212, 0.3f, kFloat}, // 35 TEMPS_POINT2_ENV1
    {216, 0.6f, kFloat}, // 36 NIVEAU_POINT2_ENV1
    {220, 0.3f, kFloat}, // 37 TEMPS_POINT3_ENV1
    {224, 0.6f, kFloat}, // 38 NIVEAU_POINT3_ENV1
    {228, 0.2f, kFloat}, // 39 TEMPS_POINT4_ENV1
    {236, 0.0f, kFloat}, // 40 NIVEAU_POINT4_ENV1
    {232, 0.4f, kFloat}, // 41 TEMPS_POINT4A_ENV1
    {248, 0.0f, kFloat}, // 42 NIVEAU_POINT0_ENV2
    {252, 0.0f, kFloat}, // 43 TEMPS_POINT1_ENV2
    {256, 1.0f, kFloat}, // 44 NIVEAU_POINT1_ENV2
    {260, 0.2f, kFloat}, // 45 TEMPS_POINT2_ENV2
    {264, 1.0f, kFloat}, // 46 NIVEAU_POINT2_ENV2
    {268, 0.2f, kFloat}, // 47 TEMPS_POINT3_ENV2
    {272, 1.0f, kFloat}, // 48 NIVEAU_POINT3_ENV2
    {276, 0.2f, kFloat}, // 49 TEMPS_POINT4_ENV2
    {280, 0.4f, kFloat}, // 50 TEMPS_POINT4A_ENV2
    {364, 0.5f, kFloat}, // 51 SPEED_LFO
    {384, 0.5f, kFloat}, // 52 VS_LFO1_RATE
    {396, 0.5f, kFloat}, // 53 VS_LFO2_RATE
    {408, 0.0f, kFloat}, // 54 WHEEL_LFO_NOISE
    {432, 0.0f, kFloat}, // 55 POLY_ENV_FILTER
    {436, 0.0f, kFloat}, // 56 POLY_OSC_B
    {516, 0.5f, kFloat}, // 57 PAD_X
    {520, 0.5f, kFloat}, // 58 PAD_Y
    {524, 1.0f, kFloat}, // 59 VS_FILTER_AMOUNT
    {528, 1.0f, kFloat}, // 60 MIXER_OSCA
    {532, 1.0f, kFloat}, // 61 MIXER_OSCB
    {536, 0.0f, kFloat}, // 62 MIXER_NOISE
    {720, 1.0f, kFloat}, // 63 VS_VCA_VOL
    {-1, 0.0f, kNone}, // 64 VS_VCA_PAN0
    {724, 0.5f, kFloat}, // 65 VS_VCA_PAN1
    {728, 0.5f, kFloat}, // 66 VS_VCA_PAN2
    {732, 0.5f, kFloat}, // 67 VS_VCA_PAN3
    {736, 0.5f, kFloat}, // 68 VS_VCA_PAN4
    {740, 0.5f, kFloat}, // 69 VS_VCA_PAN5
    {744, 0.5f, kFloat}, // 70 VS_VCA_PAN6
    {748, 0.5f, kFloat}, // 71 VS_VCA_PAN7
    {752, 0.5f, kFloat}, // 72 VS_VCA_PAN8
    {756, 0.5f, kFloat}, // 73 VS_VCA_PAN9
    {760, 0.5f, kFloat}, // 74 VS_VCA_PAN10
    {764, 0.5f, kFloat}, // 75 VS_VCA_PAN11
    {768, 0.5f, kFloat}, // 76 VS_VCA_PAN12
    {772, 0.5f, kFloat}, // 77 VS_VCA_PAN13
    {776, 0.5f, kFloat}, // 78 VS_VCA_PAN14
    {780, 0.5f, kFloat}, // 79 VS_VCA_PAN15
    {784, 0.5f, kFloat}, // 80 VS_VCA_PAN16
    {788, 0.5f, kFloat}, // 81 VS_VCA_PAN17
    {792, 0.5f, kFloat}, // 82 VS_VCA_PAN18
    {796, 0.5f, kFloat}, // 83 VS_VCA_PAN19
    {800, 0.5f, kFloat}, // 84 VS_VCA_PAN20
    {804, 0.5f, kFloat}, // 85 VS_VCA_PAN21
    {808, 0.5f, kFloat}, // 86 VS_VCA_PAN22
    {812, 0.5f, kFloat}, // 87 VS_VCA_PAN23
    {816, 0.5f, kFloat}, // 88 VS_VCA_PAN24
    {820, 0.5f, kFloat}, // 89 VS_VCA_PAN25
    {824, 0.5f, kFloat}, // 90 VS_VCA_PAN26
    {828, 0.5f, kFloat}, // 91 VS_VCA_PAN27
    {832, 0.5f, kFloat}, // 92 VS_VCA_PAN28
    {836, 0.5f, kFloat}, // 93 VS_VCA_PAN29
    {840, 0.5f, kFloat}, // 94 VS_VCA_PAN30
    {844, 0.5f, kFloat}, // 95 VS_VCA_PAN31
    {848, 0.5f, kFloat}, // 96 VS_VCA_PAN32
    {452, 0.5f, kFloat}, // 97 RATE_CHORUS
    {456, 0.5f, kFloat}, // 98 DEPTH_CHORUS
    {460, 0.0f, kFloat}, // 99 DRY_WET_CHORUS
    {472, 0.5f, kFloat}, // 100 FEEDBACK_LEFT_DELAY
    {476, 0.5f, kFloat}, // 101 FEEDBACK_RIGHT_DELAY
    {480, 0.0f, kFloat}, // 102 DRY_WET_DELAY
    {668, 0.5f, kFloat}, // 103 PORTAMENTO
    {700, 0.5f, kFloat}, // 104 PITCH_WHEEL_CONTROL
    {708, 0.0f, kFloat}, // 105 MODULATION_WHEEL_CONTROL
    {716, 0.0f, kFloat}, // 106 AFTERTOUCH_CONTROL
    {852, 0.5f, kFloat}, // 107 VOLUME_GENERAL
    {856, 0.5f, kFloat}, // 108 TUNE_GENERAL
    {44, 0.0f, kFloat}, // 109 SQUARE_OSC1
    {48, 1.0f, kFloat}, // 110 SAW_OSC1
    {52, 0.0f, kFloat}, // 111 SYNCHRO_OSC1
    {68, 0.0f, kFloat}, // 112 SQUARE_OSC2
    {72, 1.0f, kFloat}, // 113 SAW_OSC2
    {76, 0.0f, kFloat}, // 114 TRIANGLE_OSC2
    {80, 0.0f, kFloat}, // 115 LOFREQ_OSC2
    {84, 1.0f, kFloat}, // 116 KEYB_OSC2
    {368, 0.0f, kFloat}, // 117 SYNCHRO_LFO
    {372, 0.0f, kFloat}, // 118 SAW_LFO
    {376, 0.0f, kFloat}, // 119 SQUARE_LFO
    {380, 0.0f, kFloat}, // 120 TRIANGLE_LFO
    {388, 0.0f, kFloat}, // 121 VS_LFO1_SYNC
    {400, 0.0f, kFloat}, // 122 VS_LFO2_SYNC
    {412, 0.0f, kFloat}, // 123 WHEEL_FREQ_A
    {416, 0.0f, kFloat}, // 124 WHEEL_FREQ_B
    {420, 0.0f, kFloat}, // 125 WHEEL_PW_A
    {424, 0.0f, kFloat}, // 126 WHEEL_PW_B
    {428, 0.0f, kFloat}, // 127 WHEEL_FILTRE
    {440, 0.0f, kFloat}, // 128 POLY_FREQ_A
    {444, 0.0f, kFloat}, // 129 POLY_PW_A
    {448, 0.0f, kFloat}, // 130 POLY_FILTRE
    {464, 0.0f, kFloat}, // 131 ON_CHORUS
    {468, 0.0f, kFloat}, // 132 CHORUS_TYPE
    {484, 0.5f, kFloat}, // 133 TIME_LEFT_DELAY
    {488, 0.5f, kFloat}, // 134 TIME_RIGHT_DELAY
    {492, 0.0f, kFloat}, // 135 SYNCHRO_DELAY
    {496, 0.0f, kFloat}, // 136 ON_DELAY
    {656, 0.0f, kFloat}, // 137 VOICE_DETUNE
    {660, 0.0f, kFloat}, // 138 KEYBOARD_HOLD
    {664, 1.0f, kFloat}, // 139 RELEASE_ON
    {672, 0.0f, kFloat}, // 140 PORTAMENTO_ON
    {676, 0.0f, kFloat}, // 141 LEGATO_ON
    {692, 0.0f, kFloat}, // 142 UNISSON
    {680, 0.0f, kFloat}, // 143 SELECT_A440
    {684, 0.0f, kFloat}, // 144 COARSE_BENDER_OSC
    {704, 0.590909f, kFloat}, // 145 PITCH_BEND_RANGE
    {612, 0.0f, kFloat}, // 146 MATRIX_AMOUNT1
    {616, 0.0f, kFloat}, // 147 MATRIX_AMOUNT2
    {620, 0.5f, kFloat}, // 148 MATRIX_AMOUNT3
    {624, 0.5f, kFloat}, // 149 MATRIX_AMOUNT4
    {628, 1.0f, kFloat}, // 150 MATRIX_AMOUNT5
    {632, 0.5f, kFloat}, // 151 MATRIX_AMOUNT6
    {636, 0.0f, kFloat}, // 152 MATRIX_AMOUNT7
    {640, 0.0f, kFloat}, // 153 MATRIX_AMOUNT8
    {644, 0.0f, kFloat}, // 154 MATRIX_AMOUNT9
    {648, 0.5f, kFloat}, // 155 MATRIX_AMOUNT10
    {652, 0.5f, kFloat}, // 156 MATRIX_AMOUNT11
    {1052, 0.0f, kFloat}, // 157 SYNTH_MODE
    {500, 1.0f, kFloat}, // 158 SOURCE_AUDIO1
    {504, 1.0f, kFloat}, // 159 SOURCE_AUDIO2
    {508, 0.0f, kFloat}, // 160 SOURCE_AUDIO3
    {512, 0.0f, kFloat}, // 161 SOURCE_AUDIO4
    {-1, 0.0f, kNone}, // 162 WAVE_OSC_TABLE1
    {-1, 0.0f, kNone}, // 163 WAVE_OSC_TABLE2
    {-1, 0.0f, kNone}, // 164 WAVE_OSC_TABLE3
    {-1, 0.0f, kNone}, // 165 WAVE_OSC_TABLE4
    {540, 1.0f, kFloat}, // 166 PAD_MIXE_FILTRE_VS
    {544, 1.0f, kFloat}, // 167 PAD_MIXE_FILTRE_KAEL
    {552, 0.0f, kFloat}, // 168 NOISE_ON_FILTER_VS
    {556, 0.0f, kFloat}, // 169 NOISE_ON_FILTER_KAEL
    {548, 0.0f, kFloat}, // 170 FILTRE_VS_FILTRE_KAEL
    {240, 0.0f, kFloat}, // 171 VS_ENV1_LOOP_MODE
    {244, 0.0f, kFloat}, // 172 VS_ENV1_LOOP_REPEAT
    {284, 0.0f, kFloat}, // 173 VS_ENV2_LOOP_MODE
    {288, 0.0f, kFloat}, // 174 VS_ENV2_LOOP_REPEAT
    {292, 0.5f, kFloat}, // 175 MIXER_ENV_PX0
    {296, 0.5f, kFloat}, // 176 MIXER_ENV_PY0
    {300, 0.5f, kFloat}, // 177 MIXER_ENV_PX1
    {304, 0.5f, kFloat}, // 178 MIXER_ENV_PY1
    {308, 0.5f, kFloat}, // 179 MIXER_ENV_PX2
    {312, 0.5f, kFloat}, // 180 MIXER_ENV_PY2
    {316, 0.5f, kFloat}, // 181 MIXER_ENV_PX3
    {320, 0.5f, kFloat}, // 182 MIXER_ENV_PY3
    {324, 0.5f, kFloat}, // 183 MIXER_ENV_PX4
    {328, 0.5f, kFloat}, // 184 MIXER_ENV_PY4
    {332, 0.2f, kFloat}, // 185 MIXER_ENV_T1
    {336, 0.2f, kFloat}, // 186 MIXER_ENV_T2
    {340, 0.2f, kFloat}, // 187 MIXER_ENV_T3
    {344, 0.2f, kFloat}, // 188 MIXER_ENV_T4
    {348, 0.2f, kFloat}, // 189 MIXER_ENV_T4A
    {352, 0.0f, kFloat}, // 190 MIXER_ENV_ON
    {356, 0.0f, kFloat}, // 191 MIXER_ENV_LOOP_MODE
    {360, 0.0f, kFloat}, // 192 MIXER_ENV_LOOP_REPEAT
    {392, 0.0f, kFloat}, // 193 VS_LFO1_WAVE
    {404, 0.0f, kFloat}, // 194 VS_LFO2_WAVE
    {164, 0.0f, kFloat}, // 195 VS_FILTER_TYPE
    {688, 1.0f, kFloat}, // 196 MODE_JEUX
    {696, 0.09375f, kFloat}, // 197 NBR_VOICES
    {560, 0.0f, kInt}, // 198 MATRIX_LINE_1
    {564, 0.0f, kInt}, // 199 MATRIX_LINE_2
    {568, 0.0f, kInt}, // 200 MATRIX_LINE_3
    {572, 0.0f, kInt}, // 201 MATRIX_LINE_4
    {576, 64.0f, kInt}, // 202 MATRIX_LINE_5
    {580, 0.0f, kInt}, // 203 MATRIX_LINE_6
    {584, 0.0f, kInt}, // 204 MATRIX_LINE_7
    {588, 0.0f, kInt}, // 205 MATRIX_LINE_8
    {592, 0.0f, kInt}, // 206 MATRIX_LINE_9
    {596, 0.0f, kInt}, // 207 MATRIX_LINE_10
    {600, 0.0f, kInt}, // 208 MATRIX_LINE_11
    {-1, 0.0f, kNone}, // 209 ALL_NOTES_OFF
    {-1, 0.0f, kNone}, // 210 PANIC
    {712, 0.0f, kFloat}, // 211 FOOT_WHEEL_CONTROL
    {1056, 0.0f, kFloat}, // 212 LEGACY_SUSTAIN
    {1060, 0.0f, kFloat}, // 213 ADAPT_PROGRAM_ON
    {-1, 0.0f, kNone}, // 214 TOOLTIP_TEXT
    {-1, 0.0f, kNone}, // 215 TOOLTIP_UPDATE
};

// Positional like kFields: entry n names id n, so a name added or dropped in the middle would
// shift all the later ones without a compile error.
const char* const kNames[kParamCount] = {
    "WIDTH_OSC1", "COARSE_TUNE_OSC1", "WIDTH_OSC2", "FINE_TUNE_OSC2", "COARSE_TUNE_OSC2", "WIDTH_OSC_TABLE1",
    "FINE_TUNE_OSC_TABLE1", "COARSE_TUNE_OSC_TABLE1", "WIDTH_OSC_TABLE2", "FINE_TUNE_OSC_TABLE2",
    "COARSE_TUNE_OSC_TABLE2", "WIDTH_OSC_TABLE3", "FINE_TUNE_OSC_TABLE3", "COARSE_TUNE_OSC_TABLE3",
    "WIDTH_OSC_TABLE4", "FINE_TUNE_OSC_TABLE4", "COARSE_TUNE_OSC_TABLE4", "CUTOFF_FILTER",
    "CUTOFF_FINE_FILTER", "RESONANCE_FILTER", "AMOUNT_ENVELOPPE_FILTER", "KEYB_FILTER", "VS_FILTER_CUT",
    "VS_FILTER_REZ", "ATTACK_ENV_FILTER", "DECAY_ENV_FILTER", "SUSTAIN_ENV_FILTER", "RELEASE_ENV_FILTER",
    "ATTACK_ENV_VCA", "DECAY_ENV_VCA", "SUSTAIN_ENV_VCA", "RELEASE_ENV_VCA", "NIVEAU_POINT0_ENV1",
    "TEMPS_POINT1_ENV1", "NIVEAU_POINT1_ENV1", "TEMPS_POINT2_ENV1", "NIVEAU_POINT2_ENV1", "TEMPS_POINT3_ENV1",
    "NIVEAU_POINT3_ENV1", "TEMPS_POINT4_ENV1", "NIVEAU_POINT4_ENV1", "TEMPS_POINT4A_ENV1",
    "NIVEAU_POINT0_ENV2", "TEMPS_POINT1_ENV2", "NIVEAU_POINT1_ENV2", "TEMPS_POINT2_ENV2",
    "NIVEAU_POINT2_ENV2", "TEMPS_POINT3_ENV2", "NIVEAU_POINT3_ENV2", "TEMPS_POINT4_ENV2",
    "TEMPS_POINT4A_ENV2", "SPEED_LFO", "VS_LFO1_RATE", "VS_LFO2_RATE", "WHEEL_LFO_NOISE", "POLY_ENV_FILTER",
    "POLY_OSC_B", "PAD_X", "PAD_Y", "VS_FILTER_AMOUNT", "MIXER_OSCA", "MIXER_OSCB", "MIXER_NOISE",
    "VS_VCA_VOL", "VS_VCA_PAN0", "VS_VCA_PAN1", "VS_VCA_PAN2", "VS_VCA_PAN3", "VS_VCA_PAN4", "VS_VCA_PAN5",
    "VS_VCA_PAN6", "VS_VCA_PAN7", "VS_VCA_PAN8", "VS_VCA_PAN9", "VS_VCA_PAN10", "VS_VCA_PAN11",
    "VS_VCA_PAN12", "VS_VCA_PAN13", "VS_VCA_PAN14", "VS_VCA_PAN15", "VS_VCA_PAN16", "VS_VCA_PAN17",
    "VS_VCA_PAN18", "VS_VCA_PAN19", "VS_VCA_PAN20", "VS_VCA_PAN21", "VS_VCA_PAN22", "VS_VCA_PAN23",
    "VS_VCA_PAN24", "VS_VCA_PAN25", "VS_VCA_PAN26", "VS_VCA_PAN27", "VS_VCA_PAN28", "VS_VCA_PAN29",
    "VS_VCA_PAN30", "VS_VCA_PAN31", "VS_VCA_PAN32", "RATE_CHORUS", "DEPTH_CHORUS", "DRY_WET_CHORUS",
    "FEEDBACK_LEFT_DELAY", "FEEDBACK_RIGHT_DELAY", "DRY_WET_DELAY", "PORTAMENTO", "PITCH_WHEEL_CONTROL",
    "MODULATION_WHEEL_CONTROL", "AFTERTOUCH_CONTROL", "VOLUME_GENERAL", "TUNE_GENERAL", "SQUARE_OSC1",
    "SAW_OSC1", "SYNCHRO_OSC1", "SQUARE_OSC2", "SAW_OSC2", "TRIANGLE_OSC2", "LOFREQ_OSC2", "KEYB_OSC2",
    "SYNCHRO_LFO", "SAW_LFO", "SQUARE_LFO", "TRIANGLE_LFO", "VS_LFO1_SYNC", "VS_LFO2_SYNC", "WHEEL_FREQ_A",
    "WHEEL_FREQ_B", "WHEEL_PW_A", "WHEEL_PW_B", "WHEEL_FILTRE", "POLY_FREQ_A", "POLY_PW_A", "POLY_FILTRE",
    "ON_CHORUS", "CHORUS_TYPE", "TIME_LEFT_DELAY", "TIME_RIGHT_DELAY", "SYNCHRO_DELAY", "ON_DELAY",
    "VOICE_DETUNE", "KEYBOARD_HOLD", "RELEASE_ON", "PORTAMENTO_ON", "LEGATO_ON", "UNISSON", "SELECT_A440",
    "COARSE_BENDER_OSC", "PITCH_BEND_RANGE", "MATRIX_AMOUNT1", "MATRIX_AMOUNT2", "MATRIX_AMOUNT3",
    "MATRIX_AMOUNT4", "MATRIX_AMOUNT5", "MATRIX_AMOUNT6", "MATRIX_AMOUNT7", "MATRIX_AMOUNT8",
    "MATRIX_AMOUNT9", "MATRIX_AMOUNT10", "MATRIX_AMOUNT11", "SYNTH_MODE", "SOURCE_AUDIO1", "SOURCE_AUDIO2",
    "SOURCE_AUDIO3", "SOURCE_AUDIO4", "WAVE_OSC_TABLE1", "WAVE_OSC_TABLE2", "WAVE_OSC_TABLE3",
    "WAVE_OSC_TABLE4", "PAD_MIXE_FILTRE_VS", "PAD_MIXE_FILTRE_KAEL", "NOISE_ON_FILTER_VS",
    "NOISE_ON_FILTER_KAEL", "FILTRE_VS_FILTRE_KAEL", "VS_ENV1_LOOP_MODE", "VS_ENV1_LOOP_REPEAT",
    "VS_ENV2_LOOP_MODE", "VS_ENV2_LOOP_REPEAT", "MIXER_ENV_PX0", "MIXER_ENV_PY0", "MIXER_ENV_PX1",
    "MIXER_ENV_PY1", "MIXER_ENV_PX2", "MIXER_ENV_PY2", "MIXER_ENV_PX3", "MIXER_ENV_PY3", "MIXER_ENV_PX4",
    "MIXER_ENV_PY4", "MIXER_ENV_T1", "MIXER_ENV_T2", "MIXER_ENV_T3", "MIXER_ENV_T4", "MIXER_ENV_T4A",
    "MIXER_ENV_ON", "MIXER_ENV_LOOP_MODE", "MIXER_ENV_LOOP_REPEAT", "VS_LFO1_WAVE", "VS_LFO2_WAVE",
    "VS_FILTER_TYPE", "MODE_JEUX", "NBR_VOICES", "MATRIX_LINE_1", "MATRIX_LINE_2", "MATRIX_LINE_3",
    "MATRIX_LINE_4", "MATRIX_LINE_5", "MATRIX_LINE_6", "MATRIX_LINE_7", "MATRIX_LINE_8", "MATRIX_LINE_9",
    "MATRIX_LINE_10", "MATRIX_LINE_11", "ALL_NOTES_OFF", "PANIC", "FOOT_WHEEL_CONTROL", "LEGACY_SUSTAIN",
    "ADAPT_PROGRAM_ON", "TOOLTIP_TEXT", "TOOLTIP_UPDATE",
};

const ParamField kNoField{-1, 0.0f, kNone};

// Breakpoints over n equal segments, with fixed results at and above 1 and
// below 0.
template <int N> struct Breakpoints {
    // N segments need N + 1 points; t[i] is the result at v = i / N.
    float t[N + 1];
    // Equals the last point in each table below, so the curves reach their end without a jump.
    float atOne;
    // Also the answer for NaN. It equals the first point in each table below except cEnvAmount,
    // which starts at 0.3 but gives 0 here.
    float belowZero;
    float operator()(float v) const
    {
        // Written as a negated test so that NaN lands here too; it would fail both range tests
        // otherwise and reach the int conversion, which is undefined for NaN.
        if (!(v >= 0.0f))
            return belowZero;
        if (v >= 1.0f)
            return atOne;
        // With N = 10 and v = 0.25, x is 2.5, so i = 2 and f = 0.5: cFilterAttack gives halfway
        // between 3 and 8, which is 5.5.
        const float x = static_cast<float>(N) * v;
        int i = static_cast<int>(x);
        // A v just under 1 can round up to x = N in the multiplication; without this cap, t[i + 1]
        // would read past the last point.
        if (i > N - 1)
            i = N - 1;
        const float f = x - static_cast<float>(i);
        // A weighted mean of the two neighbouring points, so the curve is continuous and meets
        // each point exactly where f is 0.
        return (1.0f - f) * t[i] + f * t[i + 1];
    }
};

// The one falling table: 0.99 at v = 0 down to 0 at v = 1. The text formatter passes 1 - v to get
// a rising number.
const Breakpoints<10> cWidth{{0.99f, 0.897f, 0.8f, 0.74f, 0.616f, 0.5f, 0.364f, 0.248f, 0.12f, 0.071f, 0.0f}, 0.0f, 0.99f};
// This table, the decay, release and portamento ones, both envelope time tables and the delay
// table give milliseconds. The points grow roughly geometrically, which leaves fine control over
// short times at the low end of the knob.
const Breakpoints<10> cFilterAttack{{1.5f, 2, 3, 8, 34, 92, 218, 870, 1300, 5014, 7400}, 7400, 1.5f};
const Breakpoints<10> cDecay{{0.5f, 1, 2, 10, 50, 220, 603, 1700, 4390, 9950, 11000}, 11000, 0.5f};
const Breakpoints<10> cRelease{{0.5f, 0.7f, 1.5f, 10, 50, 352, 660, 1820, 4390, 8950, 11000}, 11000, 0.5f};
const Breakpoints<5> cPortamento{{0, 2, 20, 100, 500, 2000}, 2000, 0};
// The last two points are equal, so the result stays flat from v = 0.9 upwards.
const Breakpoints<10> cResonance{{0, 0.3f, 0.7f, 1, 2, 2.6f, 3.7f, 3.95f, 4.025f, 4.15f, 4.15f}, 4.15f, 0};
const Breakpoints<10> cVsResonance{{0, 0.3f, 0.7f, 1, 2, 2.7f, 3.5f, 4.01f, 4.03f, 4.05f, 4.07f}, 4.07f, 0};
// In Hz, with 1 Hz exactly at the middle of the knob.
const Breakpoints<10> cLfoRate{{0.00001f, 0.0125f, 0.02f, 0.0833f, 0.384f, 1, 1.8f, 3.84f, 10, 25, 31.5f}, 31.5f, 0.00001f};
// Unity is at v = 0.75 rather than at the top; the last quarter climbs to 3.
const Breakpoints<4> cVolume{{0, 0.25f, 0.5f, 1, 3}, 3, 0};
// The top value 48 stands for full tracking: the value text divides by 48 and shows 1.00 there.
const Breakpoints<5> cKeyTrack{{0, 3, 7, 12, 24, 48}, 48, 0};
// EnvAmountCurve cuts the result to a whole number, so 0.3 at the bottom becomes 0 and 18.01 at v
// = 0.2 becomes 18.
const Breakpoints<10> cEnvAmount{{0.3f, 9, 18.01f, 27, 39, 48, 58, 70, 80, 90, 100}, 100, 0};
// Twenty segments, so the points are 0.05 apart: v = 0.5 gives point 10, 1524 ms.
const Breakpoints<20> cVsEnvTime{{11, 22, 53, 98, 153, 231, 334, 488, 713, 1038, 1524, 1992, 3129, 3700, 6017, 7900, 11931,
                                  15200, 21340, 27435, 40000},
                                 40000, 11};
const Breakpoints<9> cMixerEnvTime{{0, 57, 170, 348, 779, 1557, 3720, 11584, 22395, 40525}, 40525, 0};
const Breakpoints<10> cChorusRate{{0.0001f, 0.01f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 1.0f}, 1, 0.0001f};
const Breakpoints<10> cChorusDepth{{0.0001f, 0.001f, 0.01f, 0.02f, 0.05f, 0.07f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f}, 0.5f, 0.0001f};
const Breakpoints<10> cDelayTime{{0, 10, 20, 50, 100, 200, 500, 700, 1000, 2000, 3000}, 3000, 0};

// Semitones above centre for the upper 64 of 128 knob positions. 24 semitones over 64 positions
// means that two or three neighbouring positions share one semitone.
const int32_t kCoarseUp[64] = {0,  0,  1,  1,  1,  2,  2,  3,  3,  3,  4,  4,  4,  5,  5,  6,  6,  6,  7,  7,  7,  8,
                               8,  9,  9,  9,  10, 10, 10, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 15, 15, 15, 16, 16,
                               16, 17, 17, 18, 18, 18, 19, 19, 19, 20, 20, 21, 21, 21, 22, 22, 22, 23, 23, 24};
// The lower 64 positions, running from 24 down to 0. The entries are distances from centre without
// a sign; whoever uses them has to subtract.
const int32_t kCoarseDown[64] = {24, 24, 23, 23, 23, 22, 22, 21, 21, 21, 20, 20, 20, 19, 19, 18, 18, 18, 17, 17, 17, 16,
                                 16, 15, 15, 15, 14, 14, 14, 13, 13, 12, 12, 12, 11, 11, 11, 10, 10, 9,  9,  9,  8,  8,
                                 8,  7,  7,  6,  6,  6,  5,  5,  5,  4,  4,  3,  3,  3,  2,  2,  2,  1,  1,  0};
// Steps 0 to 7 count up by one voice, then steps 8 and 9 jump to 16 and 32.
const int32_t kVoiceCounts[10] = {1, 2, 3, 4, 5, 6, 7, 8, 16, 32};
// Positive entries multiply the tempo and negative ones divide it. There is no 0 and no -1, so a
// division by one appears only as 1 and a user of the table never meets a zero divisor.
const int32_t kSyncBands[16] = {-8, -7, -6, -5, -4, -3, -2, 1, 2, 3, 4, 5, 6, 7, 8, 9};

// Worked out once instead of per call. std::pow is not promised to be a constant expression, so
// another file's static initialiser should not count on this value being set already.
const float kSemitone = std::pow(2.0f, 1.0f / 12.0f);

int32_t Clamp(int32_t x, int32_t lo, int32_t hi)
{
    return x < lo ? lo : (x > hi ? hi : x);
}

// trunc of a float into an int, kept inside lo..hi (NaN gives lo).
int32_t TruncIn(float x, int32_t lo, int32_t hi)
{
    // The negated test sends NaN to lo. Both range tests have to come before the cast, since
    // converting a float that an int cannot hold is undefined.
    if (!(x >= static_cast<float>(lo)))
        return lo;
    if (x >= static_cast<float>(hi))
        return hi;
    return static_cast<int32_t>(x);
}

bool On(float v)
{
    // Exactly 0.5 counts as on, and NaN counts as off.
    return v >= 0.5f;
}

} // namespace

// Gives null for an id past the table, so a caller has to test the result before using it as text.
const char* ParamName(uint32_t id)
{
    return id < kParamCount ? kNames[id] : nullptr;
}

// Never fails: an unknown id gets a row of kind kNone, which makes Stored return 0 and Store do
// nothing.
const ParamField& FieldOf(uint32_t id)
{
    return id < kParamCount ? kFields[id] : kNoField;
}

// The result is the highest step, not the number of positions: 2 means the steps 0, 1 and 2. Zero
// marks a parameter that is not stepped here and is stored just as it arrives. A new count also
// needs its own case in ToNormalised.
int32_t StepCount(uint32_t id)
{
    switch (id) {
    case kSynthMode:
    case kSourceAudio1:
    case kSourceAudio2:
        return 2;
    case kSourceAudio3:
    case kSourceAudio4:
        return 1;
    case kVsEnv1LoopMode:
    case kVsEnv2LoopMode:
    case kMixerEnvLoopMode:
        return 6;
    case kVsEnv1LoopRepeat:
    case kVsEnv2LoopRepeat:
    case kMixerEnvLoopRepeat:
        return 7;
    case kVsLfo1Wave:
    case kVsLfo2Wave:
    case kModeJeux:
        return 4;
    case kVsFilterType:
        return 3;
    case kNbrVoices:
        return 9;
    default:
        return 0;
    }
}

float ToStored(uint32_t id, float normalised)
{
    const int32_t n = StepCount(id);
    // Continuous values pass through unclamped, so keeping them within 0 to 1 is up to the caller.
    if (n == 0)
        return normalised;
    // Adding 0.5 before truncating rounds to the nearest step, and the limits hold it within 0 to
    // n. With n = 4, a value of 0.3 gives 1.7 and so step 1, which ToNormalised reports back as
    // 0.25.
    return static_cast<float>(TruncIn(static_cast<float>(n) * normalised + 0.5f, 0, n));
}

float MatrixCodeToNormalised(int32_t code)
{
    // Keeps the low 24 bits and drops the top byte. A 24-bit whole number fits a float exactly, so
    // nothing is lost before the division.
    return static_cast<float>(code & 0xFFFFFF) / kMatrixCodeScale;
}

// Accepts either form of a matrix code. Strictly between 0 and 1 the value is a normalised code
// and is scaled up; anything else is taken as the code itself, so 64.0 gives 64 and 1.0 gives code
// 1, not the top of the scale.
int32_t MatrixCodeFromValue(float value)
{
    // The product is taken in double and rounded, so a code that went through
    // MatrixCodeToNormalised is not pushed down by truncation. The cap keeps a value just below 1
    // within 24 bits.
    if (value > 0.0f && value < 1.0f)
        return std::min<int32_t>(static_cast<int32_t>(std::lround(static_cast<double>(value) * kMatrixCodeScale)),
                                0xFFFFFF);
    // A raw code; the clamp keeps the conversion defined for any float.
    return static_cast<int32_t>(std::clamp(static_cast<double>(value), -2147483648.0, 2147483647.0));
}

float ToNormalised(uint32_t id, float stored)
{
    // Multiplies by 1 / n for the step count n. The constants are rounded, but the rounding in
    // ToStored absorbs that: step 5 of 9 becomes about 0.5556, which times 9 plus 0.5 is 5.5 and
    // truncates to 5 again. A count without a case would return the bare step number.
    switch (StepCount(id)) {
    case 2:
        return stored * 0.5f;
    case 1:
        return stored;
    case 6:
        return stored * 0.16666667f;
    case 7:
        return stored * 0.14285715f;
    case 4:
        return stored * 0.25f;
    case 3:
        return stored * 0.33333334f;
    case 9:
        return stored * 0.11111111f;
    default:
        return stored;
    }
}

float WidthCurve(float v) { return cWidth(v); }
float FilterAttackCurve(float v) { return cFilterAttack(v); }
float DecayCurve(float v) { return cDecay(v); }
float ReleaseCurve(float v) { return cRelease(v); }
float PortamentoCurve(float v) { return cPortamento(v); }
float ResonanceCurve(float v) { return cResonance(v); }
float VsResonanceCurve(float v) { return cVsResonance(v); }
float LfoRateCurve(float v) { return cLfoRate(v); }
float VolumeCurve(float v) { return cVolume(v); }
float KeyTrackCurve(float v) { return cKeyTrack(v); }
float EnvAmountCurve(float v)
{
    if (!(v >= 0.0f))
        return 0.0f;
    // Whole semitones only, cut towards zero: v = 0.05 interpolates to 4.65 and gives 4.
    return std::trunc(cEnvAmount(v));
}
float VsEnvTimeCurve(float v) { return cVsEnvTime(v); }
float MixerEnvTimeCurve(float v) { return cMixerEnvTime(v); }
float ChorusRateCurve(float v) { return cChorusRate(v); }
float ChorusDepthCurve(float v) { return cChorusDepth(v); }
float DelayTimeCurve(float v) { return cDelayTime(v); }

float SemitoneRatio()
{
    return kSemitone;
}

float CutoffCurve(float v)
{
    // The power in double: 8.3 x 2^10 comes out as 8499.2.
    return static_cast<float>(8.3 * std::pow(2.0, TruncIn(120.0f * v, 0, 120) / 12.0));
}

// Returns a distance from centre, not a signed tuning: both v = 0.25 and v = 0.75 give 12. The
// caller picks the sign from the side of centre that v is on.
int32_t CoarseTuneSemitones(float v)
{
    // 0.503937 is 64/127, the first position of the upper half. For v = 0.75 the index is 0.246063
    // x 127 = 31.25, so entry 31, which is 12.
    if (v >= 0.503937f)
        return kCoarseUp[TruncIn((v - 0.503937f) * 127.00009f, 0, 63)];
    // At v = 0.5 the index is 63, whose entry is 0. Values between 0.5 and the upper half's start
    // land there as well, which gives the centre a small dead zone.
    return kCoarseDown[TruncIn(v * 127.00009f, 0, 63)];
}

float TuneCurve(float v)
{
    // Five straight pieces over w = 0 to 63: steep at both ends and almost flat in the middle, so
    // the knob is finest around centre. v = 0 gives 0.97, v = 0.5 about 0.9993 and v = 1 about
    // 1.032. There is no clamp: values outside 0 to 1 run on along the end pieces, and NaN falls
    // through to the last one.
    const float w = 63.0f * v;
    if (w < 2.0f)
        return 0.002958f * w + 0.97f;
    if (w < 21.0f)
        return 0.001127f * w + 0.974f;
    if (w < 42.0f)
        return 0.0002958f * w + 0.99f;
    if (w < 61.0f)
        return 0.001158f * w + 0.954f;
    return 0.002958f * w + 0.846f;
}

int32_t SyncDivision(float v)
{
    // Sixteen equal bands, each 1/16 wide: v = 0 gives -8, v = 0.5 is band 8 and gives 2, and v =
    // 1 would be band 16 but is held at 15, which gives 9.
    return kSyncBands[TruncIn(16.0f * v, 0, 15)];
}

int32_t VoiceCountForStep(int32_t step)
{
    // A step outside the table takes the nearest end, so the count is always between 1 and 32.
    return kVoiceCounts[Clamp(step, 0, 9)];
}

// ---------------------------------------------------------------- block

void PatchBlock::Clear()
{
    std::memset(mBytes, 0, sizeof(mBytes));
}

float PatchBlock::FloatAt(size_t offset) const
{
    // Stays 0 when the offset is past the last full word, so such a read gives 0 rather than an
    // error. Callers must sort out kNone rows by kind first, since their offset of -1 is not a
    // position in the block.
    float v = 0.0f;
    if (offset + 4 <= kPatchBlockSize)
        std::memcpy(&v, mBytes + offset, 4);
    return v;
}

void PatchBlock::SetFloatAt(size_t offset, float value)
{
    // A write that would run past the end of the block is dropped without notice.
    if (offset + 4 <= kPatchBlockSize)
        std::memcpy(mBytes + offset, &value, 4);
}

int32_t PatchBlock::IntAt(size_t offset) const
{
    int32_t v = 0;
    if (offset + 4 <= kPatchBlockSize)
        std::memcpy(&v, mBytes + offset, 4);
    return v;
}

void PatchBlock::SetIntAt(size_t offset, int32_t value)
{
    if (offset + 4 <= kPatchBlockSize)
        std::memcpy(mBytes + offset, &value, 4);
}

void PatchBlock::LoadDefaults()
{
    // Must come first: it zeroes the bytes that no table row covers, including the gaps after the
    // two texts, so equal settings give identical blocks.
    Clear();
    SetFloatAt(0, 1.0f);
    // sizeof of the literal counts the closing zero, so this fills bytes 4 to 18, well short of
    // the first parameter at 36.
    std::memcpy(mBytes + 4, "Orrery-V2 V2.0", sizeof("Orrery-V2 V2.0"));
    // Takes bytes 1000 to 1006 with its closing zero, clear of the next listed field at 1052.
    std::memcpy(mBytes + 1000, "defaut", sizeof("defaut"));
    for (uint32_t id = 0; id < kParamCount; ++id) {
        const ParamField& f = kFields[id];
        // Rows of kind kNone match neither branch, so their offset of -1 is never turned into a
        // position.
        if (f.kind == kFloat)
            SetFloatAt(static_cast<size_t>(f.offset), f.defaultValue);
        else if (f.kind == kInt)
            SetIntAt(static_cast<size_t>(f.offset), static_cast<int32_t>(f.defaultValue));
    }
    // The last four bytes of the 1068-byte block, which belong to no parameter id.
    SetIntAt(1064, 0);
}

float PatchBlock::Stored(uint32_t id) const
{
    // Returns the stored form, so a stepped parameter comes back as its step number and a matrix
    // line as its code. An id without a field gives 0, which cannot be told apart from a real 0.
    const ParamField& f = FieldOf(id);
    if (f.kind == kFloat)
        return FloatAt(static_cast<size_t>(f.offset));
    if (f.kind == kInt)
        return static_cast<float>(IntAt(static_cast<size_t>(f.offset)));
    return 0.0f;
}

// Expects the stored form and neither rounds to a step nor clamps: a stepped parameter has to go
// through ToStored first. An int field loses its fraction, and its value must fit an int32_t.
void PatchBlock::Store(uint32_t id, float stored)
{
    const ParamField& f = FieldOf(id);
    if (f.kind == kFloat)
        SetFloatAt(static_cast<size_t>(f.offset), stored);
    else if (f.kind == kInt)
        SetIntAt(static_cast<size_t>(f.offset), static_cast<int32_t>(stored));
}

// The host's view of a parameter: the normalised form for float fields and the bare code for
// matrix lines. On false, the output is left untouched.
bool PatchBlock::GetParameter(uint32_t id, float* out) const
{
    if (!out)
        return false;
    // These three ids lie beyond the table, so they have to be answered before the range test
    // below would refuse them. They read the floats at 860, 864 and 868 as they are.
    if (id >= 217 && id <= 219) {
        *out = FloatAt(860 + 4 * (id - 217));
        return true;
    }
    if (id >= kParamCount || id == kTooltipText)
        return false;
    // VS_VCA_PAN0 has no field of its own, so it reports the value of VS_VCA_PAN1, the first voice
    // pan. The test has to precede the kNone branch, which would answer 0.
    if (id == kVsVcaPan0) {
        *out = FloatAt(724);
        return true;
    }
    const ParamField& f = kFields[id];
    // Ids that keep nothing, such as PANIC or the wave tables, still count as readable and give 0.
    if (f.kind == kNone) {
        *out = 0.0f;
        return true;
    }
    // Returned without scaling: the default of MATRIX_LINE_5 comes back as 64.0, a form
    // MatrixCodeFromValue also takes as a raw code.
    if (f.kind == kInt) {
        *out = static_cast<float>(IntAt(static_cast<size_t>(f.offset)));
        return true;
    }
    *out = ToNormalised(id, FloatAt(static_cast<size_t>(f.offset)));
    return true;
}

// Writes the value text for one parameter from the block's current contents. Some texts also
// depend on a second parameter, such as a sync switch, so they go out of date when that one
// changes, not only when their own value does.
void PatchBlock::FormatParameterValue(uint32_t id, char* text, size_t size) const
{
    if (!text || size == 0)
        return;
    // Clearing the whole buffer first means that ids without a case below end with an empty string
    // instead of the previous text.
    std::memset(text, 0, size);
    if (id > kFootWheelControl)
        return;
    // In stored form, so stepped parameters arrive as step numbers while the others are 0 to 1.
    // VS_VCA_PAN0 borrows the first voice pan, as in GetParameter.
    const float v = id == kVsVcaPan0 ? FloatAt(724) : Stored(id);
    // snprintf cuts a text that is too long and still ends it with a zero, so a small buffer
    // shortens the text and is not overrun.
    auto put = [&](const char* format, auto... args) { std::snprintf(text, size, format, args...); };
    auto onOff = [&](const char* what) { put("%s %s", what, On(v) ? "On" : "Off"); };
    // Drops the fraction towards zero, so percentages are not rounded: 0.999 shows as 99.
    auto trunc = [](float x) { return static_cast<int>(x); };
    switch (id) {
    case kWidthOsc1:
    case kWidthOsc2:
        // The curve falls, so the mirrored input makes the number rise with the knob: v = 0 shows
        // 0.00, 0.5 shows 0.50 and 1 shows 0.99.
        put("%.2f", static_cast<double>(WidthCurve(1.0f - v)));
        break;
    case kCoarseTuneOsc1:
    case kCoarseTuneOsc2: {
        const int32_t s = CoarseTuneSemitones(v);
        // Puts back the sign that CoarseTuneSemitones leaves out. Just above 0.5 the distance is
        // still 0, so the change of sign there does not show.
        put("%+d semi-tone", v <= 0.5f ? -s : s);
        break;
    }
    case kFineTuneOsc2:
    case kFineTuneOscTable1:
    case kFineTuneOscTable2:
    case kFineTuneOscTable3:
    case kFineTuneOscTable4:
        put("%+d %%", trunc(100.0f * v));
        break;
    case kWidthOscTable1:
    case kWidthOscTable2:
    case kWidthOscTable3:
    case kWidthOscTable4:
        // Shows 32 to 127; v = 0.5 gives 47.5, cut to 47, and so 79.
        put("%d", 32 + trunc(95.0f * v));
        break;
    case kCoarseTuneOscTable1:
    case kCoarseTuneOscTable2:
    case kCoarseTuneOscTable3:
    case kCoarseTuneOscTable4:
        // The table oscillators use a straight scale from -24 to +24 instead of the coarse tables:
        // v = 0.75 gives +12.
        put("%+d semi-tone", trunc(48.0f * v) - 24);
        break;
    case kCutoffFilter:
        put("%.2f Hz", static_cast<double>(CutoffCurve(v)));
        break;
    case kCutoffFineFilter:
    case kTuneGeneral:
        // Centred on 0.5: v = 0.25 shows -50 %.
        put("%+d %%", trunc((2.0f * v - 1.0f) * 100.0f));
        break;
    case kResonanceFilter:
        put("%.2f", static_cast<double>(10.0f * v));
        break;
    case kAmountEnveloppeFilter:
        put("%.2f semi-tone", static_cast<double>(EnvAmountCurve(v)));
        break;
    case kKeybFilter: {
        // Scales by 1/48, so full tracking becomes 1.00. A band of 0.01 either side marks it as
        // tuned, because the float product need not be exactly 1; v = 0.8 gives 24 and shows 0.50.
        const float k = KeyTrackCurve(v) * 0.020833330f;
        if (k > 0.99f && k < 1.01f)
            put("%.2f (Tuned)", static_cast<double>(k));
        else
            put("%.2f", static_cast<double>(k));
        break;
    }
    case kVsFilterCut:
    case kVsFilterRez:
    case kVsFilterAmount:
    case kVsVcaVol:
        put("%d", trunc(99.0f * v));
        break;
    case kAttackEnvFilter:
    case kAttackEnvVca:
        put("%.2f ms", static_cast<double>(FilterAttackCurve(v)));
        break;
    case kDecayEnvFilter:
    case kDecayEnvVca:
        put("%.2f ms", static_cast<double>(DecayCurve(v)));
        break;
    case kReleaseEnvFilter:
    case kReleaseEnvVca:
        put("%.2f ms", static_cast<double>(ReleaseCurve(v)));
        break;
    case kSustainEnvFilter:
    case kSustainEnvVca:
    case kMixerOsca:
    case kMixerOscb:
    case kMixerNoise:
    case kModulationWheelControl:
    case kAftertouchControl:
    case kMatrixAmount1:
    case kMatrixAmount2:
    case kMatrixAmount7:
    case kMatrixAmount8:
    case kMatrixAmount9:
    case kPadMixeFiltreVs:
    case kPadMixeFiltreKael:
    case kNoiseOnFilterVs:
    case kNoiseOnFilterKael:
    case kFiltreVsFiltreKael:
    case kFootWheelControl:
        put("%.2f", static_cast<double>(v));
        break;
    case kSpeedLfo:
        // Synced, the same knob picks a tempo band instead of a rate: v = 0.5 reads 1.00 Hz when
        // free and "tempo * 02" when synced. The sign is turned for the divisions, so -8 shows as
        // 08.
        if (!On(Stored(kSynchroLfo))) {
            put("%.2f Hz", static_cast<double>(LfoRateCurve(v)));
        } else {
            const int32_t d = SyncDivision(v);
            if (d > 0)
                put("tempo * %.2d ", d);
            else
                put("tempo / %.2d ", -d);
        }
        break;
    case kVsLfo1Rate:
    case kVsLfo2Rate: {
        // Each of these two LFOs has its own sync switch. At v = 0.5 the free text is "49 (1.00
        // Hz)", with the knob's 0 to 99 number in front.
        const bool synced = On(Stored(id == kVsLfo1Rate ? kVsLfo1Sync : kVsLfo2Sync));
        if (!synced) {
            put("%d (%.2f Hz)", trunc(99.0f * v), static_cast<double>(LfoRateCurve(v)));
        } else {
            const int32_t d = SyncDivision(v);
            if (d >= 1)
                put("%d (tempo * %.2d)", trunc(99.0f * v), d);
            else
                put("%d (tempo / %.2d)", trunc(99.0f * v), -d);
        }
        break;
    }
    case kWheelLfoNoise:
        // One balance shown as two shares. Each is cut on its own, so they can add up to 99: v =
        // 0.333 shows 66 and 33.
        put("%3d %% Lfo  %3d %% Noise", trunc((1.0f - v) * 100.0f), trunc(100.0f * v));
        break;
    case kPolyEnvFilter:
    case kPolyOscB:
        put("%3d %%", trunc(100.0f * v));
        break;
    case kPadX:
    case kPadY:
        // Both pad ids give the same text with both coordinates, whichever one moved; the X value
        // comes first without a label.
        put("%.2f, Y : %.2f", static_cast<double>(Stored(kPadX)), static_cast<double>(Stored(kPadY)));
        break;
    case kRateChorus:
        put("%.2f", static_cast<double>(ChorusRateCurve(v)));
        break;
    case kDepthChorus:
    case kDryWetChorus:
    case kFeedbackLeftDelay:
    case kFeedbackRightDelay:
    case kDryWetDelay:
    case kVoiceDetune:
        put("%.2f %%", static_cast<double>(100.0f * v));
        break;
    case kPortamento:
        put("%.2f ms", static_cast<double>(PortamentoCurve(v)));
        break;
    case kPitchWheelControl:
    case kMatrixAmount3:
    case kMatrixAmount4:
    case kMatrixAmount5:
    case kMatrixAmount6:
    case kMatrixAmount10:
    case kMatrixAmount11:
        // Shown as -1 to 1, so a stored 0.5 means no effect. That is why most of these matrix
        // amounts default to 0.5, while the amounts shown as 0 to 1 default to 0.
        put("%.2f", static_cast<double>(2.0f * v - 1.0f));
        break;
    case kVolumeGeneral:
        put("%.2f", static_cast<double>(VolumeCurve(v)));
        break;
    case kSquareOsc1:
    case kSquareOsc2:
    case kSquareLfo:
        onOff("square");
        break;
    case kSawOsc1:
    case kSawOsc2:
    case kSawLfo:
        onOff("saw");
        break;
    case kSynchroOsc1:
    case kSynchroLfo:
    case kVsLfo1Sync:
    case kVsLfo2Sync:
    case kSynchroDelay:
    case kMixerEnvOn:
        onOff("synchro");
        break;
    case kTriangleOsc2:
    case kTriangleLfo:
        onOff("triangle");
        break;
    case kLofreqOsc2:
        onOff("lowfreq");
        break;
    case kKeybOsc2:
        onOff("keyb");
        break;
    case kWheelFreqA:
    case kWheelFreqB:
    case kWheelPwA:
    case kWheelPwB:
    case kWheelFiltre:
    case kPolyFreqA:
    case kPolyPwA:
    case kPolyFiltre:
    case kOnChorus:
    case kOnDelay:
    case kKeyboardHold:
    case kReleaseOn:
    case kPortamentoOn:
    case kLegatoOn:
    case kUnisson:
    case kSelectA440:
        put("%s", On(v) ? "On" : "Off");
        break;
    case kChorusType:
        // The type is kept as a continuous value, not a step, so thresholds split it in three: 0,
        // 0.5 and 1 give types 1, 2 and 3.
        put("%s", v < 0.23333333f ? "Type 1" : (v < 0.56666666f ? "Type 2" : "Type 3"));
        break;
    case kTimeLeftDelay:
    case kTimeRightDelay:
        // One switch covers both delay sides. Synced, v = 0.45 is band 7 with factor 1 and reads
        // "Tempo"; the last branch only sees -2 to -8, since the band table has no 0 or -1.
        if (!On(Stored(kSynchroDelay))) {
            put("%.2f ms", static_cast<double>(DelayTimeCurve(v)));
        } else {
            const int32_t d = SyncDivision(v);
            if (d == 1)
                put("Tempo");
            else if (d > 1)
                put("Tempo*%.1f", static_cast<double>(d));
            else
                put("Tempo/%.1f", static_cast<double>(-d));
        }
        break;
    case kPitchBendRange:
        // Gives 1 to 12 semitones. The added 0.1 keeps a value meant as k/11 from dropping a
        // semitone through float error; the default 0.590909 gives 6.6, cut to 6, and so 7.
        put("+/- %d semi-tone", trunc(11.0f * v + 0.1f) + 1);
        break;
    case kVsEnv1LoopMode:
    case kVsEnv2LoopMode:
        // Already a step number, 0 to 6, because the block keeps stepped parameters in stored
        // form; no scaling is needed.
        if (trunc(v) == 0)
            put("No loop");
        else
            put("Loop %d", trunc(v));
        break;
    case kVsEnv1LoopRepeat:
    case kVsEnv2LoopRepeat:
        if (trunc(v) >= 7)
            put("Repeat %d", trunc(v));
        else
            put("Repeat %d", trunc(v));
        break;
    case kMixerEnvT1:
    case kMixerEnvT2:
    case kMixerEnvT3:
    case kMixerEnvT4:
    case kMixerEnvT4a:
        // The default 0.2 shows "19 (147 ms)": 19.8 is cut to 19, and the curve gives 57 x 0.2 +
        // 170 x 0.8 = 147.4.
        put("%d (%.0f ms)", trunc(99.0f * v), static_cast<double>(MixerEnvTimeCurve(v)));
        break;
    case kNbrVoices:
        put("%.2f", static_cast<double>(v));
        break;
    default:
        // The 33 pan ids are consecutive, so a range test replaces that many cases; 0.5 shows 0 %
        // and the ends show -100 % and 100 %. Other ids that get here, such as the matrix lines,
        // keep the empty text.
        if (id >= kVsVcaPan0 && id <= kVsVcaPan32)
            put("%d %%", trunc(200.0f * v - 100.0f));
        break;
    }
}

} // namespace Norvane::Orrery
