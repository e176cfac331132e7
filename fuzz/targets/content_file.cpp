// A content file (processors, item lists, parameter declarations and blocks),
// read as the plug-in reads the product's own file at start-up. The reader
// keeps a path registry that reads each path once per process: the target
// asks for the read step itself, so every input is read.
#include "FuzzSupport.h"
#include "NorvaneProcessor/ContentLoader.h"
#include "Params/InstrumentParamDesc.h"

#include <cstdlib>

using namespace Norvane::WrapperLib;

namespace {

class Reader : public ContentLoader {
  public:
    Reader() : ContentLoader(0, {"Controller A", "Controller B"}) {}
    int32_t Read(const std::string& path)
    {
        mPath = path;
        return ReadContent("Fuzz Host");
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Norvane::Fuzz::Prepare();
    const std::string path = Norvane::Fuzz::WriteInput("content.xml", data, size);
    Reader reader;
    if (reader.Read(path) == Norvane::MultiThreadLoader::kLoadFailed)
        return 0;
    const InstrumentParamDesc& table = reader.GetInstrumentParamDesc();
    // Every declared name finds its parameter again.
    for (const auto& [name, index] : table.GetNameIndex()) {
        int32_t local = -1;
        if (!table.FindParamId(name, local))
            std::abort();
        table.GetDescriptor(static_cast<uint32_t>(local));
    }
    return 0;
}
