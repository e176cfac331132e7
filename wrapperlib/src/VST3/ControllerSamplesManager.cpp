/*
 * Forwards calls both ways between the edit controller and a slot's samples manager. Create builds
 * the manager with the adapter as its host, then registers the adapter for the sample and path
 * parameters; the destructor undoes those registrations. Changes then arrive in OnParamChanged,
 * which drops those carrying the origin last drawn by TakeOriginId.
 */
#include "VST3/ControllerSamplesManager.h"

#include "Product/ProductTable.h"

namespace Norvane::WrapperLib {

std::unique_ptr<ControllerSamplesManager> ControllerSamplesManager::Create(BaseController& controller,
                                                                           const XmlElement* element,
                                                                           const ParamNameResolver& resolver,
                                                                           int32_t productId)
{
    auto adapter = std::make_unique<ControllerSamplesManager>(controller);
    // Holds the caller's resolver by reference, so it works only while that resolver lives.
    const SamplesManager::NameResolver byName = [&resolver](const std::string& name) {
        return static_cast<int32_t>(resolver(name));
    };
    adapter->mManager = SamplesManager::Create(element, byName, adapter.get(), GetProductFolderName(productId));
    adapter->mWatched = adapter->mManager->GetSampleParamIds();
    SamplesInfo info;
    adapter->mManager->GetInfo(info);
    // Ids in mIndexParams are not added, so being listed there alone brings no notifications.
    adapter->mWatched.insert(adapter->mWatched.end(), info.mPathParams.begin(), info.mPathParams.end());
    // Registering last means mManager is already set when a change arrives.
    for (const uint32_t id : adapter->mWatched)
        controller.RegisterListener(id, adapter.get());
    return adapter;
}

ControllerSamplesManager::~ControllerSamplesManager()
{
    // Uses the controller by reference, so the controller must outlive this adapter.
    for (const uint32_t id : mWatched)
        mController.UnregisterListener(id, this);
}

std::vector<uint32_t> ControllerSamplesManager::GetSampleParamIds() const
{
    return mManager ? mManager->GetSampleParamIds() : std::vector<uint32_t>{};
}

void ControllerSamplesManager::SetSampleFromData(uint32_t id, const void* data, int32_t size, bool notify)
{
    if (mManager)
        mManager->SetSampleFromData(id, data, size, notify);
}

void ControllerSamplesManager::GetInfo(SamplesInfo& out) const
{
    if (mManager)
        mManager->GetInfo(out);
}

bool ControllerSamplesManager::GetParamData(uint32_t id, const void*& data, int32_t& size)
{
    // Cleared first, so an unknown id leaves null and 0 behind.
    data = nullptr;
    size = 0;
    if (!mController.FindParameter(id))
        return false;
    mController.GetInternalValue(id, size, data);
    return true;
}

bool ControllerSamplesManager::SetParamData(uint32_t id, const void* data, int32_t size, int32_t origin)
{
    // A negative size must stop here: cast to unsigned below, -1 would become 4294967295.
    if (size < 0 || !mController.FindParameter(id))
        return false;
    return mController.SetInternalValue(id, static_cast<uint32_t>(size), data, origin);
}

int32_t ControllerSamplesManager::TakeOriginId()
{
    // Each call replaces the previous origin; only the latest is recognised as the manager's own.
    mOrigin = static_cast<int32_t>(mController.TakeRegistrationNumber());
    return mOrigin;
}

std::string ControllerSamplesManager::GetParamName(uint32_t id)
{
    BaseParameter* parameter = mController.FindParameter(id);
    return parameter ? parameter->GetName() : std::string();
}

bool ControllerSamplesManager::FindResourceFile(const std::string& relativeName, std::string& outFolder)
{
    return BaseController::FindProductFile(relativeName, outFolder);
}

void ControllerSamplesManager::OnParamChanged(uint32_t id, const ParamValue&, uint32_t origin)
{
    // With mOrigin 7, a change of origin 7 is dropped and one of origin 8 is passed on.
    if (mManager && static_cast<int32_t>(origin) != mOrigin)
        mManager->OnParamChanged(id);
}

} // namespace Norvane::WrapperLib
