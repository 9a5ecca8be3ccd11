// Text between the program's own UTF-8 and the Chinese code pages, UTF-8
// validation, and the one escape for markup (HTML and XML). No Qt.
#pragma once

#include <string>
#include <string_view>

// One iconv conversion descriptor, closed with the object.
class IconvHandle {
public:
    IconvHandle(const char* to, const char* from);
    ~IconvHandle();
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    // iconv_open's failure value is (iconv_t)-1, an integer made a pointer.
    bool IsOpen() const { return m_cd != reinterpret_cast<void*>(-1); } // NOLINT(performance-no-int-to-ptr)
    // Converts the whole input; false (out holding what was converted before
    // the fault) at the first sequence that is invalid or has no target form.
    bool Convert(std::string_view in, std::string& out);
    // Appends the target form of one whole character; false when it has none.
    bool ConvertCharacter(std::string_view ch, std::string& out);

private:
    void* m_cd;
};

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

// UTF-8 as GBK bytes; a character GBK lacks, or a byte that is not UTF-8,
// becomes "?".
std::string Utf8ToGbk(std::string_view utf8);
// UTF-8 as the Chinese Windows code page reads it: GBK bytes, a character GBK
// lacks in its GB18030 form, a byte that is not UTF-8 as "?".
std::string Utf8ToGbkOrGb18030(std::string_view utf8);
// UTF-8 as GB18030 (which holds every character); a byte that is not UTF-8
// becomes "?".
std::string Utf8ToGb18030(std::string_view utf8);
// Bytes in the named encoding ("GBK", "GB18030", "UTF-16LE", ...) as UTF-8;
// false when the bytes are not valid in it or iconv does not know the name.
bool DecodeToUtf8(const char* codec, std::string_view bytes, std::string& utf8);

// The text with & < > " ' written as character references, so it can stand in
// element content and inside a quoted attribute value of HTML and XML alike;
// control characters XML does not allow (all but tab, CR and LF) become "?".
std::string EscapeMarkup(std::string_view text);
