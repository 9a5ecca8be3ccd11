/*
 * Computes the MD5 digest of a byte string in one pass, with no streaming state. Md5Digest feeds
 * each full 64-byte block to Transform, then builds one or two padded blocks for the remainder.
 * Transform mixes one block into the four-word state using the step constants in K and the
 * rotation amounts in S. DigestToHex and Md5Hex turn the 16-byte result into lowercase hex, the
 * form that MakeSign hashes and concatenates.
 */
#include "service/Md5.h"

#include <cstdint>
#include <cstring>

namespace {

// One constant per step of Transform, indexed by the step number 0 to 63.
constexpr uint32_t K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// The rotation amount for each step; each group of 16 steps repeats four values.
constexpr unsigned S[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

inline uint32_t Rotl(uint32_t x, unsigned c) {
    // c ranges from 4 to 23 here, so neither shift is by 32 or by 0.
    return (x << c) | (x >> (32 - c));
}

void Transform(uint32_t state[4], const unsigned char block[64]) {
    uint32_t x[16];
    // Words are read little-endian on any host: the bytes 01 02 03 04 give 0x04030201.
    for (int i = 0; i < 16; ++i)
        x[i] = uint32_t(block[i * 4]) | (uint32_t(block[i * 4 + 1]) << 8) |
               (uint32_t(block[i * 4 + 2]) << 16) | (uint32_t(block[i * 4 + 3]) << 24);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (unsigned i = 0; i < 64; ++i) {
        uint32_t f;
        unsigned g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            // The message word used by each step; in this round step 16 takes word 1 and step 17
            // takes word 6.
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        // The registers rotate each step: the old d becomes a, and only b receives the newly mixed
        // value.
        uint32_t tmp = d;
        d = c;
        c = b;
        b = b + Rotl(a + f + K[i] + x[g], S[i]);
        a = tmp;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

} // namespace

Md5Hash Md5Digest(std::string_view bytes) {
    uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t off = 0;
    for (; off + 64 <= n; off += 64)
        Transform(state, p + off);

    // Padding: one 0x80 byte, zeros up to 56 mod 64, then the 64-bit little-endian bit count.
    unsigned char tail[128] = {};
    // rest is 0 to 63; for an empty input the tail is only the padding.
    const size_t rest = n - off;
    if (rest) std::memcpy(tail, p + off, rest);
    tail[rest] = 0x80;
    // With 56 or more leftover bytes, the 0x80 byte and the 8-byte length no longer fit in one
    // block. A 60-byte input puts 0x80 at 60 and the length at 120 to 127, so two blocks are
    // processed, while a 3-byte input needs one.
    const size_t tailLen = rest < 56 ? 64 : 128;
    // The unsigned multiply takes the bit count modulo 2^64.
    const uint64_t bits = uint64_t(n) * 8;
    for (int i = 0; i < 8; ++i)
        tail[tailLen - 8 + i] = static_cast<unsigned char>(bits >> (8 * i));
    Transform(state, tail);
    if (tailLen == 128) Transform(state, tail + 64);

    Md5Hash out{};
    // Each state word is written out little-endian, state[0] first.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[i * 4 + j] = static_cast<unsigned char>(state[i] >> (8 * j));
    return out;
}

std::string DigestToHex(const Md5Hash& digest) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(32);
    for (unsigned char b : digest) {
        // The high nibble comes first, so the byte 0x0f becomes "0f".
        hex.push_back(Digits[b >> 4]);
        hex.push_back(Digits[b & 0x0f]);
    }
    return hex;
}

std::string Md5Hex(std::string_view bytes) {
    return DigestToHex(Md5Digest(bytes));
}
