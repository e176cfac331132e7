/*
 * Splits the command line into tokens, turns the known options into an option record and builds
 * the help text. ParseHostOptions tokenises the text and walks the tokens once; an option with a
 * value also uses up the token after it. Odd input is not an error: a missing value becomes 0 or
 * empty text, and unknown tokens are collected.
 */
#include "HostCommandLine.h"

#include "CLog.h"

#include <cctype>
#include <climits>

namespace Norvane::Standalone {

const std::string kOptionDeadLine = "--dead-line";
const std::string kOptionValgrindTest = "--valgrind-test";
const std::string kOptionPluginPath = "--plugin-path";
const std::string kOptionHelp = "--help";

// The last token is added after the loop, so a trailing space yields an empty one: "a " gives "a"
// and "". An unclosed quote makes the rest of the line one token.
std::vector<std::string> TokeniseCommandLine(const std::string& commandLine)
{
    std::vector<std::string> tokens;
    if (commandLine.empty())
        return tokens;
    std::string current;
    bool quoted = false;
    for (const char c : commandLine) {
        if (c == '"')
            quoted = !quoted;
        if (c == ' ' && !quoted) {
            tokens.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    tokens.push_back(current);
    return tokens;
}

int LeadingInteger(const std::string& text)
{
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    long long value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        value = value * 10 + (text[at] - '0');
        // Capped at each digit so that a long number cannot overflow the multiplication. The cap
        // is one above INT_MAX so that -2147483648 still comes out exactly.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

void ParseHostOptions(const std::string& commandLine, HostOptions& options)
{
    const std::vector<std::string> tokens = TokeniseCommandLine(commandLine);
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        // Empty after the last token, so a final --dead-line sets 0. The next token is taken as
        // the value whatever it holds, even when it is itself an option.
        const std::string next = i + 1 < tokens.size() ? tokens[i + 1] : std::string();
        if (token == kOptionDeadLine) {
            options.mDeadLine = LeadingInteger(next);
            NV_LOG_LOC("init", kLogDebug, "HOST --dead-line option with: ", options.mDeadLine);
            ++i;
        } else if (token == kOptionPluginPath) {
            options.mPluginPath = next;
            options.mHasPluginPath = true;
            NV_LOG_LOC("init", kLogDebug, "HOST --plugin-path option with: ", next);
            ++i;
        } else if (token == kOptionValgrindTest) {
            options.mValgrindTest = true;
            NV_LOG_LOC("init", kLogDebug, "HOST --valgrind-test");
        } else if (!token.empty()) {
            options.mIgnored.push_back(token);
            NV_LOG_LOC("init", kLogWarning, "HOST unknown option ignored: ", token);
        }
    }
}

// ParseHostOptions files the help option under mIgnored, so a caller has to ask here to honour it.
bool AsksForHelp(const std::string& argument)
{
    return argument == kOptionHelp || argument == "-h";
}

std::string HostUsage(const std::string& program)
{
    struct Option {
        std::string mName;
        const char* mText;
    };
    const Option options[] = {
        {kOptionPluginPath + " <path>", "the plug-in library to load instead of \"Polyvault 3.vst3\" found with\n"
                                        "                         the program's resources"},
        {kOptionDeadLine + " <seconds>", "quit after that many seconds"},
        {kOptionValgrindTest, "start and quit at once, writing no state (memory checks)"},
        {kOptionHelp + ", -h", "print these options and quit"},
    };
    std::string usage = "Usage: " + program +
                        " [options]\n"
                        "Plays the Polyvault 3 plug-in on the computer's audio and MIDI devices.\n\nOptions:\n";
    // Names are padded to 23 characters: the path entry has 20 and gets 3 spaces. The indent
    // inside that entry's text has to follow this width.
    for (const Option& option : options)
        usage += "  " + option.mName + std::string(option.mName.size() < 23 ? 23 - option.mName.size() : 1, ' ') +
                 option.mText + "\n";
    return usage;
}

} // namespace Norvane::Standalone
