#pragma once
// Log records made on the audio thread and written on the message thread.
//
// The audio thread must not format, allocate or write files, so a record is
// kept as fixed parts (static texts, numbers, one short copied name) in a
// lock-free ring; Flush, on the message thread, formats each record and hands
// it to the logger with the category, level and source location it was made
// with. Records of categories or levels that the logger does not accept are
// not even queued. When the ring is full the record is counted and dropped.
#include "CLog.h"

#include <boost/lockfree/spsc_queue.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace Norvane::WrapperLib {

class AudioThreadLog {
  public:
    static constexpr size_t kCapacity = 512;
    static constexpr size_t kMaxParts = 8;
    static constexpr size_t kNameLength = 96;

    struct Part {
        enum class Kind : uint8_t { kNone, kSigned, kUnsigned, kReal, kName };
        const char* mText = nullptr; // static text written before the value
        Kind mKind = Kind::kNone;
        union {
            int64_t mSigned;
            uint64_t mUnsigned;
            double mReal;
        };
        Part() : mSigned(0) {}
    };

    struct Record {
        const char* mCategory = "";
        int mLevel = kLogDebug;
        const char* mFile = nullptr; // located records: source file, line and function
        int mLine = 0;
        const char* mFunction = nullptr;
        uint32_t mPartCount = 0;
        Part mParts[kMaxParts];
        char mName[kNameLength] = {};

        void Add(const char* text);
        void Add(std::string_view name);
        void Add(const std::string& name) { Add(std::string_view(name)); }
        void Add(bool value) { AddUnsigned(value ? 1u : 0u); }
        template <typename T>
        requires std::is_arithmetic_v<T>
        void Add(T value)
        {
            if constexpr (std::is_floating_point_v<T>)
                AddReal(static_cast<double>(value));
            else if constexpr (std::is_signed_v<T>)
                AddSigned(static_cast<int64_t>(value));
            else
                AddUnsigned(static_cast<uint64_t>(value));
        }
        void AddSigned(int64_t value);
        void AddUnsigned(uint64_t value);
        void AddReal(double value);
        std::string Format() const;

      private:
        Part* ValuePart();
    };

    // Audio thread (one producer at a time). Never waits, allocates or throws.
    template <typename... Parts>
    void Post(const char* category, int level, const char* file, int line, const char* function,
              const Parts&... parts) noexcept
    {
        if (!IsLogged(category, level))
            return;
        Record record;
        record.mCategory = category;
        record.mLevel = level;
        record.mFile = file;
        record.mLine = line;
        record.mFunction = function;
        (record.Add(parts), ...);
        if (!mRing.push(record))
            mDropped.fetch_add(1, std::memory_order_relaxed);
    }

    // Audio thread: the logger's thresholds are asked again from now on.
    // Within a block each category and level is looked up once.
    void NewBlock() noexcept { ++mEpoch; }

    // Message thread (one consumer at a time). Writes the queued records.
    void Flush();
    uint64_t GetDroppedCount() const { return mDropped.load(std::memory_order_relaxed); }
    // Any thread: records wait to be written.
    bool HasRecords() const { return mRing.read_available() > 0; }

  private:
    struct Threshold {
        const char* mCategory = nullptr; // the call site's text: compared by address
        int mLevel = 0;
        bool mLogged = false;
        uint64_t mEpoch = 0;
    };
    static constexpr size_t kThresholdCache = 64;

    bool IsLogged(const char* category, int level) noexcept;

    std::array<Threshold, kThresholdCache> mThresholds{};
    uint64_t mEpoch = 1;
    boost::lockfree::spsc_queue<Record, boost::lockfree::capacity<kCapacity>> mRing;
    std::atomic<uint64_t> mDropped{0};
    uint64_t mReportedDropped = 0;
};

} // namespace Norvane::WrapperLib

// Plain record: the parts one after the other.
#define NV_AUDIO_LOG(log, category, level, ...) (log).Post((category), (level), nullptr, 0, nullptr, __VA_ARGS__)
// Located record: file:line [ qualified function ] parts, as NV_LOG_LOC writes it.
#define NV_AUDIO_LOG_LOC(log, category, level, ...)                                                                    \
    (log).Post((category), (level), __FILE__, __LINE__, __PRETTY_FUNCTION__, __VA_ARGS__)
