#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace quarnel {

enum class ArgumentType {
    Text,
    TextOrNull,
    Boolean,
    UnsignedInt32,  // an integer from 0 to 4,294,967,295
    UnsignedInt8,   // an integer from 0 to 255
};

struct ArgumentSpec
{
    QString name;
    ArgumentType type;
};

// The checked arguments of one call. Getters are only used for names the command declared,
// so they never see a missing or mistyped value.
class Arguments
{
public:
    explicit Arguments(QJsonObject values) : m_values(std::move(values)) {}

    QString text(const QString &name) const { return m_values.value(name).toString(); }
    std::optional<QString> textOrNull(const QString &name) const;
    bool boolean(const QString &name) const { return m_values.value(name).toBool(); }
    qint64 integer(const QString &name) const { return qint64(m_values.value(name).toDouble()); }

private:
    QJsonObject m_values;
};

// Checks the raw argument value of a call against the declared list. Returns the message for
// the first missing or mistyped argument, or nothing when all fit.
std::optional<QString> checkArguments(const QString &command, const std::vector<ArgumentSpec> &specs,
                                      const QJsonValue &raw, QJsonObject *checked);

}  // namespace quarnel
