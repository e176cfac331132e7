#pragma once
// Puts a locale whose decimal separator is a comma in force for the process,
// so tests can check that texts do not follow the process locale: the
// system's German locale, or one compiled into the folder for the test.
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace Norvane::Test {

inline bool UseCommaLocale(const std::filesystem::path& folder)
{
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
        if (std::setlocale(LC_ALL, name))
            return true;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::filesystem::path compiled = folder / "de_DE.UTF-8";
    if (!std::filesystem::exists(compiled / "LC_NUMERIC")) {
        const std::string command = "localedef -i de_DE -f UTF-8 '" + compiled.string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0 && !std::filesystem::exists(compiled / "LC_NUMERIC"))
            return false;
    }
    setenv("LOCPATH", folder.c_str(), 1);
    return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

} // namespace Norvane::Test
