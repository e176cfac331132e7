#pragma once
// The standalone program's command line: tokens split at every space (spaces
// between double quotes do not split and the quotes stay in the token; two
// spaces in a row give an empty token) and the three options, compared
// exactly. Any other token is ignored; a repeated option overrides.
#include <string>
#include <vector>

namespace Norvane::Standalone {

extern const std::string kOptionDeadLine;     // "--dead-line" <seconds>
extern const std::string kOptionValgrindTest; // "--valgrind-test"
extern const std::string kOptionPluginPath;   // "--plugin-path" <path>

struct HostOptions {
    int mDeadLine = 0;
    bool mValgrindTest = false;
    bool mHasPluginPath = false;
    std::string mPluginPath;
};

std::vector<std::string> TokeniseCommandLine(const std::string& commandLine);
// A decimal integer from the start of the text (optional sign, leading
// digits); 0 without digits. Values beyond the int range are clamped.
int LeadingInteger(const std::string& text);
// Reads the options into the given record (which keeps what no option sets)
// and logs each option found.
void ParseHostOptions(const std::string& commandLine, HostOptions& options);

} // namespace Norvane::Standalone
