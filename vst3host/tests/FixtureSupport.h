/*
 * Gives a test one plug-in session. The environment object publishes the variant and a fresh log
 * path, then Create loads the bundle, makes the component and finds its controller. The
 * environment has to exist before Create and outlast the instance, since its destructor unsets
 * both settings and deletes the log. Teardown lines are in the log only after Destroy, so read it
 * then.
 */
#pragma once
// Loads the fixture plug-in through the kit for the tests, with its variant
// and call log chosen through its environment settings.
#include "PluginModule.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace Vst3HostTest {

// The settings belong to the whole process: a second object alive at the same time would overwrite
// the first one's variant and log path.
class FixtureEnv {
  public:
    explicit FixtureEnv(const std::string& variant)
    {
        // unique_path turns each % into a random hex digit, so test processes running side by side
        // do not share a log.
        mLog = (boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("pv-fixture-%%%%-%%%%.log"))
                   .string();
        ::setenv("PV_VST3_FIXTURE_LOG", mLog.c_str(), 1);
        ::setenv("PV_VST3_FIXTURE_VARIANT", variant.c_str(), 1);
    }
    ~FixtureEnv()
    {
        ::unsetenv("PV_VST3_FIXTURE_VARIANT");
        ::unsetenv("PV_VST3_FIXTURE_LOG");
        // The overload with an error code does not throw, so a log that was never written cannot
        // raise an exception from the destructor.
        boost::system::error_code ec;
        boost::filesystem::remove(mLog, ec);
    }
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        // A missing log fails to open and yields an empty list, not an error.
        std::ifstream file(mLog);
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }
    void ClearLog() const { std::ofstream(mLog, std::ios::trunc); }

  private:
    std::string mLog;
};

// Component and controller of the fixture, made the way a host makes them.
struct FixtureInstance {
    Norvane::Vst3Host::PluginModule mModule;
    // Passed to the plug-in as its host context, so it has to stay alive until both objects are
    // terminated.
    Steinberg::Vst::HostApplication mHost;
    Steinberg::Vst::IComponent* mComponent = nullptr;
    Steinberg::Vst::IEditController* mController = nullptr;
    // True when the component itself answers for the controller interface. That one object is then
    // initialized and terminated once, through mComponent.
    bool mSingle = false;
    std::string mError;

    // True only promises a component: mController may still be null. After a failure mError tells
    // the reason, and Destroy releases what was made.
    bool Create()
    {
        using namespace Steinberg;
        using namespace Steinberg::Vst;
        if (!mModule.Load(PV_VST3_FIXTURE_BUNDLE, mError))
            return false;
        PClassInfo info{};
        if (mModule.FindClass(kVstAudioEffectClass, info) < 0) {
            mError = "no audio class";
            return false;
        }
        void* obj = nullptr;
        if (mModule.GetFactory()->createInstance(info.cid, IComponent::iid, &obj) != kResultOk || !obj) {
            mError = "no component";
            return false;
        }
        mComponent = static_cast<IComponent*>(obj);
        mComponent->initialize(static_cast<Steinberg::FUnknown*>(&mHost));
        // A successful query adds a reference, so mController is released separately in the single
        // case too.
        if (mComponent->queryInterface(IEditController::iid, &obj) == kResultOk && obj) {
            mController = static_cast<IEditController*>(obj);
            mSingle = true;
            return true;
        }
        TUID controllerId;
        if (mComponent->getControllerClassId(controllerId) == kResultOk && FUID::fromTUID(controllerId).isValid() &&
            mModule.GetFactory()->createInstance(controllerId, IEditController::iid, &obj) == kResultOk && obj) {
            mController = static_cast<IEditController*>(obj);
            mController->initialize(static_cast<Steinberg::FUnknown*>(&mHost));
        }
        return true;
    }

    void Destroy()
    {
        // The controller goes before the component, and the module last, because the code of both
        // objects lives in it. Nulling the pointers lets the destructor call this again after an
        // explicit Destroy.
        if (mController) {
            if (!mSingle)
                mController->terminate();
            mController->release();
            mController = nullptr;
        }
        if (mComponent) {
            mComponent->terminate();
            mComponent->release();
            mComponent = nullptr;
        }
        mModule.Unload();
    }
    ~FixtureInstance() { Destroy(); }
};

} // namespace Vst3HostTest
