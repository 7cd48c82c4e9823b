/*
 * Starts the application: sets up Qt and its identity, builds the context, then shows the window
 * and runs the event loop, or reports the failure and exits with 1.
 */
#include "app/app_context.h"
#include "app/desktop_app.h"
#include "core/app_identity.h"
#include "core/internal_origin.h"
#include "platform/fatal_message.h"
#include "platform/termination.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    quarnel::registerInternalScheme();
    // Qt reads this attribute while constructing the application object, so it has to be set
    // before.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(quarnel::identity::kProductName));
    QApplication::setApplicationVersion(QString::fromLatin1(quarnel::identity::kHostVersion));
    QApplication::setDesktopFileName(QString::fromLatin1(quarnel::identity::kApplicationId));

    QString failure;
    auto context = quarnel::buildAppContext(&failure);
    if (!context) {
        quarnel::platform::showFatalMessage(failure);
        return 1;
    }
    quarnel::platform::quitOnTerminationRequest();
    // Declared after the application object and therefore destroyed before it.
    quarnel::DesktopApp app(std::move(*context));
    app.show();
    return application.exec();
}
