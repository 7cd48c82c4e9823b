#pragma once

#include <QWebEnginePage>

#include <optional>

namespace quarnel {

// The page of the main window. It keeps the view on the internal origin (links and windows the
// user opens elsewhere go to the default browser; a script alone opens nothing), answers the
// page's file and folder pickers and grants the few permissions the page needs.
class GuardedPage : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit GuardedPage(QWebEngineProfile *profile, QObject *parent = nullptr);

Q_SIGNALS:
    // A reload of the loaded page was refused; the page starts itself anew without one.
    void reloadRefused();
    // The page was given access to this folder (picked, or permission granted again).
    void folderGranted(const QString &path);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                            const QStringList &acceptedMimeTypes) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                  const QString &sourceID) override;

private:
    // Hands a link to the default browser when the page started that navigation while the user
    // had just clicked or typed in it.
    void openIfUserActivated(const QUrl &url);
    void onFeaturePermissionRequested(const QUrl &origin, Feature feature);
};

// Picks the answer for a file dialog from QUARNEL_PICK_PATH when it is set (tests): the folder
// itself for a folder picker, a file of the suggested name inside it for a save picker. With
// QUARNEL_PICK_CANCEL=1 a save picker is answered as cancelled (an empty list). Returns nothing
// when neither applies.
std::optional<QStringList> pickFromEnvironment(QWebEnginePage::FileSelectionMode mode, const QStringList &oldFiles);

}  // namespace quarnel
