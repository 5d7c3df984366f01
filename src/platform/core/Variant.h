#pragma once

#include "platform/core/TDateTime.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <variant>

// The variant value of the platform: Unassigned (empty) and Null are distinct from each other
// and from 0 and "". Arrays are zero-based with a high bound. Conversions follow the platform:
// a text that is no number raises EConvertError naming the text; Null converts to nothing but a
// text (empty) and raises EVariantError for numbers, dates and booleans.
enum class TVarType : quint8 {
    Empty, // unassigned
    Null,
    Boolean,
    Integer, // 32-bit (smallint and integer)
    Int64,
    Double,
    Currency, // a float that is money
    Date,     // TDateTime
    String,
    Bytes,
    Array,
};

class Variant;
using VariantList = QList<Variant>;

class Variant {
public:
    struct NullTag {
        bool operator==(const NullTag&) const = default;
    };
    struct CurrencyTag {
        double value;
        bool operator==(const CurrencyTag&) const = default;
    };

    Variant() = default; // Unassigned
    Variant(bool v) : d(v) {}
    Variant(int v) : d(v) {}
    Variant(qint64 v) : d(v) {}
    Variant(double v) : d(v) {}
    Variant(TDateTime v) : d(v) {}
    Variant(const QString& v) : d(v) {}
    Variant(QString&& v) : d(std::move(v)) {}
    Variant(const char* v) : d(QString::fromUtf8(v)) {}
    Variant(const QByteArray& v) : d(v) {}
    Variant(const VariantList& elements);
    Variant(std::initializer_list<Variant> elements) : Variant(VariantList(elements)) {}

    static Variant Null() { return Variant(NullTag{}); }
    static Variant Currency(double v) { return Variant(CurrencyTag{v}); }
    // VarArrayCreate([0, highBound]): highBound + 1 unassigned elements.
    static Variant ArrayOf(int highBound);

    TVarType VarType() const { return static_cast<TVarType>(d.index()); }
    bool IsEmpty() const { return VarType() == TVarType::Empty; }
    bool IsNull() const { return VarType() == TVarType::Null; }
    bool IsEmptyOrNull() const { return IsEmpty() || IsNull(); }
    bool IsNumeric() const;
    bool IsArray() const { return VarType() == TVarType::Array; }

    // Conversions as the platform does them.
    QString AsString() const; // Null and Unassigned give ""
    int AsInteger() const;    // rounds floats half to even, parses texts
    qint64 AsInt64() const;
    double AsFloat() const;
    bool AsBoolean() const;       // texts "True"/"False" (any case), numbers non-zero
    TDateTime AsDateTime() const; // numbers are day counts, texts parse with the session format
    QByteArray AsBytes() const;

    // Arrays: low bound 0, high bound Count() - 1; -1 for an empty array.
    int HighBound() const;
    int Count() const { return HighBound() + 1; }
    const Variant& operator[](int i) const;
    Variant& operator[](int i);
    const VariantList& Elements() const;
    VariantList& Elements();

    // Equality as the platform compares variants: Null = Null, Unassigned = Unassigned, numbers
    // by value across types, texts exactly, dates by value; Null never equals a value.
    bool operator==(const Variant& o) const;
    bool operator!=(const Variant& o) const { return !(*this == o); }
    // Same type and same value (Integer 1 differs from Double 1.0); arrays element by element.
    bool SameAs(const Variant& o) const;

    // Edges: QVariant() for Unassigned, a null QVariant of std::nullptr_t for Null.
    QVariant ToQVariant() const;
    static Variant FromQVariant(const QVariant& v);

    // Raw access for the engine and the wire codec.
    using Storage = std::variant<std::monostate, NullTag, bool, int, qint64, double, CurrencyTag, TDateTime,
                                 QString, QByteArray, std::shared_ptr<VariantList>>;
    const Storage& Raw() const { return d; }

    // Name of the type as the platform's messages say it ("Null", "Integer", "String", ...).
    static QString TypeName(TVarType t);

private:
    explicit Variant(NullTag t) : d(t) {}
    explicit Variant(CurrencyTag c) : d(c) {}
    void Detach();

    Storage d;
};

// Shorthands the business code reads as the platform's functions.
inline bool VarIsNull(const Variant& v) {
    return v.IsNull();
}
inline bool VarIsEmpty(const Variant& v) {
    return v.IsEmpty();
}
inline bool VarIsArray(const Variant& v) {
    return v.IsArray();
}
inline int VarArrayHighBound(const Variant& v) {
    return v.HighBound();
}
inline QString VarToStr(const Variant& v) {
    return v.AsString();
}
Variant VarArrayOf(const VariantList& elements);
