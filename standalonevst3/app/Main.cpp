// The standalone program's entry point. "--help" is answered before the
// interface framework starts, so it needs no display.
#include "HostCommandLine.h"
#include "StandaloneApplication.h"

#include <cstdio>
#include <string>

JUCE_CREATE_APPLICATION_DEFINE(Norvane::Standalone::StandaloneVST3Application)

int main(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i)
        if (Norvane::Standalone::AsksForHelp(argv[i])) {
            const std::string program = argv[0] ? argv[0] : "Polyvault3";
            std::fputs(Norvane::Standalone::HostUsage(program.substr(program.find_last_of('/') + 1)).c_str(), stdout);
            return 0;
        }
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
}
