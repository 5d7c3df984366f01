/*
 * Runs SQL text through the server of the linked connection or, without one, the dataset's own
 * remote server. Editing the line list closes the query and replaces the command text. Opening
 * then fetches rows through the generic provider, while ExecSQL sends the text and the parameter
 * values in one remote call.
 */
#include "framework/data/USQuery.h"

#include "framework/data/USDatabase.h"

SQuery::SQuery(QObject* owner) : TClientDataSet(owner), FSQL(std::make_unique<TStringList>()) {
    SetProviderName(GenericProvider());
    FSQL->OnChange = [this](TStringList*) { SQLChange(); };
}

SQuery::~SQuery() {
    FSQL->OnChange = nullptr;
}

void SQuery::SetSQL(const TStringList* lines) {
    const QString text = lines ? lines->Text() : QString();
    if (FSQL->Text() == text)
        return;
    FSQL->BeginUpdate();
    if (lines)
        FSQL->Assign(*lines);
    else
        FSQL->Clear();
    FSQL->EndUpdate();
}

void SQuery::SQLChange() {
    Close();
    SetCommandText(FSQL->Text());
}

IAppServer* SQuery::Server() const {
    if (FConnection) {
        // A closed connection is opened on demand, and raises here when it has no application
        // server.
        if (!FConnection->Connected())
            FConnection->SetConnected(true);
        return FConnection->AppServer();
    }
    return RemoteServer();
}

void SQuery::InternalOpen() {
    SetRemoteServer(Server());
    TClientDataSet::InternalOpen();
}

void SQuery::ExecSQL() {
    IAppServer* server = Server();
    if (!server)
        throw EDatabaseError(QStringLiteral("%1: missing remote server").arg(Name()));
    VariantList in;
    in.reserve(Params().Count() + 1);
    in.append(CommandText());
    // Values follow the statement in parameter order, so two parameters make a list of three.
    for (const auto& p : Params())
        in.append(p->Value().IsEmpty() ? Variant::Null() : p->Value());
    const TCallResult r = server->AS_Call(QStringLiteral("EjecutarSQL"), in);
    // A missing result counts as a refusal, like a nonzero code.
    if (r.result.IsEmptyOrNull() || r.result.AsInteger() != 0)
        throw EDatabaseError(r.error.isEmpty() ? QStringLiteral("%1: the statement was refused").arg(Name())
                                               : r.error);
}
