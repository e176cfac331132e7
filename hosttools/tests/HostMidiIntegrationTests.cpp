// The built bundle's controller as a host and the standalone program meet it:
// its answers to the host's MIDI mapping and unit questions over the shipped
// content, and the standalone host interfaces found on the controller and its
// view by run-time type query across the library boundary.
#include "VST3/StandaloneHost.h"

#include <juce_audio_processors/format_types/VST3_SDK/pluginterfaces/base/ipluginbase.h>
#include <juce_audio_processors/format_types/VST3_SDK/pluginterfaces/gui/iplugview.h>
#include <juce_audio_processors/format_types/VST3_SDK/pluginterfaces/vst/ivstcomponent.h>
#include <juce_audio_processors/format_types/VST3_SDK/pluginterfaces/vst/ivsteditcontroller.h>
#include <juce_audio_processors/format_types/VST3_SDK/pluginterfaces/vst/ivsthostapplication.h>
#include <juce_audio_processors/format_types/VST3_SDK/pluginterfaces/vst/ivstmidicontrollers.h>
#include <juce_audio_processors/format_types/VST3_SDK/pluginterfaces/vst/ivstunits.h>

#include <gtest/gtest.h>

#include <cstdio>

#include <dlfcn.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;
using Norvane::JuceNorvaneLib::IStandaloneHost;
using Norvane::JuceNorvaneLib::IStandaloneHostListener;
using Norvane::JuceNorvaneLib::StandaloneHostNotifier;

// Reference counting stubbed out: objects built on it belong to the fixture, so a release from the
// plug-in must not delete them. The constant 1 tells the caller nothing about how many references
// it holds; the object simply has to outlive the controller.
template <class Base> class Unmanaged : public Base {
  public:
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

class Host : public Unmanaged<Vst::IHostApplication> {
  public:
    tresult PLUGIN_API getName(Vst::String128 name) override
    {
        // Vst::String128 holds 16-bit characters, so the ASCII text is widened one character at a
        // time. Six characters and the terminator stay well inside the 128 places.
        const char* text = "PvHost";
        int i = 0;
        for (; text[i]; ++i)
            name[i] = static_cast<Vst::TChar>(text[i]);
        name[i] = 0;
        return kResultOk;
    }
    // This host makes no objects for the plug-in. The out pointer is nulled before refusing, so a
    // caller that ignores the result finds no stale address.
    tresult PLUGIN_API createInstance(TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kNotImplemented;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        // Each QUERY_INTERFACE returns from the method on a match, so the null and kNoInterface
        // below are reached for unknown ids alone.
        QUERY_INTERFACE(iid, obj, FUnknown::iid, Vst::IHostApplication)
        QUERY_INTERFACE(iid, obj, Vst::IHostApplication::iid, Vst::IHostApplication)
        *obj = nullptr;
        return kNoInterface;
    }
};

// Accepts every edit without storing it and keeps the flags of each restart request in the order
// they arrive.
class Handler : public Unmanaged<Vst::IComponentHandler> {
  public:
    tresult PLUGIN_API beginEdit(Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit(Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit(Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent(int32 flags) override
    {
        mRestarts.push_back(flags);
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        QUERY_INTERFACE(iid, obj, FUnknown::iid, Vst::IComponentHandler)
        QUERY_INTERFACE(iid, obj, Vst::IComponentHandler::iid, Vst::IComponentHandler)
        *obj = nullptr;
        return kNoInterface;
    }
    std::vector<int32> mRestarts;
};

// Records what the plug-in asks of the standalone program. The text is copied, so the caller's
// pointer need only last for the call, and null becomes "<null>", because a std::string must not
// be built from a null pointer.
class ProgramHost : public IStandaloneHost {
  public:
    int HandleRequest(int code, const char* data) override
    {
        mRequests.emplace_back(code, data ? data : "<null>");
        return 0;
    }
    std::vector<std::pair<int, std::string>> mRequests;
};

// Narrows a VST3 string for comparing and printing. It stops at the terminator or after 128
// characters, and anything beyond ASCII becomes '?', so two titles that differ only in such
// characters come out equal.
std::string Title(const Vst::String128 text)
{
    std::string out;
    for (int i = 0; i < 128 && text[i]; ++i)
        out += static_cast<char>(text[i] < 128 ? text[i] : '?');
    return out;
}

// Loads the built library and drives its controller directly, with no processor component beside
// it. Every test gets a fresh controller, and finds parameters by title through mIds instead of
// fixed ids.
class BundleController : public ::testing::Test {
  protected:
    void SetUp() override
    {
        const std::string library = std::string(PV_BUNDLE_PATH) + "/Contents/x86_64-linux/Polyvault.so";
        // RTLD_NOW resolves the functions at once, so an undefined one fails here with dlerror's
        // text and not in the middle of a test. RTLD_LOCAL keeps the library's symbols out of
        // later lookups by others.
        mLibrary = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(mLibrary, nullptr) << dlerror();
        using GetFactory = IPluginFactory* (*)();
        auto getFactory = reinterpret_cast<GetFactory>(dlsym(mLibrary, "GetPluginFactory"));
        ASSERT_NE(getFactory, nullptr);
        mFactory = getFactory();
        TUID controllerId = {};
        // The class id is found by category, so the test needs no copy of it. Should several
        // classes have the category, the last one is used.
        for (int32 i = 0; i < mFactory->countClasses(); ++i) {
            PClassInfo info;
            if (mFactory->getClassInfo(i, &info) == kResultOk &&
                std::string(info.category) == kVstComponentControllerClass)
                std::memcpy(controllerId, info.cid, sizeof(TUID));
        }
        ASSERT_EQ(
            mFactory->createInstance(controllerId, Vst::IEditController::iid, reinterpret_cast<void**>(&mController)),
            kResultOk);
        ASSERT_EQ(mController->initialize(&mHost), kResultOk);
        mController->setComponentHandler(&mHandler);
        // Parameters are read after initialize has succeeded. If two share a title, the later id
        // replaces the earlier.
        for (int32 i = 0; i < mController->getParameterCount(); ++i) {
            Vst::ParameterInfo info;
            if (mController->getParameterInfo(i, info) == kResultOk)
                mIds[Title(info.title)] = info.id;
        }
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when an assertion in SetUp failed, hence the null checks.
        // The library is closed last, since the code behind the controller's and factory's virtual
        // calls lives in it.
        if (mController) {
            mController->terminate();
            mController->release();
        }
        if (mFactory)
            mFactory->release();
        if (mLibrary)
            dlclose(mLibrary);
    }
    // An unknown title gives kNoParamId, which callers rule out before they compare ids.
    Vst::ParamID Id(const std::string& title) const
    {
        const auto it = mIds.find(title);
        return it == mIds.end() ? Vst::kNoParamId : it->second;
    }

    void* mLibrary = nullptr;
    IPluginFactory* mFactory = nullptr;
    Vst::IEditController* mController = nullptr;
    Host mHost;
    Handler mHandler;
    std::map<std::string, Vst::ParamID> mIds;
};

} // namespace

TEST_F(BundleController, AnswersTheHostsMidiMappingForEveryRule)
{
    Vst::IMidiMapping* mapping = nullptr;
    ASSERT_EQ(mController->queryInterface(Vst::IMidiMapping::iid, reinterpret_cast<void**>(&mapping)), kResultOk);
    ASSERT_NE(Id("VST3_CtrlModWheel"), Vst::kNoParamId);
    // Channels count from 0 here and from 1 in the titles: bus 0, channel 15, number 100 is "MIDI
    // CC helper 100 [16]". The modulation wheel has its own parameter on bus 0, but on bus 1 it
    // goes to a helper like any other number. The refused rows sit just outside the limits: number
    // 130 after the accepted 129, channel 16 after 15, and -1 for both.
    const struct {
        int32 mBus;
        int16 mChannel;
        int16 mNumber;
        const char* mParam; // null: refused
    } cases[] = {
        {0, 0, Vst::kCtrlModWheel, "VST3_CtrlModWheel"},
        {0, 3, Vst::kPitchBend, "VST3_PitchBend"},
        {0, 0, 7, "MIDI CC helper 7 [1]"},
        {0, 15, 100, "MIDI CC helper 100 [16]"},
        {0, 15, Vst::kCtrlPolyModeOn, "VST3_CtrlPolyModeOn"},
        {1, 0, 129, "MIDI CC helper 129 [1]"},
        {1, 2, Vst::kCtrlModWheel, "MIDI CC helper 1 [3]"},
        {1, 0, 130, nullptr},
        {0, 16, 7, nullptr},
        {0, -1, 7, nullptr},
        {0, 0, -1, nullptr},
    };
    for (const auto& c : cases) {
        Vst::ParamID id = Vst::kNoParamId;
        const tresult result = mapping->getMidiControllerAssignment(c.mBus, c.mChannel, c.mNumber, id);
        if (!c.mParam) {
            EXPECT_EQ(result, kResultFalse) << c.mBus << " " << c.mChannel << " " << c.mNumber;
            continue;
        }
        // Without this check a missing title would equal the kNoParamId that id starts with, and
        // the comparison of ids would pass for nothing.
        ASSERT_NE(Id(c.mParam), Vst::kNoParamId) << c.mParam;
        EXPECT_EQ(result, kResultOk) << c.mParam;
        EXPECT_EQ(id, Id(c.mParam)) << c.mParam;
    }
    mapping->release();

    Vst::IUnitInfo* units = nullptr;
    ASSERT_EQ(mController->queryInterface(Vst::IUnitInfo::iid, reinterpret_cast<void**>(&units)), kResultOk);
    // Starts at a value other than the expected 0, so a call that returns kResultOk without
    // writing the unit is noticed.
    Vst::UnitID unit = 5;
    EXPECT_EQ(units->getUnitByBus(Vst::kAudio, Vst::kOutput, 0, 0, unit), kResultOk);
    EXPECT_EQ(unit, 0);
    EXPECT_EQ(units->setUnitProgramData(0, 0, nullptr), kResultFalse);
    Vst::UnitInfo root;
    ASSERT_EQ(units->getUnitInfo(0, root), kResultOk);
    EXPECT_EQ(Title(root.name), "Root");
    units->release();
}

TEST_F(BundleController, ARegisteredStandaloneHostEnablesTheControllersMidiInput)
{
    // What the standalone program does after creating the controller and its view.
    auto* notifier = dynamic_cast<StandaloneHostNotifier*>(mController);
    // Both casts go sideways from the edit controller interface to unrelated bases of the same
    // object, so they rest on run-time type information and not on a VST3 interface id.
    auto* listener = dynamic_cast<IStandaloneHostListener*>(mController);
    ASSERT_NE(notifier, nullptr);
    ASSERT_NE(listener, nullptr);
    ProgramHost host;
    notifier->SetStandaloneHost(&host);
    host.AddListener(listener);
    // The size is asserted first because the next lines index the element; exactly one request may
    // result from the two calls above.
    ASSERT_EQ(host.mRequests.size(), 1u);
    EXPECT_EQ(host.mRequests[0].first, IStandaloneHost::kRequestEnableMidiInput);
    EXPECT_EQ(host.mRequests[0].second, "Generic MIDI Controller");

    // The user enables the controller's second input: no request comes back for it.
    host.mRequests.clear();
    host.NotifyListeners("Generic MIDI Controller MIDI 1");
    EXPECT_TRUE(host.mRequests.empty());

    IPlugView* view = mController->createView(Vst::ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    auto* viewNotifier = dynamic_cast<StandaloneHostNotifier*>(view);
    ASSERT_NE(viewNotifier, nullptr);
    viewNotifier->SetStandaloneHost(&host);
    // The list was cleared and checked empty, so the comparison below also proves that creating
    // the view and giving it the host sent nothing. Code 0 is kRequestOpenAudioSettings, and its
    // null data is recorded as "<null>".
    viewNotifier->RequestHost(IStandaloneHost::kRequestOpenAudioSettings, nullptr);
    EXPECT_EQ(host.mRequests, (std::vector<std::pair<int, std::string>>{{0, "<null>"}}));
    view->release();
    // The host is a local of this test, while the controller lives on until TearDown. Both links
    // between them are cut here, so neither keeps a pointer to the other once the host is gone.
    host.RemoveListener(listener);
    notifier->ClearStandaloneHost();
}

TEST_F(BundleController, TheProgramChangeParameterListsTheProgramsOfItsUnit)
{
    // Zeroed first: if no parameter has the program change flag, the title stays empty and the
    // assertion after the loop fails.
    Vst::ParameterInfo programChange{};
    for (int32 i = 0; i < mController->getParameterCount(); ++i) {
        Vst::ParameterInfo info{};
        if (mController->getParameterInfo(i, info) == kResultOk && (info.flags & Vst::ParameterInfo::kIsProgramChange))
            programChange = info;
    }
    ASSERT_EQ(Title(programChange.title), "VST_ProgramChange");
    EXPECT_NE(programChange.flags & Vst::ParameterInfo::kIsList, 0);
    EXPECT_EQ(programChange.flags & Vst::ParameterInfo::kCanAutomate, 0);

    Vst::IUnitInfo* units = nullptr;
    ASSERT_EQ(mController->queryInterface(Vst::IUnitInfo::iid, reinterpret_cast<void**>(&units)), kResultOk);
    Vst::UnitInfo unit{};
    ASSERT_EQ(units->getUnitInfo(0, unit), kResultOk);
    EXPECT_EQ(unit.id, programChange.unitId);
    Vst::ProgramListInfo list{};
    ASSERT_EQ(units->getProgramListInfo(0, list), kResultOk);
    EXPECT_EQ(list.id, unit.programListId);
    // One program per step, named as the parameter shows that step: its
    // number, three digits, and the preset of the playlist there (this data
    // root has none).
    ASSERT_EQ(list.programCount, programChange.stepCount + 1);
    // The first program, one near the start and the last of 128. The parameter takes a normalized
    // value, so with a stepCount of 127 program 5 is asked for as 5/127 and program 127 as 1.0;
    // both routes must give "005" and "127".
    for (int32 program : {0, 5, 127}) {
        Vst::String128 name{}, shown{};
        ASSERT_EQ(units->getProgramName(list.id, program, name), kResultOk);
        ASSERT_EQ(mController->getParamStringByValue(programChange.id,
                                                     static_cast<double>(program) / programChange.stepCount, shown),
                  kResultOk);
        EXPECT_EQ(Title(name), Title(shown)) << program;
        char number[8];
        std::snprintf(number, sizeof(number), "%03d", program);
        EXPECT_EQ(Title(name), number);
    }
    units->release();
}
