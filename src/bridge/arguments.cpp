/*
 * Checks the JSON arguments of a call against the command's declared list and words a German
 * message for the first mismatch. For each declared name present, fits tests the JSON type and
 * range, and expectation supplies the end of the message when it fails. A passing object is handed
 * on whole, so undeclared names stay in it.
 */
#include "bridge/arguments.h"

#include <QJsonValue>

#include <cmath>

namespace quarnel {

namespace {

bool isIntegerInRange(const QJsonValue &value, double max)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // JSON numbers arrive as doubles, so wholeness is tested against floor: with max 255, 3.0 and
    // 255 pass while 3.5, -1 and 256 fail.
    return std::isfinite(number) && number == std::floor(number) && number >= 0 && number <= max;
}

bool fits(ArgumentType type, const QJsonValue &value)
{
    switch (type) {
    case ArgumentType::Text:
        return value.isString();
    case ArgumentType::TextOrNull:
        return value.isString() || value.isNull();
    case ArgumentType::Boolean:
        return value.isBool();
    case ArgumentType::UnsignedInt32:
        return isIntegerInRange(value, 4294967295.0);
    case ArgumentType::UnsignedInt8:
        return isIntegerInRange(value, 255.0);
    }
    return false;
}

QString expectation(ArgumentType type)
{
    switch (type) {
    case ArgumentType::Text:
        return QStringLiteral("erwartet wird ein Text");
    case ArgumentType::TextOrNull:
        return QStringLiteral("erwartet wird ein Text oder null");
    case ArgumentType::Boolean:
        return QStringLiteral("erwartet wird true oder false");
    case ArgumentType::UnsignedInt32:
        return QStringLiteral("erwartet wird eine ganze Zahl von 0 bis 4294967295");
    case ArgumentType::UnsignedInt8:
        return QStringLiteral("erwartet wird eine ganze Zahl von 0 bis 255");
    }
    return {};
}

}  // namespace

std::optional<QString> Arguments::textOrNull(const QString &name) const
{
    const QJsonValue value = m_values.value(name);
    if (value.isString())
        return value.toString();
    // Null and a left-out name both end here, which keeps them apart from an empty text.
    return std::nullopt;
}

std::optional<QString> checkArguments(const QString &command, const std::vector<ArgumentSpec> &specs,
                                      const QJsonValue &raw, QJsonObject *checked)
{
    // A call without an argument object is fine for commands that take none.
    if (!raw.isObject() && !raw.isNull() && !raw.isUndefined())
        return QStringLiteral("Ungültige Argumente für den Befehl „%1“: erwartet wird ein Objekt.").arg(command);
    // Null and undefined become an empty object, so a command with required arguments reports the
    // first of them as missing.
    const QJsonObject object = raw.toObject();
    for (const ArgumentSpec &spec : specs) {
        if (!object.contains(spec.name)) {
            // Text-or-null arguments may be left out entirely; they then count as null.
            if (spec.type == ArgumentType::TextOrNull)
                continue;
            // The multi-argument arg() fills all placeholders in one pass, so a "%2" inside an
            // inserted name is not replaced again.
            return QStringLiteral("Fehlendes Argument „%1“ für den Befehl „%2“.").arg(spec.name, command);
        }
        const QJsonValue value = object.value(spec.name);
        if (!fits(spec.type, value))
            return QStringLiteral("Ungültiges Argument „%1“ für den Befehl „%2“: %3.")
                .arg(spec.name, command, expectation(spec.type));
    }
    if (checked)
        *checked = object;
    return std::nullopt;
}

}  // namespace quarnel
