#include "CException.h"

namespace Norvane {

CException::CException(const std::string& message, const char* where, int line)
    : mText(message + "(" + (where ? where : "") + "::Line " + std::to_string(line) + ")")
{
}

} // namespace Norvane
