// The software-information answer: line splitting and the mapping of lines 2
// to 7. Oracle: every value is a piece of the answer, no line is empty, and a
// line holds a line break only after a quote character opened a run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "update/ok.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    SOFT_INFO info;
    TOK::ParseSoftInfo(text, info);
    for (const std::string* v :
         {&info.Extra1, &info.Extra2, &info.UpdateUrl, &info.UpdateName, &info.Extra3, &info.Version}) {
        if (!v->empty() && text.find(*v) == std::string::npos) {
            std::fprintf(stderr, "value not in the answer\n");
            std::abort();
        }
    }
    for (const std::string& line : TOK::SplitLines(text)) {
        const size_t quote = line.find_first_of("\"'");
        const size_t lineBreak = line.find_first_of("\r\n");
        if (line.empty() ||
            (lineBreak != std::string::npos && (quote == std::string::npos || quote > lineBreak))) {
            std::fprintf(stderr, "line empty or broken outside a quoted run\n");
            std::abort();
        }
    }
    return 0;
}
