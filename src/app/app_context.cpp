/*
 * Gathers what the host needs before its window exists, on a worker thread with a fixed stack size
 * while the caller waits. The data folder and the embedded start page are mandatory; rejected
 * settings only produce log warnings.
 */
#include "app/app_context.h"

#include "app/page_bootstrap.h"
#include "platform/data_folder.h"

#include <QThread>
#include <QtDebug>

namespace quarnel {

namespace {

constexpr uint kContextStackSize = 8u * 1024u * 1024u;

std::optional<AppContext> assemble(QString *failure)
{
    AppContext context;
    context.dataFolder = platform::ensureDataFolder(failure);
    if (context.dataFolder.isEmpty())
        return std::nullopt;
    context.assets = AssetCatalog::fromResources();
    // AssetCatalog::resolve() answers unmatched requests with this page, so starting without it is
    // pointless.
    if (!context.assets.contains(QStringLiteral("/index.html"))) {
        *failure = QStringLiteral("Die eingebettete Startseite index.html fehlt.");
        return std::nullopt;
    }
    QStringList warnings;
    context.settings = HostSettings::fromBuildAndEnvironment(&warnings);
    for (const QString &warning : warnings)
        qWarning().noquote() << "[Start]" << warning;
    context.pageConfiguration = pageConfiguration(context.settings);
    return context;
}

}  // namespace

std::optional<AppContext> buildAppContext(QString *failure)
{
    std::optional<AppContext> result;
    QString problem;
    // The lambda writes to this function's locals by reference; they may be read only after wait()
    // returns.
    QThread *thread = QThread::create([&]() { result = assemble(&problem); });
    thread->setStackSize(kContextStackSize);
    thread->start();
    // A started thread is either running or already finished, so neither state means that the
    // start failed.
    if (!thread->isRunning() && !thread->isFinished()) {
        delete thread;
        *failure = QStringLiteral("unable to create thread with 8MiB stack");
        return std::nullopt;
    }
    thread->wait();
    delete thread;
    if (!result)
        *failure = QStringLiteral("Fehler beim Start des Quarnel Windows Clients: %1").arg(problem);
    return result;
}

}  // namespace quarnel
