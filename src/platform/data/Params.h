#pragma once

#include "platform/core/Variant.h"
#include "platform/data/IAppServer.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

enum class TParamType : quint8 { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

// One named, typed input value of a query. The value setters fix the type.
class TParam {
public:
    TParam() = default;
    TParam(const QString& name, TFieldType type = TFieldType::ftUnknown,
           TParamType paramType = TParamType::ptInput)
        : FName(name), FDataType(type), FParamType(paramType) {}

    const QString& Name() const { return FName; }
    void SetName(const QString& name) { FName = name; }
    TFieldType DataType() const { return FDataType; }
    void SetDataType(TFieldType type) { FDataType = type; }
    TParamType ParamType() const { return FParamType; }
    void SetParamType(TParamType t) { FParamType = t; }

    // Unassigned until a value is set; IsNull is true for Unassigned and Null.
    const Variant& Value() const { return FValue; }
    void SetValue(const Variant& v); // the type follows the value when it was unknown
    bool IsNull() const { return FValue.IsEmptyOrNull(); }
    void Clear() { FValue = Variant::Null(); }

    QString AsString() const { return FValue.AsString(); }
    int AsInteger() const { return IsNull() ? 0 : FValue.AsInteger(); }
    qint64 AsLargeInt() const { return IsNull() ? 0 : FValue.AsInt64(); }
    double AsFloat() const { return IsNull() ? 0.0 : FValue.AsFloat(); }
    double AsCurrency() const { return AsFloat(); }
    TDateTime AsDateTime() const { return IsNull() ? TDateTime() : FValue.AsDateTime(); }
    TDateTime AsDate() const { return AsDateTime(); }
    bool AsBoolean() const { return IsNull() ? false : FValue.AsBoolean(); }

    void SetAsString(const QString& v);
    void SetAsInteger(int v);
    void SetAsSmallInt(int v);
    void SetAsLargeInt(qint64 v);
    void SetAsFloat(double v);
    void SetAsCurrency(double v);
    void SetAsDateTime(TDateTime v);
    void SetAsDate(TDateTime v);
    void SetAsTime(TDateTime v);
    void SetAsBoolean(bool v);

private:
    QString FName;
    TFieldType FDataType = TFieldType::ftUnknown;
    TParamType FParamType = TParamType::ptInput;
    Variant FValue;
};

// An ordered list of parameters. Pointers returned stay valid until the entry is removed.
class TParams {
public:
    TParams() = default;
    TParams(const TParams& o) { Assign(o); }
    TParams& operator=(const TParams& o) {
        if (this != &o)
            Assign(o);
        return *this;
    }

    int Count() const { return int(FItems.size()); }
    TParam* Items(int i) const { return FItems.at(std::size_t(i)).get(); }
    TParam* operator[](int i) const { return Items(i); }
    // First entry of that name, without regard to case.
    TParam* FindParam(const QString& name) const;
    TParam* ParamByName(const QString& name) const; // raises EDatabaseError "Parameter 'X' not found"
    Variant ParamValue(const QString& name) const { return ParamByName(name)->Value(); }

    // Adds an entry (a name may repeat when created explicitly).
    TParam* CreateParam(TFieldType type, const QString& name, TParamType paramType = TParamType::ptInput);
    TParam* AddParam(const TParam& p);
    void RemoveParam(TParam* p);
    void Clear() { FItems.clear(); }
    void Assign(const TParams& o);
    bool IsEqual(const TParams& o) const; // same names, types and values in the same order

    // Fills the list from the :NAME tokens of an SQL text, one entry per distinct name in order
    // of first appearance; entries whose names stay keep their types and values, the others
    // are dropped. Text in quotes, comments and '::' casts are skipped. Returns the text.
    QString ParseSQL(const QString& sql, bool doCreate = true);

    // The values as the application server receives them.
    QList<TProviderParam> ToProviderParams() const;

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    std::vector<std::unique_ptr<TParam>> FItems;
};

// The distinct :NAME parameter names of an SQL text in order of first appearance.
QStringList ParseSQLParamNames(const QString& sql);
