#pragma once

#include "platform/data/IAppServer.h"
#include "platform/data/UnitBatch.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QtGlobal>

// Writes sent to the application server from this process. Every apply and every remote method
// that may change data moves the count on, so a result read before it may be stale: the query
// re-run of the general library compares the count at its last read with the current one before
// it answers rows it already holds.
quint64 SessionWriteGeneration();
void NoteSessionWrite();

// An application server that moves the write count on for every apply and every remote method
// call (also when it fails: the server may have done part of it), then answers what the server
// it wraps answers. Only methods known to read alone (the server clock) leave the count as it is.
// Give it to the datasets as their remote server so their writes are seen.
//
// It also saves the round trips of a save unit's begin and end: IniciarTransaccion is held until
// the unit's first write and sent carrying it (a unit that writes nothing sends nothing at all),
// and the apply a dataset names as the unit's last write carries ConfirmarTransaccion; the
// statements a save's step defers go with the unit's next request. The server
// clock (BuscarFechaServidor) is read once a minute: between readings it answers the last reading
// plus the time elapsed here on a monotonic clock, in the server's whole seconds.
class TWriteCountingAppServer : public IAppServer, public ISaveUnitCarrier {
public:
    explicit TWriteCountingAppServer(IAppServer* inner = nullptr) : FInner(inner) {}

    IAppServer* Inner() const { return FInner; }
    void SetInner(IAppServer* inner);

    TProviderRecords AS_GetRecords(const QString& provider, const QList<TProviderParam>& params,
                                   const Variant& commandText) override;
    TPackedRecords AS_GetPackedRecords(const QString& provider, const QList<TProviderParam>& params,
                                       const Variant& commandText) override;
    TOpenedRecords AS_OpenPackedRecords(const QString& provider, const QList<TProviderParam>& params,
                                        const Variant& commandText) override;
    TApplyResult AS_ApplyUpdates(const QString& provider, const std::vector<TDeltaRow>& delta) override;
    TApplyResult AS_ApplyUpdatesMax(const QString& provider, const std::vector<TDeltaRow>& delta,
                                    int maxErrors) override;
    TApplyResult AS_ApplyUpdatesEx(const QString& provider, const std::vector<TDeltaRow>& delta,
                                   int maxErrors, const Variant& commandText) override;
    TCallResult AS_Call(const QString& method, const VariantList& in) override;
    void CommitWithNextApply() override;
    void BeginDeferredStatements(const QString& failureText) override;
    void EndDeferredStatements() override;

    // Whether a remote method only reads (calling it leaves the count as it is).
    static bool IsReadOnlyMethod(const QString& method);

private:
    enum class TUnit {
        None,
        Held,      // begun by the client, not sent yet (nothing written)
        Open,      // begun on the server
        Committed, // committed with its last apply; the client's commit is answered here
        Failed,    // its last apply was taken but the commit failed: the client's commit raises
    };
    IAppServer& Server() const;
    // Sends `current` (none, or one call or apply) after the statements that wait, carried by the
    // held begin, by the commit when `commit`, else by a batch; `answer` gets the carrier's own
    // answer. Raises EDeferredStatement when a waiting statement failed; answers `current`'s.
    std::vector<UnitBatch::TAnswer> Send(const std::vector<UnitBatch::TItem>& current, bool commit,
                                         TCallResult* answer = nullptr);
    // Sends `items` carried by `carrier`; the items' answers, one per item the server ran.
    std::vector<UnitBatch::TAnswer> Carry(const char* carrier, const std::vector<UnitBatch::TItem>& items,
                                          TCallResult* answer = nullptr);
    TApplyResult Apply(int variant, const QString& provider, const std::vector<TDeltaRow>& delta,
                       int maxErrors, const Variant& commandText);
    // Leaves the unit: nothing waits, nothing is held.
    void EndUnit(TUnit state);

    TCallResult Clock(const QString& method, const VariantList& in);

    IAppServer* FInner = nullptr;
    TDateTime FClockRead;    // the server clock at its last reading
    QElapsedTimer FClockAge; // time since that reading (invalid: none yet)
    TUnit FUnit = TUnit::None;
    bool FCommitNext = false;
    QString FCommitFailure;
    struct TWaiting {
        UnitBatch::TItem item;
        QString failureText;
    };
    std::vector<TWaiting> FWaiting; // deferred statements, in order
    QStringList FDeferring;         // the failure texts of the open deferral scopes, innermost last
};
