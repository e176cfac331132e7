#pragma once
// The texts at the head of a controller state's preset archive, read the way
// the hosts' tests look at what a plug-in saved. Plain C++, no framework.
#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

namespace PvHost {

// The first `count` texts of the archive's identifier: the header and the two
// class infos, then each text as its byte count, a blank and its bytes. Empty
// when the archive holds fewer.
inline std::vector<std::string> IdentifierTexts(const std::string& archive, size_t count)
{
    std::istringstream in(archive);
    std::string token;
    for (int i = 0; i < 7 && in >> token; ++i) {
    }
    std::vector<std::string> texts;
    while (texts.size() < count) {
        size_t length = 0;
        if (!(in >> length) || in.get() != ' ' || length > 4096)
            return {};
        std::string text(length, '\0');
        if (!in.read(text.data(), static_cast<std::streamsize>(length)))
            return {};
        texts.push_back(text);
    }
    return texts;
}

} // namespace PvHost
