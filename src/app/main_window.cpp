/*
 * Builds the window around a single web view and connects the page to the command dispatcher over
 * a web channel. Channel and bridge script are installed in the constructor, so they are in place
 * before openStartPage() loads the first document.
 */
#include "app/main_window.h"

#include "app/guarded_page.h"
#include "app/page_bootstrap.h"
#include "app/page_printer.h"
#include "bridge/host_channel.h"
#include "core/app_identity.h"
#include "core/internal_origin.h"

#include <QGuiApplication>
#include <QJsonObject>
#include <QScreen>
#include <QWebChannel>
#include <QWebEngineView>

namespace quarnel {

MainWindow::MainWindow(QWebEngineProfile *profile, Dispatcher &dispatcher, const QJsonObject &pageConfiguration)
{
    setObjectName(QString::fromLatin1(identity::kWindowLabel));
    setWindowTitle(QString::fromLatin1(identity::kProductName));

    m_view = new QWebEngineView(this);
    m_page = new GuardedPage(profile, m_view);
    m_view->setPage(m_page);
    connect(m_page, &GuardedPage::folderGranted, this, &MainWindow::folderGranted);
    new PagePrinter(m_view);  // owned by the view
    setCentralWidget(m_view);

    // The page URL is read through the lambda whenever the host asks, so it reflects the current
    // document.
    m_host = new HostChannel(
        dispatcher, [page = m_page]() { return page->url(); }, this);
    m_channel = new QWebChannel(this);
    // The bridge script looks the object up under this exact name.
    m_channel->registerObject(QStringLiteral("quarnelHost"), m_host);
    m_page->setWebChannel(m_channel);
    installBridgeScript(*m_page, pageConfiguration);

    setMinimumSize(identity::kMinimumWidth, identity::kMinimumHeight);
    resize(identity::kInitialWidth, identity::kInitialHeight);
    centreOnScreen();
}

MainWindow::~MainWindow()
{
    // The page must go before the profile it belongs to.
    m_page->setWebChannel(nullptr);
    // Deleted here, because Qt would otherwise destroy the view only later, in the base class
    // destructor.
    delete m_view;
}

void MainWindow::openStartPage()
{
    m_view->load(startPageUrl());
}

void MainWindow::centreOnScreen()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // Uses the current size, so resize() must come first: 1280x800 on an available 1920x1040
        // area at the origin lands at (320, 120).
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

}  // namespace quarnel
