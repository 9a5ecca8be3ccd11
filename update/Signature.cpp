#include "update/Signature.h"

#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr std::size_t KeyIdBytes = 8;
constexpr std::size_t PublicKeyBytes = 2 + KeyIdBytes + crypto_sign_PUBLICKEYBYTES;
constexpr std::size_t SignatureBytes = 2 + KeyIdBytes + crypto_sign_BYTES;
constexpr const char* Untrusted = "untrusted comment:";
constexpr const char* Trusted = "trusted comment: ";

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

bool Fail(std::string* why, const char* text) {
    if (why) *why = text;
    return false;
}

std::string Trim(const std::string& s) {
    std::size_t a = 0, b = s.size();
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (a < b && blank(s[a]))
        ++a;
    while (b > a && blank(s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

// Exactly size bytes from base64 text, or false.
bool Decode(const std::string& text, unsigned char* out, std::size_t size) {
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(out, size, text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return false;
    return length == size && end == text.data() + text.size();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

bool HashFile(std::FILE* f, unsigned char* digest, std::size_t size) {
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, size);
    std::vector<unsigned char> buffer(64 * 1024);
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0)
        crypto_generichash_update(&state, buffer.data(), n);
    if (std::ferror(f)) return false;
    crypto_generichash_final(&state, digest, size);
    return true;
}

} // namespace

bool VerifyMinisign(const std::string& publicKey, const std::string& signatureText,
                    const std::string& filePath, std::string* why) {
    if (sodium_init() < 0) return Fail(why, "no cryptography library");
    unsigned char key[PublicKeyBytes];
    if (!Decode(Trim(publicKey), key, sizeof key) || std::memcmp(key, "Ed", 2) != 0)
        return Fail(why, "malformed public key");

    const std::vector<std::string> lines = Lines(signatureText);
    if (lines.size() < 4 || lines[0].rfind(Untrusted, 0) != 0 || lines[2].rfind(Trusted, 0) != 0)
        return Fail(why, "malformed signature file");
    unsigned char sig[SignatureBytes];
    unsigned char global[crypto_sign_BYTES];
    if (!Decode(Trim(lines[1]), sig, sizeof sig) || !Decode(Trim(lines[3]), global, sizeof global))
        return Fail(why, "malformed signature file");
    const bool prehashed = std::memcmp(sig, "ED", 2) == 0;
    if (!prehashed && std::memcmp(sig, "Ed", 2) != 0) return Fail(why, "unknown signature algorithm");
    if (std::memcmp(sig + 2, key + 2, KeyIdBytes) != 0) return Fail(why, "signed by another key");
    const unsigned char* pk = key + 2 + KeyIdBytes;
    const unsigned char* fileSig = sig + 2 + KeyIdBytes;

    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(filePath.c_str(), "rb"));
    if (!file) return Fail(why, "cannot read the archive");
    int verdict;
    if (prehashed) {
        unsigned char digest[crypto_generichash_BYTES_MAX];
        if (!HashFile(file.get(), digest, sizeof digest)) return Fail(why, "cannot read the archive");
        verdict = crypto_sign_verify_detached(fileSig, digest, sizeof digest, pk);
    } else {
        std::vector<unsigned char> data;
        std::vector<unsigned char> buffer(64 * 1024);
        std::size_t n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0)
            data.insert(data.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
        if (std::ferror(file.get())) return Fail(why, "cannot read the archive");
        verdict = crypto_sign_verify_detached(fileSig, data.data(), data.size(), pk);
    }
    if (verdict != 0) return Fail(why, "signature does not match the archive");

    // The trusted comment is bound to the file signature by the global one.
    const std::string comment = lines[2].substr(std::strlen(Trusted));
    std::vector<unsigned char> signedComment(fileSig, fileSig + crypto_sign_BYTES);
    signedComment.insert(signedComment.end(), comment.begin(), comment.end());
    if (crypto_sign_verify_detached(global, signedComment.data(), signedComment.size(), pk) != 0)
        return Fail(why, "trusted comment does not match");
    return true;
}
