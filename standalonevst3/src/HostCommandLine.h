#pragma once
// The standalone program's command line: tokens split at every space (spaces
// between double quotes do not split and the quotes stay in the token; two
// spaces in a row give an empty token) and the three options, compared
// exactly. Any other token is ignored and reported; a repeated option
// overrides. "--help" (or "-h") prints the options instead of starting.
#include <string>
#include <vector>

namespace Norvane::Standalone {

extern const std::string kOptionDeadLine;     // "--dead-line" <seconds>
extern const std::string kOptionValgrindTest; // "--valgrind-test"
extern const std::string kOptionPluginPath;   // "--plugin-path" <path>
extern const std::string kOptionHelp;         // "--help", also "-h"

struct HostOptions {
    int mDeadLine = 0;
    bool mValgrindTest = false;
    bool mHasPluginPath = false;
    std::string mPluginPath;
    // The tokens that are no option nor an option's value (empty ones left out), in order.
    std::vector<std::string> mIgnored;
};

std::vector<std::string> TokeniseCommandLine(const std::string& commandLine);
// A decimal integer from the start of the text (optional sign, leading
// digits); 0 without digits. Values beyond the int range are clamped.
int LeadingInteger(const std::string& text);
// Reads the options into the given record (which keeps what no option sets)
// and logs each option found.
void ParseHostOptions(const std::string& commandLine, HostOptions& options);

// The argument asks for the options' list.
bool AsksForHelp(const std::string& argument);
// What "--help" prints: the program's use and each option.
std::string HostUsage(const std::string& program);

} // namespace Norvane::Standalone
