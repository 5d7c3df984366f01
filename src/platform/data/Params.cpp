/*
 * Holds query parameters and finds their names in SQL text. ParseSQL scans a statement through
 * ParseSQLParamNames, keeps the entries whose names still occur and creates untyped ones for new
 * names. The setters then fill in values and types, and ToProviderParams turns the list into name
 * and value pairs for the server. Names are matched without regard to case throughout, while the
 * spelling first met is the one stored.
 */
#include "platform/data/Params.h"

#include "platform/core/Exceptions.h"

#include <QSet>

// ---------------------------------------------------------------------------------------------
// TParam

void TParam::SetValue(const Variant& v) {
    FValue = v;
    // A type that is already known wins: the value is stored as given, without conversion, even
    // when its own kind differs from FDataType.
    if (FDataType != TFieldType::ftUnknown)
        return;
    switch (v.VarType()) {
    case TVarType::Boolean:
        FDataType = TFieldType::ftBoolean;
        break;
    case TVarType::Integer:
        FDataType = TFieldType::ftInteger;
        break;
    case TVarType::Int64:
        FDataType = TFieldType::ftLargeint;
        break;
    case TVarType::Double:
        FDataType = TFieldType::ftFloat;
        break;
    case TVarType::Currency:
        FDataType = TFieldType::ftCurrency;
        break;
    case TVarType::Date:
        FDataType = TFieldType::ftDateTime;
        break;
    case TVarType::String:
        FDataType = TFieldType::ftString;
        break;
    case TVarType::Bytes:
        FDataType = TFieldType::ftBlob;
        break;
    // Empty, Null and other kinds not listed leave the type unknown, so a later value can still
    // decide it.
    default:
        break;
    }
}

void TParam::SetAsString(const QString& v) {
    FDataType = TFieldType::ftString;
    FValue = v;
}
void TParam::SetAsInteger(int v) {
    FDataType = TFieldType::ftInteger;
    FValue = v;
}
void TParam::SetAsSmallInt(int v) {
    FDataType = TFieldType::ftSmallint;
    FValue = v;
}
void TParam::SetAsLargeInt(qint64 v) {
    FDataType = TFieldType::ftLargeint;
    FValue = v;
}
void TParam::SetAsFloat(double v) {
    FDataType = TFieldType::ftFloat;
    FValue = v;
}
void TParam::SetAsCurrency(double v) {
    FDataType = TFieldType::ftCurrency;
    // Wrapped explicitly so the value carries the currency kind; a bare double is what SetAsFloat
    // stores.
    FValue = Variant::Currency(v);
}
void TParam::SetAsDateTime(TDateTime v) {
    FDataType = TFieldType::ftDateTime;
    FValue = v;
}
void TParam::SetAsDate(TDateTime v) {
    FDataType = TFieldType::ftDate;
    // The time of day is dropped before storing, so reading the parameter back gives the day
    // alone.
    FValue = TDateTime(v.DatePart());
}
void TParam::SetAsTime(TDateTime v) {
    FDataType = TFieldType::ftTime;
    FValue = TDateTime(v.TimePart());
}
void TParam::SetAsBoolean(bool v) {
    FDataType = TFieldType::ftBoolean;
    FValue = v;
}

// ---------------------------------------------------------------------------------------------
// TParams

TParam* TParams::FindParam(const QString& name) const {
    // A linear search in list order: when a name was added twice, the earlier entry is the one
    // found.
    for (const auto& p : FItems)
        if (p->Name().compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

// For callers that need the entry to exist: the result is never null, a missing name raises
// instead.
TParam* TParams::ParamByName(const QString& name) const {
    if (TParam* p = FindParam(name))
        return p;
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

TParam* TParams::CreateParam(TFieldType type, const QString& name, TParamType paramType) {
    // Each entry has its own allocation, so the returned pointer survives later growth of the
    // vector.
    FItems.push_back(std::make_unique<TParam>(name, type, paramType));
    return FItems.back().get();
}

TParam* TParams::AddParam(const TParam& p) {
    FItems.push_back(std::make_unique<TParam>(p));
    return FItems.back().get();
}

// Matches by address, not by name, so one of several entries with the same name can be removed.
// The entry is destroyed here and p must not be used afterwards; a pointer that is not in the list
// changes nothing.
void TParams::RemoveParam(TParam* p) {
    for (auto it = FItems.begin(); it != FItems.end(); ++it)
        if (it->get() == p) {
            FItems.erase(it);
            return;
        }
}

void TParams::Assign(const TParams& o) {
    // The clear comes first, so o must be a different list; operator= checks that before calling.
    // Entries are copied, and pointers into the old ones become invalid.
    FItems.clear();
    FItems.reserve(o.FItems.size());
    for (const auto& p : o.FItems)
        FItems.push_back(std::make_unique<TParam>(*p));
}

bool TParams::IsEqual(const TParams& o) const {
    if (FItems.size() != o.FItems.size())
        return false;
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        const TParam& a = *FItems[i];
        const TParam& b = *o.FItems[i];
        // Position matters, and the name's case does not. ParamType takes no part in the
        // comparison.
        if (a.Name().compare(b.Name(), Qt::CaseInsensitive) != 0 || a.DataType() != b.DataType() ||
            !a.Value().SameAs(b.Value()))
            return false;
    }
    return true;
}

QString TParams::ParseSQL(const QString& sql, bool doCreate) {
    if (!doCreate)
        return sql;
    const QStringList names = ParseSQLParamNames(sql);
    QSet<QString> wanted;
    for (const QString& n : names)
        wanted.insert(n.toUpper());
    // The same names (declared order and types included): nothing to rebuild.
    bool same = true;
    QSet<QString> have;
    for (const auto& p : FItems) {
        const QString key = p->Name().toUpper();
        have.insert(key);
        if (!wanted.contains(key))
            same = false;
    }
    // The comparison is between sets, so order does not count: a list holding B, A against a text
    // with :A and :B is left as it is, in the order B, A.
    if (same && have == wanted)
        return sql;

    std::vector<std::unique_ptr<TParam>> rebuilt;
    rebuilt.reserve(std::size_t(names.size()));
    for (const QString& n : names) {
        std::unique_ptr<TParam> kept;
        // Ownership moves from the old list to the new one, so a kept parameter stays at the same
        // address. Moved entries leave a null behind, which the test on p skips. With a repeated
        // name the first entry is taken.
        for (auto& p : FItems)
            if (p && p->Name().compare(n, Qt::CaseInsensitive) == 0) {
                kept = std::move(p);
                break;
            }
        if (!kept)
            kept = std::make_unique<TParam>(n, TFieldType::ftUnknown, TParamType::ptInput);
        rebuilt.push_back(std::move(kept));
    }
    // Entries that were not moved out are destroyed here, and pointers to them become invalid.
    FItems = std::move(rebuilt);
    return sql;
}

QList<TProviderParam> TParams::ToProviderParams() const {
    QList<TProviderParam> out;
    out.reserve(qsizetype(FItems.size()));
    for (const auto& p : FItems) {
        TProviderParam pp;
        pp.name = p->Name();
        // A parameter that was never assigned goes out as Null, so the receiver has one form of
        // "no value" to handle.
        pp.value = p->Value().IsEmpty() ? Variant::Null() : p->Value();
        out.append(pp);
    }
    return out;
}

// Walks the text once, jumping over stretches where a colon means something else. For example,
// "select a::text, ':x' from t where b = :Id or c = :ID" gives the single name Id.
QStringList ParseSQLParamNames(const QString& sql) {
    QStringList names;
    QSet<QString> seen;
    const qsizetype n = sql.size();
    auto isNameChar = [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#') ||
               c == QLatin1Char('$');
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A quoted literal or identifier; a doubled quote stays inside it.
            ++i;
            while (i < n) {
                if (sql[i] == c) {
                    if (i + 1 < n && sql[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            // Steps past the closing quote. With an unclosed quote i ends beyond n, which simply
            // finishes the outer loop.
            ++i;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            // An unclosed comment takes the rest of the text with it.
            i = end < 0 ? n : end + 2;
            continue;
        }
        if (c == QLatin1Char(':')) {
            if (i + 1 < n && sql[i + 1] == QLatin1Char(':')) {
                // A '::' cast: skip both colons and the type name after them.
                i += 2;
                continue;
            }
            // Not a parameter after a name character (for example a time literal outside quotes).
            if (i > 0 && isNameChar(sql[i - 1]) && !sql[i - 1].isSpace()) {
                ++i;
                continue;
            }
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            // A colon with no name after it, as in ":=", adds nothing; the scan goes on from the
            // next character.
            if (j > i + 1) {
                const QString name = sql.mid(i + 1, j - i - 1);
                const QString key = name.toUpper();
                if (!seen.contains(key)) {
                    seen.insert(key);
                    names.append(name);
                }
            }
            i = j;
            continue;
        }
        ++i;
    }
    return names;
}
