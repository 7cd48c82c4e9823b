/*
 * Checks the messages openExternalUrl gives when the browser cannot be started, with
 * QUARNEL_BROWSER naming the program to run.
 */
#include "commands/web_requests.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

using namespace quarnel;

// The browser hand-over answers in German whatever the system says; its own text goes to the log.
TEST(OpenExternalUrl, FailuresAreToldInGerman)
{
    struct Case
    {
        const char *browser;
        QString url;
        const char *expected;
    };
    // The first program exists, so just the three million characters, far beyond what Linux
    // accepts as one program argument, can make it fail. The second address is short and its
    // program is missing.
    const std::vector<Case> cases = {
        {"/bin/true", QStringLiteral("https://example.invalid/") + QString(3'000'000, QLatin1Char('a')),
         "Der Link ist zu lang, um ihn im Browser zu öffnen."},
        {"/gibt/es/nicht", QStringLiteral("https://example.invalid/"),
         "Standardbrowser konnte nicht geöffnet werden: das Programm /gibt/es/nicht ließ sich nicht starten"},
    };
    for (const Case &c : cases) {
        qputenv("QUARNEL_BROWSER", c.browser);
        const Outcome outcome = WebRequests::openExternalUrl(c.url);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.value.toString(), QString::fromUtf8(c.expected));
    }
    // The variable belongs to the whole process and would otherwise reach later tests.
    qunsetenv("QUARNEL_BROWSER");
}
