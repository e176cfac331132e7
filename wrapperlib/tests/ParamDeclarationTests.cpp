/*
 * Feeds single param elements, written as XML text, to ContentLoader::ReadParamAttributes and
 * checks the ParamDescriptor it returns or the text of the exception it throws. The fixture
 * registers one processor named P; its helpers build an element around an attribute string, parse
 * it and hand the first node to the loader, so most tests are tables of attribute text against
 * expected fields. The processor list is shared by the whole process and is therefore saved and
 * put back around each test. The last test needs no fixture: it checks how ResolveBlockIndex
 * replaces IDX_ tokens with numbers taken from a full parameter name.
 */
#include "CException.h"
#include "NorvaneProcessor/ContentLoader.h"
#include "NorvaneProcessor/ProcessorDescriptors.h"
#include "Product/ProductHeader.h"
#include "Samples/AudioSample.h"
#include "Samples/FilePathIndexer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace Norvane::WrapperLib;

namespace {

// Reads one param element, given as text, the way the section reader does.
class ParamReader : public ::testing::Test {
  protected:
    // The processor list lives in a singleton that outlasts the test. It has to be saved before
    // Reset replaces it, or TearDown would put back the test list and later tests in the same
    // process would see only P.
    void SetUp() override
    {
        mSaved = ProcessorDescriptors::GetInstance().GetDescriptors();
        // P is the only entry, so a param that names it gets processor index 0, and any other
        // name, such as Q in ConfigurationErrors, is unknown.
        ProcessorDescriptors::GetInstance().Reset({{"x/p.so", "P", 0, true}});
    }
    void TearDown() override { ProcessorDescriptors::GetInstance().Reset(mSaved); }

    // The defaults describe a VST param outside any block: no host name, no prefixes, and an
    // underscore as the joint should a prefix be set.
    struct Options {
        bool mVst = true;
        std::string mHost;
        std::string mNamePrefix, mDisplayPrefix, mEnginePrefix;
        bool mUnderscore = true;
        bool mNoEnginePrefix = false;
    };

    // rapidxml parses in place: it writes into the text and its nodes point into it. The text
    // therefore goes into a member that lives as long as the nodes, and the nodes of the previous
    // call are cleared because the assignment has already overwritten the text they pointed to.
    ParamDescriptor Read(const std::string& xml, const Options& options)
    {
        mText = xml;
        mDocument.clear();
        mDocument.parse<rapidxml::parse_default>(&mText[0]);
        return ContentLoader::ReadParamAttributes(mDocument.first_node(), mItemLists, options.mVst, options.mHost,
                                                  options.mNamePrefix, options.mDisplayPrefix, options.mEnginePrefix,
                                                  options.mUnderscore, options.mNoEnginePrefix);
    }
    // The attribute text lands in the start tag after a fixed name and processor_instance, so it
    // must not bring its own. A test that needs another name or processor has to write the whole
    // element and call the overload above.
    ParamDescriptor Read(const std::string& attributes, bool vst = true, const std::string& children = "")
    {
        Options options;
        options.mVst = vst;
        return Read("<param name=\"N\" processor_instance=\"P\" " + attributes + ">" + children + "</param>", options);
    }
    // Catching std::exception takes in errors from the standard library as well as the loader's
    // own. The fallback text matches none of the expected messages, so a row that wrongly succeeds
    // shows up as a mismatch.
    std::string ErrorOf(const std::string& attributes, bool vst = true, const std::string& children = "")
    {
        try {
            Read(attributes, vst, children);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(no error)";
    }

    // Declared before mDocument and so destroyed after it, since the nodes point into this buffer.
    std::string mText;
    rapidxml::xml_document<char> mDocument;
    ItemLists mItemLists;
    std::vector<ProcessorDescriptor> mSaved;
};

// Both constants end in a space so that more attributes can be appended directly. One of them has
// to be present in nearly every element, because processor_paramname is mandatory.
const char* const kSame = "processor_paramname=\"SAME_AS_VST_NAME\" ";
const char* const kDont = "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" ";

} // namespace

TEST_F(ParamReader, PlainParameterDefaults)
{
    const ParamDescriptor d = Read(kSame);
    EXPECT_EQ(d.mName, "N");
    EXPECT_EQ(d.mDisplayName, "N");
    EXPECT_EQ(d.mProcessorParamName, "N");
    EXPECT_TRUE(d.mTransmitToEngine);
    EXPECT_EQ(d.mData.GetFloat(), 0.5f);
    EXPECT_EQ(d.mResetValue, 0.5f);
    EXPECT_EQ(d.mVstFlags, 1);
    // Unit id 9 with an empty text is the state without a unit; unit="noUnit" leads to the same
    // pair in DataDefaultsAndFlags.
    EXPECT_EQ(d.mUnitId, 9);
    EXPECT_EQ(d.mUnitText, "");
    EXPECT_EQ(d.mMapping.mMin, 0.0f);
    EXPECT_EQ(d.mMapping.mMax, 1.0f);
    // -1 means that no precision was given. It is also accepted as an explicit value, while -5 is
    // raised to 0.
    EXPECT_EQ(d.mMapping.mPrecision, -1);
    EXPECT_EQ(d.mMapping.mSecondPrecision, -1);
    EXPECT_EQ(d.mFlags, kFlagSavedInState | kFlagSavedInPreset | kFlagTransmittedToProcessor);
    EXPECT_EQ(d.mProcessorIndex, 0);
    EXPECT_TRUE(d.mMidiAssignable);

    // The same element read as an internal param loses MIDI assignment and has no VST flags.
    const ParamDescriptor internal = Read(kSame, false);
    EXPECT_FALSE(internal.mMidiAssignable);
    EXPECT_EQ(internal.mVstFlags, 0);
}

// The name prefix goes into mName in every row. The engine name takes the engine prefix if there
// is one and the name prefix otherwise, unless mNoEnginePrefix drops it: Wave in block Osc1
// becomes Osc1_Wave, OSC1_Wave or plain Wave. An empty processor_paramname gives the prefix alone,
// without a trailing underscore.
TEST_F(ParamReader, EngineNamesWithPrefixes)
{
    struct Case {
        std::string mAttributes;
        Options mOptions;
        std::string mEngineName;
        bool mTransmit;
        // Expected state of kFlagTransmittedToProcessor, kept apart from mTransmit because the two
        // can differ. DONT_TRANSMIT_TO_ENGINE clears mTransmitToEngine but leaves the flag set,
        // whereas transmittedtoprocessor="0" clears both and also replaces the engine name Wave.
        bool mBit3;
    };
    Options inBlock;
    inBlock.mNamePrefix = "Osc1";
    Options suppressed = inBlock;
    suppressed.mNoEnginePrefix = true;
    Options engine = inBlock;
    engine.mEnginePrefix = "OSC1";
    const Case cases[] = {
        {"processor_paramname=\"Wave\"", inBlock, "Osc1_Wave", true, true},
        {"processor_paramname=\"\"", inBlock, "Osc1", true, true},
        {"processor_paramname=\"Wave\"", suppressed, "Wave", true, true},
        {"processor_paramname=\"Wave\"", engine, "OSC1_Wave", true, true},
        {"transmittedtoprocessor=\"0\" processor_paramname=\"Wave\"", inBlock, "DONT_TRANSMIT_TO_ENGINE", false, false},
        {kDont, inBlock, "DONT_TRANSMIT_TO_ENGINE", false, true},
    };
    for (const Case& c : cases) {
        const ParamDescriptor d =
            Read("<param name=\"Wave\" processor_instance=\"P\" " + c.mAttributes + "/>", c.mOptions);
        EXPECT_EQ(d.mName, "Osc1_Wave");
        EXPECT_EQ(d.mProcessorParamName, c.mEngineName) << c.mAttributes;
        EXPECT_EQ(d.mTransmitToEngine, c.mTransmit) << c.mAttributes;
        EXPECT_EQ(d.HasFlag(kFlagTransmittedToProcessor), c.mBit3) << c.mAttributes;
    }
    // Only the name joint follows mUnderscore: Osc1 and P give Osc1P, while the display prefix is
    // still set off by a space, as in "Osc1 Pitch".
    Options noUnderscore = inBlock;
    noUnderscore.mUnderscore = false;
    noUnderscore.mDisplayPrefix = "Osc1";
    const ParamDescriptor joined =
        Read(R"(<param name="P" display_name="Pitch" processor_instance="P" processor_paramname="SAME_AS_VST_NAME"/>)",
             noUnderscore);
    EXPECT_EQ(joined.mName, "Osc1P");
    EXPECT_EQ(joined.mDisplayName, "Osc1 Pitch");
}

TEST_F(ParamReader, DataDefaultsAndFlags)
{
    // A single datainitval is repeated over the whole block: 8 bytes are two floats, both 0.25.
    // The param is read as internal because VST params may not have a datasize.
    ParamDescriptor d = Read(std::string(kDont) + "datasize=\"8\" datainitval=\"0.25\"", false);
    ASSERT_EQ(d.mData.GetDataSize(), 8u);
    float f[2];
    std::memcpy(f, d.mData.Bytes(), 8);
    EXPECT_EQ(f[0], 0.25f);
    EXPECT_EQ(f[1], 0.25f);
    // With several values the count has to equal datasize / 4, here 12 / 4 = 3, and each value
    // goes to its own place.
    d = Read(std::string(kDont) + "datasize=\"12\" datainitval=\"1 0 0.5\"", false);
    ASSERT_EQ(d.mData.GetDataSize(), 12u);
    float three[3];
    std::memcpy(three, d.mData.Bytes(), 12);
    EXPECT_EQ(three[0], 1.0f);
    EXPECT_EQ(three[1], 0.0f);
    EXPECT_EQ(three[2], 0.5f);
    // Without datainitval the block is zeroed; the last byte is checked to show that the filling
    // reaches the end.
    d = Read(std::string(kDont) + "datasize=\"8\"", false);
    EXPECT_EQ(d.mData.GetDataSize(), 8u);
    EXPECT_EQ(d.mData.Bytes()[7], 0);
    // defaultvalnorm wins over datasize: the value ends up as a float and not as an 8-byte block.
    d = Read(std::string(kDont) + "datasize=\"8\" defaultvalnorm=\"0.3\"", false);
    EXPECT_TRUE(d.mData.IsFloat());
    EXPECT_EQ(d.mData.GetFloat(), 0.3f);
    // A size of zero is still a data value, so type and size have to be tested separately.
    d = Read(std::string(kDont) + "datasize=\"0\"", false);
    EXPECT_TRUE(d.mData.IsData());
    EXPECT_EQ(d.mData.GetDataSize(), 0u);

    // Compared with the defaults, the preset flag is gone, and kFlagNotSetModified has come in
    // along with the preference file flag.
    d = Read(std::string(kSame) + "savedinpreffile=\"1\" savedinstate=\"1\"");
    EXPECT_EQ(d.mFlags, kFlagSavedInState | kFlagSavedInPrefFile | kFlagTransmittedToProcessor | kFlagNotSetModified);
    d = Read(std::string(kSame) + "optimizesaveload=\"1\" hide-on-mono=\"1\" resetonload=\"1\"");
    EXPECT_TRUE(d.HasFlag(kFlagOptimizeSave) && d.HasFlag(kFlagOptimizeLoad) && d.HasFlag(kFlagHideOnMono) &&
                d.HasFlag(kFlagResetOnLoad));

    struct FlagCase {
        std::string mAttributes;
        std::string mHost;
        int32_t mFlags;
    };
    // bypass adds 0x10000 to the default 1, while midicc and isprogramchange="1" replace the
    // default. automatable="0" gives 2 or 0 depending on the host name. isprogramchange="0" is
    // accepted and keeps the default, unlike bypass="0", which ConfigurationErrors expects to be
    // refused.
    const FlagCase flags[] = {
        {"vstnoflag=\"1\"", "", 0},       {"bypass=\"1\"", "", 0x10001},
        {"automatable=\"0\"", "", 2},     {"automatable=\"0\"", "PreSonus VST3 Host", 0},
        {"midicc=\"2\"", "", 16},         {"isprogramchange=\"1\"", "", 0x8000},
        {"isprogramchange=\"0\"", "", 1},
    };
    for (const FlagCase& c : flags) {
        Options options;
        options.mHost = c.mHost;
        d = Read("<param name=\"N\" processor_instance=\"P\" " + std::string(kSame) + c.mAttributes + "/>", options);
        EXPECT_EQ(d.mVstFlags, c.mFlags) << c.mAttributes << " " << c.mHost;
    }

    // With no fine-tune precision given, mapping-precision serves for both, so the second one is 2
    // as well.
    d = Read(std::string(kSame) + "unit=\"ms\" mapping=\"Exp(8)\" mapping-min=\"1\" mapping-max=\"5000\" "
                                  "mapping-precision=\"2\"");
    EXPECT_EQ(d.mUnitId, 2);
    EXPECT_EQ(d.mUnitText, "ms");
    EXPECT_EQ(d.mMapping.mMax, 5000.0f);
    EXPECT_EQ(d.mMapping.mPrecision, 2);
    EXPECT_EQ(d.mMapping.mSecondPrecision, 2);
    EXPECT_EQ(d.mMapping.mCurve->GetName(), "Exp(8)");
    // A fine-tune precision on its own has no effect: without mapping-precision the second
    // precision stays at -1.
    d = Read(std::string(kSame) + "mapping-precision-finetune=\"3\"");
    EXPECT_EQ(d.mMapping.mSecondPrecision, -1);
    // Text after the leading digits of vstunitid is ignored, so 7abc is read as 7.
    d = Read(std::string(kSame) + "unit=\"noUnit\" stream=\"4\" enginelistener=\"1\" vstunitid=\"7abc\"");
    EXPECT_EQ(d.mUnitId, 9);
    EXPECT_EQ(d.mUnitText, "");
    EXPECT_TRUE(d.mHasStream);
    EXPECT_EQ(d.mStreamId, 4);
    EXPECT_TRUE(d.mEngineListener);
    EXPECT_EQ(d.mVstUnitId, 7);
}

TEST_F(ParamReader, DisplayPrecisionsAreHeldToWhatAFloatShows)
{
    struct Case {
        const char* precision;
        const char* fineTune; // null: absent
        int expected;
        int expectedFineTune;
    };
    // Precisions end at 15, even for text too large for an int such as 99999999999. A missing
    // fine-tune takes the limited main value. -1 stays -1 as the main precision, but a fine-tune
    // of -1 beside a main precision of -5 comes out as 0.
    const Case cases[] = {
        {"100000", nullptr, 15, 15}, {"309", "100000", 15, 15}, {"99999999999", nullptr, 15, 15},
        {"-5", "-1", 0, 0},          {"-1", "400", -1, 15},     {"3", "16", 3, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.precision);
        std::string attributes =
            std::string(kSame) + "mapping-min=\"0\" mapping-max=\"1000\" mapping-precision=\"" + c.precision + "\" ";
        if (c.fineTune)
            attributes += "mapping-precision-finetune=\"" + std::string(c.fineTune) + "\"";
        const ParamDescriptor d = Read(attributes);
        EXPECT_EQ(d.mMapping.mPrecision, c.expected);
        EXPECT_EQ(d.mMapping.mSecondPrecision, c.expectedFineTune);
        // Both precisions are put to use on one value from the 0 to 1000 range, to show that the
        // limits hold in the text and not only in the fields.
        for (const bool fine : {false, true}) {
            const std::string text = d.mMapping.FormatValue(d.mMapping.PositionToValue(0.3333f), fine);
            EXPECT_EQ(text.find("nan"), std::string::npos) << text;
            // Counts the digits after the point: for "333.3" the point is at 3 and the size is 5,
            // so 5 - 3 - 1 = 1. Text without a point has no decimals.
            const size_t point = text.find('.');
            EXPECT_LE(point == std::string::npos ? 0 : text.size() - point - 1, 15u) << text;
        }
    }
}

TEST_F(ParamReader, MappingRolesAndSpecialKinds)
{
    // Naming a mapping param does not make a param mappable, and without that the name M is not
    // kept.
    ParamDescriptor d = Read(std::string(kSame) + "mapping_param=\"M\" amount_param=\"A\"");
    EXPECT_FALSE(d.mMappable);
    EXPECT_TRUE(d.MappingParamName().empty());
    // A mapping param gets a 4-byte block without asking for a datasize, and its first byte is
    // 0xFF, not the zero that plain data starts with.
    d = Read(std::string(kDont) + "is_mapping_param=\"1\" notsetmodified=\"1\"", false);
    EXPECT_TRUE(d.mIsMappingParam);
    EXPECT_EQ(d.mData.GetDataSize(), 4u);
    EXPECT_EQ(d.mData.Bytes()[0], 0xFF);
    EXPECT_FALSE(d.HasFlag(kFlagSavedInState)); // notsetmodified comes later and clears it

    // The default data of a file indexer is a complete stored FilePathIndexer, so it can be
    // decoded straight from the bytes. An indexer that failed to decode also has id -1; the limit
    // of 4 taken from the attribute shows that this one was read.
    d = Read("transmittedtoprocessor=\"0\" is_file_indexer=\"1\" indexer_max_paths_count=\"4\"", false);
    EXPECT_TRUE(d.HasFlag(kFlagFileIndexer) && d.HasFlag(kFlagVariableSize));
    const FilePathIndexer indexer(d.mData.Bytes(), d.mData.GetDataSize());
    EXPECT_EQ(indexer.GetId(), -1);
    EXPECT_EQ(indexer.GetMaxPaths(), 4);

    // is_file_indexer="0" counts as absent and does not clash with the sample object. The 290
    // bytes are the length of a stored default AudioSample: 27 header, 2 preamble, 256 path and 5
    // for the three integers.
    d = Read(std::string(kDont) + "is_file_indexer=\"0\" is_audio_sample_object=\"1\"", false);
    EXPECT_TRUE(d.HasFlag(kFlagAudioSampleObject));
    EXPECT_EQ(d.mData.GetDataSize(), 290u);
    EXPECT_TRUE(DeserializeAudioSampleBytes(d.mData.Bytes(), d.mData.GetDataSize()) == AudioSample());

    d = Read(std::string(kSame) + "is_audio_sample_path=\"1\"", false);
    EXPECT_TRUE(d.HasFlag(kFlagAudioSamplePath));
    EXPECT_EQ(d.mData.GetDataSize(), 260u);
}

TEST_F(ParamReader, ConfigurationErrors)
{
    // Satisfies the mandatory attribute so that a row gets past the first check and reaches the
    // one it is about.
    const std::string paramName = "processor_paramname=\"x\" ";
    struct Case {
        std::string mAttributes;
        bool mVst;
        std::string mMessage;
    };
    // Loading stops at the first error, so a row also carries what the earlier checks ask for,
    // such as a datasize or the internal kind. Of the two datainitval rows, 10 bytes are not a
    // whole number of floats, and 12 bytes are three floats but only two values are given. The
    // "Useless parameters" rows show that writing out a VST flag's default is an error and not a
    // no-op.
    const Case cases[] = {
        {"", true,
         "Param N] A ProcessorParamName is mandatory, with one of the following choice: SAME_AS_VST_NAME, "
         "DONT_TRANSMIT_TO_ENGINE, engine param name"},
        {paramName + "datasize=\"4\"", true, "Param Data not allowed in vst params N"},
        {paramName + "datasize=\"4\" variablesize=\"1\"", false,
         "N: variablesize param MUST have transmittedtoprocessor=\"0\""},
        {paramName + "datasize=\"10\" datainitval=\"1\"", false,
         "N: When using datainitval, the datasize should be a multiple of 4"},
        {paramName + "datasize=\"12\" datainitval=\"1 0\"", false, "N: datainitval holds 2 values for 3 floats"},
        {paramName + "midiassignable=\"1\"", false, "An internal parameter cannot be midiassignable : N"},
        {paramName + "mappable=\"0\"", true, "Attribute (mapping_param) required not defined"},
        {paramName + "datasize=\"4\" is_mapping_param=\"1\" is_mapping_amount_param=\"1\"", false,
         "Param N can't have is_mapping_param and is_mapping_amount_param at the same time."},
        {paramName + "datasize=\"4\" is_mapping_param=\"1\" is_macro_name_param=\"1\"", false,
         "Param N can't have is_macro_name_param and is_mapping_param or is_mapping_amount_param at the same time."},
        {paramName + "is_macro_name_param=\"0\"", true,
         "Parameter with is_macro_name_param must be a data parameter. (requires attribute datasize)"},
        {paramName + "mapping-min=\"0\"", true, "Attribute (mapping-max) required not defined"},
        {paramName + "mapping=\"Nonsense(3)\" mapping-min=\"0\" mapping-max=\"1\"", true, "Nonsense"},
        {paramName + "isprogramchange=\"0\" bypass=\"1\"", true,
         "Attributes vstnoflag, bypass, automatable, midicc, and isprogramchange are exclusive."},
        {paramName + "bypass=\"1\"", false, "Internal parameter N can't have vst flags."},
        {paramName + "vstnoflag=\"0\"", true, "Useless parameters vstnoflag"},
        {paramName + "bypass=\"0\"", true, "Useless parameters bypass"},
        {paramName + "automatable=\"1\"", true, "Useless parameters CanAutomate"},
        {paramName + "midicc=\"0\"", true, "Useless parameters IsMidiCCHelper"},
        {paramName + "unit=\"Volt\"", true, "Unit not defined Volt for param N"},
        {paramName + "optimizesaveload=\"1\" optimizeload=\"1\"", true,
         "N: Can't have optimizeload if optimizesaveload is present."},
        {paramName + "ignoreonload=\"1\" optimizeload=\"1\"", true,
         "N: Can't have optimizeload and ignoreonload on a parameter."},
        {paramName + "is_file_indexer=\"1\"", false, "N: file indexer param MUST have transmittedtoprocessor=\"0\""},
        {"transmittedtoprocessor=\"0\" is_file_indexer=\"1\" indexer_max_paths_count=\"100000\"", false,
         "N: indexer_max_paths_count out of range (at most 4096)"},
        {paramName + "is_audio_sample_object=\"1\"", false,
         "N: audio sample object param MUST have processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\""},
        {paramName + "savedinstate=\"yes\"", true,
         "Invalid argument for attribute savedinstate in node N: required 0 or 1 instead of : yes"},
        {paramName + "singleid=\"abc\"", true, "stoi"},
        {"processor_instance=\"Q\"", true, "Processor name not defined Q"},
    };
    for (const Case& c : cases) {
        std::string attributes = c.mAttributes;
        std::string error;
        // The row for Q needs an element of its own, because the attribute overload of Read
        // already writes processor_instance="P".
        if (c.mAttributes.rfind("processor_instance", 0) == 0) {
            Options options;
            options.mVst = c.mVst;
            try {
                Read("<param name=\"N\" " + c.mAttributes + " processor_paramname=\"x\"/>", options);
                error = "(no error)";
            } catch (const std::exception& e) {
                error = e.what();
            }
        } else {
            error = ErrorOf(attributes, c.mVst);
        }
        // The expected text may stand anywhere in the error, since rows such as "Nonsense" and
        // "stoi" give only a fragment of it.
        EXPECT_EQ(error.rfind(c.mMessage, 0) == 0 || error.find(c.mMessage) != std::string::npos, true)
            << c.mAttributes << "\n  got: " << error << "\n  want: " << c.mMessage;
    }
}

TEST_F(ParamReader, DiscreteItems)
{
    struct Case {
        std::string mAttributes;
        std::string mItems;
        std::vector<std::string> mTexts;
        std::vector<int32_t> mValues;
        // Normalised default of the discrete param; -1 marks a row whose param must not become
        // discrete.
        float mDefault;
    };
    // Without processorvalue an item gets its position as value, and a from/to range may run
    // downwards while the values still count up. The default is the item index over the count less
    // one: item 1 of 3 gives 1 / 2 = 0.5, and a single item gives 0. Once the first item has a
    // processorvalue the later ones need it too, except under DONT_TRANSMIT_TO_ENGINE, where the
    // second item falls back to its position, 1.
    const Case cases[] = {
        {kSame, R"(<item text="a"/><item text="b"/><item text="c"/>)", {"a", "b", "c"}, {0, 1, 2}, 0.0f},
        {kSame,
         R"(<item text="a" processorvalue="10"/><item text="b" processorvalue="20"/>)",
         {"a", "b"},
         {10, 20},
         0.0f},
        {kSame, R"(<item text="a"/><item text="b" processorvalue="5"/>)", {"a", "b"}, {0, 5}, 0.0f},
        {kDont, R"(<item text="a" processorvalue="5"/><item text="b"/>)", {"a", "b"}, {5, 1}, 0.0f},
        {kSame, R"(<item text="a" processorvalue="3.0"/>)", {"a"}, {3}, 0.0f},
        {kSame, R"(<item text="Ch" from="3" to="1"/>)", {"Ch3", "Ch2", "Ch1"}, {0, 1, 2}, 0.0f},
        {std::string(kSame) + "default_item=\"1\"",
         R"(<item text="a"/><item text="b"/><item text="c"/>)",
         {"a", "b", "c"},
         {0, 1, 2},
         0.5f},
        {std::string(kSame) + "default_item=\"0\"", R"(<item text="a"/>)", {"a"}, {0}, 0.0f},
        {std::string(kSame) + "datasize=\"4\"", R"(<item text="a"/>)", {}, {}, -1.0f},
    };
    for (const Case& c : cases) {
        // The datasize row has to be read as internal to be accepted at all; its items are then
        // left out of the descriptor.
        const bool internal = c.mAttributes.find("datasize") != std::string::npos;
        const ParamDescriptor d = Read(c.mAttributes, !internal, c.mItems);
        EXPECT_EQ(d.mValueNames, c.mTexts) << c.mItems;
        EXPECT_EQ(d.mDiscreteProcessorValues, c.mValues) << c.mItems;
        if (c.mDefault >= 0.0f) {
            EXPECT_TRUE(d.mDiscrete) << c.mItems;
            EXPECT_EQ(d.mData.GetFloat(), c.mDefault) << c.mItems;
        } else {
            EXPECT_FALSE(d.mDiscrete);
        }
    }
    // The reset value does not follow the item default: it stays 0.5 although the value itself
    // starts at 0.
    EXPECT_EQ(Read(kSame, true, R"(<item text="a"/>)").mResetValue, 0.5f);

    // Processor values have to be whole numbers that survive as float and int32: 3.0 passes in the
    // table above, 2.5 has a fraction, 16777217 is 2^24 + 1, which a float cannot hold, and 1e12
    // is beyond int32.
    const std::pair<std::string, std::string> errors[] = {
        {R"(<item text="a" processorvalue="5"/><item text="b"/>)", "Attribute (processorvalue) required not defined"},
        {R"(<item text="a" processorvalue="2.5"/>)",
         "N uses a non int discrete value, the items should be mapped to int values for the processor"},
        {R"(<item text="a" processorvalue="16777217"/>)", "uses a non int discrete value"},
        {R"(<item text="a" processorvalue="1e12"/>)", "uses a non int discrete value"},
        {R"(<item from="1"/>)", "Attribute (to) required not defined"},
        {R"(<item processorvalue="1"/>)", "Attribute (text) required not defined"},
        {"<item text=\"" + std::string(257, 'x') + "\"/>", "Item too long "},
    };
    for (const auto& [items, message] : errors) {
        PvTest::LogCapture log;
        const std::string error = ErrorOf(kSame, true, items);
        EXPECT_NE(error.find(message), std::string::npos) << items << "\n  got: " << error;
    }
    // 256 characters is the longest item text accepted; the 257 in the table above are refused.
    EXPECT_NO_THROW(Read(kSame, true, "<item text=\"" + std::string(256, 'x') + "\"/>"));
}

TEST(ResolveBlockIndex, Substitutions)
{
    // IDX_ and a block name are replaced by the number that follows this name in the full name,
    // plus the offset: Osc2 with -1 gives 1. Each token is looked up separately, so Env1_Osc3
    // yields 1_3. OscMix is passed over because no digit follows Osc there.
    const struct {
        const char* mText;
        const char* mFullName;
        int32_t mOffset;
        const char* mResult;
    } cases[] = {
        {"Mod_IDX_Osc_Amount", "Osc2_Level", 0, "Mod_2_Amount"},
        {"IDX_Osc", "Osc2_Level", -1, "1"},
        {"IDX_Env_IDX_Osc", "Env1_Osc3_Gain", 0, "1_3"},
        {"IDX_Osc", "OscMix_Osc2_Gain", 0, "2"},
        {"Plain", "Osc2", 0, "Plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContentLoader::ResolveBlockIndex(c.mText, c.mFullName, c.mOffset), c.mResult) << c.mText;
    const struct {
        const char* mText;
        const char* mFullName;
        const char* mMessage;
    } errors[] = {
        {"IDX__a", "Osc1", "Empty block name in 'IDX__a' for parameter Osc1"},
        {"IDX_Lfo", "Osc1", "Couldn't find idx in block Lfo for parameter Osc1"},
        {"IDX_Osc", "Osc", "Bad block index for parameter Osc: "},
        {"IDX_Osc", "Osc99999999999", "Bad block index for parameter Osc99999999999: 99999999999"},
    };
    for (const auto& e : errors) {
        try {
            ContentLoader::ResolveBlockIndex(e.mText, e.mFullName, 0);
            // Reached only when nothing was thrown, which would otherwise let the row pass
            // unnoticed.
            ADD_FAILURE() << e.mText;
        } catch (const Norvane::CException& ex) {
            EXPECT_EQ(std::string(ex.what()).rfind(e.mMessage, 0), 0u) << ex.what();
        }
    }
}
