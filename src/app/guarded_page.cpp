#include "app/guarded_page.h"

#include "core/internal_origin.h"
#include "platform/browser_launch.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <QtDebug>

#include <optional>

namespace quarnel {

namespace {

bool isWebLink(const QUrl &url)
{
    return url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

// A window the page opened: it never shows anything. Its first navigation goes to the default
// browser when the user asked for the window, and nowhere when a script opened it on its own;
// then the page is thrown away. (Declining the window instead would leave the opener's
// window.open waiting.)
class ExternalWindowPage : public QWebEnginePage
{
public:
    ExternalWindowPage(QWebEngineProfile *profile, bool userInitiated, QObject *parent)
        : QWebEnginePage(profile, parent), m_userInitiated(userInitiated)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        if (m_userInitiated && isWebLink(url))
            platform::openInBrowser(url);
        else if (isWebLink(url))
            qInfo().noquote() << "[Navigation] window without a user gesture not opened" << url.toDisplayString();
        deleteLater();
        return false;
    }

private:
    bool m_userInitiated;
};

// A script's assignment to location arrives as a link navigation just like a click; only the
// engine's transient user activation (a click or key press within the last seconds) tells them
// apart, and starting the navigation uses that activation up. So this script notes it for each
// navigation the page starts, as the navigation begins. It runs in the program's own script world:
// the page can neither see nor fake its answer, and its listener comes before any of the page's.
const char kNavigationWitness[] = R"JS(
(() => {
  if (!window.navigation) return;
  const recent = [];
  navigation.addEventListener('navigate', (event) => {
    recent.push({ url: event.destination.url, byUser: navigator.userActivation.isActive });
    if (recent.length > 16) recent.shift();
  });
  window.quarnelNavigatedByUser = (url) => {
    const href = new URL(url).href;
    for (let i = recent.length - 1; i >= 0; i -= 1) {
      if (recent[i].url === href) return recent.splice(i, 1)[0].byUser;
    }
    return false;
  };
})();
)JS";

}  // namespace

std::optional<QStringList> pickFromEnvironment(QWebEnginePage::FileSelectionMode mode, const QStringList &oldFiles)
{
    // Tests of a cancelled save dialog: the page sees the user dismiss it.
    if (mode == QWebEnginePage::FileSelectSave && qEnvironmentVariable("QUARNEL_PICK_CANCEL") == QLatin1String("1"))
        return QStringList{};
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
        return QStringList{
            QDir(info.absoluteFilePath()).filePath(suggested.isEmpty() ? QStringLiteral("Quarnel") : suggested)};
    }
    case QWebEnginePage::FileSelectOpen:
    case QWebEnginePage::FileSelectOpenMultiple:
        return QStringList{info.absoluteFilePath()};
    }
    return QStringList{};
}

GuardedPage::GuardedPage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent)
{
    connect(
        this, &GuardedPage::reloadRefused, this,
        [this]() { runJavaScript(QStringLiteral("window.dispatchEvent(new Event('quarnel:reload-requested'))")); },
        Qt::QueuedConnection);
    // Only a window the user asked for (a click, a key) reaches the browser; one a script opens on
    // its own goes nowhere. Windows are never created directly (createWindow), so every request
    // arrives here with the engine's verdict on the user's part in it.
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest &request) {
        request.openIn(new ExternalWindowPage(this->profile(), request.isUserInitiated(), this));
    });
    QWebEngineScript witness;
    witness.setName(QStringLiteral("quarnel-navigation-witness"));
    witness.setInjectionPoint(QWebEngineScript::DocumentCreation);
    witness.setWorldId(QWebEngineScript::ApplicationWorld);
    witness.setRunsOnSubFrames(false);
    witness.setSourceCode(QString::fromUtf8(kNavigationWitness));
    scripts().insert(witness);
    connect(this, &QWebEnginePage::featurePermissionRequested, this, &GuardedPage::onFeaturePermissionRequested);
    connect(this, &QWebEnginePage::fileSystemAccessRequested, this, [this](QWebEngineFileSystemAccessRequest request) {
        if (!isInternalOrigin(request.origin())) {
            request.reject();
            return;
        }
        request.accept();
        if (request.handleType() == QWebEngineFileSystemAccessRequest::Directory && request.filePath().isLocalFile())
            Q_EMIT folderGranted(request.filePath().toLocalFile());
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
        openIfUserActivated(url);
    qInfo().noquote() << "[Navigation] kept on the internal origin, refused" << url.toDisplayString();
    return false;
}

void GuardedPage::openIfUserActivated(const QUrl &url)
{
    const QByteArray literal =
        QJsonDocument(QJsonArray{url.toString(QUrl::FullyEncoded)}).toJson(QJsonDocument::Compact);
    const QString question =
        QStringLiteral("typeof quarnelNavigatedByUser === 'function' && quarnelNavigatedByUser(%1[0]) === true")
            .arg(QString::fromUtf8(literal));
    runJavaScript(question, QWebEngineScript::ApplicationWorld, [url](const QVariant &byUser) {
        if (byUser.toBool())
            platform::openInBrowser(url);
        else
            qInfo().noquote() << "[Navigation] link without a user gesture not opened" << url.toDisplayString();
    });
}

QWebEnginePage *GuardedPage::createWindow(WebWindowType)
{
    // Declining here hands the request to newWindowRequested, which knows whether the user asked.
    return nullptr;
}

QStringList GuardedPage::chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                                     const QStringList &acceptedMimeTypes)
{
    if (const auto picked = pickFromEnvironment(mode, oldFiles)) {
        if (mode == FileSelectUploadFolder && !picked->isEmpty())
            Q_EMIT folderGranted(picked->first());
        return *picked;
    }
    QWidget *owner = QWebEngineView::forPage(this);
    QWidget *parentWidget = owner ? owner->window() : nullptr;
    const QString start = oldFiles.isEmpty() ? QDir::homePath() : oldFiles.first();
    switch (mode) {
    case FileSelectUploadFolder: {
        const QString folder = QFileDialog::getExistingDirectory(parentWidget, QStringLiteral("Ordner wählen"), start);
        if (folder.isEmpty())
            return {};
        Q_EMIT folderGranted(folder);
        return QStringList{folder};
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
