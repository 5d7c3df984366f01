/*
 * Reads and writes whole text files, settling the encoding from the bytes alone. ReadTextFile
 * hands the content to DecodeText, which tries UTF-8 and falls back to DecodeWindows1252, a
 * decoding that accepts any byte. WriteTextFile sends UTF-8 through a temporary file that replaces
 * the target only on commit.
 */
#include "platform/core/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

bool IsValidUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder does its work when the result is converted to QString, so this must come before
    // hasError.
    const QString text = decoder.decode(bytes);
    (void)text;
    return !decoder.hasError();
}

QString DecodeWindows1252(const QByteArray& bytes) {
    // 0x80..0x9F; 0 marks the five codes Windows leaves undefined (kept as their C1 control).
    static const char16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    QString text;
    text.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // Byte 0x80 takes high[0], U+20AC; 0x81 finds 0 and stays U+0081; 0xE9 lies outside the
        // range and becomes U+00E9.
        if (b >= 0x80 && b <= 0x9F && high[b - 0x80] != 0)
            text += QChar(high[b - 0x80]);
        else
            text += QChar(b);
    }
    return text;
}

QString DecodeText(const QByteArray& bytes) {
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    if (IsValidUtf8(body))
        return QString::fromUtf8(body);
    return DecodeWindows1252(bytes);
}

bool ReadTextFile(const QString& path, QString& text, QString* error, bool missingIsEmpty) {
    QFile file(path);
    // Only a missing file is excused; one that exists but cannot be opened is still an error.
    if (!file.exists() && missingIsEmpty) {
        text.clear();
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot open file \"%1\". %2")
                         .arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    text = DecodeText(file.readAll());
    return true;
}

bool WriteTextFile(const QString& path, const QString& text, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("Cannot create file \"%1\". %2")
                         .arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    // commit runs only after the full byte count was accepted, so a short write leaves the old
    // file in place.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Cannot write file \"%1\". %2")
                         .arg(QDir::toNativeSeparators(path), file.errorString());
        // Cancelling replaces the error text, so the message is built first.
        file.cancelWriting();
        return false;
    }
    return true;
}
