// The stored form of a file-path index (a portable binary archive in a
// parameter value of presets and of the plug-in state). What decodes must
// encode to a form that decodes to the same index.
#include "FuzzSupport.h"
#include "Samples/FilePathIndexer.h"

#include <cstdlib>

using Norvane::WrapperLib::FilePathIndexer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Norvane::Fuzz::Prepare();
    const FilePathIndexer read(data, size);
    if (read.GetId() == -1)
        return 0;
    const std::string stored = read.Serialize();
    const FilePathIndexer again(stored.data(), stored.size());
    if (again.Serialize() != stored || again.GetId() != read.GetId() || again.GetCount() != read.GetCount())
        std::abort();
    for (size_t i = 0; i < read.GetNodeCount(); ++i)
        if (read.GetNodePath(i) != again.GetNodePath(i) || read.GetNodeParentIndex(i) != again.GetNodeParentIndex(i))
            std::abort();
    return 0;
}
