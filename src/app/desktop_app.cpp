/*
 * Wires the host together and takes it apart in reverse. Commands are registered before the
 * dispatcher is built, and the window comes last because it needs both dispatcher and profile.
 */
#include "app/desktop_app.h"

#include "app/main_window.h"
#include "app/web_profile.h"
#include "bridge/dispatcher.h"
#include "commands/command_table.h"
#include "commands/device_folder.h"

#include <QWebEngineProfile>

namespace quarnel {

DesktopApp::DesktopApp(AppContext context) : m_context(std::move(context))
{
    registerCommands(m_registry, m_context.dataFolder, m_context.settings);
    m_dispatcher = std::make_unique<Dispatcher>(m_registry);
    // Created without a parent, so the destructor has to delete it.
    m_profile = createWebProfile(m_context.dataFolder, m_context.assets, nullptr);
    m_window = std::make_unique<MainWindow>(m_profile, *m_dispatcher, m_context.pageConfiguration);
    // The lambda keeps its own FolderGrants, and the connection ends with the window.
    QObject::connect(m_window.get(), &MainWindow::folderGranted, m_window.get(),
                     [grants = FolderGrants(m_context.dataFolder)](const QString &path) { grants.remember(path); });
}

DesktopApp::~DesktopApp()
{
    m_window.reset();
    m_dispatcher.reset();
    // Deleting the profile writes the page's storage to disk.
    delete m_profile;
}

void DesktopApp::show()
{
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    m_window->openStartPage();
}

}  // namespace quarnel
