#include "update/ok.h"

#include <algorithm>
#include <cstddef>

#include "service/Http.h"
#include "service/Text.h"

namespace {

// The numbers of a version label, each without its leading zeros (so that
// numbers of any length compare by length, then digit by digit); false when
// the label is not "v" followed by dot-separated decimal numbers.
bool VersionNumbers(const std::string& label, std::vector<std::string>& numbers) {
    numbers.clear();
    if (label.size() < 2 || label[0] != 'v') return false;
    std::string number;
    bool digits = false;
    for (std::size_t i = 1; i <= label.size(); ++i) {
        const char c = i < label.size() ? label[i] : '.';
        if (c == '.') {
            if (!digits) return false;
            numbers.push_back(number);
            number.clear();
            digits = false;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            if (!number.empty() || c != '0') number += c;
        } else {
            return false;
        }
    }
    return true;
}

// -1, 0 or 1 as a is smaller than, equal to or greater than b.
int CompareNumber(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int order = a.compare(b);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

} // namespace

bool IsNewerVersion(const std::string& announced, const std::string& current) {
    std::vector<std::string> a, b;
    if (!VersionNumbers(announced, a) || !VersionNumbers(current, b)) return false;
    const std::size_t count = std::max(a.size(), b.size());
    a.resize(count);
    b.resize(count); // missing numbers: "" stands for 0
    for (std::size_t i = 0; i < count; ++i)
        if (const int order = CompareNumber(a[i], b[i]); order != 0) return order > 0;
    return false;
}

std::string TOK::QueryText(const std::string& url, const std::string& pid) {
    // A client of its own for this one request. A server that accepts and then
    // stays silent must not hold the start-up for ever: 15 s of silence, or as
    // long to connect, end the request as a failure (and so bring the switch
    // to the fallback server); an answer trickling in is cut off after 60 s.
    HttpClient http(HttpClient::DefaultReadTimeoutMs);
    http.SetConnectTimeoutMs(HttpClient::DefaultConnectTimeoutMs);
    http.SetTransferTimeoutMs(60000);
    const HttpResponse answer = http.Get(url + "?pid=" + pid);
    if (!answer.ok) return "error";
    if (!IsValidUtf8(answer.body)) return std::string();
    return answer.body;
}

std::vector<std::string> TOK::SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    char quote = 0;
    for (const char c : text) {
        if (quote) {
            line += c;
            if (c == quote) quote = 0;
        } else if (c == '\r' || c == '\n') {
            if (!line.empty()) lines.push_back(line);
            line.clear();
        } else {
            if (c == '"' || c == '\'') quote = c;
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

void TOK::ParseSoftInfo(const std::string& text, SOFT_INFO& info) {
    info = SOFT_INFO{};
    std::string* const fields[] = {&info.Extra3,  &info.Extra1,    &info.UpdateName,
                                   &info.Version, &info.UpdateUrl, &info.Extra2};
    const std::vector<std::string> lines = SplitLines(text);
    for (size_t k = 1; k < lines.size() && k <= 6; ++k) {
        const std::string& line = lines[k];
        const size_t eq = line.find('=');
        *fields[k - 1] = eq == std::string::npos ? line : line.substr(eq + 1);
    }
}

bool TOK::GetSoftInfo(const std::string& url, const std::string& pid, SOFT_INFO& info) {
    info = SOFT_INFO{};
    if (pid.empty()) return false;
    const std::string text = QueryText(url, pid);
    if (text == "error") return false;
    ParseSoftInfo(text, info);
    return true;
}
