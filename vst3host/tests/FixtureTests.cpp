/*
 * Drives the fixture plug-in through whole host sessions and compares its call log with the calls
 * made. The tests set the environment, create the instance, exercise it, destroy it and only then
 * read the log, so that teardown is covered too. Expected lines are matched as prefixes in order,
 * with other lines allowed between them. One test walks the variants, one scripts a processing
 * session from bus activation to disconnection, and one runs the editor view under a frame with a
 * run loop.
 */
#include "FixtureSupport.h"
#include "RunLoop.h"
#include "Vst3HostObjects.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <public.sdk/source/common/memorystream.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;
using Vst3HostTest::FixtureEnv;
using Vst3HostTest::FixtureInstance;

namespace {

// Turns state bytes into the form the log uses: "proc" followed by 1 and 2 becomes 70726f630102.
std::string Hex(const std::string& bytes)
{
    std::string out;
    char digits[3];
    // Taken as unsigned char so that a byte from 0x80 up is not sign-extended; as a negative int,
    // 0xF0 would print as fffffff0 and be cut to "ff".
    for (unsigned char c : bytes) {
        std::snprintf(digits, sizeof(digits), "%02x", c);
        out += digits;
    }
    return out;
}

// The expected text only matches if the log prints addresses with the same %p form.
std::string Pointer(const void* p)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%p", p);
    return text;
}

// The lines in order, each found at or after the previous one; the first missing one.
std::string MissingInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected)
{
    auto at = lines.begin();
    for (const auto& want : expected) {
        // rfind with position 0 accepts a match at the start of the line only, which makes this a
        // prefix test. A logged line may carry more text after the expected part.
        at = std::find_if(at, lines.end(), [&](const std::string& l) { return l.rfind(want, 0) == 0; });
        if (at == lines.end())
            return want;
        // Steps past the matched line, so an entry expected twice needs two lines in the log.
        ++at;
    }
    // Empty means that nothing is missing, which is why callers compare the result with "".
    return {};
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const auto& l : lines)
        all += l + "\n";
    return all;
}

} // namespace

TEST(Fixture, EachVariantLoadsThroughTheKit)
{
    struct Case {
        const char* variant;
        bool single;
        bool controller;
        bool midiMapping;
        const char* vendor;
        // The exact value FindClass returns, where a negative one means not found. It is 0 except
        // for othervendor, whose audio class is expected at 1.
        int32 audioClassIndex;
    };
    const Case cases[] = {
        {"", false, true, true, "Norvane Test Fixtures", 0},
        {"single", true, true, true, "Norvane Test Fixtures", 0},
        {"badcontroller", false, false, true, "Norvane Test Fixtures", 0},
        {"nomidimapping", false, true, false, "Norvane Test Fixtures", 0},
        {"single,nomidimapping", true, true, false, "Norvane Test Fixtures", 0},
        {"failgetstate", false, true, true, "Norvane Test Fixtures", 0},
        {"othervendor", false, true, true, "Other Fixture Works", 1},
    };
    // The environment is made anew for each case and before the instance, so a variant does not
    // leak into the next case.
    for (const auto& c : cases) {
        FixtureEnv env(c.variant);
        FixtureInstance fixture;
        ASSERT_TRUE(fixture.Create()) << c.variant << ": " << fixture.mError;
        PFactoryInfo info{};
        ASSERT_EQ(fixture.mModule.GetFactory()->getFactoryInfo(&info), kResultOk);
        EXPECT_STREQ(info.vendor, c.vendor) << c.variant;
        PClassInfo audio{};
        EXPECT_EQ(fixture.mModule.FindClass(kVstAudioEffectClass, audio), c.audioClassIndex) << c.variant;
        EXPECT_EQ(fixture.mSingle, c.single) << c.variant;
        EXPECT_EQ(fixture.mController != nullptr, c.controller) << c.variant;
        // badcontroller ends up without a controller, so mapping, state and parameter count go
        // unchecked there and its midiMapping entry is not compared.
        if (fixture.mController) {
            IMidiMapping* mapping = nullptr;
            // The result is kept as a bool and compared with the table, because the nomidimapping
            // variants must fail this query.
            const bool hasMapping = fixture.mController->queryInterface(
                                        IMidiMapping::iid, reinterpret_cast<void**>(&mapping)) == kResultOk &&
                                    mapping;
            EXPECT_EQ(hasMapping, c.midiMapping) << c.variant;
            if (mapping) {
                ParamID id = kNoParamId;
                // Controller 10 on bus 0, channel 0 leads to parameter 2; controller 127 has no
                // assignment and must answer kResultFalse, not an error code.
                EXPECT_EQ(mapping->getMidiControllerAssignment(0, 0, 10, id), kResultTrue);
                EXPECT_EQ(id, 2u);
                EXPECT_EQ(mapping->getMidiControllerAssignment(0, 0, 127, id), kResultFalse);
                mapping->release();
            }
            MemoryStream stream;
            const tresult state = fixture.mController->getState(&stream);
            // Both sides are booleans: getState must fail for failgetstate and succeed for the
            // other variants that have a controller.
            EXPECT_EQ(state == kResultOk, std::strcmp(c.variant, "failgetstate") != 0) << c.variant;
            EXPECT_EQ(fixture.mController->getParameterCount(), 8) << c.variant;
        }
        // Called by hand because the terminate and exit lines are checked below, before the
        // destructor would run.
        fixture.Destroy();
        const auto lines = env.Lines();
        EXPECT_EQ(MissingInOrder(lines, {"module entry", "component initialize", "component terminate", "module exit"}),
                  "")
            << c.variant << "\n"
            << Joined(lines);
    }
}

// Makes each host call once with recognizable arguments, so that a wrong order or a changed
// argument shows up as the first missing line.
TEST(Fixture, TheCallLogRecordsAScriptedSessionInOrder)
{
    FixtureEnv env("");
    ::setenv("PV_VST3_FIXTURE_STATE_P", "proc\x01\x02", 1);
    FixtureInstance fixture;
    ASSERT_TRUE(fixture.Create()) << fixture.mError;
    IComponent* component = fixture.mComponent;
    IEditController* controller = fixture.mController;
    ASSERT_NE(controller, nullptr);

    component->activateBus(kAudio, kInput, 0, true); // the fixture has none: refused
    component->activateBus(kEvent, kInput, 0, true);
    component->activateBus(kAudio, kOutput, 0, true);

    IConnectionPoint* componentPoint = nullptr;
    IConnectionPoint* controllerPoint = nullptr;
    ASSERT_EQ(component->queryInterface(IConnectionPoint::iid, reinterpret_cast<void**>(&componentPoint)), kResultOk);
    ASSERT_EQ(controller->queryInterface(IConnectionPoint::iid, reinterpret_cast<void**>(&controllerPoint)), kResultOk);
    // Each side is told about its peer separately, so the log has one connect line for the
    // component and one for the controller.
    componentPoint->connect(controllerPoint);
    controllerPoint->connect(componentPoint);

    MemoryStream state;
    ASSERT_EQ(component->getState(&state), kResultOk);
    int64 end = 0;
    // Writing left the stream position at the end. Without this rewind, and the second one below,
    // the reader would find no bytes and the logged state would not match.
    state.seek(0, IBStream::kIBSeekSet, &end);
    component->setState(&state);
    state.seek(0, IBStream::kIBSeekSet, &end);
    controller->setComponentState(&state);

    IAudioProcessor* processor = nullptr;
    ASSERT_EQ(component->queryInterface(IAudioProcessor::iid, reinterpret_cast<void**>(&processor)), kResultOk);
    // The setup comes before activation, and activation before processing starts. The 4096 frames
    // are the upper limit for a block; the block processed below has 512.
    ProcessSetup setup{kRealtime, kSample32, 4096, 48000.0};
    processor->setupProcessing(setup);
    component->setActive(true);
    processor->setProcessing(true);

    Norvane::Vst3Host::HostProcessData data;
    // Takes the bus layout from the component, so it needs the created component and the same
    // maximum block length as the setup.
    data.Prepare(*component, 4096);
    Norvane::Vst3Host::ParameterChanges changes(8);
    Norvane::Vst3Host::EventList events;
    // Appears in the log as 7@0=0.250000: parameter, sample offset, value.
    changes.Add(7, 0, 0.25);
    Event note{};
    note.type = Event::kNoteOnEvent;
    // With channel 1 and pitch 60 this is logged as 0@3:1:60, the leading 0 being the note-on
    // event type.
    note.sampleOffset = 3;
    note.noteOn.channel = 1;
    note.noteOn.pitch = 60;
    events.addEvent(note);
    ProcessContext context{};
    // The flag is bit 10, hence the 1024 in the expected context.
    context.state = ProcessContext::kTempoValid;
    context.sampleRate = 48000.0;
    context.tempo = 120.0;
    std::vector<float> left(512), right(512);
    // The log is compared with these very addresses, which shows that the plug-in received the
    // host's own buffers and not copies.
    float* host[2] = {left.data(), right.data()};
    data.AssignOutputs(host, 2, 512);
    // The process data holds plain pointers to these locals, so they have to outlive the process
    // call.
    data.inputParameterChanges = &changes;
    data.inputEvents = &events;
    data.processContext = &context;
    processor->process(data);

    controller->setParamNormalized(3, 0.5);
    // The way down mirrors the way up: processing stops, the component is deactivated, then the
    // connection is cut.
    processor->setProcessing(false);
    component->setActive(false);
    componentPoint->disconnect(controllerPoint);
    controllerPoint->disconnect(componentPoint);
    // The queried interfaces hold references of their own. They are given back before Destroy
    // unloads the module that contains their code.
    componentPoint->release();
    controllerPoint->release();
    processor->release();
    fixture.Destroy();
    ::unsetenv("PV_VST3_FIXTURE_STATE_P");

    const std::string procHex = Hex("proc\x01\x02");
    const auto lines = env.Lines();
    // The refused bus activation uses the constant kInvalidArgument because its number depends on
    // the platform. The process line has inputs 0 since the fixture has no audio input, and one
    // output bus with two channels.
    const std::vector<std::string> expected = {
        "module entry",
        "component initialize",
        "controller initialize",
        "component activateBus 0 0 0 1 " + std::to_string(kInvalidArgument),
        "component activateBus 1 0 0 1 0",
        "component activateBus 0 1 0 1 0",
        "component connect",
        "controller connect",
        "component getState " + procHex,
        "component setState " + procHex,
        "controller setComponentState " + procHex,
        "component setupProcessing 0 0 4096 48000.0",
        "component setActive 1",
        "component setProcessing 1",
        "component process frames 512 inputs 0 outputs 1 out0[" + Pointer(left.data()) + "," + Pointer(right.data()) +
            "] params 7@0=0.250000 events 0@3:1:60 context 1024 48000.0 120.000 0",
        "controller setParamNormalized 3 0.500000",
        "component setProcessing 0",
        "component setActive 0",
        "component disconnect",
        "controller disconnect",
        "controller terminate",
        "component terminate",
        "module exit",
    };
    EXPECT_EQ(MissingInOrder(lines, expected), "") << Joined(lines);
}

// The view under a frame that offers the kit's run loop, as the standalone
// program's window does.
TEST(Fixture, TheViewRecordsItsFrameAndUsesTheFramesRunLoop)
{
    // Lives on the test's stack and is declared before the fixture, so it outlasts the view that
    // points to it. For the same reason its reference counts are constant.
    struct Frame : IPlugFrame {
        Norvane::Vst3Host::RunLoop mLoop;
        int mResizes = 0;
        ViewRect mAsked;
        // Grants the request at once by calling onSize from inside it. The log therefore shows the
        // onSize line before the resizeView line, whose final 0 is the result passed back from
        // here.
        tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* size) override
        {
            ++mResizes;
            mAsked = *size;
            return view->onSize(size);
        }
        tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
        {
            // The view asks its frame for the run loop; handing the query on to mLoop lets it
            // register its timer and descriptor handler there.
            if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid))
                return mLoop.queryInterface(iid, obj);
            if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
                *obj = static_cast<IPlugFrame*>(this);
                return kResultOk;
            }
            *obj = nullptr;
            return kNoInterface;
        }
        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }
    } frame;

    FixtureEnv env("");
    FixtureInstance fixture;
    ASSERT_TRUE(fixture.Create()) << fixture.mError;
    IPlugView* view = fixture.mController->createView("editor");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
    ViewRect size;
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_EQ(size.getWidth(), 640);
    EXPECT_EQ(size.getHeight(), 480);

    // The platform type passes a window id in the pointer argument, so this is a number in pointer
    // form and does not point to memory. The log check only needs it printed back.
    void* parent = reinterpret_cast<void*>(static_cast<uintptr_t>(0x2a00001));
    view->attached(parent, kPlatformTypeX11EmbedWindowID);
    view->setFrame(&frame);
    // Checked once the view has both a parent and a frame: one timer and one descriptor handler
    // must be registered by now.
    EXPECT_EQ(frame.mLoop.GetTimerCount(), 1u);
    EXPECT_EQ(frame.mLoop.GetHandlerCount(), 1u);
    // Many rounds give the timer and the descriptor time to fire; the log check below needs at
    // least one call of each.
    for (int i = 0; i < 100; ++i)
        frame.mLoop.Serve(2);

    // This parameter makes the fixture ask for a new size, and the frame has handled the request
    // by the time the call returns. In decimal the id is the 2147418112 of the expected log line.
    fixture.mController->setParamNormalized(0x7FFF0000, 0.5);
    EXPECT_EQ(frame.mResizes, 1);
    EXPECT_EQ(frame.mAsked.getWidth(), 600);
    EXPECT_EQ(frame.mAsked.getHeight(), 300);

    view->removed();
    // Taking the frame away must undo both registrations, or the run loop would keep calling into
    // a view that is about to be released.
    view->setFrame(nullptr);
    EXPECT_EQ(frame.mLoop.GetTimerCount(), 0u);
    EXPECT_EQ(frame.mLoop.GetHandlerCount(), 0u);
    view->release();
    fixture.Destroy();

    // The run loop must call the view on the thread that serves it, which is this one.
    const std::string me = std::to_string(Norvane::Platform::CurrentThreadId());
    const auto lines = env.Lines();
    EXPECT_EQ(
        MissingInOrder(lines, {"controller createView editor", "view attached " + Pointer(parent) + " X11EmbedWindowID",
                               "view setFrame frame", "view run loop timer 0 fd 0"}),
        "")
        << Joined(lines);
    // The two callbacks may come in either order and more than once, so each is looked up on its
    // own, as a whole line.
    for (const std::string& call : {"view timer thread " + me, "view fd thread " + me + " read 1"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), call), lines.end()) << call << "\n" << Joined(lines);
    // Searches from the top of the log again, so this list is independent of the one above.
    EXPECT_EQ(MissingInOrder(lines, {"controller setParamNormalized 2147418112 0.500000", "view onSize 600x300",
                                     "view resizeView 600x300 0", "view removed", "view setFrame null"}),
              "")
        << Joined(lines);
}
