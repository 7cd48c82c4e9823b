/*
 * Converts between Base64 text and bytes, and refuses text that is not the one canonical spelling
 * of its bytes. The decoder checks the length, counts the padding, then walks the text four
 * characters at a time, packing six bits per symbol into a 24-bit group that yields one to three
 * bytes. Every refusal fills the error text and returns nullopt, so partly decoded bytes do not
 * reach the caller. Encoding is left to Qt.
 */
#include "core/base64.h"

namespace quarnel {

namespace {

int symbolValue(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == u'+')
        return 62;
    if (c == u'/')
        return 63;
    // Covers "=" as well, so padding in the wrong place ends up in the decoder's error branch.
    return -1;
}

QString describe(char16_t c)
{
    return c >= 0x20 && c < 0x7f ? QStringLiteral("„%1“").arg(QChar(c))
                                 : QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0'));
}

}  // namespace

std::optional<QByteArray> decodeBase64Strict(const QString &text, QString *error)
{
    const qsizetype length = text.size();
    if (length % 4 != 0) {
        *error = QStringLiteral("Ungültige Base64-Daten: die Länge %1 ist kein Vielfaches von 4.").arg(length);
        return std::nullopt;
    }
    // Looks at the last two characters only. In "A===" the padding counts as 2, and the "=" at
    // position 1 is then refused as a symbol.
    qsizetype padding = 0;
    if (length > 0 && text.at(length - 1) == u'=')
        padding = (length > 1 && text.at(length - 2) == u'=') ? 2 : 1;

    QByteArray out;
    out.reserve(length / 4 * 3);
    const char16_t *data = reinterpret_cast<const char16_t *>(text.utf16());
    for (qsizetype i = 0; i < length; i += 4) {
        const bool last = i + 4 == length;
        quint32 group = 0;
        const int symbols = last ? 4 - int(padding) : 4;
        for (int k = 0; k < 4; ++k) {
            const char16_t c = data[i + k];
            if (k >= symbols) {
                if (c != u'=') {
                    *error = QStringLiteral("Ungültige Base64-Daten: unerwartetes Zeichen %1 an Stelle %2.")
                                 .arg(describe(c))
                                 .arg(i + k);
                    return std::nullopt;
                }
                // Padding still shifts, so the real symbols end up at the top of the 24 bits
                // whatever their number.
                group <<= 6;
                continue;
            }
            const int value = symbolValue(c);
            if (value < 0) {
                *error = c == u'=' ? QStringLiteral("Ungültige Base64-Daten: Füllzeichen „=“ an Stelle %1.").arg(i + k)
                                   : QStringLiteral("Ungültige Base64-Daten: unerlaubtes Zeichen %1 an Stelle %2.")
                                         .arg(describe(c))
                                         .arg(i + k);
                return std::nullopt;
            }
            group = (group << 6) | quint32(value);
        }
        // Bits below the last full byte must be zero, or two texts would decode to one value.
        const quint32 strayMask = symbols == 2 ? 0xFFFFu : symbols == 3 ? 0xFFu : 0u;
        // "QQ==" gives 0x410000 and decodes to the byte 0x41. "QR==" gives 0x411000, whose bit
        // 0x1000 lies under the mask, so it is refused.
        if (group & strayMask) {
            *error = QStringLiteral("Ungültige Base64-Daten: das letzte Zeichen an Stelle %1 ist nicht kanonisch.")
                         .arg(i + symbols - 1);
            return std::nullopt;
        }
        out.append(char(group >> 16));
        if (symbols > 2)
            out.append(char((group >> 8) & 0xFF));
        if (symbols > 3)
            out.append(char(group & 0xFF));
    }
    // Empty text skips the loop and gives an empty array, which is a success and not nullopt.
    return out;
}

QString encodeBase64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

}  // namespace quarnel
