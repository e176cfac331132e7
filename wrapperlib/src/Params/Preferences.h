#pragma once
// The user's installation-wide settings: values of the parameters marked
// "savedinpreffile" and the preset browser's interface values, kept in memory
// and written as "tmp/plugin.pref.xml" in the product's folder under the
// per-user data folder (Resources, UserData::kPreferences).
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Norvane::WrapperLib {

class Preferences {
  public:
    using ValueEntry = std::pair<std::string, float>;
    using DataEntry = std::pair<std::string, std::vector<uint8_t>>;

    Preferences() = default;
    virtual ~Preferences() = default;

    // Replaces the whole content from the file. A file that cannot be read
    // (malformed, or past kMaxSettingsFileBytes) is first kept aside as
    // "<file>.bad" (see KeepUnreadableFile) and the content stays empty, so the
    // next Save writes the preferences in use beside the kept copy.
    bool Load();
    // Writes the whole content to the file when it changed since the last
    // Load or Save (true without writing otherwise). Refuses to replace a file
    // that the last Load could neither read nor keep a copy of (or that is a
    // link out of the data folder), so that no bad, half-read or foreign file
    // is lost.
    bool Save();
    void SetValue(const std::string& name, float value);
    void SetData(const std::string& name, const void* bytes, uint64_t count);
    bool GetGuiValue(const std::string& name, float& outValue) const;
    void SetGuiValue(const std::string& name, float value);
    void Clear();
    virtual std::string GetFilePath() const;

    const std::vector<ValueEntry>& GetValues() const { return mValues; }
    const std::vector<DataEntry>& GetDatas() const { return mDatas; }
    const std::map<std::string, float>& GetGuiValues() const { return mGuiValues; }
    bool HasValue(const std::string& name) const;

    static std::string EncodeBase64(const uint8_t* bytes, uint64_t count);
    // False at the first character outside the alphabet or a truncated group;
    // out then holds the bytes decoded so far.
    static bool DecodeBase64(const std::string& text, std::vector<uint8_t>& out);

  private:
    std::vector<ValueEntry> mValues;
    std::vector<DataEntry> mDatas;
    std::map<std::string, float> mGuiValues;
    bool mUnreadableFile = false;
    bool mChanged = true; // the content may differ from what the file holds
};

} // namespace Norvane::WrapperLib
