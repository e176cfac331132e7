/*
 * Checks how MIDI configurations and hardware controller descriptions are found, read and combined
 * when an instance starts, using fake ports and files written to a scratch folder or shipped with
 * the product. Both paths begin with FindControllerDescriptionPath: the processor side probes the
 * description for names and the connected device, while the controller side starts an
 * OutputMidiManager that also opens a port. Either one yields a HardwareControllerInfo, which
 * LoadStartupMidiConfigs needs in order to fill a ProcessorMidiAssignments. The user's
 * configuration file lies outside the scratch folder, so a test that writes it must also remove
 * it.
 */
#include "Midi/HardwareControllerSetup.h"
#include "Midi/ProcessorMidiAssignments.h"
#include "MidiTestSupport.h"
#include "NorvaneProcessor/ContentLoader.h"
#include "Params/InstrumentParamDescProxy.h"
#include "Resources.h"

#include <gtest/gtest.h>

using namespace Norvane::WrapperLib;
using MidiTest::LogCapture;
using MidiTest::WriteFile;
using Norvane::JuceNorvaneLib::kUnknownParamId;
using Norvane::JuceNorvaneLib::ParamNameResolver;
using Norvane::JuceNorvaneLib::ProcessorMidiAssignments;

namespace {

// A product folder: resources/ with its files, and tmp/ beside it.
std::string ProductFolder(const std::string& name)
{
    const std::string root = MidiTest::ScratchFolder() + "/" + name;
    // Whatever an earlier run or loop pass left is deleted first; a leftover
    // controllers.prefmidi.xml would otherwise be found in place of the common one. The name must
    // match the first folder in the paths given to WriteFile.
    boost::filesystem::remove_all(root);
    boost::filesystem::create_directories(root + "/resources");
    return root;
}

// Id 7 is what a resolved "Volume" must show as its paramId; every other name counts as unknown.
const ParamNameResolver kResolver = [](const std::string& name) { return name == "Volume" ? 7u : kUnknownParamId; };

// The two configurations assign different controllers, 7 for Pad and 8 for Keys, so resolving
// controller 8 proves that Keys was selected. Pad is the default, which lets a test tell a matched
// port from the fallback.
const char* const kValidDescription = R"(<rootnode>
<defaultcontroller name="Pad"/>
<controller name="Pad" midiname="Pad Out"><action type="set_value" version="1" param="Volume" itemid="1"/></controller>
<controller name="Keys" midiname="Keys Out"/>
<midiconfig name="Pad"><assignment controller="7" channel="0" param="Volume"/></midiconfig>
<midiconfig name="Keys"><assignment controller="8" channel="0" param="Volume"/></midiconfig>
<defaultmidiconfig name="Pad"/>
</rootnode>)";

} // namespace

TEST(HardwareControllerSetup, FilesAreReadInOrderAndTheConnectedControllerIsSelected)
{
    const std::string root = ProductFolder("setup");
    const std::string resources = root + "/resources/";
    WriteFile(
        "setup/resources/plugin.prefmidi.xml",
        R"(<rootnode><midiconfig name="Default"/><midiconfig name="Factory"/><defaultmidiconfig name="Factory"/></rootnode>)");
    // The user's file lies in the data folder, whatever the resources folder.
    const std::string user = Norvane::Resources::GetInstance().GetUserDataPath(Norvane::UserData::kMidiConfigurations);
    // An ofstream creates no folders, so the parent must exist before the write.
    boost::filesystem::create_directories(boost::filesystem::path(user).parent_path());
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before anything reads it.
    std::ofstream(user, std::ios::binary | std::ios::trunc)
        << R"(<rootnode><midiconfig name="Mine"/><defaultmidiconfig name="Mine"/></rootnode>)";
    // The destructor deletes the file even when an ASSERT returns early. Left behind, its "Mine"
    // would become the current configuration in the later tests, which expect "Default".
    struct Remove {
        std::string mPath;
        ~Remove() { boost::filesystem::remove(mPath); }
    } removeUser{user};
    WriteFile("setup/resources/controllers/controllers-common.prefmidi.xml", kValidDescription);

    const std::string description = FindControllerDescriptionPath(resources);
    // Only the common description exists so far, so it is the one found; the specific one is
    // written at the end of the test.
    EXPECT_EQ(description, root + "/resources/controllers/controllers-common.prefmidi.xml");
    EXPECT_EQ(UserMidiConfigPath(), user);

    // The one port carries the midiname of Keys, not that of the default Pad, so the match has to
    // come from the port.
    auto ports = std::make_shared<MidiTest::FakeMidiPorts>(std::vector<std::string>{"Keys Out"});
    const HardwareControllerInfo info = ProbeHardwareControllers(description, kResolver, ports);
    EXPECT_EQ(info.mControllerNames, (std::vector<std::string>{"Pad", "Keys"}));
    EXPECT_EQ(info.mConnectedController, "Keys");

    ProcessorMidiAssignments model;
    LoadStartupMidiConfigs(model, resources, info, kResolver);
    // The product's file gives the first two names and the user's file the last; "Empty" stands in
    // neither. The user's default "Mine" replaces the product's default "Factory". Pad and Keys
    // are absent because controller configurations are kept apart from these.
    EXPECT_EQ(model.GetMIDIConfigNames(), (std::vector<std::string>{"Default", "Factory", "Empty", "Mine"}));
    EXPECT_EQ(model.GetCurrentMIDIConfigName(), "Mine");
    EXPECT_EQ(model.GetCurrentControllerMIDIConfigName(), "Keys");
    Norvane::JuceNorvaneLib::MidiCCAssignment a;
    ASSERT_TRUE(model.ResolveMidiAssignment(8, 0, a));
    // Controller 8 leads to "Volume" in the Keys configuration, and the resolver turns that name
    // into 7: a parameter id, not a controller number.
    EXPECT_EQ(a.paramId, 7);

    // The controller side: the output manager loads and listens; no device gives the default controller.
    OutputMidiManager output(nullptr, std::make_shared<MidiTest::FakeMidiPorts>(std::vector<std::string>{}));
    const HardwareControllerInfo started = StartHardwareControllers(output, description, kResolver);
    EXPECT_EQ(started.mConnectedController, "Pad");
    EXPECT_EQ(output.GetControllers().size(), 2u);

    // The specific description is preferred to the common one.
    WriteFile("setup/resources/controllers/controllers.prefmidi.xml", kValidDescription);
    EXPECT_EQ(FindControllerDescriptionPath(resources), root + "/resources/controllers/controllers.prefmidi.xml");
    EXPECT_EQ(FindControllerDescriptionPath(""), "");
}

TEST(HardwareControllerSetup, AMalformedDescriptionLeavesTheInstanceWithoutHardware)
{
    // In order: XML cut off in the middle of a tag, a description without a default controller, an
    // action with item id 500, and a configuration without a default configuration. Only the last
    // leaves the controllers themselves usable.
    const struct {
        std::string text;
        bool controllersUsable; // only the configurations are malformed
    } files[] = {
        {"<rootnode><controller name=\"Pad\"", false},
        {"<rootnode><controller name=\"Pad\" midiname=\"Pad Out\"/></rootnode>", false},
        {R"(<rootnode><defaultcontroller name="Pad"/><controller name="Pad" midiname="Pad Out">
<action type="set_value" version="1" param="Volume" itemid="500"/></controller></rootnode>)",
         false},
        {R"(<rootnode><defaultcontroller name="Pad"/><controller name="Pad" midiname="Pad Out"/>
<midiconfig name="Pad"/></rootnode>)",
         true},
    };
    for (const auto& [text, controllersUsable] : files) {
        // A new capture for each pass, so a message logged for one text cannot satisfy the check
        // of the next.
        LogCapture log;
        const std::string root = ProductFolder("malformed");
        WriteFile("malformed/resources/plugin.prefmidi.xml",
                  R"(<rootnode><midiconfig name="Default"/><defaultmidiconfig name="Default"/></rootnode>)");
        WriteFile("malformed/resources/controllers/controllers.prefmidi.xml", text);
        // No trailing slash here, unlike the first test: the folder is accepted in both forms.
        const std::string resources = root + "/resources";
        const std::string description = FindControllerDescriptionPath(resources);
        // With an empty path the malformed text would never be read, and the checks below would
        // prove nothing about it.
        ASSERT_FALSE(description.empty());

        // The described device is present in every case, so whether a port opens depends on the
        // text alone.
        auto ports = std::make_shared<MidiTest::FakeMidiPorts>(std::vector<std::string>{"Pad Out"});
        HardwareControllerInfo info;
        ProcessorMidiAssignments model;
        ASSERT_NO_THROW(info = ProbeHardwareControllers(description, kResolver, ports)) << text;
        ASSERT_NO_THROW(LoadStartupMidiConfigs(model, resources, info, kResolver)) << text;
        // The product's own configuration must survive a description that fails.
        EXPECT_EQ(model.GetCurrentMIDIConfigName(), "Default") << text;
        EXPECT_TRUE(model.GetControllerConfigs().empty()) << text;

        OutputMidiManager output(nullptr, ports);
        HardwareControllerInfo started;
        ASSERT_NO_THROW(started = StartHardwareControllers(output, description, kResolver)) << text;
        // The model is filled a second time, now from the controller side's result, and must still
        // hold no controller configuration.
        ASSERT_NO_THROW(LoadStartupMidiConfigs(model, resources, started, kResolver)) << text;
        EXPECT_TRUE(model.GetControllerConfigs().empty()) << text;
        EXPECT_EQ(output.HasOpenPort(), controllersUsable) << text;
        EXPECT_EQ(output.GetControllers().empty(), !controllersUsable) << text;
        EXPECT_TRUE(log.Contains(controllersUsable ? "configurations ignored" : "running without hardware controllers"))
            << text << "\n"
            << log.All();
    }
}

// The shipped files as both sides of an instance read them: the controller
// resolves every parameter of the content, the processor only those it
// receives (internal parameters, such as the interface's split and mono
// switches, never reach it). Either way every file loads without an error.
TEST(HardwareControllerSetup, TheShippedMidiFilesLoadWithoutAnErrorOnBothSides)
{
    ContentLoader loader(0, {"Controller One"});
    // Read once per process: a later test reads the table the first one filled.
    ASSERT_NE(loader.Load(std::string(PV_DATA_RESOURCES) + "/polyvault2_vst3.xml", ""),
              Norvane::MultiThreadLoader::kLoadFailed);
    InstrumentParamDescProxy proxy;
    const InstrumentParamDesc& table = proxy.GetInstrumentParamDesc(0);
    const ParamNameResolver controllerSide = [&](const std::string& name) {
        int32_t id = -1;
        return table.FindParamId(name, id) ? static_cast<uint32_t>(id) : kUnknownParamId;
    };
    // An internal parameter gets the same answer as a name that does not exist, so a file naming
    // one must load here just as it does on the controller side.
    const ParamNameResolver processorSide = [&](const std::string& name) {
        const uint32_t id = controllerSide(name);
        return id == kUnknownParamId || InternalParamIds::IsInternalParam(id) ? kUnknownParamId : id;
    };
    // These two show that the resolvers really differ and that the processor's still finds
    // ordinary parameters; otherwise the loop below could test one side twice.
    ASSERT_EQ(processorSide("Split Mode"), kUnknownParamId) << "an internal parameter of the content";
    ASSERT_NE(processorSide("MasterVolume"), kUnknownParamId);

    const std::string resources = PV_DATA_RESOURCES;
    const std::string description = FindControllerDescriptionPath(resources);
    ASSERT_EQ(description, resources + "/controllers/controllers.prefmidi.xml");
    const std::string port = "Generic MIDI Controller MIDI 1";

    // Every MIDI file shipped with the product's resources, configurations and
    // descriptions alike (an instrument's own, in its folder, names its
    // parameters: ShippedContent reads those).
    std::vector<std::string> shipped;
    for (const auto& entry : boost::filesystem::recursive_directory_iterator(resources)) {
        const std::string name = entry.path().filename().string();
        // Skips files lying directly in a nested folder called "resources", but not those in the
        // top one: resources/plugin.prefmidi.xml stays, resources/X/resources/plugin.prefmidi.xml
        // goes. The comparison is by actual folder, so the spelling of the path does not matter.
        const bool instruments = entry.path().parent_path().filename() == "resources" &&
                                 !boost::filesystem::equivalent(entry.path().parent_path(), resources);
        // The suffix is 13 characters long. The size is tested first because the unsigned
        // subtraction would wrap for a shorter name and compare would throw.
        if (name.size() > 13 && name.compare(name.size() - 13, 13, ".prefmidi.xml") == 0 && !instruments)
            shipped.push_back(entry.path().string());
    }
    // Guards against a wrong folder, where an empty list would let the loop below pass without
    // reading a file.
    ASSERT_GE(shipped.size(), 2u);

    for (const ParamNameResolver* resolver : {&controllerSide, &processorSide}) {
        const char* side = resolver == &processorSide ? "processor" : "controller";
        LogCapture log;
        for (const std::string& path : shipped) {
            ProcessorMidiAssignments file;
            // The flag is true only for the description, found by comparing path strings; this
            // works because both paths start from the same resources string.
            EXPECT_TRUE(file.LoadMIDIConfigs(path, path == description, *resolver)) << side << " " << path;
        }

        // The parameters the description names, with their value names as the content gives them.
        MidiTest::FakeParamManager owner;
        for (const char* name : {"SLOT1_GAIN", "SLOT2_GAIN", "SLOT1_PAN", "SLOT2_PAN", "Send1_GAIN", "Send2_GAIN",
                                 "MasterVolume", "Send1_ACTIVE", "Send2_ACTIVE"}) {
            const uint32_t id = (*resolver)(name);
            ASSERT_NE(id, kUnknownParamId) << side << " " << name;
            owner.Add(id, 0.0f, table.GetDescriptor(id).mValueNames.size());
        }
        auto ports = std::make_shared<MidiTest::FakeMidiPorts>(std::vector<std::string>{port});
        OutputMidiManager output(&owner, ports);
        ASSERT_TRUE(output.LoadMIDIControllers(description, *resolver)) << side << "\n" << log.All();
        EXPECT_EQ(output.GetCurrentControllerName(), "Generic Controller") << side;
        EXPECT_EQ(output.GetCurrentInputName(), port) << side;
        // Messages may still be on their way when loading returns, so they are counted only after
        // this wait.
        output.WaitUntilSent();
        EXPECT_GE(ports->Sent().size(), 6u) << side << ": start-up actions and current values";

        const HardwareControllerInfo info = ProbeHardwareControllers(description, *resolver, ports);
        EXPECT_EQ(info.mDescriptionPath, description) << side;
        EXPECT_EQ(info.mConnectedController, "Generic Controller") << side;
        ProcessorMidiAssignments model;
        LoadStartupMidiConfigs(model, resources, info, *resolver);
        // A user's file would add its names here, so this relies on none being present.
        EXPECT_EQ(model.GetMIDIConfigNames(), (std::vector<std::string>{"Default", "Empty"})) << side;
        EXPECT_EQ(model.GetCurrentMIDIConfigName(), "Default") << side;
        EXPECT_EQ(model.GetCurrentControllerMIDIConfigName(), "Generic Controller") << side;
        // The generic controller brings the mixer's knobs on controllers 70 to
        // 75 of channel 1 and nothing else: controller 7, which a user learns
        // (and may remove again), is never taken by it.
        int assigned = 0;
        // Channels count from 0, so channel 1 is index 0. The range runs past the 128 control
        // change numbers to include 128 and 129; the link table tests assign 129 to the bend
        // entry.
        for (int channel = 0; channel < 16; ++channel)
            for (int controller = 0; controller < 130; ++controller) {
                Norvane::JuceNorvaneLib::MidiCCAssignment assignment;
                if (model.ResolveMidiAssignment(controller, channel, assignment))
                    ++assigned;
                if (controller == 7) {
                    EXPECT_FALSE(model.ResolveMidiAssignment(controller, channel, assignment))
                        << side << " channel " << channel;
                }
            }
        // Six over all channels together, 70 to 75 on a single one; a controller answering on a
        // second channel would raise the count.
        EXPECT_EQ(assigned, 6) << side;
        Norvane::JuceNorvaneLib::MidiCCAssignment knob;
        ASSERT_TRUE(model.ResolveMidiAssignment(70, 0, knob)) << side;
        EXPECT_EQ(knob.paramId, static_cast<int32_t>((*resolver)("SLOT1_GAIN"))) << side;
        for (const std::string& line : log.Lines())
            EXPECT_EQ(line.find("| error"), std::string::npos) << side << ": " << line;
        EXPECT_FALSE(log.Contains("running without hardware controllers") || log.Contains("configurations ignored"))
            << side << "\n"
            << log.All();
    }
}
