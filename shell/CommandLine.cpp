#include "shell/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include "VelmoraConfig.h"

CommandLine ReadCommandLine(int argc, const char* const* argv) {
    QCommandLineParser parser;
    // "-reverse" is one of Qt's options, not "-r -e -v...": single dashes name
    // whole words, as Qt and Chromium read them.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Desktop shopping client for the Taobao affiliate catalogue.\n"
                       "Qt's options (-platform, -style...) and the web engine's switches are passed on."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Print this text and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Print the name and version and exit."));
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     QStringLiteral("Let the web engine report to the terminal."));
    parser.addOptions({help, version, verbose});

    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (args.isEmpty()) args << QStringLiteral("velmora");
    // Options of Qt and of the web engine are unknown here and make parse()
    // report an error; what it read of ours is still set.
    (void)parser.parse(args);

    CommandLine result;
    if (parser.isSet(help)) {
        result.exit = true;
        // The usage line names the program as installed, whatever argv[0] is.
        QString text = parser.helpText();
        const qsizetype end = text.indexOf(QLatin1Char('\n'));
        text.replace(0, end, QStringLiteral("Usage: velmora [options]"));
        result.output = text.toStdString();
    } else if (parser.isSet(version)) {
        result.exit = true;
        result.output = "Velmora " VELMORA_VERSION "\n";
    }
    result.verbose = parser.isSet(verbose);
    return result;
}
