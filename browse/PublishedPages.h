// The channel and event pages the service publishes, each loaded the first
// time its notebook page is shown.
#pragma once

#include <QObject>

class TMyScrollBar;
class TWebBrowser;

struct TPublishedControls {
    TWebBrowser *web3 = nullptr, *web4 = nullptr; // channel, event
    TMyScrollBar *ScrollBar3 = nullptr, *ScrollBar4 = nullptr;
};

class TPublishedPages : public QObject {
    Q_OBJECT
public:
    TPublishedPages(const TPublishedControls& controls, QObject* parent);
    // The notebook shows page index (2: channel, 3: event).
    void bsSkinNotebook1PageChanged(int index);
    void web3DocumentComplete();
    void web4DocumentComplete();

private:
    TPublishedControls m_c;
};
