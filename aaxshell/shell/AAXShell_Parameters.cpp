/*
 * Runs one plug-in instance for the AAX host. The constructor finds the library, loads it through
 * a fake host and drops it if the vendor or product id conflicts; EffectInit then publishes the
 * parameters. Host values reach the plug-in through UpdateParameterNormalizedValue, and its state
 * travels as a chunk of its own. The render callback finds the instance through the pointer
 * ResetFieldData stores, and is silent while SetChunk holds mLoadingState. An instance whose
 * plug-in was refused lives on without a fake host, so the methods test mFakeHost before using it.
 */
#include "AAXShell_Parameters.h"

#include "AAXShell_AlgorithmContext.h"
#include "AAXShell_Constants.h"
#include "AAX_Description.h"
#include "CLog.h"
#include "PathTools.h"
#include "Resources.h"
#include "vst2/CFakeHostVST2.h"
#include "vst3/CFakeHostVST3.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>

using namespace AAXShellBuild;

namespace {

// Counts only these parameter objects and decides when the logger goes. AAX_CountInstance keeps a
// separate count, which includes the GUIs, for ACFCanUnloadNow.
std::atomic<int> gLiveInstances{0};

const char* kHashLine = "########################################";

void LoadLogConfiguration(const char* category)
{
    std::string conf;
    if (CLog::FindConfFile(conf)) {
        CLog::GetInstance().LoadConfFile(conf, "");
        NV_LOG(category, kLogInfo, "Config file : ", conf);
    }
}

} // namespace

AAX_CEffectParameters* AAXShell_Parameters::Create()
{
    NV_LOG("parameters", kLogError, "AAXShell_Parameters::Create");
    return new AAXShell_Parameters;
}

int AAXShell_Parameters::LiveInstances()
{
    return gLiveInstances.load();
}

AAXShell_Parameters::AAXShell_Parameters(const AAXShell_Discovery& discovery)
{
    ++gLiveInstances;
    AAX_CountInstance(1);
    LoadLogConfiguration("fakehost");
    const std::string type = kPluginType;
    // The type doubles as the file extension except for "vst", whose libraries end in "dll";
    // "vst3" stays "vst3".
    const std::string extension = type == "vst" ? "dll" : type;
    NV_LOG("fakehost", kLogNotice, kHashLine, "\n###########   Bundle Info   ############\n", kHashLine,
           "\n## Bundle id           : ", kBundleId, "\n## AAX Shell Version : ", kShellVersion,
           "\n## VST Plugin          : ", VST_PLUGIN_NAME, "\n## File extension      : ", extension,
           "\n## AAX Unique ID       : ", cWrapper_ProductID, "\n## Git Revision        : ", kSourceRevision, "\n",
           kHashLine);
    mPluginPath = AAXShell_ChoosePlugin(AAXShell_PluginCandidates(VST_PLUGIN_NAME, extension, discovery));
    if (type == "vst3") {
        // The fake host receives this object while it is still being constructed. Until the
        // assignment is done mFakeHost is empty, so GetFakeHost returns null to a call made from
        // the fake host's constructor.
        mFakeHost = std::make_unique<Norvane::AAXShell::CFakeHostVST3>(this, mPluginPath);
    } else if (type == "vst") {
        mFakeHost = std::make_unique<Norvane::AAXShell::CFakeHostVST2>(this, mPluginPath);
    } else {
        NV_LOG("fakehost", kLogError, "Extension not well defined ", "\n[LOG] ## VST_PLUGIN_NAME = ", VST_PLUGIN_NAME,
               "\n[LOG] ## file_extension = ", extension);
    }
    // Reached with no fake host when the type is neither "vst3" nor "vst". The object stays valid
    // and EffectInit will publish the bypass alone.
    if (!mFakeHost) {
        NV_LOG("fakehost", kLogError, "Fakehost null.");
        return;
    }
    std::string vendor = mFakeHost->GetVendor();
    // An id of 0 is let through below without comparison; any other value has to equal
    // cWrapper_ProductID or the plug-in is dropped.
    const uint32_t uniqueId = mFakeHost->GetUniqueID();
    NV_LOG("fakehost", kLogNotice, "###########   Plugins Info   ###########\n## Vendor   : ", vendor,
           "\n## Version  : ", mFakeHost->GetVersion(), "\n## Unique ID: ", uniqueId, "\n", kHashLine);
    // Lower case makes the vendor test ignore case, so "Norvane" and "NORVANE" both pass. The
    // unsigned char parameter matters because std::tolower is undefined for negative values, which
    // a plain char above 127 may become.
    std::transform(vendor.begin(), vendor.end(), vendor.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (vendor != "norvane") {
        NV_LOG("fakehost", kLogError, "WARNING !!! Plugins not enabled, coming from ", vendor);
        // The effect the entry made is closed before its library goes.
        mFakeHost->Quit();
        mFakeHost.reset();
    } else if (uniqueId != 0 && uniqueId != cWrapper_ProductID) {
        NV_LOG("fakehost", kLogError, "WARNING !!! AAX Plugins product ID different of VST unique id ",
               "\n[LOG] ## VSTUniqueID = ", uniqueId, "\n[LOG] ## cWrapper_ProductID = ", cWrapper_ProductID);
        mFakeHost->Quit();
        mFakeHost.reset();
    } else {
        mFakeHost->CreateEffect();
    }
    if (!mFakeHost)
        NV_LOG("fakehost", kLogError, "Fakehost null.");
}

AAXShell_Parameters::~AAXShell_Parameters()
{
    NV_LOG_LOC("parameters", kLogInfo, "AAXShell_Parameters::~AAXShell_Parameters");
    if (mFakeHost) {
        // Quit comes before the reset because the plug-in has to be closed while the fake host
        // that drives it still exists. The log lines between the steps show how far a shutdown
        // got.
        mFakeHost->Quit();
        NV_LOG_LOC("parameters", kLogInfo, "AAXShell_Parameters::~AAXShell_Parameters QUIT OK");
        mFakeHost.reset();
        NV_LOG_LOC("parameters", kLogInfo, "AAXShell_Parameters::~AAXShell_Parameters DELETE  OK");
        NV_LOG_LOC("parameters", kLogInfo, "AAXShell_Parameters::~AAXShell_Parameters NULL  OK");
    }
    // Other instances of this library still log: the logger goes with the last.
    if (--gLiveInstances == 0)
        CLog::DestroyInstance();
    // Comes last in the body, so the library does not count this instance as gone while the
    // plug-in and the logger are still being taken down.
    AAX_CountInstance(-1);
}

// Uses the hosted index in decimal as the identifier: index 12 becomes "12", which
// UpdateParameterNormalizedValue turns back into 12. The range is the normalized 0 to 1, and the
// value passed in becomes the parameter's default. The result is a raw pointer that the callers
// hand to mParameterManager.
AAX_IParameter* AAXShell_Parameters::MakeParameter(int32_t index, const std::string& name, float value,
                                                   bool automatable) const
{
    const std::string id = std::to_string(index);
    return new AAX_CParameter<float>(id.c_str(), name.c_str(), value, AAX_CLinearTaperDelegate<float, 0>(0.f, 1.f),
                                     AAX_CNumberDisplayDelegate<float, 2, 0>(), automatable);
}

AAX_Result AAXShell_Parameters::EffectInit()
{
    auto* bypass = new AAX_CParameter<bool>(kBypassId, "Master Bypass", false, AAX_CBinaryTaperDelegate<bool>(),
                                            AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true);
    bypass->SetNumberOfSteps(2);
    bypass->SetType(AAX_eParameterType_Discrete);
    mParameterManager.AddParameter(bypass);
    // Ties the bypass parameter to the bypass field of the algorithm context, where the render
    // callback reads it. It is done before the fake host test, so bypass exists even without a
    // plug-in.
    mPacketDispatcher.RegisterPacket(kBypassId, kAAXShellField_Bypass);
    if (!mFakeHost)
        return AAX_SUCCESS;
    const int32_t count = mFakeHost->GetParameterCount();
    for (int32_t i = 0; i < count; ++i) {
        std::string name;
        float value = 0.f;
        bool automatable = false;
        // A skipped index leaves a gap and does not shift the others: if 3 gives no information,
        // the next parameter is still "4", so identifiers keep matching hosted indices.
        if (!mFakeHost->GetParameterInfo(i, name, value, automatable))
            continue;
        AAX_IParameter* parameter = MakeParameter(i, name, value, automatable);
        parameter->SetNumberOfSteps(50);
        mParameterManager.AddParameter(parameter);
        NV_LOG("parameters", kLogDebug, "AAXShell_Parameters::EffectInit Add Parameter id:", i, " name:", name,
               " value:", value, " uid=", parameter->Identifier());
    }
    mFakeHost->SetupProcessing();
    return AAX_SUCCESS;
}

AAX_Result AAXShell_Parameters::Initialize(AAX_IController* controller)
{
    AAX_CEffectParameters::Initialize(controller);
    // Stereo is the starting assumption. The mono arrangement is requested only when both queries
    // succeed and both report mono, and only a VST3 fake host passes the cast; a refusal is logged
    // and does not fail initialization.
    AAX_EStemFormat input = AAX_eStemFormat_Stereo, output = AAX_eStemFormat_Stereo;
    if (controller && controller->GetInputStemFormat(&input) == AAX_SUCCESS &&
        controller->GetOutputStemFormat(&output) == AAX_SUCCESS && input == AAX_eStemFormat_Mono &&
        output == AAX_eStemFormat_Mono)
        if (auto* vst3 = dynamic_cast<Norvane::AAXShell::CFakeHostVST3*>(mFakeHost.get()))
            if (!vst3->SetMonoArrangement())
                NV_LOG("parameters", kLogWarning, "the plug-in refused the mono bus arrangement");
    return AAX_SUCCESS;
}

AAX_Result AAXShell_Parameters::UpdateParameterNormalizedValue(AAX_CParamID identifier, double value,
                                                               AAX_EUpdateSource source)
{
    // The bypass has no hosted counterpart and must be kept out: std::atoi gives 0 for its
    // non-numeric identifier, so its value would land in hosted parameter 0.
    if (mFakeHost && identifier && std::strcmp(identifier, kBypassId) != 0) {
        if (!mAcceptHostUpdates.load()) {
            NV_LOG("parameters", kLogDebug, "AAXShell_Parameters::UpdateParameterNormalizedValue Parameter ",
                   identifier, " was changed from GUI: no need to process it.");
        } else {
            const int32_t index = std::atoi(identifier);
            std::string name;
            float current = 0.f;
            bool automatable = false;
            // The new value is narrowed to float before comparing. As a double, 0.1 differs from
            // 0.1f, so without the cast an unchanged value would look new and be sent again. A
            // current value of -1 also stops the update.
            if (mFakeHost->GetParameterInfo(index, name, current, automatable) && current != float(value) &&
                current != -1.0f) {
                NV_LOG("parameters", kLogDebug, "AAXShell_Parameters::UpdateParameterNormalizedValue Update parameter ",
                       name, " from ", current, " to ", value);
                // VST3 keeps the edit controller and the audio processor apart, so the value goes
                // to both: one call for the controller, one to queue the change for processing.
                mFakeHost->UpdateControllerParameter(index, value);
                mFakeHost->AddInputChangeForProcessing(index, value);
            }
        }
    }
    // Runs in every case, also for the bypass and for changes coming from the GUI, so the AAX side
    // records the value even when nothing is sent to the plug-in.
    return AAX_CEffectParameters::UpdateParameterNormalizedValue(identifier, value, source);
}

AAX_Result AAXShell_Parameters::ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) const
{
    NV_LOG("parameters", kLogInfo, "AAXShell_Parameters::ResetFieldData");
    // The base class goes first, so that nothing it writes to the field can replace the pointer
    // stored below.
    AAX_CEffectParameters::ResetFieldData(field, data, size);
    if (field == kAAXShellField_PrivateData && data && size >= sizeof(void*)) {
        // The conversion to AAXShell_Owner is needed before the bytes are copied: the render
        // callback reads the field as a pointer to that type, and a derived pointer need not hold
        // the same address.
        const AAXShell_Owner* self = this;
        std::memcpy(data, &self, sizeof(self));
    }
    return AAX_SUCCESS;
}

// Brings the published parameters in line with the hosted ones after names or automation flags
// changed. An index that was never published is passed over, one that no longer gives information
// is removed, and one that differs is replaced. A change of value alone replaces nothing.
AAX_Result AAXShell_Parameters::RebuildParameters()
{
    if (!mFakeHost)
        return AAX_SUCCESS;
    const int32_t count = mFakeHost->GetParameterCount();
    for (int32_t i = 0; i < count; ++i) {
        const std::string id = std::to_string(i);
        AAX_IParameter* existing = mParameterManager.GetParameterByID(id.c_str());
        if (!existing)
            continue;
        std::string name;
        float value = 0.f;
        bool automatable = false;
        if (!mFakeHost->GetParameterInfo(i, name, value, automatable)) {
            mParameterManager.RemoveParameterByID(id.c_str());
            continue;
        }
        if (existing->Name() == name && existing->Automatable() == automatable)
            continue;
        // The old parameter goes first because the new one carries the same identifier. The
        // pointer in existing must not be used after this.
        mParameterManager.RemoveParameterByID(id.c_str());
        mParameterManager.AddParameter(MakeParameter(i, name, value, automatable));
    }
    return AAX_SUCCESS;
}

// The count has to agree with GetChunkIDFromIndex, which knows index 0 for the controls chunk and
// 1 for the plug-in's state; index 2 already gives id 0 and an error.
AAX_Result AAXShell_Parameters::GetNumberOfChunks(int32_t* count) const
{
    if (!count)
        return AAX_ERROR_NULL_OBJECT;
    *count = 2;
    return AAX_SUCCESS;
}

AAX_Result AAXShell_Parameters::GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) const
{
    if (!id)
        return AAX_ERROR_NULL_OBJECT;
    switch (index) {
    case 0:
        *id = AAX_kControlsChunkID;
        return AAX_SUCCESS;
    case 1:
        *id = cWrapper_ProductID;
        return AAX_SUCCESS;
    default:
        *id = 0;
        return AAX_ERROR_INVALID_CHUNK_INDEX;
    }
}

AAX_Result AAXShell_Parameters::GetChunkSize(AAX_CTypeID id, uint32_t* size) const
{
    if (!size)
        return AAX_ERROR_NULL_OBJECT;
    // For the plug-in's own chunk, GetState is called with null data, which asks for the size
    // alone. GetChunk later checks the size again, since the state may change between the two
    // calls.
    if (id == cWrapper_ProductID) {
        if (mFakeHost)
            mFakeHost->GetState(*size, nullptr);
        return AAX_SUCCESS;
    }
    return AAX_CEffectParameters::GetChunkSize(id, size);
}

AAX_Result AAXShell_Parameters::GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const
{
    if (!chunk)
        return AAX_ERROR_NULL_OBJECT;
    NV_LOG("parameters", kLogInfo, "AAXShell_Parameters::GetChunk IN ", id, " size = ", chunk->fSize);
    if (id != cWrapper_ProductID)
        return AAX_CEffectParameters::GetChunk(id, chunk);
    if (mFakeHost) {
        // The host allotted fSize bytes of data: the state is written only within them.
        const uint32_t allotted = chunk->fSize > 0 ? static_cast<uint32_t>(chunk->fSize) : 0;
        // GetState takes the room available and gives back the size needed. With 100 bytes
        // allotted, a state of 80 sets fSize to 80, while one of 120 returns the error and leaves
        // fSize at 100.
        uint32_t size = allotted;
        mFakeHost->GetState(size, chunk->fData);
        if (size > allotted) {
            // The state grew since the host asked for its size: nothing was
            // written, and the host must not read past what it allotted.
            NV_LOG("parameters", kLogError, "AAXShell_Parameters::GetChunk ", id, " needs ", size, " bytes, ",
                   allotted, " given");
            return AAX_ERROR_NULL_OBJECT;
        }
        chunk->fSize = static_cast<int32_t>(size);
        chunk->fChunkID = id;
        NV_LOG("parameters", kLogInfo, "AAXShell_Parameters::GetChunk OUT ", id, " size = ", chunk->fSize);
    }
    return AAX_SUCCESS;
}

AAX_Result AAXShell_Parameters::SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk)
{
    if (!chunk)
        return AAX_ERROR_NULL_OBJECT;
    // Raises the loading flag for the whole call and lowers it on every way out, including the
    // early returns and an exception. It is created before the id is tested, so the controls chunk
    // silences rendering as well.
    struct LoadingScope {
        std::atomic<bool>& flag;
        explicit LoadingScope(std::atomic<bool>& f) : flag(f) { flag = true; }
        ~LoadingScope() { flag = false; }
    } loading(mLoadingState);
    NV_LOG("parameters", kLogInfo, "AAXShell_Parameters::SetChunk IN ", id, " size = ", chunk->fSize);
    if (id != cWrapper_ProductID)
        return AAX_CEffectParameters::SetChunk(id, chunk);
    if (mFakeHost) {
        // A negative size counts as 0; cast directly, -1 would become 4294967295 bytes.
        const uint32_t size = chunk->fSize > 0 ? static_cast<uint32_t>(chunk->fSize) : 0;
        if (!mFakeHost->SetState(size, chunk->fData)) {
            NV_LOG("parameters", kLogError, "AAXShell_Parameters::SetChunk ", id, " refused: the state is unchanged");
            return AAX_ERROR_CHUNK_DAMAGED;
        }
        NV_LOG("parameters", kLogInfo, "AAXShell_Parameters::SetChunk OUT ", id, " size = ", chunk->fSize);
    }
    return AAX_SUCCESS;
}
