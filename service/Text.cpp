/*
 * Converts the program's UTF-8 text to GBK or GB18030 through TCodec handles one character at a
 * time, so that a character the code page lacks, or a malformed byte, becomes "?" and the rest of
 * the string still converts. It also checks UTF-8 strictly, decodes named encodings to UTF-8 and
 * escapes text for markup. FromUtf8 does the per-character walk for all three encoders and relies
 * on IsValidUtf8 for each sequence. Each encoder keeps its own thread_local handles, so no two
 * threads share a converter and each handle is opened once per thread and function.
 */
#include "service/Text.h"

#include <cstdint>

#include "platform/Codec.h"

namespace {

// Length of the UTF-8 sequence that byte b starts, 0 when b cannot start one.
size_t SequenceLength(unsigned char b) {
    if (b < 0x80) return 1;
    // Only the bit pattern is checked, so C0, C1 and F5 to F7 still get a length here; FromUtf8
    // then rejects them through IsValidUtf8.
    if ((b & 0xE0) == 0xC0) return 2;
    if ((b & 0xF0) == 0xE0) return 3;
    if ((b & 0xF8) == 0xF0) return 4;
    return 0;
}

// Converts character by character with the given handles in turn; a character
// none of them holds, and a byte that starts no valid sequence, becomes "?".
std::string FromUtf8(std::string_view utf8, TCodec& first, TCodec* second) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        const size_t n = SequenceLength(b);
        // A bad lead byte, a sequence cut off by the end of the text, or one that IsValidUtf8
        // rejects consumes one byte and yields one "?". For example, C0 80 gives "?" for C0 after
        // the strict check, and then 80 gives another, two in all.
        if (n == 0 || i + n > utf8.size() || !IsValidUtf8(utf8.substr(i, n))) {
            out += '?';
            ++i;
            continue;
        }
        const std::string_view ch = utf8.substr(i, n);
        // The second handle is tried only when the first cannot take the character; if neither
        // can, the character becomes "?".
        if (!first.ConvertCharacter(ch, out) && !(second && second->ConvertCharacter(ch, out))) out += '?';
        i += n;
    }
    return out;
}

} // namespace

bool IsValidUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong two-byte forms were already refused by the C2 lower bound. Here E0 80 80 builds
        // cp 0 and fails as overlong, and ED A0 80 builds cp 0xD800, a surrogate, and fails too.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

std::string Utf8ToGbk(std::string_view utf8) {
    thread_local TCodec gbk("GBK", "UTF-8");
    return FromUtf8(utf8, gbk, nullptr);
}

std::string Utf8ToGbkOrGb18030(std::string_view utf8) {
    thread_local TCodec gbk("GBK", "UTF-8");
    thread_local TCodec gb18030("GB18030", "UTF-8");
    return FromUtf8(utf8, gbk, &gb18030);
}

std::string Utf8ToGb18030(std::string_view utf8) {
    thread_local TCodec gb18030("GB18030", "UTF-8");
    std::string out;
    // Valid text is converted in one call; when the text is invalid or that call fails, the
    // per-character walk runs instead and marks only the offending characters.
    if (IsValidUtf8(utf8) && gb18030.Convert(utf8, out)) return out;
    return FromUtf8(utf8, gb18030, nullptr);
}

bool DecodeToUtf8(const char* codec, std::string_view bytes, std::string& utf8) {
    // Opened anew on each call, unlike the thread_local handles above.
    TCodec cd("UTF-8", codec);
    return cd.Convert(bytes, utf8);
}

std::string EscapeMarkup(std::string_view text) {
    std::string out;
    // Leaves room for one escape in eight characters, so 80 bytes reserve 90; text with more
    // escapes simply grows the string.
    out.reserve(text.size() + text.size() / 8);
    for (const char ch : text) {
        switch (ch) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            // The cast keeps bytes of 0x80 and up, which are negative where char is signed, out of
            // this test, so UTF-8 sequences pass through unchanged; DEL (0x7F) also passes.
            if (static_cast<unsigned char>(ch) < 0x20 && ch != '\t' && ch != '\n' && ch != '\r')
                out += '?';
            else
                out += ch;
        }
    }
    return out;
}
