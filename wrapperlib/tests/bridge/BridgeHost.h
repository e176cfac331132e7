/*
 * Builds a complete audio path in one process, from host block through mixer and engines to a
 * recording controller. The rig fills the parameter tables first, then sizes the owner's value
 * stores from them, and only then loads the engines and connects the managers to the mixer. A test
 * queues input in the host block, runs the mixer, and reads the results from the owner's stores or
 * the peer's received list. Resources folder, processor descriptors, instrument tables and the
 * published control block are process-wide, so rigs must not overlap in time.
 */
#pragma once
// The host side of the audio bridge for tests and benchmarks: VST3 process
// data with parameter changes and events, the processor component's side as
// the process-data manager sees it (values, id tables, MIDI assignments,
// mapping manager), a controller peer that decodes what it is sent, and a rig
// that puts three test processor libraries on the three slots.
//
// Slot 0 holds TestProcL3B32 (the "mixer" engine, 4 inputs), slot 1
// TestProcL3B44 and slot 2 TestProcL1 unless the rig is told otherwise.
#include "HostBlock.h"
#include "NorvaneProcessor/IPlugInsManagerOwner.h"
#include "NorvaneProcessor/IProcessDataManagerOwner.h"
#include "NorvaneProcessor/PlugInsManager.h"
#include "NorvaneProcessor/PlugInsMixer.h"
#include "NorvaneProcessor/ProcessDataManager.h"
#include "NorvaneProcessor/ProcessorDescriptors.h"
#include "Params/IParamMappingMgr.h"
#include "Params/IParametersModifier.h"
#include "Params/InstrumentParamDesc.h"
#include "Params/InstrumentParamDescProxy.h"
#include "Product/ProductHeader.h"
#include "Resources.h"
#include "VST3/ControllerServices.h"
#include "VST3/NorvaneWrapperLibMsg.h"

#include <Processor/IProcessor.h>
#include <TestProcessorControl.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <boost/filesystem.hpp>

#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace BridgeTests {

namespace NP = Norvane::Processor;
namespace TP = Norvane::TestProcessor;
namespace WL = Norvane::WrapperLib;
namespace Vst = Steinberg::Vst;
using Steinberg::kResultFalse;
using Steinberg::kResultOk;
using Steinberg::tresult;

// The MIDI-assignment service: the current and the default configuration,
// and a take-over that tests can recognise (mode 3 mirrors the value, other
// modes halve it).
class MidiAssignments : public WL::IMidiAssignmentTable {
  public:
    // 16 channels times 130 controller numbers gives 2080 entries, stored channel by channel.
    static constexpr size_t kEntries = 16 * 130;

    WL::MidiAssignmentEntry GetEntry(bool defaultConfiguration, uint32_t channel, uint32_t number) const override
    {
        // Without this check a number of 130 or more would land in the next channel's entries.
        // Channel 2, number 7 is entry 2 * 130 + 7 = 267.
        if (channel >= 16 || number >= 130)
            return {};
        return (defaultConfiguration ? mFallback : mSelected)[channel * 130 + number];
    }
    bool FindFirstAssignment(int32_t, int32_t&, int32_t&) const override { return false; }
    bool ApplyControllerValue(int32_t, int32_t, int32_t mode, float v, float& inOutValue) override
    {
        // The previous content of inOutValue is ignored. With v = 0.25, mode 3 yields 0.75 and
        // another mode yields 0.125, so a test can tell which path ran.
        if (mode == 3) {
            inOutValue = 1.0f - v;
            return true;
        }
        inOutValue = v * 0.5f;
        return true;
    }
    bool LoadMIDIConfigs(const std::string&) override { return true; }
    bool SaveMIDIConfigs(const std::string&) override { return true; }

    std::array<WL::MidiAssignmentEntry, kEntries> mSelected{};
    std::array<WL::MidiAssignmentEntry, kEntries> mFallback{};
};

// The mapping service: a source drives its targets with a factor each.
class MappingManager : public WL::IParamMappingMgr {
  public:
    // The range check must come first, since it keeps the array read in bounds.
    bool IsSlotButtonHeld(uint32_t button) const override { return button < kSlotButtonCount && mHeld[button].load(); }
    bool IsMappedDestination(uint32_t paramId) const override
    {
        // Scans the targets of every source. A source counts as a destination only if some source
        // also lists it as a target.
        for (const auto& [source, targets] : mTargets)
            for (const WL::MappedValue& target : targets)
                if (target.mParamId == paramId)
                    return true;
        return false;
    }
    // There are no base values here, but the list is still cleared so that a reused vector carries
    // nothing over.
    void GetBaseValues(std::vector<WL::MappedValue>& baseValues) override { baseValues.clear(); }
    void ComputeMappedTargets(uint32_t paramId, float value, std::vector<WL::MappedValue>& targets,
                              const std::vector<WL::MappedValue>&, std::vector<WL::MappedValue>&) override
    {
        const auto it = mTargets.find(paramId);
        if (it == mTargets.end())
            return;
        // Results are appended, so entries already in the list stay. In a mapped value of the
        // table, mValue is the factor: source value 0.8 with factor 0.5 adds 0.4.
        for (const WL::MappedValue& target : it->second)
            targets.push_back({target.mParamId, value * target.mValue});
    }

    std::array<std::atomic<bool>, kSlotButtonCount> mHeld{};
    std::map<uint32_t, std::vector<WL::MappedValue>> mTargets;
};

// The edit controller's end of the connection: every value it is sent.
class ControllerPeer : public Vst::IConnectionPoint {
  public:
    struct Received {
        uint32_t mId = 0;
        std::vector<uint8_t> mBytes;
        float Float() const
        {
            // Any payload that is not exactly four bytes reads as 0, so check mBytes as well when
            // 0 is the expected value. The copy avoids reading a float through a byte pointer.
            float value = 0.0f;
            if (mBytes.size() == sizeof(float))
                std::memcpy(&value, mBytes.data(), sizeof(value));
            return value;
        }
    };

    tresult PLUGIN_API connect(Vst::IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API disconnect(Vst::IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API notify(Vst::IMessage* message) override
    {
        uint32_t id = 0;
        const void* payload = nullptr;
        uint64_t size = 0;
        // A message that does not decode as an internal parameter is refused and leaves no record.
        if (!WL::GetInternalParamFromMessage(message, id, payload, size))
            return kResultFalse;
        const auto* bytes = static_cast<const uint8_t*>(payload);
        // The payload is copied, so the record does not depend on the lifetime of the message.
        mReceived.push_back({id, std::vector<uint8_t>(bytes, bytes + size)});
        return kResultOk;
    }
    BRIDGE_TEST_FUNKNOWN(Vst::IConnectionPoint)

    std::vector<Received> Find(uint32_t id) const
    {
        // Returns copies in order of arrival, so the last element is the newest value sent for
        // that id.
        std::vector<Received> found;
        for (const Received& r : mReceived)
            if (r.mId == id)
                found.push_back(r);
        return found;
    }

    std::vector<Received> mReceived;
};

// The processor component, as far as the engine manager and the process-data
// manager see it. Values live in preallocated per-slot stores, so the audio
// thread's reads and writes allocate nothing. Its descriptor proxy is the
// parameter modifier's own.
class Owner : public WL::IPlugInsManagerOwner, public WL::IProcessDataManagerOwner, public WL::IParametersModifier {
  public:
    static constexpr uint32_t kSlots = 3;

    // Sizes the stores from the slots' tables and resolves the id tables by name.
    void Prepare()
    {
        // Call this after the tables are built. A position in a store is the parameter's local
        // index, so each descriptor gets exactly one entry, even when it has no default.
        for (uint32_t slot = 0; slot < kSlots; ++slot) {
            mVst[slot].clear();
            mInternal[slot].clear();
            InitSlotParameters(slot);
            // The index is checked before the lookup. A slot without an instrument keeps empty
            // stores, and every id in it then counts as unknown.
            const WL::InstrumentParamDesc* table = mParamDescriptors.GetInstrumentIndexForSlot(slot) >= 0
                                                       ? mParamDescriptors.FindInstrumentParamDesc(slot)
                                                       : nullptr;
            if (!table)
                continue;
            // A default that is not a float becomes 0, which keeps the following positions aligned
            // with the table.
            for (const WL::ParamDescriptor& desc : table->GetVstDescriptors())
                mVst[slot].push_back(desc.mData.IsFloat() ? desc.mData.GetFloat() : 0.0f);
            for (const WL::ParamDescriptor& desc : table->GetInternalDescriptors()) {
                // The descriptor fixes the byte size here. Later writes copy into this buffer and
                // never resize it.
                std::vector<uint8_t> bytes(desc.mData.GetDataSize());
                if (!bytes.empty())
                    std::memcpy(bytes.data(), desc.mData.Bytes(), bytes.size());
                mInternal[slot].push_back(std::move(bytes));
            }
        }
        // Raised only once every slot has been filled.
        mInitialised = true;
    }

    // IPlugInsManagerOwner
    WL::InstrumentParamDesc& GetSlotParamDesc(uint32_t slot) override
    {
        return mParamDescriptors.GetInstrumentParamDesc(slot);
    }
    int32_t GetPresetLoadingParamId(uint32_t) const override { return -1; }
    float GetVstParameterValue(uint32_t id) override { return GetVstValue(id); }
    bool GetParamData(uint32_t id, uint32_t& size, const void*& data) override
    {
        // Converts the signed size of the modifier interface to the unsigned one wanted here. An
        // unknown id comes back with size 0, null data and false.
        int32_t n = 0;
        GetInternalValue(id, n, data);
        size = static_cast<uint32_t>(n);
        return data != nullptr;
    }

    // IParametersModifier
    float GetVstValue(uint32_t id) override
    {
        float* value = VstValue(id);
        // Normalised values lie between 0 and 1, so -1 cannot be mistaken for a stored one.
        return value ? *value : -1.0f;
    }
    void SetVstValue(uint32_t id, float value, int32_t origin) override
    {
        // Counts each attempt, including those that fail below. An unknown id also raises
        // mInvalidWrites and leaves mLastOrigin as it was.
        ++mSetVstCalls;
        float* stored = VstValue(id);
        if (!stored) {
            ++mInvalidWrites;
            return;
        }
        *stored = value;
        mLastOrigin = origin;
    }
    void GetInternalValue(uint32_t id, int32_t& size, const void*& data) override
    {
        size = 0;
        data = nullptr;
        if (std::vector<uint8_t>* bytes = InternalValue(id)) {
            size = static_cast<int32_t>(bytes->size());
            data = bytes->data();
        }
    }
    bool SetInternalValue(uint32_t id, uint32_t size, const void* data, int32_t origin) override
    {
        std::vector<uint8_t>* bytes = InternalValue(id);
        // Shorter data is accepted and replaces only the leading bytes: four bytes written to a
        // 16-byte blob keep bytes 4 to 15. Longer data would overrun the buffer, so it is refused
        // and counted, as are null data and unknown ids.
        if (!bytes || size > bytes->size() || !data) {
            ++mInvalidWrites;
            return false;
        }
        std::memcpy(bytes->data(), data, size);
        mLastOrigin = origin;
        return true;
    }
    void GetLinkedParamIds(uint32_t id, std::vector<uint32_t>& mirrors) override
    {
        // Clearing first means an id without mirrors returns an empty list, whatever the caller's
        // vector held before.
        mirrors.clear();
        const auto it = mMirrors.find(id);
        if (it != mMirrors.end())
            mirrors.insert(mirrors.end(), it->second.begin(), it->second.end());
    }

    // IProcessDataManagerOwner
    WL::InstrumentParamDescProxy* GetParamDescProxy() override { return &mParamDescriptors; }
    // One object serves both interfaces, so the manager's writes and a test's reads reach the same
    // stores.
    WL::IParametersModifier* GetParametersModifier() override { return this; }
    WL::IMidiAssignmentTable* GetMidiAssignments() override { return &mMidi; }
    // Null stands for a component without a mapping service. Tests switch to that case with
    // mMappingEnabled.
    WL::IParamMappingMgr* GetParamMappingMgr() override { return mMappingEnabled ? &mMapping : nullptr; }
    bool IsConnectedToController() const override { return mPeer != nullptr; }
    int32_t GetStateStep() const override { return mStateStep.load(); }
    bool IsStateLoading() const override { return mStateLoading.load(); }
    bool SendInternalParamToController(const void* data, uint32_t size, uint32_t id) override
    {
        // Reports true only for kSent; every other outcome is a failure to the caller. The same
        // attribute list is handed over on each call.
        return WL::SendInternalParam(this, mPeer, mScratch, id, data, size) == WL::SendResult::kSent;
    }
    void SendEngineValueToController(uint32_t slot, uint32_t localId) override
    {
        // Only the request is recorded. No value is read from the engine or sent to the peer.
        mReadBacks.push_back({slot, localId});
    }

    // The value takes four bytes, so a parameter with a smaller store refuses it and
    // mInvalidWrites goes up.
    void SetInternalFloat(uint32_t id, float value) { SetInternalValue(id, sizeof(value), &value, 4); }

    std::array<std::vector<float>, kSlots> mVst;
    std::array<std::vector<std::vector<uint8_t>>, kSlots> mInternal;
    std::map<uint32_t, std::vector<uint32_t>> mMirrors;
    MidiAssignments mMidi;
    MappingManager mMapping;
    bool mMappingEnabled = true;
    // Not owned. Null means no controller is connected, and whoever sets it must keep the peer
    // alive while it is in use.
    Vst::IConnectionPoint* mPeer = nullptr;
    // The new list starts with one reference, which owned() adopts. A plain assignment to the
    // smart pointer would add a second one and leak the list.
    Steinberg::IPtr<Vst::HostAttributeList> mScratch = Steinberg::owned(new Vst::HostAttributeList);
    std::atomic<int32_t> mStateStep{0};
    std::atomic<bool> mStateLoading{false};
    std::atomic<uint64_t> mSetVstCalls{0};
    std::atomic<uint64_t> mInvalidWrites{0};
    int32_t mLastOrigin = 0;
    std::vector<std::pair<uint32_t, uint32_t>> mReadBacks;

  private:
    bool Split(uint32_t id, uint32_t& slot, uint32_t& index) const
    {
        // The internal bit is removed before dividing, so both kinds of id split alike: 2 *
        // kParamsPerSlot + 1 gives slot 2, index 1. Only the slot is checked here; callers must
        // compare the index with their own store.
        const uint32_t number = id & ~WL::kInternalParamBit;
        slot = number / WL::kParamsPerSlot;
        index = number % WL::kParamsPerSlot;
        return slot < kSlots;
    }
    float* VstValue(uint32_t id)
    {
        uint32_t slot = 0, index = 0;
        // The order of these tests matters: Split has to accept the slot before mVst[slot] is
        // touched. Ids with the internal bit are rejected, since the same number names a different
        // parameter in the other store.
        if ((id & WL::kInternalParamBit) || !Split(id, slot, index) || index >= mVst[slot].size())
            return nullptr;
        // The pointer goes straight into the store and is valid until Prepare rebuilds it.
        return &mVst[slot][index];
    }
    std::vector<uint8_t>* InternalValue(uint32_t id)
    {
        uint32_t slot = 0, index = 0;
        // The reverse of VstValue: an id without the internal bit is rejected, and the slot is
        // again verified before its store is read.
        if (!(id & WL::kInternalParamBit) || !Split(id, slot, index) || index >= mInternal[slot].size())
            return nullptr;
        return &mInternal[slot][index];
    }
};

// Parameter tables of the rig. Product (slot 0) VST parameters:
inline constexpr uint32_t kMixGain = 0;         // engine "Gain" of the slot-0 engine
// These numbers are positions in the order in which BuildTables adds the descriptors. Inserting
// one there shifts all that follow, so both places must change together.
inline constexpr uint32_t kMixMode = 1;         // discrete, 3 items -> processor values 0, 2, 5 of "Mode"
inline constexpr uint32_t kSharedGain = 2;      // mirrored into both instrument slots' "Gain"
inline constexpr uint32_t kMacro = 3;           // mappable, drives the slot-0 "MixGain"
inline constexpr uint32_t kProgramChange = 4;   // "VST_ProgramChange"
// The helper for channel c and controller n is at 5 + c * 130 + n, so controller 7 on channel 0 is
// parameter 12.
inline constexpr uint32_t kFirstMidiHelper = 5; // 2080 MIDI CC helpers from here
// Instrument slots: VST 0 "Gain", VST 1 "Mode" (6 items); internal "Blob" (16-byte data).
inline constexpr uint32_t kSlotGain = 0;
inline constexpr uint32_t kSlotMode = 1;

// The index is not checked. One of kParamsPerSlot or more would silently name a parameter of the
// next slot.
inline uint32_t VstId(uint32_t slot, uint32_t index)
{
    return slot * WL::kParamsPerSlot + index;
}
inline uint32_t InternalId(uint32_t slot, uint32_t index)
{
    return (slot * WL::kParamsPerSlot + index) | WL::kInternalParamBit;
}

// Test processor libraries on the three slots, with the managers between
// them and the host.
class BridgeRig {
  public:
    // Slot 1 uses the first table and slot 2 the second, hence the slot - 1 when indexing.
    static constexpr int32_t kInstrumentTables[2] = {20, 21};
    static constexpr uint32_t kSlot0Inputs = 4;

    struct Options {
        std::vector<std::string> mLibraries = {"TestProcL3B32", "TestProcL3B44", "TestProcL1"};
        bool mConnectPeer = true;
        // A control block already published (an event recorder's); else the rig publishes its own.
        TP::Control* mControl = nullptr;
        // The engines' ramp times this: the sample counts stay exact and far
        // under the mixer's safety ceiling of +6 dBFS.
        float mRampScale = kRampScale;
    };
    // A power of two changes only a float's exponent, so ramp counts keep their digits when
    // scaled: 1000 becomes exactly 0.06103515625.
    static constexpr float kRampScale = 1.0f / 16384.0f;

    BridgeRig() : BridgeRig(Options{}) {}
    explicit BridgeRig(Options options) : mOptions(std::move(options))
    {
        // The block is filled in and published before any library is loaded. A caller's block also
        // gets its input count and ramp scale overwritten.
        TP::Control* control = mOptions.mControl ? mOptions.mControl : &mControl;
        control->mInputs = kSlot0Inputs;
        control->mRampScale = mOptions.mRampScale;
        TP::PublishControl(control);
        Norvane::Resources& resources = Norvane::Resources::GetInstance();
        // The folder and the descriptors are saved before they are replaced, so the destructor can
        // put them back for later tests.
        mPreviousResources = resources.GetResourcesFolder();
        // The descriptor paths below already begin with the testprocessors folder, so the
        // resources folder has to be its parent.
        resources.SetResourcesFolder(boost::filesystem::path(NV_TEST_PROCESSOR_DIR).parent_path().string());
        mPreviousDescriptors = WL::ProcessorDescriptors::GetInstance().GetDescriptors();
        std::vector<WL::ProcessorDescriptor> list;
        // Size and emptiness are read before the push, so they describe the entry being added: the
        // first library gets index 0 and true, the second index 1 and false.
        for (const std::string& library : mOptions.mLibraries)
            list.push_back({"testprocessors\\" + library + ".dll", library + "Instance",
                            static_cast<int32_t>(list.size()), list.empty()});
        WL::ProcessorDescriptors::GetInstance().Reset(list);

        // The order is fixed: Prepare sizes its stores from these tables, and the keyboard
        // settings need both the names and the stores.
        BuildTables();
        mOwner.Prepare();
        ResetKeyboardSettings();
        if (mOptions.mConnectPeer)
            mOwner.mPeer = &mPeer;

        mManager = std::make_unique<WL::PlugInsManager>();
        // Loading is skipped when Init fails. Construction still carries on, so a test must check
        // Ok() before relying on the engines.
        mOk = mManager->Init(&mOwner) && mManager->LoadAllPlugIns();
        // The call stands before && mOk, so each slot is attempted even after an earlier one
        // failed, and a single failure still keeps the result false.
        for (uint32_t slot = 1; slot < mManager->GetSlotCount() && slot < mOptions.mLibraries.size(); ++slot)
            mOk = mManager->CreateProcessorOnSlot(static_cast<int32_t>(slot), slot, 20 + slot) && mOk;

        mData = std::make_unique<WL::ProcessDataManager>();
        mData->SetUp(&mOwner);
        // A slot without a handler has no feedback channels to announce and is passed over.
        for (uint32_t slot = 0; slot < mManager->GetSlotCount(); ++slot)
            if (WL::PlugInHandler* handler = mManager->GetPlugInHandler(slot))
                mData->SetFeedbackStreamCount(slot, handler->GetFeedbackChannelCount(), 44100.0f);
        mMixer.SetPlugInsManager(mManager.get());
        mMixer.SetProcessDataManager(mData.get());
        mMixer.SetSampleRate(44100.0f);
        mData->timerCallback(); // drops what loading queued
        // Must follow the timer call, which may itself deliver values to the peer. Tests then
        // start with an empty list.
        mPeer.mReceived.clear();
    }

    ~BridgeRig()
    {
        // The managers go first, while the owner they were given still exists. The global settings
        // are restored after that.
        mData.reset();
        mManager.reset();
        WL::ProcessorDescriptors::GetInstance().Reset(mPreviousDescriptors);
        Norvane::Resources::GetInstance().SetResourcesFolder(mPreviousResources);
        // The rig's own block dies with the rig, so its address must not stay published. A
        // caller's block is left in place.
        if (!mOptions.mControl)
            TP::PublishControl(nullptr);
    }

    bool Ok() const { return mOk; }
    WL::PlugInsManager& Manager() { return *mManager; }
    WL::ProcessDataManager& Data() { return *mData; }
    WL::PlugInsMixer& Mixer() { return mMixer; }
    Owner& Parameters() { return mOwner; }
    ControllerPeer& Peer() { return mPeer; }
    HostBlock& Host() { return mHost; }
    WL::InstrumentParamDescProxy& Proxy() { return mOwner.mParamDescriptors; }

    // One host block through the mixer; the host's changes and events are
    // cleared afterwards.
    bool RunBlock(int32_t frames = 64, bool withContext = true)
    {
        const bool result = mMixer.Process(mHost.Prepare(frames, withContext));
        // The input is cleared even when Process fails, so one block's events cannot leak into the
        // next.
        mHost.ClearInput();
        return result;
    }

    // Global id of a parameter by name in a slot's table; -1 when unknown.
    int32_t Id(uint32_t slot, const std::string& name) const
    {
        int32_t local = -1;
        // The table knows only local numbers, so the slot is added afterwards. Callers that cast
        // the result to uint32_t turn an unknown name into 0xFFFFFFFF.
        if (!mOwner.mParamDescriptors.FindParamId(slot, name, local))
            return -1;
        return static_cast<int32_t>(WL::InstrumentParamDescProxy::MakeGlobalId(slot, static_cast<uint32_t>(local)));
    }
    uint32_t KeyboardNote(uint32_t slot, uint32_t note) const
    {
        // Names count from 1 but notes from 0: note 60 is KeyboardNote61. This relies on the 128
        // keys being added one after another.
        return static_cast<uint32_t>(Id(slot, "KeyboardNote1")) + note;
    }

    // A keyboard setting's value for an item index of its list.
    void SetKeyboardSetting(const std::string& name, int32_t item)
    {
        const auto id = static_cast<uint32_t>(Id(0, name));
        // The name must belong to slot 0's table and have a list of items, since an empty list
        // would lead to a division by zero.
        const float count = static_cast<float>(Proxy().GetDescriptorFromId(id).mValueNames.size());
        // Aims at the middle of the item's band, so rounding cannot tip it into a neighbour. Item
        // 60 of 128 becomes 60.5 / 128 = 0.47265625, and multiplying by 128 and truncating returns
        // 60.
        mOwner.SetInternalFloat(id, (static_cast<float>(item) + 0.5f) / count);
    }
    // Transposition in semitones for a slot (1 or 2), items centred on 0.
    void SetTranspose(uint32_t slot, int32_t semitones)
    {
        // Seven semitones become item 7 + 24 = 31. The range is -24 to +24 and is not enforced
        // here.
        SetKeyboardSetting("Slot" + std::to_string(slot) + "_Transpose", semitones + kTransposeItems / 2);
    }

    // Both counts are odd, so integer halving gives a true middle item: 49 / 2 = 24 and 9 / 2 = 4.
    static constexpr int32_t kTransposeItems = 49; // -24 .. +24
    static constexpr int32_t kOctaveItems = 9;     // -4 .. +4

  private:
    static WL::ParamDescriptor Param(const std::string& name, const std::string& engineName, int32_t processor)
    {
        WL::ParamDescriptor desc;
        desc.mName = name;
        desc.mProcessorParamName = engineName;
        desc.mProcessorIndex = processor;
        return desc;
    }
    static WL::ParamDescriptor Discrete(const std::string& name, const std::string& engineName, int32_t processor,
                                        std::vector<int32_t> values)
    {
        WL::ParamDescriptor desc = Param(name, engineName, processor);
        desc.mDiscrete = true;
        // The names are generated while the list still has its size, because the move below
        // empties it. Name i and value i belong together: MixMode1 stands for processor value 2.
        for (size_t i = 0; i < values.size(); ++i)
            desc.mValueNames.push_back(name + std::to_string(i));
        desc.mDiscreteProcessorValues = std::move(values);
        desc.mData.SetFloat(0.0f);
        return desc;
    }
    static WL::ParamDescriptor Items(const std::string& name, size_t count)
    {
        WL::ParamDescriptor desc = Param(name, "", -1);
        // The length of this list matters more than its text, as SetKeyboardSetting divides by it.
        for (size_t i = 0; i < count; ++i)
            desc.mValueNames.push_back(std::to_string(i));
        desc.mData.SetFloat(0.0f);
        return desc;
    }
    static void AddMandatoryInternals(WL::InstrumentParamDesc& table)
    {
        // The comparison goes through std::string because comparing two char pointers would test
        // addresses and not text.
        for (const char* name : WL::kMandatoryInternalNames)
            table.AddInternalDescriptor(std::string(name) == "MIDI Channel" ? Items(name, 17) : Param(name, "", -1));
        // The keys must stay adjacent and in order, because KeyboardNote finds a key by adding the
        // note to the first id.
        for (int note = 1; note <= 128; ++note) {
            WL::ParamDescriptor key = Param("KeyboardNote" + std::to_string(note), "", -1);
            key.mData.SetFloat(0.0f);
            table.AddInternalDescriptor(key);
        }
    }

    void BuildTables()
    {
        WL::InstrumentParamDescArray& array = WL::InstrumentParamDescArray::GetInstance();
        WL::InstrumentParamDesc& product = *array.GetTable(0);
        // The tables outlive a rig. Without a fresh one, the descriptors would be appended to
        // those of an earlier rig and the position constants would no longer fit.
        product = WL::InstrumentParamDesc();
        product.AddDescriptor(Param("MixGain", "Gain", 0), false);
        product.AddDescriptor(Discrete("MixMode", "Mode", 0, {0, 2, 5}), false);
        product.AddDescriptor(Param("SharedGain", "", -1), false);
        WL::ParamDescriptor macro = Param("Macro1", "", -1);
        macro.mMappable = true;
        product.AddDescriptor(macro, false);
        product.AddDescriptor(Param(WL::kReservedVstNames[0], "", -1), false);
        // The channel is the outer loop, which gives the same layout as the assignment table:
        // channel * 130 + controller.
        for (int channel = 0; channel < 16; ++channel)
            for (int controller = 0; controller < 130; ++controller)
                product.AddDescriptor(
                    Param("MidiCC_" + std::to_string(channel) + "_" + std::to_string(controller), "", -1), true);
        // The host's MIDI controllers and their slot variants, as the
        // product's content declares and links them.
        for (const WL::MidiControllerName& link : WL::kMidiControllerNames) {
            // Each controller gets three parameters: the plain name and one variant per instrument
            // slot. They come after the CC helpers, so tests look them up by name.
            for (const char* prefix : {"", WL::kOnlySlot1Prefix, WL::kOnlySlot2Prefix})
                product.AddDescriptor(Param(prefix + std::string(link.mName), "", 0), false);
            // Only the plain name is linked to the host's controller number; the slot variants are
            // not.
            product.LinkParamToSteinbergId(link.mName, link.mController, false);
        }
        AddMandatoryInternals(product);
        product.AddInternalDescriptor(Param("StateSynchronisation", "", -1));
        for (int slot = 1; slot <= 2; ++slot) {
            // SetTranspose and ResetKeyboardSettings put together the same names, so a changed
            // spelling here would break their lookups.
            const std::string prefix = "Slot" + std::to_string(slot);
            product.AddInternalDescriptor(Items(prefix + "_LowNote", 128));
            product.AddInternalDescriptor(Items(prefix + "_HighNote", 128));
            product.AddInternalDescriptor(Items(prefix + "_MidiChannel", 17));
            product.AddInternalDescriptor(Items(prefix + "_Transpose", kTransposeItems));
            product.AddInternalDescriptor(Items(prefix + "_TransposeOctave", kOctaveItems));
        }
        Proxy().SetInstrumentIndexForSlot(0, 0);

        for (int slot = 1; slot <= 2; ++slot) {
            WL::InstrumentParamDesc& table = *array.GetTable(kInstrumentTables[slot - 1]);
            table = WL::InstrumentParamDesc();
            table.AddDescriptor(Param("Gain", "Gain", slot), false);
            table.AddDescriptor(Discrete("Mode", "Mode", slot, {0, 1, 2, 3, 4, 5}), false);
            AddMandatoryInternals(table);
            WL::ParamDescriptor blob = Param("Blob", "Blob", slot);
            // No content is given, only the length. Prepare takes the size of the stored buffer
            // from it.
            blob.mData.SetData(nullptr, TP::kBlobSize);
            table.AddInternalDescriptor(blob);
            Proxy().SetInstrumentIndexForSlot(slot, kInstrumentTables[slot - 1]);
        }
    }

  public:
    // Defaults of the keyboard settings: whole keyboard, all channels, centred transpositions.
    void ResetKeyboardSettings()
    {
        // The centred items come out at exactly one half: 24.5 / 49 and 4.5 / 9 are both 0.5. The
        // highest note is item 127, stored as 127.5 / 128 = 0.99609375.
        for (int slot = 1; slot <= 2; ++slot) {
            const std::string prefix = "Slot" + std::to_string(slot);
            SetKeyboardSetting(prefix + "_LowNote", 0);
            SetKeyboardSetting(prefix + "_HighNote", 127);
            SetKeyboardSetting(prefix + "_MidiChannel", 0);
            SetKeyboardSetting(prefix + "_Transpose", kTransposeItems / 2);
            SetKeyboardSetting(prefix + "_TransposeOctave", kOctaveItems / 2);
        }
    }

  private:
    Options mOptions;
    // Published by address unless the options bring their own block, so it has to live as long as
    // the loaded engines.
    TP::Control mControl;
    Owner mOwner;
    ControllerPeer mPeer;
    HostBlock mHost;
    std::unique_ptr<WL::PlugInsManager> mManager;
    std::unique_ptr<WL::ProcessDataManager> mData;
    WL::PlugInsMixer mMixer;
    std::string mPreviousResources;
    std::vector<WL::ProcessorDescriptor> mPreviousDescriptors;
    // Stays false until the managers have initialised and loaded, and is true only if the
    // instrument slots were also created.
    bool mOk = false;
};

} // namespace BridgeTests
