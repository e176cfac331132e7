/*
 * Turns a false condition into an assertion record and, unless the threshold of the "internal"
 * category is at the assertion level, into a std::logic_error that carries the expression text. A
 * true condition returns before the log is touched, so a passing check costs one test.
 */
#include "Midi/MidiModelCheck.h"

#include "CLog.h"

#include <stdexcept>

namespace Norvane::JuceNorvaneLib {

namespace {
constexpr const char* kCategory = "internal";
}

bool CheckMidiModel(bool condition, const char* expression, const char* message, const char* file, int line,
                    const char* function)
{
    if (condition)
        return true;
    CLog& log = CLog::GetInstance();
    if (log.IsLogged(kCategory, kLogError)) {
        log.LogAccepted(kCategory, kLogError, "assert fail  => ", expression, "\n",
                        "at file : ", LogTools::SourceFileName(file), " +", line, "\n", LogTools::SourceFileName(file),
                        ":", line, " [ ", LogTools::QualifiedFunctionName(function), " ] ", message);
    }
    // A threshold at the assertion level admits nothing below it.
    if (log.IsLogged(kCategory, kLogExcept))
        throw std::logic_error(expression);
    return false;
}

} // namespace Norvane::JuceNorvaneLib
