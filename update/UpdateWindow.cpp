#include "update/UpdateWindow.h"

#include <QMessageBox>
#include <QMetaObject>
#include <QWidget>

#include "ui/Messages.h"

void TUpdateWindowLink::PostUpdateMessage(int message) {
    PostWindowMessage(m_window, message);
}

void TUpdateWindowLink::AskReplace(const std::string& path, std::shared_ptr<TReplaceQuestion> question) {
    // Queued, not blocking: the worker waits on the question, which the
    // component cancels when it is destroyed, so a window closing meanwhile
    // never waits for a worker that waits for it.
    QWidget* window = m_window;
    QMetaObject::invokeMethod(
        window,
        [window, question, path] {
            if (question->Settled()) return;
            const QMessageBox::StandardButton answer = QMessageBox::question(
                window, QStringLiteral("Velmora"),
                QStringLiteral("文件 %1 已存在，是否替换？").arg(QString::fromLocal8Bit(path.c_str())),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
            question->Answer(answer == QMessageBox::Yes);
        },
        Qt::QueuedConnection);
}
