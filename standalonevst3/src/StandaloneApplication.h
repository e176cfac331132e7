#pragma once
// The standalone program's application object: it prepares the resource
// folders and the logger, logs a report of the system, creates the host core
// with the command line, and tears both down when the message loop ends.
// Message thread.
#include "CLog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace Norvane::Standalone {

class Vst3Host;

class StandaloneVST3Application : public juce::JUCEApplication {
  public:
    static constexpr const char* kName = "Polyvault 3";
    static constexpr const char* kVersion = "3.2.0.1509";

    StandaloneVST3Application() = default;
    ~StandaloneVST3Application() override;

    const juce::String getApplicationName() override { return kName; }
    const juce::String getApplicationVersion() override { return kVersion; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted(const juce::String&) override {}

    Vst3Host* GetHost() const { return mHost; }

    // The development data folder R: two levels above the program's folder,
    // from the program's path as the file system spells it.
    static std::string DevelopmentRoot(const std::string& programPath);
    // The labelled lines of the system report, with a closing blank line.
    static std::string GetSystemReport();

  private:
    // The program's log records go to its standard error as well.
    class ErrorStreamOutput : public CLog::Output {
      public:
        void Write(const std::string& line) override;
    };

    Vst3Host* mHost = nullptr;
    ErrorStreamOutput mErrorStream;
};

} // namespace Norvane::Standalone
