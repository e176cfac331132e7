// Patch description format (one ".patch" file per preset, UTF-8 text):
//
//   # a comment line             blank lines are ignored
//   product: Ormond Dovetail     display name of the product (Ormond Dovetail, Halvex, Polyvault)
//   name: Round Bass             preset name, also its file name
//   pack: Factory                pack (bank) name, the folder below "Factory"; "bank:" says the same
//   type: Bass                   one of the preset types
//   characteristics: Dark, Simple
//   designer: ...                sound designer
//   comment: ...                 free text shown in the browser
//   slot1: Halvex/Factory/Felt Piano      host-product presets only: the single
//   slot2: Ormond Dovetail/Factory/Drift  preset each part loads ("<product>/<pack>/<name>")
//   base: Halvex/Factory/Init            start from that description's values (same product)
//   parts: 10                            a multi-part instrument's preset in multi mode, one child per part
//   check: pitched, velocity, soft-attack, drone, mono, varies, release 0.8, transpose -12, detune 8, notes 36 38
//          (a split: "transpose -12 below 60", the keys below 60 sound an octave down)
//   values:
//   ComplexOscPartOne_Fine = 0.5          a normalised value
//   Scheduler_Gate1In = 2/16              position 2 of a 17-position switch (2 / 16)
//   Voice1_AudioSamplePath = "Samples/Factory/Bell.wav"      text bytes
//   NoteSequencer_MatrixState = floats: 1 0 0 1 fill 0        32-bit floats (fill: the rest)
//   _Slot1___Mapped__0 = target ComplexOscPartTwo_TimbreAmount  a macro mapping in that part
//
// Headers come first; every line after "values:" is "<parameter> = <value>"
// (the name is everything before " = ", so names may hold spaces). The
// "check" words are the sound check's expectations: the preset sounds at the
// played note ("pitched", shifted by "transpose" semitones), gets louder with
// velocity ("velocity"), rises over at least 100 ms ("soft-attack"), still
// sounds halfway through and is silent "release" seconds after the last
// note-off unless it is a "drone", strays at most "detune" cents from the
// note (a detuned or chorused sound, as its description says), plays
// one note at a time ("mono") or else every note of a chord, sounds
// otherwise when a key is struck again ("varies": a sweep, echoes, a random
// or free-running modulation the description promises); "notes" are the
// keys an unpitched preset is played on (a pitched one is played over the
// keyboard).
// Parameters that are not named keep their content defaults.
#include "Preset/PatchDescription.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Norvane::JuceNorvaneLib {

namespace {

std::string Trim(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::vector<std::string> SplitWords(const std::string& text)
{
    std::istringstream stream(text);
    std::vector<std::string> words;
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

std::vector<std::string> SplitList(const std::string& text, char separator)
{
    std::vector<std::string> items;
    std::string item;
    std::istringstream stream(text);
    while (std::getline(stream, item, separator))
        if (!Trim(item).empty())
            items.push_back(Trim(item));
    return items;
}

class Parser {
  public:
    Parser(const std::string& source) : mSource(source) { mDescription.mSource = source; }

    [[noreturn]] void Fail(const std::string& message) const
    {
        throw std::runtime_error(mSource + ":" + std::to_string(mLine) + ": " + message);
    }

    double Number(const std::string& text) const
    {
        const std::string t = Trim(text);
        errno = 0;
        char* end = nullptr;
        const double value = std::strtod(t.c_str(), &end);
        if (t.empty() || end != t.c_str() + t.size() || errno != 0 || !std::isfinite(value))
            Fail("not a number: \"" + t + "\"");
        return value;
    }

    int Integer(const std::string& text) const
    {
        const double value = Number(text);
        if (value != std::floor(value) || std::fabs(value) > 1e6)
            Fail("not a whole number: \"" + text + "\"");
        return static_cast<int>(value);
    }

    void Header(const std::string& key, const std::string& value)
    {
        PatchDescription& d = mDescription;
        if (key == "product")
            d.mProduct = value;
        else if (key == "name")
            d.mName = value;
        else if (key == "pack" || key == "bank")
            d.mPack = value;
        else if (key == "type")
            d.mType = value;
        else if (key == "characteristics")
            d.mCharacteristics = SplitList(value, ',');
        else if (key == "designer")
            d.mDesigner = value;
        else if (key == "comment")
            d.mComment = d.mComment.empty() ? value : d.mComment + " " + value;
        else if (key == "slot1" || key == "slot2") {
            if (SplitList(value, '/').size() != 3)
                Fail(key + " names \"<product>/<pack>/<name>\"");
            d.mSlots[key == "slot1" ? 0 : 1] = value;
        } else if (key == "base") {
            if (SplitList(value, '/').size() != 3)
                Fail("base names \"<product>/<pack>/<name>\"");
            d.mBase = value;
        } else if (key == "parts") {
            d.mParts = Integer(value);
            if (d.mParts < 1 || d.mParts > 16)
                Fail("parts between 1 and 16");
        } else if (key == "check")
            Check(value);
        else
            Fail("unknown header \"" + key + "\"");
    }

    void Check(const std::string& value)
    {
        SoundCheckSpec& check = mDescription.mCheck;
        for (const std::string& item : SplitList(value, ',')) {
            const std::vector<std::string> words = SplitWords(item);
            const std::string& word = words.front();
            const auto argument = [&]() -> const std::string& {
                if (words.size() != 2)
                    Fail("\"" + word + "\" takes one value");
                return words[1];
            };
            if (word == "pitched" && words.size() == 1)
                check.mPitched = true;
            else if (word == "velocity" && words.size() == 1)
                check.mVelocitySensitive = true;
            else if (word == "soft-attack" && words.size() == 1)
                check.mSoftAttack = true;
            else if (word == "drone" && words.size() == 1)
                check.mDrone = true;
            else if (word == "mono" && words.size() == 1)
                check.mMono = true;
            else if (word == "varies" && words.size() == 1)
                check.mVaries = true;
            else if (word == "release") {
                check.mReleaseSeconds = Number(argument());
                if (check.mReleaseSeconds <= 0.0 || check.mReleaseSeconds > 30.0)
                    Fail("release between 0 and 30 seconds");
            } else if (word == "detune") {
                check.mDetuneCents = Number(argument());
                if (check.mDetuneCents < 0.0 || check.mDetuneCents > 50.0)
                    Fail("detune between 0 and 50 cents");
            } else if (word == "transpose" && words.size() == 4 && words[2] == "below") {
                // A split: the keys below the given one sound that far off.
                check.mSplitTranspose = Integer(words[1]);
                check.mSplitKey = Integer(words[3]);
                if (check.mSplitKey < 1 || check.mSplitKey > 127)
                    Fail("a split key between 1 and 127");
            } else if (word == "transpose")
                check.mTranspose = Integer(argument());
            else if (word == "notes") {
                check.mNotes.clear();
                for (size_t i = 1; i < words.size(); ++i) {
                    const int note = Integer(words[i]);
                    if (note < 0 || note > 127)
                        Fail("note " + words[i] + " outside 0..127");
                    check.mNotes.push_back(note);
                }
                if (check.mNotes.empty())
                    Fail("\"notes\" lists at least one note");
            } else
                Fail("unknown check \"" + item + "\"");
        }
    }

    void Value(const std::string& line)
    {
        const size_t equals = line.find(" = ");
        if (equals == std::string::npos)
            Fail("a value line reads \"<parameter> = <value>\"");
        PatchValue value;
        value.mLine = mLine;
        value.mName = Trim(line.substr(0, equals));
        const std::string text = Trim(line.substr(equals + 3));
        if (value.mName.empty() || text.empty())
            Fail("a value line reads \"<parameter> = <value>\"");
        for (const PatchValue& other : mDescription.mValues)
            if (other.mName == value.mName)
                Fail("\"" + value.mName + "\" is set twice");

        if (text.front() == '"') {
            if (text.size() < 2 || text.back() != '"')
                Fail("a text ends with a double quote");
            value.mKind = PatchValue::Kind::kText;
            value.mText = text.substr(1, text.size() - 2);
        } else if (text.rfind("floats:", 0) == 0) {
            value.mKind = PatchValue::Kind::kFloats;
            const std::vector<std::string> words = SplitWords(text.substr(7));
            for (size_t i = 0; i < words.size(); ++i) {
                if (words[i] == "fill") {
                    if (i + 2 != words.size())
                        Fail("\"fill <value>\" ends a float list");
                    value.mHasFill = true;
                    value.mFill = static_cast<float>(Number(words[i + 1]));
                    break;
                }
                value.mFloats.push_back(static_cast<float>(Number(words[i])));
            }
            if (value.mFloats.empty() && !value.mHasFill)
                Fail("an empty float list");
        } else if (text.rfind("target ", 0) == 0) {
            value.mKind = PatchValue::Kind::kTarget;
            value.mText = Trim(text.substr(7));
        } else {
            const size_t slash = text.find('/');
            double number = 0.0;
            if (slash != std::string::npos) {
                const double position = Number(text.substr(0, slash));
                const double last = Number(text.substr(slash + 1));
                if (last <= 0.0 || position < 0.0 || position > last || position != std::floor(position) ||
                    last != std::floor(last))
                    Fail("a switch position reads \"<position>/<last position>\"");
                number = position / last;
            } else {
                number = Number(text);
            }
            if (number < 0.0 || number > 1.0)
                Fail("\"" + value.mName + "\" takes a normalised value between 0 and 1");
            value.mNumber = static_cast<float>(number);
        }
        mDescription.mValues.push_back(std::move(value));
    }

    PatchDescription Parse(const std::string& text)
    {
        std::istringstream stream(text);
        bool inValues = false;
        for (std::string raw; std::getline(stream, raw);) {
            ++mLine;
            const std::string line = Trim(raw);
            if (line.empty() || line.front() == '#')
                continue;
            if (inValues) {
                Value(line);
                continue;
            }
            if (line == "values:") {
                inValues = true;
                continue;
            }
            const size_t colon = line.find(':');
            if (colon == std::string::npos)
                Fail("a header reads \"<key>: <value>\"");
            Header(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
        }
        mLine = 0;
        for (const auto& [field, label] : {std::pair{&mDescription.mProduct, "product"},
                                           {&mDescription.mName, "name"},
                                           {&mDescription.mPack, "pack"},
                                           {&mDescription.mType, "type"}})
            if (field->empty())
                Fail(std::string("no \"") + label + "\" header");
        for (const std::string* component : {&mDescription.mName, &mDescription.mPack})
            if (*component == "." || *component == ".." ||
                component->find_first_of(std::string("/\\\0", 3)) != std::string::npos)
                Fail("\"" + *component + "\" cannot be a file or folder name");
        return std::move(mDescription);
    }

  private:
    std::string mSource;
    int mLine = 0;
    PatchDescription mDescription;
};

} // namespace

PatchDescription ParsePatchDescription(const std::string& text, const std::string& source)
{
    return Parser(source).Parse(text);
}

PatchDescription ReadPatchDescription(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error(path + ": cannot be read");
    std::ostringstream text;
    text << file.rdbuf();
    return ParsePatchDescription(text.str(), path);
}

std::vector<std::string> ListPatchDescriptions(const std::string& folder)
{
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == ".patch")
            paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::string PatchReference(const PatchDescription& description)
{
    return description.mProduct + "/" + description.mPack + "/" + description.mName;
}

} // namespace Norvane::JuceNorvaneLib
