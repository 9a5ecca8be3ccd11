// The search worker: makes one affiliate item search off the UI thread and
// reports its end by posting 1245 (found) or 1246 (failed) to the window.
#pragma once

#include <QThread>

#include "service/Records.h"

class TSearchWorkspace;

class TMyThread : public QThread {
    Q_OBJECT
public:
    // The conditions are taken by the UI thread from the filter bar and the
    // selected category when the worker is created; the worker never touches a
    // widget. Starts at once and releases itself when its run has ended.
    TMyThread(TSearchWorkspace* workspace, Tbk_Items_Cond cond);

protected:
    void run() override;

private:
    TSearchWorkspace* m_workspace;
    Tbk_Items_Cond m_cond;
};
