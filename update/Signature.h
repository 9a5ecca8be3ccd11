// Verification of a release archive against a minisign signature (Ed25519
// over the BLAKE2b-512 hash of the file, the "ED" form): the file is hashed as
// it streams by and never held whole. The trusted comment, covered by the
// global signature, names the release the archive was signed as; the legacy
// "Ed" form, which signs the whole file as one message, is refused.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class TMinisignVerifier {
public:
    TMinisignVerifier();
    ~TMinisignVerifier();
    TMinisignVerifier(const TMinisignVerifier&) = delete;
    TMinisignVerifier& operator=(const TMinisignVerifier&) = delete;

    // Reads signatureText (the whole .minisig file) for the key whose base64
    // text (the second line of a minisign public key file) is publicKey: true
    // when it is in the "ED" form, made by that key, and its trusted comment is
    // the one the key signed. why, when given, says what failed. Everything
    // but the file itself is checked here, before a byte of it is fetched.
    bool Start(const std::string& publicKey, const std::string& signatureText, std::string* why = nullptr);
    // The file's bytes, in order, in pieces of any size; after Start.
    void Update(const char* data, std::size_t size);
    // True when Start succeeded and the bytes given to Update are the file
    // that was signed. Ends the verification.
    bool Finish(std::string* why = nullptr);
    // The trusted comment (without its "trusted comment: " prefix), once Start
    // has succeeded; empty before.
    const std::string& TrustedComment() const { return m_comment; }

private:
    struct State;
    std::unique_ptr<State> m_state;
    std::string m_comment;
};

// The key=value words of a trusted comment, split at blanks (space, tab, CR,
// LF, VT, FF). Words without "=" or with nothing before it (minisign's own
// "timestamp:..." and "file:...") are passed by. nullopt when a key appears
// twice: such a comment does not say which release it is.
std::optional<std::map<std::string, std::string>> ReadTrustedWords(std::string_view comment);

// True when the comment's words hold version=<version> and
// program=<program>, both exactly and neither empty: the release the
// signature was made for.
bool TrustedCommentNamesRelease(std::string_view comment, const std::string& version,
                                const std::string& program);
