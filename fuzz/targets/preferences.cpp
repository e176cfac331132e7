// The user's preferences file, read at every start. A file that reads is
// written back and must read again, with the same entries; one that does not
// is kept beside it, byte for byte, before anything could replace it.
#include "FuzzSupport.h"
#include "Params/Preferences.h"

#include <cstdio>
#include <cstdlib>

using Norvane::WrapperLib::Preferences;

namespace {

class ScratchPreferences : public Preferences {
  public:
    explicit ScratchPreferences(std::string path) : mPath(std::move(path)) {}
    std::string GetFilePath() const override { return mPath; }

  private:
    std::string mPath;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Norvane::Fuzz::Prepare();
    const std::string path = Norvane::Fuzz::WriteInput("plugin.pref.xml", data, size);
    const std::string kept = path + ".bad";
    std::remove(kept.c_str());
    ScratchPreferences read(path);
    if (!read.Load()) {
        if (size > 0 && Norvane::Fuzz::ReadAll(kept) != std::string(reinterpret_cast<const char*>(data), size))
            std::abort();
        return 0;
    }
    if (!read.Save())
        std::abort();
    ScratchPreferences again(path);
    if (!again.Load() || again.GetValues().size() != read.GetValues().size() ||
        again.GetDatas() != read.GetDatas() || again.GetGuiValues().size() != read.GetGuiValues().size())
        std::abort();
    return 0;
}
