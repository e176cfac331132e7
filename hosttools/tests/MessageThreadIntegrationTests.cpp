// The plug-in's deferred work in hosts that run none of it: JUCE's VST3
// hosting with no editor open runs only its own message loop, so the
// plug-in's message thread does the work, one per loaded library.
#include "PluginTestSupport.h"

#include <juce_audio_processors/format_types/VST3_SDK/pluginterfaces/base/ipluginbase.h>
#include <juce_audio_processors/format_types/VST3_SDK/pluginterfaces/vst/ivstaudioprocessor.h>
#include <juce_audio_processors/format_types/VST3_SDK/pluginterfaces/vst/ivstcomponent.h>
#include <juce_audio_processors/format_types/VST3_SDK/pluginterfaces/vst/ivsteditcontroller.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace pvtest;

namespace {

using Clock = std::chrono::steady_clock;

// Wall time from now until a note held from the first block sounds, in
// blocks of real-time size paced at about real time; at most `limit`.
Clock::duration TimeToSound(PvHost::PluginHost& host, Clock::duration limit)
{
    // In five seconds, at 8 ms of sleep or more per block, the loop renders at most 625 blocks, or
    // 320000 samples. The ten-second length is longer than that at any rate above 32 kHz, so the
    // note does not run out during the wait.
    const std::vector<PvHost::Note> held = {{0, static_cast<int>(kRate * 10), 60, 0.8f}};
    juce::AudioBuffer<float> block;
    const auto start = Clock::now();
    for (int64_t position = 0; Clock::now() - start < limit; position += 512) {
        host.RenderBlock(block, position, 512, held);
        // The threshold is -60 dB of full scale, so near-silent residue does not count as sound.
        // The time returned includes rendering the block that crossed it.
        if (PvHost::PluginHost::Peak(block) > 1e-3f)
            return Clock::now() - start;
        // Without the pause the blocks would run through faster than real time, and the plug-in's
        // message thread would get less wall time per block to finish its work.
        std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }
    // The largest duration stands for silence up to the limit, so a caller's upper bound fails
    // without a separate check.
    return Clock::duration::max();
}

} // namespace

TEST(MessageThread, ARestoredInstrumentPlaysWithinASecondWithNoEditorOpen)
{
    juce::MemoryBlock saved;
    {
        // The scope destroys this instance before the next one loads, so the thread counted below
        // belongs to the restoring instance. Only the saved state outlives it.
        PvHost::PluginHost maker;
        juce::String error;
        ASSERT_TRUE(maker.Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) << error;
        ASSERT_TRUE(maker.ChooseInstrument(kDovetail));
        saved = maker.GetState();
    }
    PvHost::PluginHost host;
    juce::String error;
    ASSERT_TRUE(host.Load(PV_BUNDLE_PATH, kRate, kMaxBlock, error)) << error;
    EXPECT_EQ(ThreadsNamedOnceSettled(kMessageThreadName, 1), 1);
    host.SetState(saved);
    // The clock starts after SetState has returned, so only work still pending then is measured.
    // The five-second limit lets a slow restore report its real time instead of stopping at one
    // second.
    const auto elapsed = TimeToSound(host, std::chrono::seconds(5));
    EXPECT_LT(elapsed, std::chrono::seconds(1));
}

TEST(MessageThread, TenInstancesInRandomOrderShareOneThreadAndLeaveNoneBehind)
{
    // The host's own threads start with its first instance.
    {
        PvHost::PluginHost warmUp;
        juce::String error;
        ASSERT_TRUE(warmUp.Load(PV_BUNDLE_PATH, kRate, 512, error)) << error;
    }
    // The baseline below must not include a message thread, or one left behind at the end would go
    // unnoticed.
    ASSERT_EQ(ThreadsNamedOnceSettled(kMessageThreadName, 0), 0);
    const int before = ThreadCount();

    // The fixed seed repeats the same order of creations and removals on each run.
    std::mt19937 random(34);
    std::vector<std::unique_ptr<PvHost::PluginHost>> hosts;
    int created = 0;
    juce::AudioBuffer<float> block;
    // Each pass makes or destroys one instance, so the loop ends after twenty passes, with ten
    // made and none left.
    while (created < 10 || !hosts.empty()) {
        // An empty list forces a creation, which also keeps the modulo by its size below from
        // dividing by zero. Otherwise about two passes in three create until ten are made, and
        // then the rest only remove.
        const bool create = created < 10 && (hosts.empty() || random() % 3 != 0);
        if (create) {
            auto host = std::make_unique<PvHost::PluginHost>();
            juce::String error;
            ASSERT_TRUE(host->Load(PV_BUNDLE_PATH, kRate, 512, error)) << error;
            host->RenderBlock(block, 0, 512, {});
            hosts.push_back(std::move(host));
            ++created;
        } else {
            hosts.erase(hosts.begin() + static_cast<long>(random() % hosts.size()));
        }
        // The list can also empty midway. The thread must then end, and start again with the next
        // instance.
        const int expected = hosts.empty() ? 0 : 1;
        EXPECT_EQ(ThreadsNamedOnceSettled(kMessageThreadName, expected), expected) << created << " made";
    }
    EXPECT_LE(ThreadCount(), before);
}

// The library is driven through its factory without a host, so the test alone decides when each
// object and the library go. The second round repeats it all after an unload.
TEST(MessageThread, TheLastInstanceJoinsTheThreadAlsoWhenTheLibraryIsUnloaded)
{
    const std::string library = std::string(PV_BUNDLE_PATH) + "/Contents/x86_64-linux/Polyvault.so";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        using GetFactory = Steinberg::IPluginFactory* (*)();
        auto getFactory = reinterpret_cast<GetFactory>(dlsym(handle, "GetPluginFactory"));
        ASSERT_NE(getFactory, nullptr);
        Steinberg::IPluginFactory* factory = getFactory();
        Steinberg::TUID processorId = {}, controllerId = {};
        for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i) {
            Steinberg::PClassInfo info;
            ASSERT_EQ(factory->getClassInfo(i, &info), Steinberg::kResultOk);
            // The category is a character array, so the string makes this a comparison of text,
            // not of addresses. A class of another category goes to the controller's identifier.
            std::memcpy(std::string(info.category) == kVstAudioEffectClass ? processorId : controllerId, info.cid,
                        sizeof(Steinberg::TUID));
        }
        // Each successful createInstance hands over a reference, which the release calls below
        // give back.
        Steinberg::Vst::IComponent* component = nullptr;
        Steinberg::Vst::IEditController* controller = nullptr;
        ASSERT_EQ(
            factory->createInstance(processorId, Steinberg::Vst::IComponent::iid, reinterpret_cast<void**>(&component)),
            Steinberg::kResultOk);
        ASSERT_EQ(factory->createInstance(controllerId, Steinberg::Vst::IEditController::iid,
                                          reinterpret_cast<void**>(&controller)),
                  Steinberg::kResultOk);
        EXPECT_EQ(ThreadsNamedOnceSettled(kMessageThreadName, 1), 1);
        component->release();
        EXPECT_EQ(ThreadsNamedOnceSettled(kMessageThreadName, 1), 1) << "the controller still uses it";
        controller->release();
        // The thread has to be gone before dlclose, since unmapping code that a thread still runs
        // would crash the process.
        EXPECT_EQ(ThreadsNamedOnceSettled(kMessageThreadName, 0), 0);
        factory->release();
        using Exit = bool (*)();
        // The exit function is optional here, and it must run while the library is still mapped.
        if (auto exitModule = reinterpret_cast<Exit>(dlsym(handle, "ModuleExit"))) {
            EXPECT_TRUE(exitModule());
        }
        EXPECT_EQ(dlclose(handle), 0);
        EXPECT_EQ(ThreadsNamedOnceSettled(kMessageThreadName, 0), 0);
    }
}
