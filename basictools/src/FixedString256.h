#pragma once
// A 256-byte text that can live inside plain records crossing library boundaries.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace Norvane {

struct FixedString256 {
    char mText[256];
    uint64_t mLength;

    void Assign(const std::string& source)
    {
        std::memset(mText, 0, sizeof(mText));
        mLength = 0;
        if (source.empty())
            return;
        const int printed = std::snprintf(mText, sizeof(mText), "%s", source.c_str());
        if (printed < 0) {
            std::memset(mText, 0, sizeof(mText));
            return;
        }
        mLength = std::strlen(mText);
    }

    std::string ToString() const { return std::string(mText, static_cast<size_t>(mLength > 255 ? 255 : mLength)); }
};
static_assert(sizeof(FixedString256) == 264, "FixedString256 layout");

// Conversions between a normalised value (0 to 1) and an index or integer range.
int NormalizedToIndex(float x, int n);
float IndexToNormalized(int i, int n);
int NormalizedToRange(float x, int low, int high);

} // namespace Norvane
