/*
 * Loads fixture files and generated files through ContentLoader, then checks the result code, the
 * log text, the parameter tables and the processor list. Tables and processors live in
 * process-wide singletons, so they outlast the loader and the test that filled them. Id 0 is the
 * product, whose load also replaces the processor list; the instrument ids used here get tables of
 * their own. Result 0 means that this call read the file, and 3 that the read failed. As a path is
 * read once, a test that needs a second real read writes a file under another name.
 */
#include "ContentFixtures.h"
#include "NorvaneProcessor/ContentLoader.h"
#include "NorvaneProcessor/ProcessorDescriptors.h"
#include "Params/InstrumentParamDescProxy.h"
#include "Product/ProductHeader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using namespace Norvane::WrapperLib;
using PvTest::ContentParts;

namespace {

// The loader is gone when this returns, so whatever a later call still sees comes from the shared
// registry and tables.
int32_t LoadContent(const std::string& path, uint32_t instrumentId, const std::vector<std::string>& controllers = {},
                    const std::string& host = "")
{
    ContentLoader loader(instrumentId, controllers);
    return loader.Load(path, host);
}

// The pointer is dereferenced unchecked, so the id must have a table; 34, for one, has none. The
// reference shows the live table, whose content changes with the next successful load for that id.
InstrumentParamDesc& Table(uint32_t id)
{
    return *InstrumentParamDescArray::GetInstance().GetTable(id);
}

// Covers from up to but not including to, clipped at the end of the list. A list that is too short
// therefore gives a readable mismatch instead of a read past its end.
std::vector<std::string> Names(const std::vector<ParamDescriptor>& list, size_t from, size_t to)
{
    std::vector<std::string> names;
    for (size_t i = from; i < to && i < list.size(); ++i)
        names.push_back(list[i].mName);
    return names;
}

// The basic product fixture, read once for every test that inspects it.
class ProductContent : public ::testing::Test {
  protected:
    // Runs once before the first test of the suite. A load per test would not work, because a
    // second call with the same path no longer returns 0.
    static void SetUpTestSuite()
    {
        sResult = LoadContent(PvTest::FixturePath("product_basic.xml"), 0, {"Ctrl A", "Ctrl B"});
    }
    static int32_t sResult;
};
// Starts at a value that is not success, so the tests stop at their first assertion if the load
// has not run.
int32_t ProductContent::sResult = -1;

} // namespace

TEST_F(ProductContent, VersionProcessorsAndCounts)
{
    ASSERT_EQ(sResult, 0);
    const InstrumentParamDesc& table = Table(0);
    EXPECT_EQ(table.GetVersionMajor(), 1);
    EXPECT_EQ(table.GetVersionMinor(), 2);
    EXPECT_EQ(table.GetVersionBugfix(), 3);
    const auto& processors = ProcessorDescriptors::GetInstance().GetDescriptors();
    ASSERT_EQ(processors.size(), 2u);
    EXPECT_EQ(processors[0].mLibraryPath, "x64/mixerProcessor.so");
    EXPECT_TRUE(processors[0].mIsMain);
    EXPECT_EQ(processors[1].mLibraryPath, "Synth Zorv/synthProcessor.so");
    EXPECT_FALSE(processors[1].mIsMain);
    // 14 parameters come from the file, 17 are reserved ones, and 2080 are MIDI helpers: 130
    // controllers times 16 channels.
    EXPECT_EQ(table.GetVstParamCount(), 14u + 17u + 2080u);
    // The 51 entries the loader appends follow the 8 + 128 others, so they begin at index 136.
    EXPECT_EQ(table.GetInternalParamCount(), 8u + 128u + 51u);
}

TEST_F(ProductContent, BlockExpansionNamesAndIds)
{
    ASSERT_EQ(sResult, 0);
    const auto& vst = Table(0).GetVstDescriptors();
    // A block repeats its whole body before the next round starts. One Osc round has five
    // parameters, so Osc1_Level at 3 has its twin Osc2_Level at 8. Osc counts from 1 and the Env
    // block inside it from 0, which shows that the start number belongs to the block. The
    // fifteenth name is the first reserved parameter, right behind the file's 14.
    const std::vector<std::string> expected = {
        "Volume",          "Osc1_Wave",         "Osc1_Filter", "Osc1_Level", "Osc1_Env0Attack",
        "Osc1_Env1Attack", "Osc2_Wave",         "Osc2_Filter", "Osc2_Level", "Osc2_Env0Attack",
        "Osc2_Env1Attack", "VST3_CtrlModWheel", "Shape",       "Meter",      "VST_ProgramChange"};
    EXPECT_EQ(Names(vst, 0, 15), expected);
    int32_t id = -1;
    ASSERT_TRUE(Table(0).FindParamId("Osc2_Level", id));
    EXPECT_EQ(id, 8);
    // Three names are kept apart: Osc1_Wave identifies the parameter, this one is for display, and
    // OSC1_Wave goes to the processor. For Osc1_Level the processor name equals the parameter
    // name.
    EXPECT_EQ(vst[1].mDisplayName, "Oscillator1 Wave");
    EXPECT_EQ(vst[1].mProcessorParamName, "OSC1_Wave");
    EXPECT_EQ(vst[1].mProcessorIndex, 1);
    EXPECT_EQ(vst[4].mDisplayName, "Oscillator1 Env0 Attack");
    EXPECT_EQ(vst[3].mProcessorParamName, "Osc1_Level");
    // The single id counts repetitions from 0 although the names count from 1: Osc1_Level has 0
    // and Osc2_Level has 1.
    EXPECT_EQ(vst[3].mSingleId, 0);
    EXPECT_EQ(vst[8].mSingleId, 1);
    EXPECT_EQ(vst[8].MappingParamName(), "Map_2");
    EXPECT_TRUE(vst[8].mMappable);
    EXPECT_TRUE(vst[8].mMapAssignable);
    EXPECT_EQ(vst[8].mMappingCount, 3);
    EXPECT_EQ(vst[8].mMappedSlot, -1);

    const ParamDescriptor& volume = vst[0];
    EXPECT_EQ(volume.mDisplayName, "Master Volume");
    EXPECT_EQ(volume.mProcessorIndex, 0);
    EXPECT_EQ(volume.mUnitId, 3);
    EXPECT_EQ(volume.mUnitText, "dB");
    // Exact comparison works because 0.75 has an exact float form; a default such as 0.1 would
    // have to be compared with the float literal 0.1f.
    EXPECT_EQ(volume.mData.GetFloat(), 0.75f);
    EXPECT_EQ(volume.mResetValue, 0.75f);
    EXPECT_EQ(volume.mMapping.mMin, -70.0f);
    EXPECT_EQ(volume.mMapping.mMax, 6.0f);
    EXPECT_EQ(volume.mMapping.mPrecision, 1);
    EXPECT_EQ(volume.mMapping.mSecondPrecision, 1);
    EXPECT_EQ(vst[13].mVstFlags, kVstIsReadOnly);
    EXPECT_EQ(vst[11].mVstFlags, kVstNoFlags); // linked to the modulation wheel
    EXPECT_FALSE(vst[11].mMidiAssignable);
    int32_t index = -1;
    // The return value 0 reports success and the index comes back through the second argument.
    // Controller 1 is the MIDI modulation wheel, hence index 11, VST3_CtrlModWheel.
    EXPECT_EQ(Table(0).FindVstIndexForController(1, index), 0);
    EXPECT_EQ(index, 11);
}

TEST_F(ProductContent, DiscreteItemsAndDefaults)
{
    ASSERT_EQ(sResult, 0);
    const auto& vst = Table(0).GetVstDescriptors();
    const ParamDescriptor& wave = vst[1];
    EXPECT_TRUE(wave.mDiscrete);
    EXPECT_EQ(wave.mValueNames, (std::vector<std::string>{"Sine", "Saw", "Square"}));
    EXPECT_EQ(wave.mDiscreteProcessorValues, (std::vector<int32_t>{0, 1, 2}));
    // The start value and the reset value are independent: 0.0 and 0.5 here, whereas Volume has
    // 0.75 for both.
    EXPECT_EQ(wave.mData.GetFloat(), 0.0f);
    EXPECT_EQ(wave.mResetValue, 0.5f);

    const ParamDescriptor& filter = vst[2];
    EXPECT_EQ(filter.mValueNames, (std::vector<std::string>{"LP", "HP"}));
    // Processor values need not be item positions: the two items stand for 10 and 20, while those
    // of Osc1_Wave simply count from 0.
    EXPECT_EQ(filter.mDiscreteProcessorValues, (std::vector<int32_t>{10, 20}));
    // The item list of version 1 is stored beside the current one, not merged into it: it has
    // three texts, the current list two.
    ASSERT_EQ(filter.VersionedItemLists().size(), 1u);
    EXPECT_EQ(filter.VersionedItemLists()[0].mVersion, "1");
    EXPECT_EQ(filter.VersionedItemLists()[0].mTexts.size(), 3u);
    EXPECT_EQ(filter.mData.GetFloat(), 1.0f);

    const ParamDescriptor& shape = vst[12];
    EXPECT_EQ(shape.mValueNames, (std::vector<std::string>{"Ch1", "Ch2", "Ch3", "Off"}));
    // The values count on from 10 over the whole list, so Off, which follows the three numbered
    // names, gets 13.
    EXPECT_EQ(shape.mDiscreteProcessorValues, (std::vector<int32_t>{10, 11, 12, 13}));

    const auto& internal = Table(0).GetInternalDescriptors();
    // Entry 0 is All and the range 1 to 16 adds sixteen more, so the position of a name equals its
    // channel number and 16 sits at index 16.
    EXPECT_EQ(internal[3].mValueNames.size(), 17u);
    EXPECT_EQ(internal[3].mValueNames[16], "16");
    const ParamDescriptor& curve = internal[7];
    ASSERT_TRUE(curve.mData.IsData());
    ASSERT_EQ(curve.mData.GetDataSize(), 8u);
    float floats[2];
    // The value is a raw block of 8 bytes, two floats. Copying them out avoids reading floats
    // through a byte pointer, which may be badly aligned for them.
    std::memcpy(floats, curve.mData.Bytes(), 8);
    EXPECT_EQ(floats[0], 0.25f);
    EXPECT_EQ(floats[1], 0.25f);
    EXPECT_EQ(curve.mProcessorParamName, kDontTransmitToEngine);
    EXPECT_FALSE(curve.HasFlag(kFlagTransmittedToProcessor));
    // The flags are compared as a whole, so one flag too many fails just like one too few.
    EXPECT_EQ(internal[6].mFlags, kFlagTransmittedToProcessor | kFlagNotSetModified | kFlagIgnoreOnLoad);
    EXPECT_EQ(internal[6].mVstFlags, 0);
    EXPECT_FALSE(internal[6].mMidiAssignable);
}

TEST_F(ProductContent, ReservedAndHelperParameters)
{
    ASSERT_EQ(sResult, 0);
    const InstrumentParamDesc& table = Table(0);
    const auto& vst = table.GetVstDescriptors();
    const std::vector<std::string> reserved = {
        "VST_ProgramChange", "VST_PresetLoading",    "Select Preset Timeout",   "Browse Preset",
        "Validate Preset",   "Browse Filter",        "Validate Filter",         "Select Multi Filter",
        "Clear Filters",     "Active Filter Preset", "Active Filter Category",  "SendValuesToMIDIController",
        "Previous Preset",   "Next Preset",          "Select ManuvoMk2 Filter", "Oct Minus",
        "Oct Plus"};
    // The reserved block takes indices 14 to 30 in a fixed order. The checks below count from its
    // start: index 26 is 14 + 12, Previous Preset.
    EXPECT_EQ(Names(vst, 14, 31), reserved);
    const ParamDescriptor& programChange = vst[14];
    EXPECT_EQ(programChange.mVstFlags, kVstIsProgramChange | kVstIsList);
    // One name for each program number from 0 to 127, which makes 127 the last name and not 128.
    EXPECT_EQ(programChange.mValueNames.size(), 128u);
    EXPECT_EQ(programChange.mValueNames[127], "127");
    EXPECT_EQ(programChange.mFlags, kFlagIgnoreOnLoad);
    EXPECT_FALSE(programChange.mTransmitToEngine);
    EXPECT_EQ(vst[15].mResetValue, -1.0f);
    EXPECT_EQ(vst[15].mProcessorParamName, kDontTransmitToEngine);
    EXPECT_EQ(vst[16].mData.GetFloat(), 0.5f);
    EXPECT_EQ(vst[26].mData.GetFloat(), 0.0f);
    EXPECT_EQ(vst[26].mVstFlags, kVstIsReadOnly);
    EXPECT_EQ(vst[26].mDisplayName, "Previous Preset");

    // The helpers start right behind the reserved block: 14 + 17 = 31.
    ASSERT_EQ(table.GetFirstMIDICCHelperVstIndex(), 31u);
    EXPECT_EQ(vst[31].mName, "MIDI CC helper 0 [1]");
    EXPECT_EQ(vst.back().mName, "MIDI CC helper 129 [16]");
    // Channels are counted from 0 in the call and from 1 in the name, so channel 3 and controller
    // 7 give "helper 7 [4]".
    EXPECT_EQ(vst[MidiHelperIndex(31, 3, 7)].mName, "MIDI CC helper 7 [4]");
    EXPECT_EQ(vst.back().mVstFlags, kVstIsHidden);
    EXPECT_EQ(vst.back().mFlags, 0u);
    EXPECT_EQ(vst.back().mData.GetFloat(), -1.0f);

    const auto& internal = table.GetInternalDescriptors();
    // Index 136, the first internal entry that the loader appends itself. The offsets below are
    // relative to it: mapping entries up to 39, the controller list at 40, the browser folds from
    // 45 to 50.
    const size_t first = 8 + 128;
    EXPECT_EQ(internal[first].mName, "__Mapped__0");
    EXPECT_EQ(internal[first + 39].mName, "__HW_Mapped__19");
    EXPECT_TRUE(internal[first].mIsMappingParam);
    // Starts at 0 so that the -1 can come from nothing but the descriptor's bytes.
    int32_t minusOne = 0;
    std::memcpy(&minusOne, internal[first].mData.Bytes(), 4);
    EXPECT_EQ(minusOne, -1);
    const ParamDescriptor& controller = internal[first + 40];
    EXPECT_EQ(controller.mName, "MIDI Controller");
    // These are the names handed to the loader in SetUpTestSuite; they do not come from the
    // content file.
    EXPECT_EQ(controller.mValueNames, (std::vector<std::string>{"Ctrl A", "Ctrl B"}));
    EXPECT_EQ(controller.mVstFlags, kVstIsReadOnly);
    EXPECT_EQ(internal[first + 41].mData.GetDataSize(), 32u);
    EXPECT_EQ(internal[first + 44].mValueNames.size(), 10u);
    const std::vector<std::string> folds = {"BrowserFoldCharacteristics", "BrowserFoldTypes",
                                            "BrowserFoldPacks",           "BrowserFoldVariations",
                                            "BrowserFoldInstruments",     "BrowserFoldPlaylists"};
    EXPECT_EQ(Names(internal, first + 45, first + 51), folds);
    // In the order of the names above: types, packs and variations start at 1, the other three at
    // 0.
    const float foldValues[] = {0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(internal[first + 45 + i].mData.GetFloat(), foldValues[i]) << folds[i];
        EXPECT_EQ(internal[first + 45 + i].mFlags, kFlagSavedInPrefFile | kFlagNotSetModified);
    }
    // Nothing may follow the folds: 136 + 51 = 187 entries.
    EXPECT_EQ(internal.size(), first + 51);
}

TEST_F(ProductContent, GlobalIdsThroughTheProxy)
{
    ASSERT_EQ(sResult, 0);
    InstrumentParamDescProxy proxy;
    // The top bit of a global id selects the internal list and the rest is the position in it. So
    // 0x80000003 is internal entry 3, while plain 12 is entry 12 of the vst list.
    EXPECT_EQ(proxy.GetDescriptorFromId(0x80000003u).mName, "MIDI Channel");
    EXPECT_EQ(proxy.GetDescriptorFromId(12).mName, "Shape");
    EXPECT_EQ(proxy.GetFirstMIDICCHelperVstIndex(), 31u);
    EXPECT_EQ(proxy.GetVstParamCount(0), Table(0).GetVstParamCount());
}

TEST(ContentLoader, InstrumentFilesGetNoHelpersAndNoProcessors)
{
    // Instrument parameters name processors of the product's list.
    ProcessorDescriptors::GetInstance().Reset({{"x64/mixer.so", "Mixer", 0, true}, {"s/synth.so", "Synth", 1, false}});
    // Taken before the load, as the instrument file has to leave the product's processor list as
    // it is.
    const size_t processors = ProcessorDescriptors::GetInstance().GetCount();
    ASSERT_EQ(LoadContent(PvTest::FixturePath("instrument_basic.xml"), 5), 0);
    EXPECT_EQ(ProcessorDescriptors::GetInstance().GetCount(), processors);
    const InstrumentParamDesc& table = Table(5);
    EXPECT_EQ(table.GetVersionMajor(), 3);
    // Two parameters from the file plus the 17 reserved ones; the 2080 MIDI helpers are for the
    // product alone.
    EXPECT_EQ(table.GetVstParamCount(), 2u + 17u);
    // Index 1 is Synth in the list set up above, so an instrument's parameters are resolved
    // against the product's processors.
    EXPECT_EQ(table.GetVstDescriptors()[0].mProcessorIndex, 1);
    EXPECT_EQ(table.GetVstDescriptors().back().mName, "Oct Plus");
    // Six internals from the file and the 40 mapping entries come first. With no controller names
    // passed in, the list holds the single entry None instead of being empty.
    EXPECT_EQ(table.GetInternalDescriptors()[6 + 40].mValueNames, (std::vector<std::string>{"None"}));

    ASSERT_EQ(LoadContent(PvTest::FixturePath("Vestrin.xml"), 16), 0);
    const auto& vestrin = Table(16).GetVstDescriptors();
    // Behind the two parameters of the file, offsets 12 and 13 are the places where the product
    // table has Previous Preset and Next Preset. The places stay filled under other names, so the
    // reserved entries after them keep their offsets.
    EXPECT_EQ(vestrin[2 + 12].mName, "Unused");
    EXPECT_EQ(vestrin[2 + 13].mName, "Unused2");
    EXPECT_EQ(vestrin[2 + 13].mDisplayName, "Unused2");
}

TEST(ContentLoader, TwoThreadsParseOnce)
{
    ContentParts parts;
    parts.mVst = PvTest::Param("A") + PvTest::Param("B");
    const std::string path = PvTest::WriteContent("race", parts);
    // -1 is not an expected result, so a thread that stored nothing is noticed. The threads write
    // to different elements and need no lock; the values are read after both joins.
    int32_t results[2] = {-1, -1};
    std::thread a([&] { results[0] = LoadContent(path, 7); });
    std::thread b([&] { results[1] = LoadContent(path, 7); });
    a.join();
    b.join();
    // A smallest result of 0 and a largest of at least 1 mean that exactly one thread did the
    // read.
    EXPECT_EQ(std::min(results[0], results[1]), 0);
    EXPECT_GE(std::max(results[0], results[1]), 1);
    // The other thread may get 1 or 2, depending on when it arrives, but not 3, which would be a
    // failure.
    EXPECT_LE(std::max(results[0], results[1]), 2);
    EXPECT_EQ(Table(7).GetVstParamCount(), 2u + 17u);
}

// The registry is keyed by path, the table by instrument: two instances that
// name one file in two forms share one read, and the table is not rebuilt
// under the first instance. Another file for the same instrument still reads.
TEST(ContentLoader, SecondPathToTheSameFileKeepsTheTable)
{
    ContentParts parts;
    parts.mVst = PvTest::Param("A") + PvTest::Param("B");
    const std::string path = PvTest::WriteContent("twopaths", parts);
    const auto slash = path.find_last_of('/');
    ASSERT_NE(slash, std::string::npos);
    // Turns "dir/twopaths.xml" into "dir/./twopaths.xml": another string for the same file, so
    // comparing the texts of the paths would not be enough.
    const std::string samePath = path.substr(0, slash) + "/./" + path.substr(slash + 1);

    ASSERT_EQ(LoadContent(path, 18), 0);
    const uint64_t serial = Table(18).GetSerial();
    // The address is kept for comparison as well as the serial. A rebuilt list could move its
    // elements, and whoever holds a descriptor pointer from the first load would be left with a
    // dangling one.
    const ParamDescriptor* first = &Table(18).GetVstDescriptors()[0];
    EXPECT_EQ(LoadContent(samePath, 18), Norvane::MultiThreadLoader::kAlreadyLoaded);
    EXPECT_EQ(Table(18).GetSerial(), serial);
    EXPECT_EQ(&Table(18).GetVstDescriptors()[0], first);

    parts.mVst = PvTest::Param("A") + PvTest::Param("B") + PvTest::Param("C");
    ASSERT_EQ(LoadContent(PvTest::WriteContent("twopaths_other", parts), 18), 0);
    // The third parameter proves that the other file was read: 3 + 17 = 20 entries in place of 19.
    EXPECT_EQ(Table(18).GetVstParamCount(), 3u + 17u);
}

TEST(ContentLoader, MandatoryParametersAndKeyboardRuns)
{
    struct Case {
        const char* mName;
        std::string mInternal;
        const char* mMessage;
    };
    std::string lowerCase = PvTest::MandatoryInternals();
    // If the searched text is not in the fixture, find returns npos and replace throws
    // std::out_of_range. A change to the fixture thus shows up here at once instead of leaving the
    // case without its error. The same goes for the edits below.
    lowerCase.replace(lowerCase.find("MIDI Channel"), 12, "MIDI channel");
    std::string firstFive = PvTest::MandatoryInternals();
    // Cuts off the last parameter, CPU. The first appended entry, __Mapped__0, then moves up to
    // position 5, which is why the expected message names it.
    firstFive.erase(firstFive.rfind("<param"));
    std::string sixteen = PvTest::MandatoryInternals();
    // All plus 1 to 15 makes 16 entries, one short of the 17 required.
    sixteen.replace(sixteen.find("to=\"16\""), 7, "to=\"15\"");
    std::string notTransmitted = PvTest::MandatoryInternals();
    // The search from the end hits the CPU entry, the last of the six; 45 is the length of the
    // replaced attribute.
    notTransmitted.replace(notTransmitted.rfind("processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\""), 45,
                           "transmittedtoprocessor=\"0\"");
    std::string size20 = PvTest::MandatoryInternals();
    size20.replace(size20.find("datasize=\"24\""), 13, "datasize=\"20\"");
    // One note short of the 128 that a keyboard block needs.
    const std::string keyboard127 =
        PvTest::MandatoryInternals() +
        std::string(
            R"(<block name="KeyboardNote" nbblock="127"><param name="" processor_instance="Mixer" processor_paramname="DONT_TRANSMIT_TO_ENGINE"/></block>)");
    // The ids in the messages are global ids printed as signed numbers: -2147483645 is 0x80000003,
    // internal position 3, and -2147483643 is position 5. The texts are compared as logged, so
    // their spelling has to match the loader's.
    const Case cases[] = {
        {"lowercase", lowerCase,
         "[XML] Internal Params Mandatory (-2147483645) shoud be MIDI Channel but is MIDI channel"},
        {"fivefirst", firstFive, "[XML] Internal Params Mandatory (-2147483643) shoud be CPU but is __Mapped__0"},
        {"sixteen", sixteen,
         "[XML] Internal Params Mandatory kMidiChannel support only a list of 17 channel [All, 1, ..., 16]"},
        {"cpu", notTransmitted,
         "[XML] Internal Params Mandatory kCPU shoud be transmitted to the processor : add attribute "
         "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\""},
        {"size20", size20,
         "[XML] Internal Params Mandatory kParamIdMidiAssignmentChanged should have a datasize of 24"},
        {"keyboard", keyboard127,
         "[XML] One parameter KeyboardNote is defined - 128 need to be defined to handle the keyboard gui "
         "automatically"},
    };
    for (const Case& c : cases) {
        PvTest::LogCapture log;
        ContentParts parts;
        parts.mInternal = c.mInternal;
        const std::string path = PvTest::WriteContent(std::string("mandatory_") + c.mName, parts);
        EXPECT_EQ(LoadContent(path, 9), 3) << c.mName;
        EXPECT_TRUE(log.Contains(c.mMessage)) << c.mName << "\n" << log.All();
        // No load for instrument 9 succeeds in these tests, so the state before the failed read is
        // an empty table.
        EXPECT_EQ(Table(9).GetVstParamCount(), 0u) << c.mName; // rolled back
    }
}

// Every configuration error ends the read with result 3 and the message in the
// error line; what the failed read had added is gone.
TEST(ContentLoader, ConfigurationErrors)
{
    using PvTest::Param;
    // Expands to B1_P and B2_P; the two singleid cases expect the first of these in their
    // messages.
    const std::string block2x1 = R"(<block name="B" nbblock="2">)" + Param("P") + "</block>";
    struct Case {
        const char* mName;
        ContentParts mParts;
        std::string mMessage;
    };
    // Applies one change to a fresh default set and returns it by value, so that a case differs
    // from a valid file in its own parts and nothing carries over to the next.
    auto with = [](auto change) {
        ContentParts parts;
        change(parts);
        return parts;
    };
    // An empty message means that just the start of the error line, up to the path, is compared.
    // The text for major128 also contains the place in the source where the error is raised, so it
    // has to follow when the loader's source shifts.
    const Case cases[] = {
        {"norootnode", with([](ContentParts& p) {
             // The head closes rootnode early and the tail leaves x open, so the frame's own
             // closing rootnode tag matches nothing and the document is malformed.
             p.mRootAttributes = "version=\"1.0.0\"";
             p.mHead = "</rootnode><other>";
             p.mTail = "</other><x>";
         }),
         ""},
        {"major128", with([](ContentParts& p) { p.mRootAttributes = R"(version="128.0.0")"; }),
         "Version major should be inferior to 127(Norvane::WrapperLib::ContentLoader::ReadContent::Line 255)"},
        {"bugfix300", with([](ContentParts& p) { p.mRootAttributes = R"(version="1.0.300")"; }),
         "Version bugfix should be inferior to 127"},
        {"minorneg", with([](ContentParts& p) { p.mRootAttributes = R"(version="1.-2.0")"; }),
         "Version minor should not be negative"},
        {"onedot", with([](ContentParts& p) { p.mRootAttributes = R"(version="1.2")"; }), "Version without 2 . : 1.2"},
        {"noversion", with([](ContentParts& p) { p.mRootAttributes = ""; }),
         "Attribute (version) required not defined"},
        {"letters", with([](ContentParts& p) { p.mRootAttributes = R"(version="a.b.c")"; }), "stoi"},
        {"nolibpath64",
         with([](ContentParts& p) { p.mHead = R"(<processor instance="Mixer" libname="m" libpath="x"/>)"; }),
         "Attribute (libpath64) required not defined"},
        {"dupprocessor", with([](ContentParts& p) {
             // The instance name alone makes the duplicate; the library name and path of the
             // second entry differ from the first.
             p.mHead += R"(<processor instance="Mixer" libname="m2" libpath="x" libpath64="y"/>)";
         }),
         "Duplicate processor name Mixer"},
        {"badismain", with([](ContentParts& p) {
             p.mHead = R"(<processor instance="Mixer" libname="m" libpath="x" libpath64="y" is_main="yes"/>)";
         }),
         "Invalid argument for attribute is_main in node Mixer: required 0 or 1 instead of : yes"},
        {"duplist", with([](ContentParts& p) {
             p.mHead +=
                 R"(<item_list name="L"><item text="a"/></item_list><item_list name="L"><item text="b"/></item_list>)";
         }),
         "Duplicated Item List name L"},
        {"novst", with([](ContentParts& p) { p.mHead += "</rootnode><rootnode version=\"1.0.0\">"; }), ""},
        {"twovst", with([](ContentParts& p) { p.mTail = "<vst/>"; }), "Only one vst node is allowed"},
        {"twointernal", with([](ContentParts& p) { p.mTail = "<internal/>"; }), "Only one internal node is allowed"},
        {"dupname", with([](ContentParts& p) { p.mVst = Param("A") + Param("A"); }), "A: duplicate parameter name."},
        {"vstinternalname", with([](ContentParts& p) { p.mVst = Param("CPU"); }), "CPU: duplicate parameter name."},
        {"reservedname", with([](ContentParts& p) { p.mInternal += Param("ShowLegacy"); }),
         "ShowLegacy: duplicate parameter name."},
        {"automatableorder",
         with([](ContentParts& p) { p.mVst = Param("A") + Param("B", "automatable=\"0\"") + Param("C"); }),
         "Parameter C can't be automatable because the previous parameter  is non automatable."},
        {"nonbblock", with([](ContentParts& p) { p.mVst = R"(<block name="B">)" + Param("P") + "</block>"; }),
         "Attribute (nbblock) required not defined"},
        {"negativenbblock",
         with([](ContentParts& p) { p.mVst = R"(<block name="B" nbblock="-2">)" + Param("P") + "</block>"; }),
         "Block B: nbblock should not be negative: -2"},
        {"hugenbblock", with([](ContentParts& p) {
             // Nested counts multiply: 100000 times 100000 is 10000000000, more than 32 bits hold,
             // and the inner block is the one reported. The next case stays below the block limit
             // of 60000 with its 58000 but exceeds the table's share: 60000 - 17 reserved - 2080
             // helpers = 57903.
             p.mVst = R"(<block name="B" nbblock="100000"><block name="C" nbblock="100000">)" + Param("P") +
                      "</block></block>";
         }),
         "Block C expands to more than 60000 parameters"},
        {"toomanyvst",
         with([](ContentParts& p) { p.mVst = R"(<block name="B" nbblock="58000">)" + Param("P") + "</block>"; }),
         "Too many parameters in vst: 58000 declared, at most 57903"},
        {"firstblockneg", with([](ContentParts& p) {
             // std::stoul itself accepts a minus sign and wraps the value, so the refusal of -1
             // depends on a check beyond that call.
             p.mVst = R"(<block name="B" nbblock="2" firstblock="-1">)" + Param("P") + "</block>";
         }),
         "stoul"},
        {"firstblockhuge", with([](ContentParts& p) {
             // This is the largest 32-bit unsigned number. Counting one repetition further in 32
             // bits would wrap to 0, so the start value has a range of its own.
             p.mVst = R"(<block name="B" nbblock="2" firstblock="4294967295">)" + Param("P") + "</block>";
         }),
         "Block B: firstblock out of range (0 to 60000): 4294967295"},
        {"othernode", with([](ContentParts& p) { p.mVst = "<group/>"; }), "Node not enabled group under parent vst"},
        {"dupid", with([](ContentParts& p) { p.mVst = Param("A", "paramid=\"0\"") + Param("B", "paramid=\"0\""); }),
         "Duplicate param id 0 in B"},
        {"missingid", with([](ContentParts& p) { p.mVst = Param("A") + Param("B", "paramid=\"2\""); }),
         "Missing param id 1 (B has id 2)"},
        {"blockid", with([](ContentParts& p) {
             // A takes id 0 and the block asks for 5, which leaves 1 to 4 open; the first gap is
             // the one reported.
             p.mVst = Param("A") + R"(<block name="B" nbblock="1" paramid="5">)" + Param("P") + "</block>";
         }),
         "Missing param id 1 (Block B has id 5)"},
        {"emptyidx", with([&block2x1](ContentParts& p) {
             p.mVst = block2x1;
             // The first "/>" ends the tag of P, so the attribute goes into the parameter inside
             // the block. Between "IDX_" and "_x" there is no block name.
             p.mVst.replace(p.mVst.find("/>"), 2, " singleid=\"IDX__x\"/>");
         }),
         "Empty block name in 'IDX__x' for parameter B1_P"},
        {"unknownidx", with([&block2x1](ContentParts& p) {
             // Here the name is well formed, but the only block around the parameter is B, not Q.
             p.mVst = block2x1;
             p.mVst.replace(p.mVst.find("/>"), 2, " singleid=\"IDX_Q\"/>");
         }),
         "Couldn't find idx in block Q for parameter B1_P"},
        {"unknownlist", with([](ContentParts& p) {
             p.mVst =
                 R"(<param name="L" processor_instance="Mixer" processor_paramname="L"><item_list name="Nope"/></param>)";
         }),
         "Item List Nope not existing"},
        {"defaultitem", with([](ContentParts& p) {
             // Items count from 0, so three items allow 0 to 2 and 3 is the first value outside.
             // The next case tests the other end with -1.
             p.mVst =
                 R"(<param name="L" processor_instance="Mixer" processor_paramname="L" default_item="3"><item text="a"/><item text="b"/><item text="c"/></param>)";
         }),
         "L: default_item 3 out of range (3 items)"},
        {"defaultitemneg", with([](ContentParts& p) {
             p.mVst =
                 R"(<param name="L" processor_instance="Mixer" processor_paramname="L" default_item="-1"><item text="a"/></param>)";
         }),
         "L: default_item -1 out of range (1 items)"},
        {"hugerange", with([](ContentParts& p) {
             // The range would make 2000000001 names, so it has to be refused from its two ends
             // before the list is built.
             p.mVst =
                 R"(<param name="L" processor_instance="Mixer" processor_paramname="L"><item from="0" to="2000000000"/></param>)";
         }),
         "L: item range 0 to 2000000000 has more than 65536 items"},
        {"negativedatasize", with([](ContentParts& p) {
             p.mInternal += R"(<param name="D" processor_instance="Mixer" transmittedtoprocessor="0" datasize="-8"/>)";
         }),
         "D: datasize out of range (0 to 1048576): -8"},
        {"hugedatasize", with([](ContentParts& p) {
             // In a signed 32-bit integer this would turn into -294967296. The message has to show
             // the number as written, so the value may not be narrowed before the check.
             p.mInternal +=
                 R"(<param name="D" processor_instance="Mixer" transmittedtoprocessor="0" datasize="4000000000"/>)";
         }),
         "D: datasize out of range (0 to 1048576): 4000000000"},
        {"unknownprocessor", with([](ContentParts& p) {
             p.mVst = R"(<param name="A" processor_instance="Nobody" processor_paramname="A"/>)";
         }),
         "Processor name not defined Nobody"},
    };
    InstrumentParamDesc& table = Table(0);
    for (const Case& c : cases) {
        // A product file read before, which every failed read must leave in place.
        ContentParts good;
        // Needs a file name per case: a path used before would not be read again, and the load
        // would not return 0.
        good.mVst = Param("Kept");
        ASSERT_EQ(LoadContent(PvTest::WriteContent(std::string("before_") + c.mName, good), 0), 0) << c.mName;
        ASSERT_EQ(table.GetVstParamCount(), 1u + 17u + 2080u);

        PvTest::LogCapture log;
        const std::string path = PvTest::WriteContent(std::string("error_") + c.mName, c.mParts);
        EXPECT_EQ(LoadContent(path, 0), 3) << c.mName;
        const std::string expected =
            "[XML] Error on parse file " + path + " : " + (c.mMessage.empty() ? std::string() : c.mMessage);
        EXPECT_TRUE(log.Contains(expected)) << c.mName << "\nexpected: " << expected << "\n" << log.All();
        // The table holds the entries of the good file again, not an empty list: Kept, 17 reserved
        // and 2080 helpers.
        EXPECT_EQ(table.GetVstParamCount(), 1u + 17u + 2080u) << c.mName;
        EXPECT_EQ(table.GetVstDescriptors()[0].mName, "Kept") << c.mName;
        // The one processor is Mixer from the good file, including in cases whose failing file
        // declares its own processor entries.
        ASSERT_EQ(ProcessorDescriptors::GetInstance().GetCount(), 1u) << c.mName;
        EXPECT_EQ(LoadContent(path, 0), 3) << c.mName; // not retried, still failed
    }
}

TEST(ContentLoader, MissingFilesEmptyPathAndUnknownInstrument)
{
    PvTest::LogCapture log;
    // A file that does not exist gives the same error as a document without a rootnode.
    const std::string missing = PvTest::ScratchFolder() + "/content/none.xml";
    EXPECT_EQ(LoadContent(missing, 11), 3);
    EXPECT_TRUE(log.Contains("[XML] Error on parse file " + missing + " : Node (rootnode) required not defined "));
    EXPECT_EQ(LoadContent("", 11), 3);

    ContentParts parts;
    // The content is valid, so the failure can come from the instrument id alone.
    const std::string path = PvTest::WriteContent("unknown_instrument", parts);
    EXPECT_EQ(LoadContent(path, 34), 3);
    EXPECT_TRUE(log.Contains("[XML] No parameter table for instrument id 34"));

    // The vst and rootnode tags stay open. What follows the path is the parser's own wording, so
    // it is not compared.
    const std::string broken = PvTest::WriteFile("content/broken.xml", "<rootnode version=\"1.0.0\"><vst>");
    EXPECT_EQ(LoadContent(broken, 11), 3);
    EXPECT_TRUE(log.Contains("[XML] Error on parse file " + broken + " : "));
}

TEST(ContentLoader, VersionLimitsAndProcessorChoice)
{
    ContentParts parts;
    // 127 is the highest major version accepted; the configuration cases show 128 being refused.
    parts.mRootAttributes = R"(version="127.0.0")";
    ASSERT_EQ(LoadContent(PvTest::WriteContent("version127", parts), 12), 0);
    EXPECT_EQ(Table(12).GetVersionMajor(), 127);

    // Two processors without is_main: neither is main.
    parts.mHead = R"(<processor instance="Mixer" libname="mixer" libpath="x" libpath64="x64"/>)"
                  R"(<processor instance="Other" libname="other" libpath="x" libpath64="y\z"/>)";
    parts.mRootAttributes = R"(version="1.0.0")";
    ASSERT_EQ(LoadContent(PvTest::WriteContent("twoprocessors", parts), 0), 0);
    const auto& processors = ProcessorDescriptors::GetInstance().GetDescriptors();
    ASSERT_EQ(processors.size(), 2u);
    EXPECT_FALSE(processors[0].mIsMain);
    EXPECT_FALSE(processors[1].mIsMain);
    // The path is put together from libpath64, libname and ".so", with backslashes turned into
    // slashes: "y\z" and "other" give "y/z/other.so".
    EXPECT_EQ(processors[1].mLibraryPath, "y/z/other.so");

    parts.mHead = R"(<processor instance="Mixer" libname="mixer" libpath="x" libpath64="x64"/>)";
    ASSERT_EQ(LoadContent(PvTest::WriteContent("oneprocessor", parts), 0), 0);
    // A single processor becomes the main one even without is_main.
    EXPECT_TRUE(ProcessorDescriptors::GetInstance().GetDescriptors()[0].mIsMain);
}

// The product's own file must declare every VST3 controller parameter with its
// two slot variants once it carries a generated version.
TEST(ContentLoader, StrictControllerLinksInTheProductFile)
{
    ContentParts parts;
    // The second attribute is what switches the strict check on; other product files here have an
    // empty vst node too and load without it.
    parts.mRootAttributes = R"(version="1.0.0" instrument_version_generated="1.0.0")";
    PvTest::LogCapture log;
    const std::string path = PvTest::WriteContent("strict_missing", parts);
    // The vst node is empty, so the first controller parameter looked for, VST3_PitchBend, already
    // ends the read.
    EXPECT_EQ(LoadContent(path, 0), 3);
    EXPECT_TRUE(log.Contains(" : The parameter VST3_PitchBend has not been found. All VST3 should be defined in "
                             "Polyvault.(Norvane::WrapperLib::InstrumentParamDesc::LinkParamToSteinbergId::Line 243)"));
    // The same file as an instrument's is not checked.
    EXPECT_EQ(LoadContent(PvTest::WriteContent("strict_instrument", parts), 13), 0);
}
