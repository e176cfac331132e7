/*
 * Runs a PlugInsManager against the test processor libraries by swapping the content of two
 * process-wide singletons, the resources folder and the descriptor list. SetUp saves both and
 * TearDown puts them back. A test calls Declare, then Init on the manager with mOwner, then loads;
 * during binding the manager reads parameter tables and values back through FakeOwner.
 */
#pragma once
// A processor-library manager over the test processor libraries, with the
// owner's parameter state faked and the descriptors declared by the test.
#include "EngineTestSupport.h"

#include "NorvaneProcessor/PlugInsManager.h"
#include "NorvaneProcessor/ProcessorDescriptors.h"
#include "Params/InstrumentParamDesc.h"
#include "Params/InstrumentParamDescProxy.h"
#include "Params/ParamDescriptor.h"
#include "Resources.h"

#include <boost/filesystem.hpp>

#include <dlfcn.h>

#include <array>
#include <map>
#include <memory>
#include <stdexcept>

namespace EngineTests {

using namespace Norvane::WrapperLib;

// The processor component's side, as far as the manager reads it.
class FakeOwner : public IPlugInsManagerOwner {
  public:
    InstrumentParamDesc& GetSlotParamDesc(uint32_t slot) override
    {
        if (slot >= mTables.size() || !mTables[slot])
            throw std::out_of_range("empty slot");
        return *mTables[slot];
    }
    // The index is not checked, so slot must be below 3.
    int32_t GetPresetLoadingParamId(uint32_t slot) const override { return mLoadingIds[slot]; }
    float GetVstParameterValue(uint32_t globalId) override
    {
        auto it = mVstValues.find(globalId);
        // An id without an entry reads as 0, so a bound parameter the test leaves unset is pushed
        // to the engine as 0.
        return it == mVstValues.end() ? 0.0f : it->second;
    }
    bool GetParamData(uint32_t globalId, uint32_t& size, const void*& data) override
    {
        auto it = mData.find(globalId);
        if (it == mData.end())
            return false;
        size = static_cast<uint32_t>(it->second.size());
        // The pointer goes into the map's own vector and holds until the test changes that entry.
        data = it->second.data();
        return true;
    }

    // Not owned: they point into the fixture's mTables.
    std::array<InstrumentParamDesc*, 3> mTables{};
    std::array<int32_t, 3> mLoadingIds{-1, -1, -1};
    std::map<uint32_t, float> mVstValues;
    std::map<uint32_t, std::vector<uint8_t>> mData;
};

inline ParamDescriptor EngineParam(const std::string& name, const std::string& engineName, int32_t processor)
{
    ParamDescriptor desc;
    desc.mName = name;
    desc.mProcessorParamName = engineName;
    desc.mProcessorIndex = processor;
    return desc;
}

// Is the library at path loaded in this process right now?
inline bool IsLoaded(const std::string& path)
{
    // RTLD_NOLOAD yields a handle only if the library is already resident, but it still adds a
    // reference. Without the dlclose below, the query itself would keep the library loaded.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

inline std::string ContentPath(const std::string& library)
{
    return "testprocessors\\" + library + ".dll";
}

class PlugInsManagerTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        Norvane::Resources& resources = Norvane::Resources::GetInstance();
        mPreviousResources = resources.GetResourcesFolder();
        // The parent folder is set because content paths carry the testprocessors folder
        // themselves.
        resources.SetResourcesFolder(boost::filesystem::path(TestProcessorDir()).parent_path().string());
        mPreviousDescriptors = ProcessorDescriptors::GetInstance().GetDescriptors();
        for (auto& table : mTables)
            table = std::make_unique<InstrumentParamDesc>();
        for (uint32_t slot = 0; slot < 3; ++slot)
            mOwner.mTables[slot] = mTables[slot].get();
    }

    void TearDown() override
    {
        // The manager goes first, while the descriptors and the resources folder it worked with
        // are still in place.
        mManager.reset();
        ProcessorDescriptors::GetInstance().Reset(mPreviousDescriptors);
        Norvane::Resources::GetInstance().SetResourcesFolder(mPreviousResources);
    }

    // Descriptors {library, is main}; processor ids follow the order.
    void Declare(const std::vector<std::pair<std::string, bool>>& processors)
    {
        std::vector<ProcessorDescriptor> list;
        for (const auto& [library, isMain] : processors)
            list.push_back({ContentPath(library), library + "Instance", static_cast<int32_t>(list.size()), isMain});
        ProcessorDescriptors::GetInstance().Reset(list);
    }

    PlugInsManager& Manager()
    {
        // Created on first use, so a test can declare its processors beforehand.
        if (!mManager)
            mManager = std::make_unique<PlugInsManager>();
        return *mManager;
    }

    LogCapture mLog;
    EngineRecorder mRecorder;
    FakeOwner mOwner;
    std::array<std::unique_ptr<InstrumentParamDesc>, 3> mTables;
    std::unique_ptr<PlugInsManager> mManager;
    std::string mPreviousResources;
    std::vector<ProcessorDescriptor> mPreviousDescriptors;
};

} // namespace EngineTests
