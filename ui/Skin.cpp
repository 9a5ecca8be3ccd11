#include "ui/Skin.h"

#include <QFile>
#include <QSettings>

// The resources of a static library are registered by hand, outside any
// namespace.
static void InitSkinResource() {
    Q_INIT_RESOURCE(skin);
}

TSkin LoadSkin() {
    InitSkinResource();
    TSkin skin;
    QFile qss(QStringLiteral(":/skin/velmora.qss"));
    if (qss.open(QIODevice::ReadOnly)) skin.styleSheet = QString::fromUtf8(qss.readAll());
    // Colours in the skin's own notation (0xBBGGRR).
    QSettings ini(QStringLiteral(":/skin/skin.ini"), QSettings::IniFormat);
    const uint bgr = ini.value(QStringLiteral("tab/activefontcolor"), 0).toUInt();
    skin.activeFontColor = QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
    return skin;
}
