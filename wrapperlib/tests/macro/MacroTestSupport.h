/*
 * Lets mapping tests run against in-memory parameters, with recorders where the controller,
 * browser, display and widgets would be. A test fills the process-wide tables with descriptors,
 * BuildSlot turns a table into parameter objects, and SetParam then drives everything: it checks a
 * value, records it, informs the listeners and hands it to the connected mapping. Tables must
 * therefore be filled before BuildSlot, and mMapping must be set before changes can propagate.
 * Because the tables outlive a test, TableGuard saves them and puts them back.
 */
#pragma once
// Doubles for the macro mapping tests: parameter tables built in code, a
// parameter manager whose central setter behaves like the controller's, a
// preset manager with its browser, a hardware display and labelled widgets.
#include "CLog.h"
#include "LogCapture.h"
#include "Params/BaseParameter.h"
#include "Params/IParamManager.h"
#include "Params/IParametersModifier.h"
#include "Params/InstrumentParamDescProxy.h"
#include "Params/ParamMappingMgr.h"
#include "Product/ProductHeader.h"
#include "Resources.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace MacroTest {

using namespace Norvane::WrapperLib;
using LogCapture = Norvane::Test::LogCapture;

inline std::string TestRoot()
{
    return std::string(PV_TEST_BINARY_DIR) + "/macrotest";
}

// Ends with a slash because MappingFilePath appends the file name directly.
inline std::string ResourcesFolder()
{
    return TestRoot() + "/resources/";
}

// Creates the parent folders first, since an ofstream cannot, and replaces earlier content. The
// stream is closed when the function returns, so the caller can pass the returned path straight to
// a reader.
inline std::string WriteText(const std::string& path, const std::string& text)
{
    boost::filesystem::create_directories(boost::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return path;
}

inline std::string MappingFilePath()
{
    return ResourcesFolder() + "mapping.pref.xml";
}

// Has to run before the mapping's Init in a test, as the file stays on disk and one from an
// earlier test would be found instead.
inline void WriteMappingFile(const std::string& text)
{
    WriteText(MappingFilePath(), text);
}

// Every category at debug, once per process; the logger stays for the whole run.
inline void EnableAllLogs()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    CLog::InitFromConfFile();
    const std::string conf =
        WriteText(TestRoot() + "/log.conf", "parameters debug\ninternal debug\ngui debug\nmidi debug\nmessage debug\n");
    CLog::GetInstance().LoadConfFile(conf, "");
}

// Logging comes first so that messages from the later steps are already caught at debug level. The
// folder exists before it is registered with Resources.
inline void UseResources()
{
    EnableAllLogs();
    boost::filesystem::create_directories(ResourcesFolder());
    Norvane::Resources::GetInstance().SetResourcesFolder(ResourcesFolder());
}

// ---------------------------------------------------------------------------
// Descriptors

inline ParamDescriptor Host(const std::string& name, float defaultValue = 0.5f)
{
    // The other descriptor builders start from this one. The float default also fixes the value
    // type, and ParamManagerDouble::SetParam refuses values of another type.
    ParamDescriptor d;
    d.mName = name;
    d.mDisplayName = name;
    d.mData = ParamValue(defaultValue);
    return d;
}

// A count above 1 describes a macro and a count of 1 a single mapping. Tests pass an empty
// amountParam for mappables without amounts.
inline ParamDescriptor Mappable(const std::string& name, const std::string& mappingParam,
                                const std::string& amountParam, int32_t count, int32_t mappedSlot = -1)
{
    ParamDescriptor d = Host(name, 0.0f);
    d.mMappable = true;
    d.EditExtras().mMappingParamName = mappingParam;
    d.EditExtras().mAmountParamName = amountParam;
    // Must follow both assignments, as it is only then known whether the extras hold a name.
    d.DropEmptyExtras();
    d.mMappingCount = count;
    d.mMappedSlot = mappedSlot;
    d.mMapAssignable = true;
    return d;
}

// Marks the descriptor as not assignable to MIDI, but does not place it among the internal
// parameters: that happens when a table takes it through AddInternalDescriptor.
inline ParamDescriptor Internal(const std::string& name, float defaultValue = 0.0f)
{
    ParamDescriptor d = Host(name, defaultValue);
    d.mMidiAssignable = false;
    return d;
}

// The value stays a normalised float; the order of the items decides which name it selects. With
// three items, 0.5 stands for the second.
inline ParamDescriptor Discrete(const std::string& name, const std::vector<std::string>& items)
{
    ParamDescriptor d = Internal(name, 0.0f);
    d.mDiscrete = true;
    d.mValueNames = items;
    return d;
}

// No content is given, just a size, which becomes the upper limit in SetParam. A 16-byte parameter
// takes the 6 bytes of "Bright" but refuses 17.
inline ParamDescriptor Data(const std::string& name, uint64_t size)
{
    ParamDescriptor d = Internal(name);
    d.mData.SetData(nullptr, size);
    return d;
}

// Holds the destination as a 4-byte integer, with -1 for none, because 0 is already the number of
// a parameter. ParamManagerDouble::Int reads this form back.
inline ParamDescriptor MappingParam(const std::string& name)
{
    ParamDescriptor d = Internal(name);
    d.mIsMappingParam = true;
    const int32_t none = -1;
    d.mData.SetData(&none, sizeof(none));
    return d;
}

inline ParamDescriptor AmountParam(const std::string& name, float defaultValue = 0.5f)
{
    ParamDescriptor d = Internal(name, defaultValue);
    d.mIsMappingAmountParam = true;
    return d;
}

inline ParamDescriptor MacroNameParam(const std::string& name)
{
    ParamDescriptor d = Data(name, 16);
    d.mIsMacroNameParam = true;
    return d;
}

// Empties the process-wide tables the tests fill.
inline void ResetTables()
{
    // Overwrites each table in place, so references obtained from Table() stay valid and now see
    // an empty table. A test that calls this needs a TableGuard built beforehand.
    auto& array = InstrumentParamDescArray::GetInstance();
    for (uint32_t i = 0; i < array.GetCount(); ++i)
        *array.GetTable(i) = InstrumentParamDesc();
}

// Keeps the process-wide tables as they were (the shipped content, read once
// per process) across a test that builds its own.
class TableGuard {
  public:
    // Copies the tables by value. As a fixture member the guard is constructed before SetUp runs,
    // so it sees the content before ResetTables empties it.
    TableGuard()
    {
        auto& array = InstrumentParamDescArray::GetInstance();
        for (uint32_t i = 0; i < array.GetCount(); ++i)
            mSaved.push_back(*array.GetTable(i));
    }
    ~TableGuard()
    {
        auto& array = InstrumentParamDescArray::GetInstance();
        // Bounded by both counts, so a table without a saved copy is left as it is.
        for (uint32_t i = 0; i < array.GetCount() && i < mSaved.size(); ++i)
            *array.GetTable(i) = mSaved[i];
    }
    // A copied guard would write the tables back a second time when it is destroyed.
    TableGuard(const TableGuard&) = delete;
    TableGuard& operator=(const TableGuard&) = delete;

  private:
    std::vector<InstrumentParamDesc> mSaved;
};

// Returns the process-wide table itself, so whatever is added stays until a reset or a guard
// removes it. The id must be one that has a table.
inline InstrumentParamDesc& Table(uint32_t productId)
{
    return *InstrumentParamDescArray::GetInstance().GetTable(productId);
}

// The six internal parameters every content starts with.
inline void AddMandatory(InstrumentParamDesc& table)
{
    // The one exception starts at -1 because 0 is a parameter number in its own right and could
    // not stand for none.
    for (const char* name : kMandatoryInternalNames)
        table.AddInternalDescriptor(
            Internal(name, std::string(name) == "CurrentParamIdSelectedForMidiCCAssignment" ? -1.0f : 0.0f));
}

// ---------------------------------------------------------------------------
// The controller's side

struct Write {
    // Describes one accepted change. SetParam returns before recording when it refuses a value, so
    // refused writes never appear in mWrites.
    int32_t mOrigin;
    uint32_t mId;
    ParamValue mValue;
};

// Holds one parameter object per descriptor of the mapped slots; SetParam
// checks, stores, notifies and passes mappable changes to the mapping, as the
// controller's central setter does.
class ParamManagerDouble : public IParamManager {
  public:
    // Keeps a reference, so the proxy must be declared before this object and outlive it.
    explicit ParamManagerDouble(InstrumentParamDescProxy& proxy) : mProxy(proxy) {}

    // Does nothing for a slot without a table. Calling it again replaces the parameter objects,
    // and with them their values and listeners, so a second call belongs before the mapping
    // registers.
    void BuildSlot(uint32_t slot)
    {
        const InstrumentParamDesc* table = mProxy.FindInstrumentParamDesc(slot);
        if (!table)
            return;
        for (uint32_t i = 0; i < table->GetVstParamCount(); ++i)
            Add(InstrumentParamDescProxy::MakeGlobalId(slot, i), table->GetDescriptor(i));
        for (uint32_t i = 0; i < table->GetInternalParamCount(); ++i)
            Add(InstrumentParamDescProxy::MakeGlobalId(slot, i | kInternalParamBit),
                table->GetDescriptor(i | kInternalParamBit));
        // Reserved entries are filled from slot 0 alone. Empty names are skipped and names missing
        // from the table get no entry, which GetReservedParam later answers with nullptr.
        for (uint32_t entry = 0; entry < kWellKnownInternalNames.size() && slot == 0; ++entry) {
            int32_t local = -1;
            if (*kWellKnownInternalNames[entry] && table->FindParamId(kWellKnownInternalNames[entry], local))
                mReserved[entry] = static_cast<uint32_t>(local);
        }
    }

    // Throws on an unknown name, so a misspelt parameter ends the test at once and does not turn
    // -1 into an id.
    uint32_t Id(uint32_t slot, const std::string& name) const
    {
        int32_t local = -1;
        if (!mProxy.FindParamId(slot, name, local))
            throw std::out_of_range("no parameter " + name);
        return InstrumentParamDescProxy::MakeGlobalId(slot, static_cast<uint32_t>(local));
    }
    BaseParameter& Param(uint32_t id) { return *mParams.at(id); }
    float Float(uint32_t id) { return mParams.at(id)->GetValue().GetFloat(); }
    // Returns -2 when the value is not 4 bytes of data, which keeps that case apart from -1, a
    // mapping parameter without destination.
    int32_t Int(uint32_t id)
    {
        int32_t x = -2;
        const ParamValue& v = mParams.at(id)->GetValue();
        if (v.IsData() && v.GetDataSize() == 4)
            std::memcpy(&x, v.Bytes(), 4);
        return x;
    }
    bool Listens(uint32_t id, IParamListener* listener)
    {
        const auto& listeners = mParams.at(id)->GetListeners();
        return std::find(listeners.begin(), listeners.end(), listener) != listeners.end();
    }
    // Counts writes that repeat the same value and previews as well, so comparing the count before
    // and after an action shows whether it wrote at all.
    size_t WritesTo(uint32_t id) const
    {
        return static_cast<size_t>(
            std::count_if(mWrites.begin(), mWrites.end(), [id](const Write& w) { return w.mId == id; }));
    }
    // Gives nullptr when the id was never written. The pointer leads into mWrites, so the next
    // accepted SetParam may invalidate it.
    const Write* LastWrite(uint32_t id) const
    {
        for (auto it = mWrites.rbegin(); it != mWrites.rend(); ++it)
            if (it->mId == id)
                return &*it;
        return nullptr;
    }

    bool SetParam(int32_t origin, uint32_t id, const ParamValue& value) override
    {
        const ParamDescriptor& descriptor = mProxy.GetDescriptorFromId(id);
        const auto it = mParams.find(id);
        // Refuses unknown ids, another value type and data longer than the descriptor's. Shorter
        // data is accepted.
        if (it == mParams.end() || value.GetType() != descriptor.mData.GetType() ||
            (value.IsData() && value.GetDataSize() > descriptor.mData.GetDataSize()))
            return false;
        // Recorded before listeners hear of it, because a listener may call SetParam again. The
        // list then shows the cause ahead of its consequences.
        mWrites.push_back({origin, id, value});
        // A preview reaches the listeners but is not stored, so Float and Int still return the
        // former value.
        if (origin == kOriginPreview)
            it->second->NotifyListenersWithValue(value, static_cast<uint32_t>(origin));
        else
            it->second->SetParamValue(value, static_cast<uint32_t>(origin));
        // Changes made by the mapping itself are not handed back to it; otherwise two mappables
        // that drive each other would call on without end. While mMapping is null, values are
        // simply stored.
        if (descriptor.mMappable && origin != kOriginMacroMapping && mMapping)
            mMapping->PropagateChange(id, value, origin);
        return true;
    }
    // Throws on an unknown id and never returns nullptr, unlike GetReservedParam, where a missing
    // entry is an ordinary case.
    ParamInterface* GetParamInterface(uint32_t id) override
    {
        const auto it = mParams.find(id);
        if (it == mParams.end())
            throw std::out_of_range("ParamInterface " + std::to_string(id) + " not found");
        return it->second.get();
    }
    ParamInterface* GetReservedParam(uint32_t entry) override
    {
        const auto it = mReserved.find(entry);
        return it == mReserved.end() ? nullptr : GetParamInterface(it->second);
    }
    int32_t SetParamName(uint32_t id, const std::string& name) override
    {
        mTitles[id] = name;
        return 0;
    }

    IMidiAssignmentTable* GetMidiAssignmentManager() override { return nullptr; }
    void SetLastSelectedParameterId(int32_t, bool, void*) override {}
    void BeginEdit(int32_t, uint32_t) override {}
    void EndEdit(int32_t, uint32_t) override {}
    void NotifyViewParamSet(uint32_t, void*) override {}
    void NotifyViewBeginEdit(uint32_t, void*) override {}
    void NotifyViewEndEdit(uint32_t, void*) override {}
    void SetParamDefaultValue(uint32_t, double) override {}
    // Returns the same number for every registration; removal goes by id and listener pointer.
    uint32_t RegisterListener(uint32_t id, IParamListener* listener) override
    {
        mParams.at(id)->AddListener(listener);
        return 10;
    }
    void UnregisterListener(uint32_t id, IParamListener* listener) override
    {
        mParams.at(id)->RemoveListener(listener);
    }
    void ChangeRegisteredController(IParamListener*, uint32_t, uint32_t) override {}
    ParamInterface* GetReservedVstParam(uint32_t) override { return nullptr; }
    ParamInterface* GetReservedInternalParam(uint32_t) override { return nullptr; }

    // Not owned, and set after construction, because the mapping is itself constructed with a
    // pointer to this manager.
    IMacroMapping* mMapping = nullptr;
    std::vector<Write> mWrites;
    std::map<uint32_t, std::string> mTitles;

  private:
    void Add(uint32_t id, const ParamDescriptor& d)
    {
        // Parameters from both halves of a table become InternalParam objects, so they behave
        // alike here. Assigning to an existing id destroys the former object.
        mParams[id] = std::make_unique<InternalParam>(static_cast<int32_t>(id), d.mDiscrete, d.mDisplayName,
                                                      d.mUnitText, d.mData, d.mValueNames);
    }

    InstrumentParamDescProxy& mProxy;
    std::map<uint32_t, std::unique_ptr<BaseParameter>> mParams;
    std::map<uint32_t, uint32_t> mReserved;
};

// Texts arrive at once, without timers. For parameter texts the id is kept and the value dropped.
class DisplayDouble : public IHardwareDisplay {
  public:
    void SendText(const std::string& text) override { mTexts.push_back(text); }
    void SendParamText(int32_t id, double) override { mParamIds.push_back(id); }
    void Stop() override {}
    std::vector<std::string> mTexts;
    std::vector<int32_t> mParamIds;
};

class BrowserDouble : public IPresetBrowserFrontEnd {
  public:
    bool SelectPresetViaCC(int32_t) override { return true; }
    bool SelectPlaylistViaCC(uint32_t) override { return true; }
    int32_t GetSelectedPart() const override { return mSelectedPart; }
    bool HasBoundPresetManager() const override { return mBound; }
    // Records the part and fills outText even when mAccept makes it refuse, so a test can see the
    // attempt.
    bool SelectPartFromHardware(int32_t part, std::string& outText) override
    {
        mSelectedParts.push_back(part);
        outText = mPartText;
        return mAccept;
    }
    bool IsBrowsingCategory() const override { return mBrowsingCategory; }
    int32_t GetCurrentSlotIndex() const override { return mCurrentSlot; }
    std::string GetSlotDisplayName(int32_t slot) const override { return "Preset of slot " + std::to_string(slot); }

    int32_t mSelectedPart = 0;
    bool mBound = true;
    bool mAccept = true;
    bool mBrowsingCategory = false;
    int32_t mCurrentSlot = 0;
    std::string mPartText = "Part";
    std::vector<int32_t> mSelectedParts;
};

class PresetManagerDouble : public IControllerPresetManager {
  public:
    bool IsPreloading() const override { return false; }
    bool IsPresetLoading() const override { return mLoading; }
    bool IsApplying() const override { return false; }
    void NotifyChildSelected(uint32_t, int32_t) override {}
    void RemoveSlotFromCurrentPreset(uint32_t) override {}
    void ResetEngineLoading() override {}
    void ApplyPendingPreset(float) override {}
    std::string GetPresetsFolder() const override { return TestRoot() + "/presets"; }
    void CreatePresetBrowserController(const std::string&, const std::vector<std::string>&, bool) override {}
    IPresetBrowserFrontEnd* GetPresetBrowserController() override { return &mBrowser; }
    int32_t GetCurrentMappingPage() const override { return 0; }
    void AddPresetListener(IPresetListener* listener) override { mListeners.push_back(listener); }
    void RemovePresetListener(IPresetListener* listener) override
    {
        // Removes every registration of the listener, and a listener that was never added changes
        // nothing.
        mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), listener), mListeners.end());
    }
    uint32_t GetMultiFlag() const override { return mMulti; }
    IHardwareDisplay* GetHardwareDisplay() override { return &mDisplay; }

    // Walks the live list in order of registration, so a listener must not add or remove itself
    // from OnPresetChanged.
    void ChangePreset()
    {
        for (IPresetListener* listener : mListeners)
            listener->OnPresetChanged();
    }

    bool mLoading = false;
    uint32_t mMulti = 0;
    BrowserDouble mBrowser;
    DisplayDouble mDisplay;
    std::vector<IPresetListener*> mListeners;
};

// Index -1 stands for the mappable as a whole, 0 and up for one of its mappings. The text starts
// as "unset" to tell a label never written from one that was cleared to "".
class LabelDouble : public IMappingLabel {
  public:
    LabelDouble(int32_t index, bool withPrefix) : mIndex(index), mWithPrefix(withPrefix) {}
    int32_t GetMappingIndex() const override { return mIndex; }
    bool IsWithPrefix() const override { return mWithPrefix; }
    void SetMappingLabel(const std::string& text) override { mText = text; }
    void RepaintMappingLabel() override { ++mRepaints; }

    int32_t mIndex;
    bool mWithPrefix;
    std::string mText = "unset";
    int mRepaints = 0;
};

} // namespace MacroTest
