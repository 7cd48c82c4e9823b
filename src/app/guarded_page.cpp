#include "app/guarded_page.h"

#include "app/internal_origin.h"
#include "platform/browser_launch.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineView>
#include <QtDebug>

#include <optional>

namespace quarnel {

namespace {

bool isWebLink(const QUrl &url)
{
    return url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

// A window the page tried to open: it never shows anything; its first navigation goes to the
// default browser and the page is thrown away.
class ExternalWindowPage : public QWebEnginePage
{
public:
    explicit ExternalWindowPage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent) {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        if (isWebLink(url))
            platform::openInBrowser(url);
        deleteLater();
        return false;
    }
};

}  // namespace

std::optional<QStringList> pickFromEnvironment(QWebEnginePage::FileSelectionMode mode, const QStringList &oldFiles)
{
    const QString picked = qEnvironmentVariable("QUARNEL_PICK_PATH");
    if (picked.isEmpty())
        return std::nullopt;
    const QFileInfo info(picked);
    switch (mode) {
    case QWebEnginePage::FileSelectUploadFolder:
        return QStringList{info.absoluteFilePath()};
    case QWebEnginePage::FileSelectSave: {
        if (!info.isDir())
            return QStringList{info.absoluteFilePath()};
        const QString suggested = oldFiles.isEmpty() ? QString() : QFileInfo(oldFiles.first()).fileName();
        return QStringList{QDir(info.absoluteFilePath()).filePath(suggested.isEmpty() ? QStringLiteral("Quarnel") : suggested)};
    }
    case QWebEnginePage::FileSelectOpen:
    case QWebEnginePage::FileSelectOpenMultiple:
        return QStringList{info.absoluteFilePath()};
    }
    return QStringList{};
}

GuardedPage::GuardedPage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent)
{
    connect(this, &GuardedPage::reloadRefused, this, [this]() {
        runJavaScript(QStringLiteral("window.dispatchEvent(new Event('quarnel:reload-requested'))"));
    }, Qt::QueuedConnection);
    connect(this, &QWebEnginePage::featurePermissionRequested, this, &GuardedPage::onFeaturePermissionRequested);
    connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
            [](QWebEngineFileSystemAccessRequest request) {
                if (isInternalOrigin(request.origin()))
                    request.accept();
                else
                    request.reject();
            });
}

bool GuardedPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (isInternalOrigin(url)) {
        // This engine crashes when a new document restores a folder handle that was granted earlier
        // in the same run, so the loaded page is never replaced (a reload arrives here as a
        // redirect or a reload); it restarts in place. A jump to an anchor stays in the document.
        if (!isMainFrame || !isInternalOrigin(this->url()))
            return true;
        const bool anchorOnly = type == NavigationTypeLinkClicked && url.hasFragment()
                                && url.adjusted(QUrl::RemoveFragment) == this->url().adjusted(QUrl::RemoveFragment);
        if (anchorOnly)
            return true;
        Q_EMIT reloadRefused();
        return false;
    }
    // about:blank and srcdoc frames belong to the page's own document.
    if (!isMainFrame && url.scheme() == QLatin1String("about"))
        return true;
    if (type == NavigationTypeLinkClicked && isWebLink(url))
        platform::openInBrowser(url);
    qInfo().noquote() << "[Navigation] kept on the internal origin, refused" << url.toDisplayString();
    return false;
}

QWebEnginePage *GuardedPage::createWindow(WebWindowType)
{
    return new ExternalWindowPage(profile(), this);
}

QStringList GuardedPage::chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                                     const QStringList &acceptedMimeTypes)
{
    if (const auto picked = pickFromEnvironment(mode, oldFiles))
        return *picked;
    QWidget *owner = QWebEngineView::forPage(this);
    QWidget *parentWidget = owner ? owner->window() : nullptr;
    const QString start = oldFiles.isEmpty() ? QDir::homePath() : oldFiles.first();
    switch (mode) {
    case FileSelectUploadFolder: {
        const QString folder = QFileDialog::getExistingDirectory(parentWidget, QStringLiteral("Ordner wählen"), start);
        return folder.isEmpty() ? QStringList{} : QStringList{folder};
    }
    case FileSelectSave: {
        const QString file = QFileDialog::getSaveFileName(parentWidget, QStringLiteral("Speichern unter"), start);
        return file.isEmpty() ? QStringList{} : QStringList{file};
    }
    case FileSelectOpenMultiple:
        return QFileDialog::getOpenFileNames(parentWidget, QStringLiteral("Dateien wählen"), start);
    case FileSelectOpen:
        break;
    }
    Q_UNUSED(acceptedMimeTypes);
    const QString file = QFileDialog::getOpenFileName(parentWidget, QStringLiteral("Datei wählen"), start);
    return file.isEmpty() ? QStringList{} : QStringList{file};
}

void GuardedPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int lineNumber,
                                           const QString &sourceID)
{
    // The page's diagnostics carry their own tags; the console is the only log there is.
    qInfo().noquote() << "[Page]" << message << QStringLiteral("(%1:%2)").arg(sourceID).arg(lineNumber);
}

void GuardedPage::onFeaturePermissionRequested(const QUrl &origin, Feature feature)
{
    // Only the position service is needed (finds and walks take the device position).
    const bool grant = isInternalOrigin(origin) && feature == Geolocation;
    setFeaturePermission(origin, feature, grant ? PermissionGrantedByUser : PermissionDeniedByUser);
}

}  // namespace quarnel
