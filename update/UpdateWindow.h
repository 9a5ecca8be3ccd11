// The window's side of the self-update: messages 1055 and 1056 become posted
// window messages, and the overwrite question is asked on the
// user-interface thread by a queued call, never by a widget of the worker.
#pragma once

#include <QObject>

#include <memory>
#include <string>

#include "update/myupdate.h"

class QWidget;

class TUpdateWindowLink : public TUpdateWindow {
public:
    // window outlives the update component's worker (the component stops its
    // worker before the window is destroyed).
    explicit TUpdateWindowLink(QWidget* window) : m_window(window) {}
    void PostUpdateMessage(int message) override;
    void AskReplace(const std::string& path, std::shared_ptr<TReplaceQuestion> question) override;

private:
    QWidget* m_window;
};
