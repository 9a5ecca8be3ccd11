#include "update/myupdate.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <system_error>
#include <thread>

#include "update/Download.h"
#include "update/Signature.h"
#include "update/TempFile.h"
#include "update/UpdatePlatform.h"

#ifndef VELMORA_UPDATE_PUBLIC_KEY
#define VELMORA_UPDATE_PUBLIC_KEY ""
#endif

namespace fs = std::filesystem;

namespace update_worker {

// The update worker: runs DoUpdate once on its own thread. Unlike the search
// worker it is kept by its component, which stops it before freeing what it
// uses.
class TMyThread {
public:
    explicit TMyThread(TMyUpdate* update) : m_update(update), m_thread([this] { Execute(); }) {}
    ~TMyThread() {
        if (m_thread.joinable()) m_thread.join();
    }
    TMyUpdate* m_update;

private:
    void Execute() { m_update->DoUpdate(); }
    std::thread m_thread;
};

} // namespace update_worker

// ---- the overwrite question ----

void TReplaceQuestion::Answer(bool replace) {
    {
        std::lock_guard lock(m_mutex);
        if (m_state != State::Open) return;
        m_state = replace ? State::Replace : State::Keep;
    }
    m_settled.notify_all();
}

void TReplaceQuestion::Cancel() {
    {
        std::lock_guard lock(m_mutex);
        if (m_state != State::Open) return;
        m_state = State::Cancelled;
    }
    m_settled.notify_all();
}

bool TReplaceQuestion::Settled() const {
    std::lock_guard lock(m_mutex);
    return m_state != State::Open;
}

bool TReplaceQuestion::Wait() {
    std::unique_lock lock(m_mutex);
    m_settled.wait(lock, [this] { return m_state != State::Open; });
    return m_state == State::Replace;
}

// ---- the component ----

std::string UpdatePublicKey = VELMORA_UPDATE_PUBLIC_KEY;

TMyUpdate::TMyUpdate() : m_publicKey(UpdatePublicKey), m_platform(&TUpdatePlatform::Instance()) {}

TMyUpdate::~TMyUpdate() {
    // The extraction's stop flag first: a cancelled question lets the worker
    // go on, and it must find the flag set when it does.
    m_cancel = true;
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
        if (m_question) m_question->Cancel();
    }
    if (m_http) m_http->Abort();
    m_thread.reset(); // joins: the abort ends a transfer within about a second
    // Set only once the new program has started: never leave the user without one.
    if (m_updated) m_platform->CleanUp(m_programPath, m_newProgram);
    m_http.reset();
}

bool TMyUpdate::CheckUpdate(TUpdateWindow* form, const SOFT_INFO& info, const std::string& current) {
    // Without a key no release can be told from a forged one: none is installed.
    if (m_publicKey.empty() || m_thread) return false;
    // Only a newer release: an older one, however well signed, would bring
    // back what a later one fixed.
    if (!IsNewerVersion(info.Version, current)) return false;
    m_form = form;
    m_info = info;
    m_http = std::make_unique<HttpClient>(0);
    m_thread = std::make_unique<update_worker::TMyThread>(this);
    return true;
}

void TMyUpdate::DoUpdate() {
    Post(Install() ? WM_UPDATE_DONE : WM_UPDATE_FAILED);
}

bool TMyUpdate::Install() {
    m_programPath = m_platform->ProgramPath();
    const fs::path program(m_programPath);
    // Without the program's own path there is no folder to update.
    if (!program.is_absolute()) return false;
    std::string folder = program.parent_path().string();
    folder += static_cast<char>(fs::path::preferred_separator);
    // The name becomes a file name in the program's folder: it may name a
    // file there, never a way out of it.
    const std::string programFile = TUpdatePlatform::ProgramFileName(m_info.UpdateName);
    if (!IsSafeFlatName(m_info.UpdateName) || !IsSafeFlatName(programFile)) return false;

    // The archive goes into a folder made for it, which nobody else can
    // enter and which goes with everything in it, whatever the outcome.
    const TPrivateFolder download(m_platform->TempFolder(), "velmora-update-");
    if (download.Path().empty()) return false;
    const std::string archive = download.Path() + "update.zip";
    std::vector<std::string> written;
    if (!DownloadFile(m_info.UpdateUrl, archive) || !UnzipFile(archive, folder, written)) return false;

    // Only a program the archive placed is started: a name it did not write
    // (missing from it, or kept by the user's answer) may be any file there.
    if (std::find(written.begin(), written.end(), programFile) == written.end()) return false;
    if (!m_platform->StartProgram(folder, programFile)) return false;
    m_newProgram = folder + programFile;
    m_updated = true;
    return true;
}

bool TMyUpdate::DownloadFile(const std::string& url, const std::string& path) {
    if (m_publicKey.empty()) return false;
    // The signature first: its trusted comment says which release it was made
    // for, so an archive announced as another one is not even fetched.
    m_http->SetMaxBodyBytes(64 * 1024);
    const HttpResponse signature = m_http->Get(url + ".minisig");
    TMinisignVerifier verifier;
    if (!signature.ok || !verifier.Start(m_publicKey, signature.body) ||
        !TrustedCommentNamesRelease(verifier.TrustedComment(), m_info.Version, m_info.UpdateName))
        return false;
    const DownloadObserver hash = [&verifier](const char* data, std::size_t size) {
        verifier.Update(data, size);
    };
    if (!DownloadToFile(*m_http, url, path, m_maxArchiveBytes, hash).ok) return false;
    if (verifier.Finish()) return true;
    std::error_code ec;
    fs::remove(path, ec); // not what was signed: nothing of it is used
    return false;
}

bool TMyUpdate::UnzipFile(const std::string& archive, const std::string& folder,
                          std::vector<std::string>& written) {
    UnzipOptions options;
    options.pattern = "*.*";
    options.limits = m_limits;
    options.cancel = &m_cancel;
    options.askReplace = [this](const std::string& path) { return AskReplace(path); };
    UnzipResult result = ExtractFlat(archive, folder, options);
    written = std::move(result.written);
    return result.ok;
}

void TMyUpdate::Post(int message) {
    std::lock_guard lock(m_mutex);
    if (!m_closing && m_form) m_form->PostUpdateMessage(message);
}

bool TMyUpdate::AskReplace(const std::string& path) {
    auto question = std::make_shared<TReplaceQuestion>();
    {
        std::lock_guard lock(m_mutex);
        if (m_closing || !m_form) return false;
        m_question = question;
    }
    m_form->AskReplace(path, question);
    const bool replace = question->Wait();
    std::lock_guard lock(m_mutex);
    m_question.reset();
    return replace && !m_closing;
}
