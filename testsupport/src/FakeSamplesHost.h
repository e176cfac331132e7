// A samples manager's host that keeps the parameters' data the way the
// controller keeps them, for tests of the samples manager and its views.
#pragma once

#include "actions/SamplesManager.h"

#include <cstdint>
#include <map>
#include <string>

namespace Norvane::Test {

class FakeSamplesHost : public Norvane::WrapperLib::ISamplesManagerHost {
  public:
    bool GetParamData(uint32_t id, const void*& data, int32_t& size) override
    {
        const auto found = mData.find(id);
        if (found == mData.end())
            return false;
        data = found->second.data();
        size = static_cast<int32_t>(found->second.size());
        return true;
    }
    bool SetParamData(uint32_t id, const void* data, int32_t size, int32_t) override
    {
        mData[id] = std::string(static_cast<const char*>(data), data ? static_cast<size_t>(size) : 0);
        return true;
    }
    int32_t TakeOriginId() override { return mOrigin += 2; }
    std::string GetParamName(uint32_t id) override
    {
        const auto named = mNames.find(id);
        return named == mNames.end() ? "p" + std::to_string(id) : named->second;
    }
    // The parameter's data up to its first zero byte.
    std::string Text(uint32_t id) const
    {
        const auto found = mData.find(id);
        return found == mData.end() ? std::string() : std::string(found->second.c_str());
    }

    std::map<uint32_t, std::string> mData;
    // Names given to parameters; the others are "p" and their id.
    std::map<uint32_t, std::string> mNames;
    int32_t mOrigin = 6;
};

} // namespace Norvane::Test
