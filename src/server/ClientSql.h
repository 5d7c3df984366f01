#pragma once

#include <QString>
#include <QStringList>

class TDialect;

// The rules for SQL texts that come from clients (the generic provider's command texts and
// EjecutarSQL): one statement; a query for records; a query, insert, update or delete for
// EjecutarSQL; no DDL, no attach, no pragma; no reserved table; values only as parameters.
namespace ClientSql {

enum class TUse { Records, Execute };

// Raises Exception with the Spanish text of the refusal. `reservedTables` may not be named at all,
// `readOnlyTables` not be written.
void Check(const QString& sql, TUse use, const QStringList& reservedTables,
           const QStringList& readOnlyTables);

// Client input as a refusal quotes it: a few dozen characters at most.
QString Excerpt(const QString& clientText);

// The table an INSERT, UPDATE or DELETE writes (upper case); empty for anything else.
QString TargetTable(const QString& sql);

// The text in the dialect's form where the engines differ in what the clients write:
// "DELETE T WHERE" gains its FROM; SQLite wants "AS" before the alias of DELETE and UPDATE.
QString Adapt(const QString& sql, const TDialect& dialect);

} // namespace ClientSql
