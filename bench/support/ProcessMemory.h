// Memory of a process and all its descendants, read from /proc.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <map>
#include <vector>

#include <sys/types.h>

namespace bench {

struct Memory {
    long pss = 0; // kB
    long rss = 0; // kB, each process's resident set added up
    long own = 0; // kB, pages no other process maps (clean and dirty)
    int processes = 0;
    std::map<pid_t, long> ownOf; // own pages of each process
    std::map<pid_t, long> pssOf; // PSS of each process
};

// PSS, RSS and own pages of a process and all its descendants, leaving out
// `skip` and its descendants (for example a server the benchmark started).
inline Memory TreeMemory(pid_t root, pid_t skip = 0) {
    Memory total;
    std::vector<pid_t> todo{root};
    while (!todo.empty()) {
        const pid_t pid = todo.back();
        todo.pop_back();
        if (pid == skip) continue;
        QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        if (!rollup.open(QIODevice::ReadOnly)) continue;
        ++total.processes;
        for (const QByteArray& line : rollup.readAll().split('\n')) {
            const int colon = line.indexOf(':');
            const long kb = line.mid(colon + 1).trimmed().split(' ').value(0).toLong();
            const QByteArray field = line.left(colon);
            if (field == "Pss") {
                total.pss += kb;
                total.pssOf[pid] += kb;
            }
            if (field == "Rss") total.rss += kb;
            if (field == "Private_Clean" || field == "Private_Dirty") {
                total.own += kb;
                total.ownOf[pid] += kb;
            }
        }
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
        for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile children(QStringLiteral("/proc/%1/task/%2/children").arg(pid).arg(tid));
            if (children.open(QIODevice::ReadOnly))
                for (const QByteArray& c : children.readAll().split(' '))
                    if (c.trimmed().toInt() > 0) todo.push_back(c.trimmed().toInt());
        }
    }
    return total;
}

} // namespace bench
