/*
 * Loads the channel page into web3 and the event page into web4 when notebook page 2 or 3 is
 * shown, and re-measures each view's scroll bar once its document finishes loading.
 */
#include "browse/PublishedPages.h"

#include "service/Request.h"
#include "ui/MyScrollBar.h"
#include "ui/web/WebBrowser.h"

TPublishedPages::TPublishedPages(const TPublishedControls& controls, QObject* parent)
    : QObject(parent), m_c(controls) {
    setObjectName(QStringLiteral("PublishedPages"));
}

void TPublishedPages::bsSkinNotebook1PageChanged(int index) {
    switch (index) {
    case 2:
        // An empty location means nothing was loaded yet, so the page is fetched only once and
        // later visits keep whatever it shows.
        if (m_c.web3->LocationURL().isEmpty())
            m_c.web3->Navigate(QString::fromStdString(ServerUrl + PindaoPath));
        break;
    case 3:
        if (m_c.web4->LocationURL().isEmpty())
            m_c.web4->Navigate(QString::fromStdString(ServerUrl + HuodongPath));
        break;
    default:
        break;
    }
}

void TPublishedPages::web3DocumentComplete() {
    m_c.ScrollBar3->UpdateRange();
}

void TPublishedPages::web4DocumentComplete() {
    m_c.ScrollBar4->UpdateRange();
}
