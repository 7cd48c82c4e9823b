/*
 * Checks that checkArguments accepts or refuses a call's arguments and that each refusal has its
 * exact German text. Each table row holds the arguments as JSON text and the expected message;
 * json() turns the text into a value and check() compares the outcome. The command name is always
 * "probe", so it reappears in the messages.
 */
#include "bridge/arguments.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "qt_printers.h"

#include <gtest/gtest.h>

using namespace quarnel;

namespace {

// Wraps the text in an array before parsing and takes the first element, because a JSON document
// has an object or array at its top while the tests also need bare values such as "text".
QJsonValue json(const char *text)
{
    if (QByteArray(text) == "null")
        return QJsonValue::Null;
    // Undefined has no JSON spelling, so the parser could not produce it from this text.
    if (QByteArray(text) == "undefined")
        return QJsonValue::Undefined;
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

struct Case
{
    const char *arguments;
    const char *expected;  // empty when the call must pass
};

void check(const std::vector<ArgumentSpec> &specs, const Case &c)
{
    const auto problem = checkArguments(QStringLiteral("probe"), specs, json(c.arguments), nullptr);
    if (!*c.expected)
        EXPECT_FALSE(problem) << c.arguments << " → " << problem.value_or(QString()).toStdString();
    else
        EXPECT_EQ(problem.value_or(QStringLiteral("(passed)")).toStdString(), c.expected) << c.arguments;
}

}  // namespace

TEST(Arguments, ShareImageRangesAndTypes)
{
    // The specs also fix which problem is told first: with no arguments at all, the message names
    // "data", the first entry.
    const std::vector<ArgumentSpec> specs = {{QStringLiteral("data"), ArgumentType::Text},
                                             {QStringLiteral("maxEdge"), ArgumentType::UnsignedInt32},
                                             {QStringLiteral("quality"), ArgumentType::UnsignedInt8}};
    const char *badQuality =
        "Ungültiges Argument „quality“ für den Befehl „probe“: erwartet wird eine ganze Zahl von 0 bis 255.";
    const char *badEdge =
        "Ungültiges Argument „maxEdge“ für den Befehl „probe“: erwartet wird eine ganze Zahl von 0 bis 4294967295.";
    // The numbers sit on both sides of the limits: 255 passes and 256 fails for 8 bits, 4294967295
    // passes and 4294967296 fails for 32 bits. A fraction, a number in quotes and null count as a
    // wrong type, not as a missing argument.
    const Case cases[] = {
        {R"({"data":"","maxEdge":1280,"quality":75})", ""},
        {R"({"data":"","maxEdge":0,"quality":255})", ""},  // range is the command's business
        {R"({"data":"","maxEdge":4294967295,"quality":0})", ""},
        {R"({"data":"","maxEdge":1280,"quality":256})", badQuality},
        {R"({"data":"","maxEdge":1280,"quality":-1})", badQuality},
        {R"({"data":"","maxEdge":1280,"quality":7.5})", badQuality},
        {R"({"data":"","maxEdge":1280,"quality":"75"})", badQuality},
        {R"({"data":"","maxEdge":4294967296,"quality":75})", badEdge},
        {R"({"data":"","maxEdge":-5,"quality":75})", badEdge},
        {R"({"data":"","maxEdge":null,"quality":75})", badEdge},
        {R"({"data":5,"maxEdge":1,"quality":75})",
         "Ungültiges Argument „data“ für den Befehl „probe“: erwartet wird ein Text."},
        {R"({"maxEdge":1,"quality":75})", "Fehlendes Argument „data“ für den Befehl „probe“."},
        {"null", "Fehlendes Argument „data“ für den Befehl „probe“."},
        {"undefined", "Fehlendes Argument „data“ für den Befehl „probe“."},
        {R"("text")", "Ungültige Argumente für den Befehl „probe“: erwartet wird ein Objekt."},
        {R"([1,2])", "Ungültige Argumente für den Befehl „probe“: erwartet wird ein Objekt."},
    };
    for (const Case &c : cases)
        check(specs, c);
}

TEST(Arguments, TextOrNullAndBoolean)
{
    const std::vector<ArgumentSpec> specs = {{QStringLiteral("clientId"), ArgumentType::TextOrNull},
                                             {QStringLiteral("recursive"), ArgumentType::Boolean}};
    // A TextOrNull argument may be left out entirely, while a missing Boolean is an error. The
    // number 1 is not taken for true.
    const Case cases[] = {
        {R"({"clientId":null,"recursive":true})", ""},
        {R"({"clientId":"abc","recursive":false})", ""},
        {R"({"recursive":false})", ""},
        {R"({"clientId":7,"recursive":false})",
         "Ungültiges Argument „clientId“ für den Befehl „probe“: erwartet wird ein Text oder null."},
        {R"({"clientId":null,"recursive":1})",
         "Ungültiges Argument „recursive“ für den Befehl „probe“: erwartet wird true oder false."},
        {R"({"clientId":null})", "Fehlendes Argument „recursive“ für den Befehl „probe“."},
    };
    for (const Case &c : cases)
        check(specs, c);
}

TEST(Arguments, CommandsWithoutArgumentsTakeAnyObjectOrNone)
{
    // With no specs, null and undefined count as an empty argument list, and a name nobody asked
    // for, such as "extra", is ignored.
    for (const char *raw : {"null", "undefined", "{}", R"({"extra":1})"})
        EXPECT_FALSE(checkArguments(QStringLiteral("probe"), {}, json(raw), nullptr)) << raw;
}
