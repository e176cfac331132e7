// The MIDI controller table of an instrument slot as the processor and the
// controller fill it when an engine is loaded: the slot's parameter of a
// controller's own name, else the parameter the engine's MIDI file assigns
// the controller to, read with the shipped instruments' contents and files.
#include "MidiTestSupport.h"
#include "NorvaneProcessor/ContentLoader.h"
#include "Params/IParametersModifier.h"
#include "Params/InstrumentParamDescProxy.h"
#include "Product/ProductHeader.h"
#include "Product/ProductTable.h"
#include "Resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

using namespace Norvane::WrapperLib;

namespace {

// The parameter side of a processor component: values are not needed here.
class Modifier : public IParametersModifier {
  public:
    float GetVstValue(uint32_t id) override { return mValues.count(id) ? mValues[id] : 0.5f; }
    void SetVstValue(uint32_t id, float value, int32_t) override { mValues[id] = value; }
    void GetInternalValue(uint32_t, int32_t& size, const void*& data) override
    {
        size = 0;
        data = nullptr;
    }
    bool SetInternalValue(uint32_t, uint32_t, const void*, int32_t) override { return false; }
    std::map<uint32_t, float> mValues;
};

// Entries of the table (the order of kMidiControllerNames).
enum Entry : uint32_t { kBend = 0, kPressure = 1, kSustain = 2, kSostenuto = 3, kExpression = 5, kWheel = 6 };
constexpr uint32_t kAllSoundsOff = 9;

class ControllerLinkTable : public ::testing::Test {
  protected:
    void SetUp() override
    {
        mResources = Norvane::Resources::GetInstance().GetResourcesFolder();
        Norvane::Resources::GetInstance().SetResourcesFolder(PV_DATA_RESOURCES);
        ContentLoader product(0, {"Controller One"});
        ASSERT_NE(product.Load(std::string(PV_DATA_RESOURCES) + "/polyvault2_vst3.xml", ""),
                  Norvane::MultiThreadLoader::kLoadFailed);
        mModifier.mParamDescriptors.SetInstrumentIndexForSlot(0, 0);
        mModifier.InitSlotParameters(0);
    }
    void TearDown() override
    {
        Norvane::Resources::GetInstance().SetResourcesFolder(mResources);
        std::error_code failed;
        std::filesystem::remove_all(UserFolder(), failed);
    }
    // The instrument on slot 1, its table filled.
    void Load(const std::string& product)
    {
        const std::string label = GetProductLabel(GetProductIdFromName(product));
        const auto id = static_cast<uint32_t>(GetProductIdFromName(product));
        ContentLoader loader(id, {});
        ASSERT_NE(loader.Load(std::string(PV_DATA_RESOURCES) + "/" + label + ".xml", ""),
                  Norvane::MultiThreadLoader::kLoadFailed);
        mModifier.mParamDescriptors.SetInstrumentIndexForSlot(1, static_cast<int32_t>(id));
        mModifier.InitSlotParameters(1);
        mModifier.LoadMidiControllerLinks(1, label);
    }
    // The slot-1 parameter of that name, or -1.
    int32_t Id(const std::string& name)
    {
        int32_t local = -1;
        if (!mModifier.mParamDescriptors.FindParamId(1, name, local))
            return -1;
        return static_cast<int32_t>(InstrumentParamDescProxy::MakeGlobalId(1, static_cast<uint32_t>(local)));
    }
    int32_t Linked(uint32_t entry) const { return mModifier.GetMidiControllerParamId(entry, 1); }
    static std::filesystem::path UserFolder()
    {
        return std::filesystem::path(Norvane::Resources::GetInstance().GetProgramDataFolder()) / "Norvane" /
               "Strumek Zorv";
    }

    MidiTest::LogCapture mLog;
    std::string mResources;
    Modifier mModifier;
};

} // namespace

TEST_F(ControllerLinkTable, EachInstrumentTakesTheControllersItsFileOrItsNamesGiveIt)
{
    struct Case {
        const char* mProduct;
        uint32_t mEntry;
        const char* mParam; // nullptr: the controller reaches the engine as MIDI
        float mMinimum, mMaximum;
    };
    const Case cases[] = {
        // Its own names: the sampling workstation's controllers.
        {"Halvex", kBend, "VST3_PitchBend", 0.0f, 1.0f},
        {"Halvex", kSustain, "VST3_CtrlSustainOnOff", 0.0f, 1.0f},
        // Its file, an internal parameter among them, and a trigger's range.
        {"Pelloran", kBend, "PITCH_WHEEL_CONTROL", 0.0f, 1.0f},
        {"Pelloran", kSustain, "HOLD_CONTROL", 0.0f, 1.0f},
        {"Pelloran", kAllSoundsOff, "PANIC", 1.0f, 1.0f},
        {"Strumek", kSostenuto, "Sostenuto Pedal", 0.0f, 1.0f},
        {"Brisant", kExpression, "Brisant_Volume_pedal", 0.0f, 1.0f},
        // Read as MIDI by its engine.
        {"Ormond Dovetail", kBend, nullptr, 0.0f, 1.0f},
        {"Ormond Dovetail", kWheel, "Keyboard_ModWheel", 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mProduct) + " " + GetMidiControllerName(c.mEntry));
        Load(c.mProduct);
        if (!c.mParam) {
            EXPECT_EQ(Linked(c.mEntry), -1);
            continue;
        }
        ASSERT_NE(Id(c.mParam), -1) << c.mParam;
        EXPECT_EQ(Linked(c.mEntry), Id(c.mParam));
        EXPECT_FLOAT_EQ(mModifier.ScaleLinkedControllerValue(1, c.mEntry, 0.0f), c.mMinimum);
        EXPECT_FLOAT_EQ(mModifier.ScaleLinkedControllerValue(1, c.mEntry, 1.0f), c.mMaximum);
    }
    EXPECT_FALSE(mLog.Contains("could not be read")) << mLog.All();
}

TEST_F(ControllerLinkTable, OnlyAPedalTheFileNamesHoldsTheEnginesNotes)
{
    // The reed piano's damper holds its notes; the sampling workstation's
    // pedal parameter is a modulation source, the west-coast synth has none:
    // the slot holds theirs.
    const std::pair<const char*, bool> cases[] = {{"Brisant", true}, {"Halvex", false}, {"Ormond Dovetail", false}};
    for (const auto& [product, own] : cases) {
        Load(product);
        EXPECT_EQ(mModifier.EngineHoldsPedalNotes(1), own) << product;
    }
}

TEST_F(ControllerLinkTable, SlotVariantsAndTransferSwitchesChooseTheSlot)
{
    Load("Pelloran");
    const InstrumentParamDesc& product = mModifier.mParamDescriptors.GetInstrumentParamDesc(0);
    int32_t plain = -1, only1 = -1, only2 = -1;
    ASSERT_TRUE(product.FindParamId("VST3_PitchBend", plain));
    ASSERT_TRUE(product.FindParamId("OnlySlot1_VST3_PitchBend", only1));
    ASSERT_TRUE(product.FindParamId("OnlySlot2_VST3_PitchBend", only2));
    uint32_t entry = 99;
    EXPECT_EQ(mModifier.GetLinkedControllerParamId(static_cast<uint32_t>(plain), 1, &entry), Id("PITCH_WHEEL_CONTROL"));
    EXPECT_EQ(entry, kBend);
    EXPECT_EQ(mModifier.GetLinkedControllerParamId(static_cast<uint32_t>(only1), 1), Id("PITCH_WHEEL_CONTROL"));
    EXPECT_FALSE(mModifier.FindControllerEntry(static_cast<uint32_t>(only2), 1, entry));
    EXPECT_FALSE(mModifier.FindControllerEntry(static_cast<uint32_t>(plain), 0, entry));
    // A "SlotTransfer1_" switch at 0 keeps the controller from slot 1.
    mModifier.mControllerTransferIds[1][kBend] = 12345;
    mModifier.mValues[12345] = 0.0f;
    EXPECT_FALSE(mModifier.FindControllerEntry(static_cast<uint32_t>(plain), 1, entry));
    mModifier.mValues[12345] = 1.0f;
    EXPECT_TRUE(mModifier.FindControllerEntry(static_cast<uint32_t>(plain), 1, entry));
}

TEST_F(ControllerLinkTable, TheUsersOwnFileComesFirstAndAFaultyOneLinksNothingFromIt)
{
    std::filesystem::create_directories(UserFolder() / "tmp");
    const auto write = [](const std::string& assignment) {
        std::ofstream(UserFolder() / "tmp" / "plugin.prefmidi.xml")
            << "<rootnode><midiconfig name=\"Default\">" << assignment
            << "</midiconfig><defaultmidiconfig name=\"Default\"/></rootnode>";
    };
    write(R"(<assignment controller="129" channel="0" param="Wah Pedal"/>)");
    Load("Strumek");
    EXPECT_EQ(Linked(kBend), Id("Wah Pedal"));
    EXPECT_EQ(Linked(kPressure), -1) << "the shipped file is not read after the user's";

    write(R"(<assignment controller="129" channel="0" param="No Such Parameter"/>)");
    Load("Strumek");
    EXPECT_EQ(Linked(kBend), -1);
    EXPECT_TRUE(mLog.Contains("The MIDI controllers of Strumek Zorv could not be read from")) << mLog.All();
}
