#pragma once
// Turns one class of a plug-in library's VST3 factory into a working pair of
// processor component and edit controller (one object when the component is
// its own controller), and terminates and destroys them again. Message thread.
#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

namespace Norvane::Standalone {

class Vst3PluginLoader {
  public:
    // Creates nothing; the factory is not owned and no reference is taken.
    Vst3PluginLoader(Steinberg::IPluginFactory* factory, const Steinberg::PClassInfo& classInfo,
                     Steinberg::FUnknown* hostContext);
    virtual ~Vst3PluginLoader();
    Vst3PluginLoader(const Vst3PluginLoader&) = delete;
    Vst3PluginLoader& operator=(const Vst3PluginLoader&) = delete;

    // Creates and initialises both objects on the first call (and again on
    // each call while there is no component); may return null.
    Steinberg::Vst::IComponent* getComponent();
    // Creates nothing: null, with a record, when there is no controller.
    Steinberg::Vst::IEditController* getController();
    bool CreateInstances();
    // Terminates both objects and destroys them, even when references to them
    // are still held elsewhere. Once.
    void Terminate();
    bool IsSingleObject() const { return mSingle; }

  private:
    Steinberg::Vst::IComponent* mComponent = nullptr;
    Steinberg::Vst::IEditController* mController = nullptr;
    Steinberg::IPluginFactory* mFactory;
    Steinberg::PClassInfo mClassInfo;
    Steinberg::FUnknown* mHostContext;
    bool mSingle = false;
};

} // namespace Norvane::Standalone
