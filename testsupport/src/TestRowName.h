#pragma once
// A text as a test row's name: every character but letters and digits
// becomes '_' ("Brisant Zorv2" + "_" + "Init" gives "Brisant_Zorv2_Init").
#include <cctype>
#include <string>

namespace Norvane::Test {

inline std::string TestRowName(std::string text)
{
    for (char& c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return text;
}

} // namespace Norvane::Test
