// The host's MIDI mapping and unit questions, MIDI learn from the controller,
// and the standalone host interfaces, on a controller with its own assignment
// model and a recording component handler.
#include "HostMidiSupport.h"

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

using namespace CtrlTest;
using Norvane::JuceNorvaneLib::IStandaloneHost;
using Norvane::JuceNorvaneLib::IStandaloneHostListener;
using Norvane::JuceNorvaneLib::MidiAssignmentChange;
using Norvane::JuceNorvaneLib::StandaloneHostNotifier;
using Steinberg::kResultFalse;
using Steinberg::kResultOk;

namespace {

// Gives the normalized value of item itemIndex in a channel choice of 17 items, 0 to 16. Item 0
// stands for every channel and item n for the zero-based channel n - 1: Channel(3) is 0.1875 and
// lets channel 2 through.
float Channel(int itemIndex)
{
    return static_cast<float>(itemIndex) / 16.0f;
}

// Expects the full 0 to 1 range and no relative mode, so it fits plain assignments and removals
// only; a removal carries -1 for both controller and channel. The padding bytes are ORed together,
// so a single nonzero one fails the check.
void ExpectRecord(const MidiAssignmentChange& change, int32_t param, int32_t controller, int32_t channel)
{
    EXPECT_EQ(change.paramId, param);
    EXPECT_EQ(change.controller, controller);
    EXPECT_EQ(change.channel, channel);
    EXPECT_EQ(change.min, 0.0f);
    EXPECT_EQ(change.max, 1.0f);
    EXPECT_EQ(change.relative, 0);
    EXPECT_EQ(change.padding[0] | change.padding[1] | change.padding[2], 0);
}

// Compares whole values, so a restart call that combines this flag with another is not counted.
int Count(const std::vector<Steinberg::int32>& restarts, Steinberg::int32 flag)
{
    return static_cast<int>(std::count(restarts.begin(), restarts.end(), flag));
}

} // namespace

using HostMidiMapping = MidiControllerFixture;

TEST_F(HostMidiMapping, TheReceiveChannelFiltersEveryController)
{
    Steinberg::Vst::ParamID id = 0;
    mController->Set("MIDI Channel", Channel(3));
    // The host counts channels from 0, so item 3 of "MIDI Channel" is channel 2 here.
    ASSERT_EQ(mController->getMidiControllerAssignment(0, 2, 7, id), kResultOk);
    EXPECT_EQ(id, mController->Helper(2, 7));
    EXPECT_EQ(mController->getMidiControllerAssignment(0, 0, 7, id), kResultFalse);
    // The log line mixes both countings: the received channel is zero-based, the activated one is
    // the item number.
    EXPECT_TRUE(mLog.Contains("] MidiChannel not enabled : received = 0 midichannel activated : 3"));
    // A linked controller is filtered too.
    EXPECT_EQ(mController->getMidiControllerAssignment(0, 0, 1, id), kResultFalse);
    // Item 0 lifts the filter, so the channel refused above is now mapped to its own helper
    // parameter.
    mController->Set("MIDI Channel", 0.0f);
    EXPECT_EQ(mController->getMidiControllerAssignment(0, 0, 7, id), kResultOk);
    EXPECT_EQ(id, mController->Helper(0, 7));
}

TEST_F(HostMidiMapping, TheModWheelGoesToThePartsThatListen)
{
    // Each row sets the channels of both parts, then asks for controller 1 on channel 2, which is
    // item 3. One matching part gives its own parameter. In the third row part 1 takes every
    // channel and part 2 takes item 3, so both listen and the shared parameter answers. In the
    // last row nobody listens and the request is refused.
    const struct {
        float mPart1;
        float mPart2;
        Steinberg::tresult mResult;
        const char* mParam;
    } cases[] = {
        {Channel(3), Channel(9), kResultOk, "OnlySlot1_VST3_CtrlModWheel"},
        {Channel(9), Channel(3), kResultOk, "OnlySlot2_VST3_CtrlModWheel"},
        {0.0f, Channel(3), kResultOk, "VST3_CtrlModWheel"},
        {Channel(9), Channel(9), kResultFalse, nullptr},
    };
    for (const auto& c : cases) {
        mController->Set("Slot1_MidiChannel", c.mPart1);
        mController->Set("Slot2_MidiChannel", c.mPart2);
        Steinberg::Vst::ParamID id = 0;
        EXPECT_EQ(mController->getMidiControllerAssignment(0, 2, 1, id), c.mResult) << c.mPart1 << " " << c.mPart2;
        // A null name marks the refused row, where the returned id has no meaning to check.
        if (c.mParam) {
            EXPECT_EQ(id, mController->Id(c.mParam)) << c.mParam;
        }
    }
    // One part listens but has no parameter of its own for the breath controller: refused.
    mController->Set("Slot1_MidiChannel", Channel(3));
    mController->Set("Slot2_MidiChannel", Channel(9));
    Steinberg::Vst::ParamID id = 0;
    EXPECT_EQ(mController->getMidiControllerAssignment(0, 2, 2, id), Steinberg::kResultFalse);
    // With both parts on item 3 the shared parameter takes the breath controller, so the refusal
    // above came from the single listening part, not from the controller number.
    mController->Set("Slot2_MidiChannel", Channel(3));
    ASSERT_EQ(mController->getMidiControllerAssignment(0, 2, 2, id), Steinberg::kResultOk);
    EXPECT_EQ(id, mController->Id("VST3_CtrlBreath"));
}

TEST_F(HostMidiMapping, ControllersOutsideTheTableAreRefused)
{
    // The limits are tried from both sides: channels run from 0 to 15 and controller numbers from
    // 0 to 129, where 128 is aftertouch and 129 is pitch bend.
    const struct {
        Steinberg::int32 mBus;
        Steinberg::int16 mChannel;
        Steinberg::int16 mNumber;
        bool mMapped;
    } cases[] = {
        {1, 0, 130, false}, {1, 0, 129, true},  {0, 16, 7, false}, {0, -1, 7, false},
        {0, 0, -1, false},  {0, 15, 127, true}, {1, 0, 1, true}, // bus 1: the mod wheel is an ordinary controller
    };
    for (const auto& c : cases) {
        Steinberg::Vst::ParamID id = 0;
        const auto result = mController->getMidiControllerAssignment(c.mBus, c.mChannel, c.mNumber, id);
        EXPECT_EQ(result, c.mMapped ? kResultOk : kResultFalse) << c.mBus << " " << c.mChannel << " " << c.mNumber;
        if (c.mMapped) {
            // The casts are sound only for mapped rows: a channel or number of -1 would wrap to a
            // huge unsigned value.
            EXPECT_EQ(id, mController->Helper(static_cast<uint32_t>(c.mChannel), static_cast<uint32_t>(c.mNumber)));
        }
    }
}

TEST_F(HostMidiMapping, SavedSlotZeroParametersStayOffTheHardwareInAHostProductPreset)
{
    // The assignment sits on controller 7 of channel 0. The first request passes, which shows that
    // the assignment alone does not cause the refusal that follows.
    ASSERT_TRUE(Model().SetMIDICCAssigned(static_cast<int>(mController->Id("Gain")), 7, 0));
    Steinberg::Vst::ParamID id = 0;
    EXPECT_EQ(mController->getMidiControllerAssignment(0, 0, 7, id), kResultOk);
    mController->mPresets->mInstrumentId = 1;
    EXPECT_EQ(mController->getMidiControllerAssignment(0, 0, 7, id), kResultFalse);
    // Unassigned controllers and MIDI learn still pass.
    EXPECT_EQ(mController->getMidiControllerAssignment(0, 0, 8, id), kResultOk);
    // With learn on, controller 7 has to reach the plug-in again, or it could not be learnt for
    // another parameter.
    mController->Set("MIDI Assign", 1.0f);
    EXPECT_EQ(mController->getMidiControllerAssignment(0, 0, 7, id), kResultOk);
    mController->Set("MIDI Assign", 0.0f);
    // Learn is off again and mInstrumentId is still 1, so only the changed mMode can explain that
    // the request passes.
    mController->mPresets->mMode = 1;
    EXPECT_EQ(mController->getMidiControllerAssignment(0, 0, 7, id), kResultOk);
}

TEST_F(HostMidiMapping, LearningPostsTheRecordAndRemapsAndASecondControllerMovesTheAssignment)
{
    const auto gain = static_cast<int32_t>(mController->Id("Gain"));
    mController->Set("MIDI Assign", 1.0f);
    // Selecting only stores the target and opens the dialog. No record goes out until a controller
    // moves.
    mController->SetLastSelectedParameterId(gain, false, nullptr);
    EXPECT_EQ(mController->Float("CurrentParamIdSelectedForMidiCCAssignment"), static_cast<float>(gain));
    EXPECT_EQ(mController->mDialogs, std::vector<int32_t>{gain});
    EXPECT_TRUE(Records(mPeer).empty());

    // Cleared here and not again in this test, so the restart counts below add up from this point.
    mHandler.mRestarts.clear();
    // The host delivers a controller movement as a change of the helper parameter for that channel
    // and number. While learn is on, the same call makes the assignment and passes the value on to
    // the new target.
    ASSERT_EQ(mController->setParamNormalized(mController->Helper(0, 20), 0.25), kResultOk);
    auto records = Records(mPeer);
    ASSERT_EQ(records.size(), 1u);
    ExpectRecord(records[0], gain, 20, 0);
    EXPECT_EQ(Count(mHandler.mRestarts, Steinberg::Vst::kMidiCCAssignmentChanged), 1);
    // The value moved its new target at once.
    EXPECT_FLOAT_EQ(mController->Float("Gain"), 0.25f);

    // Controller 21: first the old assignment goes, then the new one is made.
    mPeer.mValues.clear();
    ASSERT_EQ(mController->setParamNormalized(mController->Helper(0, 21), 0.75), kResultOk);
    records = Records(mPeer);
    ASSERT_EQ(records.size(), 2u);
    ExpectRecord(records[0], gain, -1, -1);
    ExpectRecord(records[1], gain, 21, 0);
    // One restart came from controller 20. The removal and the new assignment for controller 21
    // add one each, which makes 3.
    EXPECT_EQ(Count(mHandler.mRestarts, Steinberg::Vst::kMidiCCAssignmentChanged), 3);
    EXPECT_EQ(mController->GetParamIdAssignedToController(20, 0), -1);
    EXPECT_EQ(mController->GetParamIdAssignedToController(21, 0), gain);
    EXPECT_FLOAT_EQ(mController->Float("Gain"), 0.75f);

    // The same controller again changes nothing in the table.
    mPeer.mValues.clear();
    mController->setParamNormalized(mController->Helper(0, 21), 0.5);
    EXPECT_TRUE(Records(mPeer).empty());

    // Learn off: moving another controller assigns nothing.
    mController->Set("MIDI Assign", 0.0f);
    // Controller 22 has no target, so with learn off its movement has nothing to drive and the
    // table keeps -1 for it.
    mController->setParamNormalized(mController->Helper(0, 22), 0.5);
    EXPECT_TRUE(Records(mPeer).empty());
    EXPECT_EQ(mController->GetParamIdAssignedToController(22, 0), -1);
}

TEST_F(HostMidiMapping, AControllerTakenFromAnotherParameterIsFirstRemovedFromIt)
{
    const auto gain = static_cast<int32_t>(mController->Id("Gain"));
    const auto level = static_cast<int32_t>(mController->Id("Level"));
    ASSERT_TRUE(Model().SetMIDICCAssigned(gain, 20, 0));
    // Drops what the setup posted, so the two records counted below come from the takeover alone.
    mPeer.mValues.clear();
    mController->Set("MIDI Assign", 1.0f);
    mController->SetLastSelectedParameterId(level, false, nullptr);
    // Called directly rather than through a helper parameter, so no controller value is involved.
    // The removal names gain and must come before the record for level: a receiver that applies
    // them in order then never has two targets on controller 20.
    mController->MIDICCAssignmentParamChanged(20, 0);
    const auto records = Records(mPeer);
    ASSERT_EQ(records.size(), 2u);
    ExpectRecord(records[0], gain, -1, -1);
    ExpectRecord(records[1], level, 20, 0);
    EXPECT_EQ(mController->GetParamIdAssignedToController(20, 0), level);
}

TEST_F(HostMidiMapping, RangeAndRelativeChangesPostARecordWithoutRemapping)
{
    const auto gain = static_cast<int32_t>(mController->Id("Gain"));
    ASSERT_TRUE(Model().SetMIDICCAssigned(gain, 21, 3));
    mPeer.mValues.clear();
    mHandler.mRestarts.clear();
    // The first record carries the limits exactly as given here, before any rounding.
    Model().SetMIDICCRange(0.25f, 0.8f, 21, 3);
    // This record reads the limits back from the table, which holds them as steps of 127: 0.25 *
    // 127 = 31.75 becomes 32 and 0.8 * 127 = 101.6 becomes 102. That is why the second record
    // shows 32/127 and 102/127 instead of 0.25 and 0.8.
    Model().SetMIDICCRelative(true, 21, 3);
    Model().SetMIDICCRelative(false, 22, 3); // an entry without parameter
    const auto records = Records(mPeer);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].paramId, gain);
    EXPECT_EQ(records[0].min, 0.25f);
    EXPECT_EQ(records[0].max, 0.8f);
    EXPECT_EQ(records[0].relative, 0);
    EXPECT_EQ(records[1].relative, 1);
    EXPECT_FLOAT_EQ(records[1].min, 32.0f / 127.0f);
    EXPECT_FLOAT_EQ(records[1].max, 102.0f / 127.0f);
    // A position without a target still posts a record. Its paramId is -1, while the controller
    // number tells which entry changed.
    EXPECT_EQ(records[2].paramId, -1);
    EXPECT_EQ(records[2].controller, 22);
    // The host only knows which parameter belongs to which controller, and neither range nor
    // relative mode alters that, so no restart is due.
    EXPECT_TRUE(mHandler.mRestarts.empty());
}

TEST_F(HostMidiMapping, SelectionRulesOfMidiLearn)
{
    const auto gain = static_cast<int32_t>(mController->Id("Gain"));
    // Learn off: nothing is selected.
    mController->SetLastSelectedParameterId(gain, false, nullptr);
    // -1 is the value for no selection.
    EXPECT_EQ(mController->Float("CurrentParamIdSelectedForMidiCCAssignment"), -1.0f);

    mController->Set("MIDI Assign", 1.0f);
    // Not "midiassignable", or internal: nothing selected.
    mController->SetLastSelectedParameterId(static_cast<int32_t>(mController->Id("Locked")), false, nullptr);
    mController->SetLastSelectedParameterId(static_cast<int32_t>(mController->Id("Split Mode")), false, nullptr);
    EXPECT_EQ(mController->Float("CurrentParamIdSelectedForMidiCCAssignment"), -1.0f);
    EXPECT_TRUE(mController->mDialogs.empty());

    // A right click without assignment posts nothing and does not remap.
    mHandler.mRestarts.clear();
    // The second argument true is the right click: it removes an assignment instead of selecting a
    // parameter to learn.
    mController->SetLastSelectedParameterId(gain, true, nullptr);
    EXPECT_TRUE(Records(mPeer).empty());
    EXPECT_TRUE(mHandler.mRestarts.empty());
    // With one, it removes it.
    ASSERT_TRUE(Model().SetMIDICCAssigned(gain, 30, 4));
    // Clears what the assignment itself posted, leaving only the removal to be counted.
    mPeer.mValues.clear();
    mController->SetLastSelectedParameterId(gain, true, nullptr);
    const auto records = Records(mPeer);
    ASSERT_EQ(records.size(), 1u);
    ExpectRecord(records[0], gain, -1, -1);
    EXPECT_EQ(mController->GetParamIdAssignedToController(30, 4), -1);
}

TEST_F(HostMidiMapping, ModelAnswersAndUnitInfo)
{
    auto& model = Model();
    // The table has to be 16 channels by 130 controllers. A width of 128 would leave no place for
    // aftertouch at 128 and pitch bend at 129.
    EXPECT_TRUE(model.CheckMIDIAssignmentConfig(16, 130));
    EXPECT_FALSE(model.CheckMIDIAssignmentConfig(16, 128));
    EXPECT_TRUE(model.IsAftertouch(128));
    EXPECT_TRUE(model.IsPitchBend(129));
    // These internal ids have the top bit set, which keeps them out of the range VST 3 leaves to a
    // plug-in's own parameters, 0 to 0x7FFFFFFF.
    EXPECT_EQ(model.GetMIDIAssignParamId(), 0x80000001u);
    EXPECT_EQ(model.GetMIDIAssignmentChangedParamId(), 0x80000004u);
    EXPECT_EQ(model.GetParamName(static_cast<int>(mController->Id("Level"))), "Level");
    EXPECT_FALSE(model.IsMIDIAssignModeOn());
    mController->Set("MIDI Assign", 1.0f);
    EXPECT_TRUE(model.IsMIDIAssignModeOn());

    Steinberg::Vst::IUnitInfo* units = nullptr;
    // A successful query adds a reference, which the release at the end of the test gives back.
    ASSERT_EQ(mController->queryInterface(Steinberg::Vst::IUnitInfo::iid, reinterpret_cast<void**>(&units)), kResultOk);
    // Starts at a value other than 0, so the check below proves that the call wrote the root
    // unit's id.
    Steinberg::Vst::UnitID unit = 7;
    EXPECT_EQ(units->getUnitByBus(Steinberg::Vst::kEvent, Steinberg::Vst::kInput, 3, 2, unit), kResultOk);
    EXPECT_EQ(unit, 0);
    EXPECT_EQ(units->setUnitProgramData(0, 0, nullptr), kResultFalse);
    EXPECT_EQ(units->getUnitCount(), 1);
    EXPECT_EQ(units->getProgramListCount(), 1);
    units->release();
}

// ---------------------------------------------------------------------------
namespace {

// Plays the standalone program: it keeps each request in order, so a test can compare the whole
// list, including requests that should not have been made.
class ProgramHost : public IStandaloneHost {
  public:
    int HandleRequest(int code, const char* data) override
    {
        // A std::string cannot be built from a null pointer, so a request without data is kept as
        // "<null>", which also tells it apart from an empty text.
        mRequests.emplace_back(code, data ? data : "<null>");
        return 0;
    }
    std::vector<std::pair<int, std::string>> mRequests;
};

// Keeps each notification it hears. The text goes straight into a std::string, so this listener
// must not be sent a null one.
class CountingListener : public IStandaloneHostListener {
  public:
    void OnStandaloneHostNotification(int code, const char* text) override { mHeard.emplace_back(code, text); }
    std::vector<std::pair<int, std::string>> mHeard;
};

} // namespace

TEST(StandaloneHostBase, ListenersAreHeldOnceAndRequestsNeedAHost)
{
    ProgramHost host;
    CountingListener a;
    host.AddListener(&a);
    host.AddListener(&a);
    host.NotifyListeners("Pads In");
    ASSERT_EQ(a.mHeard.size(), 1u);
    // NotifyListeners sends its text under code 0.
    EXPECT_EQ(a.mHeard[0], (std::pair<int, std::string>{0, "Pads In"}));
    // One removal is enough although the listener was added twice, because it was held only once.
    host.RemoveListener(&a);
    host.SendNotification(0, "x");
    EXPECT_EQ(a.mHeard.size(), 1u);

    // SetStandaloneHost is left to the derived class; this one just stores the pointer that
    // RequestHost uses.
    class Notifier : public StandaloneHostNotifier {
      public:
        void SetStandaloneHost(IStandaloneHost* h) override { mHost = h; }
    } notifier;
    // Without a host the request is dropped, and so is the one after ClearStandaloneHost. Only the
    // request between them reaches the list.
    notifier.RequestHost(0, nullptr);
    notifier.SetStandaloneHost(&host);
    notifier.RequestHost(0, nullptr);
    notifier.ClearStandaloneHost();
    notifier.RequestHost(1, "y");
    EXPECT_EQ(host.mRequests, (std::vector<std::pair<int, std::string>>{{0, "<null>"}}));
}

using StandaloneRegistration = MidiControllerFixture;

TEST_F(StandaloneRegistration, ARegisteredHostEnablesTheControllersMidiInput)
{
    // Both interfaces are looked up on the controller at run time; a null result would mean that
    // it does not implement them.
    auto* notifier = dynamic_cast<StandaloneHostNotifier*>(mController.get());
    auto* listener = dynamic_cast<IStandaloneHostListener*>(mController.get());
    ASSERT_NE(notifier, nullptr);
    ASSERT_NE(listener, nullptr);
    ProgramHost host;
    mController->mOutput->mCurrent = 0;
    // Registering a host at once asks it, with code 1, to open the input of the current
    // definition, here the first.
    notifier->SetStandaloneHost(&host);
    EXPECT_EQ(host.mRequests, (std::vector<std::pair<int, std::string>>{{1, "KeyLab In"}}));
    host.AddListener(listener);

    // The user enables the pads' input: the "MIDI Controller" parameter follows, and the
    // program is not asked back for that input.
    host.mRequests.clear();
    host.NotifyListeners("Pads In");
    EXPECT_EQ(mController->mOutput->GetCurrentControllerName(), "Pads");
    // 1.0 is the position of the pads' definition in the parameter, 0.0 that of the first one.
    EXPECT_EQ(mController->Float("MIDI Controller"), 1.0f);
    EXPECT_TRUE(host.mRequests.empty());

    // Already current with that input, or an input nobody describes: the parameter is left alone.
    mController->PostParameterChange(PostParamMessage::kStoreOnly, kOriginController,
                                     static_cast<int32_t>(mController->Id("MIDI Controller")), ParamValue(0.0f));
    // The output already stands on the pads with their input, while the parameter was stored as
    // 0.0 to disagree with it. If one of the notifications below wrote the parameter, it would
    // show as 1.0.
    mController->mOutput->mCurrent = 1;
    mController->mOutput->mInput = 0;
    host.NotifyListeners("Pads In");
    host.NotifyListeners("Unknown In");
    host.SendNotification(0, nullptr);
    host.NotifyListeners("");
    EXPECT_EQ(mController->Float("MIDI Controller"), 0.0f);

    // A change of "MIDI Controller" by the controller asks for the input; one by the host does not.
    host.mRequests.clear();
    mController->Set("MIDI Controller", 1.0f, kOriginHost);
    EXPECT_TRUE(host.mRequests.empty());
    mController->Set("MIDI Controller", 0.0f, kOriginController);
    EXPECT_EQ(host.mRequests, (std::vector<std::pair<int, std::string>>{{1, "KeyLab In"}}));
    EXPECT_EQ(mController->mOutput->mSelectedNames.back(), "KeyLab");
    // The host is a local object and the controller belongs to the fixture, which outlives it.
    // Both links are cut here so that neither side keeps a pointer to the other.
    host.RemoveListener(listener);
    notifier->ClearStandaloneHost();
}

TEST_F(StandaloneRegistration, ADefinitionWithoutInputsAsksNothingAndTheViewTakesTheHost)
{
    // The only definition has no input, so there is no name to ask for when the host registers.
    mController->mOutput->mDefinitions = {{"Bare", {}}};
    mController->mOutput->mCurrent = 0;
    ProgramHost host;
    mController->SetStandaloneHost(&host);
    EXPECT_TRUE(host.mRequests.empty());
    mController->SetStandaloneHost(nullptr);

    Steinberg::IPlugView* view = mController->createView("editor");
    ASSERT_NE(view, nullptr);
    // The static_cast relies on createView returning an object derived from EditorView. The
    // dynamic_cast then finds the notifier side of that object.
    auto* viewNotifier = dynamic_cast<StandaloneHostNotifier*>(static_cast<Steinberg::Vst::EditorView*>(view));
    ASSERT_NE(viewNotifier, nullptr);
    viewNotifier->SetStandaloneHost(&host);
    EXPECT_EQ(viewNotifier->GetStandaloneHost(), &host);
    viewNotifier->RequestHost(IStandaloneHost::kRequestOpenAudioSettings, nullptr);
    EXPECT_EQ(host.mRequests, (std::vector<std::pair<int, std::string>>{{0, "<null>"}}));
    // Gives back the reference from createView while the host, declared earlier in the test, is
    // still alive.
    view->release();
}
