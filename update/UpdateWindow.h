// The window's side of the self-update: messages 1055 and 1056 become posted
// window messages, and the overwrite question is a box of the window that
// blocks nothing: the user goes on with the program while it is open, and
// answers it when they like.
#pragma once

#include <QObject>
#include <QPointer>

#include <memory>
#include <string>

#include "update/myupdate.h"

class QMessageBox;
class QWidget;

class TUpdateWindowLink : public TUpdateWindow {
public:
    // window outlives the link, and the link outlives the update component's
    // worker (the window stops the component first).
    explicit TUpdateWindowLink(QWidget* window) : m_window(window) {}
    // Closes an open question box unanswered; its question is settled by now.
    ~TUpdateWindowLink() override;
    TUpdateWindowLink(const TUpdateWindowLink&) = delete;
    TUpdateWindowLink& operator=(const TUpdateWindowLink&) = delete;

    void PostUpdateMessage(int message) override;
    // Shows the question on the window (object name "updateReplaceQuestion"),
    // not modal; its answer, or its closing, settles question.
    void AskReplace(const std::string& path, std::shared_ptr<TReplaceQuestion> question) override;

private:
    void ShowQuestion(const std::string& path, const std::shared_ptr<TReplaceQuestion>& question);

    QWidget* m_window;
    QPointer<QMessageBox> m_box; // the open question, on the user-interface thread
};
