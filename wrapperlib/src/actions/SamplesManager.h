#pragma once
// Keeps the sample parameters of one engine slot consistent: a sample parameter
// holds an AudioSample record naming a file relative to an indexed folder, the
// processor-path parameter next to it holds the absolute path the engine opens,
// and the file-indexer parameters hold the folder tables the records refer to.
// Also rewrites sample references when presets travel inside bundles.
// A sample parameter with an empty record beside a set engine path (a preset
// stored before records, a path the engine finds in the resource folders)
// leaves that path to the engine: nothing is written for it.
#include "Samples/AudioSample.h"
#include "Samples/FilePathIndexer.h"
#include "VST3/ControllerServices.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Norvane::WrapperLib {

enum SampleStatus : uint32_t {
    kSampleSuccess = 0,
    kSampleInternalError = 1,
    kSampleIndexerNotFound = 2,
    kSamplePathNotInIndexer = 3,
    kSampleFolderMissing = 4,
    kSampleFolderIsFile = 5,
    kSampleFileMissing = 6,
    kSampleBadFileName = 7,
    kSampleBadDependency = 8,
    kSampleEmpty = 9,
    kSamplePathTooLong = 10,
};

// The text a widget shows for a status.
const char* GetSampleStatusText(uint32_t status);

// Longest sample path text: what the record holds and what the processor-path
// parameter takes (plus its terminator). Longer paths are refused, never cut.
inline constexpr size_t kMaxSamplePathLength = 255;

// What the samples manager needs of its controller.
class ISamplesManagerHost {
  public:
    virtual ~ISamplesManagerHost() = default;
    // The data bytes of a parameter; false for an unknown id.
    virtual bool GetParamData(uint32_t id, const void*& data, int32_t& size) = 0;
    virtual bool SetParamData(uint32_t id, const void* data, int32_t size, int32_t origin) = 0;
    // The next free change-origin number (the counter advances by 2).
    virtual int32_t TakeOriginId() = 0;
    virtual std::string GetParamName(uint32_t id) = 0;
    // Where the product's resources hold a file named relative to them (as
    // the engine looks up such sample paths); false when none does.
    virtual bool FindResourceFile(const std::string& relativeName, std::string& outFolder);
};

// Names of a product's sample parameters, for presets of any product.
struct SampleParameterNames {
    std::vector<std::string> mIndexerParams;
    std::vector<std::string> mSampleParams;
    std::vector<std::string> mProcessorParams;
    std::string mSamplesFolder;
    // The shipped samples; empty when the product has none.
    std::string mFactorySamplesFolder;
};

// The part of a preset the bundle export and import rewrite.
struct SamplePresetView {
    std::map<std::string, std::string>* mStringValues = nullptr;
    bool mIsFactory = false;
    std::string mBankName;
};

struct SampleFileToExport {
    std::string mSourcePath;
    std::string mBundlePath;
};

struct SampleFileToImport {
    std::string mPath;
    std::string mData;
};

class SamplesManager : public ISlotSamplesManager {
  public:
    using NameResolver = std::function<int32_t(const std::string&)>;
    using XmlNode = rapidxml::xml_node<char>;

    class IListener {
      public:
        virtual void OnSampleChanged(uint32_t sampleParamId, uint32_t status, const std::string& path) = 0;

      protected:
        ~IListener() = default;
    };

    // Reads the "samplesmanager" node; throws CException on a bad one.
    static std::unique_ptr<SamplesManager> Create(const XmlNode* node, const NameResolver& resolver,
                                                  ISamplesManagerHost* host, const std::string& productFolderName);
    static SampleParameterNames ReadParameterNames(const XmlNode* node, const std::string& productFolderName);
    SampleParameterNames GetParameterNames();

    // <data root>/Norvane/Samples[/name], created when the data folder can be
    // written; the shipped samples' folder when there is no data folder at all.
    static std::string BuildSamplesFolder(const std::string& productFolderName);
    // <resources parent>/sample[/name]: the shipped samples, not created.
    static std::string BuildFactorySamplesFolder(const std::string& productFolderName);

    SamplesManager(ISamplesManagerHost* host, std::vector<uint32_t> indexerParamIds,
                   std::vector<uint32_t> sampleParamIds, std::vector<uint32_t> processorParamIds,
                   std::string samplesFolder, std::string factorySamplesFolder = {});
    ~SamplesManager() override;

    bool AddPath(int32_t indexerId, const std::string& path, int32_t& outIndex, int32_t parentIndex);
    bool FindIndexedFolder(const std::string& path, std::string& outFolder, std::string& outRemainder,
                           int32_t& outIndex);
    uint32_t ResolveSample(const AudioSample& sample, std::string& outPath);
    bool SetPath(int32_t indexerId, int32_t index, const std::string& path, int32_t parentIndex);
    uint32_t ApplySample(const AudioSample& sample, uint32_t sampleParamId, bool store, std::string& outPath);
    uint32_t LoadSampleFile(const std::string& path, uint32_t sampleParamId, bool writePath);
    const std::string& GetSamplesFolder() const { return mSamplesFolder; }
    const std::string& GetFactorySamplesFolder() const { return mFactorySamplesFolder; }
    AudioSample GetSample(uint32_t sampleParamId);
    // The file an engine path names: an absolute path as it is, a relative one
    // inside the samples folder, else where the resource search finds it (as
    // the engine does). outPath is the path given when nothing is found.
    uint32_t LocateEnginePath(const std::string& enginePath, std::string& outPath) const;
    // ResolveSample of the parameter's record; a parameter without a record
    // whose engine path is set gives LocateEnginePath of that path.
    uint32_t ResolveSampleParam(uint32_t sampleParamId, std::string& outPath);
    const std::vector<std::string>& GetExtensions() const { return mExtensions; }
    void SetExtensions(std::vector<std::string> extensions);

    // ISlotSamplesManager
    std::vector<uint32_t> GetSampleParamIds() const override { return mSampleParamIds; }
    void SetSampleFromData(uint32_t id, const void* data, int32_t size, bool notify) override;
    void GetInfo(SamplesInfo& out) const override;

    void OnPresetChanged();
    void OnParamChanged(uint32_t id);
    void RefreshAllSamples();

    bool IdentifySample(const std::string& path, AudioSample& outSample);
    // Status and folder of entry n of an indexer, following its parent chain.
    uint32_t ReconstructPath(const FilePathIndexer& indexer, int32_t entry, std::string& outFolder) const;
    const FilePathIndexer* FindIndexer(int32_t id) const;

    // Bundle export and import. Refused paths are logged and left out.
    static void CollectSamplesForExport(SamplePresetView& preset, std::vector<SampleFileToExport>& files,
                                        const SampleParameterNames& names, const std::string& prefix);
    // On return each remaining entry carries the absolute path to write it to.
    static void ImportArchiveSamples(SamplePresetView& preset, std::vector<SampleFileToImport>& files,
                                     const SampleParameterNames& names, const std::string& prefix);
    // Writes what ImportArchiveSamples kept, never outside the samples folder
    // and never over an existing file. False when any file could not be written.
    static bool WriteImportedSamples(const std::vector<SampleFileToImport>& files, const SampleParameterNames& names);

    static std::string StreamMd5(std::istream& stream);
    // Empty, never a digest, when the file cannot be opened or read whole.
    static std::string FileMd5(const std::string& path);
    // False, with a log record, when the file cannot be read.
    static bool FileMatchesData(const std::string& path, const std::string& data);
    // A missing file throws the file-system error; an unreadable one is logged and differs.
    static bool SameFileContent(const std::string& a, const std::string& b);
    static std::string AddNumberSuffix(const std::string& path, int n);

    std::set<IListener*> mListeners;

  private:
    struct Found {
        bool mFound = false;
        std::string mFolder;
        std::string mRemainder;
        int32_t mIndex = -1;
    };
    Found FindInIndexer(const FilePathIndexer& indexer, const std::string& canonical) const;
    int FindSampleIndex(uint32_t id) const;
    bool PublishIndexerChain(int32_t id);
    uint32_t StoreSampleRecord(const AudioSample& sample, uint32_t sampleParamId);
    void WriteParam(uint32_t id, const void* data, size_t size);
    std::string ReadParamText(uint32_t id, bool& present);
    void CreateIndexer(int32_t id, int32_t maxPaths);
    void Notify(uint32_t id, uint32_t status, const std::string& path);

    ISamplesManagerHost* mHost;
    int32_t mOriginId = 0;
    std::vector<std::unique_ptr<FilePathIndexer>> mIndexers;
    std::vector<uint32_t> mIndexerParamIds;
    std::vector<uint32_t> mSampleParamIds;
    std::vector<uint32_t> mProcessorParamIds;
    std::vector<std::string> mExtensions;
    std::string mSamplesFolder;
    std::string mFactorySamplesFolder;
    bool mUpdating = false;
};

} // namespace Norvane::WrapperLib
