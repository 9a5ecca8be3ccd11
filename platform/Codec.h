// Conversion between text encodings, by the names iconv gives them ("UTF-8",
// "GBK", "GB18030", "UTF-16LE"). On Windows GBK is code page 936 and GB18030 is
// built on it, and the results are made to match iconv's byte for byte
// (CodecWindows.cpp says where the two differ and how); there only UTF-8, GBK
// (or CP936), GB18030, UTF-16LE/BE and UCS-4LE/BE are known. No Qt.
#pragma once

#include <memory>
#include <string>
#include <string_view>

class TCodec {
public:
    TCodec(const char* to, const char* from);
    ~TCodec();
    TCodec(const TCodec&) = delete;
    TCodec& operator=(const TCodec&) = delete;

    // False when the system knows one of the two names not.
    bool IsOpen() const;
    // Converts the whole input; false (out holding what was converted before
    // the fault) at the first sequence that is invalid or has no target form.
    bool Convert(std::string_view in, std::string& out);
    // Appends the target form of one whole character; false when it has none.
    bool ConvertCharacter(std::string_view ch, std::string& out);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
