/*
 * Takes Vst3Plugin instances through creation, controller start-up, parameter dispatch and
 * deletion, and checks what the plug-in was told, what was logged and what is left on disk. Most
 * tests host a fixture library that records its calls, read back through FixtureEnv; the last one
 * hosts an in-process factory whose objects throw from a chosen call. Instances are made with
 * plain new because the delete is part of what is tested: it saves both states and tears the
 * plug-in down. The state files are therefore read after the delete, and the loaded library, or
 * the factory, has to outlive the instance.
 */
#include "LogCapture.h"
#include "StandaloneSupport.h"
#include "Vst3Plugin.h"

#include <pluginterfaces/base/ibstream.h>
#include <public.sdk/source/vst/vstcomponent.h>
#include <public.sdk/source/vst/vsteditcontroller.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

using namespace Norvane::Standalone;
using namespace Steinberg;
using namespace Steinberg::Vst;
using StandaloneTest::FixtureEnv;
using StandaloneTest::Hex;
using StandaloneTest::Joined;
using StandaloneTest::LoadedLibrary;
using StandaloneTest::MissingInOrder;

namespace {

// Both paths are worked out during static initialisation, before a test has made its FixtureEnv,
// so StateFile has to give the same answer at that point as it does later.
const std::string kProcessorFile = FixtureEnv::StateFile(Vst3Plugin::kProcessorStateFile);
const std::string kControllerFile = FixtureEnv::StateFile(Vst3Plugin::kControllerStateFile);

// One parameter of a block with the value it ends the block on.
struct Change {
    ParamID id;
    ParamValue value;
};

std::vector<Change> Read(IParameterChanges* changes)
{
    std::vector<Change> out;
    for (int32 i = 0; i < changes->getParameterCount(); ++i) {
        IParamValueQueue* queue = changes->getParameterData(i);
        int32 offset = 0;
        ParamValue value = 0;
        if (queue->getPointCount() > 0 && queue->getPoint(queue->getPointCount() - 1, offset, value) == kResultOk)
            out.push_back({queue->getParameterId(), value});
    }
    return out;
}

} // namespace

TEST(Vst3Plugin, TheStateFolderIsThePerUserTemporaryFolder)
{
    const std::string folder = Vst3Plugin::StateFolder();
    const char* root = std::getenv("POLYVAULT_PROGRAMDATA");
    ASSERT_NE(root, nullptr) << "the tests point the data root at their own folder";
    // rfind with position 0 can match at the very start alone, so this is a starts-with test that
    // does not search the rest of the path.
    EXPECT_EQ(folder.rfind(root, 0), 0u) << folder;
    EXPECT_NE(folder.find("/Norvane/"), std::string::npos) << folder;
    EXPECT_EQ(folder.substr(folder.size() - 5), "/tmp/") << folder;
}

TEST(Vst3Plugin, BothStateFilesAreRestoredInOrderAndOneAloneRestoresNothing)
{
    // The explicit length keeps the embedded null: ten characters, the null and 0x7f make 12
    // bytes. Without it the string would end after "proc-bytes", and a restore that stops at a
    // null would go unnoticed.
    const std::string processor = std::string("proc-bytes\0\x7f", 12);
    const std::string controller = "ctrl-bytes";
    // The second pass leaves out the processor file, so the controller file is there alone.
    for (const bool both : {true, false}) {
        FixtureEnv env("");
        StandaloneTest::WriteFile(kControllerFile, controller);
        if (both)
            StandaloneTest::WriteFile(kProcessorFile, processor);
        LoadedLibrary library;
        ASSERT_TRUE(library.Load()) << library.mError;
        Norvane::Test::LogCapture log;
        auto* plugin = new Vst3Plugin(library.MakeLoader());
        EXPECT_TRUE(plugin->InitController());
        // A snapshot from before the delete, so the start-up calls are judged apart from those of
        // the tear-down.
        const auto lines = env.Lines();
        // The numbers follow the arguments of activateBus: media type, direction, index, state. "1
        // 0 0 1" is thus event input bus 0 switched on, and "0 1 0 1" audio output bus 0. The
        // buses come first, then the handler, then the connection of the two halves.
        EXPECT_EQ(MissingInOrder(lines, {"component activateBus 0 0 0 1", "component activateBus 1 0 0 1 0",
                                         "component activateBus 0 1 0 1 0", "controller setComponentHandler handler",
                                         "component connect", "controller connect"}),
                  "")
            << Joined(lines);
        // The processor's bytes go to both halves: the controller first takes over the processor's
        // state and then gets its own on top. In the other order the processor's values could
        // overwrite what the controller had just restored.
        if (both) {
            EXPECT_EQ(MissingInOrder(lines, {"component setState " + Hex(processor),
                                             "controller setComponentState " + Hex(processor),
                                             "controller setState " + Hex(controller)}),
                      "")
                << Joined(lines);
        } else {
            // The controller file exists in this pass, yet it is not applied either: a controller
            // state without its processor state would leave the two halves disagreeing.
            EXPECT_EQ(env.Count("component setState"), 0u);
            EXPECT_EQ(env.Count("controller setComponentState"), 0u);
            EXPECT_EQ(env.Count("controller setState"), 0u);
            EXPECT_TRUE(log.Contains("Failed to find " + kProcessorFile)) << log.All();
        }
        ::setenv("PV_VST3_FIXTURE_STATE_P", "saved-processor", 1);
        ::setenv("PV_VST3_FIXTURE_STATE_C", "saved-controller", 1);
        // The fixture's state variables have to be set before this, since the destructor is what
        // calls getState. The library is still loaded here and goes at the end of the pass, after
        // the last call into its code.
        delete plugin;
        // Destruction writes both, as the fixture's getState wrote them.
        EXPECT_EQ(StandaloneTest::ReadFile(kProcessorFile), "saved-processor");
        EXPECT_EQ(StandaloneTest::ReadFile(kControllerFile), "saved-controller");
        // Both states are fetched after the disconnect but before either terminate, while the two
        // objects are still initialised.
        EXPECT_EQ(MissingInOrder(env.Lines(), {"component disconnect", "controller disconnect", "component getState",
                                               "controller getState", "component terminate", "controller terminate"}),
                  "")
            << Joined(env.Lines());
    }
}

TEST(Vst3Plugin, AFailedSaveKeepsThePreviousStateFiles)
{
    // In this mode the fixture's getState reports failure, so the save has nothing valid to write.
    FixtureEnv env("failgetstate");
    StandaloneTest::WriteFile(kProcessorFile, "old-processor");
    StandaloneTest::WriteFile(kControllerFile, "old-controller");
    LoadedLibrary library;
    ASSERT_TRUE(library.Load()) << library.mError;
    Norvane::Test::LogCapture log;
    auto* plugin = new Vst3Plugin(library.MakeLoader());
    plugin->InitController();
    delete plugin;
    EXPECT_TRUE(log.Contains("save failed")) << log.All();
    // The old bytes have to survive whole; a save that emptied the file before asking for the
    // state would fail here.
    EXPECT_EQ(StandaloneTest::ReadFile(kProcessorFile), "old-processor");
    EXPECT_EQ(StandaloneTest::ReadFile(kControllerFile), "old-controller");
    // No temporary file is left beside them.
    for (const auto& entry : boost::filesystem::directory_iterator(Vst3Plugin::StateFolder()))
        EXPECT_EQ(entry.path().filename().string().find(".part-"), std::string::npos) << entry.path();
}

TEST(Vst3Plugin, MappedControllersReachTheProcessorAndTheControllerThroughTheDispatch)
{
    FixtureEnv env("");
    ::setenv("PV_VST3_FIXTURE_PARAMS", "32", 1);
    LoadedLibrary library;
    ASSERT_TRUE(library.Load()) << library.mError;
    auto* plugin = new Vst3Plugin(library.MakeLoader());
    plugin->InitController();

    // One controller: the processor sees it in the same block.
    plugin->MidiCCToParameter(0, 10, 0.5);
    // Reading the input changes hands over what has been queued so far. The size is asserted
    // because the next lines index into the result.
    auto block = Read(plugin->GetInputParameterChanges());
    ASSERT_EQ(block.size(), 1u);
    EXPECT_EQ(block[0].id, 10u);
    EXPECT_DOUBLE_EQ(block[0].value, 0.5);
    // The controller is not told when the message arrives but at this call, which stands for one
    // tick. The count of one also shows that the change is not sent twice.
    plugin->DispatchParamsToController();
    EXPECT_EQ(env.Count("controller setParamNormalized 10 0.500000"), 1u);

    // A burst of 17 between two ticks: all reach the processor, 16 the controller.
    env.ClearLog();
    // Controllers 0 to 16 with values 0.00 to 0.16, one more than the controller side takes
    // between two ticks.
    for (int cc = 0; cc < 17; ++cc)
        plugin->MidiCCToParameter(1, cc, cc / 100.0);
    block = Read(plugin->GetInputParameterChanges());
    // 17 and not 18: the change read from the earlier block has been used up and does not come
    // back.
    EXPECT_EQ(block.size(), 17u);
    plugin->DispatchParamsToController();
    EXPECT_EQ(env.Count("controller setParamNormalized"), 16u) << Joined(env.Lines());
    // Together with the next check this shows which change is lost: the newest, 16, while 15 still
    // arrives with 0.15. The trailing space ends the id, so a longer number starting with 16 could
    // not match.
    EXPECT_EQ(env.Count("controller setParamNormalized 16 "), 0u);
    EXPECT_EQ(env.Count("controller setParamNormalized 15 0.150000"), 1u);
    // Unassigned (127), pitch bend (129) and channel pressure (128).
    plugin->MidiCCToParameter(0, 127, 1.0);
    plugin->MidiCCToParameter(0, kPitchBend, 0.25);
    plugin->MidiCCToParameter(0, kAfterTouch, 0.75);
    block = Read(plugin->GetInputParameterChanges());
    ASSERT_EQ(block.size(), 2u);
    // The fixture with 32 parameters maps a controller to its number modulo 32: pitch bend, 129,
    // gives 1 and channel pressure, 128, gives 0. The order is that of the calls, and the
    // unassigned 127 has left no entry.
    EXPECT_EQ(block[0].id, static_cast<ParamID>(kPitchBend % 32));
    EXPECT_EQ(block[1].id, static_cast<ParamID>(kAfterTouch % 32));
    delete plugin;
}

TEST(Vst3Plugin, AControllerWithoutMidiMappingLogsEachMessage)
{
    FixtureEnv env("nomidimapping");
    LoadedLibrary library;
    ASSERT_TRUE(library.Load()) << library.mError;
    auto* plugin = new Vst3Plugin(library.MakeLoader());
    plugin->InitController();
    // Capturing starts after InitController, so the count below covers the two messages alone.
    Norvane::Test::LogCapture log;
    plugin->MidiCCToParameter(0, 7, 0.5);
    plugin->MidiCCToParameter(0, 8, 0.5);
    // Two messages give two lines: the complaint is not held back after the first. The messages
    // themselves are dropped, as the empty block shows.
    EXPECT_EQ(log.Count("could not resolve Steinberg::Vst::IMidiMapping interface on VST3 Controller"), 2u);
    EXPECT_EQ(Read(plugin->GetInputParameterChanges()).size(), 0u);
    delete plugin;
}

TEST(Vst3Plugin, AdjustViewRectAddsTheTitleBarAndUndoesTheDisplayScale)
{
    FixtureEnv env("");
    LoadedLibrary library;
    ASSERT_TRUE(library.Load()) << library.mError;
    auto* plugin = new Vst3Plugin(library.MakeLoader());
    // The title bar is added to the height before the scale is divided out, and fractions are cut
    // off: (800 + 26) / 1.5 = 550.67 gives 550. A scale of 1.001 counts as 1, as 640 would
    // otherwise shrink to 639. In the last row the origin matters: 410 / 2 = 205 less the left
    // edge of 10 is 195, and (300 + 20) / 2 = 160 less the top of 10 is 150.
    const struct {
        double scale;
        int titleBar;
        ViewRect in;
        int width, height;
    } cases[] = {
        {1.5, 26, ViewRect(0, 0, 1200, 800), 800, 550},
        {1.0, 26, ViewRect(0, 0, 1200, 800), 1200, 826},
        {1.001, 0, ViewRect(0, 0, 640, 480), 640, 480},
        {2.0, 20, ViewRect(10, 10, 410, 310), 195, 150},
    };
    for (const auto& c : cases) {
        // The metrics are callbacks that read the current row by reference. Each pass replaces
        // them, and the table outlives the instance, which is deleted before the scope ends.
        plugin->SetDisplayMetrics([&] { return c.scale; }, [&] { return c.titleBar; });
        ViewRect rect = c.in;
        plugin->AdjustViewRect(rect);
        EXPECT_EQ(rect.right - rect.left, c.width) << c.scale;
        EXPECT_EQ(rect.bottom - rect.top, c.height) << c.scale;
    }
    delete plugin;
}

namespace {

// A plug-in of the test's own that throws from one chosen call, and counts
// what became of its two objects.
enum class ThrowFrom {
    kComponentInitialize,
    kParameterCount,
    kComponentHandler,
    kParameterInfo,
    kCreateView,
    // Thrown by the controller's getState, so during the save and not during a restore.
    kControllerState
};

// Shared by reference between the factory and the objects it makes, so it has to be declared
// before them and outlive them. It carries the chosen call in and the counts out.
struct ThrowingPlugin {
    ThrowFrom mWhere;
    // Raised in the constructors and lowered in the destructors; a reference that is never
    // released leaves it above zero.
    int mAlive = 0;
    // Counts calls, not objects, so terminating one object twice would show up as well.
    int mTerminated = 0;
};

const FUID kThrowingComponentId(0x50560001, 0x11, 0x22, 0x33);
const FUID kThrowingControllerId(0x50560002, 0x11, 0x22, 0x33);

// Derives from Component and not from an audio effect, so a query for the audio processor
// interface finds none.
class ThrowingComponent : public Component {
  public:
    explicit ThrowingComponent(ThrowingPlugin& plugin) : mPlugin(plugin)
    {
        ++mPlugin.mAlive;
        // The id the host gets when it asks the component for its controller class; it is the one
        // createInstance answers with a ThrowingController.
        setControllerClass(kThrowingControllerId);
    }
    ~ThrowingComponent() override { --mPlugin.mAlive; }
    tresult PLUGIN_API initialize(FUnknown* context) override
    {
        // Thrown before the base class has run, so the component stays uninitialised. The table in
        // the test still expects one terminate call for this case.
        if (mPlugin.mWhere == ThrowFrom::kComponentInitialize)
            throw std::runtime_error("thrown by initialize");
        return Component::initialize(context);
    }
    tresult PLUGIN_API terminate() override
    {
        ++mPlugin.mTerminated;
        return Component::terminate();
    }
    // Accepts any bytes, so restoring "old-processor" does not fail before the chosen call is
    // reached.
    tresult PLUGIN_API setState(IBStream*) override { return kResultOk; }
    tresult PLUGIN_API getState(IBStream* state) override
    {
        // An array and not a literal, because write takes a non-const pointer. The 13 leaves out
        // the terminating null, so the file holds exactly "new-processor".
        char bytes[] = "new-processor";
        return state->write(bytes, 13, nullptr);
    }

  private:
    ThrowingPlugin& mPlugin;
};

class ThrowingController : public EditController {
  public:
    explicit ThrowingController(ThrowingPlugin& plugin) : mPlugin(plugin) { ++mPlugin.mAlive; }
    ~ThrowingController() override { --mPlugin.mAlive; }
    tresult PLUGIN_API initialize(FUnknown* context) override
    {
        const tresult result = EditController::initialize(context);
        // Two continuous parameters with ids 1 and 2. Without any, a host looping over the
        // parameters would never call getParameterInfo, and that case would not throw.
        parameters.addParameter(STR16("a"), nullptr, 0, 0.25, ParameterInfo::kCanAutomate, 1);
        parameters.addParameter(STR16("b"), nullptr, 0, 0.75, ParameterInfo::kCanAutomate, 2);
        return result;
    }
    tresult PLUGIN_API terminate() override
    {
        ++mPlugin.mTerminated;
        return EditController::terminate();
    }
    int32 PLUGIN_API getParameterCount() override
    {
        if (mPlugin.mWhere == ThrowFrom::kParameterCount)
            throw std::runtime_error("thrown by getParameterCount");
        return EditController::getParameterCount();
    }
    tresult PLUGIN_API getParameterInfo(int32 index, ParameterInfo& info) override
    {
        if (mPlugin.mWhere == ThrowFrom::kParameterInfo)
            throw std::runtime_error("thrown by getParameterInfo");
        return EditController::getParameterInfo(index, info);
    }
    tresult PLUGIN_API setComponentHandler(IComponentHandler* handler) override
    {
        if (mPlugin.mWhere == ThrowFrom::kComponentHandler)
            throw std::runtime_error("thrown by setComponentHandler");
        return EditController::setComponentHandler(handler);
    }
    // Gives no view even when it does not throw, so the test can expect a null view in all its
    // cases.
    IPlugView* PLUGIN_API createView(FIDString) override
    {
        if (mPlugin.mWhere == ThrowFrom::kCreateView)
            throw std::runtime_error("thrown by createView");
        return nullptr;
    }
    tresult PLUGIN_API setState(IBStream*) override { return kResultOk; }
    // Succeeds without writing a byte when it does not throw, which is why the test compares the
    // processor file alone after a successful save.
    tresult PLUGIN_API getState(IBStream*) override
    {
        if (mPlugin.mWhere == ThrowFrom::kControllerState)
            throw std::runtime_error("thrown by getState");
        return kResultOk;
    }

  private:
    ThrowingPlugin& mPlugin;
};

// Lives on the test's stack, so addRef and release do no counting and a release can never destroy
// it.
class ThrowingFactory : public IPluginFactory {
  public:
    explicit ThrowingFactory(ThrowingPlugin& plugin) : mPlugin(plugin) {}
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API getFactoryInfo(PFactoryInfo*) override { return kNotImplemented; }
    int32 PLUGIN_API countClasses() override { return 1; }
    tresult PLUGIN_API getClassInfo(int32, PClassInfo*) override { return kNotImplemented; }
    tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void** obj) override
    {
        FUnknown* made = nullptr;
        // The casts choose one interface base, because both classes reach FUnknown by several
        // paths and a direct conversion would be ambiguous.
        if (FUnknownPrivate::iidEqual(cid, kThrowingComponentId.toTUID()))
            made = static_cast<IComponent*>(new ThrowingComponent(mPlugin));
        else if (FUnknownPrivate::iidEqual(cid, kThrowingControllerId.toTUID()))
            made = static_cast<IEditController*>(new ThrowingController(mPlugin));
        if (!made)
            return kInvalidArgument;
        // A new object starts with one reference and a successful query adds another, so the
        // release leaves the caller as sole owner. If the interface is refused, the same release
        // destroys the object and mAlive falls again.
        const tresult result = made->queryInterface(iid, obj);
        made->release();
        return result;
    }

  private:
    ThrowingPlugin& mPlugin;
};

// The part of the main window the instance uses, off the screen.
class PlainWindow : public juce::Component, public IPluginWindow {
  public:
    juce::Component& GetWindowComponent() override { return *this; }
    void SetPlugin(Vst3Plugin* plugin) override { mPlugin = plugin; }
    // Still set after the instance has been deleted; the test compares it with null and does not
    // follow it.
    Vst3Plugin* mPlugin = nullptr;
};

} // namespace

TEST(Vst3Plugin, WhatThePluginThrowsIsLoggedAndStartUpRestartAndShutDownGoOn)
{
    const struct {
        ThrowFrom where;
        const char* logged;
        int terminated; // objects terminated at the end
    } cases[] = {
        {ThrowFrom::kComponentInitialize, "HOST exception while creating the plug-in: thrown by initialize", 1},
        {ThrowFrom::kParameterCount, "HOST exception while creating the plug-in: thrown by getParameterCount", 2},
        {ThrowFrom::kComponentHandler, "exception while initialising the controller: thrown by setComponentHandler", 2},
        {ThrowFrom::kParameterInfo, "restartComponent: thrown by getParameterInfo", 2},
        {ThrowFrom::kCreateView, "HOST exception while attaching the view: thrown by createView", 2},
        {ThrowFrom::kControllerState, "thrown by getState", 2},
    };
    // Juce's GUI has to be up for as long as a PlainWindow exists, so this stands outside the loop
    // and before the windows.
    juce::ScopedJuceInitialiser_GUI gui;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        FixtureEnv env(""); // only for its clean state files
        StandaloneTest::WriteFile(kProcessorFile, "old-processor");
        StandaloneTest::WriteFile(kControllerFile, "old-controller");
        ThrowingPlugin thrower{c.where};
        ThrowingFactory factory(thrower);
        HostApplication host;
        // The loader gets its class description directly, since the factory's getClassInfo is not
        // implemented.
        const PClassInfo info(kThrowingComponentId.toTUID(), PClassInfo::kManyInstances, kVstAudioEffectClass,
                              "Thrower");
        PlainWindow window;
        Norvane::Test::LogCapture log;
        // The delete is inside as well, so an exception that escapes from the tear-down is caught
        // just like one from start-up.
        EXPECT_NO_THROW({
            auto* plugin =
                new Vst3Plugin(std::make_unique<Vst3PluginLoader>(&factory, info, static_cast<FUnknown*>(&host)));
            plugin->InitController();
            plugin->SetPluginWindow(&window);
            EXPECT_EQ(plugin->GetView(), nullptr);
            plugin->GetHandler()->restartComponent(kParamValuesChanged);
            delete plugin;
        });
        EXPECT_TRUE(log.Contains(c.logged)) << log.All();
        // The window is shown and has the instance, with or without an editor.
        EXPECT_TRUE(window.isVisible());
        EXPECT_NE(window.mPlugin, nullptr);
        // Torn down all the same: terminated and destroyed.
        EXPECT_EQ(thrower.mTerminated, c.terminated);
        EXPECT_EQ(thrower.mAlive, 0);
        // The processor's getState succeeds in this case, yet its old file stays too: the two
        // files are replaced as a pair or not at all.
        if (c.where == ThrowFrom::kControllerState) {
            EXPECT_TRUE(log.Contains("save failed")) << log.All();
            EXPECT_EQ(StandaloneTest::ReadFile(kProcessorFile), "old-processor");
            EXPECT_EQ(StandaloneTest::ReadFile(kControllerFile), "old-controller");
        } else if (c.where != ThrowFrom::kComponentInitialize) {
            // An exception earlier in the life of the instance does not stop the save at its end.
            EXPECT_EQ(StandaloneTest::ReadFile(kProcessorFile), "new-processor");
        }
    }
}
