// The image manager on a temporary resource tree: placeholders and reloads,
// strips, built-in pictures, header sizes, drawables, path resolution.
#include "FixturePictures.h"
#include "UITestKit.h"

#include "LookAndFeel/NorvaneImageManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace Norvane::Test;
using namespace Norvane::JuceNorvaneLib;

const juce::Colour kDark(0xFF200000);
const juce::Colour kLight(0xFF0000C0);
const juce::Colour kPlain(0xFF00A000);
const juce::Colour kMarker(0xFFABCDEF);

juce::Colour Pixel(const juce::Image& image)
{
    return image.isValid() ? image.getPixelAt(0, 0) : juce::Colour();
}

juce::Image Marker()
{
    juce::Image image(juce::Image::ARGB, 2, 2, true);
    image.clear(image.getBounds(), kMarker);
    return image;
}

class ImageManagerTest : public ::testing::Test {
  protected:
    ImageManagerTest() : mResources(mTree.Root()) { NorvaneImageManager::DestroyInstance(); }
    ~ImageManagerTest() override { NorvaneImageManager::DestroyInstance(); }

    NorvaneImageManager& Images() { return NorvaneImageManager::GetInstance(); }

    PictureTree mTree;
    ScopedResourcesFolder mResources;
};

TEST_F(ImageManagerTest, PlaceholdersSelectTheSkinAndSizeFolders)
{
    mTree.WriteSkinPng("Dark", "x2", "knob.png", 4, 4, kDark);
    mTree.WriteSkinPng("Light", "x2", "knob.png", 4, 4, kLight);
    mTree.WritePng("plain.png", 4, 4, kPlain);
    const std::string knob = "__SKIN__/__SIZE__/knob.png";

    Images().SetSkin("Dark");
    Images().SetSizeFolder("x2");
    EXPECT_EQ(Images().ResolveImagePath(knob), mTree.Path("Dark/x2/knob.png"));
    Images().ReloadImage("plain.png");
    Images().ReloadImage(knob);
    Images().ReloadImage("plain.png");
    ASSERT_EQ(Images().GetCachedImageNames(), (std::vector<std::string>{"plain.png", knob}))
        << "a cached name reloads in place";
    EXPECT_EQ(Pixel(*Images().FindCachedImage(knob)), kDark);
    EXPECT_EQ(Pixel(*Images().FindCachedImage("plain.png")), kPlain);

    // Marked entries show which ones a skin change reloads.
    juce::Image* knobImage = Images().FindCachedImage(knob);
    juce::Image* plainImage = Images().FindCachedImage("plain.png");
    *knobImage = Marker();
    *plainImage = Marker();
    Images().SetSkin("Dark");
    EXPECT_EQ(Pixel(*knobImage), kMarker) << "the same skin reloads nothing";

    Images().SetSkin("Light");
    EXPECT_EQ(Images().GetCachedImageNames(), (std::vector<std::string>{"plain.png", knob}));
    EXPECT_EQ(Images().FindCachedImage(knob), knobImage) << "a reload keeps the entry's image object";
    EXPECT_EQ(Pixel(*knobImage), kLight);
    EXPECT_EQ(Pixel(*plainImage), kMarker) << "names without placeholders keep their images";

    Images().SetSizeFolder("x1");
    EXPECT_FALSE(knobImage->isValid()) << "Light/x1/knob.png does not exist";
}

TEST_F(ImageManagerTest, StripsAreNumberedFiles)
{
    mTree.WriteStrip("fader.png", 4, 3, 3);
    EXPECT_EQ(Pixel(Images().GetImageStrip("fader.png", 3)), PictureTree::FrameColour(3));
    EXPECT_EQ(Pixel(Images().GetImageStrip("fader.png", 1)), PictureTree::FrameColour(1));
    EXPECT_EQ(Images().GetImageStripCount(), 1u) << "registered once";
    EXPECT_FALSE(Images().GetImageStrip("fader.png", 9).isValid());
    EXPECT_EQ(Images().GetCachedImageCount(), 0u) << "frames are not kept";

    std::string path = "unchanged";
    EXPECT_TRUE(Images().FindImageFile("fader.png", path, true, false));
    EXPECT_EQ(path, mTree.Path("fader.png"));
    EXPECT_FALSE(Images().FindImageFile("fader.png", path = "unchanged", false, false)) << "no file of that name";
    EXPECT_EQ(path, "unchanged");
    mTree.WritePng("single.png", 2, 2, kPlain);
    EXPECT_TRUE(Images().FindImageFile("single.png", path, true, false)) << "no frame 1: the name itself";
    EXPECT_FALSE(Images().FindImageFile("missing.png", path = "unchanged", true, false));
    EXPECT_EQ(path, "unchanged");

    // The strip name keeps its placeholders; the resolved name follows the skin.
    mTree.WriteStrip("Dark/led.png", 2, 2, 2);
    mTree.WriteStrip("Light/led.png", 3, 2, 2);
    Images().SetSkin("Dark");
    EXPECT_TRUE(Images().GetImageStrip("__SKIN__/led.png", 2).isValid());
    EXPECT_FALSE(Images().GetImageStrip("__SKIN__/led.png", 3).isValid());
    Images().SetSkin("Light");
    EXPECT_TRUE(Images().GetImageStrip("__SKIN__/led.png", 3).isValid());

    // A strip that cannot be registered gives a null image once, without looping.
    EXPECT_FALSE(Images().GetImageStrip("", 1).isValid());
    EXPECT_EQ(Images().GetImageStripCount(), 2u);
}

TEST_F(ImageManagerTest, BuiltInPicturesComeFromTheResourceFolders)
{
    mTree.WritePng("bitmap/predefined/CrossBtn_Inactive.png", 5, 5, kPlain);
    juce::Image* inactive = Images().GetImage(2);
    ASSERT_NE(inactive, nullptr);
    EXPECT_EQ(Pixel(*inactive), kPlain) << "the first resource folder that has it";
    EXPECT_EQ(Images().GetImage(2), inactive);
    EXPECT_EQ(Images().GetCachedImageCount(), 1u) << "loaded once";
    EXPECT_EQ(Images().GetPredefinedImagePath(7), Images().GetPredefinedImagePath(6));
    EXPECT_EQ(Images().GetPredefinedImagePath(11), "bitmap/predefined/Choice.svg");

    LogCapture log;
    EXPECT_EQ(Images().GetImage(13), nullptr);
    EXPECT_TRUE(log.Contains("Predefined image path not found : 13"));
    EXPECT_TRUE(log.Contains("NorvaneImageManager::GetImage ]")) << "a located record";
    EXPECT_EQ(Images().GetPredefinedImagePath(10), "");
    EXPECT_EQ(Images().GetImage(10), nullptr) << "asking for a path does not make a picture";
}

TEST_F(ImageManagerTest, HeaderSizes)
{
    mTree.WritePng("wide.png", 640, 480, kPlain);
    mTree.WriteGifHeader("wide.gif", 640, 480);
    mTree.WriteJpegHeader("wide.jpg", 640, 480, 3);
    const std::string jpeg = PictureTree::JpegHeaderBytes(640, 480, 2);
    // A segment length that runs past the end, and one that would never advance.
    std::string pastEnd = jpeg.substr(0, 2) + "\xFF\xE0\x7F\xFF" + std::string(30, 'x');
    std::string stuck = jpeg.substr(0, 2) + std::string("\xFF\xE0\x00\x00", 4) + std::string(30, 'x');
    struct Case {
        std::string mPath;
        bool mRead;
    };
    const std::vector<Case> cases = {
        {mTree.Path("wide.png"), true},
        {mTree.Path("wide.gif"), true},
        {mTree.Path("wide.jpg"), true},
        {mTree.WriteBytes("short.png", std::string(20, '\x89')), false},
        {mTree.WriteBytes("text.png", std::string(64, 'a')), false},
        {mTree.WriteBytes("cut.jpg", jpeg.substr(0, jpeg.size() - 30)), false},
        {mTree.WriteBytes("past_end.jpg", pastEnd), false},
        {mTree.WriteBytes("stuck.jpg", stuck), false},
        {mTree.Path("missing.png"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mPath);
        int width = -1;
        int height = -1;
        EXPECT_EQ(NorvaneImageManager::ReadImageFileSize(c.mPath, width, height), c.mRead);
        EXPECT_EQ(width, c.mRead ? 640 : -1);
        EXPECT_EQ(height, c.mRead ? 480 : -1);
    }
}

TEST_F(ImageManagerTest, DrawablesAreCachedByName)
{
    mTree.WriteBlackSvg("Dark/icon.svg", 24, 24);
    mTree.WriteBlackSvg("Light/icon.svg", 12, 12);
    {
        LogCapture log;
        EXPECT_EQ(Images().GetDrawable("nothing.svg"), nullptr);
        EXPECT_EQ(Images().GetDrawable("nothing.svg"), nullptr);
        EXPECT_EQ(log.Count("[CONF] File not found on"), 1u) << "a failed load is cached too";
    }
    Images().SetSkin("Dark");
    juce::Drawable* icon = Images().GetDrawable("__SKIN__/icon.svg");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getDrawableBounds().toNearestInt(), juce::Rectangle<int>(6, 6, 12, 12));
    Images().SetSkin("Light");
    EXPECT_EQ(Images().GetDrawable("__SKIN__/icon.svg"), icon) << "drawables keep their first picture";
    Images().ClearCache();
    EXPECT_EQ(Images().GetDrawable("__SKIN__/icon.svg"), icon) << "the cache of images only";
}

TEST_F(ImageManagerTest, PathResolution)
{
    const std::string plain = mTree.WritePng("plain.png", 2, 2, kPlain);
    EXPECT_EQ(Images().ResolveImagePath(plain), plain) << "an absolute path stays as it is";
    EXPECT_EQ(Images().ResolveImagePath("plain.png"), plain);
    const std::string deep = mTree.WritePng("sub/deep.png", 2, 2, kPlain);
    EXPECT_EQ(Images().ResolveImagePath("sub\\deep.png"), deep) << "content separators are read";
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(Images().ResolveImagePath("nowhere/x.png"), cwd + "/nowhere/x.png");
    EXPECT_EQ(Images().ResolveImagePath(mTree.Path("absent.png")), mTree.Path("absent.png"));
    EXPECT_EQ(Images().ResolveImagePath(""), "");
    EXPECT_FALSE(Images().LoadImage("nowhere/x.png").isValid());
    EXPECT_FALSE(Images().LoadImage("").isValid());

    std::string path;
    EXPECT_TRUE(Images().FindImageFile(plain, path, false, false));
    EXPECT_EQ(path, plain);

    Images().ReloadImage(plain);
    Images().ReloadImage("");
    EXPECT_EQ(Images().GetCachedImageCount(), 1u);
    Images().ReloadImageStrip("strip.png");
    Images().ClearCache();
    EXPECT_EQ(Images().GetCachedImageCount(), 0u);
    EXPECT_EQ(Images().GetImageStripCount(), 0u);
}

// A picture that is neither PNG nor JPEG (nor SVG for drawables) never reaches
// the framework's decoders, whatever its name says.
TEST_F(ImageManagerTest, OnlyPngJpegAndSvgReachTheDecoders)
{
    const std::string png = mTree.WritePng("fine.png", 3, 2, kPlain);
    EXPECT_TRUE(Images().LoadImage(png).isValid());
    EXPECT_NE(Images().GetDrawable(png), nullptr);
    mTree.WriteBlackSvg("fine.svg", 4, 4);
    EXPECT_NE(Images().GetDrawable(mTree.Path("fine.svg")), nullptr);

    for (const std::string& bad : {mTree.WriteGifHeader("moving.gif", 8, 8), mTree.WriteGifHeader("named.png", 8, 8),
                                   mTree.WriteBytes("text.jpg", std::string(64, 'a'))}) {
        SCOPED_TRACE(bad);
        LogCapture log;
        EXPECT_FALSE(Images().LoadImage(bad).isValid());
        EXPECT_TRUE(log.Contains("it is neither a PNG nor a JPEG file"));
        EXPECT_EQ(Images().GetDrawable(bad), nullptr);
        EXPECT_TRUE(log.Contains("it is not a PNG, JPEG or SVG file"));
    }

    // Text the framework's drawable loader offered its PNG reader first (it
    // passes that reader's check on "PNG" at its second byte), which crashed.
    const std::string pngText = mTree.WriteBytes(
        "png-text.svg", std::string("<PNG\r\n\x1a\nns0 \x08le5\r'\r\r\r\r\r\r\r\r\">&14 L", 33));
    LogCapture log;
    EXPECT_EQ(Images().GetDrawable(pngText), nullptr);
    EXPECT_TRUE(log.Contains("png-text.svg not loaded: it is not an SVG drawing"));
}

namespace {

uint32_t Crc32(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string BigEndian(uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// A well-formed PNG header (chunk checksums right) claiming the size, over a
// few bytes of pixels.
std::string PngClaiming(uint32_t width, uint32_t height)
{
    const auto chunk = [](const std::string& type, const std::string& data) {
        return BigEndian(static_cast<uint32_t>(data.size())) + type + data + BigEndian(Crc32(type + data));
    };
    const std::string header = BigEndian(width) + BigEndian(height) + std::string("\x08\x06\x00\x00\x00", 5);
    // The 2 x 2 picture's rows (a filter byte and 8 zero bytes each) in one
    // stored deflate block, with its checksum.
    const std::string pixels = std::string("\x78\x01\x01\x12\x00\xed\xff", 7) + std::string(18, '\0') +
                               std::string("\x00\x12\x00\x01", 4);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", pixels) + chunk("IEND", "");
}

} // namespace

// The framework allocates a picture at the size its header claims before
// decoding it: a header beyond any screen's size keeps the file from the
// decoder.
TEST_F(ImageManagerTest, APictureClaimingAHugeSizeIsNotDecoded)
{
    const std::string fine = mTree.WriteBytes("claims_fine.png", PngClaiming(2, 2));
    int width = 0, height = 0;
    ASSERT_TRUE(NorvaneImageManager::ReadImageFileSize(fine, width, height));
    EXPECT_TRUE(Images().LoadImage(fine).isValid()) << "the same file at a small size decodes";
    EXPECT_EQ(width, 2);
    for (const std::string& huge :
         {mTree.WriteBytes("claims_huge.png", PngClaiming(40000, 40000)),
          mTree.WriteBytes("claims_wide.png", PngClaiming(0x80000000u, 1)),
          mTree.WriteJpegHeader("claims_huge.jpg", 65000, 65000, 1)}) {
        SCOPED_TRACE(huge);
        LogCapture log;
        EXPECT_FALSE(Images().LoadImage(huge).isValid());
        EXPECT_TRUE(log.Contains("is out of bounds"));
        EXPECT_EQ(Images().GetDrawable(huge), nullptr);
        EXPECT_EQ(log.Count("is out of bounds"), 2u);
    }
}

// A PNG whose pixel data no longer matches its checksum (the framework's own
// reader let libpng jump into a finished frame on it) is refused, logged.
TEST_F(ImageManagerTest, ADamagedPngIsRefusedWithAnError)
{
    std::string bytes = PngClaiming(2, 2);
    bytes[8 + 25 + 8 + 10] ^= 0x40; // a pixel byte of the IDAT chunk
    const std::string damaged = mTree.WriteBytes("damaged.png", bytes);
    LogCapture log;
    EXPECT_FALSE(Images().LoadImage(damaged).isValid());
    EXPECT_EQ(Images().GetDrawable(damaged), nullptr);
    EXPECT_EQ(log.Count("damaged.png not loaded"), 2u);
}

namespace {

// A baseline JPEG of one colour, as libjpeg writes it: the frame header comes
// before the Huffman tables and the scan.
std::string JpegOf(int width, int height, juce::Colour colour)
{
    juce::Image image(juce::Image::RGB, width, height, false);
    image.clear(image.getBounds(), colour);
    juce::MemoryOutputStream out;
    juce::JPEGImageFormat format;
    format.setQuality(0.9f);
    if (!format.writeImageToStream(image, out))
        return {};
    return std::string(static_cast<const char*>(out.getData()), out.getDataSize());
}

size_t MarkerAt(const std::string& bytes, unsigned char marker)
{
    return bytes.find(std::string{'\xFF', static_cast<char>(marker)});
}

} // namespace

// libjpeg carries on past a fatal error when its handler returns, as the
// framework's reader lets it: a damaged JPEG is refused, logged, and a whole
// one decodes.
TEST_F(ImageManagerTest, ADamagedJpegIsRefusedWithAnError)
{
    const std::string whole = JpegOf(6, 4, kPlain);
    ASSERT_NE(MarkerAt(whole, 0xC4), std::string::npos);
    ASSERT_LT(MarkerAt(whole, 0xC0), MarkerAt(whole, 0xC4));
    const juce::Image image = Images().LoadImage(mTree.WriteBytes("whole.jpg", whole));
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getBounds(), juce::Rectangle<int>(0, 0, 6, 4));
    const juce::Colour pixel = image.getPixelAt(5, 3);
    EXPECT_LE(std::abs(pixel.getGreen() - kPlain.getGreen()) + std::abs(pixel.getRed() - kPlain.getRed()) +
                  std::abs(pixel.getBlue() - kPlain.getBlue()),
              12)
        << pixel.toDisplayString(true);
    EXPECT_NE(Images().GetDrawable(mTree.Path("whole.jpg")), nullptr);

    std::string huffman = whole;
    // Sixteen code lengths of 255 codes each, 4080 values over a table of 256
    // (libjpeg copied them over its stack once its handler returned).
    const size_t table = MarkerAt(huffman, 0xC4);
    huffman.replace(table + 5, 16, std::string(16, '\xFF'));
    huffman.insert(table + 21, std::string(4100, '\0'));
    std::string component = whole;
    component[MarkerAt(component, 0xDA) + 5] = '\x7F'; // a scan of a component the frame lacks
    std::string precision = whole;
    precision[MarkerAt(precision, 0xC0) + 4] = '\x0C'; // samples of 12 bits

    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"huffman.jpg", huffman}, {"component.jpg", component}, {"precision.jpg", precision}}) {
        SCOPED_TRACE(name);
        const std::string path = mTree.WriteBytes(name, bytes);
        LogCapture log;
        EXPECT_FALSE(Images().LoadImage(path).isValid());
        EXPECT_EQ(Images().GetDrawable(path), nullptr);
        EXPECT_EQ(log.Count(name + " not loaded"), 2u);
    }
}

// The framework's SVG reader makes integer bounds of the coordinates it reads,
// unchecked: a drawing with a coordinate of enormous size, or a text that is
// not well-formed UTF-8, is refused unread.
TEST_F(ImageManagerTest, ADrawingOfEnormousExtentIsRefused)
{
    const std::string far = mTree.WriteBytes(
        "far.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\">"
                   "<path d=\"M0 0 L1e30 0 L1e30 1e30 Z\"/></svg>");
    LogCapture log;
    EXPECT_EQ(Images().GetDrawable(far), nullptr);
    EXPECT_TRUE(log.Contains("far.svg not loaded: a number of its drawing is out of bounds"));
    mTree.WriteBlackSvg("near.svg", 4, 4);
    EXPECT_NE(Images().GetDrawable(mTree.Path("near.svg")), nullptr);
    // The reader takes a number right after another's unit as the next one.
    const std::string afterUnit = mTree.WriteBytes(
        "after-unit.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 5.50mm" + std::string(44, '5') +
                              "\"><path d=\"M0 0 L4 0 L4 4 Z\"/></svg>");
    EXPECT_EQ(Images().GetDrawable(afterUnit), nullptr);
    EXPECT_TRUE(log.Contains("after-unit.svg not loaded: a number of its drawing is out of bounds"));
    // It also takes a run of letters there for a number, and the one after it
    // as the next.
    const std::string afterLetters = mTree.WriteBytes(
        "after-letters.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" height=\"48\" viewBox=\"RR8888888888R8 7\">"
                             "<path d=\"M0 0 L4 0 L4 4 Z\"/></svg>");
    EXPECT_EQ(Images().GetDrawable(afterLetters), nullptr);
    EXPECT_TRUE(log.Contains("after-letters.svg not loaded: a value of its drawing does not read or is out of bounds"));
    const std::string colour = mTree.WriteBytes(
        "colour.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4mm\" height=\"4mm\" viewBox=\"0 0 4 4\">"
                      "<path id=\"p12e3456789\" fill=\"#1e9999\" d=\"M0 0 L4 0 L4 4 Z\"/></svg>");
    EXPECT_NE(Images().GetDrawable(colour), nullptr) << "names and colours keep their digits";

    // The reader's strings copy a malformed UTF-8 sequence past their end.
    const std::string malformed = mTree.WriteBytes(
        "malformed.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\">"
                         "<path d=\"M0 0 L4 0 L4 4 Z\xF0\x9F\"/></svg>");
    EXPECT_EQ(Images().GetDrawable(malformed), nullptr);
    EXPECT_TRUE(log.Contains("malformed.svg not loaded: its text is not well-formed UTF-8"));

    // The reader's path parser steps past the end of path data whose last
    // horizontal or vertical line has no coordinate.
    for (const auto& [file, d, loads] : std::vector<std::tuple<std::string, std::string, bool>>{
             {"h-last.svg", "M0 0 L4 0 H", false},
             {"v-spaces.svg", "M0 0 L4 4 v , ", false},
             {"reference.svg", "M0 0 L4 4 &#86;", false},
             {"huge-after-letter.svg", "M36666666666666666666666 13.5 L17.98 13.33 Z", false},
             {"junk-after-v.svg", "M3 21 L3 3 v> ", false},
             {"exponent-after-h.svg", "M0 0 H5e ", false},
             // The reader skips the letters after a failed line one by one, so
             // the "h" of a word becomes a command and the "t" after it its
             // skipped character: the last command letter is not the one in force.
             {"word-after-line.svg", "M3 21 L17NG\nheight ", false},
             {"not-ascii.svg", "M0 0 L4 4 \xC2\xA0", false},
             // Path data keeps to the grammar: letters that are no command,
             // and commands without their numbers, are refused.
             {"word-after-line-ends.svg", "M3 21 L17NG\nheight4", false},
             {"long-exponent.svg", "M3 21 L000e2200000000000.50 18.87 L1 Z", false},
             {"short-exponent.svg", "M0 0 L4e0 0 L4 4e+00 Z", true},
             {"spaces-after-h.svg", "M0 0 H5 V4 ", true},
             {"junk-no-spaces.svg", "M0 0 H5 x", false},
             {"h-done.svg", "M0 0 H4 V4 h-4 Z", true},
             {"h-then-z.svg", "M0 0 H4 V Z", false},
             {"compact.svg", "M.5-.5l1.5.5a1 1 0 01 2 0c1,1 2,2 3,3s1 1 2 2Q1 1 2 2t1 1z", true},
             // Relative moves, each modest, that run far out.
             {"relative-run.svg", "M0 0 l900000 0 900000 0 0 900000", false},
             {"no-move-first.svg", "L4 4 Z", false}}) {
        const std::string path = mTree.WriteBytes(
            file, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\"><path fill=\"#000\" d=\"" + d +
                      "\"/></svg>");
        EXPECT_EQ(Images().GetDrawable(path) != nullptr, loads) << d;
        if (!loads) {
            EXPECT_TRUE(log.Contains(file + " not loaded: a path of its drawing is incomplete or out of bounds")) << d;
        }
    }

    const std::string joined = mTree.WriteBytes(
        "joined.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\"><path fill=\"#000\"d=\"M0 0 "
                      "L22e000000000000800 1 Z\"/></svg>");
    EXPECT_EQ(Images().GetDrawable(joined), nullptr) << "path data right after another attribute's quote";
    EXPECT_TRUE(log.Contains("joined.svg not loaded: a path of its drawing is incomplete or out of bounds"));

    // The framework's XML reader can loop for ever on a processing
    // instruction among the elements; the XML declaration at the start is fine.
    const std::string declared = mTree.WriteBytes(
        "declared.svg", "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\">"
                        "<path fill=\"#000\" d=\"M0 0 H4 V4 Z\"/></svg>");
    EXPECT_NE(Images().GetDrawable(declared), nullptr);
    const std::string inner = mTree.WriteBytes("inner.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"><?pi here?>"
                                       "<path fill=\"#000\" d=\"M0 0 H4 V4 Z\"/></svg>");
    EXPECT_EQ(Images().GetDrawable(inner), nullptr);
    EXPECT_TRUE(log.Contains("inner.svg not loaded: it holds a processing instruction after its start"));
}

// The framework's reader rounds its bounds to int as it builds a drawing, so
// a scale of its content area, or a part of SVG beyond shapes and groups,
// reaches it with values it overflows on.
TEST_F(ImageManagerTest, OnlyPlainBoundedDrawingsReachTheReader)
{
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" ";
    const std::string triangle = "<path d=\"M0 0 L900000 0 L900000 900000 Z\"/>";
    LogCapture log;
    for (const auto& [file, text, refusal] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"scaled.svg", svg + "width=\"24\" height=\"24\" viewBox=\"0 0 0.001 0.001\">" + triangle + "</svg>",
              "it is scaled beyond the bound"},
             {"box-words.svg", svg + "width=\"24\" height=\"24\" viewBox=\"1g/2000/svg\">" + triangle + "</svg>",
              "a value of its drawing does not read or is out of bounds"},
             {"empty-box.svg", svg + "width=\"24\" height=\"24\" viewBox=\"0 0 0 24\">" + triangle + "</svg>",
              "a value of its drawing does not read or is out of bounds"},
             {"percent.svg", svg + "width=\"100%\" height=\"24\">" + triangle + "</svg>",
              "a value of its drawing does not read or is out of bounds"},
             {"nested.svg", svg + "width=\"24\" height=\"24\"><svg viewBox=\"0 0 1 1\">" + triangle + "</svg></svg>",
              "it uses parts of SVG the interface does not draw"},
             {"transform.svg", svg + "width=\"24\" height=\"24\"><g transform=\"scale(5000)\">" + triangle + "</g></svg>",
              "it uses parts of SVG the interface does not draw"},
             {"style.svg", svg + "width=\"24\" height=\"24\"><path style=\"fill:red\" d=\"M0 0 H4 V4 Z\"/></svg>",
              "it uses parts of SVG the interface does not draw"},
             {"use.svg", svg + "width=\"24\" height=\"24\"><path id=\"p\" d=\"M0 0 H4 V4 Z\"/><use href=\"#p\"/></svg>",
              "it uses parts of SVG the interface does not draw"},
             {"colour-call.svg", svg + "width=\"24\" height=\"24\"><path fill=\"rgb(1,2\" d=\"M0 0 H4 V4 Z\"/></svg>",
              "a value of its drawing does not read or is out of bounds"},
             {"plain.svg",
              svg + "width=\"4mm\" height=\"24\" viewBox=\"-2 -2 12 12\" preserveAspectRatio=\"xMidYMid meet\">"
                    "<title>Plain</title><g id=\"all\" fill=\"#102030\" stroke=\"black\" stroke-width=\"0.5px\" opacity=\".5\">"
                    "<rect x=\"1\" y=\"1\" width=\"2\" height=\"2\" rx=\"0.5\"/><circle cx=\"5\" cy=\"5\" r=\"1\"/>"
                    "<ellipse cx=\"5\" cy=\"2\" rx=\"2\" ry=\"1\"/><line x1=\"0\" y1=\"0\" x2=\"8\" y2=\"8\"/>"
                    "<polyline points=\"0,0 1,1 2,0\"/><polygon fill-rule=\"evenodd\" points=\"3 3 4 4 3 4\"/>"
                    "<path stroke-linecap=\"round\" d=\"M1 7 h2 v1 h-2 z\"/></g></svg>",
              ""}}) {
        const std::string path = mTree.WriteBytes(file, text);
        EXPECT_EQ(Images().GetDrawable(path) != nullptr, refusal.empty()) << text;
        if (!refusal.empty()) {
            EXPECT_TRUE(log.Contains(file + " not loaded: " + refusal)) << text;
        }
    }
}

TEST_F(ImageManagerTest, TransparencyAndSvgNames)
{
    juce::Image clear(juce::Image::ARGB, 3, 3, true);
    EXPECT_TRUE(NorvaneImageManager::IsImageFullyTransparent(nullptr));
    EXPECT_TRUE(NorvaneImageManager::IsImageFullyTransparent(&clear));
    clear.setPixelAt(2, 1, juce::Colour(0x01000000));
    EXPECT_FALSE(NorvaneImageManager::IsImageFullyTransparent(&clear));
    juce::Image opaque(juce::Image::RGB, 2, 2, true);
    EXPECT_FALSE(NorvaneImageManager::IsImageFullyTransparent(&opaque));

    for (const auto& [name, svg] : std::vector<std::pair<std::string, bool>>{
             {"a.svg", true}, {"dir.v1/a.svg", true}, {"a.SVG", false}, {"a.svgz", false}, {"svg", false}, {"", false}})
        EXPECT_EQ(NorvaneImageManager::IsSvgFile(name), svg) << name;
}

TEST_F(ImageManagerTest, SkinConstantReachesTheImageManager)
{
    mTree.WriteSkinPng("modern", "", "knob.png", 2, 2, kDark);
    Images().ReloadImage("__SKIN__/knob.png");
    TestUIBuilder builder;
    XmlFromString xml(R"(<constants><string name="__SKIN__" value="modern"/></constants>)");
    builder.BuildConstantsAndMacrosNode(xml.Root(), true);
    EXPECT_EQ(Images().GetSkin(), "modern");
    EXPECT_EQ(Pixel(*Images().FindCachedImage("__SKIN__/knob.png")), kDark) << "the skin change reloaded it";
}

} // namespace
