#pragma once

#include "platform/data/IAppServer.h"
#include "remote/RemoteListener.h"
#include "server/SessionRights.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

class IDbConnection;
class TServerContext;
class TTableDef;
struct TProviderDef;

// The user a session logged in as.
struct TSessionUser {
    QString code; // upper case
    QString name;
    QChar type;     // 'C', 'D' or 'A'
    QString rights; // the nine flags
    int ownCompany = 0;
    QList<int> companies;   // the companies the user may work in
    QString program;        // program code of the login
    qint64 loginRecord = 0; // GN_INGRE row of this login
};

// One client's session: the server's providers and remote methods over the session's own
// database connection (opened on first use, in the connection's thread). Nothing but
// Set_Appserver and ProgramLogin is served before a login succeeds. Failures of a request raise
// Exception with a Spanish text, which the listener answers as a fault.
//
// Save unit: between IniciarTransaccion and ConfirmarTransaccion (or DeshacerTransaccion) every
// write of the session's requests belongs to one database transaction, begun at the unit's first
// write (reads before it take no lock). The server rolls the unit back when the client asks, when
// the connection ends, and when no request arrives for the unit's time limit.
class TAppSession final : public IAppServer,
                          public IIdleSession,
                          public IGuardedSession,
                          public IStreamingSession {
public:
    explicit TAppSession(TServerContext& context);
    ~TAppSession() override;

    TProviderRecords AS_GetRecords(const QString& provider, const QList<TProviderParam>& params,
                                   const Variant& commandText) override;
    // The same rows written into `out` while the cursor is stepped.
    void StreamRecords(const QString& provider, const QList<TProviderParam>& params,
                       const Variant& commandText, Wire::RecordSink& out) override;
    // Applies every row it can (no error limit).
    TApplyResult AS_ApplyUpdates(const QString& provider, const std::vector<TDeltaRow>& delta) override;
    // maxErrors -1: every row it can; n >= 0: more than n refused rows roll the whole apply back
    // (applied 0, the n + 1 refused rows found so far).
    TApplyResult AS_ApplyUpdatesMax(const QString& provider, const std::vector<TDeltaRow>& delta,
                                    int maxErrors) override;
    // With the client's command text, a provider that runs the client's texts resolves into the
    // one table of that text; without it, into the table of the last text it read that fits.
    TApplyResult AS_ApplyUpdatesEx(const QString& provider, const std::vector<TDeltaRow>& delta,
                                   int maxErrors, const Variant& commandText) override;
    TCallResult AS_Call(const QString& method, const VariantList& in) override;
    // Rolls back a save unit whose time limit passed.
    void Idle() override;
    bool Authenticated() const override { return FLoggedIn; }
    void SetPeerAddress(const QString& address) override { FPeer = address; }
    void Interrupt() override;
    // The client's address as the connection shows it (empty for a session without a network).
    const QString& PeerAddress() const { return FPeer; }
    // A save unit is open (its writes are not committed yet).
    bool InUnit() const;

    // For the remote methods:
    TServerContext& Context() const { return FContext; }
    // The session's connection: every provider, apply and client text runs here (PostgreSQL: as
    // the client role, confined to the session's companies).
    IDbConnection& Db();
    // The server's own connection, for what only the server reads or writes (logins, counters);
    // on SQLite the session's connection itself.
    IDbConnection& ServerDb();
    const TSessionRights& Rights() const { return FRights; }
    // Raises the refusal when the session's user may not work with rows of `company`.
    void RequireCompany(int company) const;
    int Number() const { return FNumber; }
    bool LoggedIn() const { return FLoggedIn; }
    const TSessionUser& User() const { return FUser; }
    int Company() const { return FCompany; }
    void SetCompany(int company) { FCompany = company; }
    void SetAppServer(const QString& kind, const QString& server) {
        FConnectionKind = kind;
        FServerName = server;
    }
    const QString& ConnectionKind() const { return FConnectionKind; }
    // Opens the session for a user whose password was checked; `password` is kept only as a
    // keyed digest, to recognise it again in the credentials text of later calls.
    void OpenSession(TSessionUser user, const QString& password);
    void CloseSession();
    bool IsSessionPassword(const QString& password) const;

    // Runs a client's statement (the EjecutarSQL rules), the positional values bound to its
    // parameters in the order of their first appearance; returns the rows it changed (or read).
    qint64 ExecuteClientSql(const QString& sql, const VariantList& values);

private:
    struct TActivity;
    enum class TUnit { None, Open, Expired };
    void BeginUnit();
    void CommitUnit();
    void RollbackUnit();
    // At the start of each request: a unit rolled back by its time limit refuses it.
    void CheckUnit(const QString& method = {});

    struct TServedText {
        QString table;
        QSet<QString> fields;
    };
    void RequireLogin() const;
    const TProviderDef& FindProvider(const QString& name) const;
    QString ResolveTable(const TProviderDef& def, const std::vector<TDeltaRow>& delta,
                         const QString& commandText) const;
    void Remember(const QString& provider, const QString& table, const QList<TProviderField>& fields);

    TServerContext& FContext;
    std::unique_ptr<IDbConnection> FDb;
    std::unique_ptr<IDbConnection> FServerDb; // PostgreSQL only
    TSessionRights FRights;
    QString FPeer;
    std::mutex FDbMutex; // FDb and FServerDb change under it (Interrupt reads them from elsewhere)
    void ApplyAccess();  // the guard and the company scope of the user on the session's connection
    void RequireRight(TUpdateKind kind, const QString& table) const;
    void RequireRowAccess(const TTableDef& table, const TDeltaRow& row) const;
    TUnit FUnit = TUnit::None;
    QElapsedTimer FUnitIdle; // since the unit's last request
    int FNumber = 0;
    bool FLoggedIn = false;
    TSessionUser FUser;
    int FCompany = 0;
    QString FConnectionKind, FServerName;
    QByteArray FKey;                            // random per session
    QByteArray FPasswordMac;                    // HMAC of the login password under FKey
    QHash<QString, QList<TServedText>> FServed; // provider (upper case) → tables of recent texts
};

// The in-array of a method whose callers pass it as one array argument: [[a, b]] reads as [a, b].
VariantList UnwrapIn(const VariantList& in);
