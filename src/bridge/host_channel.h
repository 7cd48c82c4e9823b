#pragma once

#include <QJsonValue>
#include <QObject>
#include <QString>

#include <functional>

namespace quarnel {

class Dispatcher;

// The object the page reaches through the web channel. The injected bridge script turns
// invoke/settled into a promise per call; ids are chosen by the page and echoed back.
// JSON text of [value], as the bridge script expects it.
QString encodeForChannel(const QJsonValue &value);

class HostChannel : public QObject
{
    Q_OBJECT
public:
    // callerUrl tells which document currently holds the channel; only the internal origin
    // gets answers.
    HostChannel(Dispatcher &dispatcher, std::function<QUrl()> callerUrl, QObject *parent = nullptr);

    Q_INVOKABLE void invoke(const QString &id, const QString &name, const QJsonValue &arguments);

Q_SIGNALS:
    // The value travels as JSON text of a one-element array: the channel does not carry a
    // QJsonValue signal argument intact.
    void settled(const QString &id, bool ok, const QString &valueJson);
    // A call from a document of another origin, dropped unanswered.
    void foreignCallRefused(const QString &name);

private:
    Dispatcher &m_dispatcher;
    std::function<QUrl()> m_callerUrl;
};

}  // namespace quarnel
