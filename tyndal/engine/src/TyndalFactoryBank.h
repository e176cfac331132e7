// The factory bank: eight designed timbres (Universe1/Domain1/Library1/Bank1/
// Entry1..Entry8: sine, organ, bell, FM piano, vibrato pad, tremolo keys,
// repeat, arpeggio), written at build time by tyndal_bank_tool into a
// read-only folder beside the engine library, and copied from there into the
// engine's data folder where no entry file exists yet — never over an entry
// the user saved, never writing beside the library.
#pragma once

#include <string>

namespace Tyndal {

constexpr int kFactoryEntries = 8;

// Entry<n>'s place below a timbre folder: "Timbres/Universe1/Domain1/Library1/Bank1/Entry<n>.txt" (n 1..8).
std::string FactoryEntryPath(int n);
// The timbre text of entry n (1..8), lines ending in LF; empty for another n.
std::string FactoryEntryText(int n);

// Copies each shipped entry below `shippedFolder` that the data folder lacks
// (a temporary name, then a rename). The number copied; what failed is
// appended to `log`, one line each.
int InstallFactoryBank(const std::string& shippedFolder, std::string* log);

// The engine library names the folder it was loaded from; the worker
// installs the bank from there once per process (InstallFactoryBankOnce).
void SetFactoryBankSource(const std::string& libraryFolder);
void InstallFactoryBankOnce();

} // namespace Tyndal
