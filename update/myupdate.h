// The self-update: when the software information names a newer release, a
// worker downloads its archive, unpacks it flat into the program's folder and
// starts the new program; at exit the old program file is removed.
//
// The release information and the archive come over plain HTTP, so neither is
// taken on trust: only an archive signed by the build's key, whose signed
// trusted comment names the very version and program announced, is installed.
// Without a key nothing is. The old program goes only once the new one, a
// file the archive placed, has started.
//
// The component needs no window toolkit: it reaches its window through
// TUpdateWindow, which the window implements by posting events and asking its
// question on the user-interface thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "service/Http.h"
#include "ui/Messages.h"
#include "update/Unzip.h"
#include "update/ok.h"

class TUpdatePlatform;

// One overwrite question, asked by the worker and answered on the
// user-interface thread. Whichever comes first, an answer or a cancellation,
// settles it; later ones are ignored.
class TReplaceQuestion {
public:
    void Answer(bool replace);
    void Cancel();
    bool Settled() const;
    // Blocks until settled; true only for an answer to replace.
    bool Wait();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_settled;
    enum class State { Open, Replace, Keep, Cancelled } m_state = State::Open;
};

// What the update needs of its window. Both are called on the worker thread
// and must not wait for the user-interface thread.
class TUpdateWindow {
public:
    virtual ~TUpdateWindow() = default;
    // Posts message 1055 or 1056 to the window.
    virtual void PostUpdateMessage(int message) = 0;
    // Puts the question to the user on the user-interface thread and settles
    // it there; the worker waits on question.
    virtual void AskReplace(const std::string& path, std::shared_ptr<TReplaceQuestion> question) = 0;
};

// The minisign public key (base64 text of the second line of its .pub file)
// releases must be signed with; the build's VELMORA_UPDATE_PUBLIC_KEY. Empty:
// no release is ever installed. Each TMyUpdate takes it when made.
extern std::string UpdatePublicKey;

namespace update_worker {
class TMyThread;
}

class TMyUpdate {
public:
    TMyUpdate();
    // Stops a running worker first (its download aborted, its question
    // cancelled, its extraction ended between two pieces), then removes the old
    // program file after exit when an update was installed.
    ~TMyUpdate();
    TMyUpdate(const TMyUpdate&) = delete;
    TMyUpdate& operator=(const TMyUpdate&) = delete;

    // True when it has started the worker: there is a key, and info.Version is
    // newer than current (IsNewerVersion). Called once.
    bool CheckUpdate(TUpdateWindow* form, const SOFT_INFO& info, const std::string& current);
    // The worker's work; ends by posting 1055 (the new program has started) or
    // 1056 (anything else) to the window.
    void DoUpdate();
    // Fetches url's signature, then the archive into path, hashing it on the
    // way: true only when it is the release announced (m_info), signed by the
    // key. An archive that turns out not to be is removed.
    bool DownloadFile(const std::string& url, const std::string& path);
    // Unpacks archive flat into folder; written receives the names it placed.
    bool UnzipFile(const std::string& archive, const std::string& folder, std::vector<std::string>& written);

    TUpdateWindow* m_form = nullptr;
    SOFT_INFO m_info;
    std::atomic<bool> m_updated{false};
    std::unique_ptr<HttpClient> m_http;

    // Settings, fixed before CheckUpdate. The archive must carry a minisign
    // signature by m_publicKey (UpdatePublicKey when made); empty, nothing is
    // installed.
    std::string m_publicKey;
    std::uint64_t m_maxArchiveBytes = std::uint64_t(1) << 30;
    UnzipLimits m_limits;
    TUpdatePlatform* m_platform;

private:
    bool Install();
    void Post(int message);
    bool AskReplace(const std::string& path);

    std::unique_ptr<update_worker::TMyThread> m_thread;
    std::mutex m_mutex; // guards m_closing and m_question
    bool m_closing = false;
    std::shared_ptr<TReplaceQuestion> m_question;
    std::atomic<bool> m_cancel{false};
    std::string m_programPath; // the running program's file, read before anything is replaced
    std::string m_newProgram;  // path of the new program file, once it has started
};
