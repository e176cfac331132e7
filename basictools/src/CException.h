#pragma once
#include <exception>
#include <string>

namespace Norvane {

// The exception type of the product's own code. Its text names where it was
// raised: message + "(" + where + "::Line " + line + ")".
class CException : public std::exception {
public:
    CException(const std::string& message, const char* where, int line);
    ~CException() override = default;
    const char* what() const noexcept override { return mText.c_str(); }

private:
    std::string mText;
};

} // namespace Norvane

// Throws a CException located at the current source file and line.
#define NV_THROW(message) throw ::Norvane::CException((message), __FILE__, __LINE__)
