// share_image_bench IN OUT MAX_EDGE QUALITY: prepares IN through the share_prepare_image command
// and writes the JPEG to OUT.
#include "bridge/dispatcher.h"
#include "commands/command_table.h"
#include "core/base64.h"
#include "core/host_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>

// Returns 2 for a wrong argument count, 0 once the complete JPEG is written and 1 otherwise.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s IN OUT MAX_EDGE QUALITY\n", argv[0]);
        return 2;
    }
    QFile input(QString::fromLocal8Bit(argv[1]));
    if (!input.open(QIODevice::ReadOnly))
        return 1;
    // The commands get a throwaway data folder, which is deleted with its contents when main
    // returns.
    QTemporaryDir dataFolder;
    quarnel::CommandRegistry registry;
    quarnel::registerCommands(registry, dataFolder.path(), quarnel::HostSettings{});
    quarnel::Dispatcher dispatcher(registry);
    // toInt() yields 0 for text that is no number, so "abc" as MAX_EDGE reaches the command as 0.
    const QJsonObject arguments{{QStringLiteral("data"), quarnel::encodeBase64(input.readAll())},
                                {QStringLiteral("maxEdge"), QString::fromLocal8Bit(argv[3]).toInt()},
                                {QStringLiteral("quality"), QString::fromLocal8Bit(argv[4]).toInt()}};
    int status = 1;
    dispatcher.dispatch(QStringLiteral("share_prepare_image"), arguments, [&](const quarnel::Outcome &outcome) {
        if (!outcome.ok) {
            std::fprintf(stderr, "%s\n", qPrintable(outcome.value.toString()));
        } else {
            QString error;
            const auto jpeg = quarnel::decodeBase64Strict(outcome.value[QStringLiteral("data")].toString(), &error);
            QFile output(QString::fromLocal8Bit(argv[2]));
            // The checks run left to right, so an undecodable answer leaves an existing OUT
            // untouched, and a short write counts as failure.
            if (jpeg && output.open(QIODevice::WriteOnly) && output.write(*jpeg) == jpeg->size())
                status = 0;
        }
        // exit() ends only a running event loop, so this relies on the outcome being delivered
        // after exec() has started.
        QCoreApplication::exit(status);
    });
    application.exec();
    return status;
}
