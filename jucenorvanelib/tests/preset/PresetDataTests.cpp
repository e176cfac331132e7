/*
 * Tests how presets are identified, placed on disk, converted between products and shared between
 * copies. An id names a preset, and the preset itself holds float and string maps keyed by
 * parameter name, plus lists of child and grandchild ids. Converting a plain preset into a slot of
 * the host product, id 1, adds a slot prefix to its keys and moves its ids down one level, and
 * extracting the slot undoes both. The conversions change the preset in place, so the tests keep a
 * copy made beforehand to compare with. Refused operations are checked through the return value
 * and, for many of them, the captured log text.
 */
#include "Preset/PresetData.h"
#include "Preset/PresetFolders.h"
#include "Preset/PresetVocabulary.h"
#include "Preset/ProductTableAccess.h"
#include "PresetTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Norvane::JuceNorvaneLib;
using PresetTest::HwIndexBytes;
using PresetTest::HwIndexOf;
using PresetTest::LogCapture;

namespace {
// Marks string values that hold a hardware index as bytes instead of text. In a slot, the slot
// prefix goes in front of this marker, not after it.
const std::string kHw = "__HW_Mapped__";

// Builds the usual starting preset. The mode stays at its default of 0, which the text form shows
// as "Single", and the name "Lead One" is what the log checks look for at the end of messages.
PresetData Single(int32_t instrument)
{
    PresetData preset;
    preset.mId = PresetDataId("Bank", "Lead One", "Lead", "Ann");
    preset.mId.mInstrumentId = instrument;
    return preset;
}
} // namespace

TEST(PresetDataId, DefaultsAndConstructor)
{
    const PresetDataId id;
    EXPECT_EQ(id.mType, "Unknown");
    EXPECT_EQ(id.mVariationIndex, -1);
    EXPECT_EQ(id.mMode, 0);
    EXPECT_EQ(id.mInstrumentId, 0);
    // The extra parentheses keep the commas inside the braces from being read as separators
    // between macro arguments.
    EXPECT_EQ(id.mFlagBytes, (std::array<uint8_t, 3>{0, 0, 0}));

    const PresetDataId made("Pack", "Name", "", "Designer");
    EXPECT_EQ(made.mPack, "Pack");
    EXPECT_EQ(made.mName, "Name");
    // An empty type given to the constructor stays empty; "Unknown" comes only from the default
    // constructor.
    EXPECT_EQ(made.mType, "");
    EXPECT_EQ(made.mSoundDesigner, "Designer");
}

TEST(PresetDataId, EqualityIgnoresOnlyTheCarriedMembers)
{
    PresetDataId base("Pack", "Name", "Pad", "Ann");
    base.mCharacteristics = {"Warm", "Dark"};
    // These members travel with an id but do not take part in ==, so two ids can compare equal and
    // still differ here. Tests that care about one of them must check it separately.
    const std::pair<const char*, std::function<void(PresetDataId&)>> same[] = {
        {"variation", [](PresetDataId& id) { id.mVariationIndex = 4; }},
        {"product ids", [](PresetDataId& id) { id.mProductIds = {3}; }},
        {"extra text", [](PresetDataId& id) { id.mExtraText = "x"; }},
        {"metadata", [](PresetDataId& id) { id.mMetadata["k"] = "v"; }},
    };
    const std::pair<const char*, std::function<void(PresetDataId&)>> different[] = {
        {"characteristics order",
         [](PresetDataId& id) {
             // Same words, other order: characteristics are compared as a sequence, not as a set.
             id.mCharacteristics = {"Dark", "Warm"};
         }},
        {"flag byte", [](PresetDataId& id) { id.mFlagBytes[2] = 1; }},
        {"mode", [](PresetDataId& id) { id.mMode = 1; }},
        {"favourite", [](PresetDataId& id) { id.mIsFavorite = true; }},
        {"save time", [](PresetDataId& id) { id.mLastSaveTime = 1; }},
        {"product version", [](PresetDataId& id) { id.mProductVersion = "2"; }},
        {"instrument", [](PresetDataId& id) { id.mInstrumentId = 2; }},
    };
    for (const auto& [what, change] : same) {
        // Each change starts from a fresh copy of base, so one difference cannot hide or add to
        // another.
        PresetDataId other = base;
        change(other);
        EXPECT_EQ(other, base) << what;
    }
    for (const auto& [what, change] : different) {
        PresetDataId other = base;
        change(other);
        EXPECT_NE(other, base) << what;
    }
}

TEST(PresetDataId, TextForms)
{
    PresetDataId id("My Bank", "Soft Pad", "Pad", "Ann");
    id.mInstrumentId = 5;
    id.mCharacteristics = {"Warm", "Dark"};
    // Instrument 5 is written as its product name, followed by the variation index, still at its
    // default of -1.
    EXPECT_EQ(id.ToString(),
              "p : Soft Pad sd : Ann pk : My Bank i : Zephon -1 t : Pad m : Single c : [Warm, Dark] (User)");
    id.mMode = 2;
    id.mIsFactory = true;
    EXPECT_NE(id.ToString().find("m : Multi c : [Warm, Dark] (Factory)"), std::string::npos);

    PresetData multi;
    multi.mChildrenIds = {PresetDataId("A", "One", "Pad", ""), PresetDataId("B", "Two", "Pad", "")};
    const std::string text = multi.ToStringWithChildren();
    // rfind with position 0 can match only at the start, so this checks that the text begins with
    // the preset's own id.
    EXPECT_EQ(text.rfind(multi.IdToString(), 0), 0u);
    // One search string spans both children, which also proves that they follow each other in list
    // order with nothing in between.
    EXPECT_NE(text.find("\n Single - " + multi.mChildrenIds[0].ToString() + "\n Single - " +
                        multi.mChildrenIds[1].ToString()),
              std::string::npos);

    id.mMetadata["SampleDuration"] = "44100";
    // The argument is only a fallback: it is returned when the metadata has no "SampleDuration"
    // entry, as the next check shows.
    EXPECT_EQ(id.GetSampleDuration("none"), "44100");
    EXPECT_EQ(PresetDataId().GetSampleDuration("none"), "none");
}

TEST(PresetDataId, BuildFilePath)
{
    PresetDataId id("P", "N", "Pad", "");
    id.mIsFactory = true;
    EXPECT_EQ(id.BuildFilePath("/R"), "/R/Factory/P/N");
    // A root that already ends in a slash gives the same path, without a doubled separator.
    EXPECT_EQ(id.BuildFilePath("/R/"), "/R/Factory/P/N");
    id.mIsFactory = false;
    // An empty pack drops its folder level altogether, so the name sits directly under User.
    id.mPack.clear();
    EXPECT_EQ(id.BuildFilePath("/R"), "/R/User/N");

    // Names never lead out of the bank folder.
    const struct {
        // Slashes, backslashes and NUL characters each become an underscore, and a part that is
        // exactly "." or ".." has its dots replaced too. So "../.." turns into ".._..", which
        // keeps its dots because it is now an ordinary folder name. The NUL row passes an explicit
        // length of 4, since a string built from the bare literal would end at the NUL.
        std::string pack, name, path;
    } unsafe[] = {
        {"..", "..", "/R/User/__/__"},
        {"../..", "x", "/R/User/.._../x"},
        {"P", "../../etc/passwd", "/R/User/P/.._.._etc_passwd"},
        {"P", "a\\b", "/R/User/P/a_b"},
        {"P", std::string("..\0x", 4), "/R/User/P/.._x"},
        {".", ".", "/R/User/_/_"},
    };
    for (const auto& c : unsafe) {
        PresetDataId bad(c.pack, c.name, "Pad", "");
        EXPECT_EQ(bad.BuildFilePath("/R"), c.path);
    }
}

TEST(PresetData, FloatAccessCreatesAndTypeNamesAreUpdated)
{
    PresetData preset;
    EXPECT_EQ(preset.GetFloatValue("Cutoff"), 0.0f);
    // Reading a missing value inserts it as 0, so GetFloatValue can change the preset.
    EXPECT_EQ(preset.mFloatValues.count("Cutoff"), 1u);
    preset.SetStringValue("Wave", "Saw");
    preset.SetStringValue("Wave", "Square");
    EXPECT_EQ(preset.mStringValues.at("Wave"), "Square");

    // Old type names are replaced in the preset's own id and in its children: "Percussive" becomes
    // "Percussion" and "Guitar" becomes "Keys", while "Pad" is left alone. Grandchildren are not
    // visited, so the same "Percussive" survives there.
    preset.mId.mType = "Percussive";
    preset.mChildrenIds = {PresetDataId("", "", "Guitar", ""), PresetDataId("", "", "Pad", "")};
    preset.mGrandChildrenIds = {{PresetDataId("", "", "Percussive", "")}};
    EXPECT_TRUE(preset.UpdateTypeNames());
    EXPECT_EQ(preset.mId.mType, "Percussion");
    EXPECT_EQ(preset.mChildrenIds[0].mType, "Keys");
    EXPECT_EQ(preset.mChildrenIds[1].mType, "Pad");
    EXPECT_EQ(preset.mGrandChildrenIds[0][0].mType, "Percussive");
}

TEST(PresetData, UpdateInstrumentVariation)
{
    // Instrument 6 has three variations, and the expected indexes fit three equal bands over 0 to
    // 1: 0.34 * 3 = 1.02 gives 1, 0.67 * 3 = 2.01 gives 2. The value 1.0 would give 3 and is held
    // at 2, and values outside the range go to the nearest end. Instrument 2 has no variation
    // entry, yet the call succeeds with index 0. A missing parameter or instrument 0 returns
    // false, but the index still moves from -1 to 0.
    const struct {
        int32_t instrument;
        const char* parameter; // nullptr: absent
        float value;
        bool result;
        int32_t index;
    } cases[] = {
        {6, "SYNTH_MODE", 1.0f, true, 2},  {6, "SYNTH_MODE", 0.34f, true, 1},     {6, "SYNTH_MODE", 0.5f, true, 1},
        {6, "SYNTH_MODE", 0.67f, true, 2}, {6, "SYNTH_MODE", -0.5f, true, 0},     {6, "SYNTH_MODE", 7.0f, true, 2},
        {6, nullptr, 0.0f, false, 0},      {16, "Mic Setup Type", 0.5f, true, 1}, {2, nullptr, 0.0f, true, 0},
        {0, nullptr, 0.0f, false, 0},
    };
    for (const auto& c : cases) {
        PresetData preset = Single(c.instrument);
        if (c.parameter)
            preset.mFloatValues[c.parameter] = c.value;
        EXPECT_EQ(preset.UpdateInstrumentVariation(), c.result) << c.instrument << " " << c.value;
        EXPECT_EQ(preset.mId.mVariationIndex, c.index) << c.instrument << " " << c.value;
    }

    // For instrument 7 the update also puts the mode back to 0, besides setting the variation
    // index.
    PresetData wendel = Single(7);
    wendel.mId.mMode = 1;
    EXPECT_TRUE(wendel.UpdateInstrumentVariation());
    EXPECT_EQ(wendel.mId.mVariationIndex, 0);
    EXPECT_EQ(wendel.mId.mMode, 0);
}

TEST(PresetData, InstrumentIds)
{
    LogCapture log;
    EXPECT_EQ(Single(5).GetSingleInstrumentId(), 5);

    // In mode 0 the host product stands for what it contains, so the first child's id, 26, is
    // returned. In mode 1 it answers with its own id.
    PresetData host = Single(1);
    host.mChildrenIds = {PresetDataId(), PresetDataId()};
    host.mChildrenIds[0].mInstrumentId = 26;
    host.mChildrenIds[1].mInstrumentId = 13;
    EXPECT_EQ(host.GetSingleInstrumentId(), 26);
    host.mId.mMode = 1;
    EXPECT_EQ(host.GetSingleInstrumentId(), 1);
    // Slot 0 is the preset itself and slots from 1 on are children, so slot 2 reads
    // mChildrenIds[1]. Slots outside the list give 0.
    EXPECT_EQ(host.GetSlotInstrumentId(0), 1);
    EXPECT_EQ(host.GetSlotInstrumentId(2), 13);
    EXPECT_EQ(host.GetSlotInstrumentId(3), 0);
    EXPECT_EQ(host.GetSlotInstrumentId(-1), 0);

    // A host in mode 0 without children has nothing to stand for, so the result is 0 and the
    // problem is logged.
    PresetData childless = Single(1);
    EXPECT_EQ(childless.GetSingleInstrumentId(), 0);
    EXPECT_TRUE(log.Contains("PresetData.cpp:"));
    EXPECT_TRUE(log.Contains(" [ Norvane::JuceNorvaneLib::PresetData::GetSingleInstrumentId ] This preset is a "
                             "Single of Polyvault, it should have children - p : Lead One"));
}

TEST(PresetData, SingleToSlotAndBack)
{
    for (int32_t slot : {1, 2}) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        PresetData preset = Single(26);
        preset.mFloatValues["Cutoff"] = 0.25f;
        preset.mStringValues[kHw + "Cutoff"] = HwIndexBytes(3);
        preset.mStringValues[kHw + "Drive"] = HwIndexBytes(-1);
        preset.mStringValues["Name"] = "text";
        preset.mChildrenIds = {PresetDataId("", "Voice", "Pad", "")};
        // Both conversions work in place, so this copy is the reference for the slot contents and
        // for the round trip.
        const PresetData original = preset;

        // Must be an ASSERT: the lines below index vectors and call at() on keys that exist only
        // after a successful conversion.
        ASSERT_TRUE(preset.ConvertPresetToPolyvaultSlot(slot, 0));
        const std::string p = "_Slot" + std::to_string(slot) + "_";
        EXPECT_EQ(preset.mId.mInstrumentId, 1);
        EXPECT_EQ(preset.mId.mName, "Lead One");
        ASSERT_EQ(preset.mChildrenIds.size(), 2u);
        ASSERT_EQ(preset.mGrandChildrenIds.size(), 2u);
        // Slots count from 1 and the vector from 0. The other child is at 2 - slot: index 1 for
        // slot 1, index 0 for slot 2.
        EXPECT_EQ(preset.mChildrenIds[slot - 1], original.mId);
        EXPECT_EQ(preset.mChildrenIds[2 - slot], PresetDataId());
        // The old children become the grandchildren of the slot they moved into, since the preset
        // itself now takes the child level.
        EXPECT_EQ(preset.mGrandChildrenIds[slot - 1], original.mChildrenIds);
        EXPECT_EQ(preset.mFloatValues, (std::map<std::string, float>{{p + "Cutoff", 0.25f}}));
        // Moving into slot 2 shifts a hardware index by 20, so 3 becomes 23, while slot 1 keeps
        // it. The -1 on the next line is not shifted in either slot.
        EXPECT_EQ(HwIndexOf(preset.mStringValues.at(p + kHw + "Cutoff")), slot == 2 ? 23 : 3);
        EXPECT_EQ(HwIndexOf(preset.mStringValues.at(p + kHw + "Drive")), -1);
        EXPECT_EQ(preset.mStringValues.at(p + "Name"), "text");
        EXPECT_EQ(preset.mStringValues.size(), 3u);

        // The host product's own values and the other slot do not come back.
        preset.mFloatValues["Master"] = 1.0f;
        preset.mFloatValues["_Slot" + std::to_string(3 - slot) + "_Cutoff"] = 0.9f;
        // Slot 2 can be extracted only when the host is not in mode 0, so without this the second
        // pass would be refused.
        preset.mId.mMode = 1;
        ASSERT_TRUE(preset.ConvertPolyvaultSlotToPluginSingle(slot));
        EXPECT_EQ(preset.mId, original.mId);
        EXPECT_EQ(preset.mChildrenIds, original.mChildrenIds);
        EXPECT_EQ(preset.mGrandChildrenIds.size(), 1u);
        EXPECT_EQ(preset.mFloatValues, original.mFloatValues);
        // Equality here also proves that the shift of 20 is taken back, 23 to 3 for slot 2, and
        // that the slot prefix is gone.
        EXPECT_EQ(preset.mStringValues, original.mStringValues);
    }
}

TEST(PresetData, SlotConversionRefusals)
{
    LogCapture log;
    PresetData single = Single(5);
    single.mFloatValues["Cutoff"] = 0.5f;
    const PresetData before = single;
    EXPECT_FALSE(single.ConvertPresetToPolyvaultSlot(0, 0));
    EXPECT_FALSE(single.ConvertPresetToPolyvaultSlot(3, 1));
    EXPECT_TRUE(log.Contains("Cannot convert on slot bigger than 2 (polyvault slots nb)p : Lead One"));
    EXPECT_FALSE(single.ConvertPolyvaultSlotToPluginSingle(1));
    EXPECT_TRUE(log.Contains("Can convert ONLY polyVault - "));
    EXPECT_FALSE(single.RemoveSlot(1));
    EXPECT_TRUE(log.Contains("Can remove slot ONLY on polyVault - "));
    EXPECT_FALSE(single.RemoveSlot(0));
    // A negative slot throws, unlike 0 and 3, which return false. Callers cannot rely on the
    // return value alone.
    EXPECT_THROW(single.ConvertPresetToPolyvaultSlot(-1, 0), std::out_of_range);
    // Refusals, including the one that throws, must leave values, id and children as they were.
    EXPECT_EQ(single.mFloatValues, before.mFloatValues);
    EXPECT_EQ(single.mId, before.mId);
    EXPECT_TRUE(single.mChildrenIds.empty());

    PresetData host = Single(5);
    // The second argument sets the host's mode. With 0 only slot 1 can be extracted, which the
    // next check relies on.
    ASSERT_TRUE(host.ConvertPresetToPolyvaultSlot(1, 0));
    EXPECT_FALSE(host.ConvertPolyvaultSlotToPluginSingle(2));
    EXPECT_TRUE(log.Contains("Cannot convert slot 2 as the current slot is a Single - "));
    EXPECT_FALSE(host.ConvertPolyvaultSlotToPluginSingle(0));
    // Leaving mode 0 lets the call get past the Single check and reach the one on the number of
    // children.
    host.mId.mMode = 1;
    EXPECT_FALSE(host.ConvertPolyvaultSlotToPluginSingle(3));
    EXPECT_TRUE(log.Contains("Trying to extract slot 3 to single when preset only has 2 children - "));
    EXPECT_FALSE(host.RemoveSlot(3));
    EXPECT_TRUE(log.Contains("Trying to remove slot 3 when preset only has 2 children - "));
    host.mId.mMode = 0;
    EXPECT_TRUE(host.ConvertPolyvaultSlotToPluginSingle(1));
}

TEST(PresetData, RemoveSlot)
{
    PresetData host = Single(5);
    host.mFloatValues["Cutoff"] = 0.5f;
    host.mChildrenIds = {PresetDataId("", "Voice", "Pad", "")};
    ASSERT_TRUE(host.ConvertPresetToPolyvaultSlot(1, 1));
    // Marks the second child and its values, to show that removing slot 1 neither touches nor
    // renumbers slot 2.
    host.mChildrenIds[1].mName = "Other";
    host.mFloatValues["_Slot2_Cutoff"] = 0.1f;
    host.mStringValues["_Slot1_Wave"] = "Saw";
    host.mFloatValues["Master"] = 0.8f;

    ASSERT_TRUE(host.RemoveSlot(1));
    EXPECT_EQ(host.mChildrenIds[0], PresetDataId());
    EXPECT_EQ(host.mChildrenIds[0].mType, "Unknown");
    // Checked on its own because == on ids ignores the variation index.
    EXPECT_EQ(host.mChildrenIds[0].mVariationIndex, -1);
    EXPECT_EQ(host.mChildrenIds[1].mName, "Other");
    EXPECT_TRUE(host.mGrandChildrenIds[0].empty());
    // Only keys with the "_Slot1_" prefix go, including the "_Slot1_Cutoff" made by the
    // conversion. The host's own "Master" and the values of slot 2 stay.
    EXPECT_EQ(host.mFloatValues, (std::map<std::string, float>{{"Master", 0.8f}, {"_Slot2_Cutoff", 0.1f}}));
    EXPECT_TRUE(host.mStringValues.empty());
    EXPECT_EQ(host.mId.mMode, 1);
    EXPECT_EQ(host.mId.mInstrumentId, 1);
}

TEST(PresetData, ConvertPresetChildXToChildY)
{
    PresetData voices = Single(13);
    voices.mFloatValues = {{"Voice1_Cutoff", 0.1f}, {"Voice2_Cutoff", 0.2f}, {"Master", 0.3f}};
    voices.mStringValues = {{"Voice1_Name", "a"}, {"Voice3_Name", "c"}};
    // Children count from 0 here but the key prefixes from 1, so child 0 to child 2 means
    // "Voice1_" to "Voice3_". Just the source child's values are kept, under the new prefix:
    // "Voice2_Cutoff" and "Master" are dropped, and "Voice3_Name" ends as "a" instead of "c".
    ASSERT_TRUE(voices.ConvertPresetChildXToChildY(0, 2));
    EXPECT_EQ(voices.mFloatValues, (std::map<std::string, float>{{"Voice3_Cutoff", 0.1f}}));
    EXPECT_EQ(voices.mStringValues, (std::map<std::string, std::string>{{"Voice3_Name", "a"}}));

    PresetData upperLower = Single(7);
    upperLower.mFloatValues = {{"PROG2_Level", 0.4f}};
    ASSERT_TRUE(upperLower.ConvertPresetChildXToChildY(1, 0));
    EXPECT_EQ(upperLower.mFloatValues, (std::map<std::string, float>{{"PROG1_Level", 0.4f}}));

    LogCapture log;
    // These products refuse the conversion and keep their values. That includes the host, 1,
    // although its slots do have prefixes.
    for (int32_t instrument : {0, 1, 2, 5, 6, 25, 28}) {
        PresetData other = Single(instrument);
        other.mFloatValues = {{"Voice1_Cutoff", 0.1f}};
        EXPECT_FALSE(other.ConvertPresetChildXToChildY(0, 1)) << instrument;
        EXPECT_EQ(other.mFloatValues.size(), 1u);
    }
    EXPECT_TRUE(log.Contains("Cannot convert slot when no instrument specified - "));
    // The same child as source and target is refused even for a product that otherwise supports
    // the conversion.
    EXPECT_FALSE(voices.ConvertPresetChildXToChildY(0, 0));
}

TEST(PresetVocabulary, Tables)
{
    // Category 4 shares the lists of category 1.
    EXPECT_EQ(GetDefaultTypes(4), GetDefaultTypes(1));
    EXPECT_EQ(GetDefaultCharacteristics(4), GetDefaultCharacteristics(1));
    EXPECT_EQ(GetDefaultTypes(1).size(), 11u);
    EXPECT_EQ(GetDefaultCharacteristics(1).front(), "Vintage Factory");
    EXPECT_EQ(GetDefaultCharacteristics(1).size(), 23u);
    EXPECT_EQ(GetDefaultTypes(2), (std::vector<std::string>{"Standard", "Processed", "Experimental"}));
    EXPECT_EQ(GetDefaultCharacteristics(3).size(), 13u);
    EXPECT_EQ(GetDefaultCharacteristics(2).size(), 12u);
    // Values on either side of 1 to 4 give empty lists, not an error.
    for (int32_t category : {0, 5, -1}) {
        EXPECT_TRUE(GetDefaultTypes(category).empty());
        EXPECT_TRUE(GetDefaultCharacteristics(category).empty());
    }
    ASSERT_NE(FindVariationEntry(6), nullptr);
    EXPECT_EQ(FindVariationEntry(6)->mNames.size(), 3u);
    // Two different cases: product 26 has an entry that says it has no variations, while product 2
    // has no entry at all, so callers must allow for nullptr.
    EXPECT_FALSE(FindVariationEntry(26)->mHasVariations);
    EXPECT_EQ(FindVariationEntry(2), nullptr);
    EXPECT_EQ(GetReplacedProducts().at(16), 28);
    EXPECT_EQ(GetPlaylistEntryName(), "PLAYLIST");
    // Each occurrence in the path is upgraded, in the folder as well as in the file name.
    EXPECT_EQ(UpgradeProductGenerations("Polyvault 2/User/B/Polyvault 2 pad"), "Polyvault 3/User/B/Polyvault 3 pad");
}

TEST(ProductTableAccess, NamesLabelsAndPartPrefixes)
{
    using namespace ProductTableAccess;
    EXPECT_EQ(GetProductLabel(1), "Polyvault 3");
    EXPECT_EQ(GetProductLabel(2), "Pelloran Zorv3");
    EXPECT_EQ(GetProductLabel(17), "Corvell Zorv");
    EXPECT_EQ(GetProductLabel(19), "Dummy Vst3");
    EXPECT_EQ(GetProductLabel(10), "Flintel Zorv");
    EXPECT_EQ(GetProductLabel(28), "Vestrin Zorv2");
    // Ids without a product, below or above the table, give an empty string.
    EXPECT_EQ(GetProductLabel(0), "");
    EXPECT_EQ(GetProductLabel(34), "");
    EXPECT_EQ(GetProductName(40), "");
    EXPECT_EQ(GetProductName(27), "Ormond Dovetail");
    EXPECT_EQ(GetHostProductId(), 1);
    // The part number comes first, then the product id. Part 0 of the host is the host itself and
    // has no prefix, but product 4 numbers its parts from 0, giving "Patch0_". Product 5 has no
    // parts, so its prefix is empty.
    EXPECT_EQ(GetMultiPartPrefix(0, 1), "");
    EXPECT_EQ(GetMultiPartPrefix(2, 1), "_Slot2_");
    EXPECT_EQ(GetMultiPartPrefix(1, 7), "PROG1_");
    EXPECT_EQ(GetMultiPartPrefix(0, 4), "Patch0_");
    EXPECT_EQ(GetMultiPartPrefix(3, 26), "Voice3_");
    EXPECT_EQ(GetMultiPartPrefix(1, 5), "");
}

// Copies of a preset share its float values until one of them changes them:
// a change through any changing member (a value set, an entry added, erased
// by name or by a position taken from the shared map, the map cleared or
// replaced) reaches that copy alone, and reading never unshares.
TEST(PresetData, CopiesShareTheirValuesUntilOneChanges)
{
    PresetData original;
    original.mFloatValues["A"] = 0.25f;
    original.mFloatValues["B"] = 0.5f;
    // A plain std::map holds its own entries, so this snapshot cannot change along with the shared
    // values it is compared to.
    const std::map<std::string, float> before = original.mFloatValues;

    using Change = void (*)(PresetData&);
    const std::pair<const char*, Change> changes[] = {
        {"set", [](PresetData& p) { p.mFloatValues["A"] = 1.0f; }},
        {"get value", [](PresetData& p) { p.GetFloatValue("C") = 1.0f; }},
        {"emplace", [](PresetData& p) { p.mFloatValues.emplace("C", 1.0f); }},
        {"erase name", [](PresetData& p) { EXPECT_EQ(p.mFloatValues.erase("A"), 1u); }},
        {"erase position", [](PresetData& p) { p.mFloatValues.erase(p.mFloatValues.find("B")); }},
        {"clear", [](PresetData& p) { p.mFloatValues.clear(); }},
        {"replace", [](PresetData& p) { p.mFloatValues = std::map<std::string, float>{{"Z", 1.0f}}; }},
        {"edit", [](PresetData& p) { p.mFloatValues.Edit()["B"] = 1.0f; }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        PresetData copy = original;
        // Compares addresses, not contents: equal maps at different places would fail here.
        EXPECT_EQ(&copy.mFloatValues.Read(), &original.mFloatValues.Read()); // shared, not copied
        EXPECT_EQ(copy.mFloatValues.at("A"), 0.25f);
        EXPECT_EQ(copy.mFloatValues.count("B"), 1u);
        EXPECT_EQ(&copy.mFloatValues.Read(), &original.mFloatValues.Read()); // reads leave it shared
        change(copy);
        EXPECT_EQ(original.mFloatValues.Read(), before);
        EXPECT_NE(copy.mFloatValues.Read(), before);
        // Making the same change to the original must give the same contents, which shows that the
        // outcome does not depend on whether the map was shared beforehand.
        change(original); // the original, now alone, changes in place alike
        EXPECT_EQ(copy.mFloatValues.Read(), original.mFloatValues.Read());
        // Restores the starting values, because the next change is applied to a copy of this same
        // original.
        original.mFloatValues = before;
    }
}
