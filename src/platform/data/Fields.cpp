/*
 * Reads, writes, converts and formats the value of one dataset column without holding that value
 * itself. The typed getters go through FDataSet->ReadField, while the typed setters funnel into
 * SetValue and from there into FDataSet->WriteField. ConvertValue brings an incoming value to the
 * field's storage type, and FormatValue turns a value into text for Text and DisplayText. A field
 * with no dataset reads as null and raises on a write. The remaining code builds fields from a
 * type and finds fields and column definitions by name, ignoring case.
 */
#include "platform/data/Fields.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/data/DataSet.h"

#include <cmath>
#include <limits>

namespace {
// Fixed and memo texts count as text too, so code that must treat fixed text differently, such as
// FormatValue, has to test for ftFixedChar before asking this.
bool IsTextType(TFieldType t) {
    return t == TFieldType::ftString || t == TFieldType::ftFixedChar || t == TFieldType::ftMemo;
}
bool IsIntegerType(TFieldType t) {
    return t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftLargeint;
}
bool IsFloatType(TFieldType t) {
    return t == TFieldType::ftFloat || t == TFieldType::ftCurrency || t == TFieldType::ftBCD;
}
bool IsDateType(TFieldType t) {
    return t == TFieldType::ftDate || t == TFieldType::ftTime || t == TFieldType::ftDateTime;
}

// The static lives until the program ends, so the getters can bind a reference to it when the
// field has no dataset and then share one null test for both cases.
const Variant& NullValue() {
    static const Variant kNull = Variant::Null();
    return kNull;
}

// Raises and does not return, so ConvertValue can call it as a plain statement and go on knowing
// the value fits. The bounds stay qint64 to print as whole numbers.
[[noreturn]] void OutOfRange(const TField* f, double v, qint64 lo, qint64 hi) {
    throw EDatabaseError(
        QStringLiteral("%1 no es un valor válido para el campo '%2'. El rango permitido es de %3 a %4")
            .arg(FloatToStr(v), f->DisplayName())
            .arg(lo)
            .arg(hi));
}
} // namespace

// ---------------------------------------------------------------------------------------------
// TField

TField::TField(QObject* owner, TFieldType type) : QObject(owner), FDataType(type) {}

// Leaves the dataset first, so that its field list is not left holding a pointer to a destroyed
// field.
TField::~TField() {
    if (FDataSet)
        FDataSet->RemoveFieldInternal(this);
}

void TField::SetFieldName(const QString& name) {
    // The comparison is exact although lookups by name ignore case: changing "Code" to "CODE"
    // counts as a change and notifies the dataset.
    if (FFieldName == name)
        return;
    FFieldName = name;
    if (FDataSet)
        FDataSet->FieldsChanged();
}

void TField::SetFieldKind(TFieldKind kind) {
    if (FFieldKind == kind)
        return;
    // The kind decides whether a value sits in the record or in the calculated buffer, so it may
    // change only while the dataset is closed. Setting the same kind again returns earlier and is
    // accepted even on an open one.
    if (FDataSet && FDataSet->Active())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    FFieldKind = kind;
    // Calculated and lookup fields have no column to write or to locate a row by, so they lose
    // their provider flags. Going back to fkData does not restore them; the caller has to set them
    // again.
    if (kind != fkData)
        FProviderFlags = {};
}

bool TField::IsBlob() const {
    return FDataType == TFieldType::ftBlob || FDataType == TFieldType::ftMemo;
}

void TField::SetDataSet(TDataSet* dataSet) {
    if (dataSet == FDataSet)
        return;
    // Both the dataset being joined and the one being left must be closed. The test comes before
    // any change, so a refusal leaves the field where it was.
    if ((dataSet && dataSet->Active()) || (FDataSet && FDataSet->Active()))
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    // Leaving comes before joining, so the field is not listed in two datasets at once. FDataSet
    // is not assigned in this method, and a null argument just detaches the field.
    if (FDataSet)
        FDataSet->RemoveFieldInternal(this);
    if (dataSet)
        dataSet->AddFieldInternal(this);
}

int TField::Index() const {
    return FDataSet ? FDataSet->Fields().IndexOf(this) : -1;
}

void TField::SetIndex(int index) {
    if (!FDataSet)
        return;
    auto& list = FDataSet->FFields.FList;
    const int cur = FDataSet->Fields().IndexOf(this);
    if (cur < 0)
        return;
    // Out-of-range positions go to the nearest end: with four fields, -5 becomes 0 and 99 becomes
    // 3. The list holds at least this field here, so the upper bound cannot fall below zero.
    index = std::clamp(index, 0, int(list.size()) - 1);
    if (index == cur)
        return;
    // The target is the position after the move. With A, B, C, D, moving A to 2 first leaves B, C,
    // D and then gives B, C, A, D. After the erase, the highest index equals the list's size,
    // which is a valid place to insert.
    list.erase(list.begin() + cur);
    list.insert(list.begin() + index, this);
    FDataSet->FieldsChanged();
}

int TField::DisplayWidth() const {
    // An explicit width wins; zero or less means none was set. Text then uses its declared size,
    // and what is left, including text without a size, gets 10 characters.
    if (FDisplayWidth > 0)
        return FDisplayWidth;
    if (IsTextType(FDataType) && FSize > 0)
        return FSize;
    return 10;
}

void TField::SetVisible(bool v) {
    if (FVisible == v)
        return;
    FVisible = v;
    if (FDataSet)
        FDataSet->FieldsChanged();
}

void TField::SetLookupDataSet(TDataSet* ds) {
    // The pointer is kept in a QPointer, so it turns null by itself when the lookup dataset is
    // destroyed first.
    FLookupDataSet = ds;
}

const Variant* TField::ActiveProposal() const {
    // Only the innermost frame counts. If a nested write has superseded it, the result is null
    // even when outer frames are still waiting. The returned pointer refers into FProposed, so it
    // must not be kept across a push or pop.
    if (FProposed.empty() || FProposed.back().superseded)
        return nullptr;
    return &FProposed.back().value;
}

Variant TField::Value() const {
    if (!FDataSet)
        return Variant::Null();
    return FDataSet->ReadField(this);
}

bool TField::IsNull() const {
    return !FDataSet || FDataSet->ReadField(this).IsEmptyOrNull();
}

QString TField::AsString() const {
    if (!FDataSet)
        return QString();
    const Variant& v = FDataSet->ReadField(this);
    if (v.IsEmptyOrNull())
        return QString();
    // Stored text comes back as it is. For fixed text this includes the padding, so "AB" in a
    // field of size 5 reads as "AB" plus three blanks here, while Text and DisplayText return
    // "AB".
    if (IsTextType(FDataType) && v.VarType() == TVarType::String)
        return std::get<QString>(v.Raw());
    // The plain conversion: formats are for Text and DisplayText only.
    if (IsFloatType(FDataType))
        return FloatToStr(v.AsFloat());
    return FormatValue(v, false);
}

int TField::AsInteger() const {
    // A missing dataset and a null value both end as the type's zero value, so callers that must
    // tell null from 0 have to ask IsNull. The getters below follow the same pattern.
    const Variant& v = FDataSet ? FDataSet->ReadField(this) : NullValue();
    return v.IsEmptyOrNull() ? 0 : v.AsInteger();
}

qint64 TField::AsLargeInt() const {
    const Variant& v = FDataSet ? FDataSet->ReadField(this) : NullValue();
    return v.IsEmptyOrNull() ? 0 : v.AsInt64();
}

double TField::AsFloat() const {
    const Variant& v = FDataSet ? FDataSet->ReadField(this) : NullValue();
    return v.IsEmptyOrNull() ? 0.0 : v.AsFloat();
}

TDateTime TField::AsDateTime() const {
    const Variant& v = FDataSet ? FDataSet->ReadField(this) : NullValue();
    return v.IsEmptyOrNull() ? TDateTime() : v.AsDateTime();
}

bool TField::AsBoolean() const {
    const Variant& v = FDataSet ? FDataSet->ReadField(this) : NullValue();
    return v.IsEmptyOrNull() ? false : v.AsBoolean();
}

QByteArray TField::AsBytes() const {
    const Variant& v = FDataSet ? FDataSet->ReadField(this) : NullValue();
    return v.IsEmptyOrNull() ? QByteArray() : v.AsBytes();
}

void TField::SetValue(const Variant& v) {
    // Reading without a dataset quietly gives null, but writing raises, because the value would
    // have nowhere to go and would be lost unnoticed.
    if (!FDataSet)
        throw EDatabaseError(QStringLiteral("Field '%1' has no dataset").arg(DisplayName()));
    FDataSet->WriteField(this, v);
}

void TField::SetAsString(const QString& v) {
    // Empty text is turned into null before the write, so clearing an editor and calling Clear
    // have the same effect.
    SetValue(v.isEmpty() ? Variant::Null() : Variant(v));
}
void TField::SetAsInteger(int v) {
    SetValue(Variant(v));
}
void TField::SetAsLargeInt(qint64 v) {
    SetValue(Variant(v));
}
void TField::SetAsFloat(double v) {
    SetValue(Variant(v));
}
void TField::SetAsCurrency(double v) {
    // Marks the number as currency instead of passing a plain double, so the kind of number
    // travels with the value.
    SetValue(Variant::Currency(v));
}
void TField::SetAsDateTime(TDateTime v) {
    SetValue(Variant(v));
}
void TField::SetAsBoolean(bool v) {
    SetValue(Variant(v));
}
void TField::SetAsBytes(const QByteArray& v) {
    SetValue(Variant(v));
}
void TField::Clear() {
    SetValue(Variant::Null());
}

Variant TField::OldValue() const {
    if (!FDataSet)
        return Variant::Null();
    return FDataSet->OldFieldValue(this);
}

Variant TField::NewValue() const {
    return Value();
}

QString TField::Text() const {
    // A handler replaces the formatting completely: text starts empty and is returned as the
    // handler leaves it, even when the field has no dataset.
    if (OnGetText) {
        QString text;
        // Calling a copy lets the handler reassign or clear OnGetText while it runs; otherwise the
        // assignment would destroy the function being executed. DisplayText and SetText copy their
        // handlers for the same reason.
        auto handler = OnGetText;
        handler(const_cast<TField*>(this), text, false);
        return text;
    }
    if (!FDataSet)
        return QString();
    return FormatValue(FDataSet->ReadField(this), false);
}

QString TField::DisplayText() const {
    if (OnGetText) {
        QString text;
        auto handler = OnGetText;
        handler(const_cast<TField*>(this), text, true);
        return text;
    }
    if (!FDataSet)
        return QString();
    return FormatValue(FDataSet->ReadField(this), true);
}

void TField::SetText(const QString& text) {
    // With a handler assigned, nothing is stored here: the text reaches the field only if the
    // handler writes it, usually through one of the setters. Calling SetText again from inside
    // would start the handler again.
    if (OnSetText) {
        auto handler = OnSetText;
        handler(this, text);
        return;
    }
    SetAsString(text);
}

Variant TField::ConvertValue(const Variant& v) const {
    if (v.IsEmptyOrNull())
        return Variant::Null();
    switch (FDataType) {
    case TFieldType::ftString:
    case TFieldType::ftMemo:
    case TFieldType::ftUnknown: {
        QString s = v.AsString();
        // Only a truly empty text becomes null; blanks are kept as text here, unlike in the
        // number, date and boolean branches, which trim first.
        if (s.isEmpty())
            return Variant::Null();
        // Only ftString is cut to its size, without an error: "ABCDEF" with size 4 is stored as
        // "ABCD". Size 0 means no limit, and memo or unknown types keep their full length.
        if (FDataType == TFieldType::ftString && FSize > 0 && s.size() > FSize)
            s.truncate(FSize);
        return Variant(std::move(s));
    }
    case TFieldType::ftFixedChar: {
        QString s = v.AsString();
        if (s.isEmpty())
            return Variant::Null();
        // Brings the text to exactly FSize characters: with size 5, "AB" gets three blanks and
        // "ABCDEFG" becomes "ABCDE". FormatValue takes the blanks off again, so a text that is
        // shown, edited and written back does not grow.
        if (FSize > 0) {
            if (s.size() > FSize)
                s.truncate(FSize);
            else if (s.size() < FSize)
                s = s.leftJustified(FSize, QLatin1Char(' '));
        }
        return Variant(std::move(s));
    }
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: {
        if (v.VarType() == TVarType::String && Trim(v.AsString()).isEmpty())
            return Variant::Null();
        // Text is trimmed before it is parsed, so " 12 " gives 12. The value stays 64 bits wide
        // until the range checks below have passed; narrowing earlier could wrap a large number
        // into one that looks valid.
        const qint64 i =
            v.VarType() == TVarType::String ? Variant(Trim(v.AsString())).AsInt64() : v.AsInt64();
        // A small integer accepts -32768 to 32767, so 40000 raises rather than being cut to 16
        // bits.
        if (FDataType == TFieldType::ftSmallint && (i < -32768 || i > 32767))
            OutOfRange(this, double(i), -32768, 32767);
        if (FDataType == TFieldType::ftInteger &&
            (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()))
            OutOfRange(this, double(i), std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        if (FDataType == TFieldType::ftLargeint)
            return Variant(i);
        // Small and plain integers are both stored as int; the narrowing loses nothing because the
        // checks above have bounded the value.
        return Variant(int(i));
    }
    case TFieldType::ftFloat:
    case TFieldType::ftBCD:
    case TFieldType::ftCurrency: {
        if (v.VarType() == TVarType::String && Trim(v.AsString()).isEmpty())
            return Variant::Null();
        const double f =
            v.VarType() == TVarType::String ? Variant(Trim(v.AsString())).AsFloat() : v.AsFloat();
        // NaN and infinity are refused here, since neither can be ordered or summed sensibly with
        // the other values of a column.
        if (!std::isfinite(f))
            throw EConvertError(QStringLiteral("'%1' no es un número válido").arg(v.AsString()));
        if (FDataType == TFieldType::ftCurrency)
            return Variant::Currency(f);
        return Variant(f);
    }
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: {
        TDateTime d;
        if (v.VarType() == TVarType::String) {
            const QString s = Trim(v.AsString());
            if (s.isEmpty())
                return Variant::Null();
            bool ok = false;
            // The narrow form is tried first and the full date-time form second, so a date field
            // also accepts a text with a time. The surplus part is dropped after parsing.
            if (FDataType == TFieldType::ftDate)
                ok = TryStrToDate(s, d) || TryStrToDateTime(s, d);
            else if (FDataType == TFieldType::ftTime)
                ok = TryStrToTime(s, d) || TryStrToDateTime(s, d);
            else
                ok = TryStrToDateTime(s, d);
            if (!ok) {
                if (FDataType == TFieldType::ftTime)
                    throw EConvertError(QStringLiteral("'%1' no es una hora válida").arg(s));
                throw EConvertError(QStringLiteral("'%1' no es una fecha válida").arg(s));
            }
        } else {
            d = v.AsDateTime();
        }
        // A date field keeps only the day and a time field only the time of day, whatever the
        // input type. Two values for the same day at 08:00 and 17:00 are therefore equal in a
        // ftDate field.
        if (FDataType == TFieldType::ftDate)
            d = TDateTime(d.DatePart());
        else if (FDataType == TFieldType::ftTime)
            d = TDateTime(d.TimePart());
        return Variant(d);
    }
    case TFieldType::ftBoolean:
        if (v.VarType() == TVarType::String && Trim(v.AsString()).isEmpty())
            return Variant::Null();
        return Variant(v.AsBoolean());
    case TFieldType::ftBlob:
        return Variant(v.AsBytes());
    }
    return v;
}

QString TField::FormatValue(const Variant& v, bool displayText) const {
    if (v.IsEmptyOrNull())
        return QString();
    if (FDataType == TFieldType::ftFixedChar) {
        // Fixed texts are shown and edited without their blank padding (writing pads again).
        QString s = v.AsString();
        qsizetype n = s.size();
        // Only the space character is removed, and only at the end; leading blanks and other white
        // space belong to the text.
        while (n > 0 && s[n - 1] == u' ')
            --n;
        s.truncate(n);
        return s;
    }
    if (IsTextType(FDataType))
        return v.AsString();
    if (IsIntegerType(FDataType)) {
        // The display format applies to display only. The edit text of an integer is its bare
        // digits, so grouping marks or units from the format do not get into the editor.
        if (displayText && !FDisplayFormat.isEmpty())
            return FormatFloat(FDisplayFormat, v.AsFloat());
        return QString::number(v.AsInt64());
    }
    if (IsFloatType(FDataType)) {
        const double f = v.AsFloat();
        // Editing prefers the edit format but falls back on the display format when there is none.
        // Display does not use the edit format: with only FEditFormat set, fmt is empty for
        // display and the currency or plain form follows.
        const QString& fmt = (displayText || FEditFormat.isEmpty()) ? FDisplayFormat : FEditFormat;
        if (!fmt.isEmpty())
            return FormatFloat(fmt, f);
        // Display uses the currency form, while editing uses fixed notation with the same number
        // of decimals and no currency symbol.
        if (Currency())
            return displayText
                       ? FloatToStrF(f, TFloatFormat::ffCurrency, 15, FormatSettings().CurrencyDecimals)
                       : FloatToStrF(f, TFloatFormat::ffFixed, 15, FormatSettings().CurrencyDecimals);
        return FloatToStr(f);
    }
    if (IsDateType(FDataType)) {
        const TDateTime d = v.AsDateTime();
        if (displayText && !FDisplayFormat.isEmpty())
            return FormatDateTime(FDisplayFormat, d);
        if (FDataType == TFieldType::ftDate)
            return DateToStr(d);
        if (FDataType == TFieldType::ftTime)
            return TimeToStr(d);
        return DateTimeToStr(d);
    }
    if (FDataType == TFieldType::ftBoolean)
        return v.AsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    // Display shows a placeholder instead of the content; the edit text decodes the bytes as
    // UTF-8.
    if (FDataType == TFieldType::ftBlob)
        return displayText ? QStringLiteral("(BLOB)") : QString::fromUtf8(v.AsBytes());
    return v.AsString();
}

void TField::FocusControl() {
    if (FDataSet)
        FDataSet->DataEvent(deFocusControl, this);
}

void TStringField::SetFixedChar(bool fixed) {
    // Only the type changes. A value already in a record is neither padded nor trimmed here; the
    // new rule applies from the next conversion.
    FDataType = fixed ? TFieldType::ftFixedChar : TFieldType::ftString;
}

TField* CreateFieldOfType(TFieldType type, QObject* owner) {
    // Size, name and dataset are left for the caller to set. The switch has no default, so
    // compilers can warn when a new type lacks a case, and the last return covers values outside
    // the enumeration.
    switch (type) {
    case TFieldType::ftString:
    case TFieldType::ftUnknown:
        return new TStringField(owner);
    case TFieldType::ftFixedChar:
        return new TStringField(owner, true);
    case TFieldType::ftSmallint:
        return new TSmallintField(owner);
    case TFieldType::ftInteger:
        return new TIntegerField(owner);
    case TFieldType::ftLargeint:
        return new TLargeintField(owner);
    case TFieldType::ftFloat:
        return new TFloatField(owner);
    case TFieldType::ftCurrency:
        return new TCurrencyField(owner);
    case TFieldType::ftBCD:
        return new TBCDField(owner);
    case TFieldType::ftDate:
        return new TDateField(owner);
    case TFieldType::ftTime:
        return new TTimeField(owner);
    case TFieldType::ftDateTime:
        return new TDateTimeField(owner);
    case TFieldType::ftBoolean:
        return new TBooleanField(owner);
    case TFieldType::ftMemo:
        return new TMemoField(owner);
    case TFieldType::ftBlob:
        return new TBlobField(owner);
    }
    return new TStringField(owner);
}

// ---------------------------------------------------------------------------------------------
// TFields, TFieldDefs

TField* TFields::FindField(const QString& fieldName) const {
    // A linear search in list order: if two names differ only in case, the one placed first is
    // found.
    for (TField* f : FList)
        if (f->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

TField* TFields::FieldByName(const QString& fieldName) const {
    if (TField* f = FindField(fieldName))
        return f;
    throw EDatabaseError(DataMessages::FieldNotFound(fieldName));
}

int TFields::IndexOf(const TField* f) const {
    for (std::size_t i = 0; i < FList.size(); ++i)
        if (FList[i] == f)
            return int(i);
    return -1;
}

void TFieldDefs::Add(const QString& name, TFieldType type, int size, bool required) {
    TFieldDef d;
    d.Name = name;
    d.DataType = type;
    d.Size = size;
    d.Required = required;
    FItems.push_back(d);
}

int TFieldDefs::IndexOf(const QString& name) const {
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

const TFieldDef* TFieldDefs::Find(const QString& name) const {
    const int i = IndexOf(name);
    // The pointer refers to an element of FItems, so it is valid only until the next Add or Clear.
    // Copy the definition if it must live longer.
    return i < 0 ? nullptr : &FItems[std::size_t(i)];
}

QStringList SplitFieldNames(const QString& names) {
    QStringList out;
    // Blank entries are skipped, so " A ; ;B;" gives "A" and "B", and an empty list of names gives
    // an empty result. Order and duplicates are kept.
    for (const QString& part : names.split(QLatin1Char(';'))) {
        const QString t = part.trimmed();
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}
