/*
 * Checks the controller's behaviour at its borders: values enter from the host through
 * setParamNormalized, from widgets through SetParam and from the processor through notify or
 * ApplyParameterFromProcessor, and the tests look at who is told and what is stored. Most tests
 * use the fixture's connected controller; the ControllerLifecycle tests build their own, because
 * there the start, the end or the number of controllers is the subject. Values pass as 0 to 1, and
 * MIDI numbers as n/127. The message loop runs only where a test calls Dispatch.
 */
#include "ControllerTestSupport.h"

#include "CException.h"

#include "Product/ProductTable.h"
#include "MessageLoop.h"
#include "GUI/JucedBaseView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>

using namespace CtrlTest;
using namespace Norvane::WrapperLib;

namespace {

// Narrows the 16-bit title up to its terminator; characters outside ASCII would be cut, and the
// test product has none.
std::string Title(const Steinberg::Vst::ParameterInfo& info)
{
    std::string out;
    for (size_t i = 0; info.title[i]; ++i)
        out += static_cast<char>(info.title[i]);
    return out;
}

std::string Text(const Steinberg::Vst::String128 s)
{
    std::string out;
    for (size_t i = 0; s[i]; ++i)
        out += static_cast<char>(s[i]);
    return out;
}

// Runs the message loop in short rounds until the condition holds. The condition is tested before
// each round, so nothing runs if it is already true. After 200 rounds it returns without reporting
// a failure, so the caller must check the result itself.
void Dispatch(const std::function<bool()>& done)
{
    for (int i = 0; i < 200 && !done(); ++i)
        Norvane::Test::RunDispatchLoopFor(10);
}

// A missing parameter, or one that holds data, gives -100, which lies outside the 0 to 1 range and
// so cannot pass for a real value.
float FloatOf(BaseController& c, uint32_t id)
{
    BaseParameter* p = c.FindParameter(id);
    return p && p->GetValue().IsFloat() ? p->GetValue().GetFloat() : -100.0f;
}

// Builds the message in the same format that the controller's notify reads. The scratch attribute
// list is released on return; only the message goes to the caller.
Steinberg::IPtr<Steinberg::Vst::HostMessage> ProcessorMessage(uint32_t id, const void* bytes, uint32_t size)
{
    auto message = Steinberg::owned(new Steinberg::Vst::HostMessage());
    auto scratch = Steinberg::owned(new Steinberg::Vst::HostAttributeList());
    SetInternalParamOnMessage(id, bytes, size, message, scratch);
    return message;
}

} // namespace

// ---------------------------------------------------------------------------
TEST_F(ControllerFixture, HostEnumeratesContentReservedAndMidiHelperParameters)
{
    // The host's list has three parts: 3 parameters from the content, 17 reserved ones, then the
    // MIDI helpers. The helpers therefore start at 20, and 16 channels of 130 helpers make 2080,
    // for 2100 in all.
    const uint32_t first = mController->mParamDescriptors.GetFirstMIDICCHelperVstIndex();
    EXPECT_EQ(first, 3u + 17u);
    EXPECT_EQ(mController->getParameterCount(), static_cast<Steinberg::int32>(first + 2080));
    Steinberg::Vst::ParameterInfo info{};
    ASSERT_EQ(mController->getParameterInfo(0, info), Steinberg::kResultOk);
    EXPECT_EQ(Title(info), "Gain");
    EXPECT_EQ(info.id, kGain);
    // Index 3, the first reserved parameter, directly after the content's own. The program change
    // tests use the same "first - 17".
    ASSERT_EQ(mController->getParameterInfo(static_cast<Steinberg::int32>(first - 17), info), Steinberg::kResultOk);
    EXPECT_EQ(Title(info), "VST_ProgramChange");
    // Channel index 3, controller 7: 20 + 390 + 7 = 417. Titles count channels from 1, hence the
    // [4].
    ASSERT_EQ(mController->getParameterInfo(static_cast<Steinberg::int32>(first + 3 * 130 + 7), info),
              Steinberg::kResultOk);
    EXPECT_EQ(Title(info), "MIDI CC helper 7 [4]");
    EXPECT_EQ(info.id, first + 3 * 130 + 7);

    // Reserved tables of slot 0.
    EXPECT_EQ(mController->GetReservedInternalParamId(kRI_SlotChoice, 0), static_cast<int32_t>(kSlotChoice1));
    EXPECT_EQ(mController->GetReservedInternalParamId(kRI_StateSynchronisation, 0), static_cast<int32_t>(kSync));
    // The content declares no such internal parameter. The lookup by id then gives -1 and the
    // lookup by object gives null; neither throws.
    EXPECT_EQ(mController->GetReservedInternalParamId(kRI_PresetLoading, 0), -1);
    EXPECT_EQ(mController->GetReservedParam(kRI_PresetLoading), nullptr);
    EXPECT_EQ(mController->GetReservedParam(kRI_Mono)->GetName(), "Mono");

    // The unit list and the host's MIDI mapping onto the helpers.
    EXPECT_EQ(mController->getUnitCount(), 1);
    EXPECT_EQ(mController->getProgramListCount(), 1);
    Steinberg::Vst::ParamID mapped = 0;
    // Bus 0, channel index 3, controller 7 must lead to the helper whose title was checked above.
    // For host parameters of the product slot the id equals the index.
    ASSERT_EQ(mController->getMidiControllerAssignment(0, 3, 7, mapped), Steinberg::kResultOk);
    EXPECT_EQ(mapped, first + 3 * 130 + 7);
    Steinberg::Vst::IMidiMapping* mapping = nullptr;
    ASSERT_EQ(mController->queryInterface(Steinberg::Vst::IMidiMapping::iid, reinterpret_cast<void**>(&mapping)),
              Steinberg::kResultOk);
    // queryInterface added a reference for this pointer, which has to be given back or the
    // controller would never be destroyed.
    mapping->release();
}

TEST_F(ControllerFixture, NormalisedValuesAndTextsConvertBothWays)
{
    Steinberg::Vst::String128 text;
    // A list of two items splits the range: 0.7 falls on the second one, "On". In the same way 0.6
    // becomes the plain value 1.0 further down.
    ASSERT_EQ(mController->getParamStringByValue(kSwitch, 0.7, text), Steinberg::kResultOk);
    EXPECT_EQ(Text(text), "On");
    ASSERT_EQ(mController->getParamStringByValue(kGain, 0.25, text), Steinberg::kResultOk);
    EXPECT_EQ(Text(text), "0.250");
    Steinberg::Vst::ParamValue x = -1;
    // The interface takes a writable character pointer, so a literal cannot be passed; data() of a
    // string object is writable.
    std::u16string off = u"Off";
    ASSERT_EQ(mController->getParamValueByString(kSwitch, reinterpret_cast<Steinberg::Vst::TChar*>(off.data()), x),
              Steinberg::kResultOk);
    EXPECT_EQ(x, 0.0);
    std::u16string quarter = u"0.75";
    ASSERT_EQ(mController->getParamValueByString(kGain, reinterpret_cast<Steinberg::Vst::TChar*>(quarter.data()), x),
              Steinberg::kResultOk);
    EXPECT_NEAR(x, 0.75, 1e-6);
    EXPECT_EQ(mController->normalizedParamToPlain(kSwitch, 0.6), 1.0);

    // The default from the XML (defaultvalnorm 0.5), untouched by start-up.
    EXPECT_EQ(mController->getParamNormalized(kGain), 0.5);
    EXPECT_EQ(mController->setParamNormalized(kGain, 0.8), Steinberg::kResultOk);
    EXPECT_NEAR(mController->getParamNormalized(kGain), 0.8, 1e-6);
    EXPECT_NEAR(FloatOf(*mController, kGain), 0.8f, 1e-6);
    EXPECT_TRUE(mHandler.mEdits.empty()); // the host's own change is not sent back

    // Both values lie outside the range and neither is stored, so the 0.8 stays. The return codes
    // differ: a negative value is still answered with kResultOk, one above 1 with kResultFalse.
    EXPECT_EQ(mController->setParamNormalized(kGain, -1.0), Steinberg::kResultOk);
    EXPECT_EQ(mController->setParamNormalized(kGain, 1.5), Steinberg::kResultFalse);
    EXPECT_NEAR(mController->getParamNormalized(kGain), 0.8, 1e-6);

    mLog.Clear();
    // An internal id is not one the host may ask for: the answer is 0.0 with a log line. The last
    // check uses 59999, the highest number before slot 1 begins at 60000, where no parameter
    // exists.
    EXPECT_EQ(mController->getParamNormalized(kSync), 0.0);
    EXPECT_TRUE(mLog.Contains("This id is Not a vst ParamId"));
    EXPECT_EQ(mController->getParamNormalized(59999), 0.0);
}

TEST_F(ControllerFixture, CentralSetterInformsHostAndListenersWithTheirOrigin)
{
    RecordingListener listener;
    // The number returned by a registration serves as the origin of the changes that widget makes.
    // An id without a parameter, such as 123456, uses up a number as well.
    const uint32_t first = mController->RegisterListener(kGain, &listener);
    const uint32_t second = mController->RegisterListener(123456, &listener);
    // Widget registration numbers never take the macro mapping's origin 8.
    EXPECT_EQ(first, 10u);
    EXPECT_EQ(second, 12u);

    ASSERT_TRUE(mController->SetParam(static_cast<int32_t>(first), kGain, ParamValue(0.3f)));
    // The sender is called back too, with its own number as the origin, so it can recognise a
    // change it made itself.
    ASSERT_EQ(listener.mChanges.size(), 1u);
    EXPECT_EQ(listener.mChanges[0].mOrigin, first);
    ASSERT_EQ(mHandler.mEdits.size(), 1u);
    EXPECT_EQ(mHandler.mEdits[0].first, kGain);
    EXPECT_NEAR(mHandler.mEdits[0].second, 0.3, 1e-6);
    // A change made by the user marks the product's slot 0 as modified in the preset manager.
    EXPECT_EQ(mController->mPresets->mModifiedSlots, std::vector<uint32_t>{0});

    // A preview reaches listeners only.
    EXPECT_FALSE(mController->SetParam(kOriginPreview, kGain, ParamValue(0.9f)));
    // The listener heard 0.9, but SetParam returned false and the stored value is still 0.3.
    EXPECT_EQ(listener.mChanges.back().mOrigin, 6u);
    EXPECT_NEAR(FloatOf(*mController, kGain), 0.3f, 1e-6);

    // Wrong type, too much data, unknown parameter.
    ParamValue data;
    // Four bytes would fit a float in size; the value is refused because it is data and Gain holds
    // a float.
    data.SetData("abcd", 4);
    EXPECT_FALSE(mController->SetParam(2, kGain, data));
    ParamValue tooLong;
    // One byte more than the datasize of 16 that the content declares for Blob.
    tooLong.SetData(std::string(17, 'x').data(), 17);
    EXPECT_FALSE(mController->SetParam(2, kBlob, tooLong));
    EXPECT_FALSE(mController->SetParam(2, 2999, ParamValue(0.5f)));

    // When the host refuses the edit, the setter reports failure and names the parameter in the
    // log.
    mHandler.mAnswer = Steinberg::kResultFalse;
    mLog.Clear();
    EXPECT_FALSE(mController->SetParam(2, kSwitch, ParamValue(1.0f)));
    EXPECT_TRUE(mLog.Contains("could not send vst param perform edit : id 1 name Switch"));
    // The listener is a local variable while the controller lives on until TearDown, so it has to
    // be taken out before the test ends.
    mController->UnregisterListener(kGain, &listener);
}

TEST_F(ControllerFixture, ChangesFromOtherThreadsArePostedToTheMessageThread)
{
    RecordingListener listener;
    mController->RegisterListener(kGain, &listener);
    // Two ways in from a foreign thread: the normal setter, which has to notice the thread by
    // itself, and the explicit post.
    std::thread worker([&] {
        mController->SetParam(2, kGain, ParamValue(0.6f));
        mController->PostParameterChange(PostParamMessage::kSetParam, 2, static_cast<int32_t>(kSwitch),
                                         ParamValue(1.0f));
    });
    // Joined before the first checks: both changes have been handed over by then, but the message
    // loop has not run yet, so an empty list means that nothing was applied on the worker.
    worker.join();
    // Nothing is applied off the message thread.
    EXPECT_TRUE(listener.mChanges.empty());
    EXPECT_FALSE(mLog.Contains("AIE AIE AIE"));
    // Waits for the change that was posted second, by which time the first must be there too. The
    // listener is registered for Gain alone and so hears one change, not two.
    Dispatch([&] { return FloatOf(*mController, kSwitch) == 1.0f; });
    ASSERT_EQ(listener.mChanges.size(), 1u);
    EXPECT_NEAR(FloatOf(*mController, kGain), 0.6f, 1e-6);
    EXPECT_EQ(FloatOf(*mController, kSwitch), 1.0f);
    mController->UnregisterListener(kGain, &listener);
}

TEST_F(ControllerFixture, LookupFailuresThrowOrLogAsGiven)
{
    // Caught by hand because the text of the exception is checked, not just its type.
    try {
        mController->GetParamInterface(2999);
        ADD_FAILURE();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "ParamInterface 2999 not found");
    }
    EXPECT_TRUE(mLog.Contains("paraminterface is null "));
    EXPECT_TRUE(mLog.Contains("Error on read parameters "));
    EXPECT_EQ(mController->GetReservedVstParam(kRV_PresetLoading)->GetName(), "VST_PresetLoading");
    // The count is one past the last valid index.
    EXPECT_THROW(mController->GetReservedVstParam(kReservedVstCount), std::out_of_range);
    try {
        mController->GetReservedInternalParam(kRF_HardwareDisplay);
    } catch (const std::out_of_range&) {
        ADD_FAILURE() << "the content loader declares Hardware Display";
    }

    // Slots 0 to 2 exist: the product and its two instrument slots. Slot 3 is reported in the log
    // and not thrown; the second call, for the actions, brings the count of that line to two.
    mController->CreateAndAddAllParameters(3, 0);
    EXPECT_TRUE(mLog.Contains("Bad slot id 3"));
    mController->CreateAndAddAllParamActions(3, "");
    EXPECT_EQ(mLog.Count("Bad slot id 3"), 2);

    RecordingListener listener;
    mController->UnregisterListener(2999, &listener);
    EXPECT_TRUE(mLog.Contains("assert fail  => param != nullptr"));
    // The listener is not registered for Gain, so there is nothing to move. The next call names a
    // target that does not exist, which is reported by a different check.
    mController->ChangeRegisteredController(&listener, kGain, kSwitch);
    EXPECT_TRUE(mLog.Contains("assert fail  => was_registered"));
    mController->ChangeRegisteredController(&listener, kSwitch, 2999);
    EXPECT_TRUE(mLog.Contains("assert fail  => newparam != nullptr"));

    // Giving a parameter the name it already has is answered with 0. The real rename that follows
    // has to end with the flag that asks the host to read the titles again.
    EXPECT_EQ(mController->SetParamName(kGain, "Gain"), 0);
    EXPECT_EQ(mController->SetParamName(kGain, "Volume"), Steinberg::kResultOk);
    EXPECT_EQ(mHandler.mRestarts.back(), Steinberg::Vst::kParamTitlesChanged);
}

// ---------------------------------------------------------------------------
TEST_F(ControllerFixture, InternalValuesReachTheProcessorAsMessages)
{
    // The link was sent when SetUp connected the peer, before any value.
    ASSERT_EQ(mPeer.mLinks, std::vector<uint32_t>{8});
    ASSERT_TRUE(mController->SetParam(2, kFeedback, ParamValue(0.75f)));
    const ReceivedValue* sent = mPeer.Last(kFeedback);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->mBytes.size(), 4u);
    EXPECT_EQ(sent->AsFloat(), 0.75f);

    // Sixteen different bytes, so that a wrong order or a shortened copy would show in the
    // comparison.
    uint8_t bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<uint8_t>(i);
    ASSERT_TRUE(mController->SetInternalValue(kBlob, 16, bytes, 2));
    sent = mPeer.Last(kBlob);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->mBytes, std::vector<uint8_t>(bytes, bytes + 16));

    // A float is never read from anything but four bytes.
    EXPECT_FALSE(mController->SetInternalValue(kFeedback, 2, bytes, 2));
    // Blob takes at most 16 bytes; the size is compared with the description and the value
    // refused.
    EXPECT_FALSE(mController->SetInternalValue(kBlob, 17, bytes, 2));
    EXPECT_TRUE(mLog.Contains(" desc size shorter than param size received "));

    // Not for the processor, or no peer to take it.
    const size_t before = mPeer.mValues.size();
    // Quiet is declared with transmittedtoprocessor 0: setting it succeeds, yet no message leaves.
    EXPECT_TRUE(mController->SetParam(2, kQuiet, ParamValue(1.0f)));
    EXPECT_EQ(mPeer.mValues.size(), before);
    const float one = 1.0f;
    // Asked to send it directly, the controller refuses. The idx in these messages is the id
    // without its top bit: 0x8000000E is logged as 14, 0x80000999 as 2457 and 0x8000000D as 13.
    EXPECT_FALSE(mController->SendInternalParamToProcessor(&one, 4, kQuiet));
    EXPECT_TRUE(mLog.Contains("BC::this message should not be send to the processor - idx = 14 name : Quiet"));
    EXPECT_FALSE(mController->SendInternalParamToProcessor(&one, 4, 0x80000999u));
    EXPECT_TRUE(mLog.Contains("BC::paramid descriptor not found - idx = 2457"));
    EXPECT_FALSE(mController->SendInternalParamToProcessor(nullptr, 4, kFeedback));
    EXPECT_TRUE(mLog.Contains("BC::incoherent datasizeof no data - idx = 13 name : Feedback"));
    // The peer's refusal comes back through the connection as a failed send.
    mPeer.mAnswer = Steinberg::kResultFalse;
    EXPECT_FALSE(mController->SendInternalParamToProcessor(&one, 4, kFeedback));
    EXPECT_TRUE(mLog.Contains("BC::could not send steinberg msg - idx = 13 name : Feedback"));
}

TEST_F(ControllerFixture, ProcessorFeedbackIsAppliedAndNotEchoed)
{
    RecordingListener listener;
    mController->RegisterListener(kFeedback, &listener);
    const size_t sentBefore = mPeer.mValues.size();
    // A fraction that a float holds exactly, so the checks can ask for equality.
    const float value = 0.375f;
    auto message = ProcessorMessage(kFeedback, &value, 4);
    EXPECT_EQ(mController->notify(message), Steinberg::kResultOk);
    EXPECT_EQ(FloatOf(*mController, kFeedback), 0.375f);
    ASSERT_EQ(listener.mChanges.size(), 1u);
    EXPECT_EQ(listener.mChanges[0].mOrigin, 2u);
    // The value came from the processor, so it is stored and passed to listeners but not sent
    // back, which could otherwise go round for ever.
    EXPECT_EQ(mPeer.mValues.size(), sentBefore);

    // Sizes that do not fit the parameter change nothing.
    const double wide = 0.5;
    EXPECT_FALSE(mController->ApplyParameterFromProcessor(&wide, 8, kFeedback));
    const uint8_t blob[20] = {};
    EXPECT_FALSE(mController->ApplyParameterFromProcessor(blob, 20, kBlob));
    // A float that is not a finite number never reaches the parameter.
    for (const float bad : {std::nanf(""), std::numeric_limits<float>::infinity()})
        EXPECT_FALSE(mController->ApplyParameterFromProcessor(&bad, 4, kFeedback));
    EXPECT_TRUE(mLog.Contains("[P->C] value refused: not a finite number"));
    EXPECT_EQ(FloatOf(*mController, kFeedback), 0.375f);
    EXPECT_EQ(listener.mChanges.size(), 1u);

    // A direct (store-only) change is checked as well.
    ParamValue data;
    data.SetData("abcdefgh", 8);
    mController->PostParameterChange(PostParamMessage::kStoreOnly, 2, static_cast<int32_t>(kFeedback), data);
    EXPECT_EQ(FloatOf(*mController, kFeedback), 0.375f);

    mLog.Clear();
    auto incoherent = Steinberg::owned(new Steinberg::Vst::HostMessage());
    incoherent->setMessageID(kNorvaneMessageId);
    // The attribute holds three words, an id, an 8 and a 0, and no payload behind them. Unpacking
    // finds that the sizes do not agree, and notify answers kResultFalse without changing a
    // parameter.
    const uint32_t head[3] = {kFeedback, 8, 0};
    incoherent->getAttributes()->setBinary(kSetInternalParamAttribute, head, sizeof(head));
    EXPECT_EQ(mController->notify(incoherent), Steinberg::kResultFalse);
    EXPECT_TRUE(mLog.Contains("incoherent data sizes "));
    EXPECT_TRUE(mLog.Contains("could not convert message"));
    EXPECT_EQ(mController->notify(nullptr), Steinberg::kResultFalse);
    EXPECT_TRUE(mLog.Contains("input message ptr is null"));

    // An unknown id counts as handled: the call returns true and the log tells that no parameter
    // was found.
    EXPECT_TRUE(mController->ApplyParameterFromProcessor(&value, 4, 0x80000999u));
    EXPECT_TRUE(mLog.Contains("as parameter is not found "));
    mController->UnregisterListener(kFeedback, &listener);
}

TEST_F(ControllerFixture, StateHandshakeEndsWhenTheProcessorIsDone)
{
    // Puts the controller in the middle of a state restore. Until the processor reports that it is
    // done, other values from it are dropped; the call still returns true, and Feedback keeps its
    // 0.0.
    mController->SetSettingState(true);
    mController->SetSynchronisationPhase(2);
    const float other = 0.5f;
    EXPECT_TRUE(mController->ApplyParameterFromProcessor(&other, 4, kFeedback));
    EXPECT_TRUE(mLog.Contains("[P->C] do not process as Controller is loading its state [Id:"));
    EXPECT_EQ(FloatOf(*mController, kFeedback), 0.0f);

    const float done = 0.4f;
    // On StateSynchronisation the value 0.4 is the processor's "done". It passes although a state
    // is being set, moves the phase to 5, ends the restore and makes the controller answer with
    // 0.2. The controller's own parameter keeps the received 0.4, so the stored and the sent value
    // differ here.
    EXPECT_TRUE(mController->ApplyParameterFromProcessor(&done, 4, kSync));
    EXPECT_TRUE(mLog.Contains("[SYNCHRO] C<-P : Processor done"));
    EXPECT_EQ(mController->GetSynchronisationPhase(), 5);
    EXPECT_FALSE(mController->IsSettingState());
    ASSERT_NE(mPeer.Last(kSync), nullptr);
    EXPECT_EQ(mPeer.Last(kSync)->AsFloat(), 0.2f);
    EXPECT_EQ(FloatOf(*mController, kSync), 0.4f);
}

TEST_F(ControllerFixture, MonoMakesHideOnMonoParametersReadOnly)
{
    const float on = 1.0f;
    // Removes flags from start-up, so that the comparison at the end can ask for exactly one
    // restart.
    mHandler.mRestarts.clear();
    EXPECT_TRUE(mController->ApplyParameterFromProcessor(&on, 4, kMono));
    Steinberg::Vst::ParameterInfo info{};
    // Wide carries hide-on-mono in the content. It loses kCanAutomate and gains kIsReadOnly, while
    // Gain, without the attribute, stays automatable. The index works as the argument because both
    // are the same for these parameters.
    mController->getParameterInfo(kWide, info);
    EXPECT_EQ(info.flags & Steinberg::Vst::ParameterInfo::kCanAutomate, 0);
    EXPECT_NE(info.flags & Steinberg::Vst::ParameterInfo::kIsReadOnly, 0);
    mController->getParameterInfo(kGain, info);
    EXPECT_NE(info.flags & Steinberg::Vst::ParameterInfo::kCanAutomate, 0);
    EXPECT_EQ(mHandler.mRestarts, std::vector<Steinberg::int32>{Steinberg::Vst::kParamTitlesChanged});
}

TEST_F(ControllerFixture, ConnectTwiceRefusesButResendsTheLink)
{
    // The refused peer gets nothing. The attempt instead makes the controller send its link to the
    // connected peer again, whose count rises from 1 to 2.
    RecordingPeer other;
    EXPECT_EQ(mController->connect(&other), Steinberg::kResultFalse);
    EXPECT_EQ(mPeer.mLinks.size(), 2u);
    EXPECT_TRUE(other.mLinks.empty());
    EXPECT_EQ(mController->connect(nullptr), Steinberg::kInvalidArgument);
    EXPECT_EQ(mController->disconnect(&other), Steinberg::kResultFalse);
}

TEST_F(ControllerFixture, ProgramChangeAndBankSelect)
{
    const uint32_t first = mController->mParamDescriptors.GetFirstMIDICCHelperVstIndex();
    auto& browser = mController->mPresets->mBrowser;
    // Program numbers travel as n/127, so 10/127 has to come out as program 10.
    EXPECT_TRUE(mController->SetParam(2, first - 17, ParamValue(10.0f / 127.0f)));
    EXPECT_EQ(browser.mPrograms, std::vector<int32_t>{10});
    // If the browser refuses the program, the setter returns false, but the parameter still shows
    // the requested value.
    browser.mAnswer = false;
    EXPECT_FALSE(mController->SetParam(2, first - 17, ParamValue(11.0f / 127.0f)));
    EXPECT_NEAR(FloatOf(*mController, first - 17), 11.0f / 127.0f, 1e-6);

    browser.mAnswer = true;
    // Controller 0 of channel index 2 selects a bank: 3/127 gives bank 3. Controller 32, tried
    // next on the first channel, must not select one, so the list stays at one entry.
    EXPECT_EQ(mController->setParamNormalized(first + 2 * 130 + 0, 3.0 / 127.0), Steinberg::kResultOk);
    EXPECT_EQ(browser.mBanks, std::vector<uint32_t>{3});
    EXPECT_EQ(mController->setParamNormalized(first + 32, 0.5), Steinberg::kResultOk);
    EXPECT_EQ(browser.mBanks.size(), 1u);
}

// The rule that one program change loads once holds for the load it asked
// for, not for its number: once another load has taken that load's place
// (a preset chosen in the browser), the same program loads its preset
// again, at once or when held behind the other load's engines.
TEST_F(ControllerFixture, AProgramChangeLoadsWhenAnotherPresetTookItsLoadsPlace)
{
    const uint32_t program = mController->mParamDescriptors.GetFirstMIDICCHelperVstIndex() - 17;
    auto& browser = mController->mPresets->mBrowser;
    auto& presets = *mController->mPresets;
    const double three = 3.0 / 127.0;

    // The double does not start loads by itself, so the test says that one is running; the
    // accepted program then writes "program 3" as its path.
    presets.mPresetLoading = true;
    mController->setParamNormalized(program, three);
    mController->setParamNormalized(program, three);
    EXPECT_EQ(browser.mPrograms, std::vector<int32_t>{3}) << "the repeat of the load in flight loads nothing";

    // Plays a preset chosen in the browser: the path in flight is no longer that of program 3, so
    // the same number counts as a new request and is passed on.
    presets.mPathInFlight = "Bell Garden";
    mController->setParamNormalized(program, three);
    EXPECT_EQ(browser.mPrograms, (std::vector<int32_t>{3, 3}));

    // Held behind another preset's engines, it loads once that one is in place.
    presets.mPathInFlight = "Bell Garden";
    // Now the engines load as well, so the change is held and not carried out. When the load ends,
    // the preset in place is "Bell Garden", not the one of program 3, and the held program is
    // therefore loaded.
    presets.mPreloading = true;
    mController->setParamNormalized(program, three);
    EXPECT_EQ(mController->GetHeldChangeCount(), 1u);
    presets.mPreloading = false;
    presets.mPresetLoading = false;
    presets.mLoadedPath = "Bell Garden";
    mController->OnPresetLoadEnded();
    EXPECT_EQ(browser.mPrograms, (std::vector<int32_t>{3, 3, 3}));
}

// Program changes that arrive while a preset loads: the host's wait for the
// end of the engines' load (the latest of each wins, the bank first), a
// second report of the program being loaded (the host's and the
// processor's) loads nothing more, and the processor's report during a
// state restore is carried out once the state is in place.
TEST_F(ControllerFixture, ProgramChangesDuringALoadAreCarriedOutOnceWhenItEnds)
{
    const uint32_t first = mController->mParamDescriptors.GetFirstMIDICCHelperVstIndex();
    const uint32_t program = first - 17;
    const uint32_t bank = first + 0;
    auto& browser = mController->mPresets->mBrowser;
    auto& presets = *mController->mPresets;
    const auto Program = [](int n) { return static_cast<double>(n) / 127.0; };

    // The load of program 5 runs: the same program again, from the host or
    // from the processor, starts nothing.
    presets.mPresetLoading = true;
    EXPECT_EQ(mController->setParamNormalized(program, Program(5)), Steinberg::kResultOk);
    EXPECT_EQ(mController->setParamNormalized(program, Program(5)), Steinberg::kResultOk);
    const float five = 5.0f / 127.0f;
    // The same program reported by the processor takes another way into the controller but has to
    // meet the same rule, so the list still holds a single 5.
    EXPECT_TRUE(mController->ApplyParameterFromProcessor(&five, 4, program));
    EXPECT_EQ(browser.mPrograms, std::vector<int32_t>{5});
    // Another program replaces it at once (the browser's loader takes the latest).
    EXPECT_EQ(mController->setParamNormalized(program, Program(6)), Steinberg::kResultOk);
    EXPECT_EQ(browser.mPrograms, (std::vector<int32_t>{5, 6}));

    // Engines loading: bank and programs wait; the latest program wins and
    // the bank comes first.
    presets.mPreloading = true;
    EXPECT_EQ(mController->setParamNormalized(bank, 2.0 / 127.0), Steinberg::kResultOk);
    EXPECT_EQ(mController->setParamNormalized(program, Program(7)), Steinberg::kResultOk);
    EXPECT_EQ(mController->setParamNormalized(program, Program(8)), Steinberg::kResultOk);
    EXPECT_TRUE(browser.mBanks.empty());
    EXPECT_EQ(browser.mPrograms.size(), 2u);
    // Three changes were made but two are held: the bank, and program 8, which replaced program 7.
    EXPECT_EQ(mController->GetHeldChangeCount(), 2u);
    // The state a finished load leaves: both flags cleared and the path in flight now the loaded
    // one. It has to be in place before OnPresetLoadEnded, where the controller carries out what
    // it held.
    presets.mPreloading = false;
    presets.mPresetLoading = false;
    presets.mLoadedPath = presets.mPathInFlight;
    mController->OnPresetLoadEnded();
    // The bank reached the browser, and of the two waiting programs only 8 did.
    EXPECT_EQ(browser.mBanks, std::vector<uint32_t>{2});
    EXPECT_EQ(browser.mPrograms, (std::vector<int32_t>{5, 6, 8}));
    EXPECT_EQ(mController->GetHeldChangeCount(), 0u);

    // Program 9 loads; the host repeats it while the engines load: once is enough.
    presets.mPresetLoading = true;
    mController->setParamNormalized(program, Program(9));
    // The repeat arrives in the engines' stage and is held. At the end the loaded path is already
    // "program 9", so the held 9 is dropped and the list grows by one entry.
    presets.mPreloading = true;
    mController->setParamNormalized(program, Program(9));
    presets.mPreloading = false;
    presets.mPresetLoading = false;
    presets.mLoadedPath = presets.mPathInFlight;
    mController->OnPresetLoadEnded();
    EXPECT_EQ(browser.mPrograms, (std::vector<int32_t>{5, 6, 8, 9}));

    // During a state restore the processor's report waits for the state.
    mController->SetSettingState(true);
    const float four = 4.0f / 127.0f;
    EXPECT_TRUE(mController->ApplyParameterFromProcessor(&four, 4, program));
    EXPECT_EQ(browser.mPrograms.size(), 4u);
    // Ending the restore is not enough in this test; the held report is carried out by the
    // OnPresetLoadEnded call that follows.
    mController->SetSettingState(false);
    mController->OnPresetLoadEnded();
    EXPECT_EQ(browser.mPrograms, (std::vector<int32_t>{5, 6, 8, 9, 4}));
    EXPECT_NEAR(FloatOf(*mController, program), four, 1e-6);
}

TEST_F(ControllerFixture, AssignedControllerMovesItsTarget)
{
    const uint32_t first = mController->mParamDescriptors.GetFirstMIDICCHelperVstIndex();
    MidiTableDouble& midi = *mController->mMidi;
    // Assigns Gain to controller 7 of channel index 1, whose helper parameter is first + 130 + 7.
    midi.mEntry = {true, static_cast<int32_t>(kGain), 0, 0, 127, 0};
    midi.mChannel = 1;
    midi.mNumber = 7;
    // Moving the helper moves its target: the double passes 0.25 through unscaled, so Gain must
    // become 0.25.
    EXPECT_EQ(mController->setParamNormalized(first + 130 + 7, 0.25), Steinberg::kResultOk);
    EXPECT_NEAR(FloatOf(*mController, kGain), 0.25f, 1e-6);
    EXPECT_TRUE(mHandler.mEdits.empty()); // origin 5 is not sent

    // Relative: 64/127 leaves the target, 1.0 adds 63/127 and is limited to 1.
    midi.mEntry.mRelative = 1;
    // In relative mode the distance from 64/127 is added to the target. The value 64/127 adds
    // nothing; 1.0 is 127/127 and adds 63/127, about 0.496, which takes Gain from 0.25 to about
    // 0.746. Once more would give about 1.242, which is limited to 1.
    mController->setParamNormalized(first + 130 + 7, 64.0 / 127.0);
    EXPECT_NEAR(FloatOf(*mController, kGain), 0.25f, 1e-6);
    mController->setParamNormalized(first + 130 + 7, 1.0);
    EXPECT_NEAR(FloatOf(*mController, kGain), 0.25f + 63.0f / 127.0f, 1e-5);
    mController->setParamNormalized(first + 130 + 7, 1.0);
    EXPECT_EQ(FloatOf(*mController, kGain), 1.0f);

    // A host change of the assigned parameter first clears its controller's helper.
    mLog.Clear();
    // The table is searched from parameter to controller and finds controller 7 on channel 1. Its
    // helper goes back to 0, so that it no longer shows a position that does not match the target.
    EXPECT_EQ(mController->setParamNormalized(kGain, 0.1), Steinberg::kResultOk);
    EXPECT_TRUE(mLog.Contains("] Unassigned param id 0 cc 7 chan 1"));
    EXPECT_EQ(FloatOf(*mController, first + 130 + 7), 0.0f);
}

TEST_F(ControllerFixture, WhilePreloadingHostEventsWaitForTheEndOfTheLoad)
{
    mController->mPresets->mPreloading = true;
    // Each held parameter keeps one value: 0.7 replaces 0.9, so one change is waiting. Until the
    // load ends the host still reads the old 0.5.
    EXPECT_EQ(mController->setParamNormalized(kGain, 0.9), Steinberg::kResultOk);
    EXPECT_EQ(mController->setParamNormalized(kGain, 0.7), Steinberg::kResultOk);
    EXPECT_TRUE(mLog.Contains("Engine is loading : host event applied when the load ends. [State status:0]"));
    EXPECT_EQ(mController->getParamNormalized(kGain), 0.5);
    EXPECT_EQ(mController->GetHeldChangeCount(), 1u);
    mController->mPresets->mPreloading = false;
    mController->OnPresetLoadEnded();
    EXPECT_NEAR(mController->getParamNormalized(kGain), 0.7, 1e-6);
    EXPECT_EQ(mController->GetHeldChangeCount(), 0u);
}

// ---------------------------------------------------------------------------
TEST_F(ControllerFixture, SetSlotProductBuildsTheSlot)
{
    // Puts product 2 into slot 1. Parameters of a slot start at slot times 60000, so its first
    // host parameter is 60000.
    mController->SetSlotProduct(1, 2);
    const auto& slot = mController->GetSlot(1);
    EXPECT_EQ(slot.mProductLabel, "Pelloran Zorv3");
    EXPECT_EQ(slot.mProductId, 2);
    ASSERT_NE(mController->FindParameter(60000), nullptr);
    EXPECT_EQ(mController->FindParameter(60000)->GetName(), "Cutoff");
    EXPECT_EQ(mController->FindParameter(60001)->GetName(), "Resonance");
    // Internal parameters use the same offset below the top bit; Panic follows the six mandatory
    // entries and so has index 6.
    EXPECT_EQ(mController->FindParameter(0x80000000u | 60006u)->GetName(), "Panic");
    // The slot's old content no longer belongs to the current preset once the product changes.
    EXPECT_EQ(mController->mPresets->mRemovedSlots, std::vector<uint32_t>{1});
    // Of the three elements in the actions file, one leads to an action; samplesmanager is handled
    // apart and the unknown element makes none.
    EXPECT_EQ(mController->mActionsMade, std::vector<std::string>{"param_linked"});
    EXPECT_EQ(slot.mParamActions.size(), 1u);
    ASSERT_TRUE(slot.mSamplesManager);
    SamplesInfo info;
    EXPECT_TRUE(mController->GetProductSamplesInfo(2, info));
    EXPECT_EQ(info.mText, "samples");
    // The product is the first of the three items, so the choice parameter holds 0.0, not the
    // product id 2.
    EXPECT_EQ(FloatOf(*mController, kSlotChoice1), 0.0f);
    // Instrument host parameters are not the host's.
    EXPECT_EQ(mController->getParameterCount(), static_cast<Steinberg::int32>(3 + 17 + 2080));

    // Panic of slot 0 reaches the instrument's Panic... when slot 0 has one; here the
    // instrument slot's second parameter is addressed directly.
    EXPECT_TRUE(mController->SetParam(2, 60001, ParamValue(0.2f)));

    mController->SetSlotProduct(2, 2);
    EXPECT_EQ(mController->GetSlot(2).mProductLabel, "Pelloran Zorv3");
    // In slot 2 the same content starts at 120000, and index 1 is the second mandatory entry.
    EXPECT_EQ(mController->FindParameter(0x80000000u | (2 * 60000 + 1))->GetName(), "MIDI Assign");
    EXPECT_EQ(FloatOf(*mController, kSlotChoice1 + 1), 0.0f);

    // The same product again only sets the choice parameter.
    mController->mPresets->mRemovedSlots.clear();
    // Slot 1 already has this product: its content is not built again and the preset keeps the
    // slot.
    mController->SetSlotProduct(1, 2);
    EXPECT_TRUE(mController->mPresets->mRemovedSlots.empty());
    EXPECT_TRUE(mLog.Contains("[Controller] set param SlotChoice to Pelloran Zorv3 on slot 1"));
    // Only instrument slots take a product.
    mController->SetSlotProduct(0, 2);
    // Neither call may change anything: slot 0 belongs to the product itself and keeps its id 1,
    // and slot 3 does not exist.
    mController->SetSlotProduct(3, 2);
    EXPECT_EQ(mController->GetSlot(0).mProductId, 1);
}

TEST_F(ControllerFixture, FailedContentReadKeepsThePreviousProduct)
{
    mController->SetSlotProduct(2, 2);
    RecordingListener listener;
    mController->RegisterListener(2 * 60000, &listener);
    // Product 3 has a content file that does not parse. The previous product has to stay complete:
    // label, id, parameters and actions.
    mController->SetSlotProduct(2, 3);
    EXPECT_TRUE(mLog.Contains("has not been parsed correctly"));
    EXPECT_TRUE(mLog.Contains("Tessaly Zorv3.xml"));
    const auto& slot = mController->GetSlot(2);
    EXPECT_EQ(slot.mProductLabel, "Pelloran Zorv3");
    EXPECT_EQ(slot.mProductId, 2);
    ASSERT_NE(mController->FindParameter(2 * 60000), nullptr);
    EXPECT_EQ(mController->FindParameter(2 * 60000)->GetName(), "Cutoff");
    EXPECT_EQ(slot.mParamActions.size(), 1u);
    EXPECT_TRUE(mController->SetParam(2, 2 * 60000, ParamValue(0.4f)));
    EXPECT_EQ(listener.mChanges.size(), 1u); // the old parameter objects are still the live ones
}

TEST_F(ControllerFixture, ActionsFileWithoutRootnodeIsReportedAndThrown)
{
    // Yarrow's actions file has no "rootnode".
    EXPECT_THROW(mController->SetSlotProduct(1, 4), Norvane::CException);
    EXPECT_TRUE(mLog.Contains("[XML] Error on parse file "));
    EXPECT_TRUE(mLog.Contains("Yarrow Zorv3_actions.xml : Node (rootnode) required not defined "));
    // The content was read before the actions file failed, so the slot already has the new label
    // and parameters when the exception arrives; only the actions are missing.
    EXPECT_EQ(mController->GetSlot(1).mProductLabel, "Yarrow Zorv3");
    EXPECT_EQ(mController->FindParameter(60000)->GetName(), "Drive");
    EXPECT_TRUE(mController->GetSlot(1).mParamActions.empty());
    EXPECT_TRUE(mLog.Contains("Node (rootnode) required not defined "));
    EXPECT_THROW(mController->CreateAndAddAllParamActions(1, "Yarrow Zorv3"), Norvane::CException);
}

// ---------------------------------------------------------------------------
TEST_F(ControllerFixture, PreferencesAreSavedOnChangeAndAppliedAtStartUp)
{
    // Taken now, since the controller is gone when the next one starts.
    const std::string path = mController->GetPreferences().GetFilePath();
    // Both parameters carry savedinpreffile in the content. The file is read while the controller
    // still runs, so the values must be written by the change itself and not at the end.
    ASSERT_TRUE(mController->SetParam(2, kGuiSize, ParamValue(0.5f)));
    const uint8_t colours[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(mController->SetInternalValue(kPalette, 6, colours, 2));
    const std::string text = ReadText(path);
    EXPECT_NE(text.find("<param name=\"GUI Size\" value=\"0.500000\"/>"), std::string::npos);
    // Data is stored as base64: the six bytes 1 to 6 make eight characters with no padding.
    EXPECT_NE(text.find("<param name=\"Palette\" data=\"AQIDBAUG\"/>"), std::string::npos);
    EXPECT_EQ(mController->terminate(), Steinberg::kResultOk);
    mController = nullptr;

    // A second controller finds the saved file at start-up and has to show both values, although
    // it was given neither.
    auto next = Steinberg::owned(new TestController());
    ASSERT_EQ(next->initialize(mHost.get()), Steinberg::kResultOk);
    EXPECT_EQ(FloatOf(*next, kGuiSize), 0.5f);
    const void* bytes = nullptr;
    int32_t size = 0;
    next->GetInternalValue(kPalette, size, bytes);
    ASSERT_EQ(size, 6);
    EXPECT_EQ(std::memcmp(bytes, colours, 6), 0);
    EXPECT_EQ(next->terminate(), Steinberg::kResultOk);
}

// A start and a close that change no preference leave the preferences file
// as it is: it is written once per change, not once per value set at start.
TEST_F(ControllerFixture, AStartThatChangesNoPreferenceLeavesTheirFile)
{
    const std::string path = mController->GetPreferences().GetFilePath();
    EXPECT_EQ(mController->terminate(), Steinberg::kResultOk);
    mController = nullptr;
    // The fixture deleted the file before its controller started, so it was written during that
    // run. Without this check a missing file would give inode 0 twice and the test would pass for
    // nothing.
    ASSERT_TRUE(boost::filesystem::is_regular_file(path));
    // Measured after the first controller has closed, so that its own writes are not counted.
    const uint64_t written = CtrlTest::InodeOf(path);
    auto next = Steinberg::owned(new TestController());
    ASSERT_EQ(next->initialize(mHost.get()), Steinberg::kResultOk);
    EXPECT_EQ(next->terminate(), Steinberg::kResultOk);
    EXPECT_EQ(CtrlTest::InodeOf(path), written);
}

TEST_F(ControllerFixture, StartUpWiresTheServices)
{
    auto* presets = mController->mPresets;
    ASSERT_NE(presets, nullptr);
    // Start-up has to reset the engine loading state once, not once per service.
    EXPECT_EQ(presets->mEngineResets, 1);
    EXPECT_EQ(presets->mInstrumentNames, std::vector<std::string>{"Polyvault"});
    EXPECT_TRUE(presets->mHostIsProduct);
    // The path is built from the folder that the preset manager double returns.
    EXPECT_EQ(presets->mDatabasePath, TestRoot() + "/presets/db.db3");
    // The product's tmp folder is in the data folder; nothing is made beside the resources.
    EXPECT_TRUE(boost::filesystem::is_directory(
        Norvane::Resources::GetInstance().GetUserDataPath(Norvane::UserData::kTemporaryFolder)));
    EXPECT_FALSE(boost::filesystem::exists(TestRoot() + "/data/tmp"));
    EXPECT_EQ(Norvane::Resources::GetInstance().GetResourcesFolder(), ResourcesFolder());
    // The empty MIDI assignment record was set once.
    const void* bytes = nullptr;
    int32_t size = 0;
    // The record has 24 bytes: three integers, then floats. The test reads the integers from
    // offset 0 and two floats from offset 12, and -1 in the first and third integer marks it as
    // empty.
    mController->GetInternalValue(kParamIdMidiAssignmentChanged, size, bytes);
    ASSERT_EQ(size, 24);
    int32_t head[3];
    float range[2];
    std::memcpy(head, bytes, 12);
    std::memcpy(range, static_cast<const uint8_t*>(bytes) + 12, 8);
    EXPECT_EQ(head[0], -1);
    EXPECT_EQ(head[2], -1);
    EXPECT_EQ(range[1], 1.0f);
}

// ---------------------------------------------------------------------------
TEST(ControllerLifecycle, SecondInitializeIsRefusedBeforeRegisteringAnything)
{
    PrepareProduct();
    LogCapture log;
    auto host = std::make_unique<Steinberg::Vst::HostApplication>();
    auto controller = Steinberg::owned(new TestController());
    // The count belongs to the whole process, so it is compared with the value found here and not
    // with zero.
    const int32_t before = BaseController::GetGuiFrameworkInstanceCount();
    ASSERT_EQ(controller->initialize(host.get()), Steinberg::kResultOk);
    EXPECT_EQ(BaseController::GetGuiFrameworkInstanceCount(), before + 1);
    auto* listener = controller->GetMessageListener();
    // Drops the lines of the first start, so the check below speaks of the second attempt alone.
    log.Clear();
    EXPECT_EQ(controller->initialize(host.get()), Steinberg::kResultFalse);
    EXPECT_EQ(BaseController::GetGuiFrameworkInstanceCount(), before + 1);
    EXPECT_EQ(controller->GetMessageListener(), listener);
    EXPECT_FALSE(log.Contains("JUCE already initialized"));
    EXPECT_EQ(controller->terminate(), Steinberg::kResultOk);
    // A single terminate brings the count back, which shows that the refused call had not added to
    // it.
    EXPECT_EQ(BaseController::GetGuiFrameworkInstanceCount(), before);
}

// A renamed parameter (a macro named by the preset) reaches a host that reads
// titles again; a host that keeps the titles it read when it created the
// plug-in is shown the parameter's own title, which stays true.
TEST(ControllerLifecycle, RenamedTitlesReachOnlyHostsThatReadThemAgain)
{
    // The name the host reports, the title it should be shown after the rename, and whether it
    // should be asked to read titles again.
    struct Case {
        const char* mHost;
        const char* mTitle;
        bool mTitlesRestart;
    };
    for (const Case& c : {Case{"Some Host", "Volume", true}, Case{"Ardour", "Gain", false}}) {
        SCOPED_TRACE(c.mHost);
        PrepareProduct();
        NamedHost host(c.mHost);
        RecordingHandler handler;
        auto controller = Steinberg::owned(new TestController());
        ASSERT_EQ(controller->initialize(&host), Steinberg::kResultOk);
        controller->setComponentHandler(&handler);
        // Giving the handler may already have caused restarts; only those of the rename count.
        handler.mRestarts.clear();
        controller->SetParamName(kGain, "Volume");
        Steinberg::Vst::ParameterInfo info{};
        ASSERT_EQ(controller->getParameterInfo(0, info), Steinberg::kResultOk);
        EXPECT_EQ(Title(info), c.mTitle);
        // The controller's own name changes with both hosts; what differs is the title reported to
        // the host.
        EXPECT_EQ(controller->FindParameter(kGain)->GetName(), "Volume");
        const bool restarted = std::any_of(handler.mRestarts.begin(), handler.mRestarts.end(), [](Steinberg::int32 f) {
            // Tests the bit, because a restart may combine several flags.
            return (f & Steinberg::Vst::kParamTitlesChanged) != 0;
        });
        EXPECT_EQ(restarted, c.mTitlesRestart);
        controller->terminate();
    }
}

TEST(ControllerLifecycle, TwoControllersShareTheFramework)
{
    PrepareProduct();
    LogCapture log;
    auto host = std::make_unique<Steinberg::Vst::HostApplication>();
    auto a = Steinberg::owned(new TestController());
    auto b = Steinberg::owned(new TestController());
    ASSERT_EQ(a->initialize(host.get()), Steinberg::kResultOk);
    // This line appears with the first controller only if no other one is running, so earlier
    // tests must have terminated theirs.
    EXPECT_TRUE(log.Contains("JUCE INITIALIZE GUI"));
    ASSERT_EQ(b->initialize(host.get()), Steinberg::kResultOk);
    EXPECT_TRUE(log.Contains("JUCE already initialized, 1 running."));
    a->terminate();
    // The framework has to stay up for the controller that is left; the shutdown comes with the
    // last one.
    EXPECT_TRUE(log.Contains("JUCE shutdowned asked, still 1 running."));
    b->terminate();
    EXPECT_TRUE(log.Contains("JUCE SHUTDOWN GUI 0 instance"));
}

TEST(ControllerLifecycle, MissingDescriptionFilesAreReported)
{
    PrepareProduct();
    LogCapture log;
    // A controller whose library name has no description files next to it.
    class Nameless : public BaseController {
      public:
        Nameless() { SetXmlFileNames("nothing_here.so"); }
    };
    auto host = std::make_unique<Steinberg::Vst::HostApplication>();
    auto controller = Steinberg::owned(new Nameless());
    EXPECT_TRUE(controller->GetParamXml().empty());
    EXPECT_TRUE(controller->GetGuiXml().empty());
    EXPECT_TRUE(controller->GetHardwareControllerXml().empty());
    // The missing files are already reported here, before initialize is called.
    EXPECT_GE(log.Count("assert fail  => fileStatus"), 2);
    EXPECT_TRUE(log.Contains("There's no parameter actions XML."));
    const int32_t before = BaseController::GetGuiFrameworkInstanceCount();
    EXPECT_EQ(controller->initialize(host.get()), Steinberg::kResultFalse);
    // The failed start must not leave the framework counted as in use, since no terminate follows.
    EXPECT_EQ(BaseController::GetGuiFrameworkInstanceCount(), before);
    EXPECT_EQ(controller->getParameterCount(), 0);
}

TEST(ControllerLifecycle, UnknownBrowserInstrumentFailsInitialize)
{
    PrepareProduct();
    LogCapture log;
    // The first name is an instrument of the product and the second is not; the log has to name
    // the wrong one.
    WriteText(ResourcesFolder() + "pvfoo_gui.xml",
              "<rootnode><database><instruments>Pelloran,Foo</instruments></database></rootnode>");
    auto host = std::make_unique<Steinberg::Vst::HostApplication>();
    auto controller = Steinberg::owned(new TestController());
    // Replaces the GUI file found by the constructor; the parameters still come from pvtest.xml.
    controller->SetGuiXmlForTest(ResourcesFolder() + "pvfoo_gui.xml");
    EXPECT_EQ(controller->initialize(host.get()), Steinberg::kResultFalse);
    EXPECT_TRUE(log.Contains("Error: Unknown instrument name 'Foo' in gui xml. "));
}

TEST(ControllerLifecycle, ViewsBelongToTheHost)
{
    PrepareProduct();
    LogCapture log;
    auto host = std::make_unique<Steinberg::Vst::HostApplication>();
    auto controller = Steinberg::owned(new TestController());
    ASSERT_EQ(controller->initialize(host.get()), Steinberg::kResultOk);

    Steinberg::IPlugView* first = controller->createView("editor");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->isPlatformTypeSupported(Steinberg::kPlatformTypeX11EmbedWindowID), Steinberg::kResultTrue);
    // A second view while the first still exists: the controller then follows the newer one.
    Steinberg::IPlugView* second = controller->createView("editor");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(controller->GetPlugView(), second);
    // The earlier view going away does not detach the live one.
    first->release();
    EXPECT_EQ(controller->GetPlugView(), second);

    // terminate leaves the host's reference alone.
    second->addRef();
    EXPECT_EQ(controller->terminate(), Steinberg::kResultOk);
    EXPECT_EQ(controller->GetPlugView(), nullptr);
    // The view outlives the controller here, so it has to be cut off from it.
    EXPECT_TRUE(dynamic_cast<JucedBaseView*>(second)->IsDetached());
    // The counts 1 and then 0 show that terminate did not release a reference it does not own.
    EXPECT_EQ(second->release(), 1u);
    EXPECT_EQ(second->release(), 0u);
    EXPECT_FALSE(log.Contains("mPlugView already destroyed and null"));
}
