#pragma once

#include "platform/core/Strings.h"
#include "platform/core/TDateTime.h"

#include <QString>
#include <QStringList>

// An INI file as the Windows programs of the suite read and write it: "[Section]" headers and
// "key=value" lines, sections and keys compared without regard to case, values kept verbatim
// (no unquoting, commas and backslashes untouched; blanks around key and value are trimmed).
// The first of two equal sections or keys is the one read. Comment lines (';') and anything else
// in the file are kept when it is rewritten.
//
// A missing file reads as empty. Every write goes to disk at once, atomically; the file is read
// as UTF-8, or as Windows-1252 when it is not valid UTF-8, and written as UTF-8. A write that
// fails raises EInOutError naming the file; nothing of the old file is lost.
class TIniFile {
public:
    explicit TIniFile(const QString& fileName);
    virtual ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const QString& FileName() const { return FFileName; }

    QString ReadString(const QString& section, const QString& ident, const QString& def) const;
    // Decimal, or hexadecimal written "0x.." or "$.."; the default when absent or not a number.
    int ReadInteger(const QString& section, const QString& ident, int def) const;
    // A number (non-zero is true) or "True"/"False"; otherwise the default.
    bool ReadBool(const QString& section, const QString& ident, bool def) const;
    // In the session's format, or with '.' as the decimal separator.
    double ReadFloat(const QString& section, const QString& ident, double def) const;
    TDateTime ReadDate(const QString& section, const QString& ident, TDateTime def) const;
    TDateTime ReadDateTime(const QString& section, const QString& ident, TDateTime def) const;
    TDateTime ReadTime(const QString& section, const QString& ident, TDateTime def) const;

    void WriteString(const QString& section, const QString& ident, const QString& value);
    void WriteInteger(const QString& section, const QString& ident, int value);
    void WriteBool(const QString& section, const QString& ident, bool value); // "1" / "0"
    void WriteFloat(const QString& section, const QString& ident, double value);
    void WriteDate(const QString& section, const QString& ident, TDateTime value);
    void WriteDateTime(const QString& section, const QString& ident, TDateTime value);
    void WriteTime(const QString& section, const QString& ident, TDateTime value);

    // Keys of a section in file order (the spelling of the file).
    QStringList ReadSection(const QString& section) const;
    void ReadSection(const QString& section, TStringList& strings) const;
    QStringList ReadSections() const;
    void ReadSections(TStringList& strings) const;
    // "key=value" lines of a section.
    QStringList ReadSectionValues(const QString& section) const;
    void ReadSectionValues(const QString& section, TStringList& strings) const;

    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& ident);
    // True when the section is present, even without keys.
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& ident) const;

    // Writes the current content to disk (writes already do it; kept for callers that flush).
    void UpdateFile();
    // Rereads the file, for a file changed by another program.
    void Reload();

private:
    struct Line {
        QString text;    // as read or written
        QString section; // for headers: the name; empty otherwise
        QString key;     // for key lines: the trimmed key; empty otherwise
        QString value;   // for key lines: the trimmed value
        bool header = false;
    };
    int FindSection(const QString& section) const;
    int SectionEnd(int header) const; // index after the section's last line
    int FindKey(const QString& section, const QString& ident) const;
    void Save();
    static Line Parse(const QString& text);

    QString FFileName;
    QList<Line> FLines;
};

// The same as TIniFile: every write already reaches the disk.
using TMemIniFile = TIniFile;
