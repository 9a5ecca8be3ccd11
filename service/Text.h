// Text between the program's own UTF-8 and the Chinese code pages, UTF-8
// validation, and the one escape for markup (HTML and XML). The conversions
// themselves are the system's (platform/Codec.h), the same bytes on each. No Qt.
#pragma once

#include <string>
#include <string_view>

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
// false when the bytes are not valid in it or the system does not know the name.
bool DecodeToUtf8(const char* codec, std::string_view bytes, std::string& utf8);

// The text with & < > " ' written as character references, so it can stand in
// element content and inside a quoted attribute value of HTML and XML alike;
// control characters XML does not allow (all but tab, CR and LF) become "?".
std::string EscapeMarkup(std::string_view text);
