// Plain preset lists, name lists of packs, types and characteristics, and the
// single-preset look-ups.
#include "BrowserFixture.h"

using namespace DbTest;

namespace {

using PresetListTest = BrowserFixture;

// Keeps the order and any duplicates of the result, so comparing the returned list also checks how
// the presets were sorted.
std::vector<std::string> Names(const std::vector<PresetDataId>& ids)
{
    std::vector<std::string> names;
    for (const PresetDataId& id : ids)
        names.push_back(id.mName);
    return names;
}

} // namespace

TEST_F(PresetListTest, AnEmptyDatabaseFindsNothing)
{
    PresetBrowserController& c = Controller();
    EXPECT_TRUE(c.SelectPresets(kAllModes, kAllInstruments).empty());
    EXPECT_TRUE(c.GetTypes(kAllModes, "", kAllPacks, kAllInstruments).empty());
    EXPECT_TRUE(c.GetPackNames(kAllPacks).empty());
    EXPECT_FALSE(c.PresetNameExists("x"));
    EXPECT_FALSE(c.PackExists("x"));
    EXPECT_EQ(c.GetFilePathByKeyId("1"), "");
    EXPECT_EQ(c.GetFilePathByKeyId("1 OR 1=1"), "");
    // No row has key 99. The look-up reports this through a placeholder value with type "Unknown"
    // and an empty name, so a caller has to look at the fields to notice a miss.
    const PresetDataId none = c.GetPresetByKeyId(99);
    EXPECT_EQ(none.mType, "Unknown");
    EXPECT_EQ(none.mVariationIndex, 0);
    EXPECT_TRUE(none.mName.empty());

    struct Case {
        int32_t category;
        std::vector<std::string> types;
    };
    // Categories 1, 2 and 3 bring their types although no preset is stored, while 0 and 5 stay
    // empty here.
    const Case cases[] = {{0, {}},
                          {5, {}},
                          {2, {"Standard", "Processed", "Experimental"}},
                          {3, GetDefaultTypes(3)},
                          {1, GetPresetTypes()}};
    for (const Case& c2 : cases) {
        SCOPED_TRACE(c2.category);
        // A new list for each case, because GetTypesOfCategory appends to the list it is given.
        std::vector<std::string> list;
        c.GetTypesOfCategory(list, c2.category);
        EXPECT_EQ(list, c2.types);
    }
    std::vector<std::string> list;
    // Category 5 was still accepted above, so 6 is the first value past the upper end and -1 the
    // first below the lower one.
    EXPECT_THROW(c.GetTypesOfCategory(list, 6), std::out_of_range);
    EXPECT_THROW(c.GetCharacteristicsOfCategory(list, -1), std::out_of_range);
}

TEST_F(PresetListTest, ListsOfPresetsAndNames)
{
    Save({.mName = "b lead", .mPack = "User Pack", .mType = "Lead", .mCharacteristics = {"Acid"}});
    Save({.mName = "A bass",
          .mPack = "User Pack",
          .mType = "Bass",
          .mCharacteristics = {"Vintage Factory", "Zesty"},
          .mMode = 1});
    Save({.mName = "C keys", .mPack = "Factory Pack", .mFactory = true, .mType = "Keys"});
    Save({.mName = "Grand",
          .mInstrument = kPiano,
          .mPack = "Factory Pack",
          .mFactory = true,
          .mType = "Standard",
          .mCharacteristics = {"Mellow"}});
    PresetBrowserController& c = Controller();

    // The lower-case "b lead" shows that the order ignores case: sorted by bytes it would come
    // last, after "Grand".
    EXPECT_EQ(Names(c.SelectPresets(kAllModes, kAllInstruments)),
              (std::vector<std::string>{"A bass", "b lead", "C keys", "Grand"}));
    // Mode 0 drops "A bass", which was saved with mode 1, and the instrument drops "Grand".
    EXPECT_EQ(Names(c.SelectPresets(0, kSynth)), (std::vector<std::string>{"b lead", "C keys"}));
    EXPECT_EQ(Names(c.SelectPresets(kAllModes, "Factory Pack", kFactoryPacksOnly, "", kSynth)),
              (std::vector<std::string>{"C keys"}));
    // An empty pack name or type does not restrict the search; here only the pack kind and the
    // type "Bass" do.
    EXPECT_EQ(Names(c.SelectPresets(kAllModes, "", kUserPacksOnly, "Bass", kAllInstruments)),
              (std::vector<std::string>{"A bass"}));
    const PresetDataId grand = c.SelectPresets(kAllModes, "", kAllPacks, "Standard", kAllInstruments).at(0);
    EXPECT_EQ(grand.mInstrumentId, kPiano);
    EXPECT_TRUE(grand.mIsFactory);
    EXPECT_EQ(grand.mProductVersion, "2");

    EXPECT_EQ(c.GetTypes(kAllModes, "", kAllPacks, kSynth), (std::vector<std::string>{"Bass", "Keys", "Lead"}));
    EXPECT_EQ(c.GetTypes(0, "User Pack", kUserPacksOnly, kAllInstruments), (std::vector<std::string>{"Lead"}));
    // Takes its argument by value and so sorts a copy. It is used where the order of the names is
    // not part of the check.
    auto sorted = [](std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(sorted(c.GetPackNames(kAllPacks)), (std::vector<std::string>{"Factory Pack", "User Pack"}));
    EXPECT_EQ(c.GetPackNames(kUserPacksOnly), (std::vector<std::string>{"User Pack"}));
    EXPECT_EQ(c.GetPackNamesOfInstrument(kFactoryPacksOnly, kAllModes, kSynth),
              (std::vector<std::string>{"Factory Pack"}));
    EXPECT_EQ(c.GetPackNamesOfInstrument(kAllPacks, 1, kAllInstruments), (std::vector<std::string>{"User Pack"}));

    // The list starts with an entry to show that the category's types are added behind what is
    // already there.
    std::vector<std::string> types = {"Lead"};
    c.GetTypesOfCategory(types, 2);
    EXPECT_EQ(types, (std::vector<std::string>{"Lead", "Standard", "Processed", "Experimental"}));
    std::vector<std::string> characteristics;
    c.GetCharacteristicsOfCategory(characteristics, 1);
    // Needed before the next check, since begin() + 3 is undefined for a shorter list.
    ASSERT_GE(characteristics.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(characteristics.begin(), characteristics.begin() + 3),
              (std::vector<std::string>{"Vintage Factory", "Acid", "Zesty"}));
    EXPECT_EQ(characteristics.size(), GetSynthCharacteristics().size() + 1);
    characteristics.clear();
    c.GetCharacteristicsOfCategory(characteristics, 5);
    // Category 5 also holds "Mellow" from the piano preset. "Vintage Factory" comes first and the
    // others follow by name, where a plain sort would put it between "Mellow" and "Zesty".
    EXPECT_EQ(characteristics, (std::vector<std::string>{"Vintage Factory", "Acid", "Mellow", "Zesty"}));

    const auto all = c.SelectPresets(kAllModes, kAllInstruments);
    std::vector<std::string> ofTwo;
    // The keys of "A bass" and "b lead", followed by an entry that is no number. That entry must
    // neither spoil the look-up nor add a name.
    const std::string keys = std::to_string(KeyOf(c.GetPresetFilePath(all[0]))) + "," +
                             std::to_string(KeyOf(c.GetPresetFilePath(all[1]))) + ",x";
    c.GetCharacteristicsOfPresets(keys, ofTwo);
    EXPECT_EQ(sorted(ofTwo), (std::vector<std::string>{"Acid", "Vintage Factory", "Zesty"}));
    ofTwo.clear();
    // An empty key list means no presets; it must not be taken as no restriction, which would
    // return the characteristics of all presets.
    c.GetCharacteristicsOfPresets("", ofTwo);
    EXPECT_TRUE(ofTwo.empty());
}
