/*
 * Checks strict Base64 in both directions: canonical text decodes and encodes back to itself, and
 * anything else is refused with a message naming the length or the position. Positions count from
 * 0.
 */
#include "core/base64.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

using namespace quarnel;

TEST(Base64, DecodesCanonicalText)
{
    // The rows cover no, one and two padding characters and the two symbols "+" and "/" of the
    // standard alphabet.
    const struct
    {
        const char *text;
        QByteArray bytes;
    } cases[] = {
        {"", QByteArray()},
        {"Zg==", "f"},
        {"Zm8=", "fo"},
        {"Zm9v", "foo"},
        {"aGFsbG8gV2VsdA==", "hallo Welt"},
        {"//79/A==", QByteArray("\xff\xfe\xfd\xfc")},
        {"+/+/", QByteArray("\xfb\xff\xbf")},
    };
    for (const auto &c : cases) {
        QString error;
        const auto decoded = decodeBase64Strict(QString::fromLatin1(c.text), &error);
        ASSERT_TRUE(decoded) << c.text << ": " << error.toStdString();
        EXPECT_EQ(*decoded, c.bytes) << c.text;
        EXPECT_EQ(encodeBase64(c.bytes), QString::fromLatin1(c.text));
    }
}

TEST(Base64, RefusesWhatIsNotCanonical)
{
    // In "Zh==" the "h" stands for 33, binary 100001, but one byte uses only its top two bits; the
    // lower four must be zero, as in "g" (32). The length is checked before the characters: the
    // text with the line break has 8 + 1 + 4 = 13 characters and is refused for that, not for the
    // break.
    const struct
    {
        const char *text;
        const char *message;
    } cases[] = {
        {"Zg", "Ungültige Base64-Daten: die Länge 2 ist kein Vielfaches von 4."},
        {"Zg=", "Ungültige Base64-Daten: die Länge 3 ist kein Vielfaches von 4."},
        {"Zh==", "Ungültige Base64-Daten: das letzte Zeichen an Stelle 1 ist nicht kanonisch."},
        {"Zm9=", "Ungültige Base64-Daten: das letzte Zeichen an Stelle 2 ist nicht kanonisch."},
        {"Zm-v", "Ungültige Base64-Daten: unerlaubtes Zeichen „-“ an Stelle 2."},
        {"Zm_v", "Ungültige Base64-Daten: unerlaubtes Zeichen „_“ an Stelle 2."},
        {"Zm 9", "Ungültige Base64-Daten: unerlaubtes Zeichen „ “ an Stelle 2."},
        {"Zm9vZm9v\nZm9v", "Ungültige Base64-Daten: die Länge 13 ist kein Vielfaches von 4."},
        {"Z=9v", "Ungültige Base64-Daten: Füllzeichen „=“ an Stelle 1."},
        {"Zg==Zm9v", "Ungültige Base64-Daten: Füllzeichen „=“ an Stelle 2."},
        {"====", "Ungültige Base64-Daten: Füllzeichen „=“ an Stelle 0."},
    };
    for (const auto &c : cases) {
        QString error;
        EXPECT_FALSE(decodeBase64Strict(QString::fromUtf8(c.text), &error)) << c.text;
        EXPECT_EQ(error.toStdString(), c.message) << c.text;
    }
}
