/*
 * Starts and stops the standalone program around JUCE's message loop. initialise() gives the
 * logger an output, finds the resource folders, applies the log configuration and only then
 * creates the host and runs the command line. shutdown() goes the other way: the host ends first,
 * while logging still works, and the logger lets go of this object last. The logger and the
 * resources are process-wide singletons, so what is set on them here affects the whole program.
 */
#include "StandaloneApplication.h"

#include "Vst3Host.h"

#include "CLog.h"
#include "DeclarativeUI/WindowSystem.h"
#include "PathTools.h"
#include "Resources.h"

#include <cstdio>

#include <boost/filesystem/operations.hpp>

namespace Norvane::Standalone {

// mHost is a plain pointer and is not freed here; shutdown() gives it up.
StandaloneVST3Application::~StandaloneVST3Application() = default;

void StandaloneVST3Application::ErrorStreamOutput::Write(const std::string& line)
{
    std::fputs(line.c_str(), stderr);
    // Adds a line end only where one is missing, so each record ends its line; an empty record
    // becomes a blank line.
    if (line.empty() || line.back() != '\n')
        std::fputc('\n', stderr);
    std::fflush(stderr);
}

std::string StandaloneVST3Application::DevelopmentRoot(const std::string& programPath)
{
    // The first step drops the program's name, the next two climb two folders:
    // /work/R/build/bin/prog leads to /work/R.
    return ParentFolder(ParentFolder(ParentFolder(programPath)));
}

std::string StandaloneVST3Application::GetSystemReport()
{
    using juce::SystemStats;
    auto yesNo = [](bool flag) { return flag ? "yes" : "no"; };
    auto path = [](juce::File::SpecialLocationType type) {
        return juce::File::getSpecialLocation(type).getFullPathName().toStdString();
    };
    std::string report;
    auto line = [&report](const std::string& label, const std::string& value) { report += label + value + "\n"; };
    line("Time and date: ", juce::Time::getCurrentTime().toString(true, true).toStdString());
    line("Operating system: ", SystemStats::getOperatingSystemName().toStdString());
    line("CPU vendor: ", SystemStats::getCpuVendor().toStdString());
    line("CPU speed: ", std::to_string(SystemStats::getCpuSpeedInMegahertz()) + "MHz");
    line("Number of CPUs: ", std::to_string(SystemStats::getNumCpus()));
    line("CPU has MMX: ", yesNo(SystemStats::hasMMX()));
    line("CPU has SSE: ", yesNo(SystemStats::hasSSE()));
    line("CPU has SSE2: ", yesNo(SystemStats::hasSSE2()));
    line("CPU has 3DNOW: ", yesNo(SystemStats::has3DNow()));
    line("Memory size: ", std::to_string(SystemStats::getMemorySizeInMegabytes()) + "MB");
    line("Current executable file: ", path(juce::File::currentExecutableFile));
    line("Current application file: ", path(juce::File::currentApplicationFile));
    line("User home directory: ", path(juce::File::userHomeDirectory));
    line("User documents directory: ", path(juce::File::userDocumentsDirectory));
    line("User application data directory: ", path(juce::File::userApplicationDataDirectory));
    line("Common application data directory: ", path(juce::File::commonApplicationDataDirectory));
    line("Temp directory: ", path(juce::File::tempDirectory));
    report += "\n";
    return report;
}

void StandaloneVST3Application::initialise(const juce::String& commandLine)
{
    JuceNorvaneLib::DeclarativeUI::PrepareWindowSystem();
    // An output that is already set is kept; shutdown() makes the matching check before clearing
    // it.
    if (!CLog::GetInstance().GetOutput())
        CLog::GetInstance().SetOutput(&mErrorStream);
    Resources& resources = Resources::GetInstance();
    // The development data folders go in front of the search list.
    std::string program = GetDyLibFullPath();
    // The root is worked out by climbing folders, which needs an absolute path; otherwise the
    // kernel's link to the running executable is read. The error_code form yields an empty path on
    // failure instead of throwing.
    if (program.empty() || program.front() != '/') {
        boost::system::error_code ec;
        program = boost::filesystem::read_symlink("/proc/self/exe", ec).string();
    }
    const std::string root = DevelopmentRoot(program);
    resources.AddNewResourcesPath(root + "/data", Resources::PathPlacement::kFront);
    resources.AddNewResourcesPath(root + "/data/resources", Resources::PathPlacement::kFront);

    // The program's resources are the folder of its own log.conf (never one
    // of the working folder or the data folder); the configuration read is
    // that one or the one $POLYVAULT_LOG_CONF names.
    std::string folder;
    const bool shipped = resources.FindBundleFile("log.conf", folder, false);
    std::string confPath;
    if (CLog::FindConfFile(confPath))
        CLog::GetInstance().LoadConfFile(confPath, "");
    resources.SetResourcesFolder(shipped ? ParentFolder(folder + "log.conf") : std::string());
    CLog::InitFromConfFile();
    NV_LOG_LOC("description", kLogNotice, GetSystemReport());

    mHost = new Vst3Host();
    if (mHost->commandLineRun(commandLine.toStdString()) != 0) {
        // quit() only asks the message loop to end. mHost stays set, and JUCE still calls
        // shutdown(), which releases it.
        setApplicationReturnValue(1);
        quit();
    }
}

void StandaloneVST3Application::shutdown()
{
    if (mHost) {
        // The host is told to quit while this object still holds it; after release() the pointer
        // must not be used, so it is cleared.
        mHost->quit();
        mHost->release();
    }
    mHost = nullptr;
    // mErrorStream is a member of this object while the logger is a singleton, so a pointer left
    // there would dangle. An output set by someone else is not touched.
    if (CLog::GetInstance().GetOutput() == &mErrorStream)
        CLog::GetInstance().SetOutput(nullptr);
    CLog::ReleaseConfFile();
}

} // namespace Norvane::Standalone
