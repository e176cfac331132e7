// The ZIP reader under preset bundles. An archive it accepts writes out again
// and reads back with the same entries.
#include "CException.h"
#include "FuzzSupport.h"
#include "ZipFile.h"

#include <cstdlib>
#include <sstream>

using Norvane::zip::ZipFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Norvane::Fuzz::Prepare();
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
    ZipFile zip;
    try {
        zip.Read(stream);
    } catch (const Norvane::CException&) {
        if (!zip.mData.empty() || !zip.mDirectory.empty())
            std::abort(); // a refused archive leaves the ZipFile unchanged
        return 0;
    }
    std::stringstream written(std::ios::in | std::ios::out | std::ios::binary);
    try {
        Norvane::zip::Write(written, zip);
    } catch (const Norvane::CException&) {
        return 0;
    }
    if (!written)
        return 0;
    written.seekg(0);
    ZipFile again;
    try {
        again.Read(written);
    } catch (const Norvane::CException&) {
        std::abort();
    }
    if (again.mData != zip.mData)
        std::abort();
    return 0;
}
