#pragma once
// A VST3 class factory (IPluginFactory, 2 and 3): the factory information,
// the registered classes with their create functions, and the UTF-16 class
// information. The packaged SDK subset has the interfaces but not this class.
#include <pluginterfaces/base/ipluginbase.h>

#include <atomic>
#include <vector>

namespace Norvane::WrapperLib {

class PluginFactory : public Steinberg::IPluginFactory3 {
  public:
    // context is ignored; the result is an object with one reference for the
    // caller, or null.
    using CreateFunction = Steinberg::FUnknown* (*)(void* context);

    explicit PluginFactory(const Steinberg::PFactoryInfo& info);
    virtual ~PluginFactory();
    PluginFactory(const PluginFactory&) = delete;
    PluginFactory& operator=(const PluginFactory&) = delete;

    void RegisterClass(const Steinberg::PClassInfo2& info, CreateFunction create);
    Steinberg::uint32 GetRefCount() const { return mRefCount.load(); }

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;
    // IPluginFactory
    Steinberg::tresult PLUGIN_API getFactoryInfo(Steinberg::PFactoryInfo* info) override;
    Steinberg::int32 PLUGIN_API countClasses() override;
    Steinberg::tresult PLUGIN_API getClassInfo(Steinberg::int32 index, Steinberg::PClassInfo* info) override;
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::FIDString cid, Steinberg::FIDString iid,
                                                 void** obj) override;
    // IPluginFactory2
    Steinberg::tresult PLUGIN_API getClassInfo2(Steinberg::int32 index, Steinberg::PClassInfo2* info) override;
    // IPluginFactory3
    Steinberg::tresult PLUGIN_API getClassInfoUnicode(Steinberg::int32 index, Steinberg::PClassInfoW* info) override;
    Steinberg::tresult PLUGIN_API setHostContext(Steinberg::FUnknown* context) override;

  private:
    struct ClassEntry {
        Steinberg::PClassInfo2 mInfo;
        CreateFunction mCreate;
    };

    std::atomic<Steinberg::uint32> mRefCount{1};
    Steinberg::PFactoryInfo mFactoryInfo;
    std::vector<ClassEntry> mClasses;
    Steinberg::FUnknown* mHostContext = nullptr;
};

} // namespace Norvane::WrapperLib
