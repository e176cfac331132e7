/*
 * Builds a complete controller around a generated product description and replaces its
 * surroundings with recording doubles. The fixture writes the description files, then creates and
 * initializes MidiController, whose factory methods hand doubles to the base class and keep plain
 * pointers to them for the tests. Tests set parameters by name through Set and read the outcome
 * from the display text, the doubles or the messages that reached the peer. The files have to
 * exist before initialize, and the messages caused by the setup itself are dropped at its end.
 */
#pragma once
// A controller of the test product "pvmidi" with the controller's own MIDI
// assignment model, the two-part parameters, a recording key-colour notifier,
// a hardware output double and a preset browser double that the hardware
// controller drives.
#include "ControllerTestSupport.h"
#include "Midi/IMidiAssignmentManager.h"
#include "VST3/NKSHostNotifier.h"

namespace CtrlTest {

inline std::string MidiResourcesFolder()
{
    // The trailing slash is needed, since file names are appended directly.
    return TestRoot() + "/midi/data/resources/";
}

// The product description as XML text, with the parameters split between a vst and an internal
// section. Tests find the parameters by the names given here, so renaming one breaks the lookups
// in MidiController::Id.
inline std::string MidiContent()
{
    const std::string m = "processor_instance=\"Mixer\" processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" ";
    // The second argument must close the element itself. It either ends in "/>" or begins the
    // content with ">" and ends in "</param>", as in param("Split Mode", "><item_list
    // name=\"OffOn\"/></param>").
    auto param = [&](const std::string& name, const std::string& rest = "defaultvalnorm=\"0\"/>") {
        return "<param name=\"" + name + "\" " + m + rest + "\n";
    };
    // Starts with the ">" that ends the opening tag, so further attributes go in front of it:
    // "default_item=\"60\"" + items128. The range 0 to 127 gives 128 items, so an item's index
    // equals its value.
    const std::string items128 = "><item from=\"0\" to=\"127\"/></param>";
    std::string text =
        "<?xml version=\"1.0\"?>\n<rootnode version=\"1.0.0\" instrument_version_generated=\"\">\n"
        "<processor instance=\"Mixer\" libname=\"mixer\" libpath=\"x\" libpath64=\"x64\" is_main=\"1\"/>\n"
        "<item_list name=\"OffOn\"><item text=\"Off\"/><item text=\"On\"/></item_list>\n"
        "<item_list name=\"Channels\"><item text=\"All\"/><item from=\"1\" to=\"16\"/></item_list>\n"
        "<item_list name=\"Octaves\"><item text=\"-2\"/><item text=\"-1\"/><item text=\"0\"/>"
        "<item text=\"+1\"/><item text=\"+2\"/></item_list>\n"
        "<item_list name=\"Modes\"><item text=\"Layer\"/><item text=\"Split\"/><item text=\"Drums\"/>"
        "<item text=\"Lower\"/><item text=\"Upper\"/></item_list>\n"
        "<item_list name=\"TakeOver\"><item text=\"None\"/><item text=\"Hook\"/><item text=\"Scale\"/>"
        "<item text=\"Legacy\"/></item_list>\n<vst>\n";
    text += param("Gain", "display_name=\"Main Gain\" defaultvalnorm=\"0.5\"/>");
    text += param("Level", "defaultvalnorm=\"0.5\"/>");
    // Differs from "Level" in being closed to MIDI assignment.
    text += param("Locked", "defaultvalnorm=\"0.5\" midiassignable=\"0\"/>");
    // The complete case: the mod wheel parameter together with one companion for each of the two
    // parts.
    text += param("VST3_CtrlModWheel");
    text += param("OnlySlot1_VST3_CtrlModWheel");
    text += param("OnlySlot2_VST3_CtrlModWheel");
    text += param("VST3_CtrlBreath"); // without its two part companions
    text += "</vst>\n<internal>\n";
    text += Mandatory("Mixer");
    text += param("SlotTransfer1_Gain");
    text += param("SlotTransfer2_Gain");
    // One parameter for each of the 128 MIDI keys, declared as a block.
    text += "<block name=\"KeyboardNote\" nbblock=\"128\"><param name=\"\" " + m +
            "defaultvalnorm=\"0\" notsetmodified=\"1\"/></block>\n";
    text += "<block name=\"NoteColor\" nbblock=\"128\"><param name=\"\" " + m +
            "defaultvalnorm=\"0\" notsetmodified=\"1\"/></block>\n";
    text += param("FirstPlayableNote", "default_item=\"0\"" + items128);
    text += param("MIDITakeOverMode", "><item_list name=\"TakeOver\"/></param>");
    text += param("Split Mode", "><item_list name=\"OffOn\"/></param>");
    text += param("Split Point", "default_item=\"60\"" + items128);
    text += param("Bass On/Off", "><item_list name=\"OffOn\"/></param>");
    text += param("Grey Keys", "><item_list name=\"OffOn\"/></param>");
    // The two defaults are the ends of the key range, 0 and 127.
    text += param("Lower Split", "default_item=\"0\"" + items128);
    text += param("Upper Split", "default_item=\"127\"" + items128);
    text += param("MIDI Mode", "><item_list name=\"Modes\"/></param>");
    // Writes the same four parameters for both parts, for example "Slot1_LowNote" and
    // "Slot2_LowNote". The normalized defaults 0 and 1 let each part span all keys.
    for (const char* part : {"Slot1_", "Slot2_"}) {
        text += param(std::string(part) + "LowNote", "defaultvalnorm=\"0\"/>");
        text += param(std::string(part) + "HighNote", "defaultvalnorm=\"1\"/>");
        text += param(std::string(part) + "MidiChannel", "><item_list name=\"Channels\"/></param>");
        // Items count from 0, so item 2 of "-2, -1, 0, +1, +2" is "0": no transposition by
        // default.
        text +=
            param(std::string(part) + "TransposeOctave", "default_item=\"2\"><item_list name=\"Octaves\"/></param>");
    }
    text += "</internal>\n</rootnode>\n";
    return text;
}

// Key colours and key states as the hardware keyboard would receive them.
class RecordingNotifier : public Norvane::NKSHostNotifier {
  public:
    RecordingNotifier() : NKSHostNotifier(nullptr, nullptr) {}
    bool NotifyKeyColour(uint8_t key, uint8_t colour) override
    {
        // Appends repeats as well, so a test can check the order and the number of notifications
        // and not just the final colours.
        mColours.emplace_back(key, colour);
        return true;
    }
    bool NotifyKeyState(uint8_t key, bool on) override
    {
        mStates.emplace_back(key, on);
        return true;
    }
    // The last colour sent for each key (-1: none).
    std::vector<int> LastColours() const
    {
        // Held as int so that -1 cannot be confused with a colour, which is 0 to 255.
        std::vector<int> last(128, -1);
        // Later entries overwrite earlier ones: (60, 3) followed by (60, 5) leaves 5 for key 60.
        // Keys from 128 up would fall outside the vector and are skipped.
        for (const auto& [key, colour] : mColours)
            if (key < 128)
                last[key] = colour;
        return last;
    }
    std::vector<std::pair<uint8_t, uint8_t>> mColours;
    std::vector<std::pair<uint8_t, bool>> mStates;
};

// Keeps a selection among two fixed controllers as a pair of indices, the definition and the input
// within it. Nothing is read from a description file and no device is opened.
class HardwareOutputDouble : public IHardwareOutput {
  public:
    struct Definition {
        std::string mName;
        std::vector<std::string> mInputs;
    };
    HardwareOutputDouble() : mDefinitions{{"KeyLab", {"KeyLab In", "KeyLab DAW"}}, {"Pads", {"Pads In"}}} {}
    std::vector<std::string> ParseControllerNames(const std::string&) override { return {"KeyLab", "Pads"}; }
    std::string Start(const std::string&) override { return std::string(); }
    void Stop() override {}
    std::string GetConfiguredControllerName() const override { return GetCurrentControllerName(); }
    bool ShowsParameterValues() const override { return false; }
    std::string GetCurrentInputName() const override
    {
        if (mCurrent < 0)
            return std::string();
        const auto& inputs = mDefinitions[static_cast<size_t>(mCurrent)].mInputs;
        if (mInput >= 0 && static_cast<size_t>(mInput) < inputs.size())
            return inputs[static_cast<size_t>(mInput)];
        // No input was picked explicitly, as after SelectControllerByName, so the controller's
        // first one stands for it.
        return inputs.empty() ? std::string() : inputs.front();
    }
    // Returns true just when the stored selection changes. "Pads In" gives true the first time and
    // false when repeated; an unknown input gives false and keeps the selection. After
    // SelectControllerByName("Pads") it gives true again, because the stored position is still -1
    // and not 0.
    bool SelectControllerForInput(const std::string& input) override
    {
        for (size_t d = 0; d < mDefinitions.size(); ++d) {
            const auto& inputs = mDefinitions[d].mInputs;
            const auto it = std::find(inputs.begin(), inputs.end(), input);
            if (it == inputs.end())
                continue;
            const int position = static_cast<int>(it - inputs.begin());
            if (static_cast<int>(d) == mCurrent && position == mInput)
                return false;
            mCurrent = static_cast<int>(d);
            mInput = position;
            return true;
        }
        return false;
    }
    std::string GetCurrentControllerName() const override
    {
        return mCurrent < 0 ? std::string() : mDefinitions[static_cast<size_t>(mCurrent)].mName;
    }
    std::string SelectControllerByName(const std::string& name) override
    {
        // Noted before the lookup, so names that match nothing are recorded too.
        mSelectedNames.push_back(name);
        // An unknown name falls back to the first definition; -1 remains just when there are no
        // definitions.
        mCurrent = mDefinitions.empty() ? -1 : 0;
        for (size_t d = 0; d < mDefinitions.size(); ++d)
            if (mDefinitions[d].mName == name)
                mCurrent = static_cast<int>(d);
        // The old position belongs to the previous controller's input list and means nothing in
        // the new one.
        mInput = -1;
        return GetCurrentInputName();
    }
    void SendCurrentValues() override { ++mSendCount; }

    std::vector<Definition> mDefinitions;
    // Either -1 or a valid index into mDefinitions. The getters use it without a range check, so a
    // test that shortens the list must adjust it.
    int mCurrent = -1;
    int mInput = -1;
    std::vector<std::string> mSelectedNames;
    int mSendCount = 0;
};

// The preset browser as the hardware controller drives it.
class HardwareBrowserDouble : public IPresetBrowserFrontEnd, public IHardwareBrowser {
  public:
    bool SelectPresetViaCC(int32_t) override { return true; }
    bool SelectPlaylistViaCC(uint32_t) override { return true; }
    // Calls are noted as a word followed by their arguments: LoadNextPreset(-1, 300) becomes "load
    // -1 300".
    void LoadNextPreset(int32_t rows, int32_t delayMs) override { mCalls.push_back("load " + Num(rows, delayMs)); }
    BrowseResult FindNextPreset(int32_t rows) override
    {
        mCalls.push_back("find " + std::to_string(rows));
        // The flag follows the direction: true for a positive step, false for zero or a negative
        // one.
        return {"Warm Pad", "Preset", rows > 0};
    }
    void StartDeferredLoad(int32_t delayMs) override { mCalls.push_back("deferred " + std::to_string(delayMs)); }
    std::string GetCurrentPresetDisplayText() override { return "Current"; }
    BrowseResult MoveFilterSelection(int32_t steps) override
    {
        mCalls.push_back("filter " + std::to_string(steps));
        return {"", "Type", false};
    }
    // Answers by button state and leaves no entry in mCalls; a test sees this call through its
    // result.
    BrowseResult ValidateFilter(bool on) override { return {on ? "Keys" : "", "Type", on}; }
    void RefreshViews(int32_t part) override { mCalls.push_back("refresh " + std::to_string(part)); }
    void SelectCategoryViaController(int32_t button) override
    {
        mCalls.push_back("category " + std::to_string(button));
    }
    // Press and release are noted separately, as "previous 1" and "previous 0".
    void SetPreviousButtonState(bool down) override { mCalls.push_back(std::string("previous ") + (down ? "1" : "0")); }
    void SetNextButtonState(bool down) override { mCalls.push_back(std::string("next ") + (down ? "1" : "0")); }
    void SetControllerTabState(int32_t tab, bool down) override { mCalls.push_back("tab " + Num(tab, down ? 1 : 0)); }
    void ClearFiltersAndRefresh() override { mCalls.push_back("clear"); }
    BrowseResult FindCurrentPreset() override { return {"Warm Pad", "Preset", true}; }
    BrowseResult GetActiveCategory() override { return {"Keys", "Category", true}; }

    static std::string Num(int32_t a, int32_t b) { return std::to_string(a) + " " + std::to_string(b); }
    // One list for the different kinds of call, so their order relative to each other can be
    // checked.
    std::vector<std::string> mCalls;
};

class HostPresetManagerDouble : public PresetManagerDouble {
  public:
    IPresetBrowserFrontEnd* GetPresetBrowserController() override
    {
        // The built-in double is the default. A front end set by a test takes precedence, stays
        // owned by that test and must be unset before it is destroyed.
        return mFrontEnd ? mFrontEnd : &mHardwareBrowser;
    }
    // A real browser front end in place of the double.
    IPresetBrowserFrontEnd* mFrontEnd = nullptr;
    int32_t GetCurrentPresetInstrumentId() const override { return mInstrumentId; }
    int32_t GetCurrentPresetMode() const override { return mMode; }
    HardwareBrowserDouble mHardwareBrowser;
    int32_t mInstrumentId = 0;
    int32_t mMode = 0;
};

// Opens the controller to the tests: parameters by name instead of id, the display as text, and
// access to the doubles that the base class owns.
class MidiController : public BaseController {
  public:
    // The base name has to match the pvmidi.xml and pvmidi_gui.xml files that the fixture writes.
    MidiController() { SetXmlFileNames("pvmidi.so"); }
    // Null until the base class calls the factory methods below, and valid as long as it keeps the
    // objects it was given.
    HostPresetManagerDouble* mPresets = nullptr;
    HardwareOutputDouble* mOutput = nullptr;
    std::vector<int32_t> mDialogs;
    using BaseController::MIDICCAssignmentParamChanged;

    uint32_t Id(const std::string& name)
    {
        int32_t local = -1;
        // An unknown name gives the largest 32-bit id instead of failing here, so a misspelt name
        // shows up later as a parameter that is not found.
        if (!mParamDescriptors.FindParamId(0, name, local))
            return ~0u;
        return InstrumentParamDescProxy::MakeGlobalId(0, static_cast<uint32_t>(local));
    }
    float Float(const std::string& name)
    {
        BaseParameter* p = FindParameter(Id(name));
        // -100 marks a missing parameter or one without a float value. It lies outside the
        // normalized range 0 to 1, so it cannot pass for a normalized value.
        return p && p->GetValue().IsFloat() ? p->GetValue().GetFloat() : -100.0f;
    }
    void Set(const std::string& name, float value, int32_t origin = kOriginController)
    {
        SetParam(origin, Id(name), ParamValue(value));
    }
    std::string DisplayText()
    {
        BaseParameter* p = FindParameter(Id("Hardware Display"));
        if (!p)
            return std::string();
        const ParamValue& v = p->GetValue();
        // The value is a block of bytes with its own length, so the length is passed along. The
        // text is then cut at the first zero byte; without one the whole block is returned.
        std::string text(reinterpret_cast<const char*>(v.Bytes()), static_cast<size_t>(v.GetDataSize()));
        return text.substr(0, text.find('\0'));
    }
    uint32_t Helper(uint32_t channel, uint32_t number)
    {
        return MidiHelperIndex(mParamDescriptors.GetFirstMIDICCHelperVstIndex(), channel, number);
    }
    // Records the request in place of opening a dialog.
    void OpenMidiAssignDialog(int32_t id, void*) override { mDialogs.push_back(id); }

  protected:
    std::unique_ptr<IControllerPresetManager> CreatePresetManager() override
    {
        auto presets = std::make_unique<HostPresetManagerDouble>();
        // The pointer is taken before the return moves ownership to the base class; afterwards the
        // local one is empty.
        mPresets = presets.get();
        return presets;
    }
    std::unique_ptr<IHardwareOutput> CreateHardwareOutput() override
    {
        auto output = std::make_unique<HardwareOutputDouble>();
        mOutput = output.get();
        return output;
    }
};

// The assignment records that reached the processor, in order.
inline std::vector<Norvane::JuceNorvaneLib::MidiAssignmentChange> Records(const RecordingPeer& peer)
{
    std::vector<Norvane::JuceNorvaneLib::MidiAssignmentChange> out;
    for (const auto& value : peer.mValues) {
        Norvane::JuceNorvaneLib::MidiAssignmentChange change;
        // The id is tested first, so the decoder sees no bytes of other messages. A record that
        // fails to decode is left out.
        if (value.mId == kParamIdMidiAssignmentChanged &&
            Norvane::JuceNorvaneLib::DecodeMidiAssignmentChange(value.mBytes.data(), value.mBytes.size(), change))
            out.push_back(change);
    }
    return out;
}

// A fixture that derives from this one must call this SetUp first and this TearDown last, because
// its own steps need a live controller.
class MidiControllerFixture : public ::testing::Test {
  protected:
    void SetUp() override
    {
        PrepareProduct();
        // A product folder of its own: its controller description stays away from the other fixtures.
        const std::string resources = MidiResourcesFolder();
        // The folder and the files in it come before initialize, which needs the product
        // description.
        Norvane::Resources::GetInstance().SetResourcesFolder(resources);
        WriteText(resources + "pvmidi.xml", MidiContent());
        // Any description file: the output double describes the controllers itself.
        WriteText(resources + "controllers/controllers.prefmidi.xml", "<rootnode/>\n");
        WriteText(resources + "pvmidi_gui.xml", "<?xml version=\"1.0\"?>\n<rootnode><database/></rootnode>\n");
        RemoveUserFiles();
        mHost = std::make_unique<Steinberg::Vst::HostApplication>();
        // owned takes over the reference the new object starts with. A plain assignment would add
        // a second one, and the controller would never be freed.
        mController = Steinberg::owned(new MidiController());
        ASSERT_EQ(mController->initialize(mHost.get()), Steinberg::kResultOk);
        mController->setComponentHandler(&mHandler);
        ASSERT_EQ(mController->connect(&mPeer), Steinberg::kResultOk);
        mController->SetHostNotifier(&mNotifier);
        // The product's defaults: learn off, nothing selected.
        mController->Set("MIDI Assign", 0.0f);
        mController->Set("CurrentParamIdSelectedForMidiCCAssignment", -1.0f);
        // Connecting and setting the defaults may already have sent messages; each test starts
        // from an empty record.
        mPeer.mValues.clear();
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after a failed assertion in SetUp, so the controller may
        // not be there.
        if (mController) {
            // The notifier, the peer and the handler are members of the fixture. The controller is
            // detached and terminated while they still exist, then released.
            mController->SetHostNotifier(nullptr);
            mController->disconnect(&mPeer);
            mController->terminate();
        }
        mController = nullptr;
    }
    // Needs an initialized controller, as the model pointer is dereferenced unchecked.
    Norvane::JuceNorvaneLib::IMidiAssignmentManager& Model() { return *mController->GetAssignmentModel(); }

    LogCapture mLog;
    RecordingHandler mHandler;
    RecordingPeer mPeer;
    RecordingNotifier mNotifier;
    std::unique_ptr<Steinberg::Vst::HostApplication> mHost;
    Steinberg::IPtr<MidiController> mController;
};

} // namespace CtrlTest
