/*
 * Decides, for each read, apply and remote call, whether it goes straight to the wrapped server,
 * waits, or travels in a batch with the save unit's begin or commit. AS_Call and Apply share
 * FUnit, the state of the current unit, and pass carried requests to Send, which puts the waiting
 * statements first, lets Carry make the request and sets the new state from the answers. Reads
 * flush waiting statements through the same path. A unit runs begin, writes, then commit or
 * rollback, and the commit may already have travelled with the last apply by the time the client
 * asks for it.
 */
#include "framework/forms/USessionWrites.h"

#include "platform/core/Exceptions.h"

#include <atomic>

namespace {

std::atomic<quint64> gWriteGeneration{0};

// Moves the count on when it goes out of scope, also when the call raised.
struct TWriteNote {
    // Runs after the return expression was evaluated, so the count moves once the server call has
    // ended, not before it.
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

// Statements still waiting for the previous server are dropped unsent, and open deferral scopes
// stay open.
void TWriteCountingAppServer::SetInner(IAppServer* inner) {
    FInner = inner;
    // A unit never continues on another server.
    EndUnit(TUnit::None);
    // The cached reading belongs to the previous server's clock, so the next clock call has to ask
    // the new one.
    FClockAge.invalidate();
}

// Clears the failure text unless the new state is Failed, so callers that still need the old state
// or text copy both before calling this.
void TWriteCountingAppServer::EndUnit(TUnit state) {
    FUnit = state;
    FCommitNext = false;
    FWaiting.clear();
    if (state != TUnit::Failed)
        FCommitFailure.clear();
}

// Asks the server only when there is no reading yet or the last one is older than kClockReadingMs;
// otherwise it computes the time locally.
TCallResult TWriteCountingAppServer::Clock(const QString& method, const VariantList& in) {
    TCallResult r;
    if (FClockAge.isValid() && FClockAge.elapsed() <= kClockReadingMs) {
        // The integer division drops the milliseconds and 86400 turns seconds into days: 45700 ms
        // after the reading adds 45 / 86400 of a day.
        r.result = FClockRead + double(FClockAge.elapsed() / 1000) / 86400.0;
        return r;
    }
    r = Server().AS_Call(method, in);
    // Only an error-free date is kept; after any other answer the next call asks again, or goes on
    // using a reading that is still young enough.
    if (r.error.isEmpty() && r.result.VarType() == TVarType::Date) {
        FClockRead = r.result.AsDateTime();
        FClockAge.start();
    }
    return r;
}

// Every path to the wrapped server passes here, so a missing server raises an exception instead of
// dereferencing null.
IAppServer& TWriteCountingAppServer::Server() const {
    if (!FInner)
        throw Exception(QStringLiteral("No hay conexión con el servidor de aplicaciones"));
    return *FInner;
}

TProviderRecords TWriteCountingAppServer::AS_GetRecords(const QString& provider,
                                                        const QList<TProviderParam>& params,
                                                        const Variant& commandText) {
    // A read of the unit sees the statements that wait: they go first.
    if (!FWaiting.empty())
        Send({}, false);
    // A held begin with nothing waiting is not sent for a read; it stays held until a write.
    return Server().AS_GetRecords(provider, params, commandText);
}

TPackedRecords TWriteCountingAppServer::AS_GetPackedRecords(const QString& provider,
                                                            const QList<TProviderParam>& params,
                                                            const Variant& commandText) {
    if (!FWaiting.empty())
        Send({}, false);
    return Server().AS_GetPackedRecords(provider, params, commandText);
}

TOpenedRecords TWriteCountingAppServer::AS_OpenPackedRecords(const QString& provider,
                                                             const QList<TProviderParam>& params,
                                                             const Variant& commandText) {
    if (!FWaiting.empty())
        Send({}, false);
    return Server().AS_OpenPackedRecords(provider, params, commandText);
}

// Ignored outside a unit, so that the mark cannot reach an apply that belongs to no unit.
void TWriteCountingAppServer::CommitWithNextApply() {
    if (FUnit == TUnit::Held || FUnit == TUnit::Open)
        FCommitNext = true;
}

// Scopes nest: a statement takes the text of the innermost scope open when it is queued.
void TWriteCountingAppServer::BeginDeferredStatements(const QString& failureText) {
    FDeferring.append(failureText);
}

// Closing a scope sends nothing; statements queued in it keep waiting with the text they took. An
// end without a begin is ignored.
void TWriteCountingAppServer::EndDeferredStatements() {
    if (!FDeferring.isEmpty())
        FDeferring.removeLast();
}

// Makes one request for all the items. No answers at all, or more answers than items, raises with
// the server's error when there is one; fewer answers than items are accepted here and left to
// Send.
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

std::vector<UnitBatch::TAnswer> TWriteCountingAppServer::Send(const std::vector<UnitBatch::TItem>& current,
                                                              bool commit, TCallResult* answer) {
    // The queue is emptied before the request, so a failure below cannot cause the same statements
    // to be sent a second time.
    std::vector<TWaiting> waiting;
    waiting.swap(FWaiting);
    std::vector<UnitBatch::TItem> items;
    for (const TWaiting& w : waiting)
        items.push_back(w.item);
    items.insert(items.end(), current.begin(), current.end());
    // A held begin takes precedence over the commit as carrier, since the server has no unit to
    // commit yet.
    const bool held = FUnit == TUnit::Held;
    const char* carrier = held ? UnitBatch::kBegin : commit ? UnitBatch::kCommit : UnitBatch::kBatch;
    // Until the answer is read the unit's state is unknown: a lost request leaves none here.
    FUnit = TUnit::None;
    TCallResult r;
    std::vector<UnitBatch::TAnswer> answers = Carry(carrier, items, &r);
    bool failed = false;
    for (const UnitBatch::TAnswer& a : answers)
        failed = failed || a.Failed();
    // After a commit carrier with a failed item neither branch applies and the state stays None.
    // With every item accepted, only a result of 0 counts as committed; an empty result means
    // Failed.
    if (held || !commit)
        FUnit = TUnit::Open;
    else if (!failed)
        FUnit = !r.result.IsEmptyOrNull() && r.result.AsInteger() == 0 ? TUnit::Committed : TUnit::Failed;
    FCommitFailure = FUnit == TUnit::Failed ? r.error : QString();
    // A statement that waited: its failure is its step's.
    for (std::size_t i = 0; i < waiting.size() && i < answers.size(); ++i) {
        const UnitBatch::TAnswer& a = answers[i];
        // Anything but an explicit 0 is a refusal, including an empty result, because the caller
        // was already told 0 when the statement was queued.
        const bool refused = a.Failed() || a.call.result.IsEmptyOrNull() || a.call.result.AsInteger() != 0;
        if (refused)
            throw EDeferredStatement(
                waiting[i].failureText + u'\r' +
                (a.FailureText().isEmpty()
                     ? QStringLiteral("El servidor no confirmó la ejecución de la instrucción.")
                     : a.FailureText()));
    }
    // Leaves only the answers of the current items: with two waiting statements and one call,
    // answers 0 and 1 go and the call's becomes a[0].
    answers.erase(answers.begin(), answers.begin() + qsizetype(waiting.size()));
    // Callers read a[0] without checking the size and rely on this.
    if (answers.size() < current.size())
        throw Exception(QStringLiteral("El servidor no respondió las solicitudes del lote."));
    // If an item failed, the unit stays Open, so the client's rollback is passed on to the server.
    if (held && commit && !failed) {
        // The unit's first write was also its last: its commit goes on its own.
        FUnit = TUnit::None;
        Server().AS_Call(QString::fromLatin1(UnitBatch::kCommit), {});
        FUnit = TUnit::Committed;
    }
    if (answer)
        *answer = std::move(r);
    return answers;
}

// The variant picks the interface method: 0 plain, 1 with an error limit, 2 with the limit and a
// command text.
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
    // An empty delta writes nothing: it neither moves the count nor uses up a pending commit mark.
    if (delta.empty())
        return direct();
    // In an open unit, an apply with no commit to carry and nothing waiting gains nothing from a
    // batch and goes direct.
    const bool carried = FUnit == TUnit::Held || (FUnit == TUnit::Open && (FCommitNext || !FWaiting.empty()));
    if (!carried) {
        TWriteNote note;
        return direct();
    }
    TWriteNote note;
    // The mark is taken and cleared before sending, so an exception cannot leave it for a later
    // apply.
    const bool commit = FCommitNext;
    FCommitNext = false;
    // The last write carries the commit: the server commits only when it took every row, and
    // otherwise rolls the unit back (the client's rollback that follows finds nothing open).
    const std::vector<UnitBatch::TAnswer> a =
        Send({UnitBatch::Apply(provider, delta, variant == 0 ? -1 : maxErrors,
                               variant == 2 ? commandText : Variant())},
             commit);
    if (!a[0].fault.isEmpty())
        throw Exception(a[0].fault);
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
    const bool inUnit = FUnit == TUnit::Held || FUnit == TUnit::Open;
    if (Is(method, UnitBatch::kBegin) && plain && FUnit == TUnit::None) {
        // Held until the unit writes: the begin costs no request of its own.
        EndUnit(TUnit::Held);
        TCallResult r;
        r.result = 0;
        return r;
    }
    if (Is(method, UnitBatch::kBegin) && inUnit) {
        // A second begin: what the unit holds goes first, so that the server answers as it does
        // for a unit already open.
        if (FUnit == TUnit::Held || !FWaiting.empty())
            Send({}, false);
        return server.AS_Call(method, in);
    }
    if ((Is(method, UnitBatch::kCommit) && plain) || Is(method, "DeshacerTransaccion")) {
        const bool commit = Is(method, UnitBatch::kCommit);
        TCallResult done;
        done.result = 0;
        // Works for a held unit too: Send then carries the statements with the begin and commits
        // in a second request.
        if (commit && inUnit && !FWaiting.empty()) {
            // The statements that still wait go with the commit.
            TWriteNote note;
            TCallResult r;
            Send({}, true, &r);
            const TUnit unit = FUnit;
            const QString failure = FCommitFailure;
            EndUnit(TUnit::None);
            if (unit == TUnit::Failed)
                throw Exception(failure);
            return done;
        }
        // For a rollback, EndUnit discards the waiting statements; the server never ran them, so
        // there is nothing of theirs to undo.
        const TUnit unit = FUnit;
        const QString failure = FCommitFailure;
        EndUnit(TUnit::None);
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
        // None goes to the server as well: a lost request leaves None here although the server may
        // still have a unit open.
        case TUnit::None:
        case TUnit::Open:
            break;
        }
        TWriteNote note;
        return server.AS_Call(method, in);
    }
    // A method listed as read-only and called without arguments is answered by Clock, whatever its
    // name, so another name added to the list would get the clock's cached time.
    if (IsReadOnlyMethod(method))
        return plain ? Clock(method, in) : server.AS_Call(method, in);
    TWriteNote note;
    if (inUnit && !FDeferring.isEmpty() && Is(method, "EjecutarSQL")) {
        // Waits for the unit's next request; its failure is raised there with its step's text.
        FWaiting.push_back({UnitBatch::Call(method, in), FDeferring.last()});
        TCallResult r;
        r.result = 0;
        return r;
    }
    // Without a held begin or waiting statements there is nothing to carry, so the call keeps its
    // direct form.
    if (FUnit != TUnit::Held && FWaiting.empty())
        return server.AS_Call(method, in);
    // The unit's first write carries its begin; a write carries the statements that wait.
    const std::vector<UnitBatch::TAnswer> a = Send({UnitBatch::Call(method, in)}, false);
    if (!a[0].fault.isEmpty())
        throw Exception(a[0].fault);
    return a[0].call;
}

bool TWriteCountingAppServer::IsReadOnlyMethod(const QString& method) {
    return Is(method, "BuscarFechaServidor");
}
