// Sends every picture the browser views ask for to one test server instead of
// the address in the page, so that a test can hold pictures back, fail them
// or count them whatever host the page names (pictures of a catalogue host
// that does not exist, credit icons at the compiled-in address). Installed on
// the default profile for its lifetime; the path of the original address is
// kept.
#pragma once

#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

#include <string>

class PictureDetour : public QWebEngineUrlRequestInterceptor {
public:
    explicit PictureDetour(const std::string& base) : m_base(QUrl(QString::fromStdString(base))) {
        QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(this);
    }
    ~PictureDetour() override { QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(nullptr); }
    PictureDetour(const PictureDetour&) = delete;
    PictureDetour& operator=(const PictureDetour&) = delete;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QUrl url = info.requestUrl();
        if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeImage ||
            url.authority() == m_base.authority())
            return;
        QUrl to = m_base;
        to.setPath(QStringLiteral("/") + url.host() + url.path());
        info.redirect(to);
    }

private:
    QUrl m_base;
};
