#include "framework/forms/USessionWrites.h"

#include "platform/core/Exceptions.h"

#include <atomic>

namespace {

std::atomic<quint64> gWriteGeneration{0};

// Moves the count on when it goes out of scope, also when the call raised.
struct TWriteNote {
    ~TWriteNote() { NoteSessionWrite(); }
};

// How long one reading of the server clock serves.
constexpr qint64 kClockReadingMs = 60 * 1000;

bool Is(const QString& method, const char* name) {
    return method.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

quint64 SessionWriteGeneration() {
    return gWriteGeneration.load();
}

void NoteSessionWrite() {
    ++gWriteGeneration;
}

void TWriteCountingAppServer::SetInner(IAppServer* inner) {
    FInner = inner;
    // A unit never continues on another server.
    FUnit = TUnit::None;
    FCommitNext = false;
    FClockAge.invalidate();
}

TCallResult TWriteCountingAppServer::Clock(const QString& method, const VariantList& in) {
    TCallResult r;
    if (FClockAge.isValid() && FClockAge.elapsed() <= kClockReadingMs) {
        r.result = FClockRead + double(FClockAge.elapsed() / 1000) / 86400.0;
        return r;
    }
    r = Server().AS_Call(method, in);
    if (r.error.isEmpty() && r.result.VarType() == TVarType::Date) {
        FClockRead = r.result.AsDateTime();
        FClockAge.start();
    }
    return r;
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

TPackedRecords TWriteCountingAppServer::AS_GetPackedRecords(const QString& provider,
                                                            const QList<TProviderParam>& params,
                                                            const Variant& commandText) {
    return Server().AS_GetPackedRecords(provider, params, commandText);
}

void TWriteCountingAppServer::CommitWithNextApply() {
    if (FUnit == TUnit::Held || FUnit == TUnit::Open)
        FCommitNext = true;
}

std::vector<UnitBatch::TAnswer> TWriteCountingAppServer::Carry(const char* carrier,
                                                               const std::vector<UnitBatch::TItem>& items,
                                                               TCallResult* answer) {
    TCallResult r = Server().AS_Call(QString::fromLatin1(carrier), {UnitBatch::EncodeItems(items)});
    std::vector<UnitBatch::TAnswer> answers = UnitBatch::DecodeAnswers(r.out);
    if (answers.empty() || answers.size() > items.size())
        throw Exception(r.error.isEmpty()
                            ? QStringLiteral("El servidor no respondió las solicitudes del lote.")
                            : r.error);
    if (answer)
        *answer = std::move(r);
    return answers;
}

TApplyResult TWriteCountingAppServer::Apply(int variant, const QString& provider,
                                            const std::vector<TDeltaRow>& delta, int maxErrors,
                                            const Variant& commandText) {
    IAppServer& server = Server();
    auto direct = [&] {
        if (variant == 0)
            return server.AS_ApplyUpdates(provider, delta);
        if (variant == 1)
            return server.AS_ApplyUpdatesMax(provider, delta, maxErrors);
        return server.AS_ApplyUpdatesEx(provider, delta, maxErrors, commandText);
    };
    if (delta.empty())
        return direct();
    TWriteNote note;
    const bool carried = FUnit == TUnit::Held || (FUnit == TUnit::Open && FCommitNext);
    if (!carried)
        return direct();
    const bool commit = FCommitNext;
    FCommitNext = false;
    const UnitBatch::TItem item = UnitBatch::Apply(provider, delta, variant == 0 ? -1 : maxErrors,
                                                   variant == 2 ? commandText : Variant());
    if (FUnit == TUnit::Held) {
        // The unit's first write begins it. A last write that is also the first is committed on
        // its own afterwards.
        FUnit = TUnit::None;
        const std::vector<UnitBatch::TAnswer> a = Carry(UnitBatch::kBegin, {item});
        FUnit = TUnit::Open;
        if (!a[0].fault.isEmpty())
            throw Exception(a[0].fault);
        if (commit && !a[0].Failed()) {
            FUnit = TUnit::None;
            Server().AS_Call(QString::fromLatin1(UnitBatch::kCommit), {});
            FUnit = TUnit::Committed;
        }
        return a[0].applied;
    }
    // The last write carries the commit: the server commits only when it took every row, and
    // otherwise rolls the unit back (the client's rollback that follows finds nothing open).
    FUnit = TUnit::None;
    TCallResult r;
    const std::vector<UnitBatch::TAnswer> a = Carry(UnitBatch::kCommit, {item}, &r);
    if (!a[0].fault.isEmpty())
        throw Exception(a[0].fault);
    if (!a[0].Failed()) {
        const bool committed = !r.result.IsEmptyOrNull() && r.result.AsInteger() == 0;
        FUnit = committed ? TUnit::Committed : TUnit::Failed;
        FCommitFailure = committed ? QString() : r.error;
    }
    return a[0].applied;
}

TApplyResult TWriteCountingAppServer::AS_ApplyUpdates(const QString& provider,
                                                      const std::vector<TDeltaRow>& delta) {
    return Apply(0, provider, delta, -1, Variant());
}

TApplyResult TWriteCountingAppServer::AS_ApplyUpdatesMax(const QString& provider,
                                                         const std::vector<TDeltaRow>& delta, int maxErrors) {
    return Apply(1, provider, delta, maxErrors, Variant());
}

TApplyResult TWriteCountingAppServer::AS_ApplyUpdatesEx(const QString& provider,
                                                        const std::vector<TDeltaRow>& delta, int maxErrors,
                                                        const Variant& commandText) {
    return Apply(2, provider, delta, maxErrors, commandText);
}

TCallResult TWriteCountingAppServer::AS_Call(const QString& method, const VariantList& in) {
    IAppServer& server = Server();
    const bool plain = in.isEmpty();
    if (Is(method, UnitBatch::kBegin) && plain && FUnit == TUnit::None) {
        // Held until the unit writes: the begin costs no request of its own.
        FUnit = TUnit::Held;
        FCommitNext = false;
        TCallResult r;
        r.result = 0;
        return r;
    }
    if (Is(method, UnitBatch::kBegin) && FUnit == TUnit::Held) {
        // A second begin: the held one goes first, so that the server answers as it does for a
        // unit already open.
        FUnit = TUnit::None;
        server.AS_Call(method, {});
        FUnit = TUnit::Open;
        return server.AS_Call(method, in);
    }
    if ((Is(method, UnitBatch::kCommit) && plain) || Is(method, "DeshacerTransaccion")) {
        const TUnit unit = FUnit;
        const QString failure = FCommitFailure;
        FUnit = TUnit::None;
        FCommitNext = false;
        FCommitFailure.clear();
        TCallResult done;
        done.result = 0;
        const bool commit = Is(method, UnitBatch::kCommit);
        switch (unit) {
        case TUnit::Held:
            return done; // nothing was written: nothing to commit or to undo
        case TUnit::Committed:
            if (commit)
                return done;
            throw Exception(
                QStringLiteral("La grabación ya se había confirmado en el servidor; no se deshizo."));
        case TUnit::Failed:
            if (commit)
                throw Exception(failure);
            return done; // the server rolled the unit back when its commit failed
        case TUnit::None:
        case TUnit::Open:
            break;
        }
        TWriteNote note;
        return server.AS_Call(method, in);
    }
    if (IsReadOnlyMethod(method))
        return in.isEmpty() ? Clock(method, in) : server.AS_Call(method, in);
    TWriteNote note;
    if (FUnit != TUnit::Held)
        return server.AS_Call(method, in);
    // The unit's first write carries its begin.
    FUnit = TUnit::None;
    const std::vector<UnitBatch::TAnswer> a = Carry(UnitBatch::kBegin, {UnitBatch::Call(method, in)});
    FUnit = TUnit::Open;
    if (!a[0].fault.isEmpty())
        throw Exception(a[0].fault);
    return a[0].call;
}

bool TWriteCountingAppServer::IsReadOnlyMethod(const QString& method) {
    return Is(method, "BuscarFechaServidor");
}
