// What a release says about itself, all of it from the network: the
// software-information answer (line splitting and the mapping of lines 2 to
// 7), the version labels it announces, and the words of a release signature's
// trusted comment. Oracles: every value is a piece of the answer, no line is
// empty, and a line holds a line break only after a quote character opened a
// run; no label is newer than itself, and of two labels at most one is newer;
// every trusted word is a blank-free piece of the comment, the words read
// again from their own text are the same, and a comment names a release only
// when its words say so.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "update/Signature.h"
#include "update/ok.h"

namespace {

void Check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void CheckAnswer(const std::string& text, SOFT_INFO& info) {
    TOK::ParseSoftInfo(text, info);
    for (const std::string* v :
         {&info.Extra1, &info.Extra2, &info.UpdateUrl, &info.UpdateName, &info.Extra3, &info.Version})
        Check(v->empty() || text.find(*v) != std::string::npos, "value not in the answer");
    for (const std::string& line : TOK::SplitLines(text)) {
        const size_t quote = line.find_first_of("\"'");
        const size_t lineBreak = line.find_first_of("\r\n");
        Check(!line.empty() &&
                  (lineBreak == std::string::npos || (quote != std::string::npos && quote < lineBreak)),
              "line empty or broken outside a quoted run");
    }
}

void CheckVersions(const std::string& a, const std::string& b) {
    Check(!IsNewerVersion(a, a) && !IsNewerVersion(b, b), "a version newer than itself");
    Check(!(IsNewerVersion(a, b) && IsNewerVersion(b, a)), "two versions each newer than the other");
    Check(!IsNewerVersion(a, b) || (a.size() > 1 && a[0] == 'v'), "a label without \"v\" is newer");
}

void CheckTrustedWords(const std::string& comment, const SOFT_INFO& info) {
    const auto words = ReadTrustedWords(comment);
    if (!words) {
        Check(!TrustedCommentNamesRelease(comment, info.Version, info.UpdateName),
              "a comment with a repeated key names a release");
        return;
    }
    std::string again;
    for (const auto& [key, value] : *words) {
        const std::string word = key + "=" + value;
        Check(!key.empty() && key.find('=') == std::string::npos, "empty key or key with \"=\"");
        Check(word.find_first_of(" \t\r\n\v\f") == std::string::npos, "a word holds a blank");
        Check(comment.find(word) != std::string::npos, "a word not in the comment");
        again += word + "\t";
    }
    Check(ReadTrustedWords(again) == words, "the words read differently from their own text");
    const auto version = words->find("version"), program = words->find("program");
    if (version != words->end() && program != words->end())
        Check(TrustedCommentNamesRelease(comment, version->second, program->second) ==
                  (!version->second.empty() && !program->second.empty()),
              "the release a comment names is not recognised");
    const bool named = version != words->end() && program != words->end() &&
                       version->second == info.Version && program->second == info.UpdateName &&
                       !info.Version.empty() && !info.UpdateName.empty();
    Check(TrustedCommentNamesRelease(comment, info.Version, info.UpdateName) == named,
          "a comment names a release its words do not");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    SOFT_INFO info;
    CheckAnswer(text, info);
    CheckVersions(info.Version, info.Extra1);
    CheckVersions(text, "v1.0");
    CheckTrustedWords(text, info);
    return 0;
}
