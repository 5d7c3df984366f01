#pragma once

#include "platform/data/IAppServer.h"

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
class TWriteCountingAppServer : public IAppServer {
public:
    explicit TWriteCountingAppServer(IAppServer* inner = nullptr) : FInner(inner) {}

    IAppServer* Inner() const { return FInner; }
    void SetInner(IAppServer* inner) { FInner = inner; }

    TProviderRecords AS_GetRecords(const QString& provider, const QList<TProviderParam>& params,
                                   const Variant& commandText) override;
    TApplyResult AS_ApplyUpdates(const QString& provider, const std::vector<TDeltaRow>& delta) override;
    TApplyResult AS_ApplyUpdatesMax(const QString& provider, const std::vector<TDeltaRow>& delta,
                                    int maxErrors) override;
    TApplyResult AS_ApplyUpdatesEx(const QString& provider, const std::vector<TDeltaRow>& delta,
                                   int maxErrors, const Variant& commandText) override;
    TCallResult AS_Call(const QString& method, const VariantList& in) override;

    // Whether a remote method only reads (calling it leaves the count as it is).
    static bool IsReadOnlyMethod(const QString& method);

private:
    IAppServer& Server() const;

    IAppServer* FInner = nullptr;
};
