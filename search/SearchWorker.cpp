#include "search/SearchWorker.h"

#include "search/SearchWorkspace.h"

TMyThread::TMyThread(TSearchWorkspace* workspace, Tbk_Items_Cond cond)
    : m_workspace(workspace), m_cond(std::move(cond)) {
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    start();
}

void TMyThread::run() {
    m_workspace->RunSearch(std::move(m_cond));
    // Only now may another search start; the completion message is already posted.
    g_searchIdle = true;
}
