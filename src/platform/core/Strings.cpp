/*
 * Implements a list of strings, each with an attached QVariant, that can be kept sorted. Edits are
 * framed by Changing and Changed, which call the handlers at once or, between BeginUpdate and
 * EndUpdate, at most one pair per batch. A sorted list is searched by halving in Find, which also
 * gives AddObject its insert position; replacing or inserting at a chosen index is refused there,
 * as it could break the order. Text, delimited text and files are parsed into a plain list first
 * and then handed to Assign.
 */
#include "platform/core/Strings.h"

#include "platform/core/Exceptions.h"
#include "platform/core/TextFile.h"

#include <algorithm>

TStringList::TStringList(const QStringList& items) {
    for (const QString& s : items)
        FItems.append({s, QVariant()});
}

// Copies lines and settings but neither the handlers nor an open update, so changes to the copy do
// not notify the original's listeners.
TStringList::TStringList(const TStringList& other)
    : FItems(other.FItems), FSorted(other.FSorted), FCaseSensitive(other.FCaseSensitive),
      FDuplicates(other.FDuplicates), FDelimiter(other.FDelimiter), FQuoteChar(other.FQuoteChar),
      FNameValueSeparator(other.FNameValueSeparator), FStrictDelimiter(other.FStrictDelimiter) {}

// Works through Assign, so unlike the copy constructor it keeps this list's own sorting, case and
// duplicate rules.
TStringList& TStringList::operator=(const TStringList& other) {
    if (this != &other)
        Assign(other);
    return *this;
}

TStringList::~TStringList() = default;

void TStringList::CheckIndex(int index) const {
    if (index < 0 || index >= FItems.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

void TStringList::CheckNotSorted() const {
    if (FSorted)
        throw EListError(QStringLiteral("Operation not allowed on sorted list"));
}

// Must be called before the edit, so that OnChanging still sees the old lines. In an update only
// the first edit reports.
void TStringList::Changing() {
    if (FUpdateCount == 0) {
        if (OnChanging)
            OnChanging(this);
    } else if (!FChangingSent) {
        // Set before the handler runs, so that an edit made by the handler does not report again.
        FChangingSent = true;
        if (OnChanging)
            OnChanging(this);
    }
}

void TStringList::Changed() {
    if (FUpdateCount > 0) {
        FChangedPending = true;
        return;
    }
    if (OnChange)
        OnChange(this);
}

// Updates nest: only the outermost call resets the flags, and only its matching EndUpdate reports.
void TStringList::BeginUpdate() {
    if (FUpdateCount++ == 0) {
        FChangingSent = false;
        FChangedPending = false;
    }
}

void TStringList::EndUpdate() {
    if (FUpdateCount == 0)
        return;
    if (--FUpdateCount == 0) {
        // The flag is saved and cleared before the handler is called, so a handler that opens its
        // own update starts afresh. An update without edits stays silent.
        const bool changed = FChangedPending;
        FChangingSent = false;
        FChangedPending = false;
        if (changed && OnChange)
            OnChange(this);
    }
}

const QString& TStringList::operator[](int index) const {
    CheckIndex(index);
    return FItems[index].s;
}

void TStringList::SetStrings(int index, const QString& s) {
    CheckNotSorted();
    CheckIndex(index);
    Changing();
    FItems[index].s = s;
    Changed();
}

QVariant TStringList::Objects(int index) const {
    CheckIndex(index);
    return FItems[index].object;
}

// Allowed on sorted lists too, since the order depends on the strings alone.
void TStringList::SetObjects(int index, const QVariant& object) {
    CheckIndex(index);
    Changing();
    FItems[index].object = object;
    Changed();
}

// Case only breaks ties, so the case-sensitive order refines the other one: "a", "A", "b". Sorting
// and searching must both use this comparison, or Find would miss lines.
int TStringList::CompareStrings(const QString& a, const QString& b) const {
    const int ci = QString::compare(a, b, Qt::CaseInsensitive);
    if (!FCaseSensitive || ci != 0)
        return ci;
    // Same letters: lower case sorts before upper case, as the platform's collation does.
    return -QString::compare(a, b, Qt::CaseSensitive);
}

// Needs the list ordered by CompareStrings. Gives the position of a match or, without one, the
// position where the string belongs: in a, b, b, c the string "bb" gives 3.
bool TStringList::Find(const QString& s, int& index) const {
    int lo = 0, hi = Count() - 1;
    bool found = false;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = CompareStrings(FItems[mid].s, s);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                // When duplicates are accepted, the search goes on to the left and ends at the
                // first equal line, so "b" in a, b, b, c gives 1. Otherwise one match is enough,
                // and this ends the loop.
                if (FDuplicates != TDuplicates::dupAccept)
                    lo = mid;
            }
        }
    }
    index = lo;
    return found;
}

int TStringList::InsertItem(int index, const QString& s, const QVariant& object) {
    Changing();
    FItems.insert(index, {s, object});
    Changed();
    return index;
}

int TStringList::Add(const QString& s) {
    return AddObject(s, QVariant());
}

// Duplicates are looked for only in sorted lists; an unsorted list takes the string at its end
// whatever the rule.
int TStringList::AddObject(const QString& s, const QVariant& object) {
    if (!FSorted)
        return InsertItem(Count(), s, object);
    int index = 0;
    if (Find(s, index)) {
        // The existing line keeps its object and the new object is dropped.
        if (FDuplicates == TDuplicates::dupIgnore)
            return index;
        if (FDuplicates == TDuplicates::dupError)
            throw EListError(QStringLiteral("String list does not allow duplicates"));
    }
    return InsertItem(index, s, object);
}

void TStringList::AddStrings(const TStringList& other) {
    const QList<Item> items = other.FItems; // other may be this list
    BeginUpdate();
    try {
        for (const Item& item : items)
            AddObject(item.s, item.object);
    } catch (...) {
        // Without this an exception, such as that for a duplicate, would leave the update open and
        // OnChange silent from then on. Lines added before it stay and are reported.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStringList::AddStrings(const QStringList& other) {
    BeginUpdate();
    try {
        for (const QString& s : other)
            Add(s);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStringList::Insert(int index, const QString& s) {
    InsertObject(index, s, QVariant());
}

void TStringList::InsertObject(int index, const QString& s, const QVariant& object) {
    CheckNotSorted();
    // An index equal to the count is allowed and appends.
    if (index < 0 || index > Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    InsertItem(index, s, object);
}

void TStringList::Delete(int index) {
    CheckIndex(index);
    Changing();
    FItems.removeAt(index);
    Changed();
}

void TStringList::Clear() {
    if (FItems.isEmpty())
        return;
    Changing();
    FItems.clear();
    Changed();
}

void TStringList::Exchange(int a, int b) {
    CheckIndex(a);
    CheckIndex(b);
    Changing();
    FItems.swapItemsAt(a, b);
    Changed();
}

// The second index is the final place: moving 0 to 2 turns a, b, c into b, c, a.
void TStringList::Move(int from, int to) {
    if (from == to)
        return;
    CheckIndex(from);
    CheckIndex(to);
    Changing();
    FItems.move(from, to);
    Changed();
}

// Takes over the lines, objects and separators. The lines go through AddObject under this list's
// own rules, so a sorted list sorts them and one that ignores duplicates may end up shorter.
void TStringList::Assign(const TStringList& other) {
    if (this == &other)
        return;
    const QList<Item> items = other.FItems;
    BeginUpdate();
    try {
        Clear();
        FDelimiter = other.FDelimiter;
        FQuoteChar = other.FQuoteChar;
        FNameValueSeparator = other.FNameValueSeparator;
        FStrictDelimiter = other.FStrictDelimiter;
        for (const Item& item : items)
            AddObject(item.s, item.object);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStringList::Assign(const QStringList& other) {
    BeginUpdate();
    try {
        Clear();
        for (const QString& s : other)
            Add(s);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

int TStringList::IndexOf(const QString& s) const {
    if (FSorted) {
        int index = 0;
        return Find(s, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(FItems[i].s, s) == 0)
            return i;
    return -1;
}

// Scans from the start even when the list is sorted, because the order is that of whole lines.
// Lines without the separator are skipped, and the first match wins.
int TStringList::IndexOfName(const QString& name) const {
    for (int i = 0; i < Count(); ++i) {
        const QString& s = FItems[i].s;
        const qsizetype at = s.indexOf(FNameValueSeparator);
        if (at >= 0 && CompareStrings(s.left(at), name) == 0)
            return i;
    }
    return -1;
}

int TStringList::IndexOfObject(const QVariant& object) const {
    for (int i = 0; i < Count(); ++i)
        if (FItems[i].object == object)
            return i;
    return -1;
}

// Stable, so lines that compare equal, such as "a" and "A" without regard to case, keep their
// order.
void TStringList::SortItems() {
    std::stable_sort(FItems.begin(), FItems.end(),
                     [this](const Item& a, const Item& b) { return CompareStrings(a.s, b.s) < 0; });
}

void TStringList::Sort() {
    Changing();
    SortItems();
    Changed();
}

void TStringList::CustomSort(const std::function<int(const TStringList& list, int a, int b)>& compare) {
    CheckNotSorted();
    // Sort positions, then rebuild: the comparison reads the list by index.
    QList<int> order(Count());
    for (int i = 0; i < Count(); ++i)
        order[i] = i;
    // The list stays unchanged until the comparisons are done, so a position keeps meaning the
    // same line throughout.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(*this, a, b) < 0; });
    Changing();
    QList<Item> sorted;
    sorted.reserve(Count());
    for (int i : order)
        sorted.append(FItems[i]);
    FItems = sorted;
    Changed();
}

void TStringList::SetSorted(bool on) {
    if (FSorted == on)
        return;
    // Lines are put in order before the flag is set, because Find relies on the order as soon as
    // FSorted is true. Turning sorting off leaves the lines where they are.
    if (on)
        Sort();
    FSorted = on;
}

void TStringList::SetCaseSensitive(bool on) {
    if (FCaseSensitive == on)
        return;
    FCaseSensitive = on;
    // The comparison has changed, so a sorted list must be ordered anew before the next search.
    if (FSorted)
        Sort();
}

QString TStringList::Names(int index) const {
    const QString& s = (*this)[index];
    const qsizetype at = s.indexOf(FNameValueSeparator);
    return at >= 0 ? s.left(at) : QString();
}

QString TStringList::ValueFromIndex(int index) const {
    const QString& s = (*this)[index];
    const qsizetype at = s.indexOf(FNameValueSeparator);
    // Only the first separator counts: "a=b=c" has the name "a" and the value "b=c".
    return at >= 0 ? s.mid(at + 1) : QString();
}

// A missing name and an empty value both read as an empty string; IndexOfName tells them apart.
QString TStringList::Values(const QString& name) const {
    const int i = IndexOfName(name);
    return i < 0 ? QString() : ValueFromIndex(i);
}

void TStringList::SetValues(const QString& name, const QString& value) {
    const int i = IndexOfName(name);
    // An empty value removes the line, or does nothing when the name is absent.
    if (value.isEmpty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    const QString line = name + FNameValueSeparator + value;
    if (i < 0) {
        Add(line);
    } else if (FSorted) {
        // The new text may belong elsewhere in the order, and SetStrings refuses sorted lists, so
        // the line is taken out and added again. Its object is not carried over, while SetStrings
        // keeps it.
        Delete(i);
        Add(line);
    } else {
        SetStrings(i, line);
    }
}

void TStringList::SetValueFromIndex(int index, const QString& value) {
    const QString name = Names(index);
    if (FSorted) {
        Delete(index);
        Add(name + FNameValueSeparator + value);
    } else {
        SetStrings(index, name + FNameValueSeparator + value);
    }
}

// The last line gets its break too, so a list of one empty line gives a lone CR LF and an empty
// list gives "". SetText relies on this to tell them apart.
QString TStringList::Text() const {
    QString text;
    for (const Item& item : FItems) {
        text += item.s;
        text += QLatin1String("\r\n");
    }
    return text;
}

void TStringList::SetText(const QString& text) {
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            // CR LF counts as one break; without this skip it would add an empty line after each
            // line.
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    // Adds a last line that has no break. "a" and "a" plus a break both give one line.
    if (start < n)
        lines.append(text.mid(start));
    Assign(lines);
}

namespace {

// Without the strict rule blanks separate items when read back, so a string holding one must be
// quoted.
bool NeedsQuotes(const QString& s, QChar delimiter, QChar quote, bool strict) {
    for (QChar c : s)
        if (c == delimiter || c == quote || (!strict && c.unicode() <= ' ') || c == QChar(0))
            return true;
    return false;
}

QString Quote(const QString& s, QChar quote) {
    QString r = s;
    // A quote inside is doubled, which SetDelimitedText turns back into one: a"b is written
    // "a""b".
    r.replace(quote, QString(2, quote));
    return quote + r + quote;
}

} // namespace

QString TStringList::DelimitedText() const {
    // One empty string would come out as "", which reads back as an empty list; a pair of quotes
    // keeps it. Among several items an empty one needs no quotes, as in a,,b.
    if (Count() == 1 && FItems[0].s.isEmpty())
        return QString(2, FQuoteChar);
    QString out;
    for (int i = 0; i < Count(); ++i) {
        if (i > 0)
            out += FDelimiter;
        const QString& s = FItems[i].s;
        out += NeedsQuotes(s, FDelimiter, FQuoteChar, FStrictDelimiter) ? Quote(s, FQuoteChar) : s;
    }
    return out;
}

// Without the strict rule, a, "b ""c""" d, gives four items: a, then b "c", then d, and an empty
// one after the last delimiter. A quoted item that is not closed runs to the end of the text.
void TStringList::SetDelimitedText(const QString& text) {
    QStringList parts;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        if (!FStrictDelimiter)
            while (i < n && text[i].unicode() >= 1 && text[i].unicode() <= ' ')
                ++i;
    };
    skipBlanks();
    while (i < n) {
        QString s;
        if (text[i] == FQuoteChar) {
            ++i;
            while (i < n) {
                if (text[i] == FQuoteChar) {
                    if (i + 1 < n && text[i + 1] == FQuoteChar) {
                        s += FQuoteChar;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                s += text[i++];
            }
        } else {
            const qsizetype start = i;
            // Without the strict rule a blank ends the item as well, so "a b" gives two items;
            // with it the blank belongs to the item.
            while (i < n && text[i] != FDelimiter && (FStrictDelimiter || text[i].unicode() > ' '))
                ++i;
            s = text.mid(start, i - start);
        }
        parts.append(s);
        skipBlanks();
        if (i < n && text[i] == FDelimiter) {
            // A delimiter at the very end has an empty item after it, which the loop would not
            // reach.
            if (i + 1 == n)
                parts.append(QString());
            ++i;
            skipBlanks();
        }
    }
    Assign(parts);
}

QString TStringList::CommaText() const {
    // The separators are set on a copy, so this const method leaves the list's own settings alone.
    TStringList copy(*this);
    copy.FDelimiter = QLatin1Char(',');
    copy.FQuoteChar = QLatin1Char('"');
    copy.FStrictDelimiter = false;
    return copy.DelimitedText();
}

// Borrows the comma settings for the parse and restores the list's own on both ways out. Handlers
// called during the parse still see the comma settings.
void TStringList::SetCommaText(const QString& text) {
    const QChar delimiter = FDelimiter, quote = FQuoteChar;
    const bool strict = FStrictDelimiter;
    FDelimiter = QLatin1Char(',');
    FQuoteChar = QLatin1Char('"');
    FStrictDelimiter = false;
    try {
        SetDelimitedText(text);
    } catch (...) {
        FDelimiter = delimiter;
        FQuoteChar = quote;
        FStrictDelimiter = strict;
        throw;
    }
    FDelimiter = delimiter;
    FQuoteChar = quote;
    FStrictDelimiter = strict;
}

void TStringList::LoadFromFile(const QString& path) {
    QString text, error;
    // Raises before SetText is reached, so a failed read leaves the lines as they were.
    if (!ReadTextFile(path, text, &error))
        throw EInOutError(error);
    SetText(text);
}

void TStringList::SaveToFile(const QString& path) const {
    QString error;
    if (!WriteTextFile(path, Text(), &error))
        throw EInOutError(error);
}

QStringList TStringList::ToStringList() const {
    QStringList list;
    list.reserve(Count());
    for (const Item& item : FItems)
        list.append(item.s);
    return list;
}

// Compares the strings exactly and in order, whatever the list's case rule; objects and settings
// do not count.
bool TStringList::operator==(const TStringList& other) const {
    return ToStringList() == other.ToStringList();
}
