/*
 * Checks how plug-in objects are created and destroyed, and how parameter edits travel from the
 * controller side to the audio side. The loader tests run the fixture in several shapes and
 * compare its logged calls with the expected order. The handler tests write edits with performEdit
 * or restartComponent, call SwapEditionBuffers as a block would, and read the front buffer. An
 * edit is visible there only after a swap that got the lock.
 */
#include "LogCapture.h"
#include "StandaloneSupport.h"
#include "Vst3PluginHandler.h"

#include <gtest/gtest.h>

#include <public.sdk/source/vst/vsteditcontroller.h>

#include <thread>

using namespace Norvane::Standalone;
using namespace Steinberg;
using namespace Steinberg::Vst;
using StandaloneTest::FixtureEnv;
using StandaloneTest::Joined;
using StandaloneTest::LoadedLibrary;
using StandaloneTest::MissingInOrder;

// Each case asks for the component, then the controller, then terminates, and afterwards reads the
// log of what the fixture's objects went through.
TEST(Vst3PluginLoader, CreatesInitialisesTerminatesAndReleasesEachShape)
{
    struct Case {
        const char* variant;
        bool controller;
        // Must appear in this order; the counts at the end of the loop rule out repeats of the
        // component's calls.
        std::vector<std::string> calls;
    };
    // The order of termination differs by shape: with separate objects the component goes first,
    // while in the "single" shape the controller side does. A failing controller still leaves a
    // component that has to be terminated and destroyed.
    const Case cases[] = {
        {"",
         true,
         {"component initialize", "controller initialize", "component terminate", "controller terminate",
          "component destroyed", "controller destroyed"}},
        {"single",
         true,
         {"component initialize", "single initialize", "single terminate", "component terminate", "single destroyed",
          "component destroyed"}},
        {"badcontroller", false, {"component initialize", "component terminate", "component destroyed"}},
    };
    for (const auto& c : cases) {
        // Declared before the library so that the variant is set when it loads.
        FixtureEnv env(c.variant);
        LoadedLibrary library;
        ASSERT_TRUE(library.Load()) << library.mError;
        Norvane::Test::LogCapture log;
        auto loader = library.MakeLoader();
        IComponent* component = loader->getComponent();
        ASSERT_NE(component, nullptr) << c.variant;
        EXPECT_EQ(loader->getComponent(), component) << "created once";
        IEditController* controller = loader->getController();
        EXPECT_EQ(controller != nullptr, c.controller) << c.variant;
        if (!c.controller) {
            EXPECT_TRUE(log.Contains("HOST - no controller")) << log.All();
            EXPECT_TRUE(log.Contains("mController != NULL")) << log.All();
        }
        // References held elsewhere do not keep the objects alive.
        component->addRef();
        component->addRef();
        // The component is destroyed here despite the two extra references, so neither pointer may
        // be used afterwards; the checks below read only the log.
        loader->Terminate();
        const auto lines = env.Lines();
        EXPECT_EQ(MissingInOrder(lines, c.calls), "") << c.variant << "\n" << Joined(lines);
        EXPECT_EQ(env.Count("component terminate"), 1u) << c.variant;
        EXPECT_EQ(env.Count("component destroyed"), 1u) << c.variant;
        // The controller logs under a different name in each shape, so the two counts are added:
        // one initialisation in all, or none when there is no controller.
        EXPECT_EQ(env.Count("controller initialize") + env.Count("single initialize"), c.controller ? 1u : 0u);
    }
}

TEST(Vst3PluginLoader, AFactoryThatCreatesNothingGivesNoComponent)
{
    FixtureEnv env("");
    LoadedLibrary library;
    ASSERT_TRUE(library.Load()) << library.mError;
    PClassInfo unknown = library.mInfo;
    // Flipping some bits of the class id always gives a different id, one for which the factory
    // has no class to create.
    unknown.cid[0] ^= 0x55;
    Norvane::Test::LogCapture log;
    Vst3PluginLoader loader(library.mModule.GetFactory(), unknown, static_cast<FUnknown*>(&library.mHost));
    EXPECT_EQ(loader.getComponent(), nullptr);
    EXPECT_TRUE(log.Contains("HOST Failed to create instance of PROCESSOR")) << log.All();
    EXPECT_TRUE(log.Contains("HOST error on widget creation")) << log.All();
    EXPECT_EQ(loader.getController(), nullptr);
    // Terminating a loader that created nothing has to be harmless as well.
    loader.Terminate();
}

namespace {

struct Change {
    ParamID id;
    int32 offset;
    ParamValue value;
};

// Lists every point of every queue, so a parameter holding two points would show up twice. It does
// not swap buffers, so reading again gives the same changes.
std::vector<Change> Read(IParameterChanges& changes)
{
    std::vector<Change> out;
    for (int32 i = 0; i < changes.getParameterCount(); ++i) {
        IParamValueQueue* queue = changes.getParameterData(i);
        for (int32 p = 0; p < queue->getPointCount(); ++p) {
            Change c{queue->getParameterId(), 0, 0};
            queue->getPoint(p, c.offset, c.value);
            out.push_back(c);
        }
    }
    return out;
}

// A controller with n parameters whose values are i / n.
class ValuesController : public EditController {
  public:
    // Ids run from 0 to n - 1 in the order added, so id and index agree. The values differ and
    // stay below 1: with n = 300, parameter 150 has 0.5.
    explicit ValuesController(int n)
    {
        for (int i = 0; i < n; ++i) {
            parameters.addParameter(STR16("p"), nullptr, 0, 0.0, ParameterInfo::kCanAutomate, static_cast<ParamID>(i));
            parameters.getParameter(static_cast<ParamID>(i))->setNormalized(static_cast<double>(i) / n);
        }
    }
};

} // namespace

TEST(Vst3PluginHandler, EditsBeforeASwapReachTheNextBlockOncePerParameter)
{
    auto* handler = new Vst3PluginHandler();
    // Room for the parameters is set before the first edit.
    handler->SetMaxParameters(16);
    handler->performEdit(7, 0.2);
    handler->performEdit(7, 0.9);
    handler->performEdit(3, 0.5);
    EXPECT_EQ(handler->GetFrontBuffer().getParameterCount(), 0) << "edits go to the back buffer";
    handler->SwapEditionBuffers();
    auto block = Read(handler->GetFrontBuffer());
    // Three edits give two entries: the second edit of 7 replaces 0.2 with 0.9 instead of adding a
    // point, and 7 keeps its place ahead of 3 because it was edited first.
    ASSERT_EQ(block.size(), 2u);
    EXPECT_EQ(block[0].id, 7u);
    EXPECT_EQ(block[0].offset, 0);
    EXPECT_DOUBLE_EQ(block[0].value, 0.9);
    EXPECT_EQ(block[1].id, 3u);
    // The next swap without edits: nothing.
    handler->SwapEditionBuffers();
    EXPECT_EQ(handler->GetFrontBuffer().getParameterCount(), 0);

    // The count reaches zero, so the test held the last reference and this call frees the handler;
    // there is no delete.
    EXPECT_EQ(handler->release(), 0u);
}

TEST(Vst3PluginHandler, ABusyLockSkipsTheSwap)
{
    auto* handler = new Vst3PluginHandler();
    handler->SetMaxParameters(4);
    handler->performEdit(1, 0.1);
    // Leaves parameter 1 in the front buffer and, after the next edit, parameter 2 waiting in the
    // back one, so the two can be told apart below.
    handler->SwapEditionBuffers();
    handler->performEdit(2, 0.2);

    Norvane::Test::LogCapture log;
    // A handshake between the threads: the editor reports that it holds the lock, then keeps it
    // until told to let go.
    std::atomic<bool> locked{false}, release{false};
    // The component handler's lock held by a thread that is writing an edit.
    std::thread editor([&] {
        handler->WithEditLock([&] {
            locked = true;
            while (!release)
                std::this_thread::yield();
        });
    });
    // Without this wait the swap could run before the lock is taken and succeed.
    while (!locked)
        std::this_thread::yield();
    // Must return at once. If it waited for the lock the test would hang, since release is set
    // only afterwards.
    handler->SwapEditionBuffers();
    release = true;
    // Once the thread has ended the lock is free, so the second swap cannot be skipped.
    editor.join();
    EXPECT_TRUE(log.Contains("HOST parameter changes are held back while the lock is taken"));
    auto same = Read(handler->GetFrontBuffer());
    ASSERT_EQ(same.size(), 1u);
    EXPECT_EQ(same[0].id, 1u) << "the processor reads the previous block's changes again";
    handler->SwapEditionBuffers();
    auto next = Read(handler->GetFrontBuffer());
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].id, 2u) << "the edit arrives one block later";
    handler->release();
}

TEST(Vst3PluginHandler, RestartComponentQueuesEveryParameterOnlyForParamValuesChanged)
{
    auto* handler = new Vst3PluginHandler();
    // Large enough for all 300 parameters to be queued in one go.
    handler->SetMaxParameters(300);
    EXPECT_EQ(handler->restartComponent(kParamValuesChanged), kResultFalse) << "no controller yet";
    auto* controller = new ValuesController(300);
    handler->SetController(controller);
    // Only kParamValuesChanged by itself queues values. Combined with another flag it is refused
    // as a whole and nothing is queued, while a MIDI assignment change alone is accepted without
    // queuing anything.
    const struct {
        int32 flags;
        tresult result;
        size_t queued;
    } cases[] = {
        {kMidiCCAssignmentChanged, kResultOk, 0},
        {kParamValuesChanged | kMidiCCAssignmentChanged, kResultFalse, 0},
        {kReloadComponent, kResultFalse, 0},
        {kParamValuesChanged, kResultOk, 300},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(handler->restartComponent(c.flags), c.result) << c.flags;
        // Swapping in the refused cases too makes the empty front buffer proof that nothing was
        // waiting in the back.
        handler->SwapEditionBuffers();
        const auto queued = Read(handler->GetFrontBuffer());
        ASSERT_EQ(queued.size(), c.queued) << c.flags;
        for (size_t i = 0; i < queued.size(); ++i) {
            EXPECT_EQ(queued[i].id, i);
            // The values are those the controller holds now, i / 300, not defaults.
            EXPECT_DOUBLE_EQ(queued[i].value, static_cast<double>(i) / 300);
        }
    }
    handler->release();
    // The test still holds the reference from new, so it lets go of the controller itself, after
    // the handler.
    controller->release();
}
