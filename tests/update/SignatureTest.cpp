// minisign signatures of release archives: a valid one verified as the file
// streams by, the ways a signature can fail to belong to a file, and the
// words of the trusted comment that say which release it was made for.
#include "update/Signature.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/update/UpdateTestUtil.h"

namespace {

class Minisign : public ::testing::Test {
protected:
    MinisignKey key;
    std::string data = std::string("PK\3\4 release bytes ") + std::string(100000, 'r');

    // Start, the file in pieces of piece bytes, Finish.
    static bool Verify(const std::string& publicKey, const std::string& signature, const std::string& file,
                       std::string* why = nullptr, size_t piece = 4096) {
        TMinisignVerifier verifier;
        if (!verifier.Start(publicKey, signature, why)) return false;
        for (size_t at = 0; at < file.size(); at += piece)
            verifier.Update(file.data() + at, std::min(piece, file.size() - at));
        return verifier.Finish(why);
    }
};

TEST_F(Minisign, AValidSignatureInAnyPieces) {
    const std::string signature = key.Sign(data, true, "version=v1.1 program=VelmoraUpdate");
    for (size_t piece : {size_t(1), size_t(7), size_t(65536), data.size()}) {
        std::string why;
        EXPECT_TRUE(Verify(key.PublicKey(), signature, data, &why, piece)) << piece << ": " << why;
    }
    TMinisignVerifier verifier;
    ASSERT_TRUE(verifier.Start(key.PublicKey(), signature));
    EXPECT_EQ(verifier.TrustedComment(), "version=v1.1 program=VelmoraUpdate");
    // Windows line ends and surrounding blanks in the key are accepted.
    std::string crlf;
    for (char c : signature)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::string why;
    EXPECT_TRUE(Verify(" " + key.PublicKey() + "\n", crlf, data, &why)) << why;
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
        std::string file;
    } cases[] = {
        {"another key", other.PublicKey(), good, data},
        {"signed by another key", key.PublicKey(), other.Sign(data), data},
        {"trusted comment changed", key.PublicKey(), tamperedComment, data},
        {"signature bytes changed", key.PublicKey(), flippedSig, data},
        {"unknown algorithm", key.PublicKey(), unknownAlg, data},
        // Signs the whole file as one message: it could only be checked by
        // holding the file.
        {"legacy Ed form, valid as such", key.PublicKey(), key.Sign(data, false), data},
        {"empty signature", key.PublicKey(), "", data},
        {"two lines only", key.PublicKey(), good.substr(0, good.find("trusted comment")), data},
        {"not base64", key.PublicKey(), "untrusted comment: x\n!!!!\ntrusted comment: y\n####\n", data},
        {"malformed key", "RWQnotakey", good, data},
        {"empty key", "", good, data},
        {"file changed after signing", key.PublicKey(), good, data + "!"},
        {"file cut short", key.PublicKey(), good, data.substr(0, data.size() - 1)},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(Verify(c.publicKey, c.signature, c.file, &why)) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
    }
    // A failed start leaves nothing to finish, and no trusted comment to read.
    TMinisignVerifier verifier;
    EXPECT_FALSE(verifier.Start(key.PublicKey(), tamperedComment));
    EXPECT_EQ(verifier.TrustedComment(), "");
    verifier.Update(data.data(), data.size());
    EXPECT_FALSE(verifier.Finish());
}

TEST(TrustedWords, TheCommentNamesTheRelease) {
    struct Case {
        const char* comment;
        bool names; // version=v1.1 and program=VelmoraUpdate
    } cases[] = {
        {"version=v1.1 program=VelmoraUpdate", true},
        {"program=VelmoraUpdate version=v1.1", true},
        {"timestamp:1700000000\tversion=v1.1\tprogram=VelmoraUpdate\tnote=x", true},
        {"  version=v1.1   program=VelmoraUpdate  ", true},
        {"timestamp:1700000000\tfile:update.zip", false}, // minisign's own comment
        {"", false},
        {"version=v1.1", false},
        {"program=VelmoraUpdate", false},
        {"version=v1.10 program=VelmoraUpdate", false},
        {"version=v1.1 program=VelmoraUpdate.exe", false},
        {"version=v1.1 program=velmoraupdate", false},
        {"Version=v1.1 program=VelmoraUpdate", false},
        {"version=v1.1program=VelmoraUpdate", false},
        {"version= v1.1 program=VelmoraUpdate", false},
        {"version=v1.1 program=VelmoraUpdate version=v0.9", false}, // which one?
        {"version=v1.1 program=VelmoraUpdate program=VelmoraUpdate", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrustedCommentNamesRelease(c.comment, "v1.1", "VelmoraUpdate"), c.names) << c.comment;
    // Nothing empty is ever named, not even by an empty word.
    EXPECT_FALSE(TrustedCommentNamesRelease("version= program=", "", ""));
    const auto words = ReadTrustedWords("a=1 timestamp:9 c=d=e =x\tb=");
    ASSERT_TRUE(words);
    EXPECT_EQ(*words, (std::map<std::string, std::string>{{"a", "1"}, {"b", ""}, {"c", "d=e"}}));
}

} // namespace
