// Reading "mapping.pref.xml" into mapping families.
#include "MacroTestSupport.h"

#include <boost/filesystem.hpp>

using namespace MacroTest;

namespace {

// Each test runs with its own manager, log and proxy, because gtest builds a new fixture object
// per test. Families or log records from one test therefore cannot reach the next.
class MappingFile : public ::testing::Test {
  protected:
    void SetUp() override { UseResources(); }

    // Puts the text where the manager looks for its mapping file, then runs the real load, so the
    // tests cover file access as well as parsing. The result is that of LoadConfig; the families
    // read are left in mMapping even when it is false.
    bool Load(const std::string& text)
    {
        WriteMappingFile(text);
        return mMapping.LoadConfig();
    }
    // Keeps the order of the family list, so comparing the result with a vector checks the order
    // of creation as well as the names.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const MappingFamily& family : mMapping.GetMappingFamilies())
            names.push_back(family.mName);
        return names;
    }

    // Members are built in the order of declaration and destroyed in reverse: the log exists
    // before the manager and outlives it.
    LogCapture mLog;
    InstrumentParamDescProxy mProxy;
    // Holds the address of mProxy, which must stay declared above it. The null first argument
    // means that loading has to work with the proxy alone.
    ParamMappingMgr mMapping{nullptr, &mProxy};
};

// Folds the selectable flag into the name, so one comparison covers both: a destination "Pan" with
// selectable="0" comes out as "Pan*".
std::vector<std::string> DestNames(const MappingPage& page)
{
    std::vector<std::string> names;
    for (const MappingDestination& d : page)
        names.push_back(d.mName + (d.mSelectable ? "" : "*"));
    return names;
}

} // namespace

TEST_F(MappingFile, BlocksComposeFamilyNames)
{
    // A block repeated twice numbers its copies from 1 (Macro1_, Macro2_), a block with nbblock 1
    // adds its bare name, and nbblock 0 yields no family. Nested blocks multiply, 2 x 2 = 4, with
    // the inner number running fastest. The empty param name in the nested block leaves no
    // trailing underscore, hence "Outer1_In1". The unknown comment element is passed over without
    // failing the load.
    ASSERT_TRUE(Load("<rootnode>"
                     "<block name=\"Macro\" nbblock=\"2\"><param name=\"Target\" dest_slot=\"current\">"
                     "<dest name=\"Cutoff\"/></param></block>"
                     "<block name=\"Solo\" nbblock=\"1\"><param name=\"Target\" dest_slot=\"current\">"
                     "<dest name=\"Cutoff\"/></param></block>"
                     "<block name=\"Never\" nbblock=\"0\"><param name=\"Target\" dest_slot=\"current\">"
                     "<dest name=\"Cutoff\"/></param></block>"
                     "<block name=\"Outer\" nbblock=\"2\"><block name=\"In\" nbblock=\"2\">"
                     "<param name=\"\" dest_slot=\"current\"><dest name=\"Cutoff\"/></param></block></block>"
                     "<comment name=\"ignored\"/>"
                     "</rootnode>"))
        << mLog.All();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Macro1_Target", "Macro2_Target", "Solo_Target", "Outer1_In1",
                                                 "Outer1_In2", "Outer2_In1", "Outer2_In2"}));
}

TEST_F(MappingFile, FamiliesHoldTheirPagesSlotsAndOptions)
{
    // One param for each kind of child list: bare dest, instrument and slot. The kind decides
    // mType and how mPages is indexed.
    ASSERT_TRUE(Load("<?xml version=\"1.0\"?>\n<rootnode>\n"
                     "<param name=\"Direct\" dest_slot=\"any\" default_mapping=\"0\" allow_empty=\"0\" "
                     "prefix_slot1=\"P1 \" prefix_slot2=\"P2 \">"
                     "<dest name=\"Gain\"/><dest name=\"Pan\" selectable=\"0\"/></param>\n"
                     "<param name=\"PerInstrument\" dest_slot=\"current\">"
                     "<instrument name=\"Pelloran\"><dest name=\"A\"/></instrument>"
                     "<instrument name=\"Vestrin Zorv2\"><dest name=\"B\"/></instrument>"
                     "<instrument name=\"Pelloran\"><dest name=\"C\"/><dest name=\"D\"/></instrument></param>\n"
                     "<param name=\"PerSlot\" dest_slot=\"2\">"
                     "<slot id=\"0\"><dest name=\"X\"/></slot><slot id=\"2\"><dest name=\"Y\"/></slot></param>\n"
                     "</rootnode>\n"))
        << mLog.All();
    const auto& families = mMapping.GetMappingFamilies();
    // An ASSERT, since the indexing below would run past the end of a shorter list.
    ASSERT_EQ(families.size(), 3u);

    const MappingFamily& direct = families[0];
    EXPECT_EQ(direct.mType, kMappingType_Dest);
    EXPECT_EQ(direct.mDestSlot, kDestSlotAny);
    EXPECT_FALSE(direct.mDefaultMapping);
    EXPECT_FALSE(direct.mAllowEmpty);
    // Prefixes are stored by slot number; slot 0 was given none and reads as an empty string.
    EXPECT_EQ(direct.mSlotPrefixes[0], "");
    EXPECT_EQ(direct.mSlotPrefixes[2], "P2 ");
    // A bare dest list needs no index and fills a single page.
    ASSERT_EQ(direct.mPages.size(), 1u);
    EXPECT_EQ(DestNames(direct.mPages[0]), (std::vector<std::string>{"Gain", "Pan*"}));

    const MappingFamily& perInstrument = families[1];
    EXPECT_EQ(perInstrument.mType, kMappingType_Instrument);
    EXPECT_EQ(perInstrument.mDestSlot, kDestSlotCurrent);
    // Neither attribute is written for this param, so both options default to true; the first
    // param had to write "0" to turn them off.
    EXPECT_TRUE(perInstrument.mDefaultMapping);
    EXPECT_TRUE(perInstrument.mAllowEmpty);
    // Pages are indexed by instrument and cover the whole range, though the file names only two
    // instruments. The ones it leaves out, such as 16, keep an empty page.
    ASSERT_EQ(perInstrument.mPages.size(), 34u);
    // Listed twice: the second list replaces the first; a label names the second generation.
    EXPECT_EQ(DestNames(perInstrument.mPages[2]), (std::vector<std::string>{"C", "D"}));
    EXPECT_EQ(DestNames(perInstrument.mPages[28]), (std::vector<std::string>{"B"}));
    EXPECT_TRUE(perInstrument.mPages[16].empty());

    const MappingFamily& perSlot = families[2];
    EXPECT_EQ(perSlot.mType, kMappingType_Slot);
    EXPECT_EQ(perSlot.mDestSlot, 2);
    // The page count follows the highest slot id: ids 0 and 2 give 2 + 1 = 3 pages, and the
    // skipped id 1 stays empty.
    ASSERT_EQ(perSlot.mPages.size(), 3u);
    EXPECT_TRUE(perSlot.mPages[1].empty());
    EXPECT_EQ(DestNames(perSlot.mPages[2]), (std::vector<std::string>{"Y"}));
}

TEST_F(MappingFile, MissingFileIsOnlyNoted)
{
    // The overload taking an error code does not throw, and its result is ignored: a file that was
    // already absent suits the test just as well.
    boost::system::error_code error;
    boost::filesystem::remove(MappingFilePath(), error);
    EXPECT_FALSE(mMapping.LoadConfig());
    EXPECT_TRUE(mLog.Contains(" No param mapping file : " + MappingFilePath())) << mLog.All();
    // A missing file still makes LoadConfig return false, but its record must not read as an
    // error, unlike a file that exists and cannot be used.
    EXPECT_FALSE(mLog.Contains("Error"));
    EXPECT_TRUE(mMapping.GetMappingFamilies().empty());
}

// Every error of the file stops the load with its own record; what was read before stays.
TEST_F(MappingFile, EveryErrorGivesItsMessage)
{
    // Takes the place of "@" in the bodies below, ahead of the faulty element, to show that a
    // family read before the error is kept.
    const std::string good = "<param name=\"Kept\" dest_slot=\"current\"><dest name=\"A\"/></param>";
    struct Case {
        const char* mBody;
        // Looked up with Contains, so a fragment of the record is enough.
        std::string mMessage;
        // 0 when the document or its root cannot be used, 1 when only "Kept" was read. It is 2
        // when the error lies inside the children of P, because P enters the list before they are
        // read; errors in P's own attributes, or in its choice of child list, leave it out.
        size_t mFamilies; // families in the list afterwards
    };
    const std::string parse = "[XML] Error on parse mapping file " + MappingFilePath() + " : ";
    // Numbers are refused at two stages. 99999999999 and -1 fail as out of range during
    // conversion, while 4000000000 converts and is then stopped by the limit itself, 128 for
    // nbblock or 2 for a slot id. In the last case 100 x 100 blocks ask for 10000 families: "Kept"
    // and the first 1023 of them fill the list to 1024 before the load stops.
    const std::vector<Case> cases = {
        {"", " Error on opening mapping XML file : " + MappingFilePath(), 0},
        {"<other/>", " Error on opening mapping XML file : " + MappingFilePath(), 0},
        {"<rootnode><param name=\"x\"", parse, 0},
        {"<rootnode>@<unnamed/></rootnode>", parse + "Attribute (name) required not defined", 1},
        {"<rootnode>@<block name=\"B\"/></rootnode>", parse + "Attribute (nbblock) required not defined", 1},
        {"<rootnode>@<block name=\"B\" nbblock=\"two\"/></rootnode>", parse + "invalid stoul argument", 1},
        {"<rootnode>@<block name=\"B\" nbblock=\"99999999999\"/></rootnode>", parse + "stoul argument out of range", 1},
        {"<rootnode>@<block name=\"B\" nbblock=\"-1\"/></rootnode>", parse + "stoul argument out of range", 1},
        {"<rootnode>@<block name=\"B\" nbblock=\"4000000000\"><param name=\"P\" dest_slot=\"current\">"
         "<dest name=\"A\"/></param></block></rootnode>",
         "[XML] Mapping : block B repeated 4000000000 times, more than 128", 1},
        {"<rootnode>@<param name=\"P\" dest_slot=\"current\"><dest name=\"A\"/><instrument name=\"Pelloran\">"
         "<dest name=\"A\"/></instrument></param></rootnode>",
         "needs exactly one kind of child list", 1},
        {"<rootnode>@<param name=\"P\" dest_slot=\"current\"/></rootnode>", "needs exactly one kind of child list", 1},
        {"<rootnode>@<param name=\"P\"><dest name=\"A\"/></param></rootnode>",
         parse + "Attribute (dest_slot) required not defined", 1},
        {"<rootnode>@<param name=\"P\" dest_slot=\"left\"><dest name=\"A\"/></param></rootnode>",
         parse + "invalid stoi argument", 1},
        {"<rootnode>@<param name=\"P\" dest_slot=\"99999999999\"><dest name=\"A\"/></param></rootnode>",
         parse + "stoi argument out of range", 1},
        {"<rootnode>@<param name=\"P\" dest_slot=\"3\"><dest name=\"A\"/></param></rootnode>",
         "[XML] Mapping : dest_slot 3 of P is not", 1},
        {"<rootnode>@<param name=\"P\" dest_slot=\"0\" default_mapping=\"yes\"><dest name=\"A\"/></param></rootnode>",
         parse + "Invalid argument for attribute default_mapping in node param: required 0 or 1 instead of : yes", 1},
        {"<rootnode>@<param name=\"P\" dest_slot=\"0\"><dest/></param></rootnode>",
         parse + "Attribute (name) required not defined", 2},
        {"<rootnode>@<param name=\"P\" dest_slot=\"0\"><dest name=\"A\" selectable=\"2\"/></param></rootnode>",
         parse + "Invalid argument for attribute selectable in node dest: required 0 or 1 instead of : 2", 2},
        {"<rootnode>@<param name=\"P\" dest_slot=\"current\"><instrument name=\"Nope\"><dest name=\"A\"/>"
         "</instrument></param></rootnode>",
         "[XML] Mapping : bad instrument name found : Nope", 2},
        {"<rootnode>@<param name=\"P\" dest_slot=\"current\"><instrument name=\"Pelloran Zorv3\"/></param></rootnode>",
         "[XML] Mapping : instrument Pelloran not found.", 2},
        {"<rootnode>@<param name=\"P\" dest_slot=\"current\"><slot id=\"3\"><dest "
         "name=\"A\"/></slot></param></rootnode>",
         "[XML] Mapping : slot id 3 of P is above 2", 2},
        {"<rootnode>@<param name=\"P\" dest_slot=\"current\"><slot id=\"4000000000\"><dest name=\"A\"/></slot>"
         "</param></rootnode>",
         "[XML] Mapping : slot id 4000000000 of P is above 2", 2},
        {"<rootnode>@<param name=\"P\" dest_slot=\"current\"><slot><dest name=\"A\"/></slot></param></rootnode>",
         parse + "Attribute (id) required not defined", 2},
        {"<rootnode>@<block name=\"A\" nbblock=\"100\"><block name=\"B\" nbblock=\"100\"><param name=\"P\" "
         "dest_slot=\"current\"><dest name=\"A\"/></param></block></block></rootnode>",
         "[XML] Mapping : more than 1024 mapping families", 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mBody);
        std::string body = c.mBody;
        const size_t at = body.find('@');
        // Bodies without the marker are used as they stand; replace() at npos would throw.
        if (at != std::string::npos)
            body.replace(at, 1, good);
        // A new manager per case, so that the family count starts from zero.
        ParamMappingMgr mapping(nullptr, &mProxy);
        WriteMappingFile(body);
        // Without this, a record from an earlier case could satisfy the check below, as several
        // cases share a message.
        mLog.Clear();
        EXPECT_FALSE(mapping.LoadConfig());
        EXPECT_TRUE(mLog.Contains(c.mMessage)) << mLog.All();
        EXPECT_EQ(mapping.GetMappingFamilies().size(), c.mFamilies);
        // A wrong count above does not end the case, so front() is guarded against an empty list.
        if (at != std::string::npos && !mapping.GetMappingFamilies().empty()) {
            EXPECT_EQ(mapping.GetMappingFamilies().front().mName, "Kept");
        }
    }
}

TEST_F(MappingFile, OversizedFileIsRefusedUnread)
{
    std::string text = "<rootnode><param name=\"P\" dest_slot=\"current\"><dest name=\"A\"/></param>";
    // Pads with spaces to one byte over the limit before the root is closed. The XML stays well
    // formed and its param is valid, so size is the only ground for refusal, and the empty family
    // list shows that nothing was parsed.
    text.resize(ParamMappingMgr::kMaxMappingFileSize + 1, ' ');
    EXPECT_FALSE(Load(text + "</rootnode>"));
    EXPECT_TRUE(mLog.Contains(" Error on opening mapping XML file : " + MappingFilePath() + " (more than"))
        << mLog.All();
    EXPECT_TRUE(mMapping.GetMappingFamilies().empty());
}

// A slot without destinations fails the load without a record of its own.
TEST_F(MappingFile, EmptySlotFailsQuietly)
{
    EXPECT_FALSE(Load("<rootnode><param name=\"P\" dest_slot=\"current\"><slot id=\"1\"/></param></rootnode>"));
    EXPECT_FALSE(mLog.Contains("[XML]")) << mLog.All();
    ASSERT_EQ(mMapping.GetMappingFamilies().size(), 1u);
    // The family stays in the list after the failure, with its pages already sized for slot id 1:
    // 1 + 1 = 2.
    EXPECT_EQ(mMapping.GetMappingFamilies()[0].mPages.size(), 2u);
}
