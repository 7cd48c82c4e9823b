#pragma once

#include "bridge/command.h"
#include "core/host_settings.h"

#include <optional>

namespace quarnel {

namespace oauth {
struct TokenReply;
}

// Google sign-in for Drive: the browser shows the consent page, a loopback listener receives
// the redirect, and the host exchanges the code. Only the refresh token is kept, protected, in
// google-drive-oauth.json of the per-user data folder.
class GoogleSignIn
{
public:
    GoogleSignIn(HostSettings settings, QString dataFolder, int timeoutSeconds = 180);

    Outcome config() const;
    Outcome login(const std::optional<QString> &clientId, const QString &language, bool picker) const;
    Outcome restore(const std::optional<QString> &clientId) const;
    Outcome logout() const;

private:
    struct Client
    {
        QString id;
        QString secret;
    };
    std::optional<Client> effectiveClient(const std::optional<QString> &pageClientId, QString *error) const;
    // Runs a token request; secrets of the call are removed from any error text.
    std::optional<oauth::TokenReply> requestToken(const QList<QPair<QString, QString>> &form, QString *error) const;
    // The stored refresh token (unprotected) for this client id, or the message why there is none.
    std::optional<QString> storedRefreshToken(const QString &clientId, QString *error) const;
    QString signInFile() const;

    HostSettings m_settings;
    QString m_dataFolder;
    int m_timeoutSeconds;
};

}  // namespace quarnel
