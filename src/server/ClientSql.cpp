#include "server/ClientSql.h"

#include "platform/core/Exceptions.h"
#include "server/db/DbConnection.h"
#include "server/db/SqlText.h"

#include <QSet>

namespace ClientSql {

QString TargetTable(const QString& sql) {
    const SqlText::TParsed p = SqlText::Parse(sql);
    const auto& tk = p.tokens;
    auto nameAt = [&](int i) -> QString {
        if (i >= tk.size() ||
            (tk[i].kind != SqlText::TTokenKind::Word && tk[i].kind != SqlText::TTokenKind::QuotedName))
            return {};
        QString name = tk[i].text.toUpper();
        while (i + 2 < tk.size() && tk[i + 1].kind == SqlText::TTokenKind::Punct &&
               tk[i + 1].text == QLatin1String(".")) {
            name = tk[i + 2].text.toUpper();
            i += 2;
        }
        return name;
    };
    for (int i = 0; i < tk.size(); ++i) {
        if (tk[i].kind != SqlText::TTokenKind::Word)
            continue;
        const QString& w = tk[i].text;
        if (w == QLatin1String("INSERT") || w == QLatin1String("REPLACE")) {
            for (int j = i + 1; j < tk.size(); ++j)
                if (tk[j].kind == SqlText::TTokenKind::Word && tk[j].text == QLatin1String("INTO"))
                    return nameAt(j + 1);
            return {};
        }
        if (w == QLatin1String("UPDATE")) {
            int j = i + 1;
            if (j + 1 < tk.size() && tk[j].kind == SqlText::TTokenKind::Word &&
                tk[j].text == QLatin1String("OR"))
                j += 2; // UPDATE OR REPLACE
            return nameAt(j);
        }
        if (w == QLatin1String("DELETE"))
            return nameAt(i + 1) == QLatin1String("FROM") ? nameAt(i + 2) : nameAt(i + 1);
        if (w != QLatin1String("WITH") && i == 0)
            return {};
    }
    return {};
}

void Check(const QString& sql, TUse use, const QStringList& reservedTables,
           const QStringList& readOnlyTables) {
    const SqlText::TParsed p = SqlText::Parse(sql);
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
    for (const QString& id : SqlText::Identifiers(p))
        if (reservedTables.contains(id))
            throw Exception(
                QStringLiteral(
                    "La sentencia SQL no está permitida: la tabla %1 es de uso reservado del servidor.")
                    .arg(id));
    if (use == TUse::Execute) {
        const QString target = TargetTable(sql);
        if (!target.isEmpty() && readOnlyTables.contains(target))
            throw Exception(
                QStringLiteral(
                    "La sentencia SQL no está permitida: la tabla %1 solo se modifica desde el servidor.")
                    .arg(target));
    }
}

QString Adapt(const QString& sql, const TDialect& dialect) {
    const SqlText::TParsed p = SqlText::Parse(sql);
    const auto& tk = p.tokens;
    if (tk.isEmpty() || tk[0].kind != SqlText::TTokenKind::Word)
        return sql;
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
        ++i;
        while (i + 1 < tk.size() && tk[i].kind == SqlText::TTokenKind::Punct &&
               tk[i].text == QLatin1String("."))
            i += 2;
        return i;
    };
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
    for (int i = int(inserts.size()) - 1; i >= 0; --i)
        out.insert(inserts[i].first, inserts[i].second);
    return out;
}

} // namespace ClientSql
