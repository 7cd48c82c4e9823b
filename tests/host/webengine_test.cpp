// Host tests that need a real web engine: the window's attributes, the bridge script in a live
// page and the origin check on calls.
#include "app/guarded_page.h"
#include "app/main_window.h"
#include "app/page_bootstrap.h"
#include "bridge/dispatcher.h"
#include "bridge/host_channel.h"
#include "core/app_identity.h"
#include "core/host_settings.h"
#include "core/internal_origin.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>

using namespace quarnel;

// Runs Qt Test slots against real QWebEnginePage objects, so page scripts execute in an actual
// engine and reach C++ through a web channel. One command registry is filled before the first
// test, and the tests that need a Dispatcher build their own from it. Each test also creates its
// own profile, so page state does not carry over. Loading and script results arrive
// asynchronously, which is why the tests wait on signals or go through evaluate().
class WebEngineTest : public QObject
{
    Q_OBJECT

private:
    CommandRegistry registry;

    // Turns the asynchronous runJavaScript into a blocking call: qWaitFor keeps the event loop
    // running until the callback sets done. The callback writes to locals by reference, so a
    // timeout must not simply return; qFatal ends the process instead.
    QVariant evaluate(QWebEnginePage &page, const QString &script)
    {
        QVariant result;
        bool done = false;
        page.runJavaScript(script, [&](const QVariant &value) {
            result = value;
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, 20000))
            qFatal("script did not finish: %s", qPrintable(script));
        return result;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The handler returns its text argument unchanged, so a page can compare the reply with
        // what it sent.
        registry.add({QStringLiteral("echo"),
                      {{QStringLiteral("text"), ArgumentType::Text}},
                      RunsOn::Main,
                      [](const Arguments &a) { return Outcome::success(a.text(QStringLiteral("text"))); }});
    }

    void windowAttributes()
    {
        QWebEngineProfile profile;
        Dispatcher dispatcher(registry);
        {
            MainWindow window(&profile, dispatcher, pageConfiguration(HostSettings{}));
            QCOMPARE(window.windowTitle(), QStringLiteral("Quarnel"));
            QCOMPARE(window.objectName(), QStringLiteral("main"));
            QCOMPARE(window.size(), QSize(1180, 820));
            QCOMPARE(window.minimumSize(), QSize(800, 600));
            // 400x300 is below the minimum on both axes, so the window is expected to clamp to
            // 800x600.
            window.resize(400, 300);
            QCOMPARE(window.size(), QSize(800, 600));
            QVERIFY(!window.isMaximized() && !window.isFullScreen());
            QVERIFY(!(window.windowFlags() & Qt::WindowStaysOnTopHint));
        }
    }

    // The same bridge script answers a document on the internal origin and ignores one of any
    // other origin, whose promise stays pending.
    void bridgeAnswersOnlyTheInternalOrigin_data()
    {
        QTest::addColumn<QUrl>("base");
        QTest::addColumn<bool>("answered");
        // Each row runs the test once. The HTML is passed in directly and the URL serves only as
        // its base, so no server has to listen at these addresses.
        QTest::newRow("internal") << QUrl(QStringLiteral("quarnel://app/index.html")) << true;
        QTest::newRow("loopback http") << QUrl(QStringLiteral("http://127.0.0.1:9/")) << false;
        QTest::newRow("other https") << QUrl(QStringLiteral("https://example.invalid/")) << false;
    }
    void bridgeAnswersOnlyTheInternalOrigin()
    {
        QFETCH(QUrl, base);
        QFETCH(bool, answered);
        QWebEngineProfile profile;
        Dispatcher dispatcher(registry);
        QWebEnginePage page(&profile);
        // The origin is supplied as a callback, since the page has no document yet when the host
        // is built.
        HostChannel host(dispatcher, [&page] { return page.url(); });
        QWebChannel channel;
        channel.registerObject(QStringLiteral("quarnelHost"), &host);
        page.setWebChannel(&channel);
        installBridgeScript(page, pageConfiguration(HostSettings{}));
        // The spy must exist before setHtml, or a load signal could be missed.
        QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
        page.setHtml(QStringLiteral("<!doctype html><title>probe</title>"), base);
        QVERIFY(loaded.wait(20000));
        // Confirms the document really carries the origin under test; otherwise the refusal rows
        // could pass for the wrong reason.
        QCOMPARE(page.url(), base);

        QCOMPARE(evaluate(page, QStringLiteral("typeof window.__HOST_INTERNALS__.invoke")).toString(),
                 QStringLiteral("function"));
        QCOMPARE(evaluate(page, QStringLiteral("window.__QUARNEL_CONFIG__.productName")).toString(),
                 QStringLiteral("Quarnel"));
        QSignalSpy refused(&host, &HostChannel::foreignCallRefused);
        // The promise settles later, so its outcome is stored in window.__r for polling. The
        // trailing 1 gives the script a plain result instead of a promise. The ä checks that
        // non-ASCII text survives both directions.
        evaluate(page,
                 QStringLiteral("window.__r = 'pending'; window.__HOST_INTERNALS__.invoke('echo', {text: 'ä'})"
                                ".then(v => window.__r = 'answered:' + v, e => window.__r = 'rejected:' + e); 1"));
        if (answered) {
            QTRY_COMPARE_WITH_TIMEOUT(evaluate(page, QStringLiteral("window.__r")).toString(),
                                      QStringLiteral("answered:ä"), 20000);
            QCOMPARE(refused.size(), 0);
        } else {
            // Waiting for the refusal comes first: window.__r starts as pending, so checking it
            // earlier would prove nothing.
            QTRY_COMPARE_WITH_TIMEOUT(refused.size(), 1, 20000);
            QCOMPARE(evaluate(page, QStringLiteral("window.__r")).toString(), QStringLiteral("pending"));
        }
    }

    // The page cannot replace the bridge or change the configuration.
    void bridgeObjectsAreReadOnly()
    {
        QWebEngineProfile profile;
        QWebEnginePage page(&profile);
        installBridgeScript(page, pageConfiguration(HostSettings{}));
        QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
        page.setHtml(QStringLiteral("<!doctype html><title>probe</title>"), QUrl(QStringLiteral("quarnel://app/")));
        QVERIFY(loaded.wait(20000));
        // Both writes sit in try blocks because assigning to a read-only property throws in strict
        // mode. The four results are joined into one string: same bridge object, unchanged name,
        // frozen configuration, and no global QWebChannel.
        const QString probe = QStringLiteral(
            "(() => { const before = window.__HOST_INTERNALS__; try { window.__HOST_INTERNALS__ = null; } catch (e) {}"
            " try { window.__QUARNEL_CONFIG__.productName = 'x'; } catch (e) {}"
            " return (window.__HOST_INTERNALS__ === before) + ',' + window.__QUARNEL_CONFIG__.productName"
            " + ',' + Object.isFrozen(window.__QUARNEL_CONFIG__) + ',' + (typeof window.QWebChannel); })()");
        QCOMPARE(evaluate(page, probe).toString(), QStringLiteral("true,Quarnel,true,undefined"));
    }
};

int main(int argc, char **argv)
{
    // Qt WebEngine needs custom schemes registered before the application object exists, and the
    // context-sharing attribute must also be set before it is constructed.
    registerInternalScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    WebEngineTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "webengine_test.moc"
