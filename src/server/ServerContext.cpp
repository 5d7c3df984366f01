/*
 * Builds the state that the sessions of one server share, then opens connections and prepares the
 * database from it. The constructor runs the registry's functions in registration order to fill
 * the schema, providers and methods, and derives the client guard and the company tables from the
 * finished schema. EnsureDatabase creates what is missing through EnsureSchema and hands the same
 * table rules to the database connection. Seed calls it first, so seeding also works on an empty
 * database.
 */
#include "server/ServerContext.h"

#include "server/AppSession.h"
#include "server/LoginThrottle.h"
#include "server/Passwords.h"
#include "server/db/DbConnection.h"

#include <QDate>
#include <QLocale>
#include <QThread>

// The registry is kept by reference and must outlive the context, because EnsureDatabase and Seed
// still call its functions. FOptions is declared before FThrottle, so it is already filled when
// the throttle reads the delay from it. The throttle's second argument is half the cores, held
// between 2 and 8: 4 cores give 2, 12 give 6, 32 give 8.
TServerContext::TServerContext(TServerOptions options, const TServerRegistry& registry)
    : FOptions(std::move(options)), FRegistry(registry),
      FThrottle(std::make_unique<TLoginThrottle>(FOptions.loginDelayMs,
                                                 qBound(2, QThread::idealThreadCount() / 2, 8))) {
    for (const auto& f : registry.schema)
        f(FSchema);
    for (const auto& f : registry.providers)
        f(FProviders);
    for (const auto& f : registry.methods)
        f(FMethods);
    // Password hashes and the login trail (who logged in from which address) are the server's.
    FReserved = {QStringLiteral("GN_USCLA"), QStringLiteral("GN_INGRE")};
    FReadOnly = {QStringLiteral("GN_USCLA"), QStringLiteral("GN_USUAR"), QStringLiteral("GN_UEMPR"),
                 QStringLiteral("GN_UPROG"), QStringLiteral("GN_INGRE"), QStringLiteral("GN_CORMT")};
    FAppendOnly = {QStringLiteral("GN_LOGBO")};
    // From here on the atomic holds the limit in force; SetUnitTimeoutMs changes it and leaves
    // Options() at the starting value.
    FUnitTimeoutMs = FOptions.unitTimeoutMs;
    for (const QString& t : FReserved)
        FGuard.noRead.insert(t);
    // Append-only tables are closed to writes in client text just like the read-only ones;
    // EnsureDatabase keeps the two apart.
    for (const QString& t : FReadOnly + FAppendOnly)
        FGuard.noWrite.insert(t);
    // A user's row names the user's own company and a grant names the company granted: neither
    // is a row of that company's data.
    const QStringList notOwned{QStringLiteral("GN_USUAR"), QStringLiteral("GN_UEMPR")};
    // This loop needs the schema functions above to have run: on an empty schema no column would
    // be hidden and no table would count as a company's.
    for (const TTableDef* t : FSchema.Tables()) {
        for (const TColumnDef& c : t->Columns())
            if (c.secret)
                FGuard.hiddenColumns.insert(t->Name() + u'.' + c.name);
        if (t->Column(QStringLiteral("COD_EMPR")) && !notOwned.contains(t->Name()))
            FCompanyTables.append(t->Name());
    }
}

TServerContext::~TServerContext() = default;

int TServerContext::HashIterations() const {
    return FOptions.hashIterations > 0 ? FOptions.hashIterations : Passwords::kDefaultIterations;
}

int TServerContext::ThreadCount() const {
    if (FOptions.threadCount > 0)
        return FOptions.threadCount;
    return qBound(1, QThread::idealThreadCount(), 8);
}

std::unique_ptr<IDbConnection> TServerContext::OpenDb() const {
    return OpenDatabase(FOptions.dbUrl);
}

std::unique_ptr<IDbConnection> TServerContext::OpenSessionDb() const {
    return OpenSessionDatabase(FOptions.dbUrl);
}

bool TServerContext::EnsureDatabase() {
    auto db = OpenDb();
    const bool fresh = EnsureSchema(
        *db, FSchema, FRegistry, FOptions.demoPassword.isEmpty() ? QStringLiteral("demo") : FOptions.demoPassword,
        FOptions.demoHashIterations, FOptions.demoData);
    TClientAccess access;
    access.clientRole = IsPostgresUrl(FOptions.dbUrl) ? ClientRoleName(FOptions.dbUrl) : QString();
    for (const TTableDef* t : FSchema.Tables()) {
        QStringList cols;
        for (const TColumnDef& c : t->Columns())
            cols.append(c.name);
        access.tables.insert(t->Name(), cols);
    }
    access.noRead = FGuard.noRead;
    access.hiddenColumns = FGuard.hiddenColumns;
    // Unlike FGuard.noWrite, this set leaves out the append-only tables, which go into insertOnly
    // so that a session's connection can still add audit rows.
    for (const QString& t : FReadOnly)
        access.noWrite.insert(t);
    for (const QString& t : FAppendOnly)
        access.insertOnly.insert(t);
    access.companyTables = FCompanyTables;
    db->PrepareClientAccess(access);
    return fresh;
}

QMap<QString, int> TServerContext::Seed(int rows) {
    EnsureDatabase();
    auto db = OpenDb();
    TDbTransaction tx(*db, true);
    QMap<QString, int> inserted;
    {
        // The inner block destroys the writer, and with it its prepared statements, before the
        // commit; the counts are copied out first because they live in the seed context.
        TRowWriter writer(*db, FSchema);
        TSeedContext seed(writer, rows);
        for (const auto& f : FRegistry.seed)
            f(seed);
        inserted = seed.inserted;
    }
    tx.Commit();
    return inserted;
}

std::unique_ptr<IAppServer> TServerContext::NewSession() {
    return std::make_unique<TAppSession>(*this);
}

QString TServerContext::ServerVersion() {
    return QStringLiteral("1.0.0");
}

// __DATE__ pads a one-digit day with a second space, which simplified() reduces to one so that the
// format's single "d" matches. If parsing still fails, the raw text is returned.
QString TServerContext::ServerDate() {
    // __DATE__ is "Mmm dd yyyy" in the C locale.
    const QDate d =
        QLocale::c().toDate(QString::fromLatin1(__DATE__).simplified(), QStringLiteral("MMM d yyyy"));
    return d.isValid() ? d.toString(Qt::ISODate) : QString::fromLatin1(__DATE__);
}

bool EnsureSchema(IDbConnection& db, const TSchema& schema, const TServerRegistry& registry,
                  const QString& demoPassword, int demoHashIterations, bool demoData) {
    // Tables are compared by name alone and case-sensitively. One that exists is left as it is,
    // even if its columns differ from the schema.
    const QStringList existing = db.TableNames();
    QList<const TTableDef*> missing;
    for (const TTableDef* t : schema.Tables())
        if (!existing.contains(t->Name()))
            missing.append(t);
    // A single existing table makes the database not new: with 39 of 40 missing, the 39 are
    // created but no demo rows are added.
    const bool fresh = missing.size() == schema.Tables().size();
    TDbTransaction tx(db, true);
    // The support scripts run on every call, even when no table is missing, so they must tolerate
    // being repeated.
    for (const QString& s : TSchema::SupportDdl(db.Dialect()))
        db.ExecScript(s);
    for (const TTableDef* t : missing)
        for (const QString& s : t->Ddl(db.Dialect()))
            db.ExecScript(s);
    if (fresh && demoData) {
        TRowWriter rows(db, schema);
        TDemoContext ctx{rows, demoPassword,
                         demoHashIterations > 0 ? demoHashIterations : Passwords::kDefaultIterations};
        for (const auto& f : registry.demoData)
            f(ctx);
    }
    tx.Commit();
    return fresh;
}
