#pragma once

#include "platform/core/Exceptions.h"
#include "platform/data/IAppServer.h"

#include <QString>

#include <vector>

// Several requests carried by one remote call: the begin of a save unit with the unit's first
// writes, the commit with its last ones, or a batch in between (see the save units of the
// protocol document). Each item is a remote method call or an apply; the server runs them in
// order and stops after the first that fails, answering one entry per item it ran.
namespace UnitBatch {

// The methods that carry items (the first two also begin and end the unit).
inline constexpr char kBegin[] = "IniciarTransaccion";
inline constexpr char kCommit[] = "ConfirmarTransaccion";
inline constexpr char kBatch[] = "EjecutarLote";
// Items one request may carry.
inline constexpr int kMaxItems = 64;

struct TItem {
    bool apply = false;
    QString name;   // the method, or the apply's provider
    VariantList in; // a call's arguments
    std::vector<TDeltaRow> delta;
    int maxErrors = -1;
    Variant commandText;
};

// What one item got: a call's answer, an apply's answer, or the fault that stopped it.
struct TAnswer {
    bool apply = false;
    TCallResult call;
    TApplyResult applied;
    QString fault;
    // The item did not do all it was asked: it raised, answered an error text or refused rows.
    bool Failed() const;
    // The text of that failure (empty when it did not fail).
    QString FailureText() const;
};

TItem Call(const QString& method, const VariantList& in);
TItem Apply(const QString& provider, const std::vector<TDeltaRow>& delta, int maxErrors,
            const Variant& commandText);

// The items as the carrying call's one argument, and back. Decoding raises Exception with a
// Spanish text for anything that is not a list of well-formed items, or more than kMaxItems.
Variant EncodeItems(const std::vector<TItem>& items);
std::vector<TItem> DecodeItems(const Variant& v);

// The answers as the carrying call's out values, and back.
VariantList EncodeAnswers(const std::vector<TAnswer>& answers);
std::vector<TAnswer> DecodeAnswers(const VariantList& out);

} // namespace UnitBatch

// A statement of a save unit that went with a later request failed: the message is the one its
// step would have raised at once (the step's text, a carriage return, the failure's text). Raised
// by that later request; nothing on the way adds to the message.
ZEL_DECLARE_EXCEPTION(EDeferredStatement, Exception)

// A server that carries a save unit's begin and commit in the unit's own requests
// (TWriteCountingAppServer): the datasets and the save's steps tell it what only they know.
class ISaveUnitCarrier {
public:
    virtual ~ISaveUnitCarrier() = default;
    // The unit's next apply is its last write: the commit goes with it (when the apply refuses a
    // row or fails, the unit is rolled back instead and nothing is saved).
    virtual void CommitWithNextApply() = 0;
    // Between the two, the unit's EjecutarSQL statements whose caller reads nothing of the answer
    // but its success wait and go with the unit's next request (a read, a write or its commit, in
    // order); each is answered result 0 meanwhile. One that then fails makes that request raise
    // EDeferredStatement with `failureText`. Outside a save unit statements go at once.
    virtual void BeginDeferredStatements(const QString& failureText) = 0;
    virtual void EndDeferredStatements() = 0;
};

// The statements of a step of a save wait for the save's next request while it lives (when the
// server can carry them; otherwise it does nothing).
class TDeferredStatements {
public:
    TDeferredStatements(IAppServer* server, const QString& failureText)
        : FCarrier(dynamic_cast<ISaveUnitCarrier*>(server)) {
        if (FCarrier)
            FCarrier->BeginDeferredStatements(failureText);
    }
    ~TDeferredStatements() {
        if (FCarrier)
            FCarrier->EndDeferredStatements();
    }
    TDeferredStatements(const TDeferredStatements&) = delete;
    TDeferredStatements& operator=(const TDeferredStatements&) = delete;

private:
    ISaveUnitCarrier* FCarrier;
};
