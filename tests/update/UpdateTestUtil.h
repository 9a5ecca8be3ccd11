// Helpers of the update tests: scratch folders, ZIP archives written with
// libzip, and minisign keys and signatures made with libsodium (no private key
// is kept anywhere).
#pragma once

#include <sodium.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed afterwards.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "velmora-update-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        m_path = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const fs::path& path() const { return m_path; }
    std::string str() const { return m_path.string() + "/"; }

private:
    fs::path m_path;
};

inline std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteAll(const fs::path& p, const std::string& data) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << data;
}

// Names in a folder, sorted.
inline std::vector<std::string> Listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct ZipEntry {
    std::string name;
    std::string data;
    unsigned mode = 0100644; // Unix mode; a name ending in "/" makes a folder entry
};

inline void WriteZip(const fs::path& path, const std::vector<ZipEntry>& entries) {
    int err = 0;
    zip_t* z = zip_open(path.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) throw std::runtime_error("zip_open");
    for (const ZipEntry& e : entries) {
        zip_int64_t index;
        if (!e.name.empty() && e.name.back() == '/') {
            index = zip_dir_add(z, e.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* src = zip_source_buffer(z, e.data.data(), e.data.size(), 0);
            index = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        }
        if (index < 0) throw std::runtime_error("zip_file_add");
        zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                         e.mode << 16);
    }
    if (zip_close(z) != 0) throw std::runtime_error("zip_close");
}

// A minisign key pair and the two minisign text formats.
struct MinisignKey {
    unsigned char id[8];
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];

    MinisignKey() {
        if (sodium_init() < 0) throw std::runtime_error("sodium_init");
        randombytes_buf(id, sizeof id);
        crypto_sign_keypair(pk, sk);
    }

    static std::string Base64(const unsigned char* data, size_t size) {
        std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
        sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
        out.resize(out.size() - 1); // the terminating NUL
        return out;
    }

    // The second line of the public key file.
    std::string PublicKey() const {
        unsigned char raw[2 + 8 + sizeof pk];
        raw[0] = 'E';
        raw[1] = 'd';
        std::copy(id, id + 8, raw + 2);
        std::copy(pk, pk + sizeof pk, raw + 10);
        return Base64(raw, sizeof raw);
    }

    // The .minisig text for data: prehashed ("ED") or legacy ("Ed").
    std::string Sign(const std::string& data, bool prehashed = true,
                     const std::string& trusted = "timestamp:1700000000\tfile:update.zip") const {
        std::vector<unsigned char> message;
        if (prehashed) {
            message.resize(crypto_generichash_BYTES_MAX);
            crypto_generichash(message.data(), message.size(),
                               reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr, 0);
        } else {
            message.assign(data.begin(), data.end());
        }
        unsigned char sig[2 + 8 + crypto_sign_BYTES];
        sig[0] = 'E';
        sig[1] = prehashed ? 'D' : 'd';
        std::copy(id, id + 8, sig + 2);
        crypto_sign_detached(sig + 10, nullptr, message.data(), message.size(), sk);
        std::vector<unsigned char> global(sig + 10, sig + 10 + crypto_sign_BYTES);
        global.insert(global.end(), trusted.begin(), trusted.end());
        unsigned char globalSig[crypto_sign_BYTES];
        crypto_sign_detached(globalSig, nullptr, global.data(), global.size(), sk);
        return "untrusted comment: signature from minisign secret key\n" + Base64(sig, sizeof sig) +
               "\ntrusted comment: " + trusted + "\n" + Base64(globalSig, sizeof globalSig) + "\n";
    }

    // Signs the file as a release ("minisign -Sm file -t <trusted>"): writes
    // file.minisig beside it, where the reference proxy serves it from.
    void SignFile(const fs::path& file, const std::string& trusted, bool prehashed = true) const {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream data;
        data << in.rdbuf();
        std::ofstream(file.string() + ".minisig", std::ios::binary | std::ios::trunc)
            << Sign(data.str(), prehashed, trusted);
    }
};

// The trusted comment a release is signed with: the words that bind it.
inline std::string ReleaseWords(const std::string& version, const std::string& program) {
    return "version=" + version + " program=" + program;
}

inline bool WaitFor(const std::function<bool()>& pred,
                    std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return pred();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
