#pragma once

#include "framework/qbe/IQbeCriteria.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"

#include <QList>
#include <QString>
#include <QStringList>

// How the criteria dialog turns the expressions typed in its rows into the conditions and the
// order it hands to the query-by-example button.
//
// Each row's expression is read by a small grammar over the row's own column and the other
// columns offered in the dialog:
//   expression := term { AND|OR term }
//   term       := NOT term | '(' expression ')' | [column] predicate
//   predicate  := op value | IS [NOT] NULL | [NOT] IN (value, …) | [NOT] BETWEEN value AND value
//               | [NOT] LIKE value | value
// with op one of = <> != > >= < <=. A value is a text in quotes or written bare, a number in the
// session's format or a date in the dialog's format; it always reaches the server as a bound
// parameter (QBE_1, QBE_2, …), never inside the text. EXPR( … ) takes the same grammar.
//
// A bare value keeps the meaning clerks are used to: in a text row a case-insensitive LIKE (a
// numeric text is compared exactly), in a memo row a LIKE, in number and date rows an equality.
// A text or memo row is read by the grammar only when it begins with an operator, a parenthesis,
// or one of IS, IN (, NOT, BETWEEN, LIKE, EXPR; any other text is one value, so a search for
// "Juan y Pedro" or "Inés" stays a search.

// A row whose expression does not read; `Row` is its index in the field list.
class EQbeCriterio : public EConvertError {
public:
    EQbeCriterio(int row, const QString& message) : EConvertError(message), Row(row) {}
    const char* ClassName() const noexcept override { return "EConvertError"; }
    std::unique_ptr<Exception> Clone() const override { return std::make_unique<EQbeCriterio>(*this); }
    [[noreturn]] void Raise() const override { throw *this; }
    int Row;
};

// The session's format settings with `formatoFecha` as the short date format and its first
// non-letter as the date separator (the session's own format when it is empty).
TFormatSettings QbeDateSettings(const QString& formatoFecha);

// What qualifies the columns written without a qualifier: the table or alias of the query's FROM
// and a "." when some column of the list is the employee code, else nothing; nothing when the
// table word lists several tables.
QString QbePrefijoTabla(const QString& tableWord, const QList<TArCampos>& campos);

// The date row still shows part of the date mask (a run of the letters Y, M and D), so the user
// did not finish the date.
bool QbeMascaraPendiente(const QString& expression);

// The row gives no condition: its expression is blank, is the untouched date placeholder, or is a
// date with part of the mask left.
bool QbeSinCondicion(const TArCampos& campo, const QString& placeholder);

// The order list of the dialog ("COD_EMPL - ASC", "NOM_EMPL - DESC") as an ORDER BY list without
// the keywords; entries whose column is not offered in the field list are left out.
QString QbeOrdenamiento(const QStringList& orden, const QList<TArCampos>& campos, const QString& prefijo);

// The criteria of the rows: each row's conditions in parentheses, the rows joined by AND, with
// their parameters and the order. Raises EQbeCriterio for the first row that does not read.
TQbeCriteria QbeAsignarSQL(const QList<TArCampos>& campos, const QStringList& orden, const QString& prefijo,
                           const QString& placeholder, const TFormatSettings& fs);
