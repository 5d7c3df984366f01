#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Reading and editing the clauses of the SQL texts that forms rebuild (a dataset's command text,
// the query of a search dialog, the WHERE of a group update). Only the top level of the main
// statement counts: words inside quoted texts, quoted names, comments, parentheses and
// sub-selects never count as clauses.
namespace SqlClauses {

enum class TTokenKind { Word, QuotedName, String, Number, Param, Punct };

struct TToken {
    TTokenKind kind = TTokenKind::Punct;
    int pos = 0; // offset in the text
    int len = 0;
    int depth = 0; // parentheses around the token ("(" and ")" stand at the outer depth)
    QString upper; // Word: upper case; Punct: the character(s); others: the text as written
};

QList<TToken> Tokenize(const QString& sql);

// A clause of the main statement: where its keyword starts and where its body begins (after
// "ORDER BY", "GROUP BY", ...); -1 when the clause is absent.
struct TClause {
    int keyword = -1;
    int body = -1;
    bool Present() const { return keyword >= 0; }
};

struct TClauses {
    TClause select, from, where, groupBy, having, window, orderBy;
    // LIMIT, OFFSET, FETCH or FOR (UPDATE): what follows the ORDER BY.
    TClause tail;
    // The main statement is a UNION, INTERSECT or EXCEPT of several selects.
    bool compound = false;
    // End of the statement: after its last token, before any trailing ";", blanks or comments.
    int end = 0;
};

TClauses Parse(const QString& sql);

// The bodies of the clauses, trimmed (empty when absent).
QString SelectList(const QString& sql);
QString FromClause(const QString& sql);
QString WhereCondition(const QString& sql);
QString OrderByList(const QString& sql);

// The text with `condition` added to the WHERE of the main statement: a new WHERE placed before
// GROUP BY, HAVING, ORDER BY and LIMIT, or "AND condition" at the end of the existing one. A
// condition or an existing WHERE with an OR at its top level is put in parentheses first, so
// neither can widen the other. Comments between clauses stay where they were, so a line comment
// never swallows the condition. An empty condition leaves the text as it is. Raises Exception for
// a UNION, INTERSECT or EXCEPT, where one WHERE cannot filter every branch, for a text that
// SafetyProblem refuses, and for a condition that holds a comment.
QString InsertCondition(const QString& sql, const QString& condition);

// The text with its ORDER BY list replaced by `orderBy` (added when there was none; an empty
// list removes it).
QString SetOrderBy(const QString& sql, const QString& orderBy);

// The items of a list separated by commas at its top level, trimmed; commas inside parentheses
// and quoted texts stay inside their item. An empty text gives no items.
QStringList SplitList(const QString& text);

// The text holds a comment ("--" or "/* */") outside its quoted texts.
bool HasComment(const QString& text);

// The text with each comment replaced by a blank (quoted texts kept whole).
QString StripComments(const QString& text);

// Why the text cannot be read safely by these helpers (a quoted text or a block comment left
// open, unbalanced parentheses, escape strings or dollar quotes), or an empty text when it can.
QString SafetyProblem(const QString& text);

// The condition has an OR outside every parenthesis.
bool HasTopLevelOr(const QString& condition);

// The condition in one pair of parentheses (as it is when one pair already encloses all of it).
QString Parenthesize(const QString& condition);

// One table of the FROM clause: its name as written (a sub-select gives an empty name) and the
// alias it gets, if any.
struct TTableRef {
    QString table;
    QString alias;
    // What qualifies the table's columns: the alias, else the name.
    QString Qualifier() const { return alias.isEmpty() ? table : alias; }
};

// The tables of the main FROM clause in order, whether listed with commas or joined with JOIN.
QList<TTableRef> FromTables(const QString& sql);

// The expression of a select item without a leading DISTINCT or ALL and without its alias
// ("DISTINCT a.cod_empl" gives a.cod_empl, "x AS y" and "x y" give x).
QString SelectItemExpression(const QString& item);

// A criteria text as the forms append it to a query (" WHERE x ORDER BY y", " AND 1=0",
// " order by a"): the condition without its leading WHERE or AND, and the ORDER BY list.
struct TCriteriaText {
    QString condition;
    QString orderBy;
};
TCriteriaText SplitCriteria(const QString& text);

} // namespace SqlClauses
