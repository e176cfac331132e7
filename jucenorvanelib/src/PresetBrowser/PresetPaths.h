#pragma once
#include <string>

namespace Norvane::JuceNorvaneLib {

// The normal form of a preset file path: absolute against the current working
// folder, "." and ".." resolved by the text alone, with an upper-case drive
// letter where there is one. The text is returned unchanged when the file
// system cannot make it absolute.
std::string NormalizePresetPath(const std::string& path);

// How one preset database names its preset files. The database lies in its
// presets root and travels with it: a file below the root is stored relative
// to it ("<product>/<level>/<bank>/<file>", "/" between components), so a
// moved or copied root keeps naming its own files; a file elsewhere is stored
// in its normal form. Every stored file_path and every look-up by path uses
// Stored; every path read from the database goes through File before it
// reaches the file system or a caller.
class PresetPathForm {
  public:
    PresetPathForm() = default;
    // Without a root every path is stored in its normal form.
    explicit PresetPathForm(const std::string& presetsRoot);

    // The stored form of a file path. With a root, a relative text is taken
    // as stored already (relative to the root) and only has "." and ".."
    // resolved, so a stored text may be passed again.
    std::string Stored(const std::string& path) const;
    // The file a stored text names: below the root for a relative text, the
    // text itself for an absolute one. Empty stays empty.
    std::string File(const std::string& stored) const;
    // The normalised root, without a trailing separator; empty when none.
    const std::string& GetRoot() const { return mRoot; }

    static bool IsRelative(const std::string& stored);

  private:
    std::string mRoot;
};

} // namespace Norvane::JuceNorvaneLib
