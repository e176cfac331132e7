#pragma once
// A small fixed-capacity table of folder paths. An entry is an absolute folder,
// or a sub-folder of an entry of the parent indexer, so indexers form a tree and
// a sample can be stored as (indexer, entry, remainder) instead of an absolute
// path. Its stored form is a portable binary archive carried as a parameter value.
#include <cstdint>
#include <string>
#include <vector>

namespace Norvane::WrapperLib {

// Path with "." and "x/.." elements removed, working from the last element back.
std::string NormalizePath(const std::string& path);
// Canonical form of the part that exists on disk, joined with the normalised rest.
std::string CanonicalPath(const std::string& path);

class FilePathIndexer {
  public:
    static constexpr int32_t kDefaultMaxPaths = 16;
    static constexpr int32_t kMaxUsedPaths = 16;
    static constexpr size_t kPathBytes = 260;
    // Largest number of entry slots a stored indexer may declare.
    static constexpr int32_t kMaxStoredPaths = 4096;

    struct PathNode {
        int32_t mParentIndex = -1;
        char mPath[kPathBytes] = {};
    };

    FilePathIndexer(int32_t id, int32_t maxPaths);
    // Decodes a stored form; an undecodable one leaves the defaults (id -1) and logs.
    FilePathIndexer(const void* bytes, size_t length);
    virtual ~FilePathIndexer() = default;

    void CopyFrom(const FilePathIndexer& other);
    bool AddPath(const std::string& path, int32_t& outIndex, int32_t parentIndex);
    bool SetPath(int32_t index, const std::string& path, int32_t parentIndex);
    std::string Serialize() const;

    int32_t GetCount() const { return mCount; }
    int32_t GetId() const { return mId; }
    int32_t GetParentId() const { return mParentId; }
    int32_t GetMaxPaths() const { return mMaxPaths; }
    size_t GetNodeCount() const { return mNodes.size(); }
    int32_t GetNodeParentIndex(size_t i) const { return i < mNodes.size() ? mNodes[i].mParentIndex : -1; }
    std::string GetNodePath(size_t i) const;
    void SetParentId(int32_t parentId) { mParentId = parentId; }

  private:
    void Deserialize(const void* bytes, size_t length);

    int32_t mCount = 0;
    int32_t mId = -1;
    int32_t mParentId = -1;
    int32_t mMaxPaths = kDefaultMaxPaths;
    std::vector<PathNode> mNodes;
};

} // namespace Norvane::WrapperLib
