/*
 * Opens the archive with libzip's consistency checks, then reads the raw central directory again
 * to look for NUL in names. Every entry is classified before any write, and one refused entry
 * fails the whole archive. Each wanted file is streamed through a 64 KiB buffer into a temporary
 * in the destination, with sizes counted as it goes. The temporary is then given its mode and
 * renamed over the target.
 */
#include "update/Unzip.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/Files.h"
#include "update/TempFile.h"

namespace fs = std::filesystem;

namespace {

// Unix file-type bits, read from the high 16 bits of the external attributes, and DOS attribute
// bits, read from the low byte.
constexpr unsigned UnixTypeMask = 0170000;
constexpr unsigned UnixRegular = 0100000;
constexpr unsigned UnixDirectory = 0040000;
constexpr unsigned DosDirectory = 0x10;
constexpr unsigned DosReadOnly = 0x01;

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Little-endian read of bytes bytes: {0x34, 0x12} with bytes 2 gives 0x1234.
std::uint64_t Le(const unsigned char* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Fails on a seek error or on any short read.
bool ReadAt(std::FILE* f, std::uint64_t offset, unsigned char* out, std::size_t size) {
    return std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0 && std::fread(out, 1, size, f) == size;
}

// libzip shows a NUL inside a stored name as a space, so the names are read
// once more from the central directory, as stored. An archive whose directory
// cannot be found this way is left to libzip's own checks.
bool AnyStoredNameHoldsNul(const std::string& archive) {
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(archive.c_str(), "rb"));
    if (!f || std::fseek(f.get(), 0, SEEK_END) != 0) return false;
    const long end = std::ftell(f.get());
    // 22 is the fixed size of the end-of-central-directory record, so a shorter file cannot hold
    // one.
    if (end < 22) return false;
    // The record's comment can be up to 65535 bytes, so the record starts within the last 22 +
    // 65535 bytes. A 1000-byte file is read whole.
    const std::size_t tailSize = static_cast<std::size_t>(std::min<long>(end, 22 + 65535));
    std::vector<unsigned char> tail(tailSize);
    if (!ReadAt(f.get(), static_cast<std::uint64_t>(end) - tailSize, tail.data(), tailSize)) return false;
    // Searches backwards from the last place a whole record fits, so the match nearest the end
    // wins. The start is one past that place because the do-while decrements first: with a tail of
    // 1000 bytes, 978 is checked first.
    std::size_t eocd = tailSize - 22 + 1;
    do {
        --eocd;
        if (std::memcmp(&tail[eocd], "PK\5\6", 4) == 0) break;
    } while (eocd > 0);
    // The loop also ends at 0 without a match, so the signature is tested again here.
    if (std::memcmp(&tail[eocd], "PK\5\6", 4) != 0) return false;
    std::uint64_t cdSize = Le(&tail[eocd + 12], 4), cdOffset = Le(&tail[eocd + 16], 4);
    // An all-ones value means the real size and offset are in the Zip64 end record. Its locator
    // sits 20 bytes before this record and holds the Zip64 record's offset at byte 8.
    if (cdSize == 0xFFFFFFFF || cdOffset == 0xFFFFFFFF) {
        if (eocd < 20 || std::memcmp(&tail[eocd - 20], "PK\6\7", 4) != 0) return false;
        unsigned char record[56];
        if (!ReadAt(f.get(), Le(&tail[eocd - 20 + 8], 8), record, sizeof record) ||
            std::memcmp(record, "PK\6\6", 4) != 0)
            return false;
        cdSize = Le(record + 40, 8);
        cdOffset = Le(record + 48, 8);
    }
    // A directory over 64 MiB, or one running past the end of the file, is not scanned.
    if (cdSize > (std::uint64_t(64) << 20) || cdOffset + cdSize > static_cast<std::uint64_t>(end))
        return false;
    std::vector<unsigned char> cd(static_cast<std::size_t>(cdSize));
    if (!ReadAt(f.get(), cdOffset, cd.data(), cd.size())) return false;
    // Each central header is 46 fixed bytes, followed by a name, extra field and comment whose
    // lengths are at 28, 30 and 32. With lengths 10, 24 and 0, the next header is 80 bytes on. The
    // walk stops at the first non-header.
    for (std::size_t at = 0; at + 46 <= cd.size() && std::memcmp(&cd[at], "PK\1\2", 4) == 0;) {
        const std::size_t name = Le(&cd[at + 28], 2), extra = Le(&cd[at + 30], 2),
                          comment = Le(&cd[at + 32], 2);
        // A truncated name answers false and leaves the archive to libzip.
        if (at + 46 + name > cd.size()) return false;
        if (std::memchr(&cd[at + 46], 0, name)) return true;
        at += 46 + name + extra + comment;
    }
    return false;
}

enum class EntryKind { File, Folder, Refused };

struct Entry {
    zip_uint64_t index = 0;
    std::string flat;
    EntryKind kind = EntryKind::Refused;
    // Used when the archive stores no owner bits: read-write for the owner.
    unsigned ownerBits = 06; // rwx of the owner, as stored
};

bool EndsWithSeparator(const std::string& s) {
    return !s.empty() && (s.back() == '/' || s.back() == '\\');
}

// What an entry is, from its stored name and attributes. Only plain files and
// empty folder entries are accepted; links, devices and the like are refused.
Entry Classify(zip_t* za, zip_uint64_t index, std::string& why) {
    Entry e;
    e.index = index;
    const char* raw = zip_get_name(za, index, ZIP_FL_ENC_RAW);
    zip_stat_t st;
    zip_stat_init(&st);
    if (!raw || zip_stat_index(za, index, ZIP_FL_ENC_RAW, &st) != 0) {
        why = "unreadable entry";
        return e;
    }
    const std::string stored(raw);
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) != 0) {
        why = "unreadable attributes";
        return e;
    }
    const bool unix = opsys == ZIP_OPSYS_UNIX;
    // The high half holds a Unix mode only when opsys is Unix. A type of 0 means none is stored,
    // so a folder is then recognised by a trailing separator or the DOS directory bit.
    const unsigned mode = attributes >> 16;
    const unsigned type = unix ? (mode & UnixTypeMask) : 0;
    const bool folder = unix && type != 0 ? type == UnixDirectory
                                          : EndsWithSeparator(stored) || (attributes & DosDirectory) != 0;
    if (folder) {
        // Stored folders are not re-created; an empty folder entry is passed by.
        if ((st.valid & ZIP_STAT_SIZE) && st.size == 0) {
            e.kind = EntryKind::Folder;
            return e;
        }
        why = "folder entry with data: " + stored;
        return e;
    }
    // Any stored type other than a regular file, such as a link or a device, refuses the archive.
    if (unix && type != 0 && type != UnixRegular) {
        why = "not a plain file (link or device): " + stored;
        return e;
    }
    e.flat = FlatName(stored);
    if (!IsSafeFlatName(e.flat)) {
        why = "unsafe name: " + stored;
        return e;
    }
    // Owner bits count only when at least one is set: 0100755 gives 7. Otherwise a DOS read-only
    // entry gives 04, and any other entry keeps 06.
    if (unix && (mode & 0700) != 0) {
        e.ownerBits = (mode >> 6) & 07;
    } else if (attributes & DosReadOnly) {
        e.ownerBits = 04;
    }
    e.kind = EntryKind::File;
    return e;
}

// The process's umask, read without changing it (umask() can only be read by
// setting it, which races with every thread creating files meanwhile). 022
// where the system does not tell.
unsigned ProcessUmask() {
    // Parses the octal "Umask:" line. When the file cannot be opened or has no such line, 022 is
    // used.
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen("/proc/self/status", "r"));
    char line[256];
    while (f && std::fgets(line, sizeof line, f.get())) {
        if (std::strncmp(line, "Umask:", 6) != 0) continue;
        char* end = nullptr;
        const unsigned long mask = std::strtoul(line + 6, &end, 8);
        // end must have moved past the label, so at least one digit was read, and masks above 0777
        // are ignored.
        if (end != line + 6 && mask <= 0777) return static_cast<unsigned>(mask);
        break;
    }
    return 022;
}

// The mode of a placed file: the owner's stored bits for the owner, their read
// and execute bits for group and others, less the umask; never group or world
// write.
fs::perms PlacedMode(unsigned ownerBits, unsigned umask) {
    // With ownerBits 7 and umask 022, others are 5 and the mode is 0755. With ownerBits 06 and
    // umask 077 it is 0600. ~022u removes group and world write even under umask 0, and & 0777
    // keeps set-id bits out.
    const unsigned others = ownerBits & 05;
    const unsigned mode = (ownerBits << 6 | others << 3 | others) & ~umask & ~022u & 0777u;
    return static_cast<fs::perms>(mode);
}

// A name in the folder for a file being written; created exclusively.
std::FILE* CreateTemporary(const fs::path& folder, fs::path& path) {
    std::string name;
    // The temporary lives in the destination folder itself, so the final rename only swaps names
    // within that folder.
    std::FILE* f = CreateFreshFile((folder / ".velmora-unzip-").string(), ".part", name);
    path = name;
    return f;
}

} // namespace

UnzipResult ExtractFlat(const std::string& archive, const std::string& folder, const UnzipOptions& options) {
    UnzipResult result;
    // Returns result as it stands, so written keeps the names placed before the failure.
    auto fail = [&](std::string why) {
        result.ok = false;
        result.error = std::move(why);
        return result;
    };
    auto cancelled = [&] { return options.cancel && options.cancel->load(); };

    int code = 0;
    std::unique_ptr<zip_t, ZipCloser> za(zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!za) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string why = std::string("not a readable ZIP archive: ") + zip_error_strerror(&error);
        zip_error_fini(&error);
        return fail(why);
    }
    // Runs only after libzip has accepted the archive.
    if (AnyStoredNameHoldsNul(archive)) return fail("a stored name holds NUL");
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    if (count < 0) return fail("unreadable directory");
    if (static_cast<std::uint64_t>(count) > options.limits.maxEntries) return fail("too many entries");

    // The whole directory is judged before anything is written.
    std::vector<Entry> wanted;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        std::string why;
        Entry e = Classify(za.get(), i, why);
        if (e.kind == EntryKind::Refused) return fail(why);
        // Folder entries and files not matching the pattern are skipped without error.
        if (e.kind == EntryKind::File && MatchesWildcard(options.pattern, e.flat))
            wanted.push_back(std::move(e));
    }

    const fs::path dir(folder);
    // Read once for all files.
    const unsigned umask = ProcessUmask();
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return fail("destination is not a folder");
    std::uint64_t total = 0;
    std::vector<char> buffer(64 * 1024);
    for (const Entry& e : wanted) {
        if (cancelled()) return fail("cancelled");
        const fs::path target = dir / e.flat;
        // symlink_status looks at a link at the target itself, not at what it points to. A link
        // there counts as existing, and a rename over it replaces the link.
        const fs::file_status existing = fs::symlink_status(target, ec);
        if (fs::exists(existing)) {
            // With no callback, or the answer false, the existing file is kept and counted.
            if (!options.askReplace || !options.askReplace(target.string())) {
                ++result.filesKept;
                continue;
            }
            // Checked again because the answer may have taken a long time.
            if (cancelled()) return fail("cancelled");
            if (fs::is_directory(existing)) return fail("a folder is in the way: " + e.flat);
        }

        fs::path temp;
        std::unique_ptr<std::FILE, FileCloser> out(CreateTemporary(dir, temp));
        if (!out) return fail("destination not writable");
        // Closes and deletes the temporary before failing, so no partial file stays behind.
        auto drop = [&](std::string why) {
            out.reset();
            fs::remove(temp, ec);
            return fail(std::move(why));
        };
        std::unique_ptr<zip_file_t, ZipFileCloser> in(zip_fopen_index(za.get(), e.index, 0));
        if (!in) return drop("cannot open entry " + e.flat);
        std::uint64_t written = 0;
        for (;;) {
            if (cancelled()) return drop("cancelled");
            const zip_int64_t n = zip_fread(in.get(), buffer.data(), buffer.size());
            if (n < 0) return drop("damaged entry " + e.flat);
            if (n == 0) break;
            written += static_cast<std::uint64_t>(n);
            total += static_cast<std::uint64_t>(n);
            // Limits are checked against bytes actually read, before the piece that crosses them
            // is written.
            if (written > options.limits.maxEntryBytes) return drop("entry too large: " + e.flat);
            if (total > options.limits.maxTotalBytes) return drop("archive too large");
            if (std::fwrite(buffer.data(), 1, static_cast<std::size_t>(n), out.get()) !=
                static_cast<std::size_t>(n))
                return drop("write failed");
        }
        // The checksum is compared when the entry is closed.
        if (zip_fclose(in.release()) != 0) return drop("damaged entry " + e.flat);
        if (!SyncToDisk(out.get())) return drop("write failed");
        if (std::fclose(out.release()) != 0) return drop("write failed");
        // The mode is set while the file still has its temporary name, so the target never appears
        // with any other mode.
        fs::permissions(temp, PlacedMode(e.ownerBits, umask), fs::perm_options::replace, ec);
        if (ec) return drop("cannot set attributes of " + e.flat);
        // Replaces an existing file at the target. Only files placed this way are added to
        // written.
        fs::rename(temp, target, ec);
        if (ec) return drop("cannot place " + e.flat);
        result.written.push_back(e.flat);
    }
    result.ok = true;
    return result;
}
