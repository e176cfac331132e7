#pragma once
// A VST3 plug-in library loaded by path: a .vst3 bundle folder or the library
// itself. Opens it, calls its Linux module entry and takes its factory; the
// library is closed again, after its module exit, when the object goes.
// Message thread.
#include <pluginterfaces/base/ipluginbase.h>

#include <string>
#include <vector>

namespace Norvane::Vst3Host {

class PluginModule {
  public:
    PluginModule() = default;
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    // False with the reason in errorText (bundle, library, entry or factory).
    bool Load(const std::string& path, std::string& errorText);
    void Unload();

    Steinberg::IPluginFactory* GetFactory() const { return mFactory; }
    const std::string& GetModulePath() const { return mModulePath; }
    // The index of the first class of the category, -1 when none.
    Steinberg::int32 FindClass(const char* category, Steinberg::PClassInfo& info) const;

  private:
    void* mLibrary = nullptr;
    Steinberg::IPluginFactory* mFactory = nullptr;
    std::string mModulePath;
};

// The plug-in validator of a diagnostic run. The packaged SDK has none: the
// call is logged and succeeds.
bool RunPluginValidator(const std::string& modulePath);

} // namespace Norvane::Vst3Host
