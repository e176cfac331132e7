// The user's MIDI configurations with the controller's own assignment table:
// what one controller writes at terminate a fresh one reads back at
// initialize, and the processor's copy, fed by the controller's records,
// drives what the controller's current configuration says.
#include "ControllerTestSupport.h"

#include "Midi/HardwareControllerSetup.h"
#include "Midi/MidiConfigManager.h"
#include "PathTools.h"
#include "VST3/ProcessorMidiService.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Norvane::WrapperLib;
using Norvane::JuceNorvaneLib::IMidiAssignmentManager;
using Norvane::JuceNorvaneLib::MidiAssignmentConfig;
using Norvane::JuceNorvaneLib::MidiCCAssignment;

namespace {

constexpr int kVolume = static_cast<int>(CtrlTest::kGain);
constexpr int kWide = static_cast<int>(CtrlTest::kWide);

// The test product's controller with the table the plug-in uses.
class RealTableController : public CtrlTest::TestController {
  protected:
    std::unique_ptr<IMidiAssignmentTable> CreateMidiAssignmentTable() override
    {
        return BaseController::CreateMidiAssignmentTable();
    }
};

// One plug-in instance: the controller and, behind its connection, the
// processor's MIDI service, which reads the start-up files as the processor does.
class Instance {
  public:
    Instance()
    {
        for (const std::string& path :
             {FactoryMidiConfigPath(Norvane::Resources::GetInstance().GetResourcesFolder()), UserMidiConfigPath()})
            if (CanOpenForReading(path))
                mProcessor.LoadFromFile(path);
        mPeer.mOnValue = [this](const CtrlTest::ReceivedValue& value) {
            if (value.mId != kParamIdMidiAssignmentChanged || value.mBytes.size() != sizeof(MidiLearnRecord))
                return;
            MidiLearnRecord record;
            std::memcpy(&record, value.mBytes.data(), sizeof(record));
            mProcessor.ApplyMidiLearn(record);
        };
        mController = Steinberg::owned(new RealTableController());
        mOk = mController->initialize(&mHost) == Steinberg::kResultOk &&
              mController->connect(&mPeer) == Steinberg::kResultOk;
    }
    ~Instance() { Terminate(); }
    void Terminate()
    {
        if (!mController)
            return;
        mController->disconnect(&mPeer);
        mController->terminate();
        mController = nullptr;
    }
    IMidiAssignmentManager& Model() { return *mController->GetAssignmentModel(); }
    // The target that the processor drives from the position, -1 when none, with the assignment.
    int ProcessorTarget(int controller, int channel, MidiCCAssignment* out = nullptr)
    {
        MidiCCAssignment a;
        if (!mProcessor.GetModel().ResolveMidiAssignment(controller, channel, a))
            return -1;
        if (out)
            *out = a;
        return a.paramId;
    }

    bool mOk = false;
    Steinberg::Vst::HostApplication mHost;
    CtrlTest::RecordingPeer mPeer;
    ProcessorMidiService mProcessor;
    Steinberg::IPtr<RealTableController> mController;
};

// The menu's "save as": the current assignments under a new name, made current.
void SaveAs(IMidiAssignmentManager& model, const std::string& name)
{
    MidiAssignmentConfig copy = model.GetCurrentMIDIConfig();
    copy.SetName(name);
    model.StoreMIDIConfig(name, copy);
    model.SetCurrentMIDIConfig(name);
}

} // namespace

TEST(MidiConfigRoundTrip, AFreshControllerReadsBackWhatTheLastOneWroteAndTheProcessorFollows)
{
    CtrlTest::PrepareProduct();
    CtrlTest::RemoveUserFiles();
    {
        Instance first;
        ASSERT_TRUE(first.mOk);
        IMidiAssignmentManager& model = first.Model();
        // Learnt into the current configuration, then kept as "Live".
        ASSERT_TRUE(model.SetMIDICCAssigned(kVolume, 7, 0));
        model.SetMIDICCRange(0.25f, 0.75f, 7, 0);
        SaveAs(model, "Live");
        // "Studio" moves the volume to controller 11 of channel 2 and adds a relative one.
        SaveAs(model, "Studio");
        ASSERT_TRUE(model.SetMIDICCAssigned(kVolume, -1, -1));
        ASSERT_TRUE(model.SetMIDICCAssigned(kVolume, 11, 1));
        ASSERT_TRUE(model.SetMIDICCAssigned(kWide, 20, 0));
        model.SetMIDICCRelative(true, 20, 0);
        EXPECT_EQ(first.ProcessorTarget(7, 0), -1);
        EXPECT_EQ(first.ProcessorTarget(11, 1), kVolume);

        // Switching back reaches the processor too.
        model.SetCurrentMIDIConfig("Live");
        MidiCCAssignment a;
        ASSERT_EQ(first.ProcessorTarget(7, 0, &a), kVolume);
        EXPECT_EQ(a.min, 32);
        EXPECT_EQ(a.max, 95);
        EXPECT_EQ(first.ProcessorTarget(11, 1), -1);
        EXPECT_EQ(first.ProcessorTarget(20, 0), -1);
        first.Terminate();
    }
    const std::string file = Norvane::Resources::GetInstance().GetUserDataPath(Norvane::UserData::kMidiConfigurations);
    ASSERT_TRUE(CanOpenForReading(file)) << file;

    Instance second;
    ASSERT_TRUE(second.mOk);
    IMidiAssignmentManager& model = second.Model();
    EXPECT_TRUE(model.HasMIDIConfig("Live"));
    EXPECT_TRUE(model.HasMIDIConfig("Studio"));
    EXPECT_EQ(model.GetCurrentMIDIConfigName(), "Live");
    int controller = -1, channel = -1;
    model.GetMIDICCAssigned(kVolume, controller, channel);
    EXPECT_EQ(controller, 7);
    EXPECT_EQ(channel, 0);
    const MidiCCAssignment& live = model.GetCurrentMIDIConfig().assignments[7];
    EXPECT_EQ(live.min, 32);
    EXPECT_EQ(live.max, 95);
    // The fresh processor read the same file.
    MidiCCAssignment a;
    ASSERT_EQ(second.ProcessorTarget(7, 0, &a), kVolume);
    EXPECT_EQ(a.max, 95);

    model.SetCurrentMIDIConfig("Studio");
    EXPECT_EQ(second.ProcessorTarget(7, 0), -1);
    EXPECT_EQ(second.ProcessorTarget(11, 1), kVolume);
    ASSERT_EQ(second.ProcessorTarget(20, 0, &a), kWide);
    EXPECT_EQ(a.relative, 1);

    // An exported configuration imports on a fresh instance, which then drives it.
    const std::string exported = CtrlTest::TestRoot() + "/exported.prefmidi.xml";
    ASSERT_TRUE(model.SaveMIDIConfigs(exported, "Studio"));
    second.Terminate();
    CtrlTest::RemoveUserFiles();
    Instance third;
    ASSERT_TRUE(third.mOk);
    EXPECT_FALSE(third.Model().HasMIDIConfig("Studio"));
    EXPECT_EQ(third.ProcessorTarget(11, 1), -1);
    ASSERT_TRUE(third.Model().LoadMIDIConfigs(exported));
    EXPECT_EQ(third.Model().GetCurrentMIDIConfigName(), "Studio");
    EXPECT_EQ(third.ProcessorTarget(11, 1), kVolume);
    EXPECT_EQ(third.ProcessorTarget(20, 0), kWide);
}

// A user file the controller cannot read at initialize (truncated by a crash,
// say) is kept beside it as "<file>.bad" before terminate writes what is in
// use in its place: the user's configurations and preferences stay on disk.
TEST(MidiConfigRoundTrip, AnUnreadableFileIsKeptAsideBeforeTheCloseWritesInItsPlace)
{
    CtrlTest::PrepareProduct();
    CtrlTest::RemoveUserFiles();
    Norvane::Resources& resources = Norvane::Resources::GetInstance();
    const std::string midi = resources.GetUserDataPath(Norvane::UserData::kMidiConfigurations);
    const std::string preferences = resources.GetUserDataPath(Norvane::UserData::kPreferences);
    {
        Instance first;
        ASSERT_TRUE(first.mOk);
        ASSERT_TRUE(first.Model().SetMIDICCAssigned(kVolume, 7, 0));
        SaveAs(first.Model(), "My Setup");
        SaveAs(first.Model(), "Live Rig");
    }
    const std::string written = CtrlTest::ReadText(midi);
    ASSERT_NE(written.find("Live Rig"), std::string::npos) << written;
    const std::string truncated = written.substr(0, written.find("Live Rig"));
    const std::string truncatedPreferences = "<?xml version=\"1.0\"?>\n<rootnode>\n<param name=\"Volu";
    for (const std::string& file : {midi + ".bad", preferences + ".bad"})
        boost::filesystem::remove(file);
    CtrlTest::WriteText(midi, truncated);
    CtrlTest::WriteText(preferences, truncatedPreferences);

    CtrlTest::LogCapture log;
    {
        Instance second;
        ASSERT_TRUE(second.mOk);
        EXPECT_FALSE(second.Model().HasMIDIConfig("Live Rig"));
    }
    EXPECT_EQ(CtrlTest::ReadText(midi + ".bad"), truncated);
    EXPECT_EQ(CtrlTest::ReadText(preferences + ".bad"), truncatedPreferences);
    EXPECT_TRUE(log.Contains("The MIDI configurations file " + midi + " cannot be read: kept as " + midi + ".bad"));
    EXPECT_TRUE(log.Contains("The preferences file " + preferences + " cannot be read"));
    // What terminate wrote reads again, beside the kept copies.
    Instance third;
    ASSERT_TRUE(third.mOk);
    EXPECT_TRUE(CanOpenForReading(midi));
    EXPECT_NE(CtrlTest::ReadText(midi), truncated);
    EXPECT_NE(CtrlTest::ReadText(preferences), truncatedPreferences);
    EXPECT_FALSE(log.Contains("The MIDI configurations file " + midi + " cannot be read and no copy"));
    for (const std::string& file : {midi + ".bad", preferences + ".bad"})
        boost::filesystem::remove(file);
}

// The user's files are read within the settings cap (a MIDI configurations
// file past it is kept aside, not read whole); a link of the user's to a file
// in the data folder stays a link, the file it leads to takes what the close
// writes; a link out of the data folder is neither read nor replaced.
TEST(MidiConfigRoundTrip, TheUsersFilesAreReadWithinTheirCapAndTheirLinksStayLinks)
{
    CtrlTest::PrepareProduct();
    CtrlTest::RemoveUserFiles();
    Norvane::Resources& resources = Norvane::Resources::GetInstance();
    const std::string midi = resources.GetUserDataPath(Norvane::UserData::kMidiConfigurations);
    const std::string preferences = resources.GetUserDataPath(Norvane::UserData::kPreferences);
    {
        Instance first;
        ASSERT_TRUE(first.mOk);
        SaveAs(first.Model(), "Live Rig");
    }
    const std::string oversized = CtrlTest::ReadText(midi) + std::string(kMaxSettingsFileBytes, ' ');
    boost::system::error_code ec;
    boost::filesystem::remove(midi + ".bad", ec);
    CtrlTest::WriteText(midi, oversized);
    {
        Instance second;
        ASSERT_TRUE(second.mOk);
        EXPECT_FALSE(second.Model().HasMIDIConfig("Live Rig"));
    }
    EXPECT_EQ(CtrlTest::ReadText(midi + ".bad"), oversized);
    boost::filesystem::remove(midi + ".bad", ec);

    // The preferences through a link in the data folder, the configurations
    // through one that leads out of it.
    const std::string kept = GetParentFolder(preferences) + "/my-preferences.xml";
    const std::string outside = CtrlTest::TestRoot() + "/outside/plugin.prefmidi.xml";
    const std::string theirs = "<rootnode><midiconfig name=\"Not Mine\"/></rootnode>";
    CtrlTest::WriteText(kept, "<rootnode/>");
    CtrlTest::WriteText(outside, theirs);
    for (const std::string& file : {preferences, midi})
        boost::filesystem::remove(file, ec);
    boost::filesystem::create_symlink(kept, preferences);
    boost::filesystem::create_symlink(outside, midi);
    CtrlTest::LogCapture log;
    {
        Instance third;
        ASSERT_TRUE(third.mOk);
        EXPECT_FALSE(third.Model().HasMIDIConfig("Not Mine"));
        SaveAs(third.Model(), "Mine");
    }
    EXPECT_TRUE(boost::filesystem::is_symlink(preferences));
    EXPECT_NE(CtrlTest::ReadText(kept).find("<param name="), std::string::npos) << CtrlTest::ReadText(kept);
    EXPECT_TRUE(boost::filesystem::is_symlink(midi));
    EXPECT_EQ(CtrlTest::ReadText(outside), theirs);
    EXPECT_FALSE(boost::filesystem::exists(midi + ".bad"));
    EXPECT_TRUE(log.Contains("is a link out of the data folder"));
    for (const std::string& file : {preferences, midi, kept})
        boost::filesystem::remove(file, ec);
}
