/*
 * Keeps an INI file in memory as a list of parsed lines, FLines, and answers lookups by scanning
 * it. Reload fills the list through Parse; FindSection, SectionEnd and FindKey turn names into
 * line indexes for the read and write methods. The typed readers and writers convert text and go
 * through ReadString and WriteString. A change edits FLines and then calls Save, which rewrites
 * the whole file from memory, so lines that mean nothing here survive through their stored text.
 */
#include "platform/core/IniFiles.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/core/TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

TIniFile::TIniFile(const QString& fileName) : FFileName(fileName) {
    Reload();
}

TIniFile::~TIniFile() = default;

// Text is kept untouched for Save, while the parsed fields serve lookups. Blank lines, comments
// and unrecognised lines leave header false and key empty, which is how the other methods skip
// them.
TIniFile::Line TIniFile::Parse(const QString& text) {
    Line line;
    line.text = text;
    const QString t = Trim(text);
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
        return line;
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        // "[ Main ] x" gives the section "Main"; the rest stays only in the text. Without a
        // closing bracket the line falls through to the key test.
        if (close > 0) {
            line.header = true;
            line.section = Trim(t.mid(1, close - 1));
            return line;
        }
    }
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    // The first "=" splits, so "path=a=b" has the key "path" and the value "a=b". A line that
    // starts with "=" has no key.
    if (eq > 0) {
        line.key = Trim(t.left(eq));
        line.value = Trim(t.mid(eq + 1));
    }
    return line;
}

void TIniFile::Reload() {
    FLines.clear();
    QString text, error;
    // A file that cannot be read behaves as a missing one: the defaults are read.
    if (!ReadTextFile(FFileName, text, &error, true))
        return;
    // "\r\n" comes first in the pattern so that a Windows line break counts once; otherwise each
    // one would add an empty line.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // "[A]\r\nk=1\r\n" splits into three pieces, the last one empty. Save ends every line with
        // a break, so keeping that piece would add a blank line on each load and save.
        if (i == lines.size() - 1 && lines[i].isEmpty())
            break; // the final line break
        FLines.append(Parse(lines[i]));
    }
}

int TIniFile::FindSection(const QString& section) const {
    const QString name = Trim(section);
    for (int i = 0; i < FLines.size(); ++i)
        if (FLines[i].header && FLines[i].section.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Expects the index of a header. With headers at 0 and 4, SectionEnd(0) is 4; for the last section
// it is the size of FLines. Trailing blanks and comments count as part of the section.
int TIniFile::SectionEnd(int header) const {
    int i = header + 1;
    while (i < FLines.size() && !FLines[i].header)
        ++i;
    return i;
}

// Looks only in the first section of that name; keys under a later header with the same name are
// not found.
int TIniFile::FindKey(const QString& section, const QString& ident) const {
    const int header = FindSection(section);
    if (header < 0)
        return -1;
    const QString key = Trim(ident);
    const int end = SectionEnd(header);
    // Lines without a key are passed over, so an empty ident cannot match a comment or a blank
    // line.
    for (int i = header + 1; i < end; ++i)
        if (!FLines[i].key.isEmpty() && FLines[i].key.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Every line is written with "\r\n", whatever breaks the file had. The folder is created first, so
// a new path can be written.
void TIniFile::Save() {
    QString text;
    for (const Line& line : FLines) {
        text += line.text;
        text += QLatin1String("\r\n");
    }
    const QFileInfo info(FFileName);
    QDir().mkpath(info.absolutePath());
    QString error;
    if (!WriteTextFile(FFileName, text, &error)) {
        // Keep memory and disk the same: the change did not happen.
        Reload();
        throw EInOutError(error);
    }
}

void TIniFile::UpdateFile() {
    Save();
}

// The default stands for an absent key only: "key=" is present and gives an empty string.
QString TIniFile::ReadString(const QString& section, const QString& ident, const QString& def) const {
    const int i = FindKey(section, ident);
    return i < 0 ? def : FLines[i].value;
}

int TIniFile::ReadInteger(const QString& section, const QString& ident, int def) const {
    QString s = ReadString(section, ident, QString());
    return StrToIntDef(s, def);
}

bool TIniFile::ReadBool(const QString& section, const QString& ident, bool def) const {
    bool v = def;
    const QString s = ReadString(section, ident, QString());
    return TryStrToBool(s, v) ? v : def;
}

double TIniFile::ReadFloat(const QString& section, const QString& ident, double def) const {
    const QString s = ReadString(section, ident, QString());
    double v = 0;
    // The session's format goes first, so it decides when a text is valid in both formats.
    if (TryStrToFloat(s, v) || TryStrToFloat(s, v, TFormatSettings::Invariant()))
        return v;
    return def;
}

TDateTime TIniFile::ReadDate(const QString& section, const QString& ident, TDateTime def) const {
    TDateTime v;
    return TryStrToDate(ReadString(section, ident, QString()), v) ? v : def;
}

TDateTime TIniFile::ReadDateTime(const QString& section, const QString& ident, TDateTime def) const {
    TDateTime v;
    return TryStrToDateTime(ReadString(section, ident, QString()), v) ? v : def;
}

TDateTime TIniFile::ReadTime(const QString& section, const QString& ident, TDateTime def) const {
    TDateTime v;
    return TryStrToTime(ReadString(section, ident, QString()), v) ? v : def;
}

// Checks the names before touching FLines, so a rejected call changes nothing. An existing key is
// replaced in place and a new one inserted, with its section created if needed; Save follows in
// both cases.
void TIniFile::WriteString(const QString& section, const QString& ident, const QString& value) {
    const QString key = Trim(ident);
    const QString name = Trim(section);
    if (key.isEmpty() || name.isEmpty())
        throw EInOutError(QStringLiteral("Invalid section or key name for file \"%1\"").arg(FFileName));
    // A value is one line: line breaks would make a new key of the text after them.
    QString v = value;
    // The pair is replaced before the single characters, so "a\r\nb" becomes "a b" with one blank,
    // not two.
    v.replace(QLatin1String("\r\n"), QLatin1String(" "));
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const int at = FindKey(name, key);
    if (at >= 0) {
        // The file's spelling of the key is kept, but not the blanks: writing 81 to "port" turns
        // "Port = 80" into "Port=81".
        FLines[at] = Parse(FLines[at].key + QLatin1Char('=') + v);
    } else {
        int header = FindSection(name);
        if (header < 0) {
            // Separates the new section from earlier content by one blank line, unless the file is
            // empty or already ends in one.
            if (!FLines.isEmpty() && !Trim(FLines.last().text).isEmpty())
                FLines.append(Parse(QString()));
            FLines.append(Parse(QLatin1Char('[') + name + QLatin1Char(']')));
            header = static_cast<int>(FLines.size()) - 1;
        }
        // After the section's last non-blank line, so the blank line before the next section stays.
        int pos = SectionEnd(header);
        // With the header at 0, keys at 1 and 2, a blank at 3 and the next header at 4, pos goes
        // from 4 to 3. The lower bound keeps the new key below its own header when the section
        // holds only blanks.
        while (pos > header + 1 && Trim(FLines[pos - 1].text).isEmpty())
            --pos;
        FLines.insert(pos, Parse(key + QLatin1Char('=') + v));
    }
    Save();
}

void TIniFile::WriteInteger(const QString& section, const QString& ident, int value) {
    WriteString(section, ident, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& ident, bool value) {
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::WriteFloat(const QString& section, const QString& ident, double value) {
    WriteString(section, ident, FloatToStr(value));
}

void TIniFile::WriteDate(const QString& section, const QString& ident, TDateTime value) {
    WriteString(section, ident, DateToStr(value));
}

void TIniFile::WriteDateTime(const QString& section, const QString& ident, TDateTime value) {
    WriteString(section, ident, DateTimeToStr(value));
}

void TIniFile::WriteTime(const QString& section, const QString& ident, TDateTime value) {
    WriteString(section, ident, TimeToStr(value));
}

QStringList TIniFile::ReadSection(const QString& section) const {
    QStringList keys;
    const int header = FindSection(section);
    if (header < 0)
        return keys;
    const int end = SectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const QString& key = FLines[i].key;
        if (key.isEmpty())
            continue;
        // Keys differing only in case are listed once, in the first spelling, matching the line
        // FindKey would pick.
        bool seen = false;
        for (const QString& k : keys)
            seen = seen || k.compare(key, Qt::CaseInsensitive) == 0;
        if (!seen)
            keys.append(key);
    }
    return keys;
}

void TIniFile::ReadSection(const QString& section, TStringList& strings) const {
    strings.Assign(ReadSection(section));
}

QStringList TIniFile::ReadSections() const {
    QStringList names;
    for (const Line& line : FLines) {
        if (!line.header)
            continue;
        bool seen = false;
        for (const QString& n : names)
            seen = seen || n.compare(line.section, Qt::CaseInsensitive) == 0;
        if (!seen)
            names.append(line.section);
    }
    return names;
}

void TIniFile::ReadSections(TStringList& strings) const {
    strings.Assign(ReadSections());
}

// Values come from ReadString, so a repeated key shows its first value, and "Port = 80" is
// returned as "Port=80".
QStringList TIniFile::ReadSectionValues(const QString& section) const {
    QStringList lines;
    for (const QString& key : ReadSection(section))
        lines.append(key + QLatin1Char('=') + ReadString(section, key, QString()));
    return lines;
}

void TIniFile::ReadSectionValues(const QString& section, TStringList& strings) const {
    strings.Assign(ReadSectionValues(section));
}

void TIniFile::EraseSection(const QString& section) {
    bool changed = false;
    // Repeats until no section of that name is left; otherwise a later duplicate would become the
    // one read. The search restarts because removal shifts the indexes.
    for (int header = FindSection(section); header >= 0; header = FindSection(section)) {
        FLines.remove(header, SectionEnd(header) - header);
        changed = true;
    }
    if (changed)
        Save();
}

void TIniFile::DeleteKey(const QString& section, const QString& ident) {
    bool changed = false;
    // Removes repeated keys as well, or the next duplicate would supply the value. Without a match
    // the file is not rewritten.
    for (int at = FindKey(section, ident); at >= 0; at = FindKey(section, ident)) {
        FLines.removeAt(at);
        changed = true;
    }
    if (changed)
        Save();
}

bool TIniFile::SectionExists(const QString& section) const {
    return FindSection(section) >= 0;
}

bool TIniFile::ValueExists(const QString& section, const QString& ident) const {
    return FindKey(section, ident) >= 0;
}
