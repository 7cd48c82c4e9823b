#include "platform/browser_launch.h"

#include <QDesktopServices>
#include <QProcess>

namespace quarnel::platform {

bool openInBrowser(const QUrl &url)
{
    const QString text = url.toString(QUrl::FullyEncoded);
    const QString standIn = qEnvironmentVariable("QUARNEL_BROWSER");
    if (!standIn.isEmpty())
        return QProcess::startDetached(standIn, {text});
#ifdef Q_OS_WIN
    return QProcess::startDetached(QStringLiteral("rundll32.exe"), {QStringLiteral("url.dll,FileProtocolHandler"), text});
#else
    return QDesktopServices::openUrl(url);
#endif
}

}  // namespace quarnel::platform
