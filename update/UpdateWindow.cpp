#include "update/UpdateWindow.h"

#include <QMessageBox>
#include <QMetaObject>
#include <QWidget>

#include "ui/Messages.h"

TUpdateWindowLink::~TUpdateWindowLink() {
    // Nothing of the box may answer (or reach this link) once it goes.
    if (QMessageBox* box = m_box.data()) {
        box->disconnect();
        delete box;
    }
}

void TUpdateWindowLink::PostUpdateMessage(int message) {
    PostWindowMessage(m_window, message);
}

void TUpdateWindowLink::AskReplace(const std::string& path, std::shared_ptr<TReplaceQuestion> question) {
    // Queued, not blocking: the worker waits on the question, which the
    // component cancels when it is destroyed, so a window closing meanwhile
    // never waits for a worker that waits for it. Every question is settled
    // before the link goes (the worker waits for each, and is stopped first),
    // so a call still queued then returns at once without touching the link.
    QMetaObject::invokeMethod(
        m_window, [this, question, path] { ShowQuestion(path, question); }, Qt::QueuedConnection);
}

void TUpdateWindowLink::ShowQuestion(const std::string& path,
                                     const std::shared_ptr<TReplaceQuestion>& question) {
    if (question->Settled()) return;
    auto* box = new QMessageBox(
        QMessageBox::Question, QStringLiteral("Velmora"),
        QStringLiteral("文件 %1 已存在，是否替换？").arg(QString::fromLocal8Bit(path.c_str())),
        QMessageBox::Yes | QMessageBox::No, m_window);
    box->setObjectName(QStringLiteral("updateReplaceQuestion"));
    box->setDefaultButton(QMessageBox::Yes);
    // The update runs beside the user's work: the question holds up the
    // update only, never the window.
    box->setWindowModality(Qt::NonModal);
    // However the box ends (a button, Escape, its close button), the answer is
    // "replace" only for Yes.
    QObject::connect(box, &QMessageBox::finished, box, [box, question] {
        question->Answer(box->standardButton(box->clickedButton()) == QMessageBox::Yes);
        box->deleteLater();
    });
    m_box = box;
    box->show();
}
