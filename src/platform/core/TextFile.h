#pragma once

#include <QByteArray>
#include <QString>

// Reading and writing whole text files. Files written by the older Windows programs of the suite
// are in Windows-1252; files we write are UTF-8. Reading accepts both: UTF-8 when the bytes are
// valid UTF-8 (a BOM is skipped), Windows-1252 otherwise.

QString DecodeText(const QByteArray& bytes);
// Windows-1252: Latin-1 with printable characters in 0x80..0x9F (euro sign, curly quotes...).
QString DecodeWindows1252(const QByteArray& bytes);
bool IsValidUtf8(const QByteArray& bytes);

// Whole-file helpers; false with a readable reason in *error on failure. A missing file reads as
// an empty text when missingIsEmpty is true. Writes are atomic: the old file stays whole when
// the write fails.
bool ReadTextFile(const QString& path, QString& text, QString* error = nullptr, bool missingIsEmpty = false);
bool WriteTextFile(const QString& path, const QString& text, QString* error = nullptr);
