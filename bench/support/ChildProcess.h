// Runs this same benchmark program as a child process: "--child" and the
// child's own arguments. The benchmarks that start the window do it in a child
// each time, so that every run starts and ends as the program itself does, and
// what the child prints, how it ended and when are read here.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>

namespace bench {

// Monotonic milliseconds, comparable between this process and its children.
inline double NowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

struct ChildOptions {
    int limitMs = 120000; // the child is killed after this
    // Its error output goes straight to ours; otherwise it is kept in
    // ChildRun::errors.
    bool forwardErrors = false;
    // Its output is copied to ours as it comes (and kept all the same).
    bool echoOutput = false;
    std::optional<QProcessEnvironment> environment; // ours when not given
};

struct ChildRun {
    bool started = false;
    bool finished = false; // ended by itself within the limit
    bool crashed = false;  // killed by a signal, the limit's included
    int exitCode = -1;
    double endedAt = 0; // NowMs() when it ended, or when it was found over the limit
    QByteArray output, errors;

    bool Succeeded() const { return finished && !crashed && exitCode == 0; }

    // The lines of its output that are not empty.
    QStringList Lines() const {
        QStringList lines;
        for (const QByteArray& l : output.split('\n'))
            if (!l.trimmed().isEmpty()) lines << QString::fromUtf8(l);
        return lines;
    }

    // The value of its first "key: value" line, or an empty string.
    QString Value(const QString& key) const {
        for (const QString& l : Lines())
            if (l.startsWith(key + QStringLiteral(": "))) return l.mid(key.size() + 2);
        return {};
    }
};

// Starts `self --child args...`, waits for its end within the limit and
// collects its output. Needs no event loop.
inline ChildRun RunChildProcess(const char* self, const QStringList& args, const ChildOptions& options = {}) {
    ChildRun run;
    QProcess child;
    if (options.environment) child.setProcessEnvironment(*options.environment);
    if (options.forwardErrors) child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QString::fromLocal8Bit(self), QStringList{QStringLiteral("--child")} + args);
    run.started = child.waitForStarted(10000);
    if (!run.started) {
        run.endedAt = NowMs();
        return run;
    }
    auto take = [&] {
        const QByteArray out = child.readAllStandardOutput();
        if (options.echoOutput && !out.isEmpty()) {
            std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stdout);
            std::fflush(stdout);
        }
        run.output += out;
    };
    // Waited in slices, so that an echoed output comes as it is written; the
    // end is stamped the moment the wait sees it.
    QElapsedTimer clock;
    clock.start();
    while (child.state() != QProcess::NotRunning && clock.elapsed() < options.limitMs) {
        const qint64 slice = std::clamp<qint64>(options.limitMs - clock.elapsed(), 1, 200);
        if (child.waitForFinished(static_cast<int>(slice))) run.endedAt = NowMs();
        take();
    }
    run.finished = child.state() == QProcess::NotRunning;
    if (!run.finished) {
        run.endedAt = NowMs();
        child.kill();
        child.waitForFinished(5000);
    }
    if (run.endedAt == 0) run.endedAt = NowMs();
    take();
    run.crashed = child.exitStatus() == QProcess::CrashExit;
    run.exitCode = child.exitCode();
    if (!options.forwardErrors) run.errors = child.readAllStandardError();
    return run;
}

} // namespace bench
