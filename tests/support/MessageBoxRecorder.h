// Answers every message box that opens while it lives, as soon as it shows,
// and keeps what each said as "title|text". The default answer is the box's
// default button (its only one, for a notice); onShown sees the window as it
// is when the box shows, and may choose another button. For tests and
// benchmarks alike.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <functional>

class MessageBoxRecorder : public QObject {
public:
    MessageBoxRecorder() { qApp->installEventFilter(this); }
    ~MessageBoxRecorder() override { qApp->removeEventFilter(this); }

    QStringList seen;
    // Called with each box as it shows; returns the button to press, or
    // nullptr for the default one.
    std::function<QAbstractButton*(QMessageBox*)> onShown;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::Show) return false;
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (!box) return false;
        seen << box->windowTitle() + QLatin1Char('|') + box->text();
        QPointer<QAbstractButton> answer = onShown ? onShown(box) : nullptr;
        if (!answer) answer = box->defaultButton();
        if (!answer && !box->buttons().isEmpty()) answer = box->buttons().constFirst();
        // Answered once the box's own loop runs, as a user's click would be.
        QTimer::singleShot(0, box, [box, answer] {
            if (answer)
                answer->click();
            else
                box->close();
        });
        return false;
    }
};
