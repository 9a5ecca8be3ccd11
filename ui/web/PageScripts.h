// The scripts the browser view runs in its pages. Each lives in the web
// resource (ui/web/scripts) as one function expression; what it needs, a
// value or another script's function, it gets as an argument or finds on the
// window of the view's own script world.
#pragma once

#include <QJsonArray>
#include <QString>
#include <QWebEngineScript>

// The function expression of scripts/<name>.js.
QString ScriptFunction(const QString& name);
// A call of that function, with the arguments as JSON values.
QString ScriptCall(const QString& function, const QJsonArray& arguments);
// A script the engine runs in every document of the page's main frame, at the
// given point, in the view's own world (page scripts cannot reach it).
QWebEngineScript UserScript(const QString& name, const QString& source, QWebEngineScript::InjectionPoint at);
