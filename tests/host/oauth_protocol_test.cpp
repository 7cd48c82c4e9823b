/*
 * Checks the parts of the Google sign-in that work on plain values, without any network. They
 * follow the course of a sign-in: PKCE values and the authorization URL, the request line and
 * parameters of the browser's callback, the token reply, and finally the stored sign-in. Parsers
 * return an optional and some also fill an error text; since those German texts reach the caller
 * as they are, most are compared word for word.
 */
#include "net/http_fetch.h"
#include "net/oauth_protocol.h"

#include <QRegularExpression>
#include <QSet>

#include "qt_printers.h"

#include <gtest/gtest.h>

using namespace quarnel;
using namespace quarnel::oauth;

// The challenge is the SHA-256 of the verifier in URL-safe Base64 without padding, so 32 bytes
// become 43 characters.
TEST(OAuthProtocol, PkceValues)
{
    // The example of RFC 7636, appendix B.
    EXPECT_EQ(codeChallenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    QSet<QString> seen;
    for (int i = 0; i < 20; ++i) {
        const QString verifier = randomAlphanumeric(96);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{96}$")).match(verifier).hasMatch())
            << verifier.toStdString();
        // A repeated verifier would not enlarge the set, so a final size of 20 means that no two
        // were equal.
        seen.insert(verifier);
    }
    EXPECT_EQ(seen.size(), 20);
    EXPECT_EQ(randomAlphanumeric(40).size(), 40);
}

TEST(OAuthProtocol, AuthorizationUrlKeepsTheParameterOrder)
{
    AuthorizationRequest request{QUrl(QStringLiteral("https://accounts.example/o/oauth2/v2/auth")),
                                 QStringLiteral("id 1.apps"),
                                 QStringLiteral("http://127.0.0.1:4711"),
                                 QStringLiteral("CH-_x"),
                                 QStringLiteral("STATE"),
                                 false};
    // Values are form-encoded: the blank in "id 1.apps" becomes a plus sign, and the colon and
    // slashes of the redirect address become %3A and %2F, while the - and _ of the challenge stay
    // as they are. Comparing the whole string also pins the order.
    const QString base = QStringLiteral(
        "https://accounts.example/o/oauth2/v2/auth?client_id=id+1.apps&redirect_uri=http%3A%2F%2F127.0.0.1%3A4711"
        "&response_type=code&scope=https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fdrive.file&code_challenge=CH-_x"
        "&code_challenge_method=S256&state=STATE&access_type=offline&prompt=consent");
    // Without FullyEncoded, toString may show some percent sequences decoded and the comparison
    // would no longer see what is sent.
    EXPECT_EQ(authorizationUrl(request).toString(QUrl::FullyEncoded), base);
    // The picker only appends parameters, so the plain URL stays an exact prefix.
    request.picker = true;
    EXPECT_EQ(authorizationUrl(request).toString(QUrl::FullyEncoded),
              base
                  + QStringLiteral("&trigger_onepick=true&allow_multiple=false&allow_folder_selection=false"
                                   "&mimetypes=application%2Fvnd.google-apps.spreadsheet"));
}

TEST(OAuthProtocol, CallbackRequestLine)
{
    // The target is the second word of the first line, which may end in CRLF, in a bare LF or not
    // at all, and the HTTP version may be missing. A line with only a method lacks the path, while
    // an empty line is no valid answer. Bytes that are not UTF-8 turn into U+FFFD instead of
    // failing.
    const struct
    {
        QByteArray request;
        const char *target;
        const char *error;
    } cases[] = {
        {"GET /?code=a&state=b HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "/?code=a&state=b", ""},
        {"GET /?x=1 HTTP/1.1\nHost: y\n\n", "/?x=1", ""},
        {"GET\r\n\r\n", "", "OAuth-Callback ohne Pfad."},
        {"\r\n\r\n", "", "Ungültige OAuth-Antwort."},
        {"", "", "Ungültige OAuth-Antwort."},
        {"GET /ok", "/ok", ""},
        {QByteArray("GET /\xff HTTP/1.1\r\n"), "/\uFFFD", ""},
    };
    for (const auto &c : cases) {
        const CallbackTarget parsed = callbackTarget(c.request);
        EXPECT_EQ(parsed.target, QString::fromUtf8(c.target)) << c.request.toStdString();
        EXPECT_EQ(parsed.error, QString::fromUtf8(c.error)) << c.request.toStdString();
    }
}

TEST(OAuthProtocol, CallbackParametersTakeTheLastOccurrence)
{
    QString error;
    // Of the two code values the later one wins and is decoded from 4%2F0Ab%2Bc to 4/0Ab+c. A
    // literal plus means a blank, so s+t becomes "s t", and the unknown parameter is ignored.
    const auto p = callbackParameters(
        4711, QStringLiteral("/?code=first&code=4%2F0Ab%2Bc&state=s+t&error=&picked_file_ids=a%2Cb,&other=1"), &error);
    ASSERT_TRUE(p) << error.toStdString();
    EXPECT_EQ(p->code, QStringLiteral("4/0Ab+c"));
    EXPECT_EQ(p->state, QStringLiteral("s t"));
    // The parameter is present but empty. An unset optional would not equal QString(), so this
    // differs from the absent error checked below.
    EXPECT_EQ(p->error, QString());
    EXPECT_EQ(p->pickedFileIds, QStringLiteral("a,b,"));
    // A callback without a query still parses; it just leaves the four fields unset. Judging that
    // is left to callbackProblem.
    const auto none = callbackParameters(4711, QStringLiteral("/"), &error);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->code || none->state || none->error || none->pickedFileIds);
}

TEST(OAuthProtocol, CallbackEvaluationOrder)
{
    // A nullptr leaves the field unset, which is not the same as an empty parameter.
    auto params = [](const char *code, const char *state, const char *error) {
        CallbackParameters p;
        if (code)
            p.code = QString::fromLatin1(code);
        if (state)
            p.state = QString::fromLatin1(state);
        if (error)
            p.error = QString::fromLatin1(error);
        return p;
    };
    // The order is error, then state, then code. Row three has a wrong state as well, yet reports
    // access_denied; a missing state is treated like a wrong one; and a missing code is reported
    // only once the state matches.
    const struct
    {
        CallbackParameters parameters;
        const char *problem;
    } cases[] = {
        {params("c", "S", nullptr), ""},
        {params(nullptr, nullptr, "access_denied"), "Google-Anmeldung abgebrochen: access_denied"},
        {params("c", "X", "access_denied"), "Google-Anmeldung abgebrochen: access_denied"},
        {params("c", "T", nullptr), "OAuth-State stimmt nicht überein."},
        {params("c", nullptr, nullptr), "OAuth-State stimmt nicht überein."},
        {params(nullptr, "S", nullptr), "Google hat keinen Autorisierungscode geliefert."},
    };
    // No problem comes back as an empty optional, which value_or turns into the empty text of the
    // first row.
    for (const auto &c : cases)
        EXPECT_EQ(callbackProblem(c.parameters, QStringLiteral("S")).value_or(QString()).toStdString(), c.problem);
}

TEST(OAuthProtocol, PickerAndLanguage)
{
    // Entries are split at commas and trimmed, and blank ones do not count: " abc , ," holds one
    // file, "a,b" two and "," none.
    const std::pair<const char *, bool> picks[] = {{"abc", true},  {"abc,", true}, {" abc , ,", true},
                                                   {"a,b", false}, {"", false},    {",", false}};
    for (const auto &[ids, one] : picks)
        EXPECT_EQ(exactlyOnePickedFile(QString::fromLatin1(ids)), one) << ids;
    // Only the bare code en counts, after trimming and ignoring case. A regional form such as
    // en-US does not.
    const std::pair<const char *, bool> languages[] = {{"en", true}, {"EN", true},      {"  en ", true},
                                                       {"eN", true}, {"en-US", false},  {"de", false},
                                                       {"", false},  {"english", false}};
    for (const auto &[language, english] : languages)
        EXPECT_EQ(prefersEnglish(QString::fromLatin1(language)), english) << language;

    // The first argument tells whether the sign-in succeeded, the second selects English. The two
    // calls cover German success and English failure.
    const QByteArray answer = callbackAnswer(true, false);
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(answer.contains("Content-Type: text/html; charset=utf-8\r\n"));
    EXPECT_TRUE(answer.contains("Connection: close\r\n"));
    EXPECT_TRUE(answer.contains("<title>Quarnel</title>"));
    EXPECT_TRUE(answer.contains("<h2>Quarnel</h2>"));
    EXPECT_TRUE(
        answer.contains("Quarnel wurde mit Google Drive verbunden. Dieses Browserfenster kann geschlossen werden."));
    EXPECT_TRUE(
        callbackAnswer(false, true).contains("Google Drive sign-in could not be completed. Please return to Quarnel."));
}

TEST(OAuthProtocol, TokenReplies)
{
    // Any of the tested 2xx codes is read as a reply, while 400 and 503 put the body into the
    // error unchanged. A missing expires_in becomes 3600, but an explicit 0 is kept, and the
    // refresh token may be absent. Unlike in the callback parameters, a repeated field is an error
    // here, and a number given as text or below zero is refused.
    const struct
    {
        int status;
        const char *body;
        const char *error;  // empty: accepted
        const char *access;
        qint64 expires;
        const char *refresh;
    } cases[] = {
        {200, R"({"access_token":"at","expires_in":3599,"refresh_token":"rt","token_type":"Bearer"})", "", "at", 3599,
         "rt"},
        {200, R"({"access_token":"at"})", "", "at", 3600, nullptr},
        {201, R"({"expires_in":0,"access_token":"at","scope":"x"})", "", "at", 0, nullptr},
        {400, R"({"error":"invalid_grant"})", R"(Google OAuth Token-Fehler 400: {"error":"invalid_grant"})", "", 0,
         nullptr},
        {503, "", "Google OAuth Token-Fehler 503: ", "", 0, nullptr},
        {200, R"({"access_token":"a","access_token":"b"})",
         "Ungültige Google Token-Antwort: das Feld „access_token“ kommt mehrfach vor", "", 0, nullptr},
        {200, R"({"refresh_token":"r"})", "Ungültige Google Token-Antwort: das Feld „access_token“ fehlt", "", 0,
         nullptr},
        {200, R"({"access_token":5})", "Ungültige Google Token-Antwort: das Feld „access_token“ ist kein Text", "", 0,
         nullptr},
        {200, R"({"access_token":"a","expires_in":-1})",
         "Ungültige Google Token-Antwort: das Feld „expires_in“ ist keine nicht negative ganze Zahl", "", 0, nullptr},
        {200, R"({"access_token":"a","expires_in":"3600"})",
         "Ungültige Google Token-Antwort: das Feld „expires_in“ ist keine nicht negative ganze Zahl", "", 0, nullptr},
        {200, R"(["access_token"])", "Ungültige Google Token-Antwort: ein JSON-Objekt wurde erwartet", "", 0, nullptr},
    };
    for (const auto &c : cases) {
        QString error;
        const auto reply = parseTokenReply(c.status, QByteArray(c.body), &error);
        if (!*c.error) {
            // ASSERT, because the lines below dereference reply.
            ASSERT_TRUE(reply) << c.body << ": " << error.toStdString();
            EXPECT_EQ(reply->accessToken, QString::fromLatin1(c.access));
            EXPECT_EQ(reply->expiresIn, c.expires) << c.body;
            EXPECT_EQ(reply->refreshToken.has_value(), c.refresh != nullptr);
            if (c.refresh)
                EXPECT_EQ(*reply->refreshToken, QString::fromLatin1(c.refresh));
        } else {
            EXPECT_FALSE(reply) << c.body;
            EXPECT_EQ(error.toStdString(), c.error);
        }
    }
    QString error;
    EXPECT_FALSE(parseTokenReply(200, "{nope", &error));
    // For broken JSON only the start of the message is fixed.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Ungültige Google Token-Antwort: "))) << error.toStdString();
}

TEST(OAuthProtocol, StoredSignInFile)
{
    const QByteArray written = serializeStoredSignIn({QStringLiteral("id.apps"), QStringLiteral("UVNLMQ==\"/")});
    // The exact bytes matter here: two blanks of indentation, clientId first and no line break at
    // the end. The quote in the token is escaped, the slash is not.
    EXPECT_EQ(written, QByteArray("{\n  \"clientId\": \"id.apps\",\n  \"refreshToken\": \"UVNLMQ==\\\"/\"\n}"));
    const auto read = parseStoredSignIn(written);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->refreshToken, QStringLiteral("UVNLMQ==\"/"));

    // Reading does not depend on the order of the fields and ignores extra ones.
    const auto reordered = parseStoredSignIn(R"({"refreshToken":"r","extra":1,"clientId":"c"})");
    ASSERT_TRUE(reordered);
    EXPECT_EQ(reordered->clientId, QStringLiteral("c"));
    // A missing or non-text field, a JSON array, text that is no JSON and an empty file all give
    // no sign-in, so the caller cannot tell them apart.
    for (const char *outdated : {R"({"clientId":"c"})", R"({"clientId":"c","refreshToken":7})", "[]", "kein json", ""})
        EXPECT_FALSE(parseStoredSignIn(outdated)) << outdated;
}

TEST(OAuthProtocol, SecretsAreRemovedFromOutsideTexts)
{
    // The empty entry in the list has to be skipped, because replacing an empty string would
    // insert the marker between the characters.
    EXPECT_EQ(redactSecrets(QStringLiteral("invalid_client: GOCSPX-abc for 1//refresh"),
                            {QStringLiteral("GOCSPX-abc"), QStringLiteral("1//refresh"), QString()}),
              QStringLiteral("invalid_client: [entfernt] for [entfernt]"));
}
