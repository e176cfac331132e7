#pragma once
// The VST3 edit controller of the plug-in. It reads the product's content,
// owns the host-visible and internal parameters of the three engine slots,
// answers the host about them, exchanges internal values with the processor by
// message and keeps the user's preferences. Message thread only (see
// PluginMessageThread.h): each host entry point holds the message thread for
// its call; changes that arrive on other threads are posted there
// (PostParameterChange). The parameter queries are the exception: they read
// the published parameter list on any thread, without a guard. Calls into the
// host go through HostCalls.
#include "Params/BaseParameter.h"
#include "Params/IParamAction.h"
#include "Params/IParamListener.h"
#include "Params/IParamManager.h"
#include "Params/IParametersModifier.h"
#include "Params/Preferences.h"
#include "Params/SharedParamLayout.h"
#include "Preset/PresetData.h"
#include "VST3/ControllerParamListener.h"
#include "VST3/ControllerServices.h"
#include "VST3/HardwareBrowser.h"
#include "VST3/HostRunLoop.h"
#include "VST3/PluginMessageThread.h"
#include "VST3/StandaloneHost.h"
#include "VST3/TwoPartParams.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>
#include <public.sdk/source/vst/vsteditcontroller.h>

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Norvane {
class NKSHostNotifier;
}

namespace Norvane::JuceNorvaneLib {
class IMidiAssignmentManager;
class IPresetManager;
namespace DeclarativeUI {
class SmartComponent;
class ViewComp;
}
struct MidiAssignmentChange;
} // namespace Norvane::JuceNorvaneLib

namespace Norvane::WrapperLib {

class BaseController;
class ControllerLink;
class JucedBaseView;
class JucedUIBuilder;
class JucedViewComp;

// Name of a parameter of a slot -> its global id, -1 (as unsigned) when absent.
using ParamNameResolver = std::function<uint32_t(const std::string&)>;
using XmlElement = rapidxml::xml_node<char>;

// Substitutions in force while an "array" of parameter actions is expanded.
struct ActionArrayContext {
    std::map<std::string, std::string> mVariables;
    std::string mResourcesFolder;
    uint32_t mSlot = 0;
};

// A change on its way to the central setter. Kinds: 0 store in the parameter
// object only, 1 the central setter, 2 apply the preset manager's pending preset.
class PostParamMessage : public juce::Message {
  public:
    enum Kind : int32_t { kStoreOnly = 0, kSetParam = 1, kApplyPreset = 2 };
    PostParamMessage(int32_t kind, int32_t origin, int32_t id, const ParamValue& value, uint32_t stateGeneration = 0)
        : mKind(kind), mOrigin(origin), mId(id), mValue(value), mStateGeneration(stateGeneration)
    {
    }
    int32_t mKind;
    int32_t mOrigin;
    int32_t mId;
    ParamValue mValue;
    // The controller's count of restored states when the change was made: a
    // change made before a restore that is delivered after it is stale.
    uint32_t mStateGeneration;
};

// Asks the message thread to send the host the restarts that wait.
class HostRestartMessage : public juce::Message {};

// The only receiver of posted changes; it outlives no controller.
class BaseControllerMessageListener : public juce::MessageListener {
  public:
    explicit BaseControllerMessageListener(BaseController* controller) : mController(controller) {}
    void handleMessage(const juce::Message& message) override;
    void Handle(const PostParamMessage& message);
    void Detach() { mController = nullptr; }

  private:
    BaseController* mController;
};

class IBaseController : public Steinberg::Vst::EditControllerEx1,
                        public Steinberg::Vst::IMidiMapping,
                        public IParamManager {};

class BaseController : public IBaseController,
                       public IParamListener,
                       public IParametersModifier,
                       public JuceNorvaneLib::StandaloneHostNotifier,
                       public JuceNorvaneLib::IStandaloneHostListener {
  public:
    struct SlotRecord {
        int32_t mProductId = 0;
        std::string mProductLabel;
        // The descriptions the slot's parameters share with other instances.
        std::shared_ptr<const SharedParamLayout> mLayout;
        std::vector<std::unique_ptr<InternalParam>> mInternalParameters;
        // By position; slot 0's are the host's, and its published lists keep them alive.
        std::shared_ptr<const std::vector<std::unique_ptr<VstParam>>> mVstParameters =
            std::make_shared<const std::vector<std::unique_ptr<VstParam>>>();
        std::vector<std::unique_ptr<IParamAction>> mParamActions;
        std::unique_ptr<ISlotSamplesManager> mSamplesManager;
        // Label of the product whose skin is built in the slot; empty when none.
        std::string mBuiltGuiLabel;
        std::unique_ptr<JucedUIBuilder> mUIBuilder;
    };

    // Re-notifies slot 0 once, 500 ms after the view opened under a host that
    // takes the vendor-specific notifications.
    class NKSColorUpdaterTimer : public juce::Timer {
      public:
        static constexpr int kIntervalMs = 500;
        explicit NKSColorUpdaterTimer(BaseController* controller) : mController(controller) {}
        void timerCallback() override;

      private:
        BaseController* mController;
    };

    BaseController();
    ~BaseController() override;

    // IPluginBase
    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;
    // IEditController
    Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
    Steinberg::int32 PLUGIN_API getParameterCount() override;
    Steinberg::tresult PLUGIN_API getParameterInfo(Steinberg::int32 index,
                                                   Steinberg::Vst::ParameterInfo& info) override;
    Steinberg::tresult PLUGIN_API getParamStringByValue(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value,
                                                        Steinberg::Vst::String128 text) override;
    Steinberg::tresult PLUGIN_API getParamValueByString(Steinberg::Vst::ParamID id, Steinberg::Vst::TChar* text,
                                                        Steinberg::Vst::ParamValue& value) override;
    Steinberg::Vst::ParamValue PLUGIN_API normalizedParamToPlain(Steinberg::Vst::ParamID id,
                                                                 Steinberg::Vst::ParamValue value) override;
    Steinberg::Vst::ParamValue PLUGIN_API plainParamToNormalized(Steinberg::Vst::ParamID id,
                                                                 Steinberg::Vst::ParamValue plain) override;
    // A handler that arrives after the plug-in changed values is told at once.
    Steinberg::tresult PLUGIN_API setComponentHandler(Steinberg::Vst::IComponentHandler* handler) override;
    Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id,
                                                     Steinberg::Vst::ParamValue value) override;
    Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized(Steinberg::Vst::ParamID id) override;
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;
    void editorDestroyed(Steinberg::Vst::EditorView* view) override;
    void editorAttached(Steinberg::Vst::EditorView* view) override;
    void editorRemoved(Steinberg::Vst::EditorView* view) override;
    // IConnectionPoint
    Steinberg::tresult PLUGIN_API connect(Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API disconnect(Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;
    // IMidiMapping
    Steinberg::tresult PLUGIN_API getMidiControllerAssignment(Steinberg::int32 busIndex, Steinberg::int16 channel,
                                                              Steinberg::Vst::CtrlNumber midiControllerNumber,
                                                              Steinberg::Vst::ParamID& id) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    REFCOUNT_METHODS(Steinberg::Vst::EditControllerEx1)

    // Description files.
    virtual void SetXmlFileNames(const std::string& pluginFileName);
    const std::string& GetParamXml() const { return mParamXML; }
    const std::string& GetActionsXml() const { return mActionsXML; }
    const std::string& GetHardwareControllerXml() const { return mHardwareControllerXML; }
    const std::string& GetGuiXml() const { return mGUIXML; }

    static std::string GetHostName(Steinberg::FUnknown* context);
    std::string GetHostName() const { return GetHostName(hostContext); }
    // Whether a host of that name reads the parameters' titles only when it
    // creates the plug-in (before it restores a saved state) and never again,
    // whatever restartComponent says.
    static bool HostKeepsFirstTitles(const std::string& hostName);
    static void AcquireGuiFramework(void* instance);
    static void ReleaseGuiFramework(void* instance);
    static int32_t GetGuiFrameworkInstanceCount();

    // Parameter tables.
    void CreateAndAddAllParameters(uint32_t slot, int32_t descriptorIndex);
    BaseParameter* FindParameter(uint32_t id);
    void NotifyAllParameters(uint32_t slot);

    // IParametersModifier
    float GetVstValue(uint32_t id) override;
    void SetVstValue(uint32_t id, float value, int32_t origin) override;
    void GetInternalValue(uint32_t id, int32_t& outSize, const void*& outData) override;
    bool SetInternalValue(uint32_t id, uint32_t size, const void* data, int32_t origin) override;
    void GetLinkedParamIds(uint32_t id, std::vector<uint32_t>& out) override;

    // IParamManager
    IMidiAssignmentTable* GetMidiAssignmentManager() override { return mMidiTable.get(); }
    void SetLastSelectedParameterId(int32_t id, bool unassign, void* widget) override;
    void BeginEdit(int32_t origin, uint32_t id) override;
    void EndEdit(int32_t origin, uint32_t id) override;
    bool SetParam(int32_t origin, uint32_t id, const ParamValue& value) override;
    bool SetParamFromMapping(int32_t origin, uint32_t id, const ParamValue& value) override;
    void NotifyViewParamSet(uint32_t id, void* source) override;
    void NotifyViewBeginEdit(uint32_t id, void* source) override;
    void NotifyViewEndEdit(uint32_t id, void* source) override;
    int32_t SetParamName(uint32_t id, const std::string& name) override;
    void SetParamDefaultValue(uint32_t id, double value) override;
    uint32_t RegisterListener(uint32_t id, IParamListener* listener) override;
    void UnregisterListener(uint32_t id, IParamListener* listener) override;
    void ChangeRegisteredController(IParamListener* listener, uint32_t oldId, uint32_t newId) override;
    // The next number of the registration counter, without registering anything.
    uint32_t TakeRegistrationNumber();
    ParamInterface* GetParamInterface(uint32_t id) override;
    ParamInterface* GetReservedParam(uint32_t entry) override;
    ParamInterface* GetReservedVstParam(uint32_t entry) override;
    ParamInterface* GetReservedInternalParam(uint32_t entry) override;

    // IParamListener: the controller's own reserved parameters.
    void OnParamChanged(uint32_t id, const ParamValue& value, uint32_t origin) override;

    // Central setter entry from any thread.
    void PostParameterChange(int32_t kind, int32_t origin, int32_t id, const ParamValue& value);

    // The host-visible parameter list as the any-thread queries read it:
    // made from slot 0's parameters on the message thread whenever the list,
    // a title or a flag changed, and published atomically. It holds what may
    // change per instance as it was then; the rest the host is told comes
    // from the shared descriptions, read when asked.
    struct PublishedParameters {
        struct Entry {
            const VstParam* mParameter;
            const std::string* mTitle; // the shared name, or one of mTitles
            double mDefault;
            int32_t mFlags;
            int32_t mUnitId;
        };
        // Keeps the parameter objects alive while a reader may use them.
        std::shared_ptr<const std::vector<std::unique_ptr<VstParam>>> mParameters;
        std::vector<Entry> mEntries; // by position, which is the id
        std::vector<std::unique_ptr<const std::string>> mTitles; // the titles of renamed parameters
        // The program list's names, which the program-change parameter's steps show too.
        std::shared_ptr<const std::vector<std::string>> mProgramNames;
        int64_t mProgramParameter = -1;
        // The position of the parameter, -1 when the list has none.
        int64_t Find(Steinberg::Vst::ParamID id) const;
    };
    // Message thread: publishes slot 0's parameters as they are now.
    void PublishParameters();
    // Message thread: the list is published again before the host is next told.
    void MarkParametersChanged() { mParametersChanged = true; }
    // Any thread: runs the reader on the published list (null before the first).
    template <typename Reader> auto ReadPublished(Reader&& reader) const
    {
        mPublishedReaders.fetch_add(1);
        struct Leave {
            std::atomic<int32_t>& mCount;
            ~Leave() { mCount.fetch_sub(1); }
        } leave{mPublishedReaders};
        return reader(mPublished.load());
    }

    // What the host must read again because the plug-in itself changed it
    // (kParamValuesChanged after a preset or state, kLatencyChanged). Any
    // thread: the host is asked on the message thread, once for every flag
    // raised meanwhile, as soon as no change holds it back and a component
    // handler is there.
    void RestartHost(int32_t flags);
    void FlushHostRestart();
    // The call on the component handler, made on the host's UI thread
    // outside every guard (HostCalls), in order with the others: its answer
    // when made at once, kResultOk when queued, kResultFalse without a handler.
    using HandlerCall = std::function<Steinberg::tresult(Steinberg::Vst::IComponentHandler&)>;
    Steinberg::tresult CallHandler(HandlerCall call);
    // Message thread. Holds restarts back while a change of many values runs;
    // the last one to end sends them.
    class HostRestartHold {
      public:
        explicit HostRestartHold(BaseController& controller) : mController(controller) { ++mController.mRestartHolds; }
        ~HostRestartHold()
        {
            --mController.mRestartHolds;
            mController.FlushHostRestart();
        }
        HostRestartHold(const HostRestartHold&) = delete;
        HostRestartHold& operator=(const HostRestartHold&) = delete;

      private:
        BaseController& mController;
    };

    // Controller-processor messages.
    bool SendInternalParamToProcessor(const void* bytes, uint32_t size, uint32_t id);
    // The processor this controller's messages go to in process (see ControllerLink.h); none when unlinked.
    Steinberg::Vst::IConnectionPoint* InProcessProcessor() const;
    bool ApplyParameterFromProcessor(const void* bytes, uint32_t size, uint32_t id);
    // A host parameter of slot 0 straight to the processor, beside the
    // host's own delivery: what a load needs never waits for the host.
    bool SendHostValueToProcessor(uint32_t id, float value);
    static float GetStateSynchronisationValue(int32_t step);

    // Slot products and parameter actions.
    void SetSlotProduct(uint32_t slot, int32_t productId);
    void CreateAndAddAllParamActions(uint32_t slot, const std::string& label);
    void CreateParamActions(uint32_t slot, const XmlElement* element, const ActionArrayContext* context);
    bool GetProductSamplesInfo(int32_t productId, SamplesInfo& out);
    void CheckSlotChoiceNames();
    ParamNameResolver MakeNameResolver(uint32_t slot) const;

    // Product folders and MIDI set-up of a slot.
    static bool GetProductFolder(const std::string& resourcesFolder, std::string& outProductFolder);
    // The resource folders of every product of the table, searched after the resources singleton.
    static void AddProductResourceFolders();
    static const std::vector<std::string>& GetProductResourceFolders();
    // Resources::FindFile, then the product resource folders; quiet when not found.
    static bool FindProductFile(const std::string& name, std::string& outFolder);
    void LoadPrefMidiForSlot(uint32_t slot, const std::string& engineName);

    // Preferences.
    bool InitPresetBrowser();
    bool LoadPreferences();
    // A window size stored by the list of three sizes, read in the current list.
    float UpgradeStoredGuiSize(uint32_t id, float stored);
    bool SavePreferences(int32_t index);
    Preferences& GetPreferences() { return mPreferences; }

    // Access for the parts built on the controller and for tests.
    const SlotRecord& GetSlot(uint32_t slot) const { return mSlots.at(slot); }
    IControllerPresetManager* GetPresetManager() { return mPresetManager.get(); }
    IMacroMapping* GetMacroMapping() { return mMacroMapping.get(); }
    IHardwareOutput* GetHardwareOutput() { return mHardwareOutput.get(); }
    IHardwareDisplay* GetHardwareDisplay() { return mHardwareDisplay.get(); }
    Steinberg::IPlugView* GetPlugView() const { return mPlugView; }
    bool IsSettingState() const { return mSettingState; }
    void SetSettingState(bool on) { mSettingState = on; }
    // A preset load ended (or was given up): the host values and program
    // changes that arrived meanwhile are applied now, in their order, the
    // latest of each parameter only.
    void OnPresetLoadEnded();
    size_t GetHeldChangeCount() const { return mHeldHostValues.size() + (mHeldProgram ? 1u : 0u); }
    int32_t GetSynchronisationPhase() const { return mSynchronisationPhase; }
    void SetSynchronisationPhase(int32_t phase) { mSynchronisationPhase = phase; }
    BaseControllerMessageListener* GetMessageListener() { return mMessageListener.get(); }
    Steinberg::Vst::IComponentHandler* GetComponentHandler() const { return componentHandler; }
    // The vendor-extension notifier of the VST2 wrapper (not owned); none under VST3.
    void SetHostNotifier(NKSHostNotifier* notifier) { mHostNotifier = notifier; }
    NKSHostNotifier* GetHostNotifier() const { return mHostNotifier; }

    // Process-wide pacing of host notifications of preset application.
    static int32_t GetHostNotificationCounter();
    static void ResetHostNotificationCounter();

    // Controller state and presets (BaseControllerState.cpp).
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    // Applies a preset the way a restored state is applied; clearSettingState
    // ends the setting-state phase, checkModified takes over the preset's
    // modified mark.
    virtual Steinberg::tresult setStateFromPresetData(const JuceNorvaneLib::PresetData& preset, bool clearSettingState,
                                                      bool checkModified);
    // The same for a preset held elsewhere too (the state read, the initial
    // preset every instance shares): the preset waiting to be applied is that
    // one, not a copy.
    Steinberg::tresult setStateFromSharedPreset(std::shared_ptr<const JuceNorvaneLib::PresetData> preset,
                                                bool clearSettingState, bool checkModified);
    static bool WritePresetToStream(Steinberg::IBStream* stream, const JuceNorvaneLib::PresetData& preset);
    // The bytes from the position to the end, at most kMaxStateBytes (more throws);
    // false when fewer arrive than the stream announced.
    static bool ReadStreamBytes(Steinberg::IBStream* stream, std::string& bytes);
    static void DebugDumpState(const JuceNorvaneLib::PresetData& preset, const std::string& fileName);
    const JuceNorvaneLib::PresetData& GetStatePreset() const
    {
        return mStatePreset ? *mStatePreset : JuceNorvaneLib::EmptyPresetData();
    }
    bool IsStatePresetValid() const { return mStatePresetValid; }
    const JuceNorvaneLib::PresetData& GetInitialPreset() const
    {
        return mInitialPreset ? *mInitialPreset : JuceNorvaneLib::EmptyPresetData();
    }
    static constexpr const char* kModifiedMarkName = "__STATE__RESERVED__MODIFIED";
    // The marks of the two slots' parts ("01": slot 2 edited since its load).
    static constexpr const char* kSlotModifiedMarksName = "__STATE__RESERVED__MODIFIED_SLOTS";
    // The entry of the processor's state that names the preset it plays: the
    // text archive of GetPresetIdentity, in hexadecimal.
    static constexpr const char* kPresetIdentityName = "__STATE__RESERVED__PRESET";
    // The current preset's identifier, its slots' and parts' identifiers and
    // its modified marks, without values.
    JuceNorvaneLib::PresetData GetPresetIdentity() const;
    // What getState writes: every value saved in the state, with the identity.
    JuceNorvaneLib::PresetData CurrentStatePreset();
    // How long a processor's state handed to setComponentState waits for a
    // controller state of the same restore before the controller takes it.
    static constexpr int kComponentStateGraceMs = 100;
    // How long a restored controller state waits for the processor's state.
    static constexpr int kStateSyncGraceMs = 500;

    // ---- Host MIDI mapping, unit info, MIDI learn, standalone host, two parts ----
    // IUnitInfo (the rest is EditControllerEx1's over "Root" and "ProgramList").
    Steinberg::tresult PLUGIN_API getUnitByBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                               Steinberg::int32 busIndex, Steinberg::int32 channel,
                                               Steinberg::Vst::UnitID& unitId) override;
    // The assignment model behind the table; null when the table is not one
    // (no MIDI learn then).
    JuceNorvaneLib::IMidiAssignmentManager* GetAssignmentModel();
    // The parameter of the current configuration's entry, -1 when unassigned.
    virtual int32_t GetParamIdAssignedToController(int32_t number, int32_t channel);
    virtual bool CanAssignController(int32_t number, int32_t channel) { return true; }
    // The parameter selected for learning (-1: none).
    int32_t GetSelectedLearnParam();
    bool IsMidiLearnOn();
    // Posts the record of an assignment change and, when asked, has the host map controllers again.
    void PublishAssignmentChange(const JuceNorvaneLib::MidiAssignmentChange& change, bool restartMidiMapping);
    // Forwarded to the open view.
    virtual void OpenMidiAssignDialog(int32_t id, void* widget);
    virtual void CloseMidiAssignDialog();
    // StandaloneHostNotifier / IStandaloneHostListener.
    void SetStandaloneHost(JuceNorvaneLib::IStandaloneHost* host) override;
    void OnStandaloneHostNotification(int code, const char* text) override;
    // The browser of the preset manager as the hardware controller drives it; null when none.
    IHardwareBrowser* GetHardwareBrowser();
    TwoPartParams& GetTwoPartParams() { return mTwoPartParams; }
    // Interface reactions of the parameter listener; the interface layer implements them.
    virtual void ApplyGuiSize(const std::string& resolution);
    // The window stays at the size the host kept (it refused another): the
    // size parameter, and with it the preference, names that size again.
    void KeepShownGuiSize();
    virtual void ApplyAntiAliasing();

    // ---- GUI construction (BaseControllerGui.cpp) ----
    // The error text of the slot's builder; throws std::runtime_error when the slot has none.
    const std::string& GetUIBuilderError(uint32_t slot) const;
    // Rebuilds a slot's product skin for the preset manager's preset (slots 1 and 2).
    void UpdateSlotGui(uint32_t slot);
    // The slot's view is on screen in the open window: it and every parent up
    // to the view are visible (a page of the main skin hides the others).
    bool IsSlotViewShown(uint32_t slot) const;
    // The missing-sample popup lets go of the slot's samples manager before it goes.
    void ForgetSamplesManager(uint32_t slot);
    // Every slot's samples manager checks its samples again after a preset change.
    void NotifySamplesPresetChanged();
    // The view's rebuild of the main interface.
    bool RebuildGui() { return BuildGui(false); }
    JucedViewComp* GetViewComponent() const { return mViewComponent.get(); }
    JucedUIBuilder* GetUIBuilder(uint32_t slot) const { return mSlots.at(slot).mUIBuilder.get(); }
    const std::string& GetBuiltGuiLabel(uint32_t slot) const { return mSlots.at(slot).mBuiltGuiLabel; }
    JucedBaseView* GetJucedView() const;
    NKSColorUpdaterTimer* GetColorUpdater() const { return mColorUpdater.get(); }
    static constexpr const char* kViewComponentName = "JUCED_VIEW_COMP";

  protected:
    // Services made by the product or by the parts built later.
    // The controller's PresetManager by default.
    virtual std::unique_ptr<IControllerPresetManager> CreatePresetManager();
    // The macro mapping (a ParamMappingMgr) and the hardware display (an OutputHWDisplay) by default.
    virtual std::unique_ptr<IMacroMapping> CreateMacroMapping();
    // The controller's own assignment model (ControllerMidiAssignments) by default.
    virtual std::unique_ptr<IMidiAssignmentTable> CreateMidiAssignmentTable();
    // The MIDI output to hardware controllers (ControllerHardwareOutput) by default.
    virtual std::unique_ptr<IHardwareOutput> CreateHardwareOutput();
    virtual std::unique_ptr<IHardwareDisplay> CreateHardwareDisplay();
    // Makes one action of "param_info_modifier", "param_reseter" or "param_linked".
    virtual std::unique_ptr<IParamAction> CreateParamAction(uint32_t slot, const std::string& elementName,
                                                            const XmlElement* element,
                                                            const ParamNameResolver& resolver,
                                                            const ActionArrayContext* context);
    virtual std::unique_ptr<ISlotSamplesManager>
    CreateSamplesManager(const XmlElement* element, const ParamNameResolver& resolver, int32_t productId);
    virtual bool ReadSamplesInfo(const XmlElement* element, int32_t productId, SamplesInfo& out);
    // Builds the "actions" children of an "array" once per repetition, each with
    // its substitutions (on top of those of an enclosing array).
    virtual void ExpandActionArray(uint32_t slot, const XmlElement* element,
                                   const ActionArrayContext* parent = nullptr);
    // MIDI learn of a controller that moved: assigns it to the selected parameter.
    virtual void MIDICCAssignmentParamChanged(int32_t number, int32_t channel);

    // GUI construction (BaseControllerGui.cpp).
    virtual bool BuildGui(bool optionFlag);
    virtual void RemoveSlotGui(uint32_t slot);
    virtual bool BuildSlotGui(uint32_t slot, const std::string& label);
    virtual void CreateViewComponent();
    // The base makes a JucedUIBuilder; a product picks its builder class by label.
    virtual void CreateUIBuilder(int32_t slot, const std::string& label,
                                 JuceNorvaneLib::DeclarativeUI::SmartComponent* parent);
    // Makes the slot's builder with make, prepares it and installs it: what
    // CreateUIBuilder does, with the builder class of the caller's choice.
    using UIBuilderFactory = std::function<std::unique_ptr<JucedUIBuilder>(
        JuceNorvaneLib::IPresetManager*, JuceNorvaneLib::IMidiAssignmentManager*,
        JuceNorvaneLib::DeclarativeUI::ViewComp*, int32_t)>;
    void CreateUIBuilderWith(int32_t slot, JuceNorvaneLib::DeclarativeUI::SmartComponent* parent,
                             const UIBuilderFactory& make);
    // Prepares a builder the way CreateUIBuilder does (for product overrides).
    void InitUIBuilder(JucedUIBuilder& builder, int32_t slot);
    // Deletes the builders (slots 2, 1, 0) and then the main view component.
    void ReleaseGui();
    virtual void CreateUnitsAndProgramList();
    // The program list names each program after the preset it loads: the
    // position, three digits, then the preset the playlist program changes
    // select from holds there ("001 Round Bass"; "002" for an empty place).
    // Message thread; the host is told when the names changed.
    void UpdateProgramNames();
    static std::string ProgramName(int32_t program, const std::string& preset);
    // The preset model's start-up steps: reading the initial preset of the
    // featured-presets list (shared by the instances of the process) and applying it.
    virtual bool LoadFeaturedPresets();
    virtual void ApplyInitialPreset();

    // The processor's link message and a resend of the slots' audio samples.
    // False when the link message could not be built.
    bool SendControllerLink();
    // Takes the mapping manager back from the processor's audio path (waits
    // until no block holds it); ControllerLink.h says who destroys what.
    void WithdrawControllerLink();
    // Whether the connected processor computes the mapped targets itself.
    bool ProcessorDrivesMappings() const;
    void ResendAudioSamples();
    void MonoReaction(uint32_t slot);

    std::string mParamXML;
    std::string mActionsXML;
    std::string mHardwareControllerXML;
    std::string mGUIXML;

  private:
    friend class BaseControllerMessageListener;

    void CreateServices();
    void RegisterReservedListeners(bool add);
    // The normalised position of a list item by name; false when the list has no such item.
    bool ItemNamePosition(uint32_t id, const std::string& name, float& position) const;
    void SetFromItemName(uint32_t id, const std::string& name);
    bool IsMessageThread() const;
    bool CheckValueAgainstDescriptor(const ParamDescriptor& descriptor, const ParamValue& value) const;
    void HandleStoreOnly(int32_t origin, uint32_t id, const ParamValue& value);
    // A posted change made before the last restored state, of a value the
    // state carries: the state has replaced it.
    bool IsStaleChange(const PostParamMessage& message) const;
    std::string ActionsXmlPathForSlot(uint32_t slot, const std::string& label) const;
    // "VST_ProgramChange", or kNoMidiHelper when the product has none.
    uint32_t ProgramChangeParamId() const;
    bool IsBankSelectParam(uint32_t id) const;
    void HoldHostValue(uint32_t id, double value);
    void ApplyProgramFromProcessor(float value);
    // Tells the linked processor whether a program or bank change waits here
    // for the database.
    void PublishHeldProgram();

    // Constructed first and destroyed last: the framework and the message
    // thread outlive everything below, which goes while the message thread is held.
    MessageThreadUser mMessageThread;
    // Runs the framework's deferred messages on the host's run loop, when the
    // host offers one.
    HostRunLoopPump mRunLoopPump;
    bool mSettingState = false;
    // Counts a nesting for as long as it lives.
    class NestingScope {
      public:
        explicit NestingScope(int& depth) : mDepth(depth) { ++mDepth; }
        ~NestingScope() { --mDepth; }
        NestingScope(const NestingScope&) = delete;
        NestingScope& operator=(const NestingScope&) = delete;

      private:
        int& mDepth;
    };
    // Nesting of the macro mapping's own writes (SetParamFromMapping).
    int mMappingWrites = 0;
    // Nesting of the interface's builds (the main window, a slot's screen):
    // what their widgets write as they are made sets values, it edits nothing.
    int mGuiBuilds = 0;
    int32_t mSynchronisationPhase = 0;
    // Host values given while the engines of a preset load: applied once it ends.
    struct HeldHostValue {
        uint32_t mId;
        double mValue;
    };
    std::vector<HeldHostValue> mHeldHostValues;
    // The processor's report of a program change while a state is applied.
    std::optional<float> mHeldProgram;
    // The program whose load runs now (-1: none, or not started by a program change).
    int32_t mProgramInFlight = -1;
    // The preset file that program's load brought in: the same number asks
    // for another preset once another load has taken its place.
    std::string mProgramInFlightPath;
    // A bank select or program change that found the database still being
    // brought up to date waits for it (held with the host values).
    bool HoldForDatabase(uint32_t id, double value);
    class HeldChangesWatch : public juce::Timer {
      public:
        static constexpr int kIntervalMs = 50;
        explicit HeldChangesWatch(BaseController& owner) : mOwner(owner) {}
        void timerCallback() override;

      private:
        BaseController& mOwner;
    };
    std::atomic<uint32_t> mStateGeneration{0};
    std::atomic<int32_t> mPendingRestart{0};
    std::atomic<int32_t> mRestartHolds{0};
    Steinberg::IPlugView* mPlugView = nullptr; // the live view; the host holds its references
    std::unique_ptr<JucedViewComp> mViewComponent;
    std::unique_ptr<NKSColorUpdaterTimer> mColorUpdater;
    std::array<SlotRecord, kSlotCount> mSlots;
    std::unique_ptr<IControllerPresetManager> mPresetManager;
    Steinberg::IPtr<Steinberg::Vst::HostAttributeList> mHostAttributeList;
    std::unique_ptr<BaseControllerMessageListener> mMessageListener;
    std::unique_ptr<IMacroMapping> mMacroMapping;
    Preferences mPreferences;
    std::unique_ptr<IHardwareOutput> mHardwareOutput;
    std::unique_ptr<IHardwareDisplay> mHardwareDisplay;
    std::unique_ptr<IMidiAssignmentTable> mMidiTable;
    // False while the user's MIDI configurations file could neither be read
    // nor kept aside: terminate then leaves it as it is.
    bool mUserMidiFileReplaceable = true;
    ControllerLink* mProcessorLink = nullptr;
    // A block still held the mapping manager after a withdrawal's whole wait.
    bool mMappingStillRead = false;
    uint32_t mRegistrationCounter = kFirstRegistrationNumber;
    bool mServicesCreated = false;
    NKSHostNotifier* mHostNotifier = nullptr;
    // The published parameter list, the lists it replaced and readers now
    // inside ReadPublished: a replaced list goes once no reader is inside.
    std::atomic<const PublishedParameters*> mPublished{nullptr};
    std::vector<std::unique_ptr<const PublishedParameters>> mPublishedLists;
    mutable std::atomic<int32_t> mPublishedReaders{0};
    bool mParametersChanged = false;
    std::shared_ptr<const std::vector<std::string>> mProgramNames =
        std::make_shared<const std::vector<std::string>>();
    // The host never reads titles again: it is shown the parameters' own
    // titles ("Macro 1"), which stay true whatever preset is loaded, rather
    // than the names of the preset loaded when it read them.
    bool mHostKeepsFirstTitles = false;
    // Controller state (BaseControllerState.cpp).
    std::shared_ptr<const JuceNorvaneLib::PresetData> mStatePreset;
    bool mStatePresetValid = false;
    std::shared_ptr<const JuceNorvaneLib::PresetData> mInitialPreset;
    // Ends the "StateSynchronisation" handshake: 0.2 to the processor.
    void FinishStateSynchronisation();
    // The processor reported its state applied (0.4) while this one was applied.
    bool mProcessorStateDone = false;
    // Ends a handshake whose processor state never comes.
    class StateSyncFallback : public juce::Timer {
      public:
        explicit StateSyncFallback(BaseController& owner) : mOwner(owner) {}
        void timerCallback() override;

      private:
        BaseController& mOwner;
    };
    StateSyncFallback mStateSyncFallback{*this};
    // A host that keeps the processor's state alone restores it with the
    // component's setState and setComponentState, never with setState here:
    // the processor's state waits a moment for a controller state of the
    // same restore (which then holds) and is taken over once no load runs,
    // unless the controller shows it already.
    std::shared_ptr<const JuceNorvaneLib::PresetData> mComponentState;
    uint32_t mControllerStateRestores = 0;
    uint32_t mComponentStateRestores = 0;
    // Loads the preset manager had started when the processor's state came:
    // one started since makes that state stale.
    uint64_t mComponentStateLoads = 0;
    int mComponentStateWaits = 0;
    void TakeComponentState();
    class ComponentStateWatch : public juce::Timer {
      public:
        explicit ComponentStateWatch(BaseController& owner) : mOwner(owner) {}
        void timerCallback() override { mOwner.TakeComponentState(); }

      private:
        BaseController& mOwner;
    };
    ComponentStateWatch mComponentStateWatch{*this};
    // The hardware controllers' output, started once the system's MIDI outputs are known.
    void StartHardwareOutput();
    class HardwareWatch : public juce::Timer {
      public:
        static constexpr int kIntervalMs = 100;
        explicit HardwareWatch(BaseController& owner) : mOwner(owner) {}
        void timerCallback() override
        {
            if (mOwner.mInitialised)
                mOwner.StartHardwareOutput();
            else
                stopTimer();
        }

      private:
        BaseController& mOwner;
    };
    HardwareWatch mHardwareWatch{*this};
    HeldChangesWatch mHeldChangesWatch{*this};
    TwoPartParams mTwoPartParams{*this};
    ControllerParamListener mParamListener{*this};
};

} // namespace Norvane::WrapperLib
