/*
 * Converts a dynamically typed value to the type a caller asks for, compares such values and
 * exchanges them with QVariant. The conversions switch on VarType() and then read the matching
 * alternative of d, so the two must agree. Empty converts to a zero or empty value, while Null
 * raises an error except as text. Texts are parsed and numbers written by the SysUtils routines,
 * so results follow the session's format settings. Arrays sit behind a shared pointer, and the
 * non-const accessors call Detach before they hand out anything writable.
 */
#include "platform/core/Variant.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"

#include <QDateTime>
#include <QStringList>

#include <cmath>
#include <limits>

namespace {

// Being noreturn, this can end a conversion after its switch without a dummy return value.
[[noreturn]] void CannotConvert(TVarType from, TVarType to) {
    throw EVariantError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                            .arg(Variant::TypeName(from), Variant::TypeName(to)));
}

[[noreturn]] void Overflow() {
    throw EVariantError(QStringLiteral("Invalid variant operation: arithmetic overflow"));
}

// Rounds half to even, as the platform turns floats into integers, and checks the range.
template <typename T> T RoundTo(double value) {
    // NaN compares false with both bounds below and would slip through the range check into an
    // undefined cast, so it is refused first.
    if (!std::isfinite(value))
        Overflow();
    const double r = std::nearbyint(value); // default rounding mode: to nearest, ties to even
    // The upper bound is exclusive and exact: the largest 64-bit integer has no double, and its
    // nearest one (2^63) is already out of range.
    const double upper = std::ldexp(1.0, std::numeric_limits<T>::digits);
    // For qint64 the accepted range is -2^63 up to but not including 2^63. The check uses the
    // rounded value, the one that is cast. Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4
    // and -2.5 gives -2.
    if (r < static_cast<double>(std::numeric_limits<T>::min()) || r >= upper)
        Overflow();
    return static_cast<T>(r);
}

// A text as a number: an integer text first (so large integers keep every digit), then a
// float text in the session format.
bool TextToNumber(const QString& s, double& value) {
    qint64 i = 0;
    // This path also takes hexadecimal texts: "$1F" gives 31, which the float parser would not
    // read.
    if (TryStrToInt64(s, i)) {
        value = static_cast<double>(i);
        return true;
    }
    return TryStrToFloat(s, value);
}

const VariantList& EmptyList() {
    // One lasting list lets the const Elements() return a reference even when the variant holds no
    // array.
    static const VariantList list;
    return list;
}

} // namespace

Variant::Variant(const VariantList& elements) : d(std::make_shared<VariantList>(elements)) {}

Variant Variant::ArrayOf(int highBound) {
    // The bound is inclusive: 2 gives three elements, indexes 0 to 2. A negative bound gives an
    // empty array, which is still an array.
    return Variant(VariantList(highBound < 0 ? 0 : highBound + 1));
}

Variant VarArrayOf(const VariantList& elements) {
    return Variant(elements);
}

bool Variant::IsNumeric() const {
    // Booleans and dates are left out, although AsFloat converts both.
    switch (VarType()) {
    case TVarType::Integer:
    case TVarType::Int64:
    case TVarType::Double:
    case TVarType::Currency:
        return true;
    default:
        return false;
    }
}

QString Variant::TypeName(TVarType t) {
    switch (t) {
    case TVarType::Empty:
        return QStringLiteral("Empty");
    case TVarType::Null:
        return QStringLiteral("Null");
    case TVarType::Boolean:
        return QStringLiteral("Boolean");
    case TVarType::Integer:
        return QStringLiteral("Integer");
    case TVarType::Int64:
        return QStringLiteral("Int64");
    case TVarType::Double:
        return QStringLiteral("Double");
    case TVarType::Currency:
        return QStringLiteral("Currency");
    case TVarType::Date:
        return QStringLiteral("Date");
    case TVarType::String:
        return QStringLiteral("String");
    case TVarType::Bytes:
        return QStringLiteral("Array Byte");
    case TVarType::Array:
        return QStringLiteral("Array Variant");
    }
    // Reached only by a value outside the enumeration, since the switch names each type.
    return QStringLiteral("Unknown");
}

QString Variant::AsString() const {
    switch (VarType()) {
    case TVarType::Empty:
    case TVarType::Null:
        // Both give an empty text, so the difference between Empty and Null is lost here.
        return QString();
    case TVarType::Boolean:
        return std::get<bool>(d) ? QStringLiteral("True") : QStringLiteral("False");
    case TVarType::Integer:
        return QString::number(std::get<int>(d));
    case TVarType::Int64:
        return QString::number(std::get<qint64>(d));
    case TVarType::Double:
        // The session's decimal separator applies: with the default settings 1.5 becomes "1,5".
        // Such a text reads back correctly only under the same settings.
        return FloatToStr(std::get<double>(d));
    case TVarType::Currency:
        return CurrToStr(std::get<CurrencyTag>(d).value);
    case TVarType::Date:
        return DateTimeToStr(std::get<TDateTime>(d));
    case TVarType::String:
        return std::get<QString>(d);
    case TVarType::Bytes:
        // Sequences that are not valid UTF-8 turn into replacement characters, so binary data does
        // not survive a trip through text; AsBytes returns it untouched.
        return QString::fromUtf8(std::get<QByteArray>(d));
    case TVarType::Array:
        break;
    }
    CannotConvert(VarType(), TVarType::String);
}

qint64 Variant::AsInt64() const {
    switch (VarType()) {
    case TVarType::Empty:
        return 0;
    case TVarType::Boolean:
        // True is -1, not 1, here and in AsFloat; operator== relies on the same value.
        return std::get<bool>(d) ? -1 : 0;
    case TVarType::Integer:
        return std::get<int>(d);
    case TVarType::Int64:
        return std::get<qint64>(d);
    case TVarType::Double:
        return RoundTo<qint64>(std::get<double>(d));
    case TVarType::Currency:
        return RoundTo<qint64>(std::get<CurrencyTag>(d).value);
    case TVarType::Date:
        // A date rounds to the nearest day instead of dropping its time: 45000.75 gives 45001.
        // Noon is a tie and goes to the even day, so 45000.5 gives 45000 and 45001.5 gives 45002.
        return RoundTo<qint64>(std::get<TDateTime>(d).Val());
    case TVarType::String: {
        const QString& s = std::get<QString>(d);
        qint64 i = 0;
        // Integer parsing comes first because a double holds whole numbers exactly only up to
        // 2^53; "9007199254740993" would come out of the float path changed. Other texts are read
        // as floats and rounded, so "2,5" gives 2 when the decimal separator is a comma.
        if (TryStrToInt64(s, i))
            return i;
        double f = 0;
        if (TryStrToFloat(s, f))
            return RoundTo<qint64>(f);
        throw EConvertError(QStringLiteral("'%1' no es un valor entero válido").arg(s));
    }
    default:
        break;
    }
    CannotConvert(VarType(), TVarType::Int64);
}

int Variant::AsInteger() const {
    // AsInt64 would refuse these types too, but its message would name Int64 as the target.
    // Checking here makes the error name Integer.
    switch (VarType()) {
    case TVarType::Null:
    case TVarType::Bytes:
    case TVarType::Array:
        CannotConvert(VarType(), TVarType::Integer);
    default:
        break;
    }
    const qint64 v = AsInt64();
    // AsInt64 has already done any rounding, so only the narrower range is left to check. A value
    // that does not fit raises an error instead of being cut to its low bits.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        Overflow();
    return static_cast<int>(v);
}

double Variant::AsFloat() const {
    switch (VarType()) {
    case TVarType::Empty:
        return 0.0;
    case TVarType::Boolean:
        return std::get<bool>(d) ? -1.0 : 0.0;
    case TVarType::Integer:
        return std::get<int>(d);
    case TVarType::Int64:
        // Beyond 2^53 neighbouring integers can give the same double, which is why operator== does
        // not take this route for two integers.
        return static_cast<double>(std::get<qint64>(d));
    case TVarType::Double:
        return std::get<double>(d);
    case TVarType::Currency:
        return std::get<CurrencyTag>(d).value;
    case TVarType::Date:
        return std::get<TDateTime>(d).Val();
    case TVarType::String: {
        const QString& s = std::get<QString>(d);
        double f = 0;
        if (TextToNumber(s, f))
            return f;
        throw EConvertError(QStringLiteral("'%1' no es un número válido").arg(s));
    }
    default:
        break;
    }
    CannotConvert(VarType(), TVarType::Double);
}

bool Variant::AsBoolean() const {
    switch (VarType()) {
    case TVarType::Empty:
        return false;
    case TVarType::Boolean:
        return std::get<bool>(d);
    case TVarType::Integer:
    case TVarType::Int64:
    case TVarType::Double:
    case TVarType::Currency:
    case TVarType::Date:
        // Anything but zero is true, so 0.5 and -1 both are. A date is false only when it is the
        // zero date at midnight.
        return AsFloat() != 0.0;
    case TVarType::String:
        // A text that is neither a truth word nor a number raises EConvertError instead of
        // counting as false.
        return StrToBool(std::get<QString>(d));
    default:
        break;
    }
    CannotConvert(VarType(), TVarType::Boolean);
}

TDateTime Variant::AsDateTime() const {
    switch (VarType()) {
    case TVarType::Empty:
        return TDateTime();
    case TVarType::Integer:
    case TVarType::Int64:
    case TVarType::Double:
    case TVarType::Currency:
        // The number is taken as days since 1899-12-30 with the time as fraction: 1.25 is
        // 1899-12-31 06:00. Booleans have no case here and are refused, unlike in AsFloat.
        return TDateTime(AsFloat());
    case TVarType::Date:
        return std::get<TDateTime>(d);
    case TVarType::String: {
        const QString& s = std::get<QString>(d);
        TDateTime dt;
        if (TryStrToDateTime(s, dt))
            return dt;
        throw EConvertError(QStringLiteral("'%1' no es una fecha válida").arg(s));
    }
    default:
        break;
    }
    CannotConvert(VarType(), TVarType::Date);
}

QByteArray Variant::AsBytes() const {
    switch (VarType()) {
    case TVarType::Empty:
        return QByteArray();
    case TVarType::Bytes:
        return std::get<QByteArray>(d);
    case TVarType::String:
        // The counterpart of AsString, which reads bytes as UTF-8. Numbers, dates and booleans
        // have no byte form and end in the error below.
        return std::get<QString>(d).toUtf8();
    default:
        break;
    }
    CannotConvert(VarType(), TVarType::Bytes);
}

int Variant::HighBound() const {
    if (!IsArray())
        throw EVariantError(QStringLiteral("Variant is not an array"));
    // An empty array gives -1, so a loop from 0 up to and including HighBound() does not run.
    return static_cast<int>(std::get<std::shared_ptr<VariantList>>(d)->size()) - 1;
}

// Reading is lenient: a non-array looks like an empty list. The non-const overload throws instead,
// because there would be nothing to write into.
const VariantList& Variant::Elements() const {
    if (!IsArray())
        return EmptyList();
    return *std::get<std::shared_ptr<VariantList>>(d);
}

VariantList& Variant::Elements() {
    if (!IsArray())
        throw EVariantError(QStringLiteral("Variant is not an array"));
    // Detaching happens now, not when the caller writes. A reference kept while the variant is
    // copied would therefore write into both copies, so fetch it again after copying.
    Detach();
    return *std::get<std::shared_ptr<VariantList>>(d);
}

const Variant& Variant::operator[](int i) const {
    const VariantList& list = Elements();
    // A non-array came back as an empty list, so its error here is "out of bounds", whereas the
    // non-const operator reports that it is not an array.
    if (!IsArray() || i < 0 || i >= list.size())
        throw EVariantError(QStringLiteral("Variant or safe array index out of bounds"));
    return list[i];
}

Variant& Variant::operator[](int i) {
    // Elements() detaches before the index is checked, so even a plain read through a non-const
    // variant gives it its own list when the array was shared.
    VariantList& list = Elements();
    if (i < 0 || i >= list.size())
        throw EVariantError(QStringLiteral("Variant or safe array index out of bounds"));
    return list[i];
}

// Arrays share their elements between copies until one copy is written.
void Variant::Detach() {
    auto& p = std::get<std::shared_ptr<VariantList>>(d);
    // Only this level is separated. Nested arrays keep their own shared pointers and split when
    // they are written in turn.
    if (p.use_count() > 1)
        p = std::make_shared<VariantList>(*p);
}

// Loose equality that converts between types; SameAs is the strict one. The order of the tests
// matters: each step removes the types that the conversions further down would throw on. It is not
// transitive: with a comma as decimal separator the texts "1" and "1,0" both equal the number 1
// but not each other.
bool Variant::operator==(const Variant& o) const {
    const TVarType a = VarType();
    const TVarType b = o.VarType();
    // Null equals Null and Empty equals Empty, but the two differ from each other and from any
    // real value, including 0 and the empty text.
    if (a == TVarType::Empty || b == TVarType::Empty || a == TVarType::Null || b == TVarType::Null)
        return a == b;
    if (a == TVarType::Array || b == TVarType::Array) {
        if (a != b)
            return false;
        // Elements are compared with this same loose operator, so an Integer 1 matches a Double
        // 1.0 inside arrays too.
        return Elements() == o.Elements();
    }
    if (a == TVarType::Bytes || b == TVarType::Bytes)
        return a == b && std::get<QByteArray>(d) == std::get<QByteArray>(o.d);
    if (a == TVarType::String && b == TVarType::String)
        return std::get<QString>(d) == std::get<QString>(o.d);
    if (a == TVarType::Boolean || b == TVarType::Boolean) {
        if (a == b)
            return std::get<bool>(d) == std::get<bool>(o.d);
        // A boolean against a text compares with the text as a boolean; against a number, as the
        // platform's -1/0.
        const Variant& other = a == TVarType::Boolean ? o : *this;
        const bool mine = a == TVarType::Boolean ? std::get<bool>(d) : std::get<bool>(o.d);
        if (other.VarType() == TVarType::String) {
            bool v = false;
            return TryStrToBool(other.AsString(), v) && v == mine;
        }
        // A number must be exactly -1 to equal true. The number 1 does not, although AsBoolean
        // turns it into true.
        return other.AsFloat() == (mine ? -1.0 : 0.0);
    }
    // Numbers and dates by value; a text against a number or a date is converted, and a text
    // that does not convert is simply not equal.
    if (a == TVarType::String || b == TVarType::String) {
        const Variant& text = a == TVarType::String ? *this : o;
        const Variant& other = a == TVarType::String ? o : *this;
        const QString& s = std::get<QString>(text.d);
        if (other.VarType() == TVarType::Date) {
            TDateTime dt;
            // The Try form keeps a comparison from throwing on an unreadable text.
            return TryStrToDateTime(s, dt) && dt == std::get<TDateTime>(other.d);
        }
        double f = 0;
        // The other side can only be a number by now, so AsFloat cannot throw.
        return TextToNumber(s, f) && f == other.AsFloat();
    }
    // Compared as integers because 9007199254740992 and 9007199254740993 become the same double.
    if ((a == TVarType::Integer || a == TVarType::Int64) && (b == TVarType::Integer || b == TVarType::Int64))
        return AsInt64() == o.AsInt64();
    // A date meets a number by its day count, so midnight of 1899-12-31 equals 1.
    return AsFloat() == o.AsFloat();
}

bool Variant::SameAs(const Variant& o) const {
    // Comparing d directly would compare the shared pointers, that is, whether both are the same
    // list. Walking the elements compares content, and the recursion does the same for nested
    // arrays.
    if (IsArray() && o.IsArray()) {
        const VariantList& a = Elements();
        const VariantList& b = o.Elements();
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (!a[i].SameAs(b[i]))
                return false;
        return true;
    }
    // The stored type must match as well as the value: Integer 1 and Int64 1 are equal for
    // operator== but not the same here.
    return d == o.d;
}

QVariant Variant::ToQVariant() const {
    switch (VarType()) {
    case TVarType::Empty:
        return QVariant();
    case TVarType::Null:
        // A valid QVariant of the null pointer type keeps Null apart from Empty, which becomes an
        // invalid one. FromQVariant recognises both and restores them.
        return QVariant(QMetaType::fromType<std::nullptr_t>());
    case TVarType::Boolean:
        return QVariant(std::get<bool>(d));
    case TVarType::Integer:
        return QVariant(std::get<int>(d));
    case TVarType::Int64:
        return QVariant(std::get<qint64>(d));
    case TVarType::Double:
        return QVariant(std::get<double>(d));
    case TVarType::Currency:
        // The currency mark is lost: this reads back through FromQVariant as a Double.
        return QVariant(std::get<CurrencyTag>(d).value);
    case TVarType::Date:
        // A day count too large for a calendar date gives an invalid QDateTime, which reads back
        // as Null.
        return QVariant(std::get<TDateTime>(d).ToQDateTime());
    case TVarType::String:
        return QVariant(std::get<QString>(d));
    case TVarType::Bytes:
        return QVariant(std::get<QByteArray>(d));
    case TVarType::Array: {
        QVariantList list;
        for (const Variant& e : Elements())
            list.append(e.ToQVariant());
        return QVariant(list);
    }
    }
    return QVariant();
}

Variant Variant::FromQVariant(const QVariant& v) {
    // This test must come first, since an invalid QVariant also reports isNull and would turn into
    // Null instead of Empty.
    if (!v.isValid())
        return Variant();
    const int type = v.typeId();
    if (type == QMetaType::Nullptr || v.isNull())
        return Null();
    switch (type) {
    case QMetaType::Bool:
        return Variant(v.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return Variant(v.toInt());
    case QMetaType::UInt: {
        const qint64 i = v.toLongLong();
        // The smallest type that fits is chosen: 2147483647 stays an Integer, while 3000000000
        // becomes an Int64.
        if (i <= std::numeric_limits<int>::max())
            return Variant(static_cast<int>(i));
        return Variant(i);
    }
    case QMetaType::Long:
    case QMetaType::LongLong:
        // The width of long depends on the platform, so both types become Int64 whatever the
        // value.
        return Variant(static_cast<qint64>(v.toLongLong()));
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        // Values above 2^63 - 1 would turn negative as qint64. They become a Double, which keeps
        // the size but may lose the last digits.
        if (u > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            return Variant(static_cast<double>(u));
        return Variant(static_cast<qint64>(u));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return Variant(v.toDouble());
    case QMetaType::QString:
        return Variant(v.toString());
    case QMetaType::QChar:
        return Variant(QString(v.toChar()));
    case QMetaType::QByteArray:
        return Variant(v.toByteArray());
    case QMetaType::QDate: {
        const QDate date = v.toDate();
        // FromQDate turns an invalid date into the zero date, which could not be told from a real
        // 1899-12-30, so invalid ones become Null here. The date-time and time cases follow the
        // same rule.
        return date.isValid() ? Variant(TDateTime::FromQDate(date)) : Null();
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.isValid() ? Variant(TDateTime::FromQDateTime(dt)) : Null();
    }
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        // Only the day fraction is stored: 06:00 becomes 0.25, on the zero date.
        return t.isValid() ? Variant(TDateTime::FromQTime(t)) : Null();
    }
    case QMetaType::QVariantList: {
        VariantList list;
        for (const QVariant& e : v.toList())
            list.append(FromQVariant(e));
        return Variant(list);
    }
    case QMetaType::QStringList: {
        VariantList list;
        for (const QString& e : v.toStringList())
            list.append(Variant(e));
        return Variant(list);
    }
    default:
        break;
    }
    // Other types are kept as text when Qt can convert them to it; the rest become an empty
    // Variant without an error.
    if (v.canConvert<QString>())
        return Variant(v.toString());
    return Variant();
}
