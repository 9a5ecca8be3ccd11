// The update archive: the entry filter and the flat extraction into a scratch
// folder. Oracle: nothing appears beside the folder; everything in it is a
// plain file under a name that may be created there, one the extraction says
// it placed, writable by nobody but its owner and never set-id; no partial
// file stays behind, and a refused archive says why.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "update/Unzip.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

// One scratch tree per process: <root>/archive.zip and <root>/out/.
const fs::path& Root() {
    static const fs::path root = [] {
        std::string tmpl = (fs::temp_directory_path() / "velmora-fuzz-extract-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) Fail("no scratch folder", tmpl);
        return fs::path(tmpl);
    }();
    return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path root = Root();
    const fs::path archive = root / "archive.zip";
    const fs::path out = root / "out";
    std::error_code ec;
    fs::remove_all(out, ec);
    fs::create_directory(out);
    {
        std::ofstream f(archive, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    UnzipOptions options;
    options.limits.maxEntries = 64;
    options.limits.maxEntryBytes = 1 << 20;
    options.limits.maxTotalBytes = 4 << 20;
    // Alternate the answers, so both the kept and the replaced path run.
    int asked = 0;
    options.askReplace = [&](const std::string& path) {
        if (fs::path(path).parent_path() != out) Fail("question about a file outside the folder", path);
        return (asked++ % 2) == 0;
    };
    const UnzipResult r = ExtractFlat(archive.string(), out.string(), options);
    if (!r.ok && r.error.empty()) Fail("refused without a reason", "");

    for (const fs::directory_entry& e : fs::directory_iterator(root)) {
        const fs::path name = e.path().filename();
        if (name != "archive.zip" && name != "out") Fail("written beside the folder", e.path().string());
    }
    for (const fs::directory_entry& e : fs::directory_iterator(out)) {
        const std::string name = e.path().filename().string();
        if (!e.is_regular_file(ec) || e.is_symlink(ec)) Fail("not a plain file", name);
        if (!IsSafeFlatName(name)) Fail("unsafe name", name);
        if (name.rfind(".velmora-unzip-", 0) == 0) Fail("partial file left", name);
        if (fs::file_size(e.path(), ec) > options.limits.maxEntryBytes) Fail("entry over its cap", name);
        if (std::find(r.written.begin(), r.written.end(), name) == r.written.end())
            Fail("a file the extraction did not name", name);
        const fs::perms mode = fs::symlink_status(e.path(), ec).permissions();
        const fs::perms forbidden = fs::perms::group_write | fs::perms::others_write | fs::perms::set_uid |
                                    fs::perms::set_gid | fs::perms::sticky_bit;
        if ((mode & forbidden) != fs::perms::none) Fail("writable by others or set-id", name);
    }
    return 0;
}
