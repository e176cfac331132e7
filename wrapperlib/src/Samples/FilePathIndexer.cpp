#include "Samples/FilePathIndexer.h"

#include "CLog.h"
#include "Samples/PortableBinaryArchive.h"

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include <algorithm>
#include <cstring>

namespace Norvane::WrapperLib {

namespace fs = boost::filesystem;

std::string NormalizePath(const std::string& text)
{
    std::string unified = text;
    for (char& c : unified)
        if (c == '\\')
            c = '/';
    fs::path rest(unified);
    fs::path result;
    int pending = 0;
    while (!rest.empty()) {
        const fs::path element = rest.filename();
        rest = rest.parent_path();
        const std::string e = element.string();
        if (e == "." && result.empty() && rest.empty())
            result = ".";
        else if (e.empty() || e == ".")
            continue;
        else if (e == "..")
            ++pending;
        else if (pending > 0)
            --pending;
        else
            result = result.empty() ? element : element / result;
    }
    for (int i = 0; i < pending; ++i)
        result = result.empty() ? fs::path("..") : fs::path("..") / result;
    return result.string();
}

std::string CanonicalPath(const std::string& text)
{
    fs::path head(text);
    fs::path tail;
    while (!head.empty()) {
        boost::system::error_code ec;
        const fs::file_status status = fs::status(head, ec);
        if (!ec && fs::exists(status))
            break;
        tail = tail.empty() ? head.filename() : head.filename() / tail;
        head = head.parent_path();
    }
    const fs::path normalizedTail(NormalizePath(tail.string()));
    if (!head.empty()) {
        const fs::path canonical = fs::canonical(head);
        return normalizedTail.empty() ? canonical.string() : (canonical / normalizedTail).string();
    }
    if (normalizedTail.is_absolute() || normalizedTail.empty())
        return normalizedTail.string();
    return (fs::canonical(fs::current_path()) / normalizedTail).string();
}

FilePathIndexer::FilePathIndexer(int32_t id, int32_t maxPaths)
    : mId(id), mMaxPaths(maxPaths <= 0 ? kDefaultMaxPaths : maxPaths)
{
    mNodes.resize(static_cast<size_t>(mMaxPaths));
}

FilePathIndexer::FilePathIndexer(const void* bytes, size_t length)
{
    mNodes.resize(static_cast<size_t>(mMaxPaths));
    try {
        Deserialize(bytes, length);
    } catch (const ArchiveError& e) {
        NV_LOG("parameters", kLogError,
               "[FILE PATH INDEXER]: Unable to deserialize indexer data, boost exception: ", e.what());
    } catch (const std::exception& e) {
        NV_LOG("parameters", kLogError,
               "[FILE PATH INDEXER]: Unable to deserialize indexer data with error : ", e.what());
    } catch (...) {
        NV_LOG("parameters", kLogError, "[FILE PATH INDEXER]: Unable to deserialize indexer data");
    }
}

void FilePathIndexer::Deserialize(const void* bytes, size_t length)
{
    // Everything is decoded and checked before any field changes, so an
    // undecodable value leaves the defaults (id -1) that callers test for.
    PortableBinaryIArchive archive(bytes, length);
    archive.ReadClassPreamble();
    const int32_t count = archive.ReadInt32();
    const int32_t id = archive.ReadInt32();
    const int32_t parentId = archive.ReadInt32();
    const int32_t maxPaths = archive.ReadInt32();
    if (id < -1 || parentId < -1 || (id >= 0 && parentId == id))
        throw ArchiveError("invalid indexer id");
    if (maxPaths <= 0 || maxPaths > kMaxStoredPaths)
        throw ArchiveError("invalid maximum path count");
    archive.ReadClassPreamble();
    const uint64_t nodeCount = archive.ReadSize(kMaxStoredPaths);
    if (count < 0 || static_cast<uint64_t>(count) > nodeCount)
        throw ArchiveError("invalid path count");
    if (archive.GetLibraryVersion() > 3)
        archive.ReadInteger(4, 0, UINT32_MAX);
    std::vector<PathNode> nodes(static_cast<size_t>(nodeCount));
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (i == 0)
            archive.ReadClassPreamble();
        nodes[i].mParentIndex = archive.ReadInt32();
        if (nodes[i].mParentIndex < -1)
            throw ArchiveError("invalid parent index");
        archive.ReadRaw(nodes[i].mPath, kPathBytes);
        if (std::memchr(nodes[i].mPath, '\0', kPathBytes) == nullptr)
            throw ArchiveError("path without terminator");
    }
    mCount = count;
    mId = id;
    mParentId = parentId;
    mMaxPaths = maxPaths;
    mNodes = std::move(nodes);
}

std::string FilePathIndexer::Serialize() const
{
    PortableBinaryOArchive archive;
    archive.WriteClassPreamble();
    archive.WriteInteger(mCount);
    archive.WriteInteger(mId);
    archive.WriteInteger(mParentId);
    archive.WriteInteger(mMaxPaths);
    archive.WriteClassPreamble();
    archive.WriteUnsigned(mNodes.size());
    archive.WriteUnsigned(0); // item version
    for (size_t i = 0; i < mNodes.size(); ++i) {
        if (i == 0)
            archive.WriteClassPreamble();
        archive.WriteInteger(mNodes[i].mParentIndex);
        archive.WriteRaw(mNodes[i].mPath, kPathBytes);
    }
    return archive.GetBytes();
}

void FilePathIndexer::CopyFrom(const FilePathIndexer& other)
{
    mCount = other.mCount;
    mId = other.mId;
    mParentId = other.mParentId;
    mMaxPaths = other.mMaxPaths;
    mNodes.assign(static_cast<size_t>(mMaxPaths > 0 ? mMaxPaths : 0), PathNode{});
    for (size_t i = 0; i < mNodes.size() && i < other.mNodes.size(); ++i)
        mNodes[i] = other.mNodes[i];
}

std::string FilePathIndexer::GetNodePath(size_t i) const
{
    if (i >= mNodes.size())
        return {};
    return std::string(mNodes[i].mPath, strnlen(mNodes[i].mPath, kPathBytes));
}

bool FilePathIndexer::AddPath(const std::string& path, int32_t& outIndex, int32_t parentIndex)
{
    if (path.size() > kPathBytes - 2 || mCount >= kMaxUsedPaths) {
        outIndex = -1;
        return false;
    }
    const std::string normalized = NormalizePath(path);
    if (normalized.size() <= kPathBytes) {
        for (size_t i = 0; i < mNodes.size(); ++i) {
            if (GetNodePath(i) == normalized && mNodes[i].mParentIndex == parentIndex) {
                outIndex = static_cast<int32_t>(i);
                return true;
            }
        }
    }
    // Normalising never lengthens a path, so it fits with its terminator.
    if (normalized.size() >= kPathBytes)
        return false;
    for (size_t i = 0; i < mNodes.size(); ++i) {
        if (mNodes[i].mPath[0] != '\0')
            continue;
        std::memset(mNodes[i].mPath, 0, kPathBytes);
        std::memcpy(mNodes[i].mPath, normalized.c_str(), normalized.size() + 1);
        mNodes[i].mParentIndex = parentIndex;
        outIndex = static_cast<int32_t>(i);
        // A reused hole below the used range does not widen it.
        mCount = std::max(mCount, static_cast<int32_t>(i) + 1);
        return true;
    }
    return false;
}

bool FilePathIndexer::SetPath(int32_t index, const std::string& path, int32_t parentIndex)
{
    if (path.size() > kPathBytes - 1 || index < 0 || index >= mCount || static_cast<size_t>(index) >= mNodes.size())
        return false;
    const std::string normalized = NormalizePath(path);
    if (normalized.size() >= kPathBytes)
        return false;
    PathNode& node = mNodes[static_cast<size_t>(index)];
    std::memset(node.mPath, 0, kPathBytes);
    std::memcpy(node.mPath, normalized.c_str(), normalized.size() + 1);
    node.mParentIndex = parentIndex;
    // count is the used range: clearing an entry shrinks it only past the last
    // entry still in use, so no live entry above the cleared one drops out of it.
    while (mCount > 0 && mNodes[static_cast<size_t>(mCount - 1)].mPath[0] == '\0')
        --mCount;
    return true;
}

} // namespace Norvane::WrapperLib
