#pragma once
// The text archive of every preset record: a header ("22 serialization::archive"
// and the library version 10), then one object written token by token with
// single spaces between tokens, then one line feed. Records carry their class
// info (tracking flag 0 and class version) before the first object of each
// type. Reader and writer share one serialize function per record; the
// archive's kLoading tells them apart; ar(a, b, ...) transfers members in order.
#include <array>
#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Norvane::JuceNorvaneLib::Archive {

inline constexpr uint32_t kLibraryVersion = 10;
inline constexpr const char* kSignature = "serialization::archive";

// An archive failure. what() starts with the archive's own text ("input stream
// error", "output stream error", "invalid signature", "unsupported version"),
// followed by details in parentheses when there are any.
class ArchiveError : public std::runtime_error {
  public:
    enum Code { kInputStreamError, kOutputStreamError, kInvalidSignature, kUnsupportedVersion };
    explicit ArchiveError(Code code, const std::string& detail = {});
    Code GetCode() const { return mCode; }
    static const char* CodeText(Code code);

  private:
    Code mCode;
};

// Class version written for a record type; collections and pairs are 0.
template <class T> struct ClassVersion {
    static constexpr uint32_t value = 0;
};

template <class T>
struct IsPrimitive
    : std::bool_constant<std::is_same_v<T, std::string> || std::is_same_v<T, bool> || std::is_same_v<T, int32_t> ||
                         std::is_same_v<T, uint8_t> || std::is_same_v<T, uint32_t> || std::is_same_v<T, uint64_t> ||
                         std::is_same_v<T, float>> {
};

class TextOArchive;
class TextIArchive;

// Collections and pairs serialize themselves; records provide
//   template <class Ar, class R> void Serialize(Ar&, R& record, uint32_t version)
// found by argument-dependent lookup, with R const when writing.
template <class Ar, class T> void Transfer(Ar& ar, T& value);

class TextOArchive {
  public:
    static constexpr bool kLoading = false;

    // Writes the header.
    explicit TextOArchive(std::ostream& stream);
    ~TextOArchive() = default;
    TextOArchive(const TextOArchive&) = delete;
    TextOArchive& operator=(const TextOArchive&) = delete;

    // Writes the final line feed and flushes; throws on a failed stream.
    void Close();

    uint32_t GetLibraryVersion() const { return kLibraryVersion; }

    template <class... T> void operator()(const T&... values) { (Transfer(*this, values), ...); }

    void Primitive(const std::string& value);
    void Primitive(bool value);
    void Primitive(int32_t value);
    void Primitive(uint8_t value);
    void Primitive(uint32_t value);
    void Primitive(uint64_t value);
    void Primitive(float value);

    // Class info before the first object of each type; returns the version to
    // serialize the object with.
    template <class T> uint32_t ClassInfo()
    {
        const uint32_t version = ClassVersion<T>::value;
        if (mSeenTypes.insert(std::type_index(typeid(T))).second) {
            Primitive(false);
            Primitive(version);
        }
        return version;
    }

    void CollectionHeader(uint64_t count, uint32_t itemVersion)
    {
        Primitive(count);
        Primitive(itemVersion);
    }

  private:
    void Delimit();
    void Write(const char* data, size_t size);
    void CheckStream();

    std::ostream& mStream;
    bool mFirstToken = true;
    bool mClosed = false;
    std::unordered_set<std::type_index> mSeenTypes;
};

class TextIArchive {
  public:
    static constexpr bool kLoading = true;

    // Reads and checks the header. The stream is read from its current position;
    // nothing past the last token of the object is consumed, so a second archive
    // may follow in the same stream.
    explicit TextIArchive(std::istream& stream);
    TextIArchive(const TextIArchive&) = delete;
    TextIArchive& operator=(const TextIArchive&) = delete;

    uint32_t GetLibraryVersion() const { return mLibraryVersion; }

    template <class... T> void operator()(T&... values) { (Transfer(*this, values), ...); }

    void Primitive(std::string& value);
    void Primitive(bool& value);
    void Primitive(int32_t& value);
    void Primitive(uint8_t& value);
    void Primitive(uint32_t& value);
    void Primitive(uint64_t& value);
    void Primitive(float& value);

    template <class T> uint32_t ClassInfo()
    {
        const std::type_index key(typeid(T));
        auto it = mTypeVersions.find(key);
        if (it != mTypeVersions.end())
            return it->second;
        bool tracked = false;
        uint32_t version = 0;
        Primitive(tracked);
        if (tracked)
            throw ArchiveError(ArchiveError::kInputStreamError, "tracked objects are not supported");
        Primitive(version);
        mTypeVersions.emplace(key, version);
        return version;
    }

    // Element count (bounded by the bytes left in the stream) and, from library
    // version 4 on, the item version, which is read and not used.
    uint64_t CollectionHeader();

  private:
    int Peek();
    int Get();
    void SkipWhitespace();
    std::string NumberToken(const char* allowed);
    void CheckLength(uint64_t length, const char* what) const;

    std::streambuf* mBuffer;
    uint64_t mConsumed = 0;
    bool mSizeKnown = false;
    uint64_t mSize = 0; // bytes from the start position to the end of the stream
    uint32_t mLibraryVersion = 0;
    std::unordered_map<std::type_index, uint32_t> mTypeVersions;
};

// ---- collections ----

// A vector of int32 carries no class info of its own.
template <class Ar, class V> void TransferIntVector(Ar& ar, V& values)
{
    if constexpr (Ar::kLoading) {
        const uint64_t count = ar.CollectionHeader();
        values.clear();
        for (uint64_t i = 0; i < count; ++i) {
            int32_t v = 0;
            ar.Primitive(v);
            values.push_back(v);
        }
    } else {
        ar.CollectionHeader(values.size(), 0);
        for (int32_t v : values)
            ar.Primitive(v);
    }
}

template <class Ar, class T> void SerializeVector(Ar& ar, std::vector<T>& values)
{
    const uint64_t count = ar.CollectionHeader();
    values.clear();
    for (uint64_t i = 0; i < count; ++i) {
        T element{};
        Transfer(ar, element);
        values.push_back(std::move(element));
    }
}

template <class Ar, class T> void SerializeVector(Ar& ar, const std::vector<T>& values)
{
    ar.CollectionHeader(values.size(), IsPrimitive<T>::value ? 0 : ClassVersion<T>::value);
    for (const T& element : values)
        Transfer(ar, element);
}

// A map's elements are pairs, a class type of their own with class info.
template <class Ar, class K, class V> void SerializeMap(Ar& ar, std::map<K, V>& values)
{
    const uint64_t count = ar.CollectionHeader();
    values.clear();
    for (uint64_t i = 0; i < count; ++i) {
        ar.template ClassInfo<std::pair<const K, V>>();
        K key{};
        V value{};
        Transfer(ar, key);
        Transfer(ar, value);
        values.emplace(std::move(key), std::move(value));
    }
}

template <class Ar, class K, class V> void SerializeMap(Ar& ar, const std::map<K, V>& values)
{
    ar.CollectionHeader(values.size(), 0);
    for (const auto& entry : values) {
        ar.template ClassInfo<std::pair<const K, V>>();
        Transfer(ar, entry.first);
        Transfer(ar, entry.second);
    }
}

template <class T> struct IsVector : std::false_type {
};
template <class T> struct IsVector<std::vector<T>> : std::true_type {
};
template <class T> struct IsMap : std::false_type {
};
template <class K, class V> struct IsMap<std::map<K, V>> : std::true_type {
};

template <class Ar, class T> void Transfer(Ar& ar, T& value)
{
    using Plain = std::remove_const_t<T>;
    if constexpr (IsPrimitive<Plain>::value) {
        ar.Primitive(value);
    } else if constexpr (std::is_same_v<Plain, std::vector<int32_t>>) {
        TransferIntVector(ar, value);
    } else if constexpr (IsVector<Plain>::value) {
        ar.template ClassInfo<Plain>();
        SerializeVector(ar, value);
    } else if constexpr (IsMap<Plain>::value) {
        ar.template ClassInfo<Plain>();
        SerializeMap(ar, value);
    } else {
        const uint32_t version = ar.template ClassInfo<Plain>();
        Serialize(ar, value, version);
    }
}

} // namespace Norvane::JuceNorvaneLib::Archive
