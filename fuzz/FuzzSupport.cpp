/*
 * Gives a fuzzing process its own folder, named by its process id, and steers the product into it.
 * ScratchFolder makes the folder on first use and books its removal at exit; the input files, the
 * environment set by Prepare and the links of LinkBundle all build on that path. Prepare does its
 * work once, so a target can call it on every input.
 */
#include "FuzzSupport.h"

#include "CLog.h"
#include "Resources.h"

#include <boost/filesystem.hpp>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace Norvane::Fuzz {

namespace {

class StderrOutput : public CLog::Output {
  public:
    void Write(const std::string& line) override { std::fputs(line.c_str(), stderr); }
};

void RemoveScratch()
{
    boost::system::error_code error;
    // The error code overload keeps a failed removal from throwing out of an exit handler, which
    // would end the process in std::terminate.
    boost::filesystem::remove_all(ScratchFolder(), error);
}

} // namespace

const std::string& ScratchFolder()
{
    // Never destroyed: the removal at exit still needs it.
    static const std::string* const folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset. With TMPDIR=/var/tmp and process 42 the result is
        // /var/tmp/polyvault-fuzz-42/.
        auto* path = new std::string(std::string(tmp && *tmp ? tmp : "/tmp") + "/polyvault-fuzz-" +
                                     std::to_string(getpid()) + "/");
        boost::filesystem::create_directories(*path);
        std::atexit(RemoveScratch);
        return path;
    }();
    return *folder;
}

std::string WriteInput(const std::string& name, const uint8_t* data, size_t size)
{
    const std::string path = ScratchFolder() + name;
    // Makes no folders: a name like "presets/x" needs "presets" to exist already.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

void Prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const std::string root = ScratchFolder() + "programdata";
    boost::filesystem::create_directories(root);
    // Both variables are set before the logger starts, so what it looks up through them is already
    // in the scratch folder.
    setenv("POLYVAULT_PROGRAMDATA", root.c_str(), 1);
    setenv("HOME", ScratchFolder().c_str(), 1);
    // Held for the whole run, like a host holds the plug-in's logger.
    CLog::InitFromConfFile();
    if (std::getenv("POLYVAULT_FUZZ_LOG")) {
        // Static because the logger is given its address, which must stay valid after this call.
        static StderrOutput output;
        CLog::GetInstance().SetOutput(&output);
    }
}

std::string ShippedResources()
{
    return std::string(PV_SOURCE_DIR) + "/data/resources/";
}

std::string LinkBundle(const std::string& bundleBinaryDir)
{
    namespace fs = boost::filesystem;
    const fs::path folder = fs::path(ScratchFolder()) / "bundle" / "resources";
    fs::create_directories(folder);
    // The links store these paths as given, so the bundle folder must be absolute. An existing
    // link makes create_symlink throw, which limits this function to one call per process.
    for (const fs::directory_entry& entry : fs::directory_iterator(bundleBinaryDir))
        fs::create_symlink(entry.path(), folder / entry.path().filename());
    const std::string program = fs::read_symlink("/proc/self/exe").filename().string();
    fs::create_symlink(fs::path(bundleBinaryDir) / "polyvault2_vst3.xml", folder / (program + ".xml"));
    const std::string path = folder.string() + "/";
    Resources::GetInstance().SetResourcesFolder(path);
    return path;
}

void KeepLibrariesMapped(const std::string& bundleBinaryDir, const std::string& pluginModule)
{
    namespace fs = boost::filesystem;
    for (fs::recursive_directory_iterator it(bundleBinaryDir), end; it != end; ++it) {
        const fs::path& path = it->path();
        // The link test is separate because is_regular_file follows links. A versioned name such
        // as libx.so.1 has the extension ".1" and is skipped.
        if (path.extension() != ".so" || path.filename() == pluginModule || fs::is_symlink(path) ||
            !fs::is_regular_file(path))
            continue;
        // The handle is never closed; a library that does not load on its own
        // is left to the product, which reports it.
        if (!dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE))
            std::fprintf(stderr, "fuzz: %s stays unloaded until the product loads it: %s\n", path.c_str(), dlerror());
    }
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void Write(const std::string& path, const std::string& text)
{
    boost::filesystem::create_directories(boost::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

} // namespace Norvane::Fuzz
