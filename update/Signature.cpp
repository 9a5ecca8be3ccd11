/*
 * Verifies an archive against a detached signature made in the hashed form with an Ed25519 key.
 * Start decodes the base64 public key and the four-line signature text, checks the key id and the
 * global signature over the trusted comment, and keeps the key, the file signature and a BLAKE2b
 * state. Update feeds the archive's bytes into that hash, and Finish checks the file signature
 * against the 64-byte digest. Calls go Start, then Update for each piece, then one Finish.
 */
#include "update/Signature.h"

#include <sodium.h>

#include <cstring>
#include <vector>

namespace {

constexpr std::size_t KeyIdBytes = 8;
// Two algorithm bytes, the 8-byte key id and the 32-byte key make 42 bytes; a signature holds 2 +
// 8 + 64 = 74.
constexpr std::size_t PublicKeyBytes = 2 + KeyIdBytes + crypto_sign_PUBLICKEYBYTES;
constexpr std::size_t SignatureBytes = 2 + KeyIdBytes + crypto_sign_BYTES;
constexpr std::size_t DigestBytes = crypto_generichash_BYTES_MAX;
constexpr const char* Untrusted = "untrusted comment:";
constexpr const char* Trusted = "trusted comment: ";

bool Fail(std::string* why, const char* text) {
    if (why) *why = text;
    return false;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string Trim(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && IsBlank(s[a]))
        ++a;
    while (b > a && IsBlank(s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

// Exactly size bytes from base64 text, or false.
bool Decode(const std::string& text, unsigned char* out, std::size_t size) {
    // No character is set to be skipped, so any character outside the alphabet, trailing text or a
    // short result fails.
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(out, size, text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return false;
    return length == size && end == text.data() + text.size();
}

// Splits on LF and drops one trailing CR per line; a final LF adds no empty line, so "a\r\nb\n"
// gives "a" and "b".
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

} // namespace

struct TMinisignVerifier::State {
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char fileSignature[crypto_sign_BYTES];
    crypto_generichash_state hash;
};

TMinisignVerifier::TMinisignVerifier() = default;
TMinisignVerifier::~TMinisignVerifier() = default;

bool TMinisignVerifier::Start(const std::string& publicKey, const std::string& signatureText,
                              std::string* why) {
    // Earlier state and comment are cleared first, so after a failed Start, Update ignores data
    // and Finish fails.
    m_state.reset();
    m_comment.clear();
    if (sodium_init() < 0) return Fail(why, "no cryptography library");
    unsigned char key[PublicKeyBytes];
    if (!Decode(Trim(publicKey), key, sizeof key) || std::memcmp(key, "Ed", 2) != 0)
        return Fail(why, "malformed public key");

    const std::vector<std::string> lines = Lines(signatureText);
    // The first line must carry the untrusted prefix, the second the signature, the third the
    // trusted comment and the fourth the global signature; further lines are not read.
    if (lines.size() < 4 || lines[0].rfind(Untrusted, 0) != 0 || lines[2].rfind(Trusted, 0) != 0)
        return Fail(why, "malformed signature file");
    unsigned char sig[SignatureBytes];
    unsigned char global[crypto_sign_BYTES];
    if (!Decode(Trim(lines[1]), sig, sizeof sig) || !Decode(Trim(lines[3]), global, sizeof global))
        return Fail(why, "malformed signature file");
    // "Ed" signs the whole file as one message, which cannot be checked
    // without holding the file; releases are signed in the hashed form.
    if (std::memcmp(sig, "Ed", 2) == 0)
        return Fail(why, "legacy signature form (sign with a current minisign)");
    if (std::memcmp(sig, "ED", 2) != 0) return Fail(why, "unknown signature algorithm");
    // The key id must equal the public key's, so a signature from another key fails before any
    // cryptographic check.
    if (std::memcmp(sig + 2, key + 2, KeyIdBytes) != 0) return Fail(why, "signed by another key");
    const unsigned char* pk = key + 2 + KeyIdBytes;
    const unsigned char* fileSig = sig + 2 + KeyIdBytes;

    // The trusted comment is bound to the file signature by the global one.
    const std::string comment = lines[2].substr(std::strlen(Trusted));
    // The global signature covers the 64 file-signature bytes followed by the comment text, so a
    // changed comment or a swapped file signature fails it.
    std::vector<unsigned char> signedComment(fileSig, fileSig + crypto_sign_BYTES);
    signedComment.insert(signedComment.end(), comment.begin(), comment.end());
    if (crypto_sign_verify_detached(global, signedComment.data(), signedComment.size(), pk) != 0)
        return Fail(why, "trusted comment does not match");

    auto state = std::make_unique<State>();
    std::memcpy(state->publicKey, pk, sizeof state->publicKey);
    std::memcpy(state->fileSignature, fileSig, sizeof state->fileSignature);
    crypto_generichash_init(&state->hash, nullptr, 0, DigestBytes);
    m_state = std::move(state);
    m_comment = comment;
    return true;
}

void TMinisignVerifier::Update(const char* data, std::size_t size) {
    if (m_state)
        crypto_generichash_update(&m_state->hash, reinterpret_cast<const unsigned char*>(data), size);
}

bool TMinisignVerifier::Finish(std::string* why) {
    if (!m_state) return Fail(why, "no signature read");
    // The state leaves the object here, so a second Finish reports no signature read until Start
    // succeeds again.
    const std::unique_ptr<State> state = std::move(m_state);
    unsigned char digest[DigestBytes];
    crypto_generichash_final(&state->hash, digest, sizeof digest);
    if (crypto_sign_verify_detached(state->fileSignature, digest, sizeof digest, state->publicKey) != 0)
        return Fail(why, "signature does not match the archive");
    return true;
}

std::optional<std::map<std::string, std::string>> ReadTrustedWords(std::string_view comment) {
    std::map<std::string, std::string> words;
    std::size_t at = 0;
    while (at < comment.size()) {
        while (at < comment.size() && IsBlank(comment[at]))
            ++at;
        std::size_t end = at;
        while (end < comment.size() && !IsBlank(comment[end]))
            ++end;
        const std::string_view word = comment.substr(at, end - at);
        at = end;
        const std::size_t eq = word.find('=');
        // Words without '=' or starting with it are skipped: "version=1.2 note program=x" yields
        // version 1.2 and program x.
        if (eq == std::string_view::npos || eq == 0) continue;
        const bool added =
            words.emplace(std::string(word.substr(0, eq)), std::string(word.substr(eq + 1))).second;
        // A key given twice makes the whole comment unreadable instead of letting one value win.
        if (!added) return std::nullopt;
    }
    return words;
}

bool TrustedCommentNamesRelease(std::string_view comment, const std::string& version,
                                const std::string& program) {
    // Both words must be present and equal the wanted values exactly; empty wanted values never
    // match.
    if (version.empty() || program.empty()) return false;
    const auto words = ReadTrustedWords(comment);
    if (!words) return false;
    const auto named = [&](const char* key, const std::string& value) {
        const auto found = words->find(key);
        return found != words->end() && found->second == value;
    };
    return named("version", version) && named("program", program);
}
