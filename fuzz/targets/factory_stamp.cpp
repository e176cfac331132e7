// The factory stamp of the presets root ("factory-presets.stamp"), read at
// every start to decide whether the bundle's factory library is installed and
// which installed files the user changed. After an install of a newer version
// the stamp must name that version and every installed file, a second start
// must install nothing, and a file the user changed must stay as it was.
#include "FuzzSupport.h"
#include "VST3/FactoryPresets.h"

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace Norvane;
namespace fs = boost::filesystem;

namespace {

constexpr const char* kPreset = Fuzz::kSmallPreset;
constexpr const char* kVersion = "3.2.0.1509";

using Fuzz::ReadAll;
using Fuzz::Write;

struct Folders {
    std::string mBundle = Fuzz::ScratchFolder() + "bundle-presets";
    std::string mRoot = Fuzz::ScratchFolder() + "presets";
    // The user's edit of an installed factory preset (it still reads).
    std::string mEdited = std::string(kPreset) + " ";

    Folders()
    {
        Write(mBundle + "/Polyvault 3/Factory/Factory/Lead", kPreset);
        Write(mBundle + "/Polyvault 3/Factory/Factory/Pad", kPreset);
        Write(mBundle + "/presets.featured.xml", "<rootnode version=\"1\"/>");
    }

    void Reset() const
    {
        boost::system::error_code error;
        fs::remove_all(mRoot, error);
        Write(mRoot + "/Polyvault 3/Factory/Factory/Lead", mEdited);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz::Prepare();
    static const Folders folders;
    folders.Reset();
    Fuzz::WriteInput(std::string("presets/") + WrapperLib::kFactoryStampFileName, data, size);

    const WrapperLib::FactoryStamp before = WrapperLib::ReadFactoryStamp(folders.mRoot);
    const WrapperLib::FactoryInstallReport report =
        WrapperLib::InstallFactoryPresets(folders.mBundle, folders.mRoot, kVersion);
    if (report.mInstalled != (WrapperLib::CompareVersions(before.mVersion, kVersion) < 0))
        std::abort();
    // Unless the stamp names the edited file (its digest then tells whether the
    // user changed it), the edit stays.
    if (before.mDigests.count("Polyvault 3/Factory/Factory/Lead") == 0 &&
        ReadAll(folders.mRoot + "/Polyvault 3/Factory/Factory/Lead") != folders.mEdited)
        std::abort();
    if (!report.mInstalled)
        return 0;
    if (report.mFailed != 0)
        std::abort();
    const WrapperLib::FactoryStamp after = WrapperLib::ReadFactoryStamp(folders.mRoot);
    if (after.mVersion != kVersion)
        std::abort();
    for (const char* file : {"Polyvault 3/Factory/Factory/Pad", "presets.featured.xml"})
        if (after.mDigests.count(file) == 0 && fs::exists(folders.mRoot + "/" + file))
            std::abort();
    if (WrapperLib::InstallFactoryPresets(folders.mBundle, folders.mRoot, kVersion).mInstalled)
        std::abort();
    return 0;
}
