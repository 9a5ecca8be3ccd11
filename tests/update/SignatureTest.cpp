// minisign signatures of release archives, in both forms, and the ways a
// signature can fail to belong to an archive.
#include "update/Signature.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/update/UpdateTestUtil.h"

namespace {

class Minisign : public ::testing::Test {
protected:
    ScratchDir dir;
    fs::path archive = dir.path() / "update.zip";
    MinisignKey key;
    std::string data = std::string("PK\3\4 release bytes ") + std::string(100000, 'r');

    void SetUp() override { WriteAll(archive, data); }
};

TEST_F(Minisign, BothFormsOfAValidSignature) {
    std::string why;
    EXPECT_TRUE(VerifyMinisign(key.PublicKey(), key.Sign(data, true), archive.string(), &why)) << why;
    EXPECT_TRUE(VerifyMinisign(key.PublicKey(), key.Sign(data, false), archive.string(), &why)) << why;
    // Windows line ends and surrounding blanks in the key are accepted.
    std::string crlf;
    for (char c : key.Sign(data))
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_TRUE(VerifyMinisign(" " + key.PublicKey() + "\n", crlf, archive.string(), &why)) << why;
}

TEST_F(Minisign, SignaturesThatDoNotBelongAreRefused) {
    const std::string good = key.Sign(data);
    const size_t commentAt = good.find("\ntrusted comment: ") + 18;
    MinisignKey other;
    std::string tamperedComment = good;
    tamperedComment.insert(commentAt, "x");
    std::string flippedSig = good;
    const size_t sigAt = good.find('\n') + 20;
    flippedSig[sigAt] = flippedSig[sigAt] == 'A' ? 'B' : 'A';
    std::string unknownAlg = good;
    {
        // "Ex" in place of "ED": base64 of the first bytes changes.
        unsigned char raw[74];
        size_t len = 0;
        const std::string line = good.substr(good.find('\n') + 1, 100);
        sodium_base642bin(raw, sizeof raw, line.data(), line.size(), nullptr, &len, nullptr,
                          sodium_base64_VARIANT_ORIGINAL);
        raw[1] = 'x';
        unknownAlg.replace(good.find('\n') + 1, 100, MinisignKey::Base64(raw, sizeof raw));
    }
    struct Case {
        const char* name;
        std::string publicKey;
        std::string signature;
    } cases[] = {
        {"another key", other.PublicKey(), good},
        {"signed by another key", key.PublicKey(), other.Sign(data)},
        {"trusted comment changed", key.PublicKey(), tamperedComment},
        {"signature bytes changed", key.PublicKey(), flippedSig},
        {"unknown algorithm", key.PublicKey(), unknownAlg},
        {"empty signature", key.PublicKey(), ""},
        {"two lines only", key.PublicKey(), good.substr(0, good.find("trusted comment"))},
        {"not base64", key.PublicKey(), "untrusted comment: x\n!!!!\ntrusted comment: y\n####\n"},
        {"malformed key", "RWQnotakey", good},
        {"empty key", "", good},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(VerifyMinisign(c.publicKey, c.signature, archive.string(), &why)) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
    }
    // The archive itself changed after signing, in either form.
    for (bool prehashed : {true, false}) {
        const std::string sig = key.Sign(data, prehashed);
        WriteAll(archive, data + "!");
        EXPECT_FALSE(VerifyMinisign(key.PublicKey(), sig, archive.string())) << prehashed;
        WriteAll(archive, data);
    }
    EXPECT_FALSE(VerifyMinisign(key.PublicKey(), good, (dir.path() / "missing").string()));
}

} // namespace
