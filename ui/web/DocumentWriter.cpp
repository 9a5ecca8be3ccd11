#include "ui/web/DocumentWriter.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QTimer>
#include <QVariant>
#include <QWebEngineScriptCollection>

#include "ui/web/PageScripts.h"
#include "ui/web/WebPage.h"

namespace {

bool g_inPlaceWrites = true;

// The engine keeps what each write into one document needs (some tens of
// kilobytes, more with pictures), which only a new document gives back: after
// this many writes into the same document, the next write loads a fresh one.
// Every page a view keeps has its own renderer holding this, so it stays low.
constexpr int WritesPerDocument = 25;

// Starts the pages' reports to the writer; page text cannot know it.
const QString& ReportToken() {
    static const QString token = QStringLiteral("velmora-written-%1:")
                                     .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    return token;
}

constexpr QLatin1String ParsedReport("parsed:");
constexpr QLatin1String HeightReport("height:");

const QString& WriteFunction() {
    static const QString function = ScriptFunction(QStringLiteral("write-in-place"));
    return function;
}

} // namespace

TDocumentWriter::TDocumentWriter(QObject* parent) : QObject(parent) {}

void TDocumentWriter::SetInPlaceWrites(bool on) {
    g_inPlaceWrites = on;
}

bool TDocumentWriter::InPlaceWrites() {
    return g_inPlaceWrites;
}

void TDocumentWriter::Attach(TWebPage* page) {
    page->SetReportPrefix(ReportToken());
    static const QString parsed =
        ScriptCall(ScriptFunction(QStringLiteral("report-parsed")), {ReportToken() + ParsedReport});
    page->scripts().insert(
        UserScript(QStringLiteral("velmora-parsed"), parsed, QWebEngineScript::DocumentReady));
    static const QString watchHeight =
        ScriptCall(ScriptFunction(QStringLiteral("watch-height")), {ReportToken() + HeightReport});
    page->scripts().insert(
        UserScript(QStringLiteral("velmora-watch-height"), watchHeight, QWebEngineScript::DocumentCreation));
    connect(page, &TWebPage::Reported, this,
            [this, page](const QString& report) { ReadReport(page, report); });
}

void TDocumentWriter::Write(TWebPage* page, const QByteArray& bytes) {
    TPageDocument& document = page->Document();
    document.bytes = bytes;
    document.parsed = false;
    document.height = -1;
    m_target = page;
    m_inPlace = document.writable && g_inPlaceWrites && document.writes < WritesPerDocument;
    if (m_inPlace) {
        ++document.writes;
        WriteInPlace(page, bytes);
        return;
    }
    document.writes = 0;
    Complete();
    page->LoadGenerated(bytes);
}

void TDocumentWriter::WriteInPlace(TWebPage* page, const QByteArray& bytes) {
    Complete(); // a write still loading its pictures is over
    const quint64 serial = ++m_serial;
    const QString call = ScriptCall(
        WriteFunction(), {QString::fromLatin1(bytes.toBase64()), ReportToken(), static_cast<double>(serial)});
    page->runJavaScript(call, QWebEngineScript::ApplicationWorld,
                        [this, page, serial](const QVariant& height) {
                            // Written: the page may be shown, its pictures still loading.
                            if (serial != m_serial || page != m_target) return;
                            bool ok = false;
                            const int h = height.toInt(&ok);
                            if (ok && h >= 0) page->Document().height = h;
                            MarkParsed(page);
                        });
}

void TDocumentWriter::Revisit(TWebPage* page) {
    Complete(); // an earlier write still loading its pictures is over
    m_target = nullptr;
    static const QString showAgain = ScriptCall(ScriptFunction(QStringLiteral("show-again")), {});
    page->runJavaScript(showAgain, QWebEngineScript::ApplicationWorld);
    emit Parsed(page);
    const quint64 serial = ++m_serial;
    QTimer::singleShot(0, this, [this, serial] {
        if (serial == m_serial) Complete();
    });
}

void TDocumentWriter::LoadFinished(TWebPage* page, bool ok) {
    // Only a generated document that no later write is about to replace.
    TPageDocument& document = page->Document();
    document.writable = ok && g_inPlaceWrites && !page->GeneratedLoadQueued() && page->HoldsGenerated() &&
                        page->url() == TWebPage::DocumentBase();
    document.parsed = document.writable && !document.bytes.isEmpty();
    if (page != m_target) return;
    m_target = nullptr;
    emit Parsed(page);
}

void TDocumentWriter::Abandon() {
    m_target = nullptr;
    m_completed = m_serial;
}

void TDocumentWriter::Discard(const TWebPage* page) {
    if (page == m_target) m_target = nullptr;
}

void TDocumentWriter::MarkParsed(TWebPage* page) {
    page->Document().parsed = !page->Document().bytes.isEmpty();
    emit Parsed(page);
}

void TDocumentWriter::ReadReport(TWebPage* page, const QString& report) {
    const auto reported = [&report](QLatin1String kind) {
        bool ok = false;
        const int h = QStringView(report).mid(kind.size()).toInt(&ok);
        return ok && h >= 0 ? h : -1;
    };
    if (report.startsWith(ParsedReport)) {
        if (page != m_target) return;
        page->Document().height = reported(ParsedReport);
        MarkParsed(page);
        return;
    }
    if (report.startsWith(HeightReport)) {
        const int h = reported(HeightReport);
        if (h < 0) return;
        // A document still on its way reports nothing the view may use yet:
        // its own write (or load) gives the height once it is parsed.
        if (!page->Document().bytes.isEmpty() && !page->Document().parsed) return;
        page->Document().height = h;
        emit HeightChanged(page);
        return;
    }
    Settle(page, report.toULongLong());
}

void TDocumentWriter::Settle(TWebPage* page, quint64 serial) {
    if (serial != m_serial || page != m_target) return;
    m_target = nullptr;
    MarkParsed(page);
    Complete();
}

void TDocumentWriter::Complete() {
    if (m_completed >= m_serial) return;
    m_completed = m_serial;
    emit Completed();
}
