#pragma once
// SQLite's LIKE without ESCAPE, for the browser's text search on rows it
// holds: "%" matches any run of characters, "_" one character, and letters
// match either case (ASCII only, as SQLite's built-in LIKE does); texts are
// read as SQLite reads UTF-8, up to their first NUL. The connection's
// library may be built with another LIKE: LibraryLikeAgrees asks it first.
#include <string>

namespace Norvane::JuceNorvaneLib {

class Database;

namespace ControllerSql {

// What `text LIKE pattern` gives in SQLite.
bool MatchesLike(const char* text, const char* pattern);

// The longest pattern SQLite's LIKE takes by default; it fails on longer ones.
inline constexpr size_t kMaxLikePatternBytes = 50000;

// True when the connection's LIKE gives what MatchesLike gives on texts that
// tell the usual builds apart (case folding beyond ASCII, a multi-byte
// character under "_", a malformed sequence).
bool LibraryLikeAgrees(Database& database);

} // namespace ControllerSql
} // namespace Norvane::JuceNorvaneLib
