#include "platform/Codec.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include "platform/Gb18030Tables.h"

// The Linux build converts with iconv; this one must give the same bytes on
// the same input, and refuse the same input. What it normalises:
//
// - GBK is code page 936, which differs from iconv's GBK in one respect only:
//   it gives the Private Use Area (U+E000 to U+F8FF) the user-defined byte
//   pairs and the single byte 0xFF, which iconv's GBK neither writes nor
//   reads. Here GBK refuses them both ways too, so a character the Linux build
//   writes as "?" is "?" here, and bytes it refuses are refused here. The euro
//   sign is 0x80 in both. And iconv's GBK passes over the language tags
//   (U+E0000 to U+E007F), writing nothing and reporting no fault; so does
//   this one.
// - GB18030 is built on code page 936 with the differences iconv's GB18030
//   has from it (Gb18030Tables.h), not taken from code page 54936: not every
//   system has that code page (Wine has none), and its tables are not iconv's.
// - UCS-4 above U+10FFFF is refused here; iconv reads it into UTF-8 forms
//   that are no UTF-8 (F4 90 80 80 for 0x110000), which the XML reader, the
//   only reader of UCS-4, refuses in turn. Surrogates' numbers both refuse.
// - Conversions go one character at a time, so a failed Convert leaves out
//   holding what came before the fault, as iconv does.
//
// Known names: UTF-8, GBK and CP936, GB18030, UTF-16LE/BE, UCS-4LE/BE. Any
// other name is not open.

namespace {

enum class Encoding { Unknown, Utf8, Gbk, Gb18030, Utf16LE, Utf16BE, Ucs4LE, Ucs4BE };

constexpr UINT ChineseCodePage = 936;
// The linear index of the first four-byte form above U+FFFF (90 30 81 30).
constexpr std::uint32_t SupplementaryIndex = 189000;

Encoding Named(const char* name) {
    std::string n;
    for (const char* p = name; *p; ++p)
        n += (*p >= 'a' && *p <= 'z') ? static_cast<char>(*p - 'a' + 'A') : *p;
    if (n == "UTF-8" || n == "UTF8") return Encoding::Utf8;
    if (n == "GBK" || n == "CP936") return Encoding::Gbk;
    if (n == "GB18030") return Encoding::Gb18030;
    if (n == "UTF-16LE") return Encoding::Utf16LE;
    if (n == "UTF-16BE") return Encoding::Utf16BE;
    if (n == "UCS-4LE" || n == "UTF-32LE") return Encoding::Ucs4LE;
    if (n == "UCS-4BE" || n == "UTF-32BE") return Encoding::Ucs4BE;
    return Encoding::Unknown;
}

bool IsPrivateUse(char32_t c) {
    return c >= 0xE000 && c <= 0xF8FF;
}

bool IsSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

unsigned char Byte(std::string_view in, size_t i) {
    return static_cast<unsigned char>(in[i]);
}

// One character of code page 936 from its one or two bytes.
bool FromCodePage936(std::string_view bytes, char32_t& c) {
    wchar_t w[2];
    if (MultiByteToWideChar(ChineseCodePage, MB_ERR_INVALID_CHARS, bytes.data(),
                            static_cast<int>(bytes.size()), w, 2) != 1)
        return false;
    c = static_cast<char32_t>(w[0]);
    return true;
}

// The code page 936 bytes of a character, without a substitute or a look-alike.
bool ToCodePage936(char32_t c, std::string& bytes) {
    if (c > 0xFFFF) return false;
    const wchar_t w = static_cast<wchar_t>(c);
    char buf[4];
    BOOL substituted = FALSE;
    const int n = WideCharToMultiByte(ChineseCodePage, WC_NO_BEST_FIT_CHARS, &w, 1, buf, sizeof buf, nullptr,
                                      &substituted);
    if (n <= 0 || substituted) return false;
    bytes.assign(buf, static_cast<size_t>(n));
    return true;
}

void AppendFourBytes(std::uint32_t index, std::string& out) {
    out += static_cast<char>(0x81 + index / 12600);
    out += static_cast<char>(0x30 + index / 1260 % 10);
    out += static_cast<char>(0x81 + index / 10 % 126);
    out += static_cast<char>(0x30 + index % 10);
}

bool NotFromCodePage936(char32_t c) {
    return c <= 0xFFFF && std::binary_search(std::begin(gb18030::NotFromCodePage936),
                                             std::end(gb18030::NotFromCodePage936), static_cast<char16_t>(c));
}

// ---- Decoding: the character at the start of in and its length, 0 when the
// bytes there are invalid or incomplete ----

size_t DecodeUtf8(std::string_view in, char32_t& c) {
    const unsigned char b = Byte(in, 0);
    if (b < 0x80) {
        c = b;
        return 1;
    }
    size_t len;
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
        c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        c = b & 0x07;
    } else {
        return 0;
    }
    if (in.size() < len) return 0;
    for (size_t k = 1; k < len; ++k) {
        if ((Byte(in, k) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (Byte(in, k) & 0x3F);
    }
    if ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)) || IsSurrogate(c)) return 0;
    return len;
}

size_t DecodeGbk(std::string_view in, char32_t& c) {
    const unsigned char b = Byte(in, 0);
    if (b < 0x80) {
        c = b;
        return 1;
    }
    const size_t len = b >= 0x81 && b <= 0xFE ? 2 : 1;
    if (in.size() < len || !FromCodePage936(in.substr(0, len), c) || IsPrivateUse(c)) return 0;
    return len;
}

size_t DecodeGb18030(std::string_view in, char32_t& c) {
    const unsigned char b = Byte(in, 0);
    if (b < 0x80) {
        c = b;
        return 1;
    }
    if (b == 0x80 || b == 0xFF || in.size() < 2) return 0;
    const unsigned char b2 = Byte(in, 1);
    if (b2 >= 0x30 && b2 <= 0x39) {
        if (in.size() < 4) return 0;
        const unsigned char b3 = Byte(in, 2), b4 = Byte(in, 3);
        if (b3 < 0x81 || b3 > 0xFE || b4 < 0x30 || b4 > 0x39) return 0;
        const std::uint32_t index =
            ((std::uint32_t(b - 0x81) * 10 + (b2 - 0x30)) * 126 + (b3 - 0x81)) * 10 + (b4 - 0x30);
        if (index >= SupplementaryIndex) {
            c = 0x10000 + (index - SupplementaryIndex);
            return c <= 0x10FFFF ? 4 : 0;
        }
        for (const auto& run : gb18030::FourByteRuns) {
            if (index >= run.index && index < std::uint32_t(run.index) + run.count) {
                c = run.first + (index - run.index);
                return 4;
            }
        }
        return 0;
    }
    if (b2 < 0x40 || b2 == 0x7F || b2 == 0xFF) return 0;
    const std::uint16_t pair = static_cast<std::uint16_t>(b << 8 | b2);
    for (const auto& form : gb18030::TwoByteForms)
        if (form.bytes == pair) {
            c = form.codePoint;
            return 2;
        }
    for (const auto& form : gb18030::ReadOnlyForms)
        if (form.bytes == pair) {
            c = form.codePoint;
            return 2;
        }
    if (!FromCodePage936(in.substr(0, 2), c) || NotFromCodePage936(c)) return 0;
    return 2;
}

size_t DecodeUtf16(std::string_view in, bool little, char32_t& c) {
    auto unit = [&](size_t i) -> char32_t {
        return little ? char32_t(Byte(in, i) | Byte(in, i + 1) << 8)
                      : char32_t(Byte(in, i) << 8 | Byte(in, i + 1));
    };
    if (in.size() < 2) return 0;
    c = unit(0);
    if (!IsSurrogate(c)) return 2;
    if (c >= 0xDC00 || in.size() < 4) return 0;
    const char32_t low = unit(2);
    if (low < 0xDC00 || low > 0xDFFF) return 0;
    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
    return 4;
}

size_t DecodeUcs4(std::string_view in, bool little, char32_t& c) {
    if (in.size() < 4) return 0;
    c = 0;
    for (size_t k = 0; k < 4; ++k)
        c = c << 8 | Byte(in, little ? 3 - k : k);
    return c <= 0x10FFFF && !IsSurrogate(c) ? 4 : 0;
}

size_t Decode(Encoding e, std::string_view in, char32_t& c) {
    switch (e) {
    case Encoding::Utf8:
        return DecodeUtf8(in, c);
    case Encoding::Gbk:
        return DecodeGbk(in, c);
    case Encoding::Gb18030:
        return DecodeGb18030(in, c);
    case Encoding::Utf16LE:
    case Encoding::Utf16BE:
        return DecodeUtf16(in, e == Encoding::Utf16LE, c);
    case Encoding::Ucs4LE:
    case Encoding::Ucs4BE:
        return DecodeUcs4(in, e == Encoding::Ucs4LE, c);
    case Encoding::Unknown:
        break;
    }
    return 0;
}

// ---- Encoding: appends the character's bytes, false when it has none ----

void EncodeUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool EncodeGbk(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
        return true;
    }
    if (c >= 0xE0000 && c <= 0xE007F) return true; // a language tag: nothing
    std::string bytes;
    if (IsPrivateUse(c) || !ToCodePage936(c, bytes)) return false;
    out += bytes;
    return true;
}

bool EncodeGb18030(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
        return true;
    }
    if (c >= 0x10000) {
        AppendFourBytes(SupplementaryIndex + (c - 0x10000), out);
        return true;
    }
    const auto* form =
        std::lower_bound(std::begin(gb18030::TwoByteForms), std::end(gb18030::TwoByteForms), c,
                         [](const gb18030::TwoByteForm& f, char32_t v) { return f.codePoint < v; });
    if (form != std::end(gb18030::TwoByteForms) && form->codePoint == c) {
        out += static_cast<char>(form->bytes >> 8);
        out += static_cast<char>(form->bytes & 0xFF);
        return true;
    }
    std::string bytes;
    if (!NotFromCodePage936(c) && ToCodePage936(c, bytes) && bytes.size() == 2) {
        out += bytes;
        return true;
    }
    const auto* run = std::upper_bound(std::begin(gb18030::FourByteRuns), std::end(gb18030::FourByteRuns), c,
                                       [](char32_t v, const gb18030::FourByteRun& r) { return v < r.first; });
    if (run == std::begin(gb18030::FourByteRuns)) return false;
    --run;
    if (c - run->first >= run->count) return false;
    AppendFourBytes(run->index + (c - run->first), out);
    return true;
}

void EncodeUtf16(char32_t c, bool little, std::string& out) {
    auto unit = [&](char32_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += little ? lo : hi;
        out += little ? hi : lo;
    };
    if (c < 0x10000) {
        unit(c);
    } else {
        unit(0xD800 + ((c - 0x10000) >> 10));
        unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
}

void EncodeUcs4(char32_t c, bool little, std::string& out) {
    for (size_t k = 0; k < 4; ++k)
        out += static_cast<char>(c >> (8 * (little ? k : 3 - k)) & 0xFF);
}

bool Encode(Encoding e, char32_t c, std::string& out) {
    switch (e) {
    case Encoding::Utf8:
        EncodeUtf8(c, out);
        return true;
    case Encoding::Gbk:
        return EncodeGbk(c, out);
    case Encoding::Gb18030:
        return EncodeGb18030(c, out);
    case Encoding::Utf16LE:
    case Encoding::Utf16BE:
        EncodeUtf16(c, e == Encoding::Utf16LE, out);
        return true;
    case Encoding::Ucs4LE:
    case Encoding::Ucs4BE:
        EncodeUcs4(c, e == Encoding::Ucs4LE, out);
        return true;
    case Encoding::Unknown:
        break;
    }
    return false;
}

} // namespace

struct TCodec::State {
    Encoding to;
    Encoding from;
};

TCodec::TCodec(const char* to, const char* from) : m_state(new State{Named(to), Named(from)}) {}

TCodec::~TCodec() = default;

bool TCodec::IsOpen() const {
    return m_state->to != Encoding::Unknown && m_state->from != Encoding::Unknown;
}

bool TCodec::Convert(std::string_view in, std::string& out) {
    out.clear();
    if (!IsOpen()) return false;
    out.reserve(in.size() * 2);
    while (!in.empty()) {
        char32_t c = 0;
        const size_t n = Decode(m_state->from, in, c);
        if (n == 0 || !Encode(m_state->to, c, out)) return false;
        in.remove_prefix(n);
    }
    return true;
}

bool TCodec::ConvertCharacter(std::string_view ch, std::string& out) {
    if (!IsOpen() || ch.empty()) return false;
    char32_t c = 0;
    if (Decode(m_state->from, ch, c) != ch.size()) return false;
    std::string bytes;
    if (!Encode(m_state->to, c, bytes)) return false;
    out += bytes;
    return true;
}
