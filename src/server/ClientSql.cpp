/*
 * Screens the SQL text that a client sends and bends small dialect differences into the form the
 * engine accepts. Check refuses by throwing and returns nothing, so a caller that gets control
 * back holds a text that passed. Adapt answers with a text, changed or not, and raises no refusal
 * of its own. Both parse the raw string themselves through SqlText and share no state, so neither
 * depends on the other having run.
 */
#include "server/ClientSql.h"

#include "platform/core/Exceptions.h"
#include "server/db/DbConnection.h"
#include "server/db/SqlText.h"

#include <QSet>

namespace ClientSql {

QString TargetTable(const QString& sql) {
    return SqlText::WriteTarget(SqlText::Parse(sql)).name;
}

namespace {

// Functions no client text calls: those that run a query given as text (a first filter before the
// engine: they would hide table names from this scan), change settings, signal or end other
// connections, or reach the database host's files.
bool ForbiddenFunction(const QString& name) {
    static const QSet<QString> kNames = {QStringLiteral("SET_CONFIG"),
                                         QStringLiteral("QUERY_TO_XML"),
                                         QStringLiteral("QUERY_TO_XMLSCHEMA"),
                                         QStringLiteral("QUERY_TO_XML_AND_XMLSCHEMA"),
                                         QStringLiteral("CURSOR_TO_XML"),
                                         QStringLiteral("CURSOR_TO_XMLSCHEMA"),
                                         QStringLiteral("TABLE_TO_XML"),
                                         QStringLiteral("TABLE_TO_XMLSCHEMA"),
                                         QStringLiteral("TABLE_TO_XML_AND_XMLSCHEMA"),
                                         QStringLiteral("SCHEMA_TO_XML"),
                                         QStringLiteral("SCHEMA_TO_XMLSCHEMA"),
                                         QStringLiteral("SCHEMA_TO_XML_AND_XMLSCHEMA"),
                                         QStringLiteral("DATABASE_TO_XML"),
                                         QStringLiteral("DATABASE_TO_XMLSCHEMA"),
                                         QStringLiteral("DATABASE_TO_XML_AND_XMLSCHEMA"),
                                         QStringLiteral("TS_STAT"),
                                         QStringLiteral("TS_REWRITE"),
                                         QStringLiteral("LOAD_EXTENSION"),
                                         QStringLiteral("FTS3_TOKENIZER")};
    // Names are compared in upper case, so the caller must pass them that way. The prefixes take
    // in whole families, such as PG_SLEEP or LO_IMPORT, without listing their members.
    return kNames.contains(name) || name.startsWith(QLatin1String("PG_")) ||
           name.startsWith(QLatin1String("LO_")) || name.startsWith(QLatin1String("DBLINK"));
}

} // namespace

QString Excerpt(const QString& text) {
    constexpr int kMax = 40;
    // A text of exactly 40 characters comes back whole; one of 41 is cut to 40 and gains the
    // ellipsis.
    return text.size() <= kMax ? text : text.left(kMax) + QStringLiteral("…");
}

void Check(const QString& sql, TUse use, const QStringList& reservedTables,
           const QStringList& readOnlyTables) {
    const SqlText::TParsed p = SqlText::Parse(sql);
    // The count comes first because the keyword tests below judge a single statement: a SELECT
    // followed by a DELETE would otherwise be judged by its first word.
    if (p.statementCount == 0)
        throw Exception(QStringLiteral("La sentencia SQL está vacía."));
    if (p.statementCount > 1)
        throw Exception(QStringLiteral("Solo se permite una sentencia SQL por solicitud."));
    const QString& kw = p.firstKeyword;
    if (use == TUse::Records) {
        if (kw != QLatin1String("SELECT") && kw != QLatin1String("WITH"))
            throw Exception(QStringLiteral("Solo se permiten consultas (SELECT) para leer registros."));
    } else {
        static const QSet<QString> kAllowed = {QStringLiteral("SELECT"), QStringLiteral("WITH"),
                                               QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                                               QStringLiteral("DELETE")};
        if (!kAllowed.contains(kw))
            throw Exception(
                QStringLiteral("La sentencia SQL no está permitida: solo se admiten SELECT, INSERT, "
                               "UPDATE y DELETE."));
    }
    // The scan ignores where a name stands, so a column, an alias or a short quoted value spelled
    // like a reserved table is refused as well. Quoted texts are trimmed and put in upper case
    // before the comparison; those longer than 64 characters are left out.
    QStringList names = SqlText::Identifiers(p);
    // SQLite takes a quoted text where a table name stands ("FROM 'T'").
    for (const SqlText::TToken& t : p.tokens)
        if (t.kind == SqlText::TTokenKind::String && t.text.size() <= 64)
            names.append(t.text.trimmed().toUpper());
    for (const QString& id : names)
        if (reservedTables.contains(id))
            throw Exception(
                QStringLiteral(
                    "La sentencia SQL no está permitida: la tabla %1 es de uso reservado del servidor.")
                    .arg(id));
    for (const QString& fn : SqlText::CalledFunctions(p))
        if (ForbiddenFunction(fn))
            throw Exception(
                QStringLiteral("La sentencia SQL no está permitida: la función %1 es de uso del servidor.")
                    .arg(Excerpt(fn)));
    if (use == TUse::Execute) {
        // Empty for a query, which may therefore read a read-only table; the first refusal below
        // acts on a name that was found.
        const QString target = TargetTable(sql);
        if (!target.isEmpty() && readOnlyTables.contains(target))
            throw Exception(
                QStringLiteral(
                    "La sentencia SQL no está permitida: la tabla %1 solo se modifica desde el servidor.")
                    .arg(Excerpt(target)));
        // A write whose table this scan cannot tell is refused.
        if (target.isEmpty() &&
            (kw == QLatin1String("INSERT") || kw == QLatin1String("UPDATE") || kw == QLatin1String("DELETE")))
            throw Exception(QStringLiteral("La sentencia SQL no está permitida: no se reconoce la tabla que "
                                           "modifica."));
    }
}

QString Adapt(const QString& sql, const TDialect& dialect) {
    const SqlText::TParsed p = SqlText::Parse(sql);
    const auto& tk = p.tokens;
    if (tk.isEmpty() || tk[0].kind != SqlText::TTokenKind::Word)
        return sql;
    // Filled in ascending position with at most two entries: FROM before the table, then AS before
    // the alias behind it. The loop at the end relies on that order.
    QList<QPair<int, QString>> inserts; // position, text
    auto isWord = [&](int i, const char* w) {
        return i < tk.size() && tk[i].kind == SqlText::TTokenKind::Word && tk[i].text == QLatin1String(w);
    };
    auto isName = [&](int i) {
        return i < tk.size() &&
               (tk[i].kind == SqlText::TTokenKind::Word || tk[i].kind == SqlText::TTokenKind::QuotedName);
    };
    // Index after a table name (with an optional schema) starting at i.
    auto skipTable = [&](int i) {
        // For DELETE FROM S.T X, i = 2 steps to 3, finds the dot and lands on 5, the alias.
        // Requiring a token after the dot keeps the result no greater than the token count.
        ++i;
        while (i + 1 < tk.size() && tk[i].kind == SqlText::TTokenKind::Punct &&
               tk[i].text == QLatin1String("."))
            i += 2;
        return i;
    };
    // Words that may directly follow the table and so are not its alias. AS is among them, which
    // keeps a text that already has it from gaining a second one.
    static const QSet<QString> kAfterTable = {QStringLiteral("WHERE"),     QStringLiteral("SET"),
                                              QStringLiteral("AS"),        QStringLiteral("USING"),
                                              QStringLiteral("RETURNING"), QStringLiteral("FROM"),
                                              QStringLiteral("ORDER"),     QStringLiteral("LIMIT")};
    int tableAt = -1;
    if (tk[0].text == QLatin1String("DELETE")) {
        if (isName(1) && !isWord(1, "FROM")) {
            inserts.append({tk[1].pos, QStringLiteral("FROM ")});
            tableAt = 1;
        } else if (isWord(1, "FROM") && isName(2)) {
            tableAt = 2;
        }
    } else if (tk[0].text == QLatin1String("UPDATE") && isName(1)) {
        tableAt = 1;
    }
    if (tableAt > 0 && dialect.IsSqlite()) {
        const int alias = skipTable(tableAt);
        if (alias < tk.size() && tk[alias].kind == SqlText::TTokenKind::Word &&
            !kAfterTable.contains(tk[alias].text))
            inserts.append({tk[alias].pos, QStringLiteral("AS ")});
    }
    if (inserts.isEmpty())
        return sql;
    QString out = sql;
    // Goes from the back so that the stored positions stay valid. In DELETE T X the entries are 7
    // and 9; inserting FROM at 7 first would move X to 14 and leave the 9 pointing elsewhere. On
    // SQLite the result is DELETE FROM T AS X.
    for (int i = int(inserts.size()) - 1; i >= 0; --i)
        out.insert(inserts[i].first, inserts[i].second);
    return out;
}

} // namespace ClientSql
