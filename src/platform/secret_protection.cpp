/*
 * Encrypts small secrets under a key tied to the user, with one implementation per platform behind
 * the same two functions. On Windows the system's data protection call handles key and format.
 * Elsewhere userKey keeps a random key in the Secret Service, and AES-256-GCM seals each value
 * with it. There protectForUser creates a missing key, while unprotectForUser just looks it up.
 * The two formats are not interchangeable.
 */
#include "platform/secret_protection.h"

#ifdef Q_OS_WIN

#include <windows.h>
#include <dpapi.h>

namespace quarnel::platform {

std::optional<QByteArray> protectForUser(const QByteArray &plain, QString *why)
{
    // DATA_BLOB has no const variant, hence the cast; the call reads the input without changing
    // it.
    DATA_BLOB in{DWORD(plain.size()), reinterpret_cast<BYTE *>(const_cast<char *>(plain.constData()))};
    DATA_BLOB out{};
    // With the user interface forbidden, the call fails instead of showing a prompt.
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
        if (why)
            *why = QStringLiteral("Windows-Datenschutz nicht verfügbar (Fehler %1)").arg(GetLastError());
        return std::nullopt;
    }
    QByteArray sealed(reinterpret_cast<const char *>(out.pbData), int(out.cbData));
    // The system allocated the output, so it is released here once its bytes have been copied.
    LocalFree(out.pbData);
    return sealed;
}

std::optional<QByteArray> unprotectForUser(const QByteArray &protectedBytes)
{
    DATA_BLOB in{DWORD(protectedBytes.size()),
                 reinterpret_cast<BYTE *>(const_cast<char *>(protectedBytes.constData()))};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    QByteArray plain(reinterpret_cast<const char *>(out.pbData), int(out.cbData));
    LocalFree(out.pbData);
    return plain;
}

}  // namespace quarnel::platform

#else

#include <QRandomGenerator>

#include <libsecret/secret.h>
#include <openssl/evp.h>

#include <memory>

namespace quarnel::platform {

namespace {

// A sealed value is mark, nonce, ciphertext and tag in that order. The fixed parts take 4 + 12 +
// 16 = 32 bytes, so 100 bytes of text give 132.
constexpr char kMagic[] = "QSK1";
constexpr int kMagicSize = 4;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
constexpr int kKeySize = 32;

const SecretSchema *keySchema()
{
    // The schema name and the purpose attribute are what the lookup matches. Changing either would
    // hide the stored key and make existing sealed values unreadable.
    static const SecretSchema schema = {
        "com.morvellsoft.quarnel.windows.TokenKey",
        SECRET_SCHEMA_NONE,
        {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &schema;
}

constexpr char kPurpose[] = "google-refresh-token";

// The user's key from the Secret Service; made and stored there on first use when create is set.
std::optional<QByteArray> userKey(bool create, QString *why)
{
    GError *error = nullptr;
    gchar *stored = secret_password_lookup_sync(keySchema(), nullptr, &error, "purpose", kPurpose, nullptr);
    if (error) {
        if (why)
            *why = QString::fromUtf8(error->message);
        g_error_free(error);
        return std::nullopt;
    }
    if (stored) {
        const QByteArray key = QByteArray::fromBase64(QByteArray(stored));
        secret_password_free(stored);
        // A stored key of another length counts as missing; with create set, the store call below
        // replaces it because the attributes are the same.
        if (key.size() == kKeySize)
            return key;
    }
    // Reading must not make a key, since a new one could not open anything sealed earlier. The
    // reason text stays untouched here.
    if (!create)
        return std::nullopt;
    QByteArray key(kKeySize, Qt::Uninitialized);
    // The generator fills whole 32-bit words, so the buffer size must be a multiple of four: 8
    // words for the key, 3 for the nonce below.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(key.data()),
                                         reinterpret_cast<quint32 *>(key.data() + key.size()));
    // The password call takes zero-terminated text, and raw key bytes may contain zeros.
    const QByteArray encoded = key.toBase64();
    const gboolean saved =
        secret_password_store_sync(keySchema(), SECRET_COLLECTION_DEFAULT, "Quarnel: Schlüssel der Google-Anmeldung",
                                   encoded.constData(), nullptr, &error, "purpose", kPurpose, nullptr);
    // The key is handed out only after it was stored; otherwise data could be sealed with a key
    // that is lost afterwards.
    if (!saved || error) {
        if (why)
            *why =
                error ? QString::fromUtf8(error->message) : QStringLiteral("Schlüssel konnte nicht gespeichert werden");
        if (error)
            g_error_free(error);
        return std::nullopt;
    }
    return key;
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

}  // namespace

std::optional<QByteArray> protectForUser(const QByteArray &plain, QString *why)
{
    const auto key = userKey(true, why);
    if (!key)
        return std::nullopt;
    // Each call needs a new nonce, because repeating one under the same key breaks GCM. Twelve
    // bytes is OpenSSL's default length for this mode, so no call sets it.
    QByteArray nonce(kNonceSize, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(nonce.data()),
                                         reinterpret_cast<quint32 *>(nonce.data() + nonce.size()));
    CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // GCM adds no padding, so the ciphertext is exactly as long as the text.
    QByteArray cipher(plain.size(), Qt::Uninitialized);
    QByteArray tag(kTagSize, Qt::Uninitialized);
    int written = 0;
    int tail = 0;
    // The chain stops at the first failure, and its order matters: the tag can be read only after
    // the final step.
    const bool ok =
        context
        && EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr,
                              reinterpret_cast<const unsigned char *>(key->constData()),
                              reinterpret_cast<const unsigned char *>(nonce.constData()))
               == 1
        && EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char *>(cipher.data()), &written,
                             reinterpret_cast<const unsigned char *>(plain.constData()), int(plain.size()))
               == 1
        && EVP_EncryptFinal_ex(context.get(), reinterpret_cast<unsigned char *>(cipher.data()) + written, &tail) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) == 1;
    if (!ok) {
        if (why)
            *why = QStringLiteral("Verschlüsselung fehlgeschlagen");
        return std::nullopt;
    }
    return QByteArray(kMagic, kMagicSize) + nonce + cipher + tag;
}

std::optional<QByteArray> unprotectForUser(const QByteArray &protectedBytes)
{
    // The size check keeps the ciphertext length below from becoming negative; exactly 32 bytes
    // stands for an empty text.
    if (protectedBytes.size() < kMagicSize + kNonceSize + kTagSize || !protectedBytes.startsWith(kMagic))
        return std::nullopt;
    const auto key = userKey(false, nullptr);
    if (!key)
        return std::nullopt;
    const QByteArray nonce = protectedBytes.mid(kMagicSize, kNonceSize);
    const QByteArray cipher =
        protectedBytes.mid(kMagicSize + kNonceSize, protectedBytes.size() - kMagicSize - kNonceSize - kTagSize);
    QByteArray tag = protectedBytes.right(kTagSize);
    CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    QByteArray plain(cipher.size(), Qt::Uninitialized);
    int written = 0;
    int tail = 0;
    // The tag has to be set before the final step, which compares it. Until that succeeds the
    // decrypted bytes are unverified, so altered data or a different key ends without a result.
    const bool ok =
        context
        && EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr,
                              reinterpret_cast<const unsigned char *>(key->constData()),
                              reinterpret_cast<const unsigned char *>(nonce.constData()))
               == 1
        && EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char *>(plain.data()), &written,
                             reinterpret_cast<const unsigned char *>(cipher.constData()), int(cipher.size()))
               == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1
        && EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char *>(plain.data()) + written, &tail) == 1;
    if (!ok)
        return std::nullopt;
    return plain;
}

}  // namespace quarnel::platform

#endif
