/*
 * Ties parameter numbers to names, so that a shifted or renamed entry is noticed. Numbered
 * families are checked by formula, single names and the ends of the table one by one, and the
 * whole table for distinct, well-formed names. The last two tests look at how a name leaves the
 * table, through a plain character buffer or a ParamInfo record, and at what a refused index
 * leaves untouched.
 */
#include "params/ParamNameTable.h"
#include "params/PelloranStateBlock.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

using namespace Norvane::Pelloran;

namespace {

// Fetches a name by index. The buffer starts as zeros, so a refused index gives an empty string
// besides the failed expectation.
std::string Name(uint32_t index)
{
    char buffer[64] = {};
    EXPECT_TRUE(GetParamName(index, buffer)) << index;
    return buffer;
}

// One numbered family: the name for instance n sits at first + stride (n - from).
struct Family {
    // Used as a snprintf format with one int argument, so it has to contain a single %d and no
    // other conversion.
    const char* pattern; // one %d
    int from;
    int to;
    // Index of the instance numbered from, which isn't always 1. RATE_LFO has first 224 and stride
    // 6, so its second instance is at 230.
    uint32_t first;
    uint32_t stride;
};

// Instances that break a formula are left out here. RES_QUAL_BANDE runs from 2 at 177 to 13 at
// 188, while bands 1 and 14 sit at 524 and 525 and are tested among the singles. A stride above 1
// means that several families interleave, as with the oscillators, where each takes eleven places.
const Family kFamilies[] = {
    {"TEMPS_RELEASE_AUX%d", 1, 6, 18, 4},
    {"NIVEAU_SUSTAIN_AUX%d", 1, 6, 19, 4},
    {"FREQ_FILTRE%d", 1, 3, 40, 7},
    {"AMOUNT_RES_FILTRE%d", 1, 3, 46, 7},
    {"WIDTH_OSC%d", 1, 9, 61, 11},
    {"AMOUNT_FM1_OSC%d", 1, 9, 65, 11},
    {"AMOUNT_PWM2_OSC%d", 1, 9, 71, 11},
    {"RES_GAIN_BANDE%d", 1, 14, 163, 1},
    {"RES_QUAL_BANDE%d", 2, 13, 177, 1},
    {"GAIN%d_SUPERMIXE", 1, 16, 190, 1},
    {"GAIN_AM%d_SUPERMIXE", 1, 16, 206, 1},
    {"RATE_LFO%d", 1, 2, 224, 6},
    {"AMOUNT_PWM_LFO%d", 1, 2, 229, 6},
    {"LISSAGE%d_SEQUENCEUR", 1, 4, 237, 1},
    {"SORTIE1_PAS%d_SEQUENCEUR", 1, 8, 249, 3},
    {"SORTIE3_PAS%d_SEQUENCEUR", 1, 8, 251, 3},
    {"SUIVEUR%d_TEMPS", 1, 4, 294, 2},
    {"FORMANT%d_FREQ", 1, 4, 318, 3},
    {"FORMANT%d_RM_AMOUNT", 1, 4, 332, 3},
    {"SUIVANT_PAS%d_SEQUENCEUR", 1, 8, 360, 1},
    {"SET_LIGNE%d_SEQUENCEUR", 1, 3, 368, 1},
    {"SET_PAS%d_SEQUENCEUR", 1, 8, 371, 1},
    {"RANGE_OSC%d", 1, 9, 391, 1},
    {"SYNC_ON_OSC%d", 1, 9, 400, 1},
    {"TYPE_FILTRE%d", 1, 3, 409, 1},
    {"TRANCHE2U_%d", 1, 4, 412, 1},
    {"TRANCHE1U_%d", 1, 8, 416, 1},
    {"TEMPS_SLOP_AUX%d", 1, 6, 429, 4},
    {"RETRIGG_AUX%d", 1, 6, 432, 4},
    {"SELECT_FILTRE%d", 1, 3, 453, 4},
    {"AMOUNT_GAIN_FILTRE%d", 1, 3, 456, 4},
    {"CHOIX_FILTRE%d", 1, 3, 465, 1},
    {"SEUIL_SUIVIT%d", 1, 4, 468, 7},
    {"PITCH_BEND_SUIVIT%d", 1, 4, 474, 7},
    {"CHOIX_KEYB_OSC%d", 1, 9, 496, 3},
    {"RANGE_ACCORD_OSC%d", 1, 9, 498, 3},
    {"LINK%d_SUPERMIXE", 2, 16, 526, 1},
    {"CLIP%d_SUPERMIXE", 1, 16, 541, 1},
    {"INV%d_SUPERMIXE", 1, 16, 557, 1},
    {"IN_RM1_FILTRE%d", 1, 3, 573, 5},
    {"INPUT_FILTRE%d", 1, 3, 577, 5},
    {"IN_FM1_OSC%d", 1, 9, 588, 8},
    {"IN_SYNC_OSC%d", 1, 9, 595, 8},
    {"INPUT%d_SUPERMIXE", 1, 16, 664, 1},
    {"IN_AM%d_SUPERMIXE", 1, 16, 680, 1},
    {"IN_TRIGG_ADSR_AUX%d", 1, 6, 700, 1},
    {"IN_TRIG_LIGNE%d_SEQUENCEUR", 1, 3, 718, 1},
    {"ATTENTE_PAS%d_SEQUENCEUR", 1, 8, 721, 4},
    {"INPUT_TRIG_SET%d_SEQUENCEUR", 1, 8, 724, 4},
    {"SUIVEUR%d_MODE", 1, 4, 757, 1},
    {"INPUT_CONTROL_SUIVEUR%d", 1, 4, 762, 2},
    {"INPUT_FMOD%d_FORMANT", 1, 4, 780, 1},
    {"INPUT_RMOD%d_FORMANT", 1, 4, 788, 1},
    {"INPUT_FM%d_BOD_SHIFT", 1, 3, 794, 1},
    {"LED_SEQ_STEP%d", 1, 8, 803, 1},
    {"LED_FILTER_CUTOFF%d", 1, 3, 813, 1},
    {"LED_ENV_FOLLOW%d", 1, 4, 816, 1},
    {"CHOIX_KEYB_OSC_921A%d", 1, 3, 829, 15},
    {"WIDTH_OSC_921A%d", 1, 3, 833, 15},
    {"AMOUNT_PWM2_OSC_921A%d", 1, 3, 843, 15},
};

} // namespace

TEST(ParamNameTable, FamiliesSitWhereTheirFormulasSay)
{
    for (const Family& f : kFamilies) {
        for (int n = f.from; n <= f.to; ++n) {
            char expected[64];
            std::snprintf(expected, sizeof(expected), f.pattern, n);
            // The subtraction is done in int and can't go negative, since n starts at from; only
            // then is it made unsigned.
            const uint32_t index = f.first + f.stride * static_cast<uint32_t>(n - f.from);
            EXPECT_EQ(Name(index), expected) << "index " << index;
        }
    }
    // The index checks in their own words.
    for (int n = 1; n <= 9; ++n) {
        EXPECT_EQ(Name(65 + 11 * (n - 1)), "AMOUNT_FM1_OSC" + std::to_string(n));
        // The same places as in the table, written from 587: oscillator 1 gives 595 and oscillator
        // 9 gives 659, just before INPUT_VCA1 at 660.
        EXPECT_EQ(Name(587 + 8 * n), "IN_SYNC_OSC" + std::to_string(n));
    }
    // Steps lie three apart with the rows side by side: step 1, row 1 is 249, and step 8, row 3 is
    // 272, the last one before DELAI_FREQ0.
    for (int s = 1; s <= 8; ++s)
        for (int r = 1; r <= 3; ++r)
            EXPECT_EQ(Name(245 + 3 * s + r), "SORTIE" + std::to_string(r) + "_PAS" + std::to_string(s) + "_SEQUENCEUR");
}

TEST(ParamNameTable, SinglesAndEnds)
{
    // Names without a formula, many of them right beside a family, where a shift by one would
    // show. 0 and 873 are the two ends of the table.
    const std::pair<uint32_t, const char*> singles[] = {
        {0, "TEMPS_ATTAQUE_VCA1"},
        {8, "TEMPS_ATTAQUE_VCA2"},
        {160, "PORTAMENTO"},
        {189, "RES_VOLUME"},
        {236, "RATE_LFO_SEQUENCEUR"},
        {273, "DELAI_FREQ0"},
        {342, "VOLUME_GENERAL"},
        {359, "OFF_LFO_SEQUENCEUR"},
        {424, "CHORUS_PHASER_SELECT"},
        {523, "NBR_NOTES_RELEASE"},
        {524, "RES_QUAL_BANDE1"},
        {525, "RES_QUAL_BANDE14"},
        {660, "INPUT_VCA1"},
        {696, "IN_TRIGG_LFO1"},
        {706, "TEMPS1_TRIGG_DELAI1"},
        {717, "TYPE_SORTIE4_SEQUENCEUR"},
        {755, "INPUT_TRIG_OFF_LFO_SEQUENCEUR"},
        {769, "INPUT_SAMPLE1"},
        {779, "INPUT_AUDIO_FORMANT"},
        {792, "INPUT_VM_FORMANT"},
        {797, "CHOIX_NBR_POLYPHONIE"},
        {801, "PANIC"},
        {802, "LED_OSC_FREQ"},
        {825, "TEXT_2DPAD2_Y"},
        {826, "TOOLTIP_TEXT"},
        {827, "TOOLTIP_UPDATE"},
        {828, "PresetLoading"},
        {873, "AMOUNT_PWM2_OSC_921A3"},
    };
    for (const auto& [index, name] : singles)
        EXPECT_EQ(Name(index), name) << index;
}

TEST(ParamNameTable, AllNamesDistinctWellFormedAndCablesAmongThem)
{
    std::set<std::string> names;
    int cables = 0;
    for (uint32_t i = 0; i < kParameterCount; ++i) {
        const std::string name = Name(i);
        // Both limits are reached: PANIC has 5 characters and INPUT_TRIG_OFF_LFO_SEQUENCEUR has
        // 29, which takes 30 bytes with its zero.
        EXPECT_GE(name.size(), 5u);
        EXPECT_LE(name.size(), 29u);
        // The casts are needed because the character functions are undefined for negative char
        // values. PresetLoading is the one name allowed lower-case letters.
        for (char c : name)
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || c == '_' ||
                        std::isupper(static_cast<unsigned char>(c)) || i == kParamPresetLoading)
                << name;
        names.insert(name);
        cables += IsCable(i) ? 1 : 0;
    }
    // A set drops duplicates, so its size equals the parameter count only if no name occurs twice.
    EXPECT_EQ(names.size(), kParameterCount);
    EXPECT_EQ(cables, 192);
}

TEST(ParamNameTable, CopiesOnlyTheNameAndItsZero)
{
    struct Case {
        uint32_t index;
        // Bytes including the closing zero: 29 + 1 for index 755 and 5 + 1 for index 801.
        size_t written;
    };
    for (const Case c : {Case{755, 30}, Case{801, 6}}) {
        char buffer[64];
        // The fill shows any write past the zero. Padding the rest with zeros, as strncpy does,
        // would fail here.
        std::memset(buffer, 'x', sizeof(buffer));
        ASSERT_TRUE(GetParamName(c.index, buffer));
        EXPECT_EQ(std::strlen(buffer) + 1, c.written);
        for (size_t i = c.written; i < sizeof(buffer); ++i)
            EXPECT_EQ(buffer[i], 'x') << "byte " << i;
    }
    char untouched[8] = "keep";
    // 874 is the first index past the end. It is refused without touching the buffer, so a caller
    // has to look at the result before using the text.
    EXPECT_FALSE(GetParamName(874, untouched));
    EXPECT_STREQ(untouched, "keep");
}

TEST(ParamNameTable, InformationQueries)
{
    using Norvane::Processor::ParamInfo;
    // Presets four fields with unusual values, so that a query that writes to them is found out.
    auto prepared = [] {
        ParamInfo info;
        info.mMin = -3.0f;
        info.mMax = 7.0f;
        info.mValuesNb = 5;
        info.mKind = 9;
        return info;
    };

    ParamInfo tooltip = prepared();
    ASSERT_TRUE(GetParameterInfo(826, &tooltip));
    EXPECT_STREQ(tooltip.mName, "TOOLTIP_TEXT");
    EXPECT_EQ(tooltip.mType, ParamInfo::kType_Data);
    EXPECT_EQ(tooltip.mDataSize, 256u);
    // The range, the value count and the kind still hold what the caller put there: the query
    // fills in name, type and data size but not these.
    EXPECT_EQ(tooltip.mMin, -3.0f);
    EXPECT_EQ(tooltip.mMax, 7.0f);
    EXPECT_EQ(tooltip.mValuesNb, 5u);
    EXPECT_EQ(tooltip.mKind, 9);

    ParamInfo plain = prepared();
    uint32_t id = 0;
    ASSERT_TRUE(GetParameterInfoByIndex(828, &id, &plain));
    // Index and id are the same number in this table.
    EXPECT_EQ(id, 828u);
    EXPECT_STREQ(plain.mName, "PresetLoading");
    EXPECT_EQ(plain.mType, ParamInfo::kType_Float);
    EXPECT_EQ(plain.mDataSize, 0u);

    ParamInfo beyond = prepared();
    std::strcpy(beyond.mName, "before");
    EXPECT_FALSE(GetParameterInfoByIndex(874, &id, &beyond));
    // The id is written even when the index is refused: it held 828 from the query before. The
    // record keeps its old name, so only the return value tells a caller that nothing was found.
    EXPECT_EQ(id, 874u);
    EXPECT_STREQ(beyond.mName, "before");
    EXPECT_EQ(beyond.mType, ParamInfo::kType_Float);
}
