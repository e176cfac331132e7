#include "AAX_CEffectParameters.h"

#include <cstring>

void AAX_CParameterManager::AddParameter(AAX_IParameter* parameter)
{
    if (!parameter)
        return;
    std::unique_ptr<AAX_IParameter> owned(parameter);
    for (auto& existing : mParameters)
        if (existing->Identifier() == owned->Identifier()) {
            existing = std::move(owned);
            return;
        }
    mParameters.push_back(std::move(owned));
}

AAX_IParameter* AAX_CParameterManager::GetParameterByID(const char* identifier) const
{
    if (!identifier)
        return nullptr;
    for (const auto& p : mParameters)
        if (p->Identifier() == identifier)
            return p.get();
    return nullptr;
}

void AAX_CParameterManager::RemoveParameterByID(const char* identifier)
{
    if (!identifier)
        return;
    for (auto it = mParameters.begin(); it != mParameters.end(); ++it)
        if ((*it)->Identifier() == identifier) {
            mParameters.erase(it);
            return;
        }
}

AAX_IParameter* AAX_CParameterManager::GetParameter(int32_t index) const
{
    return index >= 0 && index < NumParameters() ? mParameters[static_cast<size_t>(index)].get() : nullptr;
}

void AAX_CPacketDispatcher::Initialize(AAX_IController* controller, AAX_CParameterManager* parameters)
{
    mController = controller;
    mParameters = parameters;
}

AAX_Result AAX_CPacketDispatcher::RegisterPacket(const char* identifier, AAX_CFieldIndex field)
{
    if (!identifier)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    mRegistrations.push_back({identifier, field});
    return AAX_SUCCESS;
}

AAX_Result AAX_CPacketDispatcher::SetDirty(const char* identifier)
{
    if (!identifier)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    AAX_Result result = AAX_SUCCESS;
    for (const auto& r : mRegistrations) {
        if (r.mId != identifier)
            continue;
        AAX_IParameter* parameter = mParameters ? mParameters->GetParameterByID(identifier) : nullptr;
        if (!parameter)
            return AAX_ERROR_INVALID_PARAMETER_ID;
        if (!mController)
            return AAX_ERROR_NULL_OBJECT;
        const int32_t packet = parameter->GetPacketValue();
        const AAX_Result posted = mController->PostPacket(r.mField, &packet, sizeof(packet));
        if (posted != AAX_SUCCESS)
            result = posted;
    }
    return result;
}

AAX_Result AAX_CEffectParameters::Initialize(AAX_IController* controller)
{
    mController = controller;
    mPacketDispatcher.Initialize(controller, &mParameterManager);
    return EffectInit();
}

AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue(AAX_CParamID identifier, double value,
                                                                 AAX_EUpdateSource)
{
    AAX_IParameter* parameter = mParameterManager.GetParameterByID(identifier);
    if (!parameter)
        return AAX_ERROR_INVALID_PARAMETER_ID;
    parameter->SetNormalizedValue(value);
    const AAX_Result result = mPacketDispatcher.SetDirty(identifier);
    ++mNumPlugInChanges;
    return result;
}

AAX_Result AAX_CEffectParameters::ResetFieldData(AAX_CFieldIndex, void* data, uint32_t size) const
{
    if (data && size)
        std::memset(data, 0, size);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChunks(int32_t* count) const
{
    if (!count)
        return AAX_ERROR_NULL_OBJECT;
    *count = 1;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) const
{
    if (!id)
        return AAX_ERROR_NULL_OBJECT;
    if (index != 0) {
        *id = 0;
        return AAX_ERROR_INVALID_CHUNK_INDEX;
    }
    *id = AAX_kControlsChunkID;
    return AAX_SUCCESS;
}

// Controls chunk: parameter count, then per parameter the identifier's length,
// its bytes and the normalised value (little-endian, no padding).
std::vector<char> AAX_CEffectParameters::BuildControlsChunk() const
{
    std::vector<char> bytes;
    auto put = [&bytes](const void* p, size_t n) {
        bytes.insert(bytes.end(), static_cast<const char*>(p), static_cast<const char*>(p) + n);
    };
    const uint32_t count = static_cast<uint32_t>(mParameterManager.NumParameters());
    put(&count, 4);
    for (uint32_t i = 0; i < count; ++i) {
        const AAX_IParameter* p = mParameterManager.GetParameter(static_cast<int32_t>(i));
        const uint32_t length = static_cast<uint32_t>(p->Identifier().size());
        put(&length, 4);
        put(p->Identifier().data(), length);
        const double value = p->GetNormalizedValue();
        put(&value, 8);
    }
    return bytes;
}

AAX_Result AAX_CEffectParameters::GetChunkSize(AAX_CTypeID id, uint32_t* size) const
{
    if (!size)
        return AAX_ERROR_NULL_OBJECT;
    if (id != AAX_kControlsChunkID) {
        *size = 0;
        return AAX_ERROR_INVALID_CHUNK_ID;
    }
    *size = static_cast<uint32_t>(BuildControlsChunk().size());
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const
{
    if (!chunk)
        return AAX_ERROR_NULL_OBJECT;
    if (id != AAX_kControlsChunkID)
        return AAX_ERROR_INVALID_CHUNK_ID;
    const std::vector<char> bytes = BuildControlsChunk();
    // The host sized the chunk with GetChunkSize; never write past what it says it holds.
    if (chunk->fSize < static_cast<int32_t>(bytes.size()))
        return AAX_ERROR_NULL_OBJECT;
    std::memcpy(chunk->fData, bytes.data(), bytes.size());
    chunk->fSize = static_cast<int32_t>(bytes.size());
    chunk->fChunkID = id;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk)
{
    if (!chunk)
        return AAX_ERROR_NULL_OBJECT;
    if (id != AAX_kControlsChunkID)
        return AAX_ERROR_INVALID_CHUNK_ID;
    const size_t size = chunk->fSize > 0 ? static_cast<size_t>(chunk->fSize) : 0;
    const char* data = chunk->fData;
    size_t at = 0;
    auto get = [&](void* out, size_t n) {
        if (size - at < n)
            return false;
        std::memcpy(out, data + at, n);
        at += n;
        return true;
    };
    uint32_t count = 0;
    if (!get(&count, 4))
        return AAX_SUCCESS;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t length = 0;
        if (!get(&length, 4) || size - at < length)
            break;
        const std::string identifier(data + at, length);
        at += length;
        double value = 0.0;
        if (!get(&value, 8))
            break;
        if (mParameterManager.GetParameterByID(identifier.c_str()))
            UpdateParameterNormalizedValue(identifier.c_str(), value, AAX_eUpdateSource_Chunk);
    }
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::TouchParameter(AAX_CParamID identifier)
{
    if (!mParameterManager.GetParameterByID(identifier))
        return AAX_ERROR_INVALID_PARAMETER_ID;
    if (mController)
        mController->ParameterTouched(identifier);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue(AAX_CParamID identifier, double value)
{
    if (!mParameterManager.GetParameterByID(identifier))
        return AAX_ERROR_INVALID_PARAMETER_ID;
    // The host records the edit and reports the value back on its parameter
    // thread; without a host the value is taken at once.
    if (mController) {
        mController->ParameterEdited(identifier, value);
        return AAX_SUCCESS;
    }
    return UpdateParameterNormalizedValue(identifier, value, AAX_eUpdateSource_Parameter);
}

AAX_Result AAX_CEffectParameters::ReleaseParameter(AAX_CParamID identifier)
{
    if (!mParameterManager.GetParameterByID(identifier))
        return AAX_ERROR_INVALID_PARAMETER_ID;
    if (mController)
        mController->ParameterReleased(identifier);
    return AAX_SUCCESS;
}
