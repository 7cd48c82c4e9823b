/*
 * Passes a URL to a browser and reports whether the launch worked, not whether the page opened.
 * openInBrowser tries one route per call: a program named by the environment comes first,
 * otherwise the platform decides. Both routes that name a program share startDetached.
 */
#include "platform/browser_launch.h"

#include <QDesktopServices>
#include <QProcess>
#include <QtDebug>

namespace quarnel::platform {

namespace {

bool startDetached(const QString &program, const QStringList &arguments, QString *error)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // Null devices keep the child from reading this process's input or writing into its output.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (process.startDetached())
        return true;
    // The system's own text ("execv: …") is English; it goes to the log, the user gets German.
    qWarning().noquote() << "[Browser]" << program << process.errorString();
    if (error)
        *error = QStringLiteral("das Programm %1 ließ sich nicht starten").arg(program);
    return false;
}

}  // namespace

bool openInBrowser(const QUrl &url, QString *error)
{
    // Full encoding turns spaces and umlauts into percent sequences before the text becomes a
    // command argument.
    const QString text = url.toString(QUrl::FullyEncoded);
    const QString standIn = qEnvironmentVariable("QUARNEL_BROWSER");
    if (!standIn.isEmpty())
        return startDetached(standIn, {text}, error);
#ifdef Q_OS_WIN
    return startDetached(QStringLiteral("rundll32.exe"), {QStringLiteral("url.dll,FileProtocolHandler"), text}, error);
#else
    if (QDesktopServices::openUrl(url))
        return true;
    if (error)
        *error = QStringLiteral("kein Programm für Webadressen gefunden");
    return false;
#endif
}

}  // namespace quarnel::platform
