/*
 * Builds throwaway picture files for interface tests and can point the resource search at a folder
 * for a while. A tree claims an emptied folder when constructed, its methods draw images or
 * assemble header bytes and save them below that root, and its destructor deletes the folder.
 * Drawn pictures go through the WritePng overload that takes an image, while text and raw headers
 * go through WriteBytes; both create the parent folders first. The resources folder is
 * process-wide state, so a test should declare the tree before the ScopedResourcesFolder: the
 * setting is then restored before the files vanish.
 */
#include "FixturePictures.h"

#include "ImageProbes.h"

#include "Resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace Norvane::Test {

namespace {

std::filesystem::path TestDataRoot()
{
    const char* root = std::getenv("POLYVAULT_PROGRAMDATA");
    return root ? std::filesystem::path(root) : std::filesystem::temp_directory_path() / "polyvault_tests";
}

// Parameterised tests carry slashes in both names, which would otherwise nest folders: suite
// "Skins/Strip" with test "Loads/2" becomes "Skins_Strip_Loads_2". Outside a running test there is
// no test info, so a fixed name is used.
std::string RunningTestName()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info)
        return "outside_tests";
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
        if (c == '/')
            c = '_';
    return name;
}

void MakeParent(const std::string& path)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
}

std::string Big16(int value)
{
    // High byte first, as JPEG stores numbers: 640 is 0x0280 and gives 02 80. Little16 gives 80 02
    // for GIF. Both keep just the low 16 bits.
    return {static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

std::string Little16(int value)
{
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

// One JPEG marker segment: FF, marker, big-endian length (itself included), body.
std::string Segment(unsigned char marker, const std::string& body)
{
    // The + 2 counts the length field itself, so a 16-byte body is announced as 18 (00 12). The
    // body may hold at most 65533 bytes before the length overflows its two bytes.
    return std::string("\xFF", 1) + static_cast<char>(marker) + Big16(static_cast<int>(body.size()) + 2) + body;
}

} // namespace

PictureTree::PictureTree(const std::string& label)
{
    const std::filesystem::path folder = TestDataRoot() / "pictures" / (label.empty() ? RunningTestName() : label);
    // Clears what an interrupted earlier run left behind. Two trees alive in the same test need
    // different labels, because the second constructor would empty the first one's folder.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // Path() joins by plain concatenation, so the closing slash must be part of the root.
    mRoot = std::filesystem::absolute(folder).string() + "/";
}

PictureTree::~PictureTree()
{
    // With an error code, a folder that can't be removed stays behind instead of raising an
    // exception in a destructor, which would end the test program.
    std::error_code ec;
    std::filesystem::remove_all(mRoot, ec);
}

std::string PictureTree::WritePng(const std::string& relative, int width, int height, juce::Colour colour) const
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    image.clear(image.getBounds(), colour);
    return WritePng(relative, image);
}

std::string PictureTree::WritePng(const std::string& relative, const juce::Image& image) const
{
    const std::string path = Path(relative);
    MakeParent(path);
    // The qualified name is required: inside the class, the member overloads hide the free
    // function from ImageProbes.h.
    Norvane::Test::WritePng(image, path);
    return path;
}

std::string PictureTree::WriteSkinPng(const std::string& skin, const std::string& size, const std::string& relative,
                                      int width, int height, juce::Colour colour) const
{
    return WritePng(skin + "/" + size + "/" + relative, width, height, colour);
}

juce::Colour PictureTree::FrameColour(int frame)
{
    // Frame 1 is (20, 235, 128) and frame 12 is (240, 15, 128); up to there, neighbouring frames
    // lie 20 apart in red and in green, well beyond the default tolerances of Near and
    // CountDiffering. From frame 13 the casts wrap modulo 256, giving red 4, and the colours
    // repeat after 64 frames.
    return juce::Colour(static_cast<juce::uint8>(20 * frame), static_cast<juce::uint8>(255 - 20 * frame),
                        static_cast<juce::uint8>(128), static_cast<juce::uint8>(255));
}

void PictureTree::WriteStrip(const std::string& relative, int frames, int width, int height) const
{
    // The number goes before the last dot. A name with no dot gets it at the end, so "fader" gives
    // "fader1".
    const size_t dot = relative.find_last_of('.');
    const std::string stem = relative.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : relative.substr(dot);
    for (int frame = 1; frame <= frames; ++frame)
        WritePng(stem + std::to_string(frame) + extension, width, height, FrameColour(frame));
}

void PictureTree::WriteKnobStrip(const std::string& relative, int frames, int size, juce::Colour arc) const
{
    const size_t dot = relative.find_last_of('.');
    const std::string stem = relative.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : relative.substr(dot);
    const float pi = juce::MathConstants<float>::pi;
    const float start = -0.75f * pi;
    const float end = 0.75f * pi;
    const auto side = static_cast<float>(size);
    const juce::Point<float> centre(side * 0.5f, side * 0.5f);
    for (int frame = 1; frame <= frames; ++frame) {
        // Spreads the frames evenly from 0 to 1, both ends included: five frames give 0, 0.25,
        // 0.5, 0.75 and 1. A single frame rests at the start, which also avoids dividing by zero.
        const float position = frames > 1 ? static_cast<float>(frame - 1) / static_cast<float>(frames - 1) : 0.0f;
        // Angles run clockwise from twelve o'clock, from -135 to +135 degrees, so frame 3 of 5
        // points straight up.
        const float angle = start + (end - start) * position;
        juce::Image image(juce::Image::ARGB, size, size, true);
        juce::Graphics g(image);
        // The stroke adds half its width, 0.04 of the side, so the ring reaches 0.46 and stays
        // inside the picture. Its inner edge at 0.38 clears the body's radius of 0.32.
        const float ring = side * 0.42f;
        juce::Path track;
        track.addCentredArc(centre.x, centre.y, ring, ring, 0.0f, start, end, true);
        g.setColour(juce::Colour(0xff3a4652));
        g.strokePath(track,
                     juce::PathStrokeType(side * 0.08f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        // At position 0 the value arc has no length, so the first frame shows just the track.
        if (position > 0.0f) {
            juce::Path value;
            value.addCentredArc(centre.x, centre.y, ring, ring, 0.0f, start, angle, true);
            g.setColour(arc);
            g.strokePath(
                value, juce::PathStrokeType(side * 0.08f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
        const float body = side * 0.32f;
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xff5c6b7a), centre.x, centre.y - body,
                                               juce::Colour(0xff232b33), centre.x, centre.y + body, false));
        g.fillEllipse(centre.x - body, centre.y - body, body * 2.0f, body * 2.0f);
        // Measures the angle as addCentredArc does, which keeps the pointer in line with the end
        // of the value arc. For size 100 at mid position the line runs from (50, 40.4) up to (50,
        // 22.8).
        const juce::Point<float> tip = centre.getPointOnCircumference(body * 0.85f, angle);
        const juce::Point<float> base = centre.getPointOnCircumference(body * 0.3f, angle);
        g.setColour(juce::Colour(0xfff4f7fa));
        g.drawLine({base, tip}, side * 0.06f);
        WritePng(stem + std::to_string(frame) + extension, image);
    }
}

std::string PictureTree::WriteFaderCap(const std::string& relative, int width, int height) const
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    // The one-pixel inset leaves room for the outline, which is centred on the rectangle's edge.
    const juce::Rectangle<float> cap = image.getBounds().toFloat().reduced(1.0f);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xffdfe6ee), 0.0f, cap.getY(), juce::Colour(0xff8a98a6), 0.0f,
                                           cap.getBottom(), false));
    g.fillRoundedRectangle(cap, 3.0f);
    g.setColour(juce::Colour(0xff232b33));
    g.drawRoundedRectangle(cap, 3.0f, 1.0f);
    g.fillRect(cap.getX() + 3.0f, cap.getCentreY() - 1.0f, cap.getWidth() - 6.0f, 2.0f);
    return WritePng(relative, image);
}

void PictureTree::WriteKeyBitmapFolder(const std::string& relative, int firstNote, int count, int keyWidth,
                                       int keyHeight) const
{
    WriteBytes(relative + "/info.txt", "key bitmaps\n");
    for (int i = 0; i < count; ++i) {
        const int note = firstNote + i;
        // The end is exclusive and equals the next key's start: with keyWidth 10, the third key
        // spans 20 to 30. Black and white notes get equal slots here, unlike in
        // WritePianoKeyFolder.
        const std::string bounds = "_bounds_" + std::to_string(i * keyWidth) + "_" + std::to_string((i + 1) * keyWidth);
        WritePng(relative + "/key_up_" + std::to_string(note) + bounds + ".png", keyWidth, keyHeight,
                 juce::Colours::white);
        WritePng(relative + "/key_down_" + std::to_string(note) + bounds + ".png", keyWidth, keyHeight,
                 juce::Colours::grey);
    }
}

namespace {

bool IsBlackPitch(int note)
{
    // The second modulo brings negative remainders back into range: note -1 gives 11. Note 61
    // gives 1, a black key.
    const int pitch = ((note % 12) + 12) % 12;
    return pitch == 1 || pitch == 3 || pitch == 6 || pitch == 8 || pitch == 10;
}

} // namespace

void PictureTree::WritePianoKeyFolder(const std::string& relative, int firstNote, int count, int whiteWidth,
                                      int height) const
{
    WriteBytes(relative + "/info.txt", "key bitmaps\n");
    // Integer arithmetic rounds down: a white width of 20 gives a black width of 12 and a notch of
    // 6, and a height of 100 gives a black height of 62.
    const int blackWidth = whiteWidth * 6 / 10;
    const int blackHeight = height * 62 / 100;
    const int notch = blackWidth / 2;
    int white = 0;
    for (int i = 0; i < count; ++i) {
        const int note = firstNote + i;
        const bool black = IsBlackPitch(note);
        // A black key straddles the boundary after the white keys counted so far. With whiteWidth
        // 20 and firstNote 60, note 60 spans 0 to 19, note 61 spans 14 to 26 and note 62 spans 20
        // to 39.
        const int xStart = black ? white * whiteWidth - notch : white * whiteWidth;
        const int width = black ? blackWidth : whiteWidth - 1;
        for (const bool down : {false, true}) {
            juce::Image image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
            juce::Graphics g(image);
            if (black) {
                g.setColour(down ? juce::Colour(0xff4a4f58) : juce::Colour(0xff15171b));
                g.fillRect(0, 0, width, blackHeight);
                g.setColour(juce::Colour(0xff000000));
                g.drawRect(0, 0, width, blackHeight, 1);
            } else {
                // A side is notched where the black neighbour is also in the folder, so keys at
                // the ends of the range keep that side whole. In the example above, note 62 loses
                // its first 6 upper columns and resumes at 26, exactly where note 61 ends.
                const int left = i > 0 && IsBlackPitch(note - 1) ? notch : 0;
                const int right = i + 1 < count && IsBlackPitch(note + 1) ? notch : 0;
                g.setColour(down ? juce::Colour(0xffb9d4ea) : juce::Colour(0xfff4f1ea));
                g.fillRect(left, 0, width - left - right, blackHeight);
                g.fillRect(0, blackHeight, width, height - blackHeight);
                g.setColour(juce::Colour(0xff9a968e));
                g.fillRect(0, height - 3, width, 3);
            }
            const std::string name = "/key_" + std::string(down ? "down" : "up") + "_" + std::to_string(note) +
                                     "_bounds_" + std::to_string(xStart) + "_" + std::to_string(xStart + width) +
                                     ".png";
            WritePng(relative + name, image);
        }
        // Advances after both states are written, so the up and down pictures share the same
        // bounds. Black keys take no slot of their own.
        if (!black)
            ++white;
    }
}

void PictureTree::WriteSoftKeyPictures(const std::string& relative, int whiteWidth, int height) const
{
    const int blackWidth = whiteWidth * 6 / 10;
    // Same proportions as WritePianoKeyFolder, but a black picture here is cropped to the key
    // instead of being padded to full height.
    const int blackHeight = height * 62 / 100;
    const auto key = [&](const std::string& name, int width, int keyHeight, juce::Colour face, juce::Colour edge) {
        juce::Image image(juce::Image::ARGB, width, keyHeight, true, juce::SoftwareImageType());
        juce::Graphics g(image);
        g.fillAll(face);
        g.setColour(edge);
        // The added 1 keeps an edge even on keys under 30 pixels tall. A height of 100 gives 4
        // rows, starting at 96.
        g.fillRect(0, keyHeight - keyHeight / 30 - 1, width, keyHeight / 30 + 1);
        // Joined without a slash, so relative acts as a prefix: a folder must be passed as
        // "keys/".
        WritePng(relative + name, image);
    };
    key("white_released.png", whiteWidth, height, juce::Colour(0xfff4f1ea), juce::Colour(0xff9a968e));
    key("white_pressed.png", whiteWidth, height, juce::Colour(0xffb9d4ea), juce::Colour(0xff6f8ba3));
    key("black_released.png", blackWidth, blackHeight, juce::Colour(0xff15171b), juce::Colour(0xff33363d));
    key("black_pressed.png", blackWidth, blackHeight, juce::Colour(0xff4a4f58), juce::Colour(0xff6b717c));
}

std::string PictureTree::WriteBlackSvg(const std::string& relative, int width, int height) const
{
    const std::string w = std::to_string(width);
    const std::string h = std::to_string(height);
    // Halves and quarters round down: 40 x 20 gives a 20 x 10 rectangle at (10, 5).
    return WriteBytes(relative, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
                                    "\" viewBox=\"0 0 " + w + " " + h + "\"><rect x=\"" + std::to_string(width / 4) +
                                    "\" y=\"" + std::to_string(height / 4) + "\" width=\"" + std::to_string(width / 2) +
                                    "\" height=\"" + std::to_string(height / 2) + "\" fill=\"#000000\"/></svg>\n");
}

// Sizes are little-endian, so 320 x 200 is stored as 40 01 C8 00. The zero bytes need an explicit
// length, since a plain literal would end at the first one. The result is 29 bytes long.
std::string PictureTree::GifHeaderBytes(int width, int height)
{
    // Signature, logical screen (size, no colour table), then padding to a
    // plausible header length.
    std::string bytes = "GIF89a" + Little16(width) + Little16(height) + std::string("\x00\x00\x00", 3);
    bytes += std::string(16, '\0');
    return bytes;
}

// The frame header stores height before width, both big-endian: 640 x 480 appears as 01 E0 02 80.
std::string PictureTree::JpegHeaderBytes(int width, int height, int appSegments)
{
    std::string bytes = "\xFF\xD8";
    // Each segment has its own marker and length: three segments carry 16, 23 and 30 bytes, so a
    // reader reaches the frame header by following the length fields. At most 16 segments fit the
    // APP0 to APP15 markers.
    for (int i = 0; i < appSegments; ++i)
        bytes += Segment(static_cast<unsigned char>(0xE0 + i), std::string(16 + 7 * i, static_cast<char>('A' + i)));
    bytes += Segment(0xDB, std::string(65, '\x01'));
    // Baseline frame: precision, height, width, one component.
    bytes += Segment(0xC0, std::string("\x08", 1) + Big16(height) + Big16(width) + std::string("\x01\x01\x11\x00", 4));
    bytes += std::string(12, '\0');
    return bytes;
}

std::string PictureTree::WriteGifHeader(const std::string& relative, int width, int height) const
{
    return WriteBytes(relative, GifHeaderBytes(width, height));
}

std::string PictureTree::WriteJpegHeader(const std::string& relative, int width, int height, int appSegments) const
{
    return WriteBytes(relative, JpegHeaderBytes(width, height, appSegments));
}

std::string PictureTree::WriteBytes(const std::string& relative, const std::string& bytes) const
{
    const std::string path = Path(relative);
    MakeParent(path);
    // Binary mode prevents newline translation, which would alter header bytes on Windows. The
    // temporary stream closes at the end of the statement, so the contents are flushed before the
    // path is returned.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
}

// Saves the old folder in the initialiser, before the body replaces it. Nested instances must end
// in reverse order, as local variables do, for the first setting to come back.
ScopedResourcesFolder::ScopedResourcesFolder(const std::string& folder)
    : mPrevious(Resources::GetInstance().GetResourcesFolder())
{
    Resources::GetInstance().SetResourcesFolder(folder);
}

ScopedResourcesFolder::~ScopedResourcesFolder()
{
    Resources::GetInstance().SetResourcesFolder(mPrevious);
}

} // namespace Norvane::Test
