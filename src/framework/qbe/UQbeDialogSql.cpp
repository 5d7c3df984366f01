/*
 * Reads the text typed in each row into SQL conditions, with the values handed to a parameter
 * sink, and builds the matching ORDER BY list. QbeAsignarSQL drives the work: it skips rows that
 * give no condition, makes a TRowReader for each remaining row and joins the results. The reader
 * is a recursive descent parser, Expression to Term to Predicate, that moves one shared token
 * index forward and cuts values out of the typed text by token position. A row that does not read
 * leaves the parser as an EConvertError and reaches the caller as an EQbeCriterio with the row's
 * index.
 */
#include "framework/qbe/UQbeDialogSql.h"

#include "framework/data/SqlText.h"
#include "framework/qbe/QbeConditions.h"

#include <QRegularExpression>

using SqlClauses::TToken;
using SqlClauses::TTokenKind;

namespace {

// A column that a row's expression may name: the text written in the SQL and how its values read.
struct TColumnRef {
    QString campo; // the "CAMPO" of the field list
    QString sql;   // as it goes into the condition (qualified with the prefix when it had none)
    QString tipo;  // "S", "M", "D", "I"
    QString caption;
    // Any type other than "D", "S" or "M" is read as a number. Memo counts as text here;
    // TextCondition tells the two apart by `tipo`.
    TQbeValueKind Kind() const {
        if (tipo == QLatin1String("D"))
            return TQbeValueKind::Date;
        if (tipo == QLatin1String("S") || tipo == QLatin1String("M"))
            return TQbeValueKind::Text;
        return TQbeValueKind::Number;
    }
};

// A name that already holds a dot keeps its own qualifier: with the prefix "E.", COD_EMPL becomes
// E.COD_EMPL while C.COD_EMPL stays as it is.
QString ColumnSql(const QString& campo, const QString& prefijo) {
    return campo.contains(QLatin1Char('.')) ? campo : prefijo + campo;
}

QString Unqualified(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.mid(dot + 1);
}

// The comparison is with the token's `upper`, so `word` must be passed in capitals.
bool IsWord(const TToken& t, const char* word) {
    return t.kind == TTokenKind::Word && t.upper == QLatin1String(word);
}

bool IsPunct(const TToken& t, const char* text) {
    return t.kind == TTokenKind::Punct && t.upper == QLatin1String(text);
}

bool IsComparison(const TToken& t) {
    static const QStringList kOps = {QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("!="),
                                     QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("<"),
                                     QStringLiteral("<=")};
    return t.kind == TTokenKind::Punct && kOps.contains(t.upper);
}

// A date written without separators (yyyymmdd, yyyyddmm) is read as the same date written
// yyyy/mm/dd: each 8-digit number is taken apart by the positions of the format's letters.
struct TDateReading {
    TFormatSettings fs;
    QString compact; // the compact format ("" when the format has separators)

    // Call it only when `compact` is set, because the loop indexes its eight letters. Digits
    // outside a free-standing run of exactly eight are copied unchanged, so the rest of the
    // expression survives.
    QString Separated(const QString& value) const {
        static const QRegularExpression kEight(QStringLiteral("\\b\\d{8}\\b"));
        QString out;
        qsizetype last = 0;
        auto it = kEight.globalMatch(value);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const QString digits = m.captured(0);
            QString y, mo, d;
            // Each digit goes to the part named by the format letter at the same position. With
            // yyyyddmm, 20243112 gives y = 2024, d = 31 and mo = 12, written back as 2024/12/31.
            for (int i = 0; i < 8; ++i) {
                const QChar f = compact[i].toLower();
                (f == QLatin1Char('y') ? y : f == QLatin1Char('m') ? mo : d) += digits[i];
            }
            out +=
                value.mid(last, m.capturedStart() - last) + y + QLatin1Char('/') + mo + QLatin1Char('/') + d;
            last = m.capturedEnd();
        }
        return out + value.mid(last);
    }
};

TDateReading DateReading(const TFormatSettings& fs) {
    TDateReading r{fs, QString()};
    const QString f = fs.ShortDateFormat.trimmed();
    static const QRegularExpression kCompact(QStringLiteral("^[yY]{4}(?:[mM]{2}[dD]{2}|[dD]{2}[mM]{2})$"));
    // The pattern guarantees a four-letter year followed by month and day in either order, which
    // is the eight letters that Separated relies on. For any other format the settings come back
    // unchanged and `compact` stays empty.
    if (kCompact.match(f).hasMatch()) {
        r.compact = f;
        r.fs.DateSeparator = QLatin1Char('/');
        r.fs.ShortDateFormat = QStringLiteral("yyyy/mm/dd");
    }
    return r;
}

// Reads one row's expression into a condition.
class TRowReader {
public:
    // The reader keeps references to the column list, the row's own column, the sink and the
    // settings, so all of them must outlive it and the list must not grow meanwhile.
    TRowReader(const QList<TColumnRef>& columns, const TColumnRef& own, const QString& expression,
               TQbeParamSink& sink, const TFormatSettings& fs)
        : FColumns(columns), FOwn(own), FExpression(expression), FSink(sink), FFs(fs),
          FDates(DateReading(fs)) {}

    // The whole expression by the grammar.
    QString Read(const QString& text) {
        FText = text;
        FTk = SqlClauses::Tokenize(text);
        FK = 0;
        if (FTk.isEmpty())
            Refuse();
        QString out = Expression();
        // Expression stops at a ")" it did not open, so leftover tokens mean an unmatched
        // parenthesis: "= 1)" is refused here.
        if (FK < FTk.size())
            Refuse();
        return out;
    }

    // A text or memo row's expression as one value.
    QString Bare(const QString& text) {
        FText = text;
        return TextCondition(FOwn, QString(), text.trimmed());
    }

    // The row's expression does not read; the hint is for the kind of value that did not.
    [[noreturn]] void Refuse() const { Refuse(FOwn.Kind()); }
    // The message names the row being read, even when the value that failed belongs to another
    // column named in the expression; only the hint follows `kind`. The date hint shows the format
    // of FFs, the one the user types, not the yyyy/mm/dd that FDates may use inside.
    [[noreturn]] void Refuse(TQbeValueKind kind) const {
        QString message =
            QStringLiteral("El filtro de \"%1\" no es válido: %2").arg(FOwn.caption, FExpression.trimmed());
        if (kind == TQbeValueKind::Date)
            message += QStringLiteral("\rLas fechas se escriben con el formato %1.").arg(FFs.ShortDateFormat);
        else if (kind == TQbeValueKind::Number)
            message += QStringLiteral("\rSe espera un número.");
        throw EConvertError(message);
    }

private:
    bool AtEnd() const { return FK >= FTk.size(); }
    const TToken& Tok(int k) const { return FTk[k]; }

    QString Expression() {
        QString out = Term();
        while (!AtEnd()) {
            const TToken& t = Tok(FK);
            // AND and OR are copied in the order typed without grouping them, so SQL's own
            // precedence applies: "= 1 OR = 2 AND = 3" binds the AND first.
            if (IsWord(t, "AND") || IsWord(t, "OR")) {
                ++FK;
                if (AtEnd())
                    Refuse();
                out += QLatin1Char(' ') + t.upper + QLatin1Char(' ') + Term();
            } else if (IsPunct(t, ")")) {
                // The parenthesis is left unread for the Term that opened the group, which checks
                // for it.
                break;
            } else {
                Refuse();
            }
        }
        return out;
    }

    QString Term() {
        // Nobody groups conditions this deep; the limit keeps a pasted text from exhausting the stack.
        constexpr int kMaxDepth = 32;
        // The test comes before the increment, so 33 Terms may be active at once: 32 nested
        // parentheses around a predicate pass and a 33rd is refused. A NOT uses up a level too,
        // since it calls Term again. TDepth lowers the count on every way out, exceptions
        // included.
        if (AtEnd() || FDepth > kMaxDepth)
            Refuse();
        struct TDepth {
            int& d;
            explicit TDepth(int& depth) : d(++depth) {}
            ~TDepth() { --d; }
        } depth(FDepth);
        const TToken& t = Tok(FK);
        // NOT before IN, BETWEEN or LIKE is part of the predicate on the row's own column and is
        // left to Predicate. Any other NOT negates the whole term that follows, as in "NOT (= 1 OR
        // = 2)".
        if (IsWord(t, "NOT") &&
            !(FK + 1 < FTk.size() &&
              (IsWord(Tok(FK + 1), "IN") || IsWord(Tok(FK + 1), "BETWEEN") || IsWord(Tok(FK + 1), "LIKE")))) {
            ++FK;
            return QStringLiteral("NOT ") + Term();
        }
        if (IsPunct(t, "(")) {
            ++FK;
            const QString inner = Expression();
            if (AtEnd() || !IsPunct(Tok(FK), ")"))
                Refuse();
            ++FK;
            return QLatin1Char('(') + inner + QLatin1Char(')');
        }
        return Predicate();
    }

    // A predicate starts after its column: an operator or one of the predicate keywords.
    bool StartsPredicate(int k) const {
        // An index past the end is a valid question: Predicate asks about the token after a column
        // name, which may be the last one typed.
        if (k >= FTk.size())
            return false;
        const TToken& t = Tok(k);
        return IsComparison(t) || IsWord(t, "IS") || IsWord(t, "IN") || IsWord(t, "NOT") ||
               IsWord(t, "BETWEEN") || IsWord(t, "LIKE");
    }

    // The offered column written at FK ("COD_EMPL", "E.COD_EMPL"), with the number of tokens it
    // takes; nullptr when the tokens there name none.
    const TColumnRef* ColumnAt(int& used) const {
        if (AtEnd() || Tok(FK).kind != TTokenKind::Word)
            return nullptr;
        QString name = FText.mid(Tok(FK).pos, Tok(FK).len);
        used = 1;
        if (FK + 2 < FTk.size() && IsPunct(Tok(FK + 1), ".") && Tok(FK + 2).kind == TTokenKind::Word) {
            name += QLatin1Char('.') + FText.mid(Tok(FK + 2).pos, Tok(FK + 2).len);
            used = 3;
        }
        // A qualified name must match in full, either as listed or with the prefix added. A bare
        // name may also match the last part of a listed one, so COD_EMPL finds E.COD_EMPL; the
        // first match in list order wins.
        const bool qualified = used == 3;
        for (const TColumnRef& c : FColumns) {
            if (c.campo.compare(name, Qt::CaseInsensitive) == 0 ||
                c.sql.compare(name, Qt::CaseInsensitive) == 0)
                return &c;
            if (!qualified && Unqualified(c.campo).compare(name, Qt::CaseInsensitive) == 0)
                return &c;
        }
        return nullptr;
    }

    QString Predicate() {
        const TColumnRef* column = &FOwn;
        int used = 0;
        // A word that matches a column counts as a column only when a predicate follows it.
        // Otherwise it is a value for the row's own column, and FK stays where it was.
        if (const TColumnRef* named = ColumnAt(used); named && StartsPredicate(FK + used)) {
            column = named;
            FK += used;
        }
        // The value runs to the next AND or OR outside its own parentheses (the first AND of a
        // BETWEEN belongs to it), or to the parenthesis that closes the group.
        const int start = FK;
        int balance = 0;
        bool between = false;
        bool betweenAnd = false;
        for (; FK < FTk.size(); ++FK) {
            const TToken& t = Tok(FK);
            if (IsPunct(t, "(")) {
                ++balance;
            } else if (IsPunct(t, ")")) {
                if (balance == 0)
                    break;
                --balance;
            } else if (balance == 0 && IsWord(t, "BETWEEN")) {
                between = true;
            } else if (balance == 0 && (IsWord(t, "AND") || IsWord(t, "OR"))) {
                // In "BETWEEN 1 AND 5 AND COD_EMPL = 3" the first AND is taken into the value and
                // the second one ends it. An OR always ends it.
                if (between && !betweenAnd && IsWord(t, "AND")) {
                    betweenAnd = true;
                    continue;
                }
                break;
            }
        }
        // Nothing was read when a connector or ")" comes where a value should be, as in "= 1 AND
        // OR = 2" or "()". A balance above zero is a parenthesis left open in the value.
        if (FK == start || balance != 0)
            Refuse();
        // The value is cut from the typed text rather than rebuilt from tokens, so its spacing,
        // quotes and letter case stay as written.
        const int from = Tok(start).pos;
        const int to = Tok(FK - 1).pos + Tok(FK - 1).len;
        return Condition(*column, start, FText.mid(from, to - from));
    }

    // The condition for `value` (operator included) on `column`.
    QString Condition(const TColumnRef& column, int firstToken, const QString& value) {
        const TToken& first = Tok(firstToken);
        const bool bare = !StartsPredicate(firstToken);
        try {
            if (column.Kind() == TQbeValueKind::Text) {
                if (bare)
                    return TextCondition(column, QString(), value);
                const bool notLike = IsWord(first, "NOT") && firstToken + 1 < FTk.size() &&
                                     IsWord(Tok(firstToken + 1), "LIKE");
                if (IsWord(first, "LIKE") || notLike) {
                    const int skip = notLike ? 2 : 1;
                    // Token positions count from the start of FText but `value` starts at the
                    // first token, hence the subtraction. In "NOT LIKE 'A%'" at position 0, LIKE
                    // ends at 8 and the text from there is trimmed to 'A%'.
                    const int from = Tok(firstToken + skip - 1).pos + Tok(firstToken + skip - 1).len;
                    return TextCondition(column, notLike ? QStringLiteral("NOT ") : QStringLiteral(""),
                                         value.mid(from - first.pos).trimmed(), true);
                }
                return QbeValueCondition(column.sql, TQbeValueKind::Text, value, FSink, FFs, column.caption);
            }
            // With a compact format the value is rewritten with slashes and must be read with
            // FDates.fs, whose format matches; using FFs here would pair the new text with the old
            // format.
            if (column.Kind() == TQbeValueKind::Date && !FDates.compact.isEmpty())
                return QbeValueCondition(column.sql, TQbeValueKind::Date, FDates.Separated(value), FSink,
                                         FDates.fs, column.caption);
            return QbeValueCondition(column.sql, column.Kind(), value, FSink, FFs, column.caption);
        } catch (const EConvertError&) {
            // Whatever conversion failed, the error is raised again with the row's caption and the
            // hint for the kind of column compared.
            Refuse(column.Kind());
        }
    }

    // A text or memo column against one value. Text rows compare without regard to case (LIKE in
    // upper case; a numeric text exactly); memo rows with a plain LIKE.
    QString TextCondition(const TColumnRef& column, const QString& negation, const QString& written,
                          bool like = false) {
        QString v = written;
        // Outer quotes are removed only when the quotes inside are all doubled: 'O''Brien' becomes
        // O'Brien. In 'a' or 'b' the inner quotes stand alone, so the text is kept whole, quotes
        // included.
        if (v.size() >= 2 && v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\''))) {
            const QString inner = v.mid(1, v.size() - 2);
            if (!QString(inner).remove(QStringLiteral("''")).contains(QLatin1Char('\'')))
                v = QString(inner).replace(QStringLiteral("''"), QStringLiteral("'"));
        }
        if (v.isEmpty() && like)
            Refuse();
        // Memo rows leave here before the number test, so a numeric text in a memo is still
        // compared with LIKE.
        if (column.tipo == QLatin1String("M"))
            return column.sql + QLatin1Char(' ') + negation + QStringLiteral("LIKE ") +
                   FSink.Add(v, TFieldType::ftString);
        double number = 0;
        // The number is only a test; the text itself is bound, so 0012 keeps its zeros. The
        // equality ignores `negation`, which is sound because a negation comes only with `like`
        // set.
        if (!like && TryStrToFloat(v, number, FFs))
            return column.sql + QStringLiteral(" = ") + FSink.Add(v, TFieldType::ftString);
        return QStringLiteral("UPPER(") + column.sql + QStringLiteral(") ") + negation +
               QStringLiteral("LIKE UPPER(") + FSink.Add(v, TFieldType::ftString) + QLatin1Char(')');
    }

    const QList<TColumnRef>& FColumns;
    const TColumnRef& FOwn;
    QString FExpression;
    TQbeParamSink& FSink;
    const TFormatSettings& FFs;
    TDateReading FDates;
    QString FText;
    QList<TToken> FTk;
    // Index of the next unread token in FTk. The parsing methods only move it forward, and Read
    // sets it back to 0.
    int FK = 0;
    int FDepth = 0;
};

// A text or memo row goes through the grammar only when it begins like an expression.
bool ReadsAsExpression(const QString& e) {
    // IN needs its parenthesis and the other keywords a word end, so "Inés" and "Island" are plain
    // text. EXPR is not in the pattern because QbeAsignarSQL tests for it first.
    static const QRegularExpression kStart(
        QStringLiteral("^\\s*(?:[=<>!(]|(?:IS|NOT|BETWEEN|LIKE)\\b|IN\\s*\\()"),
        QRegularExpression::CaseInsensitiveOption);
    return kStart.match(e).hasMatch();
}

} // namespace

TFormatSettings QbeDateSettings(const QString& formatoFecha) {
    TFormatSettings fs = FormatSettings();
    const QString format = formatoFecha.trimmed();
    if (!format.isEmpty()) {
        fs.ShortDateFormat = format;
        // Only the first non-letter counts: dd/mm/yyyy gives "/". A format made of letters alone,
        // such as yyyymmdd, keeps the session's separator, and DateReading deals with it later.
        for (QChar c : format)
            if (!c.isLetter()) {
                fs.DateSeparator = c;
                break;
            }
    }
    return fs;
}

QString QbePrefijoTabla(const QString& tableWord, const QList<TArCampos>& campos) {
    if (tableWord.contains(QLatin1Char(',')))
        return {};
    // The name only has to contain COD_EMPL, in any letter case, so E.COD_EMPL counts as well.
    bool employee = false;
    for (const TArCampos& c : campos)
        if (c.lStNombCampo.toUpper().contains(QLatin1String("COD_EMPL")))
            employee = true;
    const QString t = tableWord.trimmed();
    if (!employee || t.isEmpty() || t == QLatin1String("."))
        return {};
    // "E" and "E." both give "E.", so the result can be put straight in front of a column name.
    return t.endsWith(QLatin1Char('.')) ? t : t + QLatin1Char('.');
}

bool QbeMascaraPendiente(const QString& expression) {
    // Runs of letters end at digits, underscores and punctuation, and a run must consist wholly of
    // Y, M and D to count. "12/mm/2024" is pending because of "mm"; "BETWEEN" and "AND" hold other
    // letters and are not mistaken for a mask.
    static const QRegularExpression kRun(QStringLiteral("[^\\W\\d_]+"));
    static const QRegularExpression kMask(QStringLiteral("^[YMD]+$"),
                                          QRegularExpression::CaseInsensitiveOption);
    auto it = kRun.globalMatch(expression);
    while (it.hasNext())
        if (kMask.match(it.next().captured(0)).hasMatch())
            return true;
    return false;
}

bool QbeSinCondicion(const TArCampos& campo, const QString& placeholder) {
    const QString e = campo.lStValoCampo.trimmed();
    if (e.isEmpty())
        return true;
    if (!placeholder.trimmed().isEmpty() && e.compare(placeholder.trimmed(), Qt::CaseInsensitive) == 0)
        return true;
    // The mask test is for date rows only; in a text row a word such as "my" remains a search.
    return campo.lStTipoCampo == QLatin1String("D") && QbeMascaraPendiente(e);
}

QString QbeOrdenamiento(const QStringList& orden, const QList<TArCampos>& campos, const QString& prefijo) {
    QStringList items;
    for (const QString& entry : orden) {
        QString column;
        QString direction;
        if (entry.endsWith(QLatin1String(" - ASC"))) {
            // The counts are the lengths of " - ASC" (6) and " - DESC" (7): "COD_EMPL - ASC" has
            // 14 characters and leaves the first 8. An entry without either ending is skipped.
            column = entry.left(entry.size() - 6).trimmed();
            direction = QStringLiteral(" ASC");
        } else if (entry.endsWith(QLatin1String(" - DESC"))) {
            column = entry.left(entry.size() - 7).trimmed();
            direction = QStringLiteral(" DESC");
        } else {
            continue;
        }
        // Only a column of the list: entries also come from saved files.
        const TArCampos* found = nullptr;
        for (const TArCampos& c : campos)
            if (c.lStNombCampo.trimmed().compare(column, Qt::CaseInsensitive) == 0)
                found = &c;
        if (!found)
            continue;
        // The name is written as the field list has it, not as the entry does, so the text of an
        // entry serves only to find a column.
        items << ColumnSql(found->lStNombCampo.trimmed(), prefijo) + direction;
    }
    return items.join(QStringLiteral(", "));
}

TQbeCriteria QbeAsignarSQL(const QList<TArCampos>& campos, const QStringList& orden, const QString& prefijo,
                           const QString& placeholder, const TFormatSettings& fs) {
    // Built in full before any reader exists and in the same order as `campos`, so one index
    // serves both lists and the readers' references stay valid.
    QList<TColumnRef> columns;
    for (const TArCampos& c : campos)
        columns.append({c.lStNombCampo.trimmed(), ColumnSql(c.lStNombCampo.trimmed(), prefijo),
                        c.lStTipoCampo,
                        c.lStDescCampo.isEmpty() ? c.lStNombCampo.trimmed() : c.lStDescCampo});

    TQbeCriteria out;
    // One sink serves all the rows, so their parameters gather in the same out.Params.
    TQbeParamSink sink(out.Params, QStringLiteral("QBE"));
    // The greedy group runs to the last parenthesis: "EXPR(= 1 OR = 2)" yields "= 1 OR = 2". It
    // may span line breaks.
    static const QRegularExpression kExpr(QStringLiteral("^\\s*\\bexpr\\b\\s*\\((.*)\\)\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption);
    QStringList conditions;
    for (int i = 0; i < campos.size(); ++i) {
        if (QbeSinCondicion(campos[i], placeholder))
            continue;
        const QString e = campos[i].lStValoCampo.trimmed();
        TRowReader reader(columns, columns[i], e, sink, fs);
        try {
            QString condition;
            // EXPR forces the grammar on any row. Without it, a text or memo row that does not
            // begin like an expression is bound whole, so words such as AND inside it stay part of
            // the search.
            const QRegularExpressionMatch m = kExpr.match(e);
            if (m.hasMatch())
                condition = reader.Read(m.captured(1));
            else if (columns[i].Kind() == TQbeValueKind::Text && !ReadsAsExpression(e))
                condition = reader.Bare(e);
            else
                condition = reader.Read(e);
            // The parentheses keep an OR inside its row: "= 1 OR = 2" in one row and "> 5" in the
            // next must not combine as 1, or 2 and above 5.
            conditions << QLatin1Char('(') + condition + QLatin1Char(')');
        } catch (const EConvertError& error) {
            // `i` counts every row of `campos`, skipped ones included, so it can be used directly
            // to find the row.
            throw EQbeCriterio(i, error.Message());
        }
    }
    out.Condition = conditions.join(QStringLiteral(" AND "));
    out.OrderBy = QbeOrdenamiento(orden, campos, prefijo);
    return out;
}
