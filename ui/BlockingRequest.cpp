/*
 * Runs the request on a worker thread while the calling thread waits in a local QEventLoop. For
 * that time an application-wide filter (THoldBack) is installed: it lets a close of the window
 * through after calling abort, swallows the window's private messages while recording their types,
 * and eats user input aimed outside the usable widget. When the loop ends, the filter is removed,
 * the cursor is restored and the recorded messages are posted again in their original order.
 */
#include "ui/BlockingRequest.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>

#include <atomic>
#include <thread>
#include <vector>

#include "ui/Messages.h"

namespace {

// Holds back the user's input and the window's messages while a request runs;
// a close of the window aborts the request.
class THoldBack : public QObject {
public:
    THoldBack(QWidget* window, QWidget* usable, const std::function<void()>& abort)
        : m_window(window), m_usable(usable), m_abort(abort) {}

    std::vector<QEvent::Type> held; // messages to post again, in order

protected:
    // Close is tested first so it is never swallowed; returning false lets the window really close
    // once abort has been called.
    bool eventFilter(QObject* target, QEvent* e) override {
        if (target == m_window && e->type() == QEvent::Close) {
            m_abort();
            return false;
        }
        if (target == m_window && EventMessage(e) >= 0) {
            held.push_back(e->type());
            return true;
        }
        // Input is eaten (true) unless it targets the usable widget or one of its children; with a
        // null usable every input event is eaten.
        if (IsUserInput(e->type())) return !InsideUsable(target);
        return false;
    }

private:
    static bool IsUserInput(QEvent::Type t) {
        switch (t) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        default:
            return false;
        }
    }
    bool InsideUsable(QObject* target) const {
        auto* w = qobject_cast<QWidget*>(target);
        return w && m_usable && (w == m_usable || m_usable->isAncestorOf(w));
    }

    QWidget* m_window;
    QWidget* m_usable;
    // A reference to the caller's function object: it stays valid because a THoldBack lives only
    // inside RunBlockingRequest, whose abort parameter outlives it.
    const std::function<void()>& m_abort;
};

} // namespace

bool RunBlockingRequest(QWidget* window, QWidget* usable, const std::function<void()>& abort,
                        const std::function<bool()>& request) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    THoldBack hold(window, usable, abort);
    qApp->installEventFilter(&hold);

    QEventLoop loop;
    std::atomic<bool> done{false};
    bool result = false;
    // result and done are written on the worker. The queued invoke makes quit run on the loop's
    // own thread. done is set before quit is posted, so the check after exec can tell a finished
    // request from an application quit.
    std::thread worker([&] {
        result = request();
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(); // until the request is over, or the application quits
    // Quitting ends every local loop: the request is not wanted any more.
    if (!done) abort();
    // join blocks until request returns, so after abort this relies on abort making the request
    // return.
    worker.join();

    qApp->removeEventFilter(&hold);
    QApplication::restoreOverrideCursor();
    QPointer<QWidget> alive(window);
    // Each held message comes back as a plain QEvent of the same type, which is all EventMessage
    // reads to recover its number.
    for (QEvent::Type t : hold.held)
        if (alive) QCoreApplication::postEvent(window, new QEvent(t));
    return result;
}
