#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Reading SQL texts the way the server needs them: named parameters ":NAME" (a name repeated in
// a text is one parameter, names compare without regard to case), the number of statements, the
// leading keyword and the identifiers, skipping quoted texts, quoted names and comments.
namespace SqlText {

enum class TTokenKind { Word, QuotedName, String, Number, Param, Punct };

struct TToken {
    TTokenKind kind;
    int pos = 0; // offset in the text
    int len = 0;
    QString text; // Word: upper case; QuotedName: the name; Param: upper-case name; Punct: the char
};

struct TParsed {
    QString text;
    QList<TToken> tokens;
    QStringList paramNames;      // distinct, upper case, in the order of first appearance
    int statementCount = 0;      // statements that hold at least one token
    QString firstKeyword;        // upper case: "SELECT", "WITH", "INSERT", ...
    bool unicodeEscapes = false; // a U&"…" name or U&'…' text (decoded with the backslash escape)
};

TParsed Parse(const QString& sql);

// The text with every parameter occurrence replaced by placeholder(index of its name).
QString Rewrite(const TParsed& parsed, const std::function<QString(int)>& placeholder);

// The first table named after the first FROM of the main statement (for "SELECT ... FROM T"):
// empty when there is none or when the main FROM names more than one table or a join.
QString SingleFromTable(const TParsed& parsed);

// Names written before an opening parenthesis (the functions a text calls, and a few keywords
// such as IN or VALUES), upper case.
QStringList CalledFunctions(const TParsed& parsed);

// Every identifier (words and quoted names), upper case.
QStringList Identifiers(const TParsed& parsed);

// The table an INSERT, UPDATE or DELETE writes, as the text names it: the tokens `first` to
// `last` (an optional ONLY and schema included) and the table's name in upper case. `first` is
// -1 for anything else. The statement's own keyword is the first word outside parentheses that is
// no part of a WITH list and no function call (replace(…) is a function, REPLACE INTO a statement).
struct TWriteTarget {
    int first = -1, last = -1;
    QString name;
};
TWriteTarget WriteTarget(const TParsed& parsed);

} // namespace SqlText
