#pragma once
// The process-wide list of the processor libraries that the product's content
// file declares. Entry i has id i; lookups that fail give the default entry
// (empty name, id -1).
#include "CSingleton.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::WrapperLib {

struct ProcessorDescriptor {
    std::string mLibraryPath;
    std::string mProcessorInstanceName;
    int32_t mProcessorId = -1;
    bool mIsMain = false;
};

class ProcessorDescriptors : public CSingleton<ProcessorDescriptors> {
  public:
    ProcessorDescriptors() = default;
    ~ProcessorDescriptors() override = default;

    bool AddDescriptor(const std::string& libraryPath, const std::string& name, bool isMain);
    bool HasDescriptor(const std::string& name) const;
    const ProcessorDescriptor& GetDescriptorByName(const std::string& name) const;
    const ProcessorDescriptor& GetDescriptorById(int32_t id) const;
    const ProcessorDescriptor& GetDescriptorByPath(const std::string& text) const;
    std::string ToString() const;

    size_t GetCount() const { return mDescriptors.size(); }
    const std::vector<ProcessorDescriptor>& GetDescriptors() const { return mDescriptors; }
    // Replaces the whole list: a content read starts from an empty list and a
    // failed one puts the previous list back.
    void Reset(std::vector<ProcessorDescriptor> descriptors = {});

  private:
    std::vector<ProcessorDescriptor> mDescriptors;
    ProcessorDescriptor mDefault;
};

} // namespace Norvane::WrapperLib
