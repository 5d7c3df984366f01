#pragma once

#include "platform/data/IAppServer.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

struct sqlite3;
struct sqlite3_stmt;

// An application server inside the test process over a real SQLite file: named providers
// (query text, key fields, table they resolve into), records with parameters bound by name, and
// apply resolving each change into INSERT/UPDATE/DELETE located by the key fields' original
// values. A row that touches nothing, or that the database refuses (constraint, trigger), is
// reported with its message and changes nothing. "DtsPTemporal" runs the client's command text,
// and the remote method "EjecutarSQL" runs one statement with its values.
class LocalAppServer : public IAppServer {
public:
    explicit LocalAppServer(const QString& path);
    ~LocalAppServer() override;
    LocalAppServer(const LocalAppServer&) = delete;
    LocalAppServer& operator=(const LocalAppServer&) = delete;

    // Runs statements for set-up (several allowed); raises Exception with SQLite's message.
    void Exec(const QString& sql);
    // One value of a query (Null when no row).
    Variant Scalar(const QString& sql);

    // `keyFields` "A;B" locate the rows of `table` when a change is applied.
    void AddProvider(const QString& name, const QString& sql, const QString& keyFields, const QString& table);
    // A remote method of the tests' own.
    void AddMethod(const QString& name, std::function<TCallResult(const VariantList& in)> fn);

    TProviderRecords AS_GetRecords(const QString& provider, const QList<TProviderParam>& params,
                                   const Variant& commandText) override;
    TApplyResult AS_ApplyUpdates(const QString& provider, const std::vector<TDeltaRow>& delta) override;
    TApplyResult AS_ApplyUpdatesMax(const QString& provider, const std::vector<TDeltaRow>& delta,
                                    int maxErrors) override;
    TCallResult AS_Call(const QString& method, const VariantList& in) override;

    // What the clients asked for, for the tests to look at.
    int recordsCalls = 0;
    int applyCalls = 0;
    QString lastCommandText;
    std::vector<TDeltaRow> lastDelta;

    sqlite3* Handle() const { return FDb; }
    static QString RefusedByOtherUser();

    TPackedRecords AS_GetPackedRecords(const QString& provider, const QList<TProviderParam>& params,
                                       const Variant& commandText) override;

private:
    // Runs a provider's query: its columns into `fields`, then `row` for each row with the
    // columns' types (an expression takes the type of its first value).
    void RunQuery(const QString& provider, const QList<TProviderParam>& params, const Variant& commandText,
                  QList<TProviderField>& fields,
                  const std::function<void(sqlite3_stmt*, const std::vector<TFieldType>&)>& row);
    struct Provider {
        QString sql;
        QStringList keys;
        QString table;
    };
    struct Column {
        QString name;
        TFieldType type;
    };
    QList<Column> TableColumns(const QString& table);

    sqlite3* FDb = nullptr;
    QHash<QString, Provider> FProviders; // upper-case name
    QHash<QString, std::function<TCallResult(const VariantList&)>> FMethods;
};

// Type of a column from its declared SQL type (CHAR(n) fixed text, VARCHAR(n) text, DATE, ...).
TFieldType FieldTypeFromDeclared(const QString& declared, int& size);
