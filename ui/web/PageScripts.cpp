/*
 * Loads the page scripts out of the web resource and wraps them for the engine. ScriptFunction
 * reads one script's trimmed text. ScriptCall turns a function expression and JSON arguments into
 * a call. UserScript packs source into an engine script for the main frame's application world.
 */
#include "ui/web/PageScripts.h"

#include <QFile>
#include <QJsonDocument>

// The resources of a static library are registered by hand, outside any
// namespace.
static void InitWebResource() {
    Q_INIT_RESOURCE(web);
}

QString ScriptFunction(const QString& name) {
    // The resource is registered on the first call only; a script missing from it yields an empty
    // string.
    static bool registered = false;
    if (!registered) {
        InitWebResource();
        registered = true;
    }
    QFile file(QStringLiteral(":/web/scripts/%1.js").arg(name));
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll()).trimmed();
}

QString ScriptCall(const QString& function, const QJsonArray& arguments) {
    // The array's brackets become the call's parentheses.
    const QByteArray list = QJsonDocument(arguments).toJson(QJsonDocument::Compact);
    // Arguments ["a",2] serialize compactly to ["a",2], and dropping the first and last byte gives
    // f("a",2); an empty array gives f().
    return function + QLatin1Char('(') + QString::fromUtf8(list.mid(1, list.size() - 2)) + QLatin1Char(')');
}

QWebEngineScript UserScript(const QString& name, const QString& source, QWebEngineScript::InjectionPoint at) {
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(at);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    return script;
}
