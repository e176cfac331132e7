// Draws the hidden keyboard's pictures and computes its short sounds, all
// from geometry and small models here (nothing is taken from elsewhere):
//   bitmap/bmp/<size>/hw_keyboard/keyboard.png   the whole keyboard picture
//   bitmap/bmp/<size>/hw_keyboard/<L>.png, <L>_down.png   the six live keys
//   other/Factory/data0.bin, data1.bin, data2.bin   key clicks (WAV, float)
//   other/Factory/nkJo.log                          the hidden sound (WAV)
// for the sizes 100%, 85% and 70%. Keys are 52 × 68 pixels at 100 % on a
// pitch of 56, in three staggered rows, as the keyboard component places
// them. The sounds are plucked tones in tune (A4, C#5, E5; the hidden sound
// an A major arpeggio), peak 0.5. Run by the build:
//   make_keyboard_files <resources folder>
#include "FloatWav.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// ------------------------------------------------------------------ PNG

uint32_t Crc(const unsigned char* data, size_t size, uint32_t crc = 0xFFFFFFFFu)
{
    // The table is built once, on the first call, and shared by the later ones. Each entry is the
    // remainder left by one byte value after eight shifts, so the loop below can take a whole byte
    // per step instead of a bit.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    // The register is returned without its final inversion, so a result can be passed back in as
    // crc to continue over more data. A caller that wants the finished checksum inverts it, as the
    // chunk writer in WritePng does.
    return crc;
}

// A w by h canvas, four floats per pixel, row by row from the top. It starts fully transparent, so
// whatever no shape covers, such as the corners outside a key's rounded edge, stays transparent in
// the PNG.
struct Image {
    int w, h;
    std::vector<float> rgba; // premultiplied, 0..1
    Image(int width, int height) : w(width), h(height), rgba(static_cast<size_t>(width * height * 4), 0.0f) {}
    // Paints colour (straight alpha) with coverage c over the pixel.
    void Blend(int x, int y, const std::array<float, 4>& colour, float c)
    {
        // The drawing loops run past the shapes' edges and may run past the picture too, so
        // clipping happens here. Coverage may also arrive negative (pixel outside the shape) or
        // above 1 (deep inside); the first paints nothing, the second is capped below.
        if (x < 0 || y < 0 || x >= w || y >= h || c <= 0.0f)
            return;
        const float a = colour[3] * std::min(c, 1.0f);
        float* p = &rgba[static_cast<size_t>((y * w + x) * 4)];
        // Source-over blending on premultiplied values. Half coverage of an opaque 0.20 over an
        // empty pixel stores 0.10 with alpha 0.5, so antialiased rims keep their own colour
        // instead of darkening towards black.
        for (int k = 0; k < 3; ++k)
            p[k] = colour[static_cast<size_t>(k)] * a + p[k] * (1.0f - a);
        p[3] = a + p[3] * (1.0f - a);
    }
};

bool WritePng(const std::filesystem::path& path, const Image& image)
{
    std::vector<unsigned char> raw;
    raw.reserve(static_cast<size_t>(image.h * (image.w * 4 + 1)));
    for (int y = 0; y < image.h; ++y) {
        // PNG puts a filter type before each row; 0 means the bytes are stored unfiltered. This is
        // the extra 1 per row in the reserve above.
        raw.push_back(0);
        for (int x = 0; x < image.w; ++x) {
            const float* p = &image.rgba[static_cast<size_t>((y * image.w + x) * 4)];
            const float a = p[3];
            for (int k = 0; k < 3; ++k) {
                // PNG wants straight alpha, so the premultiplication is undone: 0.10 at alpha 0.5
                // becomes 0.20 again and is written as 51. A fully transparent pixel has no colour
                // to recover and is written as zeros, which also avoids dividing by 0.
                const float straight = a > 0.0f ? p[k] / a : 0.0f;
                raw.push_back(static_cast<unsigned char>(std::lround(std::clamp(straight, 0.0f, 1.0f) * 255.0f)));
            }
            raw.push_back(static_cast<unsigned char>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255.0f)));
        }
    }
    // zlib stream of stored blocks.
    std::vector<unsigned char> z{0x78, 0x01};
    // Adler-32 over the uncompressed rows only, not over the block headers added below. s1 starts
    // at 1, and reducing both sums after every byte keeps them far from overflowing.
    uint32_t s1 = 1, s2 = 0;
    for (unsigned char b : raw) {
        s1 = (s1 + b) % 65521u;
        s2 = (s2 + s1) % 65521u;
    }
    // A stored block's length field has 16 bits, hence the step of 65535. The full-size keyboard
    // has 232 rows of 2289 bytes, 531048 in all, which makes eight full blocks and a last one of
    // 6768. The extra test for an empty input lets one empty final block through, since the stream
    // needs a final block.
    for (size_t at = 0; at < raw.size() || raw.empty(); at += 65535) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        // Block header: the final-block flag, then the length and its complement, both low byte
        // first, unlike the big-endian numbers elsewhere in a PNG.
        z.push_back(at + n >= raw.size() ? 1 : 0);
        z.push_back(static_cast<unsigned char>(n));
        z.push_back(static_cast<unsigned char>(n >> 8));
        z.push_back(static_cast<unsigned char>(~n));
        z.push_back(static_cast<unsigned char>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        if (raw.empty())
            break;
    }
    const uint32_t adler = (s2 << 16) | s1;
    for (int i = 3; i >= 0; --i)
        z.push_back(static_cast<unsigned char>(adler >> (8 * i)));

    std::vector<unsigned char> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Appends one PNG chunk to out: length, type, data, checksum. The length counts the data
    // alone, while the checksum covers type and data, so start is taken after the length has been
    // written.
    const auto chunk = [&out](const char* type, const std::vector<unsigned char>& data) {
        const uint32_t n = static_cast<uint32_t>(data.size());
        for (int i = 3; i >= 0; --i)
            out.push_back(static_cast<unsigned char>(n >> (8 * i)));
        const size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), data.begin(), data.end());
        const uint32_t crc = Crc(&out[start], out.size() - start) ^ 0xFFFFFFFFu;
        for (int i = 3; i >= 0; --i)
            out.push_back(static_cast<unsigned char>(crc >> (8 * i)));
    };
    std::vector<unsigned char> header;
    for (uint32_t v : {static_cast<uint32_t>(image.w), static_cast<uint32_t>(image.h)})
        for (int i = 3; i >= 0; --i)
            header.push_back(static_cast<unsigned char>(v >> (8 * i)));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA
    chunk("IHDR", header);
    chunk("IDAT", z);
    chunk("IEND", {});
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    if (!file)
        return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // result counts as well, because buffered bytes may reach the disk only then.
    return std::fclose(file) == 0 && ok;
}

// ------------------------------------------------------------------ drawing

struct Segment {
    float x0, y0, x1, y1;
};

float DistanceToSegment(float px, float py, const Segment& s)
{
    const float dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    // This is the squared length, which is what the projection divides by; no root is needed.
    const float len = dx * dx + dy * dy;
    // t is the nearest point's position along the segment, clamped to its ends, which gives
    // strokes round caps. For (0,0) to (10,0) and the point (13,4), t is 1.3, clamped to 1, and
    // the distance is 5. A segment of no length is treated as its start point.
    const float t = len > 0.0f ? std::clamp(((px - s.x0) * dx + (py - s.y0) * dy) / len, 0.0f, 1.0f) : 0.0f;
    const float ex = s.x0 + t * dx - px, ey = s.y0 + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

// The strokes of a letter in a unit box (x right, y down).
std::vector<Segment> Strokes(char letter)
{
    std::vector<Segment> s;
    // Approximates part of an ellipse by straight segments, each starting at the angle where the
    // last one ended. As y points down, angles grow clockwise on the picture.
    const auto arc = [&s](float cx, float cy, float rx, float ry, float from, float to, int steps) {
        for (int i = 0; i < steps; ++i) {
            const float a0 = from + (to - from) * static_cast<float>(i) / static_cast<float>(steps);
            const float a1 = from + (to - from) * static_cast<float>(i + 1) / static_cast<float>(steps);
            s.push_back({cx + rx * std::cos(a0), cy + ry * std::sin(a0), cx + rx * std::cos(a1), cy + ry * std::sin(a1)});
        }
    };
    const float pi = static_cast<float>(kPi);
    switch (letter) {
    case 'N':
        s = {{0, 1, 0, 0}, {0, 0, 1, 1}, {1, 1, 1, 0}};
        break;
    case 'O':
        arc(0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 2.0f * pi, 32);
        break;
    case 'R':
        s = {{0, 1, 0, 0}, {0, 0, 0.55f, 0}, {0.55f, 0.5f, 0, 0.5f}, {0.45f, 0.5f, 1, 1}};
        // The bowl runs from the top (-pi/2) through the right to the middle (pi/2), so its ends
        // meet the two horizontal strokes at (0.55, 0) and (0.55, 0.5).
        arc(0.55f, 0.25f, 0.35f, 0.25f, -pi / 2.0f, pi / 2.0f, 16);
        break;
    case 'V':
        s = {{0, 0, 0.5f, 1}, {0.5f, 1, 1, 0}};
        break;
    case 'A':
        s = {{0, 1, 0.5f, 0}, {0.5f, 0, 1, 1}, {0.22f, 0.62f, 0.78f, 0.62f}};
        break;
    case 'E':
        s = {{0.9f, 0, 0, 0}, {0, 0, 0, 1}, {0, 1, 0.9f, 1}, {0, 0.5f, 0.7f, 0.5f}};
        break;
    default:
        break;
    }
    return s;
}

// Signed distance to a rounded rectangle (negative inside).
float RoundedBox(float px, float py, float x, float y, float w, float h, float r)
{
    const float cx = x + w / 2.0f, cy = y + h / 2.0f;
    // Folds the point into one quadrant and measures from the inner box, shrunk by r on each side.
    // For a 52 by 68 box at the origin with r = 6, the point (0.5, 34.5) gives qx = 5.5 and qy =
    // -27.5, so the result is 5.5 - 6 = -0.5, just inside. At (0.5, 0.5) both are 5.5 and the
    // result is about 1.8, outside the rounded corner.
    const float qx = std::abs(px - cx) - (w / 2.0f - r), qy = std::abs(py - cy) - (h / 2.0f - r);
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - r;
}

void FillRoundedBox(Image& image, float x, float y, float w, float h, float r, const std::array<float, 4>& top,
                    const std::array<float, 4>& bottom)
{
    for (int py = static_cast<int>(y) - 1; py <= static_cast<int>(y + h) + 1; ++py) {
        const float t = std::clamp((static_cast<float>(py) + 0.5f - y) / h, 0.0f, 1.0f);
        std::array<float, 4> colour;
        for (size_t k = 0; k < 4; ++k)
            colour[k] = top[k] + (bottom[k] - top[k]) * t;
        for (int px = static_cast<int>(x) - 1; px <= static_cast<int>(x + w) + 1; ++px) {
            const float d = RoundedBox(static_cast<float>(px) + 0.5f, static_cast<float>(py) + 0.5f, x, y, w, h, r);
            // Distances are taken at pixel centres, so coverage falls from 1 to 0 over one pixel
            // across the edge: a centre half a pixel inside is fully painted, one on the edge gets
            // half.
            image.Blend(px, py, colour, 0.5f - d);
        }
    }
}

void DrawLetter(Image& image, char letter, float x, float y, float w, float h, float stroke,
                const std::array<float, 4>& colour)
{
    std::vector<Segment> strokes = Strokes(letter);
    // Strokes are scaled to the target box before distances are measured, so the line keeps the
    // same thickness in both directions even though the box is not square.
    for (Segment& s : strokes)
        s = {x + s.x0 * w, y + s.y0 * h, x + s.x1 * w, y + s.y1 * h};
    for (int py = static_cast<int>(y - stroke) - 1; py <= static_cast<int>(y + h + stroke) + 1; ++py)
        for (int px = static_cast<int>(x - stroke) - 1; px <= static_cast<int>(x + w + stroke) + 1; ++px) {
            float d = 1e9f;
            for (const Segment& s : strokes)
                d = std::min(d, DistanceToSegment(static_cast<float>(px) + 0.5f, static_cast<float>(py) + 0.5f, s));
            // The nearest stroke decides and the pixel is blended once, so joints and crossings
            // are not painted twice. With a stroke of 3, coverage is full up to 1 pixel from the
            // centre line and gone at 2. A letter without strokes leaves d huge and paints
            // nothing.
            image.Blend(px, py, colour, stroke / 2.0f + 0.5f - d);
        }
}

constexpr std::array<float, 4> kCapTop{0.20f, 0.25f, 0.30f, 1.0f};
constexpr std::array<float, 4> kCapBottom{0.13f, 0.16f, 0.20f, 1.0f};
constexpr std::array<float, 4> kCapDownTop{0.10f, 0.30f, 0.33f, 1.0f};
constexpr std::array<float, 4> kCapDownBottom{0.07f, 0.20f, 0.23f, 1.0f};
constexpr std::array<float, 4> kEdge{0.05f, 0.07f, 0.09f, 1.0f};
constexpr std::array<float, 4> kLetter{0.86f, 0.90f, 0.93f, 1.0f};
constexpr std::array<float, 4> kLetterDown{0.25f, 0.76f, 0.79f, 1.0f};

// One key cap filling a w × h picture (scale s).
void DrawKey(Image& image, float ox, float oy, float s, char letter, bool down)
{
    const float w = 52.0f * s, h = 68.0f * s;
    FillRoundedBox(image, ox, oy, w, h, 6.0f * s, kEdge, kEdge);
    // At full size a raised cap's face is 48 by 62 at (2, 2), leaving 4 pixels of edge below it
    // and 2 elsewhere. A pressed one is 46 by 62 at (3, 3) with 3 all round, and its letter sits 2
    // pixels lower, so the key seems to sink.
    const float inset = (down ? 3.0f : 2.0f) * s;
    const float lift = down ? 0.0f : 2.0f * s;
    FillRoundedBox(image, ox + inset, oy + inset, w - 2.0f * inset, h - 2.0f * inset - lift, 5.0f * s,
                   down ? kCapDownTop : kCapTop, down ? kCapDownBottom : kCapBottom);
    if (letter != ' ')
        DrawLetter(image, letter, ox + 16.0f * s, oy + (down ? 20.0f : 18.0f) * s, 20.0f * s, 26.0f * s, 3.0f * s,
                   down ? kLetterDown : kLetter);
}

// The rows of a typing keyboard: only the six live letters carry a glyph
// (the picture's other caps are blank).
constexpr const char* kRows[3] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
// Left edges of the rows in full-size pixels. The ten keys of the top row end at 8 + 9 * 56 + 52 =
// 564, which leaves the same margin of 8 within the board's 572.
constexpr float kRowOffset[3] = {8.0f, 26.0f, 54.0f};
constexpr float kRowTop[3] = {12.0f, 86.0f, 160.0f};
constexpr const char* kLive = "NORVAE";

bool Pictures(const std::filesystem::path& root)
{
    const std::pair<const char*, float> sizes[] = {{"100%", 1.0f}, {"85%", 0.85f}, {"70%", 0.7f}};
    for (const auto& [folder, s] : sizes) {
        const std::filesystem::path dir = root / "bitmap" / "bmp" / folder / "hw_keyboard";
        std::filesystem::create_directories(dir);
        const int width = static_cast<int>(std::lround(572.0f * s));
        const int height = static_cast<int>(std::lround(232.0f * s));
        Image board(width, height);
        FillRoundedBox(board, 0, 0, static_cast<float>(width), static_cast<float>(height), 8.0f * s,
                       {0.16f, 0.19f, 0.22f, 1.0f}, {0.10f, 0.12f, 0.14f, 1.0f});
        for (int row = 0; row < 3; ++row)
            for (int k = 0; kRows[row][k] != '\0'; ++k) {
                const char c = kRows[row][k];
                const bool live = std::string(kLive).find(c) != std::string::npos;
                // Positions are scaled but not rounded, so at 85% and 70% caps may start between
                // pixels and antialiasing absorbs the fraction. The blank passed for other keys
                // makes DrawKey skip the glyph.
                DrawKey(board, (kRowOffset[row] + 56.0f * static_cast<float>(k)) * s, kRowTop[row] * s, s,
                        live ? c : ' ', false);
            }
        if (!WritePng(dir / "keyboard.png", board))
            return false;
        for (const char* l = kLive; *l != '\0'; ++l)
            for (bool down : {false, true}) {
                // The picture is rounded to whole pixels while the cap keeps its exact size: at
                // 85% the cap is 44.2 by 57.8 in a picture of 44 by 58, and Blend drops what falls
                // beyond the border.
                Image key(static_cast<int>(std::lround(52.0f * s)), static_cast<int>(std::lround(68.0f * s)));
                DrawKey(key, 0, 0, s, *l, down);
                if (!WritePng(dir / (std::string(1, *l) + (down ? "_down.png" : ".png")), key))
                    return false;
            }
    }
    return true;
}

// ------------------------------------------------------------------ sounds

constexpr uint32_t kRate = 44100;

double NoteHz(int note)
{
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// A plucked tone: a few harmonics with a fast attack and exponential decay.
void AddPluck(std::vector<float>& out, double start, int note, double seconds, double gain)
{
    const double f = NoteHz(note);
    const size_t from = static_cast<size_t>(start * kRate);
    const size_t count = static_cast<size_t>(seconds * kRate);
    // Only ever lengthens the buffer and adds into it, so plucks may overlap and come in any
    // order.
    if (out.size() < from + count)
        out.resize(from + count, 0.0f);
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double attack = std::min(1.0, t / 0.004);
        // The last 20 ms fade to nothing. Without this a short tone would stop with a click: after
        // 0.35 s the fundamental, decaying at 7 per second, is still at about 9% of its start.
        const double release = std::min(1.0, (seconds - t) / 0.02);
        double v = 0.0;
        // Higher harmonics start weaker (1/h) and die faster (rates 7, 10, 13 and 16 per second),
        // so the tone begins bright and mellows.
        for (int h = 1; h <= 4; ++h)
            v += std::sin(2.0 * kPi * f * h * t) * std::exp(-t * (4.0 + 3.0 * h)) / h;
        out[from + i] += static_cast<float>(gain * attack * release * v);
    }
}

void Normalise(std::vector<float>& samples, float peak)
{
    float top = 0.0f;
    for (float v : samples)
        top = std::max(top, std::abs(v));
    // Silence is left as it is, since there is no peak to divide by.
    if (top > 0.0f)
        for (float& v : samples)
            v *= peak / top;
}

bool Sounds(const std::filesystem::path& root)
{
    const std::filesystem::path dir = root / "other" / "Factory";
    std::filesystem::create_directories(dir);
    const int clicks[3] = {69, 73, 76}; // A4, C#5, E5
    for (int k = 0; k < 3; ++k) {
        std::vector<float> tone;
        AddPluck(tone, 0.0, clicks[k], 0.35, 1.0);
        Normalise(tone, 0.5f);
        if (!halvextools::WriteFloatWav((dir / ("data" + std::to_string(k) + ".bin")).string(), tone, kRate))
            return false;
    }
    std::vector<float> hidden;
    const int arpeggio[] = {57, 61, 64, 69, 73, 76, 81};
    // Each note starts 0.09 s after the last and is shorter by the same amount, so all seven ring
    // together and end at about 1.2 s. The common gain has no lasting effect on loudness, because
    // the sum is normalised afterwards.
    for (int i = 0; i < 7; ++i)
        AddPluck(hidden, 0.09 * i, arpeggio[i], 1.2 - 0.09 * i, 0.6);
    Normalise(hidden, 0.5f);
    return halvextools::WriteFloatWav((dir / "nkJo.log").string(), hidden, kRate);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_keyboard_files <resources folder>\n");
        return 2;
    }
    const std::filesystem::path root(argv[1]);
    // The sounds are not attempted once a picture has failed. Exit code 1 means a file could not
    // be written, 2 a wrong call.
    if (!Pictures(root) || !Sounds(root)) {
        std::fprintf(stderr, "make_keyboard_files: cannot write under %s\n", argv[1]);
        return 1;
    }
    return 0;
}
