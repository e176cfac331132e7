// Writes the factory bank's eight entries below a folder, as the engine's
// library files keep them (CR+LF line ends):
//   tyndal_bank_tool <folder>   ->  <folder>/Timbres/Universe1/.../Bank1/Entry1..8.txt
#include "TyndalFactoryBank.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    // Exit code 2 reports a wrong call, and 1 an entry that could not be made or written. Entries
    // written before a failure stay on disk.
    if (argc != 2) {
        std::fprintf(stderr, "usage: tyndal_bank_tool <folder>\n");
        return 2;
    }
    namespace fs = std::filesystem;
    for (int n = 1; n <= Tyndal::kFactoryEntries; ++n) {
        const std::string text = Tyndal::FactoryEntryText(n);
        if (text.empty()) {
            std::fprintf(stderr, "tyndal_bank_tool: entry %d gave no text\n", n);
            return 1;
        }
        const fs::path path = fs::path(argv[1]) / Tyndal::FactoryEntryPath(n);
        std::error_code ec;
        // The error code keeps this call from throwing; a folder that could not be made shows up
        // below, when the file does not open.
        fs::create_directories(path.parent_path(), ec);
        std::string crlf;
        for (char c : text) {
            // Turns "a\nb" from three characters into four.
            if (c == '\n')
                crlf += '\r';
            crlf += c;
        }
        // Binary mode keeps the stream from translating line ends a second time.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << crlf;
        if (!out.good()) {
            std::fprintf(stderr, "tyndal_bank_tool: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
