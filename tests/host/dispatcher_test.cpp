/*
 * Checks how commands travel from a call to its reply. The fixture registers small commands, some
 * run on the calling thread and some on workers, and Log records each reply with the thread it
 * arrived on. Worker replies come through the event loop, so those tests spin it with spinUntil,
 * while main commands have answered when dispatch returns. The last test puts a HostChannel in
 * front and checks that it decides by the calling page's URL.
 */
#include "bridge/dispatcher.h"
#include "bridge/host_channel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>

#include "qt_printers.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace quarnel;

namespace {

// Processes events until the condition holds; a generous bound keeps a broken test from hanging.
template <typename Condition>
bool spinUntil(Condition condition)
{
    // Sleeping instead would not do: worker replies are delivered by this thread's event loop and
    // need it to run. The bound is 20 seconds.
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The condition is asked once more, so the result tells success from a timeout.
    return condition();
}

// Both lists grow together, one entry for each reply. The callbacks from reply() keep a pointer to
// this object, so it must outlive any call still running.
struct Log
{
    QStringList entries;
    QList<QThread *> threads;
    auto reply(const QString &tag)
    {
        return [this, tag](const Outcome &o) {
            // Builds texts such as "a:ok:hallo" or "b:fail:Geht nicht.", so one list comparison
            // covers order, outcome and value.
            entries << tag + (o.ok ? QStringLiteral(":ok:") : QStringLiteral(":fail:"))
                           + o.value.toVariant().toString();
            threads << QThread::currentThread();
        };
    }
};

}  // namespace

// The members are shared with the command lambdas, which capture the fixture itself. Commands must
// therefore be finished before it is destroyed, and TearDown sees to the order.
class DispatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The commands are registered before the dispatcher is built from the registry.
        registry.add({QStringLiteral("echo"),
                      {{QStringLiteral("text"), ArgumentType::Text}},
                      RunsOn::Main,
                      [](const Arguments &a) { return Outcome::success(a.text(QStringLiteral("text"))); }});
        registry.add({QStringLiteral("fail"), {}, RunsOn::Main, [](const Arguments &) {
                          return Outcome::failure(QStringLiteral("Geht nicht."));
                      }});
        registry.add({QStringLiteral("throws"), {}, RunsOn::Worker, [](const Arguments &) -> Outcome {
                          throw std::runtime_error("boom");
                      }});
        // Waits until the test releases its gate, so the order of finishing is the test's choice.
        registry.add({QStringLiteral("gated"),
                      {{QStringLiteral("gate"), ArgumentType::UnsignedInt8}},
                      RunsOn::Worker,
                      [this](const Arguments &a) {
                          // The argument type would allow 0 to 255, but there are three gates, so
                          // tests must pass 0, 1 or 2.
                          gates[a.integer(QStringLiteral("gate"))].acquire();
                          return Outcome::success(QStringLiteral("gate %1").arg(a.integer(QStringLiteral("gate"))));
                      }});
        dispatcher = std::make_unique<Dispatcher>(registry);
    }
    void TearDown() override
    {
        // A test that stops early can leave a worker waiting at a gate. Releasing all gates first
        // lets it finish before the dispatcher goes.
        for (QSemaphore &gate : gates)
            gate.release(10);
        // Without this the log, declared last, would be destroyed before the dispatcher, and a
        // late reply would write into it.
        dispatcher.reset();
    }

    CommandRegistry registry;
    // Semaphores start with nothing available, so a gated command blocks until its gate is
    // released.
    QSemaphore gates[3];
    std::unique_ptr<Dispatcher> dispatcher;
    Log log;
};

TEST_F(DispatcherTest, MainCommandsAnswerBeforeDispatchReturns)
{
    dispatcher->dispatch(QStringLiteral("echo"), QJsonObject{{QStringLiteral("text"), QStringLiteral("hallo")}},
                         log.reply(QStringLiteral("a")));
    dispatcher->dispatch(QStringLiteral("fail"), QJsonValue::Null, log.reply(QStringLiteral("b")));
    dispatcher->dispatch(QStringLiteral("gibtsnicht"), QJsonObject{}, log.reply(QStringLiteral("c")));
    dispatcher->dispatch(QStringLiteral("echo"), QJsonObject{}, log.reply(QStringLiteral("d")));
    // No event has been processed up to here, so all four answers came directly from dispatch,
    // including those for an unknown command and a missing argument.
    EXPECT_EQ(log.entries, (QStringList{QStringLiteral("a:ok:hallo"), QStringLiteral("b:fail:Geht nicht."),
                                        QStringLiteral("c:fail:Unbekannter Befehl „gibtsnicht“."),
                                        QStringLiteral("d:fail:Fehlendes Argument „text“ für den Befehl „echo“.")}));
}

TEST_F(DispatcherTest, ResultsComeBackInTheOrderCommandsFinish)
{
    dispatcher->dispatch(QStringLiteral("gated"), QJsonObject{{QStringLiteral("gate"), 0}},
                         log.reply(QStringLiteral("w0")));
    dispatcher->dispatch(QStringLiteral("gated"), QJsonObject{{QStringLiteral("gate"), 1}},
                         log.reply(QStringLiteral("w1")));
    // A main command called after both workers overtakes them.
    dispatcher->dispatch(QStringLiteral("echo"), QJsonObject{{QStringLiteral("text"), QStringLiteral("m")}},
                         log.reply(QStringLiteral("main")));
    // Gate 1 opens while the first command still waits at gate 0, so this passes only if two
    // workers can run at once.
    gates[1].release();
    // The main command's reply is already in the log, so the second entry is the one from gate 1.
    // Waiting for it before opening gate 0 fixes the order.
    ASSERT_TRUE(spinUntil([&] { return log.entries.size() == 2; }));
    gates[0].release();
    ASSERT_TRUE(spinUntil([&] { return log.entries.size() == 3; }));
    EXPECT_EQ(log.entries, (QStringList{QStringLiteral("main:ok:m"), QStringLiteral("w1:ok:gate 1"),
                                        QStringLiteral("w0:ok:gate 0")}));
    for (QThread *thread : log.threads)
        EXPECT_EQ(thread, QThread::currentThread()) << "replies must arrive on the dispatcher's thread";
}

TEST_F(DispatcherTest, AnExceptionBecomesTheCallsMessage)
{
    dispatcher->dispatch(QStringLiteral("throws"), QJsonValue::Null, log.reply(QStringLiteral("x")));
    ASSERT_TRUE(spinUntil([&] { return !log.entries.isEmpty(); }));
    // The exception is thrown on a worker but ends as an ordinary failure that holds the command's
    // name and the text from what().
    EXPECT_EQ(log.entries.first(), QStringLiteral("x:fail:Interner Fehler im Befehl „throws“: boom"));
}

TEST_F(DispatcherTest, HostChannelAnswersOnlyTheInternalOrigin)
{
    QUrl caller(QStringLiteral("quarnel://app/index.html"));
    // The channel gets a function, not a fixed URL, so changing caller below changes who appears
    // to be calling.
    HostChannel channel(*dispatcher, [&caller] { return caller; });
    QSignalSpy settled(&channel, &HostChannel::settled);
    QSignalSpy refused(&channel, &HostChannel::foreignCallRefused);

    channel.invoke(QStringLiteral("doc:1"), QStringLiteral("echo"),
                   QJsonObject{{QStringLiteral("text"), QStringLiteral("ä\"<")}});
    // "echo" runs on the main thread, so the answer is there as soon as invoke returns.
    ASSERT_EQ(settled.size(), 1);
    EXPECT_EQ(settled.at(0).at(0).toString(), QStringLiteral("doc:1"));
    EXPECT_TRUE(settled.at(0).at(1).toBool());
    // The value travels as JSON text inside a one-element array, which lets a bare string form a
    // complete document. The quote is escaped; "ä" and "<" stay as they are.
    EXPECT_EQ(settled.at(0).at(2).toString(), QStringLiteral(R"(["ä\"<"])"));

    // The third address shares the scheme but not the host, so the scheme alone is not enough.
    for (const char *foreign : {"https://example.org/", "http://127.0.0.1:8080/", "quarnel://evil/", "about:blank"}) {
        caller = QUrl(QString::fromLatin1(foreign));
        channel.invoke(QStringLiteral("doc:2"), QStringLiteral("echo"),
                       QJsonObject{{QStringLiteral("text"), QStringLiteral("x")}});
    }
    // One refusal for each of the four addresses. The settled count stays at the 1 from the first
    // call, and since "echo" answers at once, no late reply can be missed.
    EXPECT_EQ(refused.size(), 4);
    EXPECT_EQ(settled.size(), 1) << "a foreign document must get no answer at all";
}
