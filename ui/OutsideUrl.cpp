/*
 * Parses the address strictly with QUrl and passes only http or https addresses that have a host
 * to the platform's shell open.
 */
#include "ui/OutsideUrl.h"

#include <QString>
#include <QUrl>

#include "ui/Platform.h"

bool IsOutsideUrl(const std::string& url) {
    const QUrl u(QString::fromStdString(url), QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    return u.isValid() && (scheme == "http" || scheme == "https") && !u.host().isEmpty();
}

void OpenOutside(const std::string& url) {
    if (IsOutsideUrl(url)) TPlatform::Instance().ShellOpen(QString::fromStdString(url));
}
