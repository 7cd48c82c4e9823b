#pragma once

#include <QMainWindow>

class QWebChannel;
class QWebEngineProfile;
class QWebEngineView;

namespace quarnel {

class Dispatcher;
class GuardedPage;
class HostChannel;

// The one window: a web view showing the page on the internal origin, with the command bridge
// attached to it.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    MainWindow(QWebEngineProfile *profile, Dispatcher &dispatcher, const QJsonObject &pageConfiguration);
    ~MainWindow() override;

    void openStartPage();

Q_SIGNALS:
    // The page was given access to this folder.
    void folderGranted(const QString &path);

private:
    void centreOnScreen();

    QWebEngineView *m_view = nullptr;
    GuardedPage *m_page = nullptr;
    QWebChannel *m_channel = nullptr;
    HostChannel *m_host = nullptr;
};

}  // namespace quarnel
