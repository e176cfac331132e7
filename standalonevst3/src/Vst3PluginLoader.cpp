/*
 * Takes a plug-in's component and controller from creation to destruction. CreateInstances makes
 * the component first, asks it for the controller interface and, failing that, for the class id of
 * a separate controller. getController only reads what this left behind, so getComponent has to be
 * called first. Terminate has to be called explicitly, since the destructor only writes a log
 * record.
 */
#include "Vst3PluginLoader.h"

#include "CLog.h"

namespace Norvane::Standalone {

using namespace Steinberg;
using namespace Steinberg::Vst;

Vst3PluginLoader::Vst3PluginLoader(IPluginFactory* factory, const PClassInfo& classInfo, FUnknown* hostContext)
    : mFactory(factory), mClassInfo(classInfo), mHostContext(hostContext)
{
}

Vst3PluginLoader::~Vst3PluginLoader()
{
    NV_LOG_LOC("exit", kLogError);
}

IComponent* Vst3PluginLoader::getComponent()
{
    if (!mComponent && !CreateInstances())
        NV_LOG_LOC("exit", kLogError, "HOST error on widget creation");
    return mComponent;
}

IEditController* Vst3PluginLoader::getController()
{
    if (!mController)
        NV_LOG_LOC("exit", kLogError, "HOST - no controller");
    return mController;
}

bool Vst3PluginLoader::CreateInstances()
{
    bool success = false;
    void* obj = nullptr;
    if (!mFactory || mFactory->createInstance(mClassInfo.cid, IComponent::iid, &obj) != kResultOk || !obj) {
        NV_LOG("init", kLogError, "HOST Failed to create instance of PROCESSOR");
    } else {
        mComponent = static_cast<IComponent*>(obj);
        success = mComponent->initialize(mHostContext) == kResultOk;

        // Cleared, so that a query that fails without writing obj cannot leave the component's
        // pointer in it.
        obj = nullptr;
        if (mComponent->queryInterface(IEditController::iid, &obj) == kResultOk && obj) {
            // One object: it was initialised as the component. The reference
            // the query took is the controller's own, released at Terminate.
            mController = static_cast<IEditController*>(obj);
            mSingle = true;
        } else {
            TUID controllerId{};
            if (mComponent->getControllerClassId(controllerId) == kResultOk && FUID::fromTUID(controllerId).isValid()) {
                obj = nullptr;
                if (mFactory->createInstance(controllerId, IEditController::iid, &obj) != kResultOk || !obj) {
                    NV_LOG_LOC("init", kLogError, "HOST Failed to create instance of CONTROLLER");
                } else {
                    mController = static_cast<IEditController*>(obj);
                    success = mController->initialize(mHostContext) == kResultOk;
                }
            }
        }
    }
    // A failed check writes its record and start-up goes on.
    NV_LOG_ASSERT("init", mComponent != NULL);
    NV_LOG_ASSERT("init", mController != NULL);
    return success;
}

void Vst3PluginLoader::Terminate()
{
    if (mComponent) {
        void* obj = nullptr;
        // A successful query takes one more reference, which is given back after terminate().
        const bool single = mComponent->queryInterface(IEditController::iid, &obj) == kResultOk && obj;
        mComponent->terminate();
        if (single)
            static_cast<IEditController*>(obj)->release();
    }
    // A single object was already terminated as the component.
    if (mController && !mSingle)
        mController->terminate();

    // References others still hold (connection points, views) do not keep
    // the objects alive past the host's end.
    if (mSingle && mController) {
        // The single object's controller reference goes back first and the pointer is cleared, so
        // the last loop cannot touch an object the component's loop has destroyed.
        mController->release();
        mController = nullptr;
    }
    if (mComponent) {
        // release() returns the count left: with 3 references it gives 2, 1, 0, and the loop stops
        // at the third call.
        while (mComponent->release() > 0) {
        }
        mComponent = nullptr;
    }
    if (mController) {
        while (mController->release() > 0) {
        }
        mController = nullptr;
    }
}

} // namespace Norvane::Standalone
