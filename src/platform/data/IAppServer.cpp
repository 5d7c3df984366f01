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

QString FieldTypeWireName(TFieldType t) {
    for (const auto& tn : kTypeNames)
        if (tn.type == t)
            return QString::fromLatin1(tn.name);
    return QStringLiteral("string");
}

TFieldType FieldTypeFromWireName(const QString& name) {
    for (const auto& tn : kTypeNames)
        if (name == QLatin1String(tn.name))
            return tn.type;
    return TFieldType::ftUnknown;
}
