/*
 * Keeps the list of processor libraries and finds entries by name, id or part of a path. An added
 * entry gets its position as its id, so the lookup by id is a plain index, while the others walk
 * the list and take the first match. A lookup that finds nothing logs an error and returns the
 * default entry. Results are references into the vector, so adding to or resetting the list can
 * leave them dangling.
 */
#include "NorvaneProcessor/ProcessorDescriptors.h"

#include "CLog.h"

namespace Norvane::WrapperLib {

bool ProcessorDescriptors::AddDescriptor(const std::string& libraryPath, const std::string& name, bool isMain)
{
    if (libraryPath.empty() || name.empty()) {
        NV_LOG("description", kLogError, "empty id or type of descriptor");
        return false;
    }
    ProcessorDescriptor descriptor;
    descriptor.mLibraryPath = libraryPath;
    descriptor.mProcessorInstanceName = name;
    // The size before the push is the new entry's index. Duplicate names are accepted, and the
    // earlier entry then wins lookups by name.
    descriptor.mProcessorId = static_cast<int32_t>(mDescriptors.size());
    descriptor.mIsMain = isMain;
    mDescriptors.push_back(std::move(descriptor));
    return true;
}

// Answers without the error log that GetDescriptorByName writes for an unknown name.
bool ProcessorDescriptors::HasDescriptor(const std::string& name) const
{
    for (const ProcessorDescriptor& descriptor : mDescriptors)
        if (descriptor.mProcessorInstanceName == name)
            return true;
    return false;
}

const ProcessorDescriptor& ProcessorDescriptors::GetDescriptorByName(const std::string& name) const
{
    for (const ProcessorDescriptor& descriptor : mDescriptors)
        if (descriptor.mProcessorInstanceName == name)
            return descriptor;
    NV_LOG("description", kLogError, "ProcessorDescriptors: processor not found: ", name);
    return mDefault;
}

const ProcessorDescriptor& ProcessorDescriptors::GetDescriptorById(int32_t id) const
{
    if (id >= 0 && static_cast<size_t>(id) < mDescriptors.size())
        return mDescriptors[static_cast<size_t>(id)];
    NV_LOG("description", kLogError, "parameter not found");
    return mDefault;
}

const ProcessorDescriptor& ProcessorDescriptors::GetDescriptorByPath(const std::string& text) const
{
    for (const ProcessorDescriptor& descriptor : mDescriptors)
        if (descriptor.mLibraryPath.find(text) != std::string::npos)
            return descriptor;
    NV_LOG("description", kLogError, "The processor fullname has not been found in any libpath xml tags for ", text);
    return mDefault;
}

std::string ProcessorDescriptors::ToString() const
{
    std::string text;
    for (size_t i = 0; i < mDescriptors.size(); ++i) {
        const ProcessorDescriptor& d = mDescriptors[i];
        text += "ProcessorDescriptor idx" + std::to_string(i) + " Type:" + d.mLibraryPath +
                " Name:" + d.mProcessorInstanceName + " Id:" + std::to_string(d.mProcessorId) + "\n";
    }
    return text;
}

// Ids are taken as they come, not renumbered, so entry i of the new list must already have id i.
void ProcessorDescriptors::Reset(std::vector<ProcessorDescriptor> descriptors)
{
    mDescriptors = std::move(descriptors);
}

} // namespace Norvane::WrapperLib
