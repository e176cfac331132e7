// Cost of writing the playlist file from the database: 128 playlists, each
// with its 128 positions filled, set against the database reads that any
// writer of the file needs and against writing the same bytes to a file.
#include "PresetBrowser/Database.h"
#include "PresetBrowser/DatabaseSchema.h"
#include "PresetBrowser/PlaylistFile.h"
#include "PresetBrowser/PlaylistStore.h"

#include "BenchSummary.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

using namespace Norvane::JuceNorvaneLib;

namespace {

// Together these give 128 x 128 = 16384 entries. The same constants fill the database and appear
// in the printed heading, so changing one keeps the two in step.
constexpr int kPlaylists = 128;
constexpr int kPositions = 128;

// Owns a temporary folder, the database in it and the store built on that database. The
// constructor leaves a committed, filled library and a configured playlist file path.
struct PlaylistLibrary {
    std::filesystem::path mFolder;
    std::unique_ptr<Database> mDatabase;
    std::unique_ptr<PlaylistStore> mStore;
    std::string mFile;

    // The process id in the folder name keeps two runs at the same time out of each other's files.
    PlaylistLibrary()
        : mFolder(std::filesystem::temp_directory_path() / ("pv_playlist_bench_" + std::to_string(::getpid())))
    {
        const std::filesystem::path presets = mFolder / "presets";
        std::filesystem::create_directories(presets);
        std::filesystem::create_directories(mFolder / "User");
        mDatabase = std::make_unique<Database>((presets / "db.db3").string());
        ApplySchema(*mDatabase, {}, nullptr, nullptr);
        mStore = std::make_unique<PlaylistStore>(*mDatabase, 1);
        // One transaction spans all the inserts, so the fill is committed once at the end instead
        // of statement by statement.
        Transaction transaction(*mDatabase);
        for (int playlist = 0; playlist < kPlaylists; ++playlist) {
            mStore->AddOrRenamePlaylist("Playlist " + std::to_string(playlist + 1), playlist);
            for (int position = 0; position < kPositions; ++position) {
                // Both indices go into the name, so no name or path repeats: playlist 3, position
                // 7 gives "Preset 3-7". No preset file is created here; the path is just a key.
                const std::string name = "Preset " + std::to_string(playlist) + "-" + std::to_string(position);
                const std::string path = (presets / "Polyvault 3" / "User" / "Set" / name).string();
                mDatabase->ExecuteBound("INSERT INTO Preset_Id (name, type, instrument_key, sound_designer, pack, "
                                        "file_path, time_last_save) VALUES (?, 1, 1, 1, 1, ?, '0')",
                                        {name, path});
                // Names the preset by the path of the row just inserted, so the insert comes
                // first.
                mStore->SetPlaylistEntry(path, playlist, position);
            }
        }
        transaction.Commit();
        mFile = (mFolder / "User" / PlaylistFile::kFileName).string();
        // The paths are static state of PlaylistFile, which is why SaveToFile needs just the store
        // as its argument.
        PlaylistFile::SetPlaylistPaths(mFile, presets.string());
    }
    // Clears the static paths, then drops the store before the database it refers to, and the
    // database before its folder is deleted.
    ~PlaylistLibrary()
    {
        PlaylistFile::SetPlaylistPaths("", "");
        mStore.reset();
        mDatabase.reset();
        // With an error code a failed removal is ignored; an exception leaving the destructor
        // would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }
};

// Returns the pointer itself by reference, so that main can empty it.
std::unique_ptr<PlaylistLibrary>& LibraryHolder()
{
    static std::unique_ptr<PlaylistLibrary> library;
    return library;
}

PlaylistLibrary& Library()
{
    // Built on first use. The benchmarks call this ahead of their timed loops, so filling the
    // library is not measured.
    if (!LibraryHolder())
        LibraryHolder() = std::make_unique<PlaylistLibrary>();
    return *LibraryHolder();
}

// Reference: the playlists and their positions, read as the file needs them.
void BM_PlaylistReads(benchmark::State& state)
{
    PlaylistStore& store = *Library().mStore;
    for (auto _ : state) {
        size_t filled = 0;
        for (const PlaylistItem& playlist : store.GetPlaylists())
            for (const PlaylistEntry& entry : store.GetPlaylistEntries(playlist.mIdx))
                filled += entry.mText.empty() ? 0 : 1;
        // Keeps the count observable, so the compiler cannot drop the work that produces it.
        benchmark::DoNotOptimize(filled);
    }
}
BENCHMARK(BM_PlaylistReads)->Unit(benchmark::kMillisecond);

// Reference: the file's bytes written beside it and renamed over it.
void BM_WriteSameBytes(benchmark::State& state)
{
    PlaylistLibrary& library = Library();
    // Writes the file once, untimed, so that there are bytes to read back.
    PlaylistFile::SaveToFile(*library.mStore);
    std::ifstream in(library.mFile, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string temporary = library.mFile + ".ref";
    for (auto _ : state) {
        {
            // The inner scope closes the stream, and so flushes it, before the rename.
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out << text;
        }
        std::filesystem::rename(temporary, library.mFile);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_WriteSameBytes)->Unit(benchmark::kMillisecond);

void BM_SaveToFile(benchmark::State& state)
{
    PlaylistStore& store = *Library().mStore;
    for (auto _ : state)
        if (!PlaylistFile::SaveToFile(store))
            state.SkipWithError("the playlist file was not written");
}
BENCHMARK(BM_SaveToFile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const int result = benchsummary::Main(argc, argv, 5, [](const benchsummary::MedianReporter& report) {
        std::printf("Ratios (time per call), %d playlists of %d filled positions:\n", kPlaylists, kPositions);
        report.PrintRatio("BM_SaveToFile", "BM_PlaylistReads");
        report.PrintRatio("BM_SaveToFile", "BM_WriteSameBytes");
        for (const char* name : {"BM_SaveToFile", "BM_PlaylistReads", "BM_WriteSameBytes"})
            report.PrintMilliseconds(name);
    });
    // Destroys the library while main still runs, rather than during the destruction of statics,
    // so the database closes and the folder goes first.
    LibraryHolder().reset();
    return result;
}
