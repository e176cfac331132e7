// Turns parameter values in their own units into the positions a patch
// description stores. Reads lines "<parameter name> = <value>" (stepped
// parameters by option index) and writes "Quillon_<name> = <position>".
// Usage: quillon_patch_positions < values.txt
#include "PianoContent.h"
#include "Quillon2KelmParamMapper.h"
#include "QuillonParameterDescriptors.h"

#include <cstdio>
#include <iostream>
#include <string>

int main()
{
    using namespace Norvane::Quillon;
    ParameterDescriptors_Quillon table;
    table.Fill();
    Quillon2KelmParamMapper store(&table, nullptr);
    std::string line;
    int status = 0;
    while (std::getline(std::cin, line)) {
        const size_t eq = line.find(" = ");
        if (line.empty() || line[0] == '#' || eq == std::string::npos) {
            std::cout << line << "\n";
            continue;
        }
        const std::string name = line.substr(0, eq);
        const float value = std::stof(line.substr(eq + 3));
        uint32_t id = 0;
        while (id < kParameterCount && table.Descriptor(id).mName != name)
            ++id;
        if (id == kParameterCount) {
            std::cerr << "unknown parameter: " << name << "\n";
            status = 1;
            continue;
        }
        char text[32];
        std::snprintf(text, sizeof(text), "%.7g", static_cast<double>(store.PositionOfValue(id, value)));
        std::cout << Norvane::PianoContent::VstName("Quillon", name) << " = " << text << "\n";
    }
    return status;
}
