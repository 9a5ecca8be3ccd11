#include "update/ok.h"

#include "service/Http.h"
#include "service/Text.h"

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
