/*
 * Turns one expression typed by the user into an SQL condition whose values are bound as
 * parameters. The expression is tried against a fixed series of anchored patterns, and what
 * matches none of them is taken as a plain value to compare for equality. Each value is unquoted,
 * read according to its kind and handed to the parameter sink, which answers the reference to
 * write in the text. Whatever cannot be read ends in an EConvertError instead of a partial
 * condition.
 */
#include "framework/qbe/QbeConditions.h"

#include "framework/data/SqlText.h"
#include "platform/core/Exceptions.h"

#include <QRegularExpression>

QString TQbeParamSink::Add(const Variant& value, TFieldType type) {
    // The counter is raised before use, so the first name ends in _1. It belongs to the sink, so
    // two sinks that fill the same list need different prefixes to keep the names unique.
    const QString name = QStringLiteral("%1_%2").arg(FPrefix).arg(++FNext);
    TParam* p = FParams.CreateParam(type, name);
    p->SetValue(value);
    p->SetDataType(type);
    return QLatin1Char(':') + name;
}

namespace {

// Never returns, which is why callers can go on to use a value, or end a branch, without a return
// after it.
[[noreturn]] void Refuse(const QString& caption, const QString& expression, TQbeValueKind kind,
                         const TFormatSettings& fs) {
    QString text = QStringLiteral("El filtro de \"%1\" no es válido: %2").arg(caption, expression.trimmed());
    if (kind == TQbeValueKind::Date)
        text += QStringLiteral("\rLas fechas se escriben con el formato %1.").arg(fs.ShortDateFormat);
    else if (kind == TQbeValueKind::Number)
        text += QStringLiteral("\rSe espera un número.");
    throw EConvertError(text);
}

// A value as the user wrote it: quoted ('O''Brien') or bare. False for a stray quote.
bool Unquote(const QString& written, QString& value) {
    // Quoted text loses its outer quotes and has its doubled ones halved: 'O''Brien' gives
    // O'Brien, and '' gives an empty text. A bare O'Brien is refused, as is a lone quote, which is
    // too short to be a pair.
    const QString s = written.trimmed();
    if (s.size() >= 2 && s.startsWith(QLatin1Char('\'')) && s.endsWith(QLatin1Char('\''))) {
        QString inner = s.mid(1, s.size() - 2);
        // Works on a copy: once the doubled quotes are taken out, a quote that remains was not
        // doubled.
        if (QString(inner).remove(QStringLiteral("''")).contains(QLatin1Char('\'')))
            return false;
        value = inner.replace(QStringLiteral("''"), QStringLiteral("'"));
        return true;
    }
    if (s.contains(QLatin1Char('\'')))
        return false;
    value = s;
    return true;
}

bool ReadValue(const QString& written, TQbeValueKind kind, const TFormatSettings& fs, Variant& value,
               TFieldType& type) {
    QString s;
    if (!Unquote(written, s))
        return false;
    switch (kind) {
    case TQbeValueKind::Text:
        value = s;
        type = TFieldType::ftString;
        return true;
    case TQbeValueKind::Number: {
        // At most 18 digits, which fit in 64 bits without overflow. Longer numbers and those with
        // decimals go on to the floating-point reading below.
        static const QRegularExpression kInteger(QStringLiteral("^[+-]?\\d{1,18}$"));
        if (kInteger.match(s).hasMatch()) {
            value = s.toLongLong();
            type = TFieldType::ftLargeint;
            return true;
        }
        double d = 0;
        // The session's separator is tried first and the point second, so with a decimal comma
        // both 12,5 and 12.5 can be read.
        if (TryStrToFloat(s, d, fs) || TryStrToFloat(s, d, TFormatSettings::Invariant())) {
            value = d;
            type = TFieldType::ftFloat;
            return true;
        }
        return false;
    }
    case TQbeValueKind::Date: {
        TDateTime d;
        if (s.isEmpty() || !TryStrToDate(s, d, fs))
            return false;
        value = d;
        type = TFieldType::ftDate;
        return true;
    }
    }
    return false;
}

} // namespace

QString QbeValueCondition(const QString& column, TQbeValueKind kind, const QString& expression,
                          TQbeParamSink& params, const TFormatSettings& fs, const QString& caption) {
    const QString e = expression.trimmed();
    if (e.isEmpty())
        return {};
    const auto opts =
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption;
    // These patterns are anchored at both ends, and a quoted value begins with a quote, so a text
    // such as 'LIKE X' matches none of them and is compared literally.
    static const QRegularExpression kIsNull(QStringLiteral("^IS\\s+(NOT\\s+)?NULL$"), opts);
    static const QRegularExpression kIn(QStringLiteral("^(NOT\\s+)?IN\\s*\\((.*)\\)$"), opts);
    static const QRegularExpression kBetween(QStringLiteral("^(NOT\\s+)?BETWEEN\\s+(.+)$"), opts);
    static const QRegularExpression kLike(QStringLiteral("^(NOT\\s+)?LIKE\\s+(.+)$"), opts);
    // The two-character operators come before the single ones; otherwise >=5 would be read as >
    // with the value =5.
    static const QRegularExpression kOperator(QStringLiteral("^(<>|!=|>=|<=|=|>|<)\\s*(.*)$"), opts);

    auto bind = [&](const QString& written) {
        Variant v;
        TFieldType type = TFieldType::ftUnknown;
        if (!ReadValue(written, kind, fs, v, type))
            Refuse(caption, expression, kind, fs);
        return params.Add(v, type);
    };
    // Valid for the four patterns whose first group is the optional NOT. In kOperator the first
    // group is the operator itself.
    auto negation = [](const QRegularExpressionMatch& m) {
        return m.capturedLength(1) > 0 ? QStringLiteral("NOT ") : QString();
    };

    QRegularExpressionMatch m = kIsNull.match(e);
    if (m.hasMatch())
        return column + QStringLiteral(" IS ") + negation(m) + QStringLiteral("NULL");

    m = kIn.match(e);
    if (m.hasMatch()) {
        const QStringList items = SqlClauses::SplitList(m.captured(2));
        QStringList refs;
        // Each item gets its own parameter: with the prefix QBEF, IN (1, 2) gives IN (:QBEF_1,
        // :QBEF_2). An empty item is refused, not skipped.
        for (const QString& item : items) {
            if (item.isEmpty())
                Refuse(caption, expression, kind, fs);
            refs << bind(item);
        }
        if (refs.isEmpty())
            Refuse(caption, expression, kind, fs);
        return column + QLatin1Char(' ') + negation(m) + QStringLiteral("IN (") +
               refs.join(QStringLiteral(", ")) + QLatin1Char(')');
    }

    m = kBetween.match(e);
    if (m.hasMatch()) {
        const QString rest = m.captured(2);
        // The first AND outside parentheses separates the limits. For 10 AND 20 it stands at
        // position 3 with length 3, leaving "10 " and " 20", which are trimmed when read.
        for (const SqlClauses::TToken& t : SqlClauses::Tokenize(rest))
            if (t.kind == SqlClauses::TTokenKind::Word && t.depth == 0 && t.upper == QLatin1String("AND")) {
                // Bound in separate statements so that the lower limit gets the lower parameter
                // number; within one expression C++ would not fix the order of the two calls.
                const QString low = bind(rest.left(t.pos));
                const QString high = bind(rest.mid(t.pos + t.len));
                return column + QLatin1Char(' ') + negation(m) + QStringLiteral("BETWEEN ") + low +
                       QStringLiteral(" AND ") + high;
            }
        Refuse(caption, expression, kind, fs);
    }

    m = kLike.match(e);
    if (m.hasMatch()) {
        if (kind != TQbeValueKind::Text)
            Refuse(caption, expression, kind, fs);
        return column + QLatin1Char(' ') + negation(m) + QStringLiteral("LIKE ") + bind(m.captured(2));
    }

    m = kOperator.match(e);
    if (m.hasMatch()) {
        QString op = m.captured(1);
        if (op == QLatin1String("!="))
            op = QStringLiteral("<>");
        // An operator with nothing after it is refused, but = '' on a text column passes, because
        // the two quotes are a written empty value.
        if (m.captured(2).trimmed().isEmpty())
            Refuse(caption, expression, kind, fs);
        return column + QLatin1Char(' ') + op + QLatin1Char(' ') + bind(m.captured(2));
    }
    return column + QStringLiteral(" = ") + bind(e);
}
