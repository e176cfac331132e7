#pragma once
// The portable binary archive in which file indexes and audio-sample records are
// stored as parameter values. Byte format:
//   integer  0 -> 00; otherwise a size byte n (1..8, negated for a negative
//            value) and the n low-order bytes of |v|, little-endian
//   text     its length as an integer, then the bytes
//   header   text "serialization::archive", library version 10, flags byte 00
//   class    before the first object of a class: tracking 00, class version 00
// A flags byte of 0x40 marks big-endian integer bytes, which the reader reverses.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace Norvane::WrapperLib {

// Any decoding failure of an archive: bad header, short data, an integer too
// wide for its field, or a record that breaks its own invariants.
class ArchiveError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class PortableBinaryOArchive {
  public:
    static constexpr uint16_t kLibraryVersion = 10;

    PortableBinaryOArchive();
    void WriteInteger(int64_t value);
    void WriteUnsigned(uint64_t value);
    void WriteText(const std::string& text);
    void WriteRaw(const void* bytes, size_t n);
    void WriteClassPreamble();
    const std::string& GetBytes() const { return mBytes; }

  private:
    std::string mBytes;
};

class PortableBinaryIArchive {
  public:
    // Reads and checks the header; throws ArchiveError.
    PortableBinaryIArchive(const void* bytes, size_t size);

    // Reads an integer whose field is maxBytes wide and checks it lies in [low, high].
    int64_t ReadInteger(int maxBytes, int64_t low, int64_t high);
    int32_t ReadInt32() { return static_cast<int32_t>(ReadInteger(4, INT32_MIN, INT32_MAX)); }
    uint64_t ReadSize(uint64_t maxValue);
    void ReadRaw(void* out, size_t n);
    // Tracking flag and class version; only untracked objects of version 0 are known.
    void ReadClassPreamble();
    uint16_t GetLibraryVersion() const { return mLibraryVersion; }
    size_t GetRemaining() const { return mSize - mPosition; }

  private:
    uint64_t ReadMagnitude(int maxBytes, bool& negative);

    const uint8_t* mBytes;
    size_t mSize;
    size_t mPosition = 0;
    bool mBigEndian = false;
    uint16_t mLibraryVersion = 0;
};

} // namespace Norvane::WrapperLib
