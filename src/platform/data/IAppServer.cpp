/*
 * Maps field types to and from their wire names through one table, and supplies the default
 * packing of a provider's answer. Packing takes the column widths from the answer's fields, then
 * turns each row of values into a PackedRow through a single builder, in field order.
 */
#include "platform/data/IAppServer.h"

#include <array>

namespace {
struct TypeName {
    TFieldType type;
    const char* name;
};
constexpr std::array<TypeName, 14> kTypeNames{{
    {TFieldType::ftString, "string"},
    {TFieldType::ftFixedChar, "fixedchar"},
    {TFieldType::ftSmallint, "smallint"},
    {TFieldType::ftInteger, "integer"},
    {TFieldType::ftLargeint, "largeint"},
    {TFieldType::ftFloat, "float"},
    {TFieldType::ftCurrency, "currency"},
    {TFieldType::ftBCD, "bcd"},
    {TFieldType::ftDate, "date"},
    {TFieldType::ftTime, "time"},
    {TFieldType::ftDateTime, "datetime"},
    {TFieldType::ftBoolean, "boolean"},
    {TFieldType::ftMemo, "memo"},
    {TFieldType::ftBlob, "blob"},
}};
} // namespace

// A type without a table entry, such as ftUnknown, goes out as "string", so reading that name back
// gives ftString and not ftUnknown.
QString FieldTypeWireName(TFieldType t) {
    for (const auto& tn : kTypeNames)
        if (tn.type == t)
            return QString::fromLatin1(tn.name);
    return QStringLiteral("string");
}

// The match is exact and case-sensitive: "Integer" gives ftUnknown.
TFieldType FieldTypeFromWireName(const QString& name) {
    for (const auto& tn : kTypeNames)
        if (name == QLatin1String(tn.name))
            return tn.type;
    return TFieldType::ftUnknown;
}

std::vector<int> FixedTextWidths(const QList<TProviderField>& fields) {
    std::vector<int> widths;
    widths.reserve(std::size_t(fields.size()));
    for (const TProviderField& f : fields)
        widths.push_back(f.type == TFieldType::ftFixedChar && f.size > 0 ? f.size : 0);
    return widths;
}

// The fields are moved out first, so the column count and widths must come from `out.fields`. Pack
// empties each answered row as it goes, which keeps the unpacked and packed forms of a large
// answer from both staying whole in memory.
TPackedRecords IAppServer::AS_GetPackedRecords(const QString& provider, const QList<TProviderParam>& params,
                                               const Variant& commandText) {
    TProviderRecords answer = AS_GetRecords(provider, params, commandText);
    TPackedRecords out;
    out.fields = std::move(answer.fields);
    const std::size_t cols = std::size_t(out.fields.size());
    PackedRowBuilder builder(FixedTextWidths(out.fields));
    out.rows.reserve(answer.rows.size());
    for (std::vector<Variant>& row : answer.rows)
        out.rows.push_back(builder.Pack(row, cols));
    return out;
}
