#pragma once
// The readable descriptions from which the factory presets are built, one
// small text file per preset (the format is documented at the reader, in
// PatchDescription.cpp). Plain C++: the preset tool reads them to write the
// preset files, the sound-check test reads them for what each preset promises.
#include <array>
#include <string>
#include <vector>

namespace Norvane::JuceNorvaneLib {

struct PatchValue {
    enum class Kind { kNumber, kText, kFloats, kTarget };

    std::string mName;
    Kind mKind = Kind::kNumber;
    float mNumber = 0.0f;       // kNumber: the normalised value
    std::string mText;          // kText: the bytes; kTarget: the target parameter's name
    std::vector<float> mFloats; // kFloats
    bool mHasFill = false;      // kFloats: the rest of the data block holds mFill
    float mFill = 0.0f;
    int mLine = 0;
};

// What a preset promises the sound check.
struct SoundCheckSpec {
    bool mPitched = false;           // sounds at the played note (plus mTranspose)
    bool mVelocitySensitive = false; // louder when played harder
    bool mSoftAttack = false;        // starts without a click
    bool mDrone = false;             // may keep sounding after the keys are up
    bool mMono = false;              // one note at a time (else a chord sounds every note)
    bool mVaries = false;            // a key struck again sounds otherwise (a sweep, echoes)
    double mReleaseSeconds = 1.0;    // silent this long after the last note-off
    int mTranspose = 0;              // sounding pitch against the played note, in semitones
    int mSplitKey = -1;              // keys below it sound mSplitTranspose off instead (-1: no split)
    int mSplitTranspose = 0;
    double mDetuneCents = 0.0;       // how far an ensemble or a bending sound strays from the note
    std::vector<int> mNotes;         // the phrase; empty: the checker's own

    // How far the given key sounds from the note played, in semitones.
    int TransposeAt(int key) const { return key < mSplitKey ? mSplitTranspose : mTranspose; }
};

struct PatchDescription {
    std::string mSource; // file the description was read from
    std::string mProduct;
    std::string mName;
    std::string mPack;
    std::string mType;
    std::vector<std::string> mCharacteristics;
    std::string mDesigner;
    std::string mComment;
    // Host-product presets: the single presets of slots 1 and 2, as
    // "<product>/<pack>/<name>"; empty for an unused slot.
    std::array<std::string, 2> mSlots;
    // A description of the same product whose values come first, as
    // "<product>/<pack>/<name>"; empty for none.
    std::string mBase;
    // A multi-part instrument's preset in multi mode holds one child per
    // part; 0 for a single preset.
    int mParts = 0;
    SoundCheckSpec mCheck;
    std::vector<PatchValue> mValues;
};

// Parses a description; throws std::runtime_error naming the source and line.
PatchDescription ParsePatchDescription(const std::string& text, const std::string& source);
PatchDescription ReadPatchDescription(const std::string& path);
// Every ".patch" file below the folder, sorted by path.
std::vector<std::string> ListPatchDescriptions(const std::string& folder);
// "<product>/<pack>/<name>": how a host-product description names a slot's preset.
std::string PatchReference(const PatchDescription& description);

} // namespace Norvane::JuceNorvaneLib
