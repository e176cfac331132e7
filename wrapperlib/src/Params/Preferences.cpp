/*
 * Keeps named settings in memory as plain values, interface values and byte blocks, and moves them
 * to and from one XML file. Load empties the containers and fills them from the children of the
 * root element, and Save builds a fresh document from them. Two flags tie these together:
 * mChanged, raised when a setter alters something, lets Save skip a needless write, and
 * mUnreadableFile, set by Load, makes Save refuse to replace a file whose content was not taken
 * in. Byte blocks travel as Base64 text. Nothing here takes a lock.
 */
#include "Params/Preferences.h"

#include "CException.h"
#include "CLog.h"
#include "Params/XmlDocument.h"
#include "PathTools.h"
#include "Resources.h"

#include <boost/filesystem.hpp>

#include <cstdio>
#include <cstdlib>

namespace Norvane::WrapperLib {

namespace {

// The position of a character is the 6-bit value it stands for; DecodeChar is the inverse and must
// change together with it.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int DecodeChar(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Six digits follow the point, so 0.1f becomes "0.100000". The largest float has 39 digits before
// the point, which with sign, point, decimals and terminator makes 48 characters, within the
// buffer.
std::string FormatFloat(float value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%f", static_cast<double>(value));
    return text;
}

// True when a file exists at the path and holds at least one byte.
bool HasContent(const std::string& path)
{
    // With the error_code overload a missing file or a folder gives an error and so false, instead
    // of an exception.
    boost::system::error_code error;
    const auto size = boost::filesystem::file_size(path, error);
    return !error && size > 0;
}

} // namespace

std::string Preferences::EncodeBase64(const uint8_t* bytes, uint64_t count)
{
    std::string out;
    // Each started group of three bytes gives four characters: for 4 bytes, (4 + 2) / 3 * 4 = 8.
    out.reserve(static_cast<size_t>((count + 2) / 3 * 4));
    uint64_t i = 0;
    for (; i + 3 <= count; i += 3) {
        const uint32_t v = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One or two bytes may remain. The missing low bits count as zero and "=" fills the group: the
    // single byte 0x4D gives v = 0x4D0000, the indices 19 and 16, and the text "TQ==".
    const uint64_t rest = count - i;
    if (rest == 1) {
        const uint32_t v = uint32_t(bytes[i]) << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        const uint32_t v = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

bool Preferences::DecodeBase64(const std::string& text, std::vector<uint8_t>& out)
{
    out.clear();
    size_t i = 0;
    while (i < text.size()) {
        // Only whole groups of four are accepted, so text without its padding fails here; empty
        // text never enters the loop and decodes to no bytes.
        if (i + 4 > text.size())
            return false;
        int v[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // Padding may stand only in the last two places. An "=" earlier goes to DecodeChar,
            // which rejects it.
            if (c == '=' && k >= 2) {
                v[k] = 0;
                ++padding;
                continue;
            }
            // Once a group has padding, nothing but padding may follow in it: "TQ=A" fails.
            if (padding > 0)
                return false;
            v[k] = DecodeChar(c);
            if (v[k] < 0)
                return false;
        }
        const uint32_t word = (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) | uint32_t(v[3]);
        out.push_back(static_cast<uint8_t>(word >> 16));
        // Each padding character takes one byte off the group: "TQ==" gives the word 0x4D0000 and
        // padding 2, so only 0x4D is stored.
        if (padding < 2)
            out.push_back(static_cast<uint8_t>(word >> 8));
        if (padding < 1)
            out.push_back(static_cast<uint8_t>(word));
        i += 4;
        // A padded group must be the last one; text after it makes the result false.
        if (padding > 0)
            return i == text.size();
    }
    return true;
}

namespace {

// XML 1.0 holds no control character but tab, line feed and carriage return,
// so a name with another one (a "&#0;" reads as a NUL) could not be written
// back into a file that reads again. A line feed (a "&#10;") is written as it
// is, and the file's lines are joined when it is read: the name would come
// back without it.
bool XmlCanHold(const std::string& text)
{
    for (const char c : text) {
        // Where char is signed, the bytes of a UTF-8 sequence are negative and would pass for
        // control characters without this cast.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 && u != '\t' && u != '\r')
            return false;
    }
    return true;
}

} // namespace

// Load and Save both ask this virtual method for the path, so an override moves reading and
// writing together.
std::string Preferences::GetFilePath() const
{
    return Resources::GetInstance().FindUserFile(UserData::kPreferences);
}

bool Preferences::HasValue(const std::string& name) const
{
    for (const auto& entry : mValues)
        if (entry.first == name)
            return true;
    return false;
}

void Preferences::SetValue(const std::string& name, float value)
{
    for (auto& entry : mValues)
        if (entry.first == name) {
            // Compared before the assignment, and added to the flag with "or", so that setting an
            // equal value does not hide an earlier unsaved change. A NaN differs from itself and
            // so counts as a change each time.
            mChanged = mChanged || entry.second != value;
            entry.second = value;
            return;
        }
    mValues.emplace_back(name, value);
    mChanged = true;
}

void Preferences::SetGuiValue(const std::string& name, float value)
{
    // try_emplace leaves an existing entry alone, so the old value is still there to be compared
    // on the next line.
    const auto [entry, added] = mGuiValues.try_emplace(name, value);
    mChanged = mChanged || added || entry->second != value;
    entry->second = value;
}

void Preferences::SetData(const std::string& name, const void* bytes, uint64_t count)
{
    const auto* begin = static_cast<const uint8_t*>(bytes);
    std::vector<uint8_t> copy;
    // Null bytes or a zero count store an empty block under the name. The copy is complete before
    // the entry is replaced, so bytes may even point into the block held now.
    if (begin && count > 0)
        copy.assign(begin, begin + count);
    for (auto& entry : mDatas)
        if (entry.first == name) {
            mChanged = mChanged || entry.second != copy;
            entry.second = std::move(copy);
            return;
        }
    mDatas.emplace_back(name, std::move(copy));
    mChanged = true;
}

// On a missing name outValue keeps what the caller put in it, such as a default.
bool Preferences::GetGuiValue(const std::string& name, float& outValue) const
{
    const auto it = mGuiValues.find(name);
    if (it == mGuiValues.end())
        return false;
    outValue = it->second;
    return true;
}

void Preferences::Clear()
{
    // Must run before the containers are emptied. Clearing content that was there is a change the
    // next Save writes; clearing nothing is not. mUnreadableFile stays as it is.
    mChanged = mChanged || !mValues.empty() || !mGuiValues.empty() || !mDatas.empty();
    mValues.clear();
    mGuiValues.clear();
    mDatas.clear();
}

bool Preferences::Load()
{
    Clear();
    mUnreadableFile = false;
    // Must follow Clear, which raises the flag when it drops old content: what Load drops is no
    // edit of the user's.
    mChanged = false;
    const std::string path = GetFilePath();
    if (Resources::GetInstance().LeadsOutOfUserDataFolder(path)) {
        // Someone else's file: neither read nor replaced.
        mUnreadableFile = true;
        NV_LOG_LOC("gui", kLogError, " The preferences file ", path,
                   " is a link out of the data folder: it is not read and not replaced");
        return false;
    }
    // A file that cannot be opened but has a size goes on to the reading below, and so to
    // keepAside, instead of being taken for a first start.
    if (!CanOpenForReading(path) && !HasContent(path)) {
        // The first start has no file yet; the first save writes it.
        NV_LOG_LOC("gui", kLogInfo, " No preferences file yet: ", path);
        return false;
    }
    // A file that cannot be read whole is kept aside before the first save
    // replaces it; while no copy can be made, nothing replaces it.
    auto keepAside = [&](const std::string& why) {
        std::string errorText;
        const std::string kept = HasContent(path) ? KeepUnreadableFile(path, errorText) : std::string();
        if (!kept.empty()) {
            NV_LOG_LOC("gui", kLogError, " The preferences file ", path, " cannot be read (", why, "): kept as ", kept,
                       "; the preferences in use are written to ", path);
            // Makes the next Save write even if no setter is called in between. The Clear below
            // can only raise the flag, so it stays set.
            mChanged = true;
        } else if (HasContent(path)) {
            mUnreadableFile = true;
            NV_LOG_LOC("gui", kLogError, " The preferences file ", path, " cannot be read (", why,
                       ") and no copy of it can be kept (", errorText, "): it is not replaced");
        } else {
            NV_LOG_LOC("gui", kLogError, " Error on opening preferences XML file : ", path, " (", why, ")");
        }
        // An error may come after some elements were stored; they are dropped so that half a file
        // is never in use.
        Clear();
        return false;
    };
    try {
        // On the heap because a rapidxml document carries its first memory pool inside itself,
        // which is large for a stack.
        auto document = std::make_unique<XmlTools::Document>();
        // rapidxml nodes point into the text they were parsed from, so it has to live as long as
        // the nodes are read.
        std::string text;
        const bool parsed = ReadFileToString(path, *document, text, false, kMaxSettingsFileBytes);
        XmlTools::Element* root = parsed ? document->first_node("rootnode") : nullptr;
        if (!root)
            return keepAside(parsed ? "no rootnode" : "empty, too large or not a regular file");
        for (XmlTools::Element* child = root->first_node(); child; child = child->next_sibling()) {
            if (child->type() != rapidxml::node_element)
                continue;
            // A missing "name" throws, as a missing "value" does below, and then the whole file is
            // treated as unreadable. A name with a control character costs only its own element.
            const std::string name = XmlTools::GetRequiredAttribute(child, "name");
            const std::string elementName(child->name(), child->name_size());
            if (!XmlCanHold(name)) {
                NV_LOG_LOC("Preferences ", kLogError,
                           " Error while reading preference (a name with a control character, left out)");
                continue;
            }
            // The attribute, not the element's name, marks a byte block: Save writes both blocks
            // and plain values as "param". Such an element needs no "value".
            if (const XmlTools::XmlAttribute* data = child->first_attribute("data")) {
                std::vector<uint8_t> bytes;
                if (!DecodeBase64(std::string(data->value(), data->value_size()), bytes))
                    NV_LOG_LOC("Preferences ", kLogError, " Error while reading preference (bad data for data pref ",
                               name, ")");
                mDatas.emplace_back(name, std::move(bytes));
                continue;
            }
            const std::string valueText = XmlTools::GetRequiredAttribute(child, "value");
            // atof gives 0 for text that is no number, so such a value does not stop the load.
            const auto value = static_cast<float>(std::atof(valueText.c_str()));
            // Plain values are appended in file order, while for a repeated "gui" name the last
            // one wins. Elements of another name are left out.
            if (elementName == "param")
                mValues.emplace_back(name, value);
            else if (elementName == "gui")
                mGuiValues[name] = value;
        }
    } catch (const std::exception& e) {
        NV_LOG("gui", kLogError, "[XML] Error on parse preferences file ", path, " : ", e.what());
        return keepAside(e.what());
    } catch (...) {
        NV_LOG("gui", kLogError, "[XML] Error on parse preferences file ", path);
        return keepAside("unknown error");
    }
    return true;
}

bool Preferences::Save()
{
    // The data folder's own error says why; nothing more to report here.
    if (!Resources::GetInstance().IsUserDataWritable()) {
        NV_LOG("gui", kLogInfo, "Preferences not saved: the data folder cannot be written");
        return false;
    }
    // Written once per change: a save that changes nothing leaves the file.
    if (!mChanged)
        return true;
    const std::string path = GetFilePath();
    try {
        // A failure to create the folder is not tested here; it shows when the file itself cannot
        // be written.
        boost::system::error_code folderError;
        if (!path.empty())
            boost::filesystem::create_directories(GetParentFolder(path), folderError);
        // Both conditions are tested again at save time: a file that has since gone or been
        // emptied may be written, and a link may have appeared after Load.
        if ((mUnreadableFile && HasContent(path)) || Resources::GetInstance().LeadsOutOfUserDataFolder(path)) {
            NV_LOG_LOC("gui", kLogError, " Failed to save preferences on file ", path,
                       " (the file could not be read, no copy of it could be kept, and it is kept as it is)");
            return false;
        }
        auto document = std::make_unique<XmlTools::Document>();
        XmlTools::Element* root = XmlTools::CreateDocument(document.get());
        if (!root) {
            NV_LOG_LOC("gui", kLogError, " Error on opening XML document.");
            return false;
        }
        for (const auto& [name, value] : mValues) {
            XmlTools::Element* element = XmlTools::AddChildNode(*document, "param", root);
            XmlTools::AddAttribute(*document, element, "name", name);
            XmlTools::AddAttribute(*document, element, "value", FormatFloat(value));
        }
        for (const auto& [name, value] : mGuiValues) {
            XmlTools::Element* element = XmlTools::AddChildNode(*document, "gui", root);
            XmlTools::AddAttribute(*document, element, "name", name);
            XmlTools::AddAttribute(*document, element, "value", FormatFloat(value));
        }
        for (const auto& [name, bytes] : mDatas) {
            XmlTools::Element* element = XmlTools::AddChildNode(*document, "param", root);
            XmlTools::AddAttribute(*document, element, "name", name);
            // An empty block is written as data="" and reads back as an empty block.
            XmlTools::AddAttribute(*document, element, "data", EncodeBase64(bytes.data(), bytes.size()));
        }
        if (!XmlTools::SaveDocumentToFile(path, document.get())) {
            NV_LOG_LOC("gui", kLogError, " Failed to save preferences on file ", path);
            return false;
        }
    } catch (const std::exception& e) {
        NV_LOG("gui", kLogError, "[XML] Error on write preferences file ", path, " : ", e.what());
        return false;
    } catch (...) {
        NV_LOG("gui", kLogError, "[XML] Error on write preferences file ", path);
        return false;
    }
    // Reached only after the file was written, so a failed Save leaves the change pending for the
    // next call.
    mUnreadableFile = false;
    mChanged = false;
    return true;
}

} // namespace Norvane::WrapperLib
