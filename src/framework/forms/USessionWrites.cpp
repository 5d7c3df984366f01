#include "framework/forms/USessionWrites.h"

#include "platform/core/Exceptions.h"

#include <atomic>

namespace {

std::atomic<quint64> gWriteGeneration{0};

// Moves the count on when it goes out of scope, also when the call raised.
struct TWriteNote {
    ~TWriteNote() { NoteSessionWrite(); }
};

} // namespace

quint64 SessionWriteGeneration() {
    return gWriteGeneration.load();
}

void NoteSessionWrite() {
    ++gWriteGeneration;
}

IAppServer& TWriteCountingAppServer::Server() const {
    if (!FInner)
        throw Exception(QStringLiteral("No hay conexión con el servidor de aplicaciones"));
    return *FInner;
}

TProviderRecords TWriteCountingAppServer::AS_GetRecords(const QString& provider,
                                                        const QList<TProviderParam>& params,
                                                        const Variant& commandText) {
    return Server().AS_GetRecords(provider, params, commandText);
}

TApplyResult TWriteCountingAppServer::AS_ApplyUpdates(const QString& provider,
                                                      const std::vector<TDeltaRow>& delta) {
    IAppServer& server = Server();
    if (delta.empty())
        return server.AS_ApplyUpdates(provider, delta);
    TWriteNote note;
    return server.AS_ApplyUpdates(provider, delta);
}

TApplyResult TWriteCountingAppServer::AS_ApplyUpdatesMax(const QString& provider,
                                                         const std::vector<TDeltaRow>& delta, int maxErrors) {
    IAppServer& server = Server();
    if (delta.empty())
        return server.AS_ApplyUpdatesMax(provider, delta, maxErrors);
    TWriteNote note;
    return server.AS_ApplyUpdatesMax(provider, delta, maxErrors);
}

TApplyResult TWriteCountingAppServer::AS_ApplyUpdatesEx(const QString& provider,
                                                        const std::vector<TDeltaRow>& delta, int maxErrors,
                                                        const Variant& commandText) {
    IAppServer& server = Server();
    if (delta.empty())
        return server.AS_ApplyUpdatesEx(provider, delta, maxErrors, commandText);
    TWriteNote note;
    return server.AS_ApplyUpdatesEx(provider, delta, maxErrors, commandText);
}

TCallResult TWriteCountingAppServer::AS_Call(const QString& method, const VariantList& in) {
    IAppServer& server = Server();
    if (IsReadOnlyMethod(method))
        return server.AS_Call(method, in);
    TWriteNote note;
    return server.AS_Call(method, in);
}

bool TWriteCountingAppServer::IsReadOnlyMethod(const QString& method) {
    return method.compare(QLatin1String("BuscarFechaServidor"), Qt::CaseInsensitive) == 0;
}
