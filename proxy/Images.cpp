/*
 * Builds small images in memory: a truecolour PNG encoder, a palette GIF encoder, a picture for
 * each item derived from a hash of its id, and credit icons made of repeated heart, diamond or
 * crown shapes. Item pictures go from an RGB buffer into EncodePng, which deflates the rows with
 * zlib and wraps them in chunks. Icons are drawn as palette indices on a Canvas and passed to
 * EncodeGif, which writes literal-only LZW codes through GifBits. The shape tests use a unit box,
 * and callers map each pixel centre into it.
 */
#include "proxy/Images.h"

#include <cmath>
#include <stdexcept>

#include <zlib.h>

namespace proxy {

namespace {

// Big-endian, as PNG stores chunk lengths, image sizes and CRCs: 0x0000010A gives the bytes 00 00
// 01 0A.
void PutBe32(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v >> 24);
    out += static_cast<char>(v >> 16);
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v);
}

// Little-endian, low byte first, as GIF stores its sizes: 300 gives 2C 01.
void PutLe16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

// The length counts only the data, while the CRC covers the four type bytes and the data together.
// So IEND, which has no data, gets length 0 and the CRC of its type alone. type must point at four
// readable bytes.
void PngChunk(std::string& out, const char* type, const std::string& data) {
    PutBe32(out, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    PutBe32(out, static_cast<std::uint32_t>(
                     crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// Writes LZW codes least significant bit first into GIF sub-blocks.
class GifBits {
public:
    // Places code above the bits still pending and sends out every whole byte, low bits first.
    // With width 3, codes 4, 1 and 2 give acc 4, then 12, then 140 with 9 bits, so byte 140 goes
    // out and one bit stays pending. Fewer than 8 bits remain between calls, so with EncodeGif's
    // widths of at most 9 the accumulator never needs more than 16 bits.
    void Put(unsigned code, int width) {
        m_acc |= static_cast<std::uint32_t>(code) << m_nbits;
        m_nbits += width;
        while (m_nbits >= 8) {
            m_bytes += static_cast<char>(m_acc & 0xFF);
            m_acc >>= 8;
            m_nbits -= 8;
        }
    }
    // Pads the last partial byte with zero bits, then cuts the bytes into sub-blocks of at most
    // 255, each led by its length, and ends with a zero-length block. For example, 600 bytes
    // become blocks of 255, 255 and 90, followed by 0. The bytes are not cleared afterwards, so
    // each GifBits is finished once.
    void Finish(std::string& out) {
        if (m_nbits > 0) m_bytes += static_cast<char>(m_acc & 0xFF);
        for (std::size_t i = 0; i < m_bytes.size(); i += 255) {
            const std::size_t n = std::min<std::size_t>(255, m_bytes.size() - i);
            out += static_cast<char>(n);
            out.append(m_bytes, i, n);
        }
        out += '\0';
    }

private:
    std::uint32_t m_acc = 0;
    int m_nbits = 0;
    std::string m_bytes;
};

// A grid of palette indices stored row by row, every pixel starting at index 0.
struct Canvas {
    int w, h;
    std::vector<std::uint8_t> px;
    Canvas(int width, int height)
        : w(width), h(height), px(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0) {}
    // Points outside the grid are dropped silently, so a shape may run past the edges.
    void Set(int x, int y, std::uint8_t c) {
        if (x >= 0 && y >= 0 && x < w && y < h)
            px[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = c;
    }
};

// Shapes in a unit box: u, v in [-1, 1], v growing downward.
bool InHeart(double u, double v) {
    // Flips the box so y grows upward, widens it slightly and lifts it by 0.25. The test below is
    // the heart curve (x² + y² − 1)³ − x²y³ ≤ 0, which holds inside the curve and on its outline.
    const double x = u * 1.15, y = -v * 1.2 + 0.25;
    const double a = x * x + y * y - 1.0;
    return a * a * a - x * x * y * y * y <= 0.0;
}
// A rhombus whose top and bottom tips sit at v = ±0.95 and whose side tips sit at u = ±0.95 /
// 0.85, about ±1.12, a little past the box.
bool InDiamond(double u, double v) {
    return std::fabs(u) * 0.85 + std::fabs(v) <= 0.95;
}
// A band in the lower part, plus three triangular spikes whose tips lie at v = −0.85. Points with
// v < −0.85, v > 0.8 or |u| > 0.85 are outside, apart from the band test that runs first.
bool InCrown(double u, double v) {
    if (v > 0.25 && v < 0.8 && std::fabs(u) < 0.85) return true; // band
    if (v > 0.8 || v < -0.85 || std::fabs(u) > 0.85) return false;
    // Three spikes rising from the band at u = -0.85, 0, 0.85.
    for (double cx : {-0.6, 0.0, 0.6}) {
        // Each spike widens linearly from its tip. The half-width is 0 at v = −0.85 and 0.3 at v =
        // 0.25, where the spike meets the band; at v = −0.3 it is 0.15. The 0.02 added below gives
        // each tip some width.
        const double half = 0.3 * (v + 0.85) / 1.1;
        if (std::fabs(u - cx) <= half + 0.02) return true;
    }
    return false;
}

} // namespace

// Throws invalid_argument unless rgb holds exactly w × h × 3 bytes: red, green and blue for each
// pixel, row by row from the top. Throws runtime_error if zlib fails.
std::string EncodePng(int w, int h, const std::vector<std::uint8_t>& rgb) {
    if (w <= 0 || h <= 0 || rgb.size() != static_cast<std::size_t>(w) * h * 3)
        throw std::invalid_argument("EncodePng: bad size");
    std::string raw;
    // Each row gets a leading filter byte, so raw holds h × (3w + 1) bytes; a 2 × 2 image gives
    // 14.
    raw.reserve(static_cast<std::size_t>(h) * (w * 3 + 1));
    for (int y = 0; y < h; ++y) {
        raw += '\0'; // filter: none
        raw.append(reinterpret_cast<const char*>(rgb.data()) + static_cast<std::size_t>(y) * w * 3,
                   static_cast<std::size_t>(w) * 3);
    }
    // The fastest level: pictures are made on request, and flat colours pack
    // well enough without a long search.
    uLongf packed_len = compressBound(static_cast<uLong>(raw.size()));
    // compressBound is the largest output zlib can produce for this input, so compress2 cannot run
    // out of room. packed_len comes back as the real size, and the string is cut to it.
    std::string packed(packed_len, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_len,
                  reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                  Z_BEST_SPEED) != Z_OK)
        throw std::runtime_error("EncodePng: deflate failed");
    packed.resize(packed_len);

    // The fixed PNG signature, then IHDR, one IDAT holding the whole zlib stream, and an empty
    // IEND.
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    PutBe32(ihdr, static_cast<std::uint32_t>(w));
    PutBe32(ihdr, static_cast<std::uint32_t>(h));
    ihdr += '\x08'; // bit depth
    ihdr += '\x02'; // truecolour
    // Compression, filter and interlace methods, all 0: deflate, per-row filters and no
    // interlacing.
    ihdr += std::string(3, '\0');
    PngChunk(out, "IHDR", ihdr);
    PngChunk(out, "IDAT", packed);
    PngChunk(out, "IEND", "");
    return out;
}

// Throws invalid_argument for sizes outside GIF's 16-bit fields, an index count other than w × h,
// an empty palette or one above 256 entries, and any index outside the palette.
std::string EncodeGif(int w, int h, const std::vector<std::uint8_t>& indices, const std::vector<Rgb>& palette,
                      bool transparent_zero) {
    if (w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF || indices.size() != static_cast<std::size_t>(w) * h ||
        palette.empty() || palette.size() > 256)
        throw std::invalid_argument("EncodeGif: bad size");
    // bits is the smallest value, at least 1, with 2^bits ≥ palette size: 3 colours give 2, 17
    // give 5, 256 give 8.
    int bits = 1;
    while ((1u << bits) < palette.size())
        ++bits;
    // The LZW minimum code size may not be below 2, even for a two-colour table.
    const int min_code = std::max(2, bits);

    std::string out = "GIF89a";
    PutLe16(out, static_cast<unsigned>(w));
    PutLe16(out, static_cast<unsigned>(h));
    // Sets the global-table flag, then the colour resolution and the table size, each stored as
    // bits − 1. With bits 2 the byte is 0x91.
    out += static_cast<char>(0x80 | ((bits - 1) << 4) | (bits - 1)); // global table of 2^bits colours
    out += '\0';                                                     // background index
    out += '\0';                                                     // aspect
    // The table always holds 2^bits entries; slots past the palette are filled with Rgb{}.
    for (std::size_t i = 0; i < (1u << bits); ++i) {
        const Rgb c = i < palette.size() ? palette[i] : Rgb{};
        out += static_cast<char>(c.r);
        out += static_cast<char>(c.g);
        out += static_cast<char>(c.b);
    }
    // Written only when transparent_zero is set, between the colour table and the image.
    if (transparent_zero) out += std::string("\x21\xF9\x04\x01\x00\x00\x00\x00", 8);
    // The image descriptor places the image at 0, 0 over the whole screen, with no local colour
    // table. The LZW minimum code size follows it.
    out += '\x2C';
    PutLe16(out, 0);
    PutLe16(out, 0);
    PutLe16(out, static_cast<unsigned>(w));
    PutLe16(out, static_cast<unsigned>(h));
    out += '\0';
    out += static_cast<char>(min_code);

    // Literal codes only, with a clear code before the table would need a
    // wider code: simple, and every decoder reads it.
    const unsigned clear = 1u << min_code;
    const int width = min_code + 1;
    // After a clear, a decoder adds one table entry for each code after the first, starting at
    // clear + 2. It widens codes once the next entry reaches 2^width. After run = clear − 2
    // literals, the next entry is 2·clear − 1, one short of that, so the width never changes. With
    // min_code 2: clear 4, end 5, width 3, run 2, and entries reach only 7.
    const std::size_t run = clear - 2;
    GifBits bitsOut;
    // Starting at run makes the very first code a clear.
    std::size_t since_clear = run;
    for (std::uint8_t index : indices) {
        // An index at or past the palette size aborts the whole image; nothing partial is
        // returned.
        if (index >= palette.size()) throw std::invalid_argument("EncodeGif: index outside the palette");
        if (since_clear == run) {
            bitsOut.Put(clear, width);
            since_clear = 0;
        }
        bitsOut.Put(index, width);
        ++since_clear;
    }
    // The end-of-information code is clear + 1, written at the same width.
    bitsOut.Put(clear + 1, width); // end of information
    bitsOut.Finish(out);
    out += '\x3B';
    return out;
}

// Draws a size × size picture for an item. The id is scrambled by a multiply and a fold, and
// fields of the result pick a background, a foreground and one of three shapes, so the same id
// always gives the same picture. Throws invalid_argument for sizes outside 8 to 1024.
std::string ItemPicturePng(std::uint64_t num_iid, int size) {
    if (size < 8 || size > 1024) throw std::invalid_argument("ItemPicturePng: size");
    std::uint64_t z = num_iid * 0x9E3779B97F4A7C15ull;
    z ^= z >> 29;
    // Each background channel is 150 plus a value of at most 0x5F (95), so it lies from 150 to
    // 245.
    const Rgb bg{static_cast<std::uint8_t>(150 + (z & 0x5F)),
                 static_cast<std::uint8_t>(150 + ((z >> 8) & 0x5F)),
                 static_cast<std::uint8_t>(150 + ((z >> 16) & 0x5F))};
    // Foreground channels are masked with 0x9F, so each lies from 0 to 159.
    const Rgb fg{static_cast<std::uint8_t>((z >> 24) & 0x9F), static_cast<std::uint8_t>((z >> 32) & 0x9F),
                 static_cast<std::uint8_t>((z >> 40) & 0x9F)};
    // Bits from 48 upward pick the disc, the box or the triangle.
    const int shape = static_cast<int>((z >> 48) % 3);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(size) * size * 3);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // u and v are pixel centres mapped into (−1, 1); for size 8, x = 0 gives u = −0.875.
            const double u = (x + 0.5) / size * 2 - 1, v = (y + 0.5) / size * 2 - 1;
            bool in = false;
            if (shape == 0) in = u * u + v * v < 0.45;                                  // disc
            if (shape == 1) in = std::fabs(u) < 0.6 && std::fabs(v) < 0.45;             // box
            // The apex is at the top: the half-width (v + 0.6) · 0.6 grows from 0 at v = −0.6 to
            // 0.72 at v = 0.6.
            if (shape == 2) in = v > -0.6 && v < 0.6 && std::fabs(u) < (v + 0.6) * 0.6; // triangle
            // A two-pixel grey border is drawn over everything, including the shape.
            const bool frame = x < 2 || y < 2 || x >= size - 2 || y >= size - 2;
            const Rgb c = frame ? Rgb{200, 200, 200} : in ? fg : bg;
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * size + x) * 3];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    }
    return EncodePng(size, size, rgb);
}

// Returns a GIF for a credit level from 1 to 20, and an empty string for any other level. Levels
// come in groups of five: hearts, diamonds, crowns, then crowns with a jewel. Each group repeats
// its shape once per level within the group.
std::string CreditIconGif(int level) {
    if (level < 1 || level > 20) return {};
    // Level 7 gives group 1 and count 2, two diamonds; level 20 gives group 3 and count 5.
    const int group = (level - 1) / 5, count = (level - 1) % 5 + 1;
    static const Rgb GroupColours[4] = {
        {0xE8, 0x2C, 0x2C}, {0x2A, 0x7A, 0xE2}, {0x35, 0x6A, 0xC9}, {0xF0, 0xB4, 0x10}};
    // Index 0 is the background left by Canvas, 1 is the group's colour and 2 is the jewel.
    const std::vector<Rgb> palette = {{255, 255, 255}, GroupColours[group], {0x80, 0x40, 0x00}};
    const int cell = 14, height = 14;
    // One 14 × 14 cell per shape, side by side, so the icon is 14 · count pixels wide.
    Canvas canvas(cell * count, height);
    for (int n = 0; n < count; ++n) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < cell; ++x) {
                // Scaling u and v by 1.1 before the test shrinks each shape to about 91 % of its
                // cell, which leaves a margin between neighbours.
                const double u = (x + 0.5) / cell * 2 - 1, v = (y + 0.5) / height * 2 - 1;
                bool in = false;
                switch (group) {
                case 0:
                    in = InHeart(u * 1.1, v * 1.1);
                    break;
                case 1:
                    in = InDiamond(u * 1.1, v * 1.1);
                    break;
                default:
                    in = InCrown(u * 1.1, v * 1.1);
                    break;
                }
                if (in) canvas.Set(n * cell + x, y, 1);
            }
        }
        // The golden crown carries a dark jewel on its band.
        if (group == 3) canvas.Set(n * cell + cell / 2, height * 3 / 4, 2);
    }
    return EncodeGif(canvas.w, canvas.h, canvas.px, palette, true);
}

} // namespace proxy
