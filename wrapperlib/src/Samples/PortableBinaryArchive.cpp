#include "Samples/PortableBinaryArchive.h"

#include <cstring>

namespace Norvane::WrapperLib {

namespace {
const char kSignature[] = "serialization::archive";
constexpr size_t kSignatureLength = sizeof(kSignature) - 1;
constexpr uint8_t kFlagBigEndian = 0x40;
constexpr uint8_t kFlagLittleEndian = 0x80;
} // namespace

PortableBinaryOArchive::PortableBinaryOArchive()
{
    WriteText(kSignature);
    WriteUnsigned(kLibraryVersion);
    mBytes.push_back('\0'); // flags: little-endian
}

void PortableBinaryOArchive::WriteUnsigned(uint64_t value)
{
    if (value == 0) {
        mBytes.push_back('\0');
        return;
    }
    uint8_t digits[8];
    int n = 0;
    while (value != 0) {
        digits[n++] = static_cast<uint8_t>(value & 0xFF);
        value >>= 8;
    }
    mBytes.push_back(static_cast<char>(n));
    mBytes.append(reinterpret_cast<const char*>(digits), static_cast<size_t>(n));
}

void PortableBinaryOArchive::WriteInteger(int64_t value)
{
    if (value >= 0) {
        WriteUnsigned(static_cast<uint64_t>(value));
        return;
    }
    uint64_t magnitude = 0 - static_cast<uint64_t>(value);
    uint8_t digits[8];
    int n = 0;
    while (magnitude != 0) {
        digits[n++] = static_cast<uint8_t>(magnitude & 0xFF);
        magnitude >>= 8;
    }
    mBytes.push_back(static_cast<char>(-n));
    mBytes.append(reinterpret_cast<const char*>(digits), static_cast<size_t>(n));
}

void PortableBinaryOArchive::WriteText(const std::string& text)
{
    WriteUnsigned(text.size());
    mBytes.append(text);
}

void PortableBinaryOArchive::WriteRaw(const void* bytes, size_t n)
{
    mBytes.append(static_cast<const char*>(bytes), n);
}

void PortableBinaryOArchive::WriteClassPreamble()
{
    WriteUnsigned(0); // not tracked
    WriteUnsigned(0); // class version
}

PortableBinaryIArchive::PortableBinaryIArchive(const void* bytes, size_t size)
    : mBytes(static_cast<const uint8_t*>(bytes)), mSize(bytes ? size : 0)
{
    const uint64_t length = ReadSize(UINT64_MAX);
    if (length != kSignatureLength || GetRemaining() < kSignatureLength ||
        std::memcmp(mBytes + mPosition, kSignature, kSignatureLength) != 0)
        throw ArchiveError("invalid signature");
    mPosition += kSignatureLength;
    const int64_t version = ReadInteger(2, 0, UINT16_MAX);
    if (version > PortableBinaryOArchive::kLibraryVersion)
        throw ArchiveError("unsupported version");
    mLibraryVersion = static_cast<uint16_t>(version);
    uint8_t flags = 0;
    ReadRaw(&flags, 1);
    if ((flags & kFlagBigEndian) && (flags & kFlagLittleEndian))
        throw ArchiveError("cannot be both big and little endian");
    mBigEndian = (flags & kFlagBigEndian) != 0;
}

void PortableBinaryIArchive::ReadRaw(void* out, size_t n)
{
    if (GetRemaining() < n)
        throw ArchiveError("input stream error");
    if (n != 0)
        std::memcpy(out, mBytes + mPosition, n);
    mPosition += n;
}

uint64_t PortableBinaryIArchive::ReadMagnitude(int maxBytes, bool& negative)
{
    int8_t size = 0;
    ReadRaw(&size, 1);
    negative = size < 0;
    if (size == 0)
        return 0;
    const int n = negative ? -static_cast<int>(size) : static_cast<int>(size);
    if (n > maxBytes)
        throw ArchiveError("integer cannot be represented");
    uint8_t digits[8] = {};
    ReadRaw(digits, static_cast<size_t>(n));
    uint64_t value = 0;
    for (int i = 0; i < n; ++i) {
        const uint8_t digit = mBigEndian ? digits[n - 1 - i] : digits[i];
        value |= static_cast<uint64_t>(digit) << (8 * i);
    }
    return value;
}

int64_t PortableBinaryIArchive::ReadInteger(int maxBytes, int64_t low, int64_t high)
{
    bool negative = false;
    const uint64_t magnitude = ReadMagnitude(maxBytes, negative);
    if (!negative && magnitude > static_cast<uint64_t>(high))
        throw ArchiveError("integer cannot be represented");
    if (negative && (low >= 0 || magnitude > 0 - static_cast<uint64_t>(low)))
        throw ArchiveError("integer cannot be represented");
    const int64_t value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    if (value < low || value > high)
        throw ArchiveError("integer cannot be represented");
    return value;
}

uint64_t PortableBinaryIArchive::ReadSize(uint64_t maxValue)
{
    bool negative = false;
    const uint64_t value = ReadMagnitude(8, negative);
    if ((negative && value != 0) || value > maxValue)
        throw ArchiveError("integer cannot be represented");
    return value;
}

void PortableBinaryIArchive::ReadClassPreamble()
{
    if (ReadInteger(1, 0, 1) != 0)
        throw ArchiveError("tracked objects are not supported");
    if (ReadInteger(4, 0, UINT32_MAX) != 0)
        throw ArchiveError("unsupported class version");
}

} // namespace Norvane::WrapperLib
