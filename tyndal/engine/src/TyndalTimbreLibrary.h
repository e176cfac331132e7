// The timbre library: entry files in a five-level folder tree under the
// engine's data folder (<data root>/Norvane/Tyndal/Timbres/Universe<u>/
// Domain<d>/Library<l>/Bank<b>/Entry<e>.txt), reached through small
// reference-counted file objects. Used by the worker's storage jobs only.
#pragma once

#include "TyndalTimbreText.h"

#include <atomic>
#include <cstdint>
#include <fstream>
#include <string>

namespace Tyndal {

constexpr int kLibraryChoices = 8; // choices at each level

class TimbreFile {
public:
    TimbreFile(std::string path, bool folder) : mPath(std::move(path)), mFolder(folder) {}
    TimbreFile(const TimbreFile&) = delete;
    TimbreFile& operator=(const TimbreFile&) = delete;

    // The process-wide data folder object (created on disk when missing);
    // each call adds a reference for the caller. Null when there is no data root.
    static TimbreFile* DataFolder();
    // Releases the cache's reference; the next DataFolder makes the object again.
    static void DropFolderCache();

    const std::string& path() const { return mPath; }
    bool isFolder() const { return mFolder; }
    int openMode() const { return mOpenMode; }
    int openCount() const { return mOpenCount; }

    // path + "/" + name for a folder with a path; empty otherwise.
    std::string Child(const std::string& name) const;
    // 22 without a path or for a file; else 0 or the system's error number.
    int CreateFolder();
    bool Exists() const;
    // 1 read, 2 write: 0, or -1 when the mode is unknown or the open fails.
    int Open(int mode);
    int Close();
    void Flush();
    // Appends text, each "\n" stored as carriage return and line feed; -1 without an output stream.
    int Write(const std::string& text);
    std::ifstream& input() { return mInput; }

    void Retain() { mRefs.fetch_add(1); }
    void Release()
    {
        if (mRefs.fetch_sub(1) == 1)
            delete this;
    }

private:
    ~TimbreFile() = default;
    std::string mPath;
    bool mFolder;
    std::ifstream mInput;
    std::ofstream mOutput;
    int mOpenMode = 0;
    int mOpenCount = 0;
    std::atomic<int> mRefs{1};
};

// The engine's data folder path: <data root>/Norvane/Tyndal (empty without a data root).
std::string EngineDataFolder();

// Path builders (zero-based indices 0..7); null for indices out of range or
// when a folder on the way is missing and cannot be created.
TimbreFile* UniverseFolder(int u, bool create);
TimbreFile* DomainFolder(int u, int d, bool create);
TimbreFile* LibraryFolder(int u, int d, int l, bool create);
TimbreFile* BankFolder(int u, int d, int l, int b, bool create);
TimbreFile* EntryFile(int u, int d, int l, int b, int e, bool create);

// Largest entry file read.
constexpr int64_t kEntryFileLimit = 16 << 20;

// Reads an entry into `timbre` (false, with the reason, when it is missing,
// too large, or its text is refused or damaged).
bool LoadEntry(TyndalTimbre& timbre, int u, int d, int l, int b, int e, uint32_t mask, std::string* error);
// Writes an entry: the folders are made on demand and the file is replaced
// whole (a temporary file, then a rename), so a failed save keeps the old entry.
bool SaveEntry(const TyndalTimbre& timbre, int u, int d, int l, int b, int e, std::string* error);

} // namespace Tyndal
