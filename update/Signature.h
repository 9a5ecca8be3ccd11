// Verification of a release archive against a minisign signature (Ed25519):
// the legacy "Ed" form signs the file itself, the "ED" form its BLAKE2b-512
// hash; the trusted comment is covered by the global signature.
#pragma once

#include <string>

// True when signatureText (the whole .minisig file) is a valid signature of the
// file at filePath by the key whose base64 text (the second line of a minisign
// public key file) is publicKey. why, when given, says what failed.
bool VerifyMinisign(const std::string& publicKey, const std::string& signatureText,
                    const std::string& filePath, std::string* why = nullptr);
