#pragma once

#include "platform/data/IAppServer.h"

#include <QHash>
#include <QMap>
#include <QRandomGenerator>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

class IDbConnection;
class IDbStatement;
class TSchema;
class TProviderCatalog;
class TAppSession;

// Writes rows by column name, keeping one prepared statement per table and column list.
class TRowWriter {
public:
    TRowWriter(IDbConnection& db, const TSchema& schema) : FDb(db), FSchema(schema) {}
    ~TRowWriter();
    using TRow = QList<QPair<QString, Variant>>;
    void Insert(const QString& table, const TRow& row);
    IDbConnection& Db() const { return FDb; }
    const TSchema& Schema() const { return FSchema; }

private:
    IDbConnection& FDb;
    const TSchema& FSchema;
    QHash<QString, std::shared_ptr<IDbStatement>> FCache;
};

// Demo rows of a new database (the demo users, two companies, their trees, ...).
struct TDemoContext {
    TRowWriter& rows;
    QString demoPassword;   // password of the user DEMO
    int hashIterations = 0; // of the demo users' password hashes
};

// Generated rows for trying and benchmarking (`zel-appserver seed --rows N`). Each subsystem's
// generator reads what the earlier ones made (companies, tree nodes) and adds its own.
struct TSeedContext {
    TSeedContext(TRowWriter& writer, int rowCount) : rows(writer), count(rowCount) {}
    TRowWriter& rows;
    int count = 0; // the N of --rows: rows of the main tables
    QRandomGenerator rng{20240501};
    QList<int> companies;
    struct TNode {
        int company = 0, tree = 0, level = 0, unitCode = 0, record = 0;
        QString treeId;
    };
    QList<TNode> nodes;          // organisation-tree nodes of every seeded company
    QVariantMap shared;          // anything else one generator hands to the next
    QMap<QString, int> inserted; // table → rows written, for the summary
};

// A remote method; `in` holds its positional in-arguments as the client sent them.
using TRemoteMethod = std::function<TCallResult(TAppSession& session, const VariantList& in)>;
// A function reached through the method "Generic": 0 on success, anything else with `error`.
using TGenericFunction =
    std::function<int(TAppSession& session, const VariantList& params, VariantList& results, QString& error)>;

class TMethodRegistry {
public:
    void Add(const QString& name, TRemoteMethod method); // a name given twice: std::logic_error
    void AddGeneric(const QString& name, TGenericFunction fn);
    const TRemoteMethod* Find(const QString& name) const;           // exact name, then any case
    const TGenericFunction* FindGeneric(const QString& name) const; // any case

private:
    QMap<QString, TRemoteMethod> FMethods;
    QMap<QString, TGenericFunction> FGeneric;
};

// What each subsystem adds to the server: tables, providers, demo rows, seed rows, methods.
struct TServerRegistry {
    std::vector<std::function<void(TSchema&)>> schema;
    std::vector<std::function<void(TProviderCatalog&)>> providers;
    std::vector<std::function<void(TDemoContext&)>> demoData;
    std::vector<std::function<void(TSeedContext&)>> seed;
    std::vector<std::function<void(TMethodRegistry&)>> methods;
};

// The general subsystem (GN_ tables, the client framework's providers and the remote methods).
void RegisterGnServer(TServerRegistry& reg);

// Every subsystem's registration, general first. A subsystem joins by providing the header
// "server/ServerNm.h" that declares `void RegisterNmServer(TServerRegistry&)` (defined in its own
// file): the registry calls it when the header exists, so the linker keeps that subsystem's code.
const TServerRegistry& ServerRegistry();
