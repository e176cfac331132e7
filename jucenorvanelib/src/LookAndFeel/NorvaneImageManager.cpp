#include "LookAndFeel/NorvaneImageManager.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/Utf8Check.h"

#include "CLog.h"
#include "Resources.h"
#include "platform/Platform.h"

#include <png.h>
// jpeglib.h needs FILE and size_t declared before it.
#include <cstdio>
#include <csetjmp>
#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cctype>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace Norvane::JuceNorvaneLib {

namespace {

constexpr const char* kSkinPlaceholder = "__SKIN__";
constexpr const char* kSizePlaceholder = "__SIZE__";

bool HasPlaceholder(const std::string& name)
{
    return name.find(kSkinPlaceholder) != std::string::npos || name.find(kSizePlaceholder) != std::string::npos;
}

bool IsAbsolute(const std::string& path)
{
    return !path.empty() && std::filesystem::path(path).is_absolute();
}

bool IsRegularFile(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// A relative path taken against the working folder.
std::string MakeAbsolute(const std::string& path)
{
    if (IsAbsolute(path))
        return path;
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::current_path(ec);
    return (ec ? std::string() : folder.string()) + "/" + path;
}

// "knob.png", 12 -> "knob12.png"; a name without extension gets the number at its end.
std::string FrameFileName(const std::string& name, int frame)
{
    const size_t dot = name.find_last_of('.');
    const size_t separator = name.find_last_of("/\\");
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
        return name + std::to_string(frame);
    return name.substr(0, dot) + std::to_string(frame) + name.substr(dot);
}

uint32_t BigEndian16(const unsigned char* bytes)
{
    return (uint32_t(bytes[0]) << 8) | bytes[1];
}

uint32_t BigEndian32(const unsigned char* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
}

uint32_t LittleEndian16(const unsigned char* bytes)
{
    return (uint32_t(bytes[1]) << 8) | bytes[0];
}

bool IsJpegFrameHeader(unsigned char marker)
{
    switch (marker) {
    case 0xC0:
    case 0xC1:
    case 0xC2:
    case 0xC3:
    case 0xC9:
    case 0xCA:
    case 0xCB:
        return true;
    default:
        return false;
    }
}

// Walks the JPEG segments from offset 2 up to the first frame header. Each
// segment is read as 12 bytes at its start, and only when they lie within the
// file; a segment length below 2 (which would not advance) ends the walk.
bool ReadJpegSize(std::ifstream& file, uint64_t fileSize, const unsigned char* header, int& width, int& height)
{
    std::array<unsigned char, 12> segment{};
    std::copy(header + 2, header + 14, segment.begin());
    uint64_t start = 2;
    while (segment[0] == 0xFF) {
        if (IsJpegFrameHeader(segment[1])) {
            height = static_cast<int>(BigEndian16(&segment[5]));
            width = static_cast<int>(BigEndian16(&segment[7]));
            return true;
        }
        const uint32_t length = BigEndian16(&segment[2]);
        if (length < 2)
            return false;
        start += 2 + length;
        if (start + segment.size() > fileSize)
            return false;
        file.seekg(static_cast<std::streamoff>(start));
        if (!file.read(reinterpret_cast<char*>(segment.data()), static_cast<std::streamsize>(segment.size())))
            return false;
    }
    return false;
}

} // namespace

NorvaneImageManager::NorvaneImageManager()
{
    mPredefinedImages = {
        {0, "bitmap/predefined/CrossBtn_Pressed.png"}, {1, "bitmap/predefined/CrossBtn_Hover.png"},
        {2, "bitmap/predefined/CrossBtn_Inactive.png"}, {3, "bitmap/predefined/Export.svg"},
        {4, "bitmap/predefined/Import.svg"},           {5, "bitmap/predefined/Infos.svg"},
        {6, "bitmap/predefined/Save.svg"},             {7, "bitmap/predefined/Save.svg"},
        {8, "bitmap/predefined/Settings.svg"},         {9, "bitmap/predefined/Zoom.svg"},
        {11, "bitmap/predefined/Choice.svg"},          {12, "bitmap/predefined/Firmware.svg"},
    };
}

NorvaneImageManager::~NorvaneImageManager() = default;

void NorvaneImageManager::SetSkin(const std::string& skin)
{
    if (skin == mSkin)
        return;
    mSkin = skin;
    ReloadAllImages();
}

void NorvaneImageManager::SetSizeFolder(const std::string& sizeFolder)
{
    if (sizeFolder == mSizeFolder)
        return;
    mSizeFolder = sizeFolder;
    ReloadAllImages();
}

std::string NorvaneImageManager::ReplacePlaceholders(const std::string& name) const
{
    const DeclarativeUI::TextConstants placeholders = {{kSkinPlaceholder, mSkin}, {kSizePlaceholder, mSizeFolder}};
    return DeclarativeUI::ResolveConstant(name, placeholders);
}

std::string NorvaneImageManager::ResolveImagePath(const std::string& name) const
{
    if (name.empty())
        return {};
    const std::string relative = Platform::ToNativeSeparators(ReplacePlaceholders(name));
    std::string path = relative;
    if (!IsRegularFile(relative) && !IsAbsolute(relative)) {
        std::string folder;
        if (Resources::GetInstance().FindFile(relative, folder, true))
            path = folder + relative;
    }
    return MakeAbsolute(path);
}

bool NorvaneImageManager::FindImageFile(const std::string& name, std::string& outPath, bool isStrip,
                                        bool logIfMissing) const
{
    const std::string replaced = Platform::ToNativeSeparators(ReplacePlaceholders(name));
    if (IsAbsolute(replaced)) {
        if (!IsRegularFile(isStrip ? FrameFileName(replaced, 1) : replaced) && !IsRegularFile(replaced))
            return false;
        outPath = name;
        return true;
    }
    std::string folder;
    Resources& resources = Resources::GetInstance();
    if ((isStrip && resources.FindFile(FrameFileName(replaced, 1), folder, logIfMissing)) ||
        resources.FindFile(replaced, folder, logIfMissing)) {
        outPath = MakeAbsolute(folder) + name;
        return true;
    }
    return false;
}

bool NorvaneImageManager::ReadImageFileSize(const std::string& path, int& width, int& height)
{
    std::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file.is_open())
        return false;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size <= 23)
        return false;
    file.seekg(0, std::ios::beg);
    std::array<unsigned char, 24> header{};
    if (!file.read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(header.size())))
        return false;

    if (header[0] == 0xFF && header[1] == 0xD8 && header[2] == 0xFF)
        return ReadJpegSize(file, static_cast<uint64_t>(size), header.data(), width, height);
    if (header[0] == 'G' && header[1] == 'I' && header[2] == 'F') {
        width = static_cast<int>(LittleEndian16(&header[6]));
        height = static_cast<int>(LittleEndian16(&header[8]));
        return true;
    }
    static constexpr unsigned char kPngSignature[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    if (std::equal(std::begin(kPngSignature), std::end(kPngSignature), header.begin()) && header[12] == 'I' &&
        header[13] == 'H' && header[14] == 'D' && header[15] == 'R') {
        width = static_cast<int>(BigEndian32(&header[16]));
        height = static_cast<int>(BigEndian32(&header[20]));
        return true;
    }
    return false;
}

namespace {

enum class PictureKind { kUnknown, kPng, kJpeg, kSvg };

// What a picture file holds, judged by its first bytes. Only PNG and JPEG
// (and SVG for drawables) reach the framework's decoders: those are the
// formats skins use, and the framework's other decoders read out of bounds
// on some inputs.
PictureKind ReadPictureKind(const std::string& path)
{
    std::ifstream file(path, std::ios::in | std::ios::binary);
    std::array<char, 8> header{};
    if (!file.is_open() || !file.read(header.data(), static_cast<std::streamsize>(header.size())))
        return PictureKind::kUnknown;
    static constexpr unsigned char kPng[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    if (std::equal(std::begin(kPng), std::end(kPng), reinterpret_cast<const unsigned char*>(header.data())))
        return PictureKind::kPng;
    if (static_cast<unsigned char>(header[0]) == 0xFF && static_cast<unsigned char>(header[1]) == 0xD8 &&
        static_cast<unsigned char>(header[2]) == 0xFF)
        return PictureKind::kJpeg;
    // SVG text, perhaps after a byte-order mark or white space.
    const std::string text(header.data(), header.size());
    const size_t start = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    if (start != std::string::npos && text[start] == '<')
        return PictureKind::kSvg;
    return PictureKind::kUnknown;
}

// The framework allocates the whole picture before it decodes a line of it, at
// the size the header claims (a PNG header of 68 bytes may claim 40000 x 40000
// pixels, 6.4 GB). Interface pictures stay far below these bounds.
constexpr int64_t kMaxPictureSide = 16384;
constexpr int64_t kMaxPicturePixels = int64_t{8192} * 8192;

// False, logged, for a PNG or JPEG file whose size cannot be read from its
// header or is out of bounds: such a file is not handed to the decoder.
bool HasDecodableSize(const std::string& path, const char* what)
{
    int width = 0, height = 0;
    if (!NorvaneImageManager::ReadImageFileSize(path, width, height)) {
        NV_LOG("gui", kLogError, what, " ", path, " not loaded: its size cannot be read from its header");
        return false;
    }
    const int64_t w = width, h = height;
    if (w <= 0 || h <= 0 || w > kMaxPictureSide || h > kMaxPictureSide || w * h > kMaxPicturePixels) {
        NV_LOG("gui", kLogError, what, " ", path, " not loaded: its size ", width, " x ", height, " is out of bounds");
        return false;
    }
    return true;
}

// The framework's PNG reader, over the system's libpng in this build, returns
// from libpng's error callback where it must leave it, so libpng then jumps
// into a frame that is gone: a damaged file (a wrong checksum, a broken
// stream) brings the process down. PNG files are decoded here instead, with
// libpng's simplified reader, which catches its own errors.
juce::Image DecodePng(const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (!file.loadFileAsData(bytes))
        return {};
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.getData(), bytes.getSize())) {
        NV_LOG("gui", kLogError, "Image ", file.getFullPathName().toStdString(), " not loaded: ", png.message);
        png_image_free(&png);
        return {};
    }
    // 8-bit blue, green, red, alpha: the byte order of the framework's pixels.
    png.format = PNG_FORMAT_BGRA;
    juce::Image image(juce::Image::ARGB, static_cast<int>(png.width), static_cast<int>(png.height), false);
    juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    if (pixels.pixelStride != 4 ||
        !png_image_finish_read(&png, nullptr, pixels.data, static_cast<png_int_32>(pixels.lineStride), nullptr)) {
        NV_LOG("gui", kLogError, "Image ", file.getFullPathName().toStdString(), " not loaded: ", png.message);
        png_image_free(&png);
        return {};
    }
    // The framework keeps colours premultiplied by their alpha.
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            reinterpret_cast<juce::PixelARGB*>(pixels.getPixelPointer(x, y))->premultiply();
    return image;
}

// The framework's JPEG reader, over the system's libjpeg, returns from
// libjpeg's fatal-error handler, which libjpeg requires never to return:
// libjpeg then carries on past the error (a Huffman table claiming more codes
// than it may hold is copied over the stack) and a damaged file brings the
// process down. JPEG files are decoded here instead, with an error handler
// that jumps back out of libjpeg.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void LeaveJpeg(j_common_ptr info)
{
    JpegErrors* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings (data that ends early, a restart marker out of place) leave a
// picture libjpeg can still finish, as the framework's reader accepted; they
// are not printed.
void IgnoreJpegMessage(j_common_ptr) {}

// Nothing with a destructor lives in the two functions that set the jump
// point: libjpeg's errors come back to them through longjmp.
bool StartJpeg(jpeg_decompress_struct& info, JpegErrors& errors, const unsigned char* bytes, size_t size)
{
    if (setjmp(errors.jump))
        return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        return false;
    info.out_color_space = JCS_RGB;
    jpeg_calc_output_dimensions(&info);
    const int64_t width = info.output_width, height = info.output_height;
    if (info.output_components != 3 || width == 0 || height == 0 || width > kMaxPictureSide ||
        height > kMaxPictureSide || width * height > kMaxPicturePixels) {
        std::snprintf(errors.message, sizeof(errors.message), "its frame of %u x %u pixels is out of bounds",
                      static_cast<unsigned>(info.output_width), static_cast<unsigned>(info.output_height));
        return false;
    }
    return jpeg_start_decompress(&info) == TRUE;
}

bool ReadJpegRows(jpeg_decompress_struct& info, JpegErrors& errors, juce::Image::BitmapData& pixels,
                  unsigned char* row)
{
    if (setjmp(errors.jump))
        return false;
    JSAMPROW rows[1] = {row};
    const bool withAlpha = pixels.pixelFormat == juce::Image::ARGB;
    while (info.output_scanline < info.output_height) {
        const int y = static_cast<int>(info.output_scanline);
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            return false;
        const unsigned char* source = row;
        for (int x = 0; x < pixels.width; ++x, source += 3) {
            if (withAlpha)
                reinterpret_cast<juce::PixelARGB*>(pixels.getPixelPointer(x, y))
                    ->setARGB(0xFF, source[0], source[1], source[2]);
            else
                reinterpret_cast<juce::PixelRGB*>(pixels.getPixelPointer(x, y))
                    ->setARGB(0xFF, source[0], source[1], source[2]);
        }
    }
    jpeg_finish_decompress(&info);
    return true;
}

juce::Image DecodeJpeg(const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (!file.loadFileAsData(bytes))
        return {};
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = LeaveJpeg;
    errors.manager.output_message = IgnoreJpegMessage;
    std::snprintf(errors.message, sizeof(errors.message), "it is not a complete JPEG file");
    juce::Image image;
    if (StartJpeg(info, errors, static_cast<const unsigned char*>(bytes.getData()), bytes.getSize())) {
        // Opaque, as the framework's reader makes JPEG pictures.
        image = juce::Image(juce::Image::RGB, static_cast<int>(info.output_width),
                            static_cast<int>(info.output_height), false);
        std::vector<unsigned char> row(static_cast<size_t>(info.output_width) * 3);
        bool read = false;
        {
            juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
            read = ReadJpegRows(info, errors, pixels, row.data());
        }
        if (!read)
            image = {};
    }
    jpeg_destroy_decompress(&info);
    if (image.isNull())
        NV_LOG("gui", kLogError, "Image ", file.getFullPathName().toStdString(), " not loaded: ", errors.message);
    return image;
}

// The framework's SVG reader turns coordinates into integer bounds while it
// reads them, without a range check: a number written into a drawing beyond
// this magnitude is refused before the reader sees it. Numbers inside names
// and colours ("a1e9", "#1e9999") are skipped, but not a number that follows
// another number's unit ("5mm1e30"): the reader takes that as the next
// coordinate.
constexpr double kMaxSvgNumber = 1.0e6;

// Reads the number at text[at] and moves at past it (one character at least);
// false when it lies beyond the bound or its exponent has more digits than the
// framework's reader, which sums them into an int, can hold ("0e22000000000"
// is zero, but overflows that int).
bool ReadModestNumber(const std::string& text, size_t& at)
{
    char* end = nullptr;
    const char* start = text.c_str() + at;
    const double value = std::strtod(start, &end);
    at = end > start ? static_cast<size_t>(end - text.c_str()) : at + 1;
    if (!(std::abs(value) <= kMaxSvgNumber))
        return false;
    const char* exponent = std::find_if(start, static_cast<const char*>(end), [](char c) { return c == 'e' || c == 'E'; });
    if (exponent == end)
        return true;
    ++exponent;
    if (exponent < end && (*exponent == '+' || *exponent == '-'))
        ++exponent;
    while (exponent < end && *exponent == '0')
        ++exponent;
    return end - exponent <= 4;
}

bool FollowsAUnit(const std::string& text, size_t at)
{
    size_t start = at;
    while (start > 0 && std::isalpha(static_cast<unsigned char>(text[start - 1])))
        --start;
    return start < at && start > 0 && (std::isdigit(static_cast<unsigned char>(text[start - 1])) || text[start - 1] == '.');
}

bool HasModestSvgNumbers(const std::string& text)
{
    size_t at = 0;
    while (at < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        const bool startsNumber =
            std::isdigit(c) || (c == '.' && at + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[at + 1])));
        const unsigned char before = at > 0 ? static_cast<unsigned char>(text[at - 1]) : ' ';
        if (!startsNumber) {
            ++at;
            continue;
        }
        if ((std::isalnum(before) || before == '#' || before == '_') && !FollowsAUnit(text, at)) {
            while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '.'))
                ++at;
            continue;
        }
        if (!ReadModestNumber(text, at))
            return false;
    }
    return true;
}

// The framework's path reader steps one character past a horizontal or
// vertical line command whose coordinate is missing, which at the end of the
// path data is past the end of the text. Path data ("d" attributes) where such
// a command has nothing after it but separators is refused, and so is path
// data written with character references, which could spell one, or holding a
// number beyond the bound above.
bool HasCompletePathData(const std::string& text)
{
    const auto separator = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == ','; };
    size_t at = 0;
    while ((at = text.find('d', at)) != std::string::npos) {
        const size_t name = at++;
        // The framework's XML reader also takes an attribute right after the
        // closing quote of the one before it.
        if (name == 0 || !(separator(text[name - 1]) || text[name - 1] == '\v' || text[name - 1] == '"' ||
                           text[name - 1] == '\''))
            continue;
        size_t i = at;
        while (i < text.size() && separator(text[i]))
            ++i;
        if (i >= text.size() || text[i] != '=')
            continue;
        ++i;
        while (i < text.size() && separator(text[i]))
            ++i;
        if (i >= text.size() || (text[i] != '"' && text[i] != '\''))
            continue;
        const char quote = text[i];
        const size_t begin = i + 1;
        const size_t end = text.find(quote, begin);
        const std::string value = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        if (value.find('&') != std::string::npos)
            return false;
        // Numbers follow the command letters directly here ("M3e30"), so the
        // whole-document check, which skips numbers inside names, misses them.
        for (size_t c = 0; c < value.size();) {
            const unsigned char ch = static_cast<unsigned char>(value[c]);
            if (!std::isdigit(ch) && ch != '.') {
                ++c;
                continue;
            }
            if (!ReadModestNumber(value, c))
                return false;
        }
        // The command in force at the end is the last command letter. When it
        // is a horizontal or vertical line, the reader fails on the last
        // character that is not a number and steps on; separators after that
        // character (or after the letter itself) take it past the end.
        const size_t last = value.find_last_of("MmLlHhVvCcSsQqTtAaZz");
        if (last != std::string::npos && std::string("HhVv").find(value[last]) != std::string::npos) {
            size_t tail = value.size();
            while (tail > last + 1 && (separator(value[tail - 1]) || value[tail - 1] == '\v'))
                --tail;
            const bool separatorsAtEnd = tail < value.size();
            const char final = value[tail - 1];
            const bool endsANumber = std::isdigit(static_cast<unsigned char>(final)) || final == '.' || final == '+' ||
                                     final == '-';
            if (tail == last + 1 || (separatorsAtEnd && !endsANumber))
                return false;
        }
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return true;
}

// The framework's path reader steps one character on after a horizontal or
// vertical line whose coordinate does not read, without looking for the end of
// the text. This walks path data the way that reader does (its commands, the
// numbers, flags and separators it takes, the characters it skips) and tells
// whether every step stays inside. Path data is ASCII; anything else is
// refused, since the reader's character classes beyond ASCII depend on the
// locale.
bool PathReaderStaysInside(const std::string& s)
{
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\0')
            return false;
    const size_t n = s.size();
    const auto at = [&](size_t i) { return i < n ? s[i] : '\0'; };
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto startsNumber = [&](char c) { return digit(c) || c == '-' || c == '+'; };
    const auto number = [&](size_t& text) {
        size_t p = text;
        while (space(at(p)) || at(p) == ',')
            ++p;
        const size_t start = p;
        if (startsNumber(at(p)))
            ++p;
        while (digit(at(p)))
            ++p;
        if (at(p) == '.') {
            ++p;
            while (digit(at(p)))
                ++p;
        }
        if ((at(p) == 'e' || at(p) == 'E') && startsNumber(at(p + 1))) {
            p += 2;
            while (digit(at(p)))
                ++p;
        }
        if (p == start) {
            text = p;
            return false;
        }
        while (space(at(p)) || at(p) == ',')
            ++p;
        text = p;
        return true;
    };
    const auto coordsOrSkip = [&](size_t& text) {
        if (number(text) && number(text))
            return true;
        if (text < n)
            ++text;
        return false;
    };
    const auto flag = [&](size_t& text) {
        while (space(at(text)) || at(text) == ',')
            ++text;
        if (at(text) != '0' && at(text) != '1')
            return false;
        ++text;
        while (space(at(text)) || at(text) == ',')
            ++text;
        return true;
    };
    size_t d = 0;
    while (space(at(d)))
        ++d;
    char command = 0;
    while (d < n) {
        if (std::string_view("MmLlHhVvCcSsQqTtAaZz").find(s[d]) != std::string_view::npos)
            command = s[d++];
        switch (command) {
        case 'M': case 'm': case 'L': case 'l':
            if (coordsOrSkip(d) && (command == 'M' || command == 'm'))
                command = 'l';
            break;
        case 'H': case 'h': case 'V': case 'v':
            if (!number(d)) {
                if (d >= n)
                    return false;
                ++d;
            }
            break;
        case 'C': case 'c':
            (void)(coordsOrSkip(d) && coordsOrSkip(d) && coordsOrSkip(d));
            break;
        case 'S': case 's': case 'Q': case 'q':
            (void)(coordsOrSkip(d) && coordsOrSkip(d));
            break;
        case 'T': case 't':
            coordsOrSkip(d);
            break;
        case 'A': case 'a':
            (void)(coordsOrSkip(d) && number(d) && flag(d) && flag(d) && coordsOrSkip(d));
            break;
        case 'Z': case 'z':
            while (space(at(d)))
                ++d;
            command = 'M';
            break;
        default:
            return true; // the reader stops here
        }
    }
    return true;
}

// Every "d" attribute of a parsed drawing, as the framework's reader will see
// it (after its XML reader has taken the document apart), walked as above.
bool EveryPathStaysInside(const juce::XmlElement& root)
{
    std::vector<const juce::XmlElement*> pending{&root};
    while (!pending.empty()) {
        const juce::XmlElement* element = pending.back();
        pending.pop_back();
        if (element->hasAttribute("d") && !PathReaderStaysInside(element->getStringAttribute("d").toStdString()))
            return false;
        for (const juce::XmlElement* child = element->getFirstChildElement(); child; child = child->getNextElement())
            pending.push_back(child);
    }
    return true;
}

// The drawings the interface takes from outside files are checked against the
// plain part of SVG that skins use, before the framework's reader sees them:
// shapes and groups with their colours, strokes and opacities, numbers written
// in full, lengths in absolute units, and a content area that the drawing maps
// with a bounded scale. The framework's reader composes sizes, content areas
// and coordinates in floats and rounds its bounds to int as it builds, so a
// drawing made of modest numbers can still overflow through a scale or a long
// run of relative moves; anything beyond this part of SVG (transforms, styles,
// references, gradients, text, pictures) is refused rather than read.
class PlainDrawing {
public:
    // Null when the drawing keeps to that part, else why it does not.
    const char* Check(const juce::XmlElement& root)
    {
        return root.hasTagName("svg") ? Element(root, 0) : kNotPlain;
    }

private:
    static constexpr const char* kNotPlain = "it uses parts of SVG the interface does not draw";
    static constexpr const char* kBadValue = "a value of its drawing does not read or is out of bounds";
    static constexpr const char* kBadPath = "a path of its drawing is incomplete or out of bounds";
    static constexpr const char* kScaled = "it is scaled beyond the bound";
    // Coordinates, lengths and every point a path reaches.
    static constexpr double kMaxValue = 1.0e6;
    // The scale from content area to drawing.
    static constexpr double kMaxScale = 64.0;
    static constexpr int kMaxDepth = 32;

    static bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
    static bool Digit(char c) { return c >= '0' && c <= '9'; }

    // A number written in full at s[at] ("-1.5", ".5", "2e-3"), within the
    // bound; moves at past it.
    static bool Number(std::string_view s, size_t& at, double& value)
    {
        size_t p = at;
        if (p < s.size() && (s[p] == '+' || s[p] == '-'))
            ++p;
        const size_t mantissa = p;
        while (p < s.size() && Digit(s[p]))
            ++p;
        bool digits = p > mantissa;
        if (p < s.size() && s[p] == '.') {
            ++p;
            const size_t fraction = p;
            while (p < s.size() && Digit(s[p]))
                ++p;
            digits = digits || p > fraction;
        }
        if (!digits)
            return false;
        if (p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
            size_t e = p + 1;
            if (e < s.size() && (s[e] == '+' || s[e] == '-'))
                ++e;
            const size_t exponent = e;
            while (e < s.size() && Digit(s[e]))
                ++e;
            // An exponent the framework's reader, which sums its digits into
            // an int, can hold.
            if (e == exponent || e - exponent > 4)
                return false;
            p = e;
        }
        value = std::strtod(std::string(s.substr(at, p - at)).c_str(), nullptr);
        at = p;
        return std::abs(value) <= kMaxValue;
    }

    static void SkipSeparator(std::string_view s, size_t& at)
    {
        while (at < s.size() && Space(s[at]))
            ++at;
        if (at < s.size() && s[at] == ',')
            ++at;
        while (at < s.size() && Space(s[at]))
            ++at;
    }

    // Numbers separated by spaces or a comma, and nothing else.
    static bool NumberList(std::string_view s, std::vector<double>& values)
    {
        size_t at = 0;
        while (at < s.size() && Space(s[at]))
            ++at;
        while (at < s.size()) {
            double value = 0;
            if (!Number(s, at, value))
                return false;
            values.push_back(value);
            SkipSeparator(s, at);
        }
        return true;
    }

    // A length: a number, with an absolute unit or none, in pixels.
    static bool Length(std::string_view s, double& pixels)
    {
        size_t at = 0;
        if (!Number(s, at, pixels))
            return false;
        const std::string_view unit = s.substr(at);
        const double scale = unit.empty() || unit == "px" || unit == "pt" ? 1.0
                             : unit == "in"                              ? 96.0
                             : unit == "mm"                              ? 96.0 / 25.4
                             : unit == "cm"                              ? 96.0 / 2.54
                             : unit == "pc"                              ? 15.0
                                                                         : -1.0;
        pixels *= scale;
        return scale > 0 && std::abs(pixels) <= kMaxValue;
    }

    static bool Word(std::string_view s, std::string_view extra = {})
    {
        if (s.empty() || s.size() > 64)
            return false;
        return std::all_of(s.begin(), s.end(), [&](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || extra.find(c) != std::string_view::npos;
        });
    }

    static bool Colour(std::string_view s)
    {
        if (!s.empty() && s[0] == '#')
            return (s.size() == 4 || s.size() == 7 || s.size() == 9) &&
                   std::all_of(s.begin() + 1, s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
        return Word(s);
    }

    // Path data in the grammar of SVG, every point it reaches (control points
    // included) within the bound.
    static bool PathData(std::string_view s)
    {
        size_t at = 0;
        while (at < s.size() && Space(s[at]))
            ++at;
        double x = 0, y = 0, startX = 0, startY = 0;
        const auto inside = [](double a, double b) { return std::abs(a) <= kMaxValue && std::abs(b) <= kMaxValue; };
        bool first = true;
        while (at < s.size()) {
            const char command = s[at++];
            const std::string_view kinds = "MmLlHhVvCcSsQqTtAaZz";
            if (kinds.find(command) == std::string_view::npos || (first && command != 'M' && command != 'm'))
                return false;
            first = false;
            const bool relative = command >= 'a';
            const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
            while (at < s.size() && Space(s[at]))
                ++at;
            if (upper == 'Z') {
                x = startX;
                y = startY;
                continue;
            }
            const int count = upper == 'H' || upper == 'V' ? 1 : upper == 'C' ? 6 : upper == 'S' || upper == 'Q' ? 4 : upper == 'A' ? 7 : 2;
            bool moved = false;
            // One set of arguments at least, then more while a number follows.
            do {
                double v[7] = {};
                for (int i = 0; i < count; ++i) {
                    if (upper == 'A' && (i == 3 || i == 4)) {
                        if (at >= s.size() || (s[at] != '0' && s[at] != '1'))
                            return false;
                        v[i] = s[at++] - '0';
                    } else if (!Number(s, at, v[i])) {
                        return false;
                    }
                    SkipSeparator(s, at);
                }
                const double baseX = relative ? x : 0, baseY = relative ? y : 0;
                switch (upper) {
                case 'H': x = baseX + v[0]; break;
                case 'V': y = baseY + v[0]; break;
                case 'A':
                    x = baseX + v[5];
                    y = baseY + v[6];
                    break;
                default:
                    for (int i = 0; i + 1 < count; i += 2)
                        if (!inside(baseX + v[i], baseY + v[i + 1]))
                            return false;
                    x = baseX + v[count - 2];
                    y = baseY + v[count - 1];
                }
                if (!inside(x, y))
                    return false;
                if (upper == 'M' && !moved) {
                    startX = x;
                    startY = y;
                    moved = true;
                }
            } while (at < s.size() && (Digit(s[at]) || s[at] == '-' || s[at] == '+' || s[at] == '.'));
        }
        return true;
    }

    static bool Allowed(std::string_view name, std::initializer_list<std::string_view> names)
    {
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    const char* Attribute(std::string_view element, std::string_view name, std::string_view value) const
    {
        double number = 0;
        std::vector<double> numbers;
        if (Allowed(name, {"fill", "stroke"}))
            return Colour(value) ? nullptr : kBadValue;
        if (Allowed(name, {"opacity", "fill-opacity", "stroke-opacity", "stroke-miterlimit"})) {
            size_t at = 0;
            return Number(value, at, number) && at == value.size() ? nullptr : kBadValue;
        }
        if (name == "stroke-width")
            return Length(value, number) && number >= 0 ? nullptr : kBadValue;
        if (Allowed(name, {"fill-rule", "clip-rule", "stroke-linecap", "stroke-linejoin"}))
            return Word(value) ? nullptr : kBadValue;
        if (name == "id")
            return Word(value, "0123456789_-.:") ? nullptr : kBadValue;
        if (element == "svg") {
            if (name == "xmlns" || name.substr(0, 6) == "xmlns:" || name == "version")
                return nullptr;
            if (Allowed(name, {"width", "height"}))
                return Length(value, number) ? nullptr : kBadValue;
            if (name == "viewBox")
                return NumberList(value, numbers) && numbers.size() == 4 ? nullptr : kBadValue;
            if (name == "preserveAspectRatio")
                return Word(value, " ") ? nullptr : kBadValue;
        }
        if (element == "path" && name == "d")
            return PathData(value) ? nullptr : kBadPath;
        const bool lengths = (element == "rect" && Allowed(name, {"x", "y", "width", "height", "rx", "ry"})) ||
                             (element == "circle" && Allowed(name, {"cx", "cy", "r"})) ||
                             (element == "ellipse" && Allowed(name, {"cx", "cy", "rx", "ry"})) ||
                             (element == "line" && Allowed(name, {"x1", "y1", "x2", "y2"}));
        if (lengths)
            return Length(value, number) ? nullptr : kBadValue;
        if ((element == "polyline" || element == "polygon") && name == "points")
            return NumberList(value, numbers) ? nullptr : kBadValue;
        return kNotPlain;
    }

    // A drawing is one svg element, nothing nested in it.
    const char* Element(const juce::XmlElement& element, int depth) const
    {
        const std::string tag = element.getTagName().toStdString();
        if (depth > kMaxDepth || (tag == "svg") != (depth == 0) ||
            !Allowed(tag, {"svg", "g", "path", "rect", "circle", "ellipse", "line", "polyline", "polygon", "title", "desc"}))
            return kNotPlain;
        for (int i = 0; i < element.getNumAttributes(); ++i) {
            const std::string name = element.getAttributeName(i).toStdString();
            const std::string value = element.getAttributeValue(i).toStdString();
            if (const char* refusal = Attribute(tag, name, value))
                return refusal;
        }
        if (tag == "svg" && element.hasAttribute("viewBox")) {
            // The framework's reader's own size when none is given, and its
            // choice for a size it cannot use.
            double width = 512, height = 512;
            if (element.hasAttribute("width"))
                Length(element.getStringAttribute("width").toStdString(), width);
            if (element.hasAttribute("height"))
                Length(element.getStringAttribute("height").toStdString(), height);
            width = width > 0 ? width : 100.0;
            height = height > 0 ? height : 100.0;
            std::vector<double> box;
            NumberList(element.getStringAttribute("viewBox").toStdString(), box);
            if (!(box[2] > 0 && box[3] > 0))
                return kBadValue;
            if (!(std::max(width / box[2], height / box[3]) <= kMaxScale))
                return kScaled;
        }
        for (const juce::XmlElement* child = element.getFirstChildElement(); child; child = child->getNextElement()) {
            if (child->isTextElement())
                continue;
            if (const char* refusal = Element(*child, depth + 1))
                return refusal;
        }
        return nullptr;
    }
};

// The framework's XML reader can loop for ever on a processing instruction
// ("<?") among the elements of a damaged document; a drawing has at most the
// XML declaration, at its very start.
bool HasNoInnerProcessingInstruction(const std::string& text)
{
    size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])))
        ++start;
    const size_t first = text.find("<?");
    if (first == std::string::npos)
        return true;
    return first == start && text.find("<?", first + 2) == std::string::npos;
}

// A PNG or JPEG file through the framework's image cache, decoded as above.
juce::Image LoadRasterImage(const std::string& path, PictureKind kind)
{
    const juce::File file(juce::String::fromUTF8(path.c_str()));
    // The cache's key of a file, as the framework forms it.
    const juce::int64 key = file.hashCode64() + file.getLastModificationTime().toMilliseconds();
    juce::Image image = juce::ImageCache::getFromHashCode(key);
    if (image.isNull()) {
        image = kind == PictureKind::kPng ? DecodePng(file) : DecodeJpeg(file);
        if (image.isValid())
            juce::ImageCache::addImageToCache(image, key);
    }
    return image;
}

// True when the content area of every drawing in the tree (the viewBox of the
// drawing and of those nested in it) lies within the bound. The framework's
// reader takes a run of letters in a viewBox for a number with units, so a
// number right after it ("RR8888888888") escapes the number check above; a
// drawing mapped from so large an area overflows the framework's clip bounds.
bool ContentAreasWithin(const juce::Component& component, float limit)
{
    if (const auto* composite = dynamic_cast<const juce::DrawableComposite*>(&component)) {
        const juce::Rectangle<float> area = composite->getContentArea();
        if (!(std::abs(area.getX()) <= limit && std::abs(area.getY()) <= limit && std::abs(area.getRight()) <= limit &&
              std::abs(area.getBottom()) <= limit))
            return false;
    }
    for (const juce::Component* child : component.getChildren())
        if (!ContentAreasWithin(*child, limit))
            return false;
    return true;
}

} // namespace

juce::Image NorvaneImageManager::LoadImage(const std::string& name) const
{
    const std::string path = ResolveImagePath(name);
    if (path.empty())
        return {};
    const PictureKind kind = ReadPictureKind(path);
    if (kind != PictureKind::kPng && kind != PictureKind::kJpeg) {
        if (IsRegularFile(path))
            NV_LOG("gui", kLogError, "Image ", path, " not loaded: it is neither a PNG nor a JPEG file");
        return {};
    }
    if (!HasDecodableSize(path, "Image"))
        return {};
    return LoadRasterImage(path, kind);
}

juce::Drawable* NorvaneImageManager::GetDrawable(const std::string& name)
{
    const auto found = mDrawables.find(name);
    if (found != mDrawables.end())
        return found->second.get();
    try {
        const std::string path = ResolveImagePath(name);
        if (path.empty())
            return nullptr;
        const PictureKind kind = ReadPictureKind(path);
        if (kind == PictureKind::kUnknown) {
            if (IsRegularFile(path))
                NV_LOG("gui", kLogError, "Drawable ", path, " not loaded: it is not a PNG, JPEG or SVG file");
            mDrawables.emplace(name, nullptr);
            return nullptr;
        }
        if (kind != PictureKind::kSvg && !HasDecodableSize(path, "Drawable")) {
            mDrawables.emplace(name, nullptr);
            return nullptr;
        }
        std::unique_ptr<juce::Drawable> drawable;
        if (kind == PictureKind::kSvg) {
            std::ifstream in(path, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const char* refusal = !IsWellFormedUtf8(text) ? "its text is not well-formed UTF-8"
                                  : !HasModestSvgNumbers(text)            ? "a number of its drawing is out of bounds"
                                  : !HasCompletePathData(text)            ? "a path of its drawing is incomplete or out of bounds"
                                  : !HasNoInnerProcessingInstruction(text) ? "it holds a processing instruction after its start"
                                                                          : nullptr;
            if (refusal) {
                NV_LOG("gui", kLogError, "Drawable ", path, " not loaded: ", refusal);
                mDrawables.emplace(name, nullptr);
                return nullptr;
            }
            // Parsed as SVG directly: the framework's drawable loader first
            // offers the bytes to its image decoders, and text such as "<PNG"
            // passes its PNG reader's check and reaches that reader.
            const juce::String svgText = juce::String::createStringFromData(text.data(), static_cast<int>(text.size()));
            const auto svg = juce::parseXMLIfTagMatches(svgText, "svg");
            const char* notPlain = svg ? PlainDrawing().Check(*svg) : nullptr;
            if (!notPlain && svg && !EveryPathStaysInside(*svg))
                notPlain = "a path of its drawing is incomplete or out of bounds";
            if (notPlain) {
                NV_LOG("gui", kLogError, "Drawable ", path, " not loaded: ", notPlain);
                mDrawables.emplace(name, nullptr);
                return nullptr;
            }
            if (svg)
                drawable = juce::Drawable::createFromSVG(*svg);
            if (!drawable) {
                NV_LOG("gui", kLogError, "Drawable ", path, " not loaded: it is not an SVG drawing");
                mDrawables.emplace(name, nullptr);
                return nullptr;
            }
            // Fitted into a widget, a drawing that spans more than this is
            // scaled so far down that the framework's clip bounds, mapped back
            // to it, overflow their integers.
            constexpr float kMaxDrawingExtent = 1.0e6f;
            const juce::Rectangle<float> bounds = drawable ? drawable->getDrawableBounds() : juce::Rectangle<float>();
            if (drawable && !(std::abs(bounds.getX()) <= kMaxDrawingExtent && std::abs(bounds.getY()) <= kMaxDrawingExtent &&
                              std::abs(bounds.getRight()) <= kMaxDrawingExtent &&
                              std::abs(bounds.getBottom()) <= kMaxDrawingExtent &&
                              ContentAreasWithin(*drawable, kMaxDrawingExtent))) {
                NV_LOG("gui", kLogError, "Drawable ", path, " not loaded: its drawing lies out of bounds");
                drawable.reset();
            }
        } else if (const juce::Image image = LoadRasterImage(path, kind); image.isValid()) {
            auto picture = std::make_unique<juce::DrawableImage>();
            picture->setImage(image);
            drawable = std::move(picture);
        }
        juce::Drawable* result = drawable.get();
        mDrawables.emplace(name, std::move(drawable));
        return result;
    } catch (const std::exception&) {
        NV_LOG_LOC("gui", kLogError, "drawable image was not found : ", name);
        return nullptr;
    }
}

juce::Image* NorvaneImageManager::FindCachedImage(const std::string& name)
{
    for (CachedImage& entry : mImages)
        if (entry.mName == name)
            return entry.mImage.get();
    return nullptr;
}

void NorvaneImageManager::ReloadImage(const std::string& name)
{
    if (name.empty())
        return;
    const std::string replaced = ReplacePlaceholders(name);
    // A reload keeps the image object, so a pointer taken earlier never dangles.
    if (juce::Image* cached = FindCachedImage(name)) {
        *cached = LoadImage(replaced);
        return;
    }
    try {
        const int64_t start = Platform::MonotonicNanoseconds();
        mImages.push_back({name, std::make_unique<juce::Image>(LoadImage(replaced))});
        mLoadingTimeNs += Platform::MonotonicNanoseconds() - start;
    } catch (const std::exception&) {
        NV_LOG_LOC("gui", kLogError, "image was not found : ", replaced, "(", name, ")");
    }
}

std::vector<std::string> NorvaneImageManager::GetCachedImageNames() const
{
    std::vector<std::string> names;
    for (const CachedImage& entry : mImages)
        names.push_back(entry.mName);
    return names;
}

NorvaneImageManager::ImageStrip* NorvaneImageManager::FindImageStrip(const std::string& name)
{
    for (ImageStrip& strip : mImageStrips)
        if (strip.mName == name)
            return &strip;
    return nullptr;
}

void NorvaneImageManager::ReloadImageStrip(const std::string& name)
{
    if (name.empty())
        return;
    const std::string replaced = ReplacePlaceholders(name);
    if (ImageStrip* strip = FindImageStrip(name)) {
        strip->mResolvedName = replaced;
        return;
    }
    try {
        mImageStrips.push_back({name, replaced});
    } catch (const std::exception&) {
        NV_LOG_LOC("gui", kLogError, "image was not found : ", replaced, "(", name, ")");
    }
}

std::string NorvaneImageManager::StripFrameName(const std::string& name, int frame)
{
    return FrameFileName(name, frame);
}

juce::Image NorvaneImageManager::GetImageStrip(const std::string& name, int frame)
{
    const ImageStrip* strip = FindImageStrip(name);
    if (!strip) {
        // Registered once per call: a strip that cannot be registered gives a null image.
        ReloadImageStrip(name);
        strip = FindImageStrip(name);
        if (!strip)
            return {};
    }
    return LoadImage(FrameFileName(strip->mResolvedName, frame));
}

juce::Image* NorvaneImageManager::GetImage(int number)
{
    const auto found = mPredefinedImages.find(number);
    if (found == mPredefinedImages.end() || found->second.empty()) {
        NV_LOG_LOC("gui", kLogError, "Predefined image path not found : ", number);
        return nullptr;
    }
    std::string path;
    FindImageFile(found->second, path, false, true);
    if (!FindCachedImage(path))
        ReloadImage(path);
    return FindCachedImage(path);
}

std::string NorvaneImageManager::GetPredefinedImagePath(int number)
{
    return mPredefinedImages[number];
}

void NorvaneImageManager::ClearCache()
{
    mImages.clear();
    mImageStrips.clear();
    juce::ImageCache::releaseUnusedImages();
}

void NorvaneImageManager::ReloadAllImages()
{
    for (CachedImage& entry : mImages)
        if (HasPlaceholder(entry.mName))
            *entry.mImage = LoadImage(entry.mName);
    for (ImageStrip& strip : mImageStrips)
        if (HasPlaceholder(strip.mName))
            strip.mResolvedName = ReplacePlaceholders(strip.mName);
}

bool NorvaneImageManager::IsImageFullyTransparent(const juce::Image* image)
{
    if (!image || image->isNull())
        return true;
    if (!image->hasAlphaChannel())
        return false;
    const juce::Image::BitmapData pixels(*image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            if (pixels.getPixelColour(x, y).getAlpha() != 0)
                return false;
    return true;
}

bool NorvaneImageManager::IsSvgFile(const std::string& name)
{
    const size_t dot = name.find_last_of('.');
    return dot != std::string::npos && name.compare(dot, std::string::npos, ".svg") == 0;
}

} // namespace Norvane::JuceNorvaneLib
