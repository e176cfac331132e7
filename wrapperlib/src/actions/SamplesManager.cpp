/*
 * Translates between stored sample records and the full file paths handed to the processor. A
 * record holds a path, an indexer id and an entry number; indexers hold folders and may hang below
 * a parent indexer, with the samples folder as entry 0 of indexer 0. A preset change rebuilds the
 * indexers before it applies the samples, and a parameter change updates whichever side of the
 * pair is out of date. mUpdating marks the manager's own writes so that they are not answered. The
 * export and import methods work on preset values and parameter names instead, moving sample files
 * in and out of bundles.
 */
#include "actions/SamplesManager.h"

#include "CException.h"
#include "CLog.h"
#include "PathTools.h"
#include "Resources.h"
#include "ZipPaths.h"

#include <Poco/DigestStream.h>
#include <Poco/MD5Engine.h>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace fs = boost::filesystem;

namespace Norvane::WrapperLib {

namespace {

// Files are hashed in pieces of this size, so a long sample is not loaded whole.
constexpr size_t kDigestBlock = 8192;

// Reads the ids or names of the three parameter lists and the extensions.
template <typename Append>
void ReadSamplesNode(const rapidxml::xml_node<char>* node, std::vector<std::string>& extensions, Append&& append)
{
    // List 0 receives indexers, list 1 samples and list 2 processor paths. A "sample" element
    // appends to lists 1 and 2 together, which keeps both the same length and lets one position
    // serve for both.
    for (const auto* child = node->first_node(); child; child = child->next_sibling()) {
        const std::string name(child->name(), child->name_size());
        if (name == "indexer") {
            if (const auto* ext = child->first_attribute("extension")) {
                std::stringstream list(std::string(ext->value(), ext->value_size()));
                std::string piece;
                // The text ".wav;.aif" gives two pieces. They are kept as written, without
                // trimming, and the pieces of several indexers end up in one common list.
                while (std::getline(list, piece, ';'))
                    extensions.push_back(piece);
            }
            const auto* param = child->first_attribute("param");
            if (!param)
                throw CException("[SAMPLES MANAGER] missing param id for indexer " + name,
                                 "Norvane::WrapperLib::GetAllParametersAndExtensions", __LINE__);
            append(0, std::string(param->value(), param->value_size()));
        } else if (name == "sample") {
            const auto* param = child->first_attribute("param");
            const auto* processor = child->first_attribute("processor_param");
            if (!param || !processor)
                throw CException("[SAMPLES MANAGER] missing param id for sample and/or processor path " + name,
                                 "Norvane::WrapperLib::GetAllParametersAndExtensions", __LINE__);
            append(1, std::string(param->value(), param->value_size()));
            append(2, std::string(processor->value(), processor->value_size()));
        } else {
            throw CException("[SAMPLES MANAGER] unknown tag name" + name,
                             "Norvane::WrapperLib::GetAllParametersAndExtensions", __LINE__);
        }
    }
}

// True when `path` is `folder` or lies below it, compared by whole elements.
bool IsInFolder(const std::string& folder, const std::string& path)
{
    // A plain prefix test is not enough: "/s/kit" is a prefix of "/s/kit2/a.wav", but the
    // character after it is "2" and not a slash. The comparison is textual, so both paths must
    // already be in the same canonical form.
    if (folder.empty() || path.size() < folder.size() || path.compare(0, folder.size(), folder) != 0)
        return false;
    return path.size() == folder.size() || folder.back() == '/' || path[folder.size()] == '/';
}

bool IsRegularFile(const fs::path& p)
{
    // The overload with an error code does not throw; a path that cannot be examined counts as no
    // regular file.
    boost::system::error_code error;
    return fs::is_regular_file(p, error);
}

bool Exists(const fs::path& p)
{
    boost::system::error_code error;
    return fs::exists(p, error);
}

// A relative sample path from a preset or a bundle, normalised; empty when it
// would leave the folder it is joined to.
std::string ConfinedRelative(const std::string& path)
{
    std::string text = path;
    // Backslashes become slashes before the check, so a parent step written in the Windows way is
    // recognised on every platform. "kit\kick.wav" becomes "kit/kick.wav".
    std::replace(text.begin(), text.end(), '\\', '/');
    if (!zip::IsConfinedPath(text))
        return {};
    const std::string normalized = NormalizePath(text);
    // Checked again because normalising rewrites the text. A result of "." names the folder itself
    // and not a file in it.
    if (normalized.empty() || normalized == "." || !zip::IsConfinedPath(normalized))
        return {};
    return normalized;
}

// Folder levels above the file: 0 for "kick.wav", 2 for "a/b/kick.wav".
size_t FolderLevels(const fs::path& p)
{
    size_t n = 0;
    for (fs::path parent = p.parent_path(); !parent.empty(); parent = parent.parent_path())
        ++n;
    return n;
}

bool SameSizeAndDigest(const fs::path& file, const std::string& data)
{
    boost::system::error_code error;
    if (!fs::is_regular_file(file, error))
        return false;
    // The cheap size comparison comes first, so the file is read and hashed when the sizes agree
    // and not otherwise.
    const auto size = fs::file_size(file, error);
    return !error && size == data.size() && SamplesManager::FileMatchesData(file.string(), data);
}

} // namespace

bool ISamplesManagerHost::FindResourceFile(const std::string& relativeName, std::string& outFolder)
{
    // outFolder receives the folder in which the name was found and not the file; LocateEnginePath
    // appends the relative name to it.
    return Resources::GetInstance().FindFile(relativeName, outFolder, false);
}

const char* GetSampleStatusText(uint32_t status)
{
    // The status number is the index, so the order of the texts must follow the status values. A
    // number beyond the table gives an empty text and not a null pointer.
    static const char* const texts[] = {"Success",
                                        "Internal error",
                                        "Indexer not found",
                                        "Path not found in indexer",
                                        "Path doesn't exist on filesystem",
                                        "Invalid folder path format",
                                        "File not found on filesystem",
                                        "Invalid filename format",
                                        "Invalid node dependency",
                                        "Empty sample",
                                        "Path too long"};
    return status < std::size(texts) ? texts[status] : "";
}

std::string SamplesManager::BuildSamplesFolder(const std::string& productFolderName)
{
    const std::string suffix = productFolderName.empty() ? std::string() : "/" + productFolderName;
    Resources& resources = Resources::GetInstance();
    const std::string samples = resources.PrepareUserFile(UserData::kSamplesFolder);
    std::string folder = resources.GetUserDataPath(UserData::kSamplesFolder);
    // Without any data folder the shipped samples are all there is.
    folder = folder.empty() ? BuildFactorySamplesFolder(productFolderName) : folder + suffix;
    // The folder is created when the user data location could be prepared. A failure is logged and
    // the path is returned all the same, so a caller may receive a folder that does not exist.
    if (!samples.empty()) {
        boost::system::error_code error;
        if (!fs::exists(folder, error))
            fs::create_directories(folder, error);
        if (error)
            NV_LOG("description", kLogError, "Unable to create samples folder ", folder, ": ", error.message());
    }
    NV_LOG("description", kLogInfo, "[CONF] Samples located on ", folder);
    return folder;
}

std::string SamplesManager::BuildFactorySamplesFolder(const std::string& productFolderName)
{
    // The factory folder lies beside the resources folder: for "/app/Resources" and the product
    // "Kit" it is "/app/sample/Kit".
    return GetParentFolder(Resources::GetInstance().GetResourcesFolder()) + "/sample" +
           (productFolderName.empty() ? std::string() : "/" + productFolderName);
}

std::unique_ptr<SamplesManager> SamplesManager::Create(const XmlNode* node, const NameResolver& resolver,
                                                       ISamplesManagerHost* host, const std::string& productFolderName)
{
    if (!node)
        throw CException("No samplesmanager node.", __FILE__, __LINE__);
    std::vector<uint32_t> lists[3];
    std::vector<std::string> extensions;
    // The order of the XML elements sets the positions in the lists, and the position of an
    // indexer parameter becomes the id of its indexer. Reordering indexers therefore changes what
    // stored records refer to.
    ReadSamplesNode(node, extensions, [&](int list, const std::string& name) {
        const int32_t id = resolver(name);
        if (id == -1)
            throw CException("[SAMPLES MANAGER] unknown parameter " + name,
                             "Norvane::WrapperLib::SamplesManager::Create", __LINE__);
        lists[list].push_back(static_cast<uint32_t>(id));
    });
    auto manager = std::make_unique<SamplesManager>(host, lists[0], lists[1], lists[2],
                                                    BuildSamplesFolder(productFolderName),
                                                    BuildFactorySamplesFolder(productFolderName));
    manager->SetExtensions(std::move(extensions));
    return manager;
}

// Reads the same element as Create but keeps the names unresolved, so export and import can work
// without a manager or parameter ids.
SampleParameterNames SamplesManager::ReadParameterNames(const XmlNode* node, const std::string& productFolderName)
{
    if (!node)
        throw CException("No samplesmanager node.", __FILE__, __LINE__);
    SampleParameterNames names;
    std::vector<std::string> extensions;
    ReadSamplesNode(node, extensions, [&](int list, const std::string& name) {
        (list == 0 ? names.mIndexerParams : list == 1 ? names.mSampleParams : names.mProcessorParams).push_back(name);
    });
    names.mSamplesFolder = BuildSamplesFolder(productFolderName);
    names.mFactorySamplesFolder = BuildFactorySamplesFolder(productFolderName);
    return names;
}

// Gives the same result as ReadParameterNames, but from a live manager, by asking the host for the
// name behind each id.
SampleParameterNames SamplesManager::GetParameterNames()
{
    SampleParameterNames names;
    for (const uint32_t id : mIndexerParamIds)
        names.mIndexerParams.push_back(mHost->GetParamName(id));
    for (const uint32_t id : mSampleParamIds)
        names.mSampleParams.push_back(mHost->GetParamName(id));
    for (const uint32_t id : mProcessorParamIds)
        names.mProcessorParams.push_back(mHost->GetParamName(id));
    names.mSamplesFolder = mSamplesFolder;
    names.mFactorySamplesFolder = mFactorySamplesFolder;
    return names;
}

SamplesManager::SamplesManager(ISamplesManagerHost* host, std::vector<uint32_t> indexerParamIds,
                               std::vector<uint32_t> sampleParamIds, std::vector<uint32_t> processorParamIds,
                               std::string samplesFolder, std::string factorySamplesFolder)
    : mHost(host), mIndexerParamIds(std::move(indexerParamIds)), mSampleParamIds(std::move(sampleParamIds)),
      mProcessorParamIds(std::move(processorParamIds)), mExtensions{".wav"}, mSamplesFolder(std::move(samplesFolder)),
      mFactorySamplesFolder(std::move(factorySamplesFolder))
{
    if (!mHost)
        throw CException("[SamplesManager] Controller not initialized",
                         "Norvane::WrapperLib::SamplesManager::SamplesManager", __LINE__);
    // The two lists are read by one common index throughout the class, so unequal lengths would
    // pair samples with wrong processor parameters or run past the end.
    if (mSampleParamIds.size() != mProcessorParamIds.size())
        throw CException("[SamplesManager] Each sample needs one processor path parameter",
                         "Norvane::WrapperLib::SamplesManager::SamplesManager", __LINE__);
    // Passed along with each parameter write of this manager, so that the host can tell where a
    // change came from.
    mOriginId = mHost->TakeOriginId();
    for (size_t i = 0; i < mIndexerParamIds.size(); ++i) {
        int32_t maxPaths = FilePathIndexer::kDefaultMaxPaths;
        const void* data = nullptr;
        int32_t size = 0;
        if (mHost->GetParamData(mIndexerParamIds[i], data, size) && data && size > 0) {
            // The stored indexer is parsed here just for its capacity. Its entries are taken over
            // later, when OnPresetChanged builds the indexers again.
            const FilePathIndexer stored(data, static_cast<size_t>(size));
            if (stored.GetMaxPaths() > 0)
                maxPaths = stored.GetMaxPaths();
        }
        CreateIndexer(static_cast<int32_t>(i), maxPaths);
    }
    // Indexer 0 holds the samples folder, the root that indexed records are resolved against, so
    // at least one is required.
    if (mIndexers.empty())
        throw CException("[SAMPLE MGR] Indexer count insufficient",
                         "Norvane::WrapperLib::SamplesManager::SamplesManager", __LINE__);
    int32_t index = -1;
    AddPath(0, mSamplesFolder, index, -1);
    OnPresetChanged();
}

SamplesManager::~SamplesManager() = default;

void SamplesManager::SetExtensions(std::vector<std::string> extensions)
{
    // An empty list falls back to ".wav"; otherwise ResolveSample would refuse each indexed file
    // for its extension.
    mExtensions = extensions.empty() ? std::vector<std::string>{".wav"} : std::move(extensions);
}

void SamplesManager::CreateIndexer(int32_t id, int32_t maxPaths)
{
    // Ids stay unique, which lets the lookups stop at the first match.
    if (id < 0 || FindIndexer(id))
        return;
    mIndexers.push_back(std::make_unique<FilePathIndexer>(id, maxPaths));
}

const FilePathIndexer* SamplesManager::FindIndexer(int32_t id) const
{
    for (const auto& indexer : mIndexers)
        if (indexer->GetId() == id)
            return indexer.get();
    return nullptr;
}

// Gives the position of a sample parameter, which is also the position of its processor parameter,
// or -1 for an id that is no sample parameter.
int SamplesManager::FindSampleIndex(uint32_t id) const
{
    const auto found = std::find(mSampleParamIds.begin(), mSampleParamIds.end(), id);
    return found == mSampleParamIds.end() ? -1 : static_cast<int>(found - mSampleParamIds.begin());
}

void SamplesManager::WriteParam(uint32_t id, const void* data, size_t size)
{
    // The earlier state is restored instead of a plain false, because OnParamChanged also writes
    // while it holds the flag and must still hold it afterwards.
    const bool wasUpdating = mUpdating;
    mUpdating = true;
    mHost->SetParamData(id, data, static_cast<int32_t>(size), mOriginId);
    mUpdating = wasUpdating;
}

std::string SamplesManager::ReadParamText(uint32_t id, bool& present)
{
    const void* data = nullptr;
    int32_t size = 0;
    present = mHost->GetParamData(id, data, size) && data && size > 0;
    if (!present)
        return {};
    const char* bytes = static_cast<const char*>(data);
    // The text ends at the first zero byte or at the size given, so data without a terminator is
    // not read past its end.
    return std::string(bytes, std::find(bytes, bytes + size, '\0'));
}

void SamplesManager::Notify(uint32_t id, uint32_t status, const std::string& path)
{
    for (IListener* listener : mListeners)
        listener->OnSampleChanged(id, status, path);
}

bool SamplesManager::AddPath(int32_t indexerId, const std::string& path, int32_t& outIndex, int32_t parentIndex)
{
    for (auto& indexer : mIndexers)
        if (indexer->GetId() == indexerId)
            return indexer->AddPath(path, outIndex, parentIndex);
    NV_LOG("internal", kLogError, "Unable to find indexer with id ", indexerId, __FILE__, __LINE__);
    return false;
}

bool SamplesManager::SetPath(int32_t indexerId, int32_t index, const std::string& path, int32_t parentIndex)
{
    for (auto& indexer : mIndexers)
        if (indexer->GetId() == indexerId)
            return indexer->SetPath(index, path, parentIndex);
    NV_LOG("internal", kLogError, "Unable to find indexer with id ", indexerId, __FILE__, __LINE__);
    return false;
}

// Builds a folder path from the entry up to the root. If entry 3 of indexer 1 is "Kicks" with
// parent index 0, and entry 0 of indexer 0 is "/data/samples", the result is
// "/data/samples/Kicks". outFolder is set on success and otherwise left alone.
uint32_t SamplesManager::ReconstructPath(const FilePathIndexer& indexer, int32_t entry, std::string& outFolder) const
{
    fs::path acc;
    const FilePathIndexer* cur = &indexer;
    // Stored data may hold a parent cycle: a chain is never longer than the indexers.
    for (size_t steps = 0; steps <= mIndexers.size(); ++steps) {
        // Entry numbers come from stored records and parent links, so they are checked against
        // both the used count and the number of nodes before use.
        if (entry < 0 || entry >= cur->GetCount() || static_cast<size_t>(entry) >= cur->GetNodeCount())
            return kSamplePathNotInIndexer;
        const std::string part = cur->GetNodePath(static_cast<size_t>(entry));
        if (part.empty())
            return kSamplePathNotInIndexer;
        acc = acc.empty() ? fs::path(part) : fs::path(part) / acc;
        const int32_t parentIndex = cur->GetNodeParentIndex(static_cast<size_t>(entry));
        if (parentIndex == -1) {
            outFolder = acc.string();
            return kSampleSuccess;
        }
        // The entry points to a parent entry, but its indexer has no parent to look it up in.
        if (cur->GetParentId() == -1)
            return kSampleBadDependency;
        cur = FindIndexer(cur->GetParentId());
        if (!cur)
            return kSampleIndexerNotFound;
        // A parent index counts entries of the parent indexer, so entry and indexer must move up
        // together.
        entry = parentIndex;
    }
    return kSampleBadDependency;
}

// Looks for an entry whose folder contains c, which must be canonical already. The first match in
// entry order wins, even if a later entry is a closer folder.
SamplesManager::Found SamplesManager::FindInIndexer(const FilePathIndexer& indexer, const std::string& c) const
{
    Found result;
    for (int32_t i = 0; i < indexer.GetCount(); ++i) {
        if (indexer.GetNodePath(static_cast<size_t>(i)).empty())
            continue; // a cleared entry inside the used range
        std::string t;
        if (ReconstructPath(indexer, i, t) != kSampleSuccess) {
            NV_LOG("internal", kLogError, "Unable to reconstruct path ", i, " for indexer ", indexer.GetId(), __FILE__,
                   __LINE__);
            continue;
        }
        t = CanonicalPath(t);
        if (t.empty() || t.size() > c.size() || !IsInFolder(t, c))
            continue;
        result.mFound = true;
        result.mFolder = t;
        // For the folder "/s/kit" and the path "/s/kit/a.wav" the cut leaves "/a.wav", and
        // dropping the slash gives "a.wav". A path equal to the folder leaves an empty remainder.
        result.mRemainder = c.substr(t.size());
        if (!result.mRemainder.empty() && result.mRemainder[0] == '/')
            result.mRemainder.erase(0, 1);
        result.mIndex = i;
        return result;
    }
    result.mRemainder = c;
    return result;
}

bool SamplesManager::FindIndexedFolder(const std::string& path, std::string& outFolder, std::string& outRemainder,
                                       int32_t& outIndex)
{
    // Searches the root indexer and no nested one, so the remainder can still contain folders that
    // a child indexer knows.
    const FilePathIndexer* root = FindIndexer(0);
    if (!root) {
        NV_LOG("internal", kLogError, "Unable to find indexer ", 0, __FILE__, __LINE__);
        return false;
    }
    const Found found = FindInIndexer(*root, CanonicalPath(path));
    outFolder = found.mFolder;
    outRemainder = found.mRemainder;
    outIndex = found.mIndex;
    return found.mFound;
}

bool SamplesManager::IdentifySample(const std::string& path, AudioSample& outSample)
{
    const std::string c = CanonicalPath(path);
    // Counts the parents above an indexer. The limit on d ends the loop for stored data with a
    // parent cycle, and a missing parent ends it too.
    auto depth = [&](const FilePathIndexer* indexer) {
        size_t d = 0;
        while (indexer && indexer->GetParentId() != -1 && d < mIndexers.size()) {
            indexer = FindIndexer(indexer->GetParentId());
            if (indexer)
                ++d;
        }
        return d;
    };
    std::vector<const FilePathIndexer*> order;
    for (const auto& indexer : mIndexers)
        order.push_back(indexer.get());
    // Deeper indexers come first, so a path is recorded below the most nested indexer that holds
    // it. The stable sort keeps indexers of equal depth in creation order.
    std::stable_sort(order.begin(), order.end(),
                     [&](const FilePathIndexer* a, const FilePathIndexer* b) { return depth(a) > depth(b); });
    for (const FilePathIndexer* indexer : order) {
        const Found found = FindInIndexer(*indexer, c);
        // A remainder the record cannot hold whole is not used cut.
        if (found.mFound && found.mRemainder.size() <= kMaxSamplePathLength) {
            outSample.SetPath(found.mRemainder);
            outSample.mIndexerId = indexer->GetId();
            outSample.mPathIndex = found.mIndex;
            return true;
        }
    }
    // Outside the indexed folders the record carries the path as given; the entry number -1 tells
    // ResolveSample to use it without a folder.
    outSample.SetPath(path);
    outSample.mIndexerId = 0;
    outSample.mPathIndex = -1;
    return false;
}

uint32_t SamplesManager::ResolveSample(const AudioSample& sample, std::string& outPath)
{
    // outPath is filled on failure as well, first with the record's own text and later with the
    // joined path, so listeners can report which file was meant.
    outPath = sample.GetPath();
    if (outPath.empty())
        return kSampleEmpty;
    // A path outside the indexers is tested for existence alone; the checks of file type and
    // extension below apply to indexed samples.
    if (sample.mPathIndex == -1)
        return Exists(outPath) ? kSampleSuccess : kSampleFileMissing;
    const FilePathIndexer* indexer = FindIndexer(sample.mIndexerId);
    if (!indexer)
        return kSampleIndexerNotFound;
    std::string folder;
    const uint32_t status = ReconstructPath(*indexer, sample.mPathIndex, folder);
    if (status != kSampleSuccess)
        return status;
    const fs::path file = fs::path(folder) / outPath;
    outPath = file.string();
    // The folder is tested before the file, so the status tells a missing folder from a missing
    // file inside an existing one.
    if (!Exists(folder))
        return kSampleFolderMissing;
    if (IsRegularFile(folder))
        return kSampleFolderIsFile;
    if (!Exists(file))
        return kSampleFileMissing;
    if (!IsRegularFile(file))
        return kSampleBadFileName;
    const std::string extension = file.extension().string();
    // The comparison includes the dot and is case-sensitive: ".WAV" does not match ".wav".
    if (std::find(mExtensions.begin(), mExtensions.end(), extension) == mExtensions.end())
        return kSampleBadFileName;
    return kSampleSuccess;
}

// Writes the given indexer and then its parents to their parameters. An indexer id doubles as the
// position of its parameter, which is why it is checked against that list.
bool SamplesManager::PublishIndexerChain(int32_t id)
{
    // Bounded like ReconstructPath: a stored parent cycle cannot loop forever.
    for (size_t steps = 0; steps <= mIndexers.size() && id != -1; ++steps) {
        const FilePathIndexer* indexer = FindIndexer(id);
        if (!indexer || id < 0 || static_cast<size_t>(id) >= mIndexerParamIds.size())
            return false;
        const std::string bytes = indexer->Serialize();
        WriteParam(mIndexerParamIds[static_cast<size_t>(id)], bytes.data(), bytes.size());
        id = indexer->GetParentId();
    }
    // Success means the walk passed a root. An id of -1 at the start writes nothing and succeeds,
    // while a cycle uses up the steps and fails.
    return id == -1;
}

uint32_t SamplesManager::StoreSampleRecord(const AudioSample& sample, uint32_t sampleParamId)
{
    if (FindSampleIndex(sampleParamId) < 0)
        return kSampleInternalError;
    // The indexers go out before the record, so whoever reacts to the record can already look up
    // the entry it names.
    if (!PublishIndexerChain(sample.mIndexerId))
        return kSampleIndexerNotFound;
    const std::string bytes = SerializeAudioSample(sample);
    WriteParam(sampleParamId, bytes.data(), bytes.size());
    return kSampleSuccess;
}

uint32_t SamplesManager::LocateEnginePath(const std::string& enginePath, std::string& outPath) const
{
    // On failure the caller still gets the text it asked about.
    outPath = enginePath;
    if (enginePath.empty())
        return kSampleEmpty;
    const fs::path given(enginePath);
    if (given.is_absolute())
        return IsRegularFile(given) ? kSampleSuccess : kSampleFileMissing;
    // A relative path may come from a preset, so it must stay below the folder it is joined to.
    const std::string relative = ConfinedRelative(enginePath);
    if (relative.empty())
        return kSampleBadFileName;
    // The samples folder is searched before the resource folders, so a user's file takes the place
    // of a factory file with the same relative name.
    if (!mSamplesFolder.empty() && IsRegularFile(fs::path(mSamplesFolder) / relative)) {
        outPath = (fs::path(mSamplesFolder) / relative).string();
        return kSampleSuccess;
    }
    std::string folder;
    if (mHost->FindResourceFile(relative, folder) && !folder.empty()) {
        const fs::path found = fs::path(folder) / relative;
        if (IsRegularFile(found)) {
            outPath = found.string();
            return kSampleSuccess;
        }
    }
    return kSampleFileMissing;
}

// Resolves a record, publishes its indexers and hands the full path to the processor. store says
// whether the record is written to its parameter too; callers that just read it from there pass
// false.
uint32_t SamplesManager::ApplySample(const AudioSample& sample, uint32_t sampleParamId, bool store,
                                     std::string& outPath)
{
    outPath.clear();
    const int k = FindSampleIndex(sampleParamId);
    if (k < 0)
        return kSampleInternalError;
    const uint32_t processor = mProcessorParamIds[static_cast<size_t>(k)];
    const uint32_t status = ResolveSample(sample, outPath);
    if (status == kSampleEmpty) {
        // No record but an engine path: a preset stored before sample records
        // (or the engine's own reference). The engine keeps that path.
        bool present = false;
        const std::string enginePath = ReadParamText(processor, present);
        if (!enginePath.empty())
            return LocateEnginePath(enginePath, outPath);
    }
    if (status != kSampleSuccess) {
        // Empty data replaces the earlier path, so the processor parameter does not go on naming
        // the previous sample.
        WriteParam(processor, nullptr, 0);
        return status;
    }
    if (!PublishIndexerChain(sample.mIndexerId))
        return kSampleIndexerNotFound;
    if (outPath.size() > kMaxSamplePathLength) {
        // The limit applies to the joined path, so a short record below a long folder name can
        // still end here.
        WriteParam(processor, nullptr, 0);
        return kSamplePathTooLong;
    }
    // The extra byte sends the terminating zero along with the text.
    WriteParam(processor, outPath.c_str(), outPath.size() + 1);
    if (store) {
        const std::string bytes = SerializeAudioSample(sample);
        WriteParam(sampleParamId, bytes.data(), bytes.size());
    }
    return kSampleSuccess;
}

// Turns a file path into a record and stores it. writePath also sends the path to the processor;
// it is false when the processor parameter already holds that path.
uint32_t SamplesManager::LoadSampleFile(const std::string& path, uint32_t sampleParamId, bool writePath)
{
    const int k = FindSampleIndex(sampleParamId);
    AudioSample sample;
    IdentifySample(path, sample);
    // The record and the processor-path parameter hold at most kMaxSamplePathLength
    // characters: a longer text is refused instead of being stored cut.
    const size_t recordLength = sample.mPathIndex == -1 ? path.size() : sample.GetPath().size();
    if (recordLength > kMaxSamplePathLength || (writePath && path.size() > kMaxSamplePathLength)) {
        if (k >= 0)
            WriteParam(mProcessorParamIds[static_cast<size_t>(k)], nullptr, 0);
        // An id that is no sample parameter is reported before the length, since no processor
        // parameter exists that could be emptied for it.
        return k < 0 ? kSampleInternalError : kSamplePathTooLong;
    }
    StoreSampleRecord(sample, sampleParamId);
    if (!writePath)
        return kSampleSuccess;
    if (k < 0)
        return kSampleInternalError;
    WriteParam(mProcessorParamIds[static_cast<size_t>(k)], path.c_str(), path.size() + 1);
    return kSampleSuccess;
}

AudioSample SamplesManager::GetSample(uint32_t sampleParamId)
{
    if (FindSampleIndex(sampleParamId) < 0)
        return AudioSample();
    const void* data = nullptr;
    int32_t size = 0;
    // A parameter without data goes through the same decoding as one with data, which then
    // receives a null pointer and a size of 0.
    if (!mHost->GetParamData(sampleParamId, data, size) || !data || size <= 0)
        return DeserializeAudioSampleBytes(nullptr, 0);
    return DeserializeAudioSampleBytes(data, static_cast<size_t>(size));
}

// Replaces the indexers with those of the preset, puts this machine's folders into indexer 0 and
// then applies the samples. It also runs at the end of the constructor.
void SamplesManager::OnPresetChanged()
{
    for (size_t i = 0; i < mIndexerParamIds.size(); ++i) {
        const void* data = nullptr;
        int32_t size = 0;
        const bool present = mHost->GetParamData(mIndexerParamIds[i], data, size) && data && size > 0;
        // A missing parameter is stood for by an indexer with the id -1, which the test below
        // takes as nothing to copy.
        const FilePathIndexer stored = present ? FilePathIndexer(data, static_cast<size_t>(size))
                                               : FilePathIndexer(-1, FilePathIndexer::kDefaultMaxPaths);
        // Each position gets an indexer even without stored data, so that ids and positions stay
        // equal.
        auto replacement = std::make_unique<FilePathIndexer>(static_cast<int32_t>(i), stored.GetMaxPaths());
        if (stored.GetId() >= 0) {
            // The copy takes over the stored id as well, which is why it is compared with the
            // position afterwards.
            replacement->CopyFrom(stored);
            // Position and id coincide; a stored id that says otherwise is not trusted.
            if (replacement->GetId() != static_cast<int32_t>(i))
                replacement = std::make_unique<FilePathIndexer>(static_cast<int32_t>(i), stored.GetMaxPaths());
        }
        if (i < mIndexers.size())
            mIndexers[i] = std::move(replacement);
        else
            mIndexers.push_back(std::move(replacement));
        if (i == 0) {
            int32_t index = -1;
            if (mIndexers[0]->GetCount() == 0)
                AddPath(0, mSamplesFolder, index, -1);
            else
                SetPath(0, 0, mSamplesFolder, -1);
            // The two folders are equal when no user data folder exists, since BuildSamplesFolder
            // then returns the factory one; it is not added again in that case.
            if (!mFactorySamplesFolder.empty() && mFactorySamplesFolder != mSamplesFolder)
                AddPath(0, mFactorySamplesFolder, index, -1);
        }
    }
    // Starts after the indexers are complete, because a record can refer to any of them and to
    // their parents.
    for (const uint32_t id : mSampleParamIds) {
        std::string path;
        const uint32_t status = ApplySample(GetSample(id), id, false, path);
        Notify(id, status, path);
    }
}

// Answers a change on either side of a pair. A changed record sends its path to the processor; a
// changed processor path produces a record or removes the one that no longer fits.
void SamplesManager::OnParamChanged(uint32_t id)
{
    if (FindSampleIndex(id) >= 0) {
        std::string path;
        // The record is not stored back. This branch does not look at mUpdating, so writing the
        // sample parameter from here could lead into it again.
        const uint32_t status = ApplySample(GetSample(id), id, false, path);
        Notify(id, status, path);
        return;
    }
    // A processor path written by this manager already agrees with its record and needs no answer.
    if (mUpdating)
        return;
    const auto found = std::find(mProcessorParamIds.begin(), mProcessorParamIds.end(), id);
    if (found == mProcessorParamIds.end())
        return;
    // Held while records and paths are written below. Each way out from here on must clear it, or
    // later changes of processor paths would be ignored.
    mUpdating = true;
    const uint32_t sampleId = mSampleParamIds[static_cast<size_t>(found - mProcessorParamIds.begin())];
    bool present = false;
    std::string text = ReadParamText(id, present);
    // True for a relative text that exists below the samples folder; such a path can be turned
    // into an indexed record.
    const bool inSamplesFolder =
        !text.empty() && !fs::path(text).is_absolute() && Exists(fs::path(mSamplesFolder) / text);
    // An engine path that is not the samples folder's own (a preset of the
    // old form, a factory sample found in the resource folders, the engine's
    // report of the path it holds): the engine keeps it as given and the voice
    // has no record. Nothing is written while it already has none.
    if (!text.empty() && !inSamplesFolder && (!fs::path(text).is_absolute() || GetSample(sampleId).GetPath().empty())) {
        // Two cases arrive here: a relative path not present in the samples folder, and an
        // absolute path for a voice without a record. An absolute path for a voice with a record
        // goes on to the comparison below.
        std::string located;
        const uint32_t status = LocateEnginePath(text, located);
        // The old record is emptied, because on the next apply it would win over the path the
        // engine now holds.
        if (!GetSample(sampleId).GetPath().empty())
            StoreSampleRecord(AudioSample(), sampleId);
        Notify(sampleId, status, located);
        mUpdating = false;
        return;
    }
    // Becomes writePath below: a relative text has to be replaced by its full path in the
    // processor parameter, while an absolute one stands there already.
    bool relative = false;
    if (!fs::path(text).is_absolute()) {
        if (!text.empty())
            text = mSamplesFolder + "/" + text;
        relative = true;
    }
    std::string resolved;
    // When the record already leads to the same file nothing is stored, so a processor that
    // reports its own path back causes no further writes.
    if (!(ResolveSample(GetSample(sampleId), resolved) == kSampleSuccess &&
          CanonicalPath(resolved) == CanonicalPath(text)))
        LoadSampleFile(text, sampleId, relative);
    mUpdating = false;
}

// Looks at the file system again and tells the listeners, without writing any parameter.
void SamplesManager::RefreshAllSamples()
{
    for (const uint32_t id : mSampleParamIds) {
        std::string path;
        const uint32_t status = ResolveSampleParam(id, path);
        Notify(id, status, path);
    }
}

// Gives the status and path that ApplySample would look up, but without writing. An empty record
// falls back to the processor's own path.
uint32_t SamplesManager::ResolveSampleParam(uint32_t sampleParamId, std::string& outPath)
{
    const uint32_t status = ResolveSample(GetSample(sampleParamId), outPath);
    const int k = FindSampleIndex(sampleParamId);
    if (status != kSampleEmpty || k < 0)
        return status;
    bool present = false;
    const std::string enginePath = ReadParamText(mProcessorParamIds[static_cast<size_t>(k)], present);
    return enginePath.empty() ? status : LocateEnginePath(enginePath, outPath);
}

void SamplesManager::SetSampleFromData(uint32_t id, const void* data, int32_t size, bool notify)
{
    // A size of zero or below is turned into a null pointer and 0, so a negative size is not cast
    // to a huge unsigned one.
    const AudioSample sample =
        DeserializeAudioSampleBytes(size > 0 ? data : nullptr, size > 0 ? static_cast<size_t>(size) : 0);
    std::string path;
    // The data comes from the caller and not from the parameter, so the record has to be stored as
    // well.
    const uint32_t status = ApplySample(sample, id, true, path);
    if (notify)
        Notify(id, status, path);
}

void SamplesManager::GetInfo(SamplesInfo& out) const
{
    out.mSampleParams.assign(mSampleParamIds.begin(), mSampleParamIds.end());
    out.mPathParams.assign(mProcessorParamIds.begin(), mProcessorParamIds.end());
    out.mIndexParams.assign(mIndexerParamIds.begin(), mIndexerParamIds.end());
    out.mText = mSamplesFolder;
}

// Lists the files that a preset needs and rewrites its records to the names used in the bundle.
// Samples that are not allowed to travel are logged, and their records stay unchanged.
void SamplesManager::CollectSamplesForExport(SamplePresetView& preset, std::vector<SampleFileToExport>& files,
                                             const SampleParameterNames& names, const std::string& prefix)
{
    if (!preset.mStringValues)
        return;
    for (const std::string& name : names.mSampleParams) {
        // The prefix allows several parts to keep values with the same parameter names in one map.
        const auto value = preset.mStringValues->find(prefix + name);
        if (value == preset.mStringValues->end())
            continue;
        AudioSample sample = DeserializeAudioSample(value->second);
        const std::string p = sample.GetPath();
        if (p.empty())
            continue;
        std::string source;
        std::string bundleName;
        if (fs::path(p).has_root_path()) {
            // Only files of the sample folders travel: a preset cannot export any file it names.
            const std::string canonical = CanonicalPath(p);
            const bool inside =
                (!names.mSamplesFolder.empty() && IsInFolder(CanonicalPath(names.mSamplesFolder), canonical)) ||
                (!names.mFactorySamplesFolder.empty() &&
                 IsInFolder(CanonicalPath(names.mFactorySamplesFolder), canonical));
            if (!inside || fs::path(canonical).filename().empty()) {
                NV_LOG("internal", kLogError, "Sample ", p, " lies outside the sample folders, not exported");
                continue;
            }
            source = canonical;
            // An absolute path keeps its file name and loses its folders: "/s/kit/kick.wav" from a
            // user preset becomes "User/kick.wav".
            bundleName = (fs::path(preset.mIsFactory ? "Factory" : "User") / fs::path(canonical).filename()).string();
        } else {
            const std::string relative = ConfinedRelative(p);
            fs::path found;
            for (const std::string* folder : {&names.mSamplesFolder, &names.mFactorySamplesFolder}) {
                if (folder->empty() || relative.empty())
                    continue;
                const fs::path inside = zip::ResolveInFolder(*folder, relative);
                // The first folder that can hold the path is kept as a fallback, and a folder
                // where the file exists replaces it and ends the search. A sample missing from
                // both is therefore still listed, with the first usable folder as its source.
                if (!inside.empty() && (found.empty() || IsRegularFile(inside))) {
                    found = inside;
                    if (IsRegularFile(inside))
                        break;
                }
            }
            if (found.empty()) {
                NV_LOG("internal", kLogError, "Sample path ", p, " leaves the samples folder, not exported");
                continue;
            }
            source = found.string();
            bundleName = relative;
        }
        sample.SetPath(bundleName);
        // Entry 0 of indexer 0 is the samples folder, so the bundle name is resolved below that
        // folder on the machine that imports the preset.
        sample.mIndexerId = 0;
        sample.mPathIndex = 0;
        value->second = SerializeAudioSample(sample);
        files.push_back({source, bundleName});
    }
}

// Decides where each bundled file goes and adapts the records to it. A file to be written gets an
// absolute path; one that is already present is dropped from the list. It may run once per part on
// the same list, so absolute paths inside the samples folder are accepted as already placed.
void SamplesManager::ImportArchiveSamples(SamplePresetView& preset, std::vector<SampleFileToImport>& files,
                                          const SampleParameterNames& names, const std::string& prefix)
{
    // Entries whose path would leave the samples folder are dropped first.
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&names](SampleFileToImport& file) {
                                   // Already placed by the call for another part.
                                   if (fs::path(file.mPath).is_absolute() &&
                                       !zip::ResolveInFolder(names.mSamplesFolder, file.mPath).empty())
                                       return false;
                                   // Records are normalised by the same function below, so a plain
                                   // text comparison is enough to match them with files.
                                   const std::string confined = ConfinedRelative(file.mPath);
                                   if (confined.empty()) {
                                       NV_LOG("internal", kLogError, "Refused sample path ", file.mPath,
                                              " in imported archive.");
                                       return true;
                                   }
                                   file.mPath = confined;
                                   return false;
                               }),
                files.end());
    if (!preset.mStringValues || names.mSamplesFolder.empty())
        return;
    const fs::path folder(names.mSamplesFolder);
    // done marks entries claimed by a parameter, removed those that need no writing. Indices stay
    // valid because nothing is erased until the loop has ended.
    std::vector<bool> done(files.size(), false);
    std::vector<bool> removed(files.size(), false);
    for (const std::string& name : names.mSampleParams) {
        const auto value = preset.mStringValues->find(prefix + name);
        if (value == preset.mStringValues->end())
            continue;
        AudioSample sample = DeserializeAudioSample(value->second);
        const std::string s = ConfinedRelative(sample.GetPath());
        if (s.empty())
            continue;
        size_t e = 0;
        // An entry serves one parameter, so a second parameter with the same path takes the next
        // entry of that name. Export lists a file once per parameter, which supplies those
        // entries.
        while (e < files.size() && (done[e] || removed[e] || files[e].mPath != s))
            ++e;
        if (e == files.size()) {
            NV_LOG("internal", kLogError, "Couldn't find sample file ", s, " in imported archive.", __FILE__, __LINE__);
            continue;
        }
        SampleFileToImport& file = files[e];
        done[e] = true;
        fs::path rel = file.mPath;
        fs::path dest = folder / rel;
        if (!Exists(dest)) {
            // A path with two or more folder levels is kept as it is. A flatter one gets the bank
            // name as an extra folder, so that equal file names from different banks do not meet.
            if (FolderLevels(rel) >= 2) {
                file.mPath = dest.string();
                continue;
            }
            const fs::path bank = ConfinedRelative(preset.mBankName);
            // For the bank "Deep", "User/kick.wav" becomes "User/Deep/kick.wav". A bank name that
            // would leave the folder comes back empty and adds nothing.
            rel = bank.empty() ? rel : rel.parent_path() / bank / rel.filename();
            if (rel.string().size() > kMaxSamplePathLength) {
                NV_LOG("internal", kLogError, "Sample path ", rel.string(), " too long in imported archive.");
                removed[e] = true;
                continue;
            }
            // The record must follow the file to its new folder; it is updated before the
            // existence test, because the cases below build on the new path.
            sample.SetPath(rel.string());
            sample.mIndexerId = 0;
            sample.mPathIndex = 0;
            value->second = SerializeAudioSample(sample);
            dest = folder / rel;
            if (!Exists(dest)) {
                file.mPath = dest.string();
                continue;
            }
        }
        // The same content is already in place and the record names it, so the bundled copy is not
        // needed.
        if (SameSizeAndDigest(dest, file.mData)) {
            removed[e] = true;
            continue;
        }
        int n = 1;
        bool reuse = false;
        // Another file holds the name. "kick.wav" is tried as "kick_1.wav", "kick_2.wav" and so
        // on, until a name is free or a numbered file has the same content; an earlier import is
        // found again this way instead of being copied once more.
        for (;; ++n) {
            const fs::path candidate = AddNumberSuffix(dest.string(), n);
            if (!Exists(candidate))
                break;
            if (SameSizeAndDigest(candidate, file.mData)) {
                reuse = true;
                break;
            }
        }
        // The number found for the absolute path is applied to the relative one, so the record and
        // the file carry the same name.
        const std::string suffixed = AddNumberSuffix(rel.string(), n);
        if (suffixed.size() > kMaxSamplePathLength) {
            NV_LOG("internal", kLogError, "Sample path ", suffixed, " too long in imported archive.");
            removed[e] = true;
            continue;
        }
        sample.SetPath(suffixed);
        sample.mIndexerId = 0;
        sample.mPathIndex = 0;
        value->second = SerializeAudioSample(sample);
        // For a reused file just the record changes; otherwise the data goes to the numbered name.
        if (reuse)
            removed[e] = true;
        else
            file.mPath = (folder / suffixed).string();
    }
    std::vector<SampleFileToImport> kept;
    // Entries that no parameter claimed stay in the list with their relative path. Another part
    // may still claim them, and WriteImportedSamples passes over them.
    for (size_t i = 0; i < files.size(); ++i)
        if (!removed[i])
            kept.push_back(std::move(files[i]));
    files = std::move(kept);
}

bool SamplesManager::WriteImportedSamples(const std::vector<SampleFileToImport>& files,
                                          const SampleParameterNames& names)
{
    // The write stands before "&& ok" in the loop, so one failure does not keep the remaining
    // files from being written.
    bool ok = true;
    for (const SampleFileToImport& file : files)
        if (fs::path(file.mPath).is_absolute()) // relative ones belong to no sample
            ok = zip::WriteFileInFolder(names.mSamplesFolder, file.mPath, file.mData, false) && ok;
    return ok;
}

std::string SamplesManager::StreamMd5(std::istream& stream)
{
    Poco::MD5Engine engine;
    char block[kDigestBlock];
    for (;;) {
        stream.read(block, sizeof(block));
        // The last block is usually short, so the number of bytes actually read is hashed and not
        // the size of the buffer. A read error ends the loop like the end of the stream does.
        const std::streamsize n = stream.gcount();
        if (n <= 0)
            break;
        engine.update(block, static_cast<std::size_t>(n));
    }
    return Poco::DigestEngine::digestToHex(engine.digest());
}

std::string SamplesManager::FileMd5(const std::string& path)
{
    // A FIFO or device at the path has no digest: it would be waited on or read without end.
    if (!CanOpenForReading(path))
        return {};
    std::ifstream stream(path, std::ios::binary);
    if (!stream.is_open())
        return {};
    std::string digest = StreamMd5(stream);
    // After a read error the digest covers part of the file and could match by mistake, so it is
    // discarded.
    if (stream.bad())
        return {};
    return digest;
}

bool SamplesManager::FileMatchesData(const std::string& path, const std::string& data)
{
    const std::string digest = FileMd5(path);
    // An empty text can only mean an unreadable file, since even a file without content has a
    // digest of 32 characters.
    if (digest.empty()) {
        NV_LOG("description", kLogError, "Cannot read ", path, " to compare it with the sample data");
        return false;
    }
    std::istringstream stream(data);
    return digest == StreamMd5(stream);
}

bool SamplesManager::SameFileContent(const std::string& a, const std::string& b)
{
    // This overload of file_size throws when a file is missing, so both files must exist before
    // the call.
    if (fs::file_size(a) != fs::file_size(b))
        return false;
    const std::string digestA = FileMd5(a);
    const std::string digestB = FileMd5(b);
    if (digestA.empty() || digestB.empty()) {
        NV_LOG("description", kLogError, "Cannot read ", digestA.empty() ? a : b, " to compare it with another file");
        return false;
    }
    return digestA == digestB;
}

// Puts the number before the extension: "kit/kick.wav" with 2 gives "kit/kick_2.wav", and "kick"
// without an extension gives "kick_2".
std::string SamplesManager::AddNumberSuffix(const std::string& path, int n)
{
    const fs::path p(path);
    const std::string extension = p.extension().string();
    const std::string stem = extension.empty() ? path : path.substr(0, path.size() - extension.size());
    return stem + "_" + std::to_string(n) + extension;
}

} // namespace Norvane::WrapperLib
