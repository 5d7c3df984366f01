#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class TStringList;
using TStrings = TStringList;

// Handlers see the list that changed.
using TStringsNotifyEvent = std::function<void(TStringList* Sender)>;

enum class TDuplicates { dupIgnore, dupAccept, dupError };

// The platform's string list: an ordered list of texts, each with an optional object, with the
// NAME=VALUE, line (CR LF) and delimited text forms. Positions are 0-based, as the platform
// counts them for lists. Every change fires OnChanging before and OnChange after; between
// BeginUpdate and EndUpdate they fire at most once, and OnChange only if something changed.
class TStringList {
public:
    TStringList() = default;
    TStringList(const QStringList& items);
    TStringList(const TStringList& other);
    TStringList& operator=(const TStringList& other); // Assign: the texts and objects, not the handlers
    virtual ~TStringList();

    TStringsNotifyEvent OnChange;
    TStringsNotifyEvent OnChanging;

    int Count() const { return static_cast<int>(FItems.size()); }
    bool IsEmpty() const { return FItems.isEmpty(); }
    // EListError "List index out of bounds (i)" outside 0..Count()-1.
    const QString& operator[](int index) const;
    const QString& Strings(int index) const { return (*this)[index]; }
    void SetStrings(int index, const QString& s); // refused on a sorted list
    QVariant Objects(int index) const;
    void SetObjects(int index, const QVariant& object);

    // On a sorted list Add puts the text in order and applies Duplicates; returns its position
    // (the existing one for an ignored duplicate).
    int Add(const QString& s);
    int AddObject(const QString& s, const QVariant& object);
    void Append(const QString& s) { Add(s); }
    void AddStrings(const TStringList& other);
    void AddStrings(const QStringList& other);
    void Insert(int index, const QString& s); // refused on a sorted list
    void InsertObject(int index, const QString& s, const QVariant& object);
    void Delete(int index);
    void Clear();
    void Exchange(int a, int b);
    void Move(int from, int to);
    void Assign(const TStringList& other);
    void Assign(const QStringList& other);

    // -1 when absent; the comparison follows CaseSensitive.
    int IndexOf(const QString& s) const;
    int IndexOfName(const QString& name) const;
    int IndexOfObject(const QVariant& object) const;
    // Binary search of a sorted list: true when found; index is the position or the insertion point.
    bool Find(const QString& s, int& index) const;
    void Sort();
    void CustomSort(const std::function<int(const TStringList& list, int a, int b)>& compare);

    // NAME=VALUE lines.
    QChar NameValueSeparator() const { return FNameValueSeparator; }
    void SetNameValueSeparator(QChar c) { FNameValueSeparator = c; }
    QString Names(int index) const;            // "" for a line without the separator
    QString ValueFromIndex(int index) const;   // the text after the separator
    QString Values(const QString& name) const; // "" when the name is absent
    // An empty value removes the line; otherwise the line is replaced or added.
    void SetValues(const QString& name, const QString& value);
    void SetValueFromIndex(int index, const QString& value);

    // Each line followed by CR LF. Setting splits at CR LF, LF or CR; a final line break does not
    // add an empty line.
    QString Text() const;
    void SetText(const QString& text);
    // Lines joined by ',' with texts holding blanks, quotes or commas in double quotes; setting
    // splits at commas and blanks outside quotes.
    QString CommaText() const;
    void SetCommaText(const QString& text);
    QString DelimitedText() const;
    void SetDelimitedText(const QString& text);
    QChar Delimiter() const { return FDelimiter; }
    void SetDelimiter(QChar c) { FDelimiter = c; }
    QChar QuoteChar() const { return FQuoteChar; }
    void SetQuoteChar(QChar c) { FQuoteChar = c; }
    // When true only the delimiter separates (blanks belong to the texts).
    bool StrictDelimiter() const { return FStrictDelimiter; }
    void SetStrictDelimiter(bool on) { FStrictDelimiter = on; }

    bool Sorted() const { return FSorted; }
    void SetSorted(bool on);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates d) { FDuplicates = d; }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool on);

    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    // Files are written as UTF-8 and read as UTF-8 or, failing that, Windows-1252.
    // EInOutError with the file name when the file cannot be read or written.
    void LoadFromFile(const QString& path);
    void SaveToFile(const QString& path) const;

    QStringList ToStringList() const;
    bool operator==(const TStringList& other) const; // the texts only

    // Compares two texts as the list does (CaseSensitive); <0, 0, >0.
    int CompareStrings(const QString& a, const QString& b) const;

protected:
    void Changing();
    void Changed();

private:
    struct Item {
        QString s;
        QVariant object;
    };
    void CheckIndex(int index) const;
    void CheckNotSorted() const;
    int InsertItem(int index, const QString& s, const QVariant& object);
    void SortItems();

    QList<Item> FItems;
    bool FSorted = false;
    bool FCaseSensitive = false;
    TDuplicates FDuplicates = TDuplicates::dupIgnore;
    QChar FDelimiter = QLatin1Char(',');
    QChar FQuoteChar = QLatin1Char('"');
    QChar FNameValueSeparator = QLatin1Char('=');
    bool FStrictDelimiter = false;
    int FUpdateCount = 0;
    bool FChangingSent = false;
    bool FChangedPending = false;
};
