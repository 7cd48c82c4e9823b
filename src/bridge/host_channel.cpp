/*
 * Passes calls from the web page to the dispatcher and signals each result back under the caller's
 * id, after checking the calling document's origin.
 */
#include "bridge/host_channel.h"

#include "bridge/dispatcher.h"
#include "core/internal_origin.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QUrl>
#include <QtDebug>

namespace quarnel {

QString encodeForChannel(const QJsonValue &value)
{
    // A JSON document holds only an array or object at the top, so a bare true travels as [true].
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
}

HostChannel::HostChannel(Dispatcher &dispatcher, std::function<QUrl()> callerUrl, QObject *parent)
    : QObject(parent), m_dispatcher(dispatcher), m_callerUrl(std::move(callerUrl))
{
}

void HostChannel::invoke(const QString &id, const QString &name, const QJsonValue &arguments)
{
    const QUrl caller = m_callerUrl();
    if (!isInternalOrigin(caller)) {
        qWarning().noquote() << "[Bridge] call" << name << "from" << caller.toDisplayString() << "refused";
        Q_EMIT foreignCallRefused(name);
        return;
    }
    // A worker's reply may come after the channel is gone; the guarded pointer is then null and
    // the result is dropped.
    QPointer<HostChannel> self(this);
    m_dispatcher.dispatch(name, arguments, [self, id](const Outcome &outcome) {
        if (self)
            Q_EMIT self->settled(id, outcome.ok, encodeForChannel(outcome.value));
    });
}

}  // namespace quarnel
