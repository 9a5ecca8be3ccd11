#include "update/myupdate.h"

#include <filesystem>
#include <system_error>
#include <thread>

#include "update/Download.h"
#include "update/Signature.h"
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

TMyUpdate::TMyUpdate() : m_publicKey(VELMORA_UPDATE_PUBLIC_KEY), m_platform(&TUpdatePlatform::Instance()) {}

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
    if (m_updated) m_platform->CleanUp(m_programPath, m_newProgram);
    m_http.reset();
}

bool TMyUpdate::CheckUpdate(TUpdateWindow* form, const SOFT_INFO& info, const std::string& current) {
    if (info.Version.empty() || info.Version == current || m_thread) return false;
    m_form = form;
    m_info = info;
    m_http = std::make_unique<HttpClient>(0);
    m_thread = std::make_unique<update_worker::TMyThread>(this);
    return true;
}

void TMyUpdate::DoUpdate() {
    int message = WM_UPDATE_FAILED;
    // The name comes from the network and becomes a file name twice: it may
    // name a file in a folder, never a way out of it.
    if (IsSafeFlatName(m_info.UpdateName)) {
        const std::string archive = m_platform->TempFolder() + m_info.UpdateName;
        if (DownloadFile(m_info.UpdateUrl, archive)) {
            m_programPath = m_platform->ProgramPath();
            const fs::path program(m_programPath);
            std::string folder = program.parent_path().string();
            folder += static_cast<char>(fs::path::preferred_separator);
            // Without the program's own path there is no folder to update.
            if (program.is_absolute() && UnzipFile(archive, folder)) {
                std::error_code ec;
                fs::remove(archive, ec);
                m_platform->StartProgram(folder, m_info.UpdateName);
                m_newProgram = folder + m_info.UpdateName;
                message = WM_UPDATE_DONE;
                m_updated = true;
            }
        }
    }
    Post(message);
}

bool TMyUpdate::DownloadFile(const std::string& url, const std::string& path) {
    if (!DownloadToFile(*m_http, url, path, m_maxArchiveBytes).ok) return false;
    if (m_publicKey.empty() || VerifyRelease(path)) return true;
    std::error_code ec;
    fs::remove(path, ec); // not what was signed: nothing of it is used
    return false;
}

bool TMyUpdate::VerifyRelease(const std::string& archive) {
    m_http->SetMaxBodyBytes(64 * 1024);
    const HttpResponse sig = m_http->Get(m_info.UpdateUrl + ".minisig");
    return sig.ok && VerifyMinisign(m_publicKey, sig.body, archive);
}

bool TMyUpdate::UnzipFile(const std::string& archive, const std::string& folder) {
    UnzipOptions options;
    options.pattern = "*.*";
    options.limits = m_limits;
    options.cancel = &m_cancel;
    options.askReplace = [this](const std::string& path) { return AskReplace(path); };
    return ExtractFlat(archive, folder, options).ok;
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
