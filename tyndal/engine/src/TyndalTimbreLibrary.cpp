/*
 * Maps timbre entries to text files in a tree of numbered folders below the engine's data folder,
 * and loads and saves them there. Each folder function builds on the one above it, from universe
 * through domain and library to bank, and EntryFile adds the file name. TimbreFile objects are
 * reference counted: a function that returns one hands the caller a reference to release, and
 * Below uses up the parent it is given. Loading reads through an opened TimbreFile, while saving
 * uses it only for its path.
 */
#include "TyndalTimbreLibrary.h"

#include "PathTools.h"
#include "platform/Platform.h"

#include <cerrno>
#include <memory>
#include <mutex>
#include <sys/stat.h>

namespace Tyndal {

namespace {

std::mutex gFolderMutex;
TimbreFile* gDataFolder = nullptr;

bool IsFolder(const std::string& p)
{
    struct stat s {};
    return !p.empty() && ::stat(p.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

bool IsFile(const std::string& p)
{
    struct stat s {};
    return !p.empty() && ::stat(p.c_str(), &s) == 0 && S_ISREG(s.st_mode);
}

// Creates every missing folder of a path below an existing one.
bool MakeFolders(const std::string& path)
{
    if (IsFolder(path))
        return true;
    // Recurses to the parent first, since mkdir makes one level only. The recursion ends at a
    // folder that exists, at a path without a slash, or just below the root.
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash)))
        return false;
    // EEXIST counts as success because another thread or process may have made the folder since
    // the check above.
    return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

bool InRange(int i)
{
    return i >= 0 && i < kLibraryChoices;
}

// A folder below `parent` named prefix + (index + 1); releases the parent.
TimbreFile* Below(TimbreFile* parent, const char* prefix, int index, bool create)
{
    // Passing null through lets the folder functions nest their calls without a check at each
    // level.
    if (parent == nullptr)
        return nullptr;
    const std::string path = parent->Child(prefix + std::to_string(index + 1));
    parent->Release();
    if (path.empty())
        return nullptr;
    auto* folder = new TimbreFile(path, true);
    // Without `create` the folder is returned even if it is not on disk, so the caller has to ask
    // Exists or try to open.
    if (create && !folder->Exists() && folder->CreateFolder() != 0) {
        folder->Release();
        return nullptr;
    }
    return folder;
}

} // namespace

std::string EngineDataFolder()
{
    const std::string root = Norvane::Platform::ProgramDataFolder();
    return root.empty() ? std::string() : root + "/Norvane/Tyndal";
}

// The cache holds one reference of its own and each caller gets another. A failure is not cached,
// so the next call tries to make the folders again.
TimbreFile* TimbreFile::DataFolder()
{
    std::lock_guard<std::mutex> lock(gFolderMutex);
    if (gDataFolder == nullptr) {
        const std::string path = EngineDataFolder();
        if (path.empty() || !MakeFolders(path))
            return nullptr;
        gDataFolder = new TimbreFile(path, true);
    }
    gDataFolder->Retain();
    return gDataFolder;
}

void TimbreFile::DropFolderCache()
{
    TimbreFile* f = nullptr;
    {
        // The pointer is detached under the lock and released outside it. Callers that still hold
        // a reference keep a usable object, and the next DataFolder call makes a new one.
        std::lock_guard<std::mutex> lock(gFolderMutex);
        f = gDataFolder;
        gDataFolder = nullptr;
    }
    if (f != nullptr)
        f->Release();
}

// Only joins the strings and does not look at the disk; an empty result means this is not a folder
// or has no path.
std::string TimbreFile::Child(const std::string& name) const
{
    if (!mFolder || mPath.empty())
        return std::string();
    return mPath + "/" + name;
}

// Returns 0 or an error number. Makes the last level only, so the parent must exist.
int TimbreFile::CreateFolder()
{
    if (mPath.empty() || !mFolder)
        return 22;
    return ::mkdir(mPath.c_str(), 0755) == 0 ? 0 : errno;
}

bool TimbreFile::Exists() const
{
    if (mPath.empty())
        return false;
    // A file that is open counts as present without asking the disk.
    if (mOpenMode != 0)
        return true;
    return mFolder ? IsFolder(mPath) : IsFile(mPath);
}

// Mode 1 reads and mode 2 writes, emptying the file at once. Opening again in the same mode only
// raises the count and leaves the stream position alone. Changing mode closes the current stream
// whatever the count, and if the new open fails the object is left closed.
int TimbreFile::Open(int mode)
{
    if (mode != 1 && mode != 2)
        return -1;
    if (mOpenMode == mode) {
        ++mOpenCount;
        return 0;
    }
    mInput.close();
    mOutput.close();
    mOpenMode = mOpenCount = 0;
    if (mode == 1) {
        mInput.clear();
        mInput.open(mPath, std::ios::binary);
        if (!mInput.is_open())
            return -1;
    } else {
        mOutput.clear();
        mOutput.open(mPath, std::ios::binary | std::ios::trunc);
        if (!mOutput.is_open())
            return -1;
    }
    mOpenMode = mode;
    mOpenCount = 1;
    return 0;
}

int TimbreFile::Close()
{
    // Only the Close that matches the first Open really closes the streams.
    if (mOpenCount > 1) {
        --mOpenCount;
        return 0;
    }
    mInput.close();
    mOutput.close();
    mOpenMode = mOpenCount = 0;
    return 0;
}

void TimbreFile::Flush()
{
    if (mOutput.is_open())
        mOutput.flush();
}

int TimbreFile::Write(const std::string& text)
{
    if (!mOutput.is_open())
        return -1;
    // The stream is binary, so the CR is added here by hand. The text must come with bare LF, as
    // an existing CR+LF would end up with two CRs.
    for (char c : text) {
        if (c == '\n')
            mOutput.put('\r');
        mOutput.put(c);
    }
    return mOutput.good() ? 0 : -1;
}

TimbreFile* UniverseFolder(int u, bool create)
{
    if (!InRange(u))
        return nullptr;
    TimbreFile* data = TimbreFile::DataFolder();
    if (data == nullptr)
        return nullptr;
    const std::string timbres = data->Child("Timbres");
    data->Release();
    auto* folder = new TimbreFile(timbres, true);
    if (create && !folder->Exists() && folder->CreateFolder() != 0) {
        folder->Release();
        return nullptr;
    }
    return Below(folder, "Universe", u, create);
}

TimbreFile* DomainFolder(int u, int d, bool create)
{
    // The index is checked before the parent is asked for. As each level does the same, an index
    // out of range at any level returns null before a folder is made.
    return InRange(d) ? Below(UniverseFolder(u, create), "Domain", d, create) : nullptr;
}

TimbreFile* LibraryFolder(int u, int d, int l, bool create)
{
    return InRange(l) ? Below(DomainFolder(u, d, create), "Library", l, create) : nullptr;
}

TimbreFile* BankFolder(int u, int d, int l, int b, bool create)
{
    return InRange(b) ? Below(LibraryFolder(u, d, l, create), "Bank", b, create) : nullptr;
}

// Indices start at 0 and names at 1: 0, 1, 2, 3, 4 lead to
// Timbres/Universe1/Domain2/Library3/Bank4/Entry5.txt. `create` makes the folders but not the
// file.
TimbreFile* EntryFile(int u, int d, int l, int b, int e, bool create)
{
    if (!InRange(e))
        return nullptr;
    TimbreFile* bank = BankFolder(u, d, l, b, create);
    if (bank == nullptr)
        return nullptr;
    const std::string path = bank->Child("Entry" + std::to_string(e + 1) + ".txt");
    bank->Release();
    return path.empty() ? nullptr : new TimbreFile(path, false);
}

bool LoadEntry(TyndalTimbre& timbre, int u, int d, int l, int b, int e, uint32_t mask, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error != nullptr)
            *error = why;
        return false;
    };
    TimbreFile* file = EntryFile(u, d, l, b, e, false);
    if (file == nullptr)
        return fail("no such entry");
    struct stat s {};
    if (!file->Exists() || ::stat(file->path().c_str(), &s) != 0) {
        file->Release();
        return fail("no such entry");
    }
    // The size is checked before the file is opened, so an oversized file is never parsed.
    if (s.st_size > kEntryFileLimit) {
        file->Release();
        return fail("entry file too large");
    }
    if (file->Open(1) != 0) {
        file->Release();
        return fail("entry file cannot be read");
    }
    TyndalTextResult result;
    ReadTimbreText(timbre, mask, file->input(), &result);
    file->Close();
    file->Release();
    // Text that parses without error but is not complete is refused as well.
    if (!result.ok || !result.complete)
        return fail(std::string("entry refused: ") + result.error);
    return true;
}

bool SaveEntry(const TyndalTimbre& timbre, int u, int d, int l, int b, int e, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error != nullptr)
            *error = why;
        return false;
    };
    TimbreFile* file = EntryFile(u, d, l, b, e, true);
    if (file == nullptr)
        return fail("the entry's folder cannot be made");
    // The first call, without a buffer, only measures; the second fills a buffer of exactly that
    // size. If the second call fails, nothing is written to disk.
    int32_t size = 0;
    WriteTimbreText(timbre, &size, nullptr, nullptr);
    std::string text(static_cast<size_t>(size), '\0');
    if (!WriteTimbreText(timbre, &size, text.data(), nullptr)) {
        file->Release();
        return fail("the timbre text changed while it was written");
    }
    // Entry files keep CR+LF line ends on every platform.
    std::string bytes;
    // The extra sixteenth is room for the added CRs, 1600 characters reserving 1700. It is only a
    // hint, and the string grows if there are more lines.
    bytes.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            bytes += '\r';
        bytes += c;
    }
    std::string why;
    const bool ok = WriteFileReplacing(file->path(), bytes, why);
    file->Release();
    return ok ? true : fail(why);
}

} // namespace Tyndal
