#pragma once

#include "app/app_context.h"
#include "bridge/command_registry.h"

#include <memory>

class QWebEngineProfile;

namespace quarnel {

class Dispatcher;
class MainWindow;

// Owns the running host: the command table, its dispatcher, the web profile and the window,
// and tears them down in the order the web engine needs (page before profile).
class DesktopApp
{
public:
    explicit DesktopApp(AppContext context);
    ~DesktopApp();

    void show();

private:
    AppContext m_context;
    CommandRegistry m_registry;
    std::unique_ptr<Dispatcher> m_dispatcher;
    QWebEngineProfile *m_profile = nullptr;
    std::unique_ptr<MainWindow> m_window;
};

}  // namespace quarnel
