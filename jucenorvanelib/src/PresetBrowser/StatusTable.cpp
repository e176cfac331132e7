/*
 * Reads and writes single rows of table Status, and builds on them a counter and a lock shared
 * between processes. The lock functions put the ownership test into the WHERE clause of an UPDATE,
 * and the change count then tells whether the caller got or held the lock. TryTake and Release run
 * in an immediate transaction and report success only after its commit, while Restamp is one
 * statement. One token from MakeOwnerToken has to go unchanged through TryTake, Restamp and
 * Release, as they match the whole stored value.
 */
#include "PresetBrowser/StatusTable.h"

#include "PresetBrowser/Database.h"

#include "platform/Platform.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <random>

namespace Norvane::JuceNorvaneLib {

namespace {

struct SStatusRow {
    std::string mValue;
    uint64_t mTimestamp = 0;
};

// Fills the SStatusRow passed as context; a NULL column gives an empty value or a timestamp of 0.
int ReadStatusRow(void* context, int columnCount, char** values, char**)
{
    if (columnCount != 2)
        return 0;
    auto& row = *static_cast<SStatusRow*>(context);
    row.mValue = values[0] ? values[0] : "";
    row.mTimestamp = 0;
    if (values[1]) {
        const std::string_view text(values[1]);
        uint64_t number = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        // from_chars stops at the first non-digit without an error, so the end is checked too:
        // "17" gives 17, but "17x" leaves 0.
        if (error == std::errc() && end == text.data() + text.size())
            row.mTimestamp = number;
    }
    return 0;
}

} // namespace

int ReadStatus(Database& database, const std::string& name, std::string& value, uint64_t& timestamp)
{
    SStatusRow row;
    const int result =
        database.ExecuteBound("SELECT value,timestamp FROM Status WHERE name = ?", {name}, &ReadStatusRow, &row);
    // Both outputs are overwritten even when the statement failed, so the result must be checked
    // before an empty value is taken for a missing row.
    value = row.mValue;
    timestamp = row.mTimestamp;
    return result;
}

int WriteStatus(Database& database, const std::string& name, const std::string& value)
{
    return database.ExecuteBound("INSERT OR REPLACE INTO Status (name, value, timestamp) VALUES (?, ?, ?)",
                                 {name, value, Database::CurrentUnixTimeText()});
}

int IncrementUpdateCounter(Database& database, bool checkpoint)
{
    std::string value;
    uint64_t timestamp = 0;
    int result = ReadStatus(database, kStatusUpdateCounter, value, timestamp);
    // A failed read skips the write; otherwise a count that could not be read would be replaced by
    // "0".
    if (result == 0) {
        uint64_t count = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), count);
        // A missing row counts as no number, so the first call stores "0" and the next one "1".
        // Only leading digits are needed here: "7x" gives "8".
        const std::string next = (value.empty() || end == value.data() || error != std::errc())
                                     ? std::string("0")
                                     : std::to_string(count + 1);
        result = WriteStatus(database, kStatusUpdateCounter, next);
    }
    if (checkpoint && database.IsUsable())
        database.Checkpoint(0);
    return result;
}

namespace UpdateLock {

std::string MakeOwnerToken()
{
    // The counter tells apart tokens made in one process, the random part those of different
    // processes.
    static std::atomic<uint32_t> counter{0};
    std::random_device device;
    const uint64_t random = (uint64_t(device()) << 32) ^ device();
    // The longest text is 20 + 1 + 10 + 1 + 16 characters, 48 in all, so it fits with its
    // terminator.
    char token[64];
    const int64_t process = Norvane::Platform::CurrentProcessId();
    std::snprintf(token, sizeof(token), "%lld-%u-%016llx", static_cast<long long>(process), ++counter,
                  static_cast<unsigned long long>(random));
    return std::string(token) + ";start=" + std::to_string(Norvane::Platform::ProcessStartTime(process)) +
           ";boot=" + Norvane::Platform::BootId() + ";ns=" + Norvane::Platform::ProcessNamespaceId();
}

// Reads back what MakeOwnerToken and HeldValue wrote: "1:42-3-00ab;start=900;boot=b;ns=n" gives
// process 42 with start time 900. The process id must come first; the named fields may follow in
// any order, and unknown ones are ignored.
std::optional<SLockOwner> ParseOwner(const std::string& value)
{
    if (value.rfind("1:", 0) != 0)
        return std::nullopt;
    SLockOwner owner;
    bool hasStart = false;
    size_t start = 2;
    for (bool first = true; start <= value.size(); first = false) {
        // Without a further ';' the field runs to the end of the value, and start then moves past
        // the size, which ends the loop.
        const size_t end = std::min(value.find(';', start), value.size());
        const std::string_view field(value.data() + start, end - start);
        if (first) {
            const auto [stop, error] = std::from_chars(field.data(), field.data() + field.size(), owner.mProcessId);
            if (error != std::errc() || stop == field.data() || (stop != field.data() + field.size() && *stop != '-'))
                return std::nullopt;
        } else if (field.rfind("start=", 0) == 0) {
            const std::string_view number = field.substr(6);
            const auto [stop, error] = std::from_chars(number.data(), number.data() + number.size(), owner.mStartTime);
            hasStart = error == std::errc() && stop == number.data() + number.size();
        } else if (field.rfind("boot=", 0) == 0) {
            owner.mBootId = std::string(field.substr(5));
        } else if (field.rfind("ns=", 0) == 0) {
            owner.mNamespace = std::string(field.substr(3));
        }
        start = end + 1;
    }
    if (!hasStart || owner.mStartTime < 0 || owner.mBootId.empty() || owner.mNamespace.empty())
        return std::nullopt;
    return owner;
}

bool IsOwnerGone(const std::string& value)
{
    const auto owner = ParseOwner(value);
    // Only an owner of this boot and process namespace can be looked up; others keep the stale time.
    if (!owner || owner->mBootId != Norvane::Platform::BootId() ||
        owner->mNamespace != Norvane::Platform::ProcessNamespaceId())
        return false;
    const int64_t startTime = Norvane::Platform::ProcessStartTime(owner->mProcessId);
    // A different start time means that the process id now belongs to another process. Negative
    // results other than -1 do not count as gone, so the lock then stays held until it is stale.
    return startTime == -1 || (startTime >= 0 && startTime != owner->mStartTime);
}

std::string HeldValue(const std::string& owner)
{
    return "1:" + owner;
}

bool IsFreeValue(const std::string& value)
{
    return value == "0";
}

// With a stamp of 1000, a clock of 1120 is still in time and 1121 is stale, and so is a stamp 121
// seconds ahead of the clock. The UPDATE in TryTake makes the same test in SQL, so the two must
// change together.
bool IsStale(int64_t timestamp, int64_t now)
{
    const int64_t difference = now > timestamp ? now - timestamp : timestamp - now;
    return difference >= kUpdateLockStaleSeconds;
}

int TryTake(Database& database, const std::string& owner, std::string& oldValue, int64_t& oldTimestamp, bool& taken)
{
    taken = false;
    if (database.IsUsable())
        database.Checkpoint(1);

    Transaction transaction(database, Transaction::Mode::kImmediate);
    if (!transaction.IsActive())
        return transaction.GetBeginResult();

    uint64_t timestamp = 0;
    int result = ReadStatus(database, kStatusUpdateLock, oldValue, timestamp);
    oldTimestamp = static_cast<int64_t>(timestamp);
    if (result != 0)
        return result;

    // Without a row the UPDATE below would match nothing; the row added here is free, so it can be
    // taken at once.
    result = database.ExecuteBound("INSERT OR IGNORE INTO Status (name, value, timestamp) VALUES (?, '0', '0')",
                                   {std::string(kStatusUpdateLock)});
    if (result != 0)
        return result;

    const int64_t now = Database::CurrentUnixTime();
    // A lock whose owner process is gone is taken over at once; the row read
    // above is the current one, as the transaction holds the write lock.
    const bool ownerGone = !IsFreeValue(oldValue) && IsOwnerGone(oldValue);
    // The values must stay in the order of the placeholders. The last condition limits the early
    // takeover to the very value whose owner was found gone.
    result = database.ExecuteBound(
        "UPDATE Status SET value = ?, timestamp = ? WHERE name = ? AND (value = '0' OR "
        "abs(? - CAST(timestamp AS INTEGER)) >= ? OR (? AND value = ?))",
        {HeldValue(owner), std::to_string(now), std::string(kStatusUpdateLock), now, kUpdateLockStaleSeconds,
         int64_t(ownerGone ? 1 : 0), oldValue});
    if (result != 0)
        return result;
    const bool changed = database.GetChangeCount() == 1;

    result = transaction.Commit();
    if (result != 0)
        return result;
    // Set only after the commit, so a failed commit never reports a lock as taken. A result of 0
    // with taken false means that another owner holds it.
    taken = changed;
    if (database.IsUsable())
        database.Checkpoint(1);
    return 0;
}

// A lock that another instance has taken over no longer matches and is not stamped. stillOwned is
// also false when the statement fails, so look at the result first.
int Restamp(Database& database, const std::string& owner, bool& stillOwned)
{
    stillOwned = false;
    const int result =
        database.ExecuteBound("UPDATE Status SET timestamp = ? WHERE name = ? AND value = ?",
                              {Database::CurrentUnixTimeText(), std::string(kStatusUpdateLock), HeldValue(owner)});
    if (result == 0)
        stillOwned = database.GetChangeCount() == 1;
    return result;
}

int Release(Database& database, const std::string& owner, bool& wasOwner)
{
    wasOwner = false;
    Transaction transaction(database, Transaction::Mode::kImmediate);
    if (!transaction.IsActive())
        return transaction.GetBeginResult();
    int result =
        database.ExecuteBound("UPDATE Status SET value = '0', timestamp = ? WHERE name = ? AND value = ?",
                              {Database::CurrentUnixTimeText(), std::string(kStatusUpdateLock), HeldValue(owner)});
    if (result != 0)
        return result;
    const bool owned = database.GetChangeCount() == 1;
    // The counter is reset in the same transaction as the lock, so other instances see both
    // changes or neither. A caller that no longer owns the lock leaves the new owner's counter
    // alone.
    if (owned) {
        result = WriteStatus(database, kStatusUpdateCounter, "0");
        if (result != 0)
            return result;
    }
    result = transaction.Commit();
    if (result != 0)
        return result;
    wasOwner = owned;
    if (database.IsUsable())
        database.Checkpoint(0);
    return 0;
}

} // namespace UpdateLock

} // namespace Norvane::JuceNorvaneLib
