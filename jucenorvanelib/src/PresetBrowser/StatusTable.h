#pragma once
// The named rows of table Status that plug-in instances sharing one database
// file use to coordinate: "DBUpdate", the lock of the complete update, and
// "UpdateCounter", raised by the update as it goes.
//
// The lock row holds "0" when free, or "1:" followed by its owner's token while
// an instance updates; its timestamp is the owner's last stamp. The token
// names the owner's process: its id, start time, boot and process-id
// namespace. A lock whose owner process is gone (on this machine) is taken
// over at once; any other lock not stamped for kUpdateLockStaleSeconds (either
// way of the clock) is stale and may be taken over. Readers written for the plain "1" value see the same: any
// value other than "0" is held.
#include <cstdint>
#include <optional>
#include <string>

namespace Norvane::JuceNorvaneLib {

class Database;

inline constexpr const char* kStatusUpdateLock = "DBUpdate";
inline constexpr const char* kStatusUpdateCounter = "UpdateCounter";
inline constexpr int64_t kUpdateLockStaleSeconds = 121;

// The row's value and timestamp (empty and 0 when there is no row, or when the
// timestamp is no number). Returns the Execute result.
int ReadStatus(Database& database, const std::string& name, std::string& value, uint64_t& timestamp);
// Insert-or-replace with the current time.
int WriteStatus(Database& database, const std::string& name, const std::string& value);
// "UpdateCounter" + 1 ("0" when it holds no number), then a passive
// checkpoint unless checkpoint is false.
int IncrementUpdateCounter(Database& database, bool checkpoint = true);

namespace UpdateLock {

// A token that tells this lock owner from every other one, also in other processes.
std::string MakeOwnerToken();

struct SLockOwner {
    int64_t mProcessId = 0;
    int64_t mStartTime = -1;
    std::string mBootId;
    std::string mNamespace;
};
// The owner process a held lock value names; none for a free value or a
// token of an older version, which names no start time.
std::optional<SLockOwner> ParseOwner(const std::string& value);
// True when the held value names a process of this boot and namespace that no
// longer runs (its id is free, or taken by a process started later).
bool IsOwnerGone(const std::string& value);
// The value the lock row holds while the owner updates.
std::string HeldValue(const std::string& owner);
bool IsFreeValue(const std::string& value);
bool IsStale(int64_t timestamp, int64_t now);

// Takes the lock when its row is missing, free or stale, in one immediate
// transaction, so that of several instances trying at once exactly one takes
// it. A held lock is left as it is. oldValue / oldTimestamp give the row as
// found. Returns 0 when the round completed (taken tells the outcome).
int TryTake(Database& database, const std::string& owner, std::string& oldValue, int64_t& oldTimestamp, bool& taken);
// Stamps the lock with the current time while the owner still holds it.
int Restamp(Database& database, const std::string& owner, bool& stillOwned);
// Frees the lock (and resets "UpdateCounter") only when the owner holds it.
int Release(Database& database, const std::string& owner, bool& wasOwner);

} // namespace UpdateLock

} // namespace Norvane::JuceNorvaneLib
