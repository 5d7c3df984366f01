/*
 * Writes an audit trail of the edits and deletes made on a watched dataset to the table GN_LOGBO.
 * SetDataSet chains hooks into the dataset's events: the edit hook copies the field values, while
 * the post and delete hooks check the set-up, build the text and hand it to Registrar. From there
 * the row is either written at once by EscribirFila or kept in FPendiente until the watched
 * dataset has applied its change. TQDatasetLogList holds the loggers, finds them by dataset and
 * gives them their user.
 */
#include "framework/forms/UQDatasetLog.h"

#include "framework/data/SqlText.h"
#include "framework/data/USClientDataSet.h"
#include "framework/data/USQuery.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/core/System.h"
#include "platform/ui/Controls.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

// A field's value as the trail writes and compares it: fixed texts without their blank padding,
// so a padded and an unpadded copy of the same text are one value.
QString ValorAuditado(const TField* f) {
    return f->DataType() == TFieldType::ftFixedChar ? TrimRight(f->AsString()) : f->AsString();
}

const QString kCrLf = QStringLiteral("\r\n");
// The false condition brings the columns without any rows, which is enough for a dataset that only
// appends.
const QString kConsultaLog = QStringLiteral("SELECT * FROM GN_LOGBO WHERE 1 = 0");
const QString kProveedorGenerico = QStringLiteral("DtsPTemporal");
// EscribirFila fills the columns by position, 0 to 7, so the table must deliver them in that
// order.
constexpr int kColumnasLog = 8;

QString MsgModificable() {
    return QStringLiteral(
        "La consulta para las pistas de Auditoría debe ser modificable y de una sola tabla");
}
QString MsgSinTabla() {
    return QStringLiteral("La consulta no tiene asignada la tabla principal");
}

// The first name of the FROM clause of the main statement ("" when there is none).
QString TablaDelFrom(const QString& sql) {
    // The match stops at the first blank or comma but runs through dots and quotes: a clause
    // starting with "DBO".NM_CONTR C, yields DBO.NM_CONTR once the quotes are removed.
    static const QRegularExpression nombre(QStringLiteral("^[A-Za-z0-9_$#.\"]+"));
    const QRegularExpressionMatch m = nombre.match(SqlClauses::FromClause(sql));
    return m.hasMatch() ? m.captured(0).remove(QLatin1Char('"')).trimmed() : QString();
}

// Whole lines of `text` (CR LF separated) that fit in `size` characters; all of it when size is 0.
QString LineasQueCaben(const QString& text, int size) {
    if (size <= 0 || text.size() <= size)
        return text;
    QString out;
    // With size 10, the lines AAAA, BBBB and CC give 4, then 4 + 2 + 4 = 10, then 14 characters,
    // so the first two are kept. A first line that is already too long leaves the result empty.
    for (const QString& line : text.split(kCrLf)) {
        const QString next = out.isEmpty() ? line : out + kCrLf + line;
        if (next.size() > size)
            break;
        out = next;
    }
    return out;
}

} // namespace

// The handler put on one of the watched dataset's Before events. While its logger is alive and
// still attached through it, the logger's handler runs (which calls the kept handler first);
// otherwise only the handler it kept runs, so the chain below never breaks.
struct TQDatasetLog::THook {
    QPointer<TQDatasetLog> log;
    quint64 enganche = 0;
    TDataSetNotifyEvent kept;
    void (TQDatasetLog::*handler)(TDataSet*) = nullptr;

    // The number tells apart two attachments of one logger to the same dataset. If another handler
    // wrapped hook 1 and SetDataSet then put hook 2 on top, hook 1 no longer matches FEnganche and
    // only passes through, so one change is not recorded twice.
    bool Vigente(const TDataSet* ds) const {
        return log && log->FEnganche == enganche && log->FDataSet.data() == ds;
    }
    void operator()(TDataSet* ds) const {
        if (Vigente(ds))
            (log.data()->*handler)(ds);
        else if (kept)
            kept(ds);
    }
};

// The same pass-through rule for AfterApplyUpdates, whose handler also receives the owner data.
// DiferirHastaAplicar asks its Vigente too, to learn whether a kept row would still be picked up.
struct TQDatasetLog::THookAplicar {
    QPointer<TQDatasetLog> log;
    quint64 enganche = 0;
    TRemoteEvent kept;

    bool Vigente(const TDataSet* ds) const {
        return log && log->FEnganche == enganche && log->FDataSet.data() == ds;
    }
    void operator()(TClientDataSet* ds, Variant& ownerData) const {
        if (Vigente(ds))
            log->DataSetAfterApplyUpdates(ds, ownerData);
        else if (kept)
            kept(ds, ownerData);
    }
};

TQDatasetLog::TQDatasetLog(QObject* owner, const QString& name) : QObject(owner) {
    setObjectName(name);
    FTimer = new TTimer(this, QStringLiteral("TmrCierre"));
    // The timer stays off until EscribirFila has written a row; from then on RevisarInactividad
    // runs once a minute until it switches the timer off again.
    FTimer->SetEnabled(false);
    FTimer->SetInterval(60000);
    FTimer->OnTimer = [this](QObject*) { RevisarInactividad(); };
}

// The hooks must come off in this body: QObject's own destructor clears the QPointers, and h->log
// == this would no longer hold after that.
TQDatasetLog::~TQDatasetLog() {
    Desenganchar();
}

// ---------------------------------------------------------------------------------------------
// Attaching

TQDatasetLog::TFamilia TQDatasetLog::Familia() const {
    // An SClientDataSet is a TClientDataSet as well, so the plain client dataset has to be tested
    // last. Without a dataset the casts give null and the answer is Otra.
    TDataSet* ds = FDataSet.data();
    if (qobject_cast<SClientDataSet*>(ds))
        return TFamilia::Suite;
    if (qobject_cast<SQuery*>(ds))
        return TFamilia::Directa;
    if (qobject_cast<TClientDataSet*>(ds))
        return TFamilia::Cliente;
    return TFamilia::Otra;
}

// Has to run while FEnganche still carries the number of the installed hooks, so SetDataSet raises
// it only afterwards. If the dataset was destroyed first, there is nothing left to restore.
void TQDatasetLog::Desenganchar() {
    TDataSet* ds = FDataSet.data();
    if (!ds)
        return;
    // Our handlers come off only where nobody wrapped them since; elsewhere they pass through.
    auto quitar = [&](TDataSetNotifyEvent& slot, TDataSetNotifyEvent& kept) {
        const THook* h = slot.target<THook>();
        if (h && h->log == this && h->enganche == FEnganche)
            slot = kept;
    };
    quitar(ds->BeforeDelete, FOldBeforeDelete);
    quitar(ds->BeforeEdit, FOldBeforeEdit);
    quitar(ds->BeforePost, FOldBeforePost);
    if (auto* cds = qobject_cast<TClientDataSet*>(ds)) {
        const THookAplicar* h = cds->AfterApplyUpdates.target<THookAplicar>();
        if (h && h->log == this && h->enganche == FEnganche)
            cds->AfterApplyUpdates = FOldAfterApplyUpdates;
    }
}

void TQDatasetLog::SetDataSet(TDataSet* dataSet) {
    Desenganchar();
    ++FEnganche;
    FOldBeforeDelete = nullptr;
    FOldBeforeEdit = nullptr;
    FOldBeforePost = nullptr;
    FOldAfterApplyUpdates = nullptr;
    FDataSet = dataSet;
    // The log dataset is built anew because its class follows the family of the watched one. Table
    // name, keys, old values and a row still waiting belong to the former dataset and are dropped
    // with it.
    delete FCds;
    FCds = nullptr;
    FTableName.clear();
    FFieldsPrimaryKey.clear();
    FLlavesDeterminadas = false;
    FValoresAntes.clear();
    FPendiente.reset();
    if (!dataSet)
        return;

    switch (Familia()) {
    case TFamilia::Suite: {
        auto* cds = new SClientDataSet(this);
        cds->SetAutoApply(true);
        // A refused audit row is an error of the operation, not a row to reconcile by hand.
        cds->OnReconcileError = nullptr;
        FCds = cds;
        break;
    }
    case TFamilia::Cliente:
        FCds = new TClientDataSet(this);
        break;
    case TFamilia::Directa:
        FCds = new SQuery(this);
        break;
    // No log dataset here, yet the hooks still go on: with Enabled set, the first delete or edited
    // post raises the exception of VerificarConexion.
    case TFamilia::Otra:
        break;
    }
    if (FCds) {
        FCds->setObjectName(QStringLiteral("CdsGnLogbo"));
        FCds->SetCommandText(kConsultaLog);
    }

    // The earlier handler is stored twice: the logger's member serves its own handlers and
    // Desenganchar, the copy inside the hook serves the time when the logger is gone or attached
    // elsewhere.
    auto enganchar = [&](TDataSetNotifyEvent& slot, TDataSetNotifyEvent& kept,
                         void (TQDatasetLog::*handler)(TDataSet*)) {
        kept = slot;
        slot = THook{this, FEnganche, kept, handler};
    };
    enganchar(dataSet->BeforeDelete, FOldBeforeDelete, &TQDatasetLog::DataSetBeforeDelete);
    enganchar(dataSet->BeforeEdit, FOldBeforeEdit, &TQDatasetLog::DataSetBeforeEdit);
    enganchar(dataSet->BeforePost, FOldBeforePost, &TQDatasetLog::DataSetBeforePost);
    // The other families get no such hook because DiferirHastaAplicar holds rows back only for an
    // SClientDataSet.
    if (Familia() == TFamilia::Suite) {
        auto* cds = static_cast<TClientDataSet*>(dataSet);
        FOldAfterApplyUpdates = cds->AfterApplyUpdates;
        cds->AfterApplyUpdates = THookAplicar{this, FEnganche, FOldAfterApplyUpdates};
    }
}

// ---------------------------------------------------------------------------------------------
// Set-up checks

void TQDatasetLog::VerificarConexion() {
    // Repeated for each recorded change, so a server or connection given to the watched dataset
    // after SetDataSet is still taken over by the log dataset.
    switch (Familia()) {
    case TFamilia::Suite:
    case TFamilia::Cliente:
        FCds->SetProviderName(kProveedorGenerico);
        FCds->SetRemoteServer(static_cast<TClientDataSet*>(FDataSet.data())->RemoteServer());
        return;
    case TFamilia::Directa: {
        auto* q = static_cast<SQuery*>(FDataSet.data());
        auto* log = static_cast<SQuery*>(FCds);
        log->SetConnection(q->Connection());
        log->SetRemoteServer(q->RemoteServer());
        return;
    }
    case TFamilia::Otra:
        break;
    }
    throw Exception(QStringLiteral("El componente ") +
                    QString::fromLatin1(FDataSet->metaObject()->className()) +
                    QStringLiteral(" no tiene programación"));
}

// The table name is worked out once and kept until SetDataSet, so a later change of the command
// text does not alter it. A failed check stores nothing and is made again at the next change.
void TQDatasetLog::VerificarTabla() {
    if (!FTableName.isEmpty())
        return;
    TDataSet* ds = FDataSet.data();
    switch (Familia()) {
    case TFamilia::Suite: {
        if (ds->ReadOnly())
            throw Exception(MsgModificable());
        const QString tabla = static_cast<SClientDataSet*>(ds)->SMainTable().trimmed();
        if (tabla.isEmpty())
            throw Exception(MsgSinTabla());
        FTableName = tabla;
        return;
    }
    case TFamilia::Cliente: {
        if (ds->ReadOnly())
            throw Exception(MsgModificable());
        // The whole first name after FROM, whatever the layout of the text around it.
        const QString tabla = TablaDelFrom(static_cast<TClientDataSet*>(ds)->CommandText());
        if (tabla.isEmpty())
            throw Exception(MsgSinTabla());
        FTableName = tabla;
        return;
    }
    case TFamilia::Directa: {
        if (ds->ReadOnly())
            throw Exception(MsgModificable());
        const QString tabla = static_cast<SQuery*>(ds)->SMainTable().trimmed();
        if (tabla.isEmpty())
            throw Exception(QStringLiteral("QDataSetLog: ") + MsgSinTabla());
        FTableName = tabla;
        return;
    }
    case TFamilia::Otra:
        return;
    }
}

void TQDatasetLog::VerificarUsuario() const {
    if (Usuario.trimmed().isEmpty())
        throw Exception(QStringLiteral("No se ha asignado el campo usuario para las pistas de Auditoria"));
}

// The first primary or unique index in the order of IndexDefs supplies the keys, and the later
// ones are ignored. The names go to upper case because DataSetBeforePost compares them that way.
// When there is no such index the list stays empty and is not searched again until SetDataSet.
void TQDatasetLog::DeterminarLlaves() {
    if (FLlavesDeterminadas)
        return;
    FFieldsPrimaryKey.clear();
    for (const TIndexDef& idx : FDataSet->IndexDefs())
        if (idx.Primary || idx.Unique) {
            FFieldsPrimaryKey = idx.Fields.toUpper();
            break;
        }
    FLlavesDeterminadas = true;
}

void TQDatasetLog::LeerMaquina() {
    FNmbMachine = qEnvironmentVariable("COMPUTERNAME").trimmed();
    if (FNmbMachine.isEmpty())
        FNmbMachine = ComputerName();
    // The machine's own addresses; the loopback one only when it has no other.
    QStringList direcciones = LocalIPv4Addresses();
    QStringList externas;
    for (const QString& d : direcciones)
        if (!d.startsWith(QLatin1String("127.")))
            externas.append(d);
    if (!externas.isEmpty())
        direcciones = externas;
    // One address per line, with the separator LineasQueCaben splits on, so a narrow column loses
    // whole addresses and not the tail of one.
    FDipMachine = direcciones.join(kCrLf).trimmed();
}

// ---------------------------------------------------------------------------------------------
// The handlers

void TQDatasetLog::DataSetBeforeDelete(TDataSet* dataSet) {
    // A row still waiting from an earlier change whose apply never came must not be written by the
    // apply of this one, so it goes before the chained handler or a check can throw.
    FPendiente.reset();
    if (FOldBeforeDelete) {
        // Called through a copy, because the handler might call SetDataSet, which empties the
        // member while the function is still running.
        auto h = FOldBeforeDelete;
        h(dataSet);
    }
    if (!Enabled)
        return;
    VerificarConexion();
    VerificarTabla();
    VerificarUsuario();
    LeerMaquina();
    FEmpleado = 0;
    QString texto;
    // A delete lists each stored field, as in "Cargo = 3", since the record cannot be looked up
    // afterwards. Calculated and lookup fields are left out because they are not fkData.
    for (TField* f : FDataSet->Fields()) {
        if (f->FieldKind() != fkData)
            continue;
        texto += f->DisplayName() + QStringLiteral(" = ") + ValorAuditado(f) + kCrLf;
    }
    // Datasets without COD_EMPL keep the 0 set above.
    if (TField* empl = FDataSet->FindField(QStringLiteral("COD_EMPL")))
        FEmpleado = empl->AsFloat();
    Registrar(QStringLiteral("D"), texto);
}

void TQDatasetLog::DataSetBeforeEdit(TDataSet* dataSet) {
    if (FOldBeforeEdit) {
        auto h = FOldBeforeEdit;
        h(dataSet);
    }
    if (!Enabled)
        return;
    // The copy includes fields that are not fkData, so that position i here is the same field as
    // position i in DataSetBeforePost.
    FValoresAntes.clear();
    for (TField* f : FDataSet->Fields())
        FValoresAntes.append(ValorAuditado(f));
}

void TQDatasetLog::DataSetBeforePost(TDataSet* dataSet) {
    FPendiente.reset();
    if (FOldBeforePost) {
        auto h = FOldBeforePost;
        h(dataSet);
    }
    // Only edits go on from here: an insert posts in dsInsert and leaves no row. The chained
    // handler has already run, so values it changed are part of the comparison.
    if (!Enabled || FDataSet->State() != dsEdit)
        return;
    VerificarConexion();
    VerificarTabla();
    VerificarUsuario();
    DeterminarLlaves();
    LeerMaquina();
    FEmpleado = 0;
    QString texto;
    const TFields& campos = FDataSet->Fields();
    for (int i = 0; i < campos.Count(); ++i) {
        TField* f = campos[i];
        if (f->FieldKind() != fkData)
            continue;
        // If Enabled was switched on after the edit had begun, the list may have no entry i; value
        // then gives an empty text instead of failing.
        const QString antes = FValoresAntes.value(i);
        const QString actual = ValorAuditado(f);
        const QString nombre = f->FieldName().toUpper();
        // A change from 3 to 5 reads "Cargo: Anterior = 3, Actual = 5". Key fields and those in
        // FieldsToReportOnEdit are listed even when unchanged, so that the row tells which record
        // was edited.
        const bool listar = antes != actual || FFieldsPrimaryKey.contains(nombre) ||
                            f->ProviderFlags().testFlag(pfInKey) ||
                            FieldsToReportOnEdit.contains(f->FieldName(), Qt::CaseInsensitive);
        if (listar)
            texto += f->DisplayName() + QStringLiteral(": Anterior = ") + antes +
                     QStringLiteral(", Actual = ") + actual + kCrLf;
    }
    if (TField* empl = FDataSet->FindField(QStringLiteral("COD_EMPL")))
        FEmpleado = empl->AsFloat();
    Registrar(QStringLiteral("E"), texto);
}

void TQDatasetLog::DataSetAfterApplyUpdates(TClientDataSet* dataSet, Variant& ownerData) {
    // The kept row belongs to the change just sent: written when the server took it, dropped
    // when the server refused it (nothing happened that the trail could record).
    std::optional<TFila> fila;
    // The swap empties FPendiente before anything is written or thrown, so the row is used at most
    // once, even if a handler below starts another apply.
    fila.swap(FPendiente);
    QString fallo;
    if (fila && dataSet->ApplyErrorCount() == 0) {
        try {
            EscribirFila(*fila);
        } catch (const EAbort&) {
            // An EAbort goes on unchanged; the next handler would turn this silent exception into
            // an error message.
            throw;
        } catch (const Exception& e) {
            // Inside a save unit the change and its trail are one: without the row nothing is
            // saved (the unit is rolled back by the dataset).
            auto* sds = qobject_cast<SClientDataSet*>(dataSet);
            if (sds && sds->InSaveUnit())
                throw Exception(
                    QStringLiteral("No se pudo registrar la pista de auditoría; el cambio no se guardó: ") +
                    e.Message());
            // Held back until the chained handler has run: the change is already saved at this
            // point, and that handler must still hear of the apply.
            fallo = e.Message();
        }
    }
    if (FOldAfterApplyUpdates) {
        auto h = FOldAfterApplyUpdates;
        h(dataSet, ownerData);
    }
    if (!fallo.isEmpty())
        throw Exception(
            QStringLiteral("El cambio se guardó, pero no se pudo registrar la pista de auditoría: ") + fallo);
}

// ---------------------------------------------------------------------------------------------
// Writing a row

bool TQDatasetLog::DiferirHastaAplicar(bool borrando) const {
    // Answers whether the coming change will be sent by the dataset itself, with our step after
    // it. A row is held back only then; otherwise it would wait for an apply that may not come.
    auto* sds = qobject_cast<SClientDataSet*>(FDataSet.data());
    if (!sds || !sds->AutoApply())
        return false;
    // Only while our step still runs after the apply; otherwise the row goes out at once.
    const THookAplicar* h = sds->AfterApplyUpdates.target<THookAplicar>();
    // A handler placed over ours hides it from target, and the row is then written at once. If our
    // hook still runs later, it finds FPendiente empty and writes nothing.
    if (!h || !h->Vigente(sds))
        return false;
    if (borrando)
        return sds->UpdateStatus() != usInserted; // an unsent insert deleted sends nothing
    // A record with an unsent insert or change behind it has something to send, whatever this edit
    // did.
    if (sds->UpdateStatus() != usUnmodified)
        return true;
    // An edit that changed nothing sends nothing: its row goes out at once.
    for (TField* f : sds->Fields())
        if (f->FieldKind() == fkData && !f->Value().SameAs(f->OldValue()))
            return true;
    return false;
}

void TQDatasetLog::Registrar(const QString& tipo, const QString& texto) {
    if (!FCds)
        return;
    // Reopening clears out the rows of earlier changes. It also brings up a log table that cannot
    // be opened while the change is still in its Before event.
    FCds->Close();
    FCds->Open();
    TFila fila;
    fila.tipo = tipo;
    // The time is taken now and travels with the row, so a row held back carries the moment of the
    // change and not that of the writing. Directa uses the local clock, the others the server's.
    fila.fecha = Familia() == TFamilia::Directa ? Now() : FechaServidor();
    fila.texto = texto;
    fila.empleado = FEmpleado;
    if (DiferirHastaAplicar(tipo == QLatin1String("D")))
        FPendiente = std::move(fila);
    else
        EscribirFila(fila);
}

TDateTime TQDatasetLog::FechaServidor() const {
    // The cast holds because Registrar comes here only for Suite and Cliente: Directa takes Now,
    // and Otra has no log dataset and returns earlier.
    IAppServer* server = static_cast<TClientDataSet*>(FDataSet.data())->RemoteServer();
    if (!server)
        throw EDatabaseError(QStringLiteral("%1: missing remote server").arg(FDataSet->Name()));
    const TCallResult r = server->AS_Call(QStringLiteral("BuscarFechaServidor"), {});
    if (!r.error.isEmpty())
        throw Exception(r.error);
    return r.result.AsDateTime();
}

void TQDatasetLog::EscribirFila(const TFila& fila) {
    // A row held back arrives after the apply, when the dataset Registrar opened may have been
    // closed again.
    if (!FCds->Active())
        FCds->Open();
    if (FCds->FieldCount() < kColumnasLog)
        throw Exception(QStringLiteral("La tabla GN_LOGBO no tiene las columnas de la pista de auditoría"));
    try {
        FCds->Append();
        // Type, date, text and employee come from the row itself; user, table and machine are read
        // from the logger at the time of writing.
        const TFields& c = FCds->Fields();
        c[0]->SetAsString(fila.tipo);
        c[1]->SetAsString(Usuario);
        c[2]->SetAsDateTime(fila.fecha);
        c[3]->SetAsString(FTableName);
        c[4]->SetAsString(fila.texto);
        c[5]->SetAsString(LineasQueCaben(FDipMachine, c[5]->Size()));
        // A size of 0 means no limit, the same rule as in LineasQueCaben; left(0) would store an
        // empty name.
        c[6]->SetAsString(c[6]->Size() > 0 ? FNmbMachine.left(c[6]->Size()) : FNmbMachine);
        c[7]->SetAsFloat(fila.empleado);
        // If Post leaves nothing unsent, ChangeCount is 0 and the send below is skipped. With -1,
        // ApplyUpdates sets no limit on errors, and its result is the number of rows refused.
        FCds->Post();
        // A row the server refuses is an error: the trail never loses a row silently.
        if (FCds->ChangeCount() > 0 && FCds->ApplyUpdates(-1) > 0)
            throw Exception(FCds->Name() + QStringLiteral(": ") + FCds->LastApplyErrors().value(0).message);
    } catch (...) {
        // An open record has to be cancelled before the unsent changes are dropped; together the
        // two steps leave no refused row behind in FCds. The bare throw passes on the original
        // exception, whose type DataSetAfterApplyUpdates tells apart.
        if (FCds->State() == dsInsert || FCds->State() == dsEdit)
            FCds->Cancel();
        if (FCds->ChangeCount() > 0)
            FCds->CancelUpdates();
        throw;
    }
    FUltimaFila = GetTickCount64();
    if (!FTimer->Enabled())
        FTimer->SetEnabled(true);
}

void TQDatasetLog::RevisarInactividad() {
    // A negative CloseTime counts as 0. Converted directly to quint64, -1 would become
    // 18446744073709551615 and the timer would never stop.
    if (GetTickCount64() - FUltimaFila > quint64(qMax(0, CloseTime)))
        FTimer->SetEnabled(false);
}

// ---------------------------------------------------------------------------------------------
// TQDatasetLogList

TQDatasetLogList::TQDatasetLogList(QObject* owner, QString codUsua)
    : FOwner(owner), FCodUsua(std::move(codUsua)) {}

int TQDatasetLogList::IndexOf(const TDataSet* dataSet) const {
    if (!dataSet)
        return -1;
    // A logger destroyed by its owner leaves a null entry, which is skipped here but still
    // counted, so the indexes of the others do not move.
    for (int i = 0; i < Count(); ++i)
        if (FItems[std::size_t(i)] && FItems[std::size_t(i)]->DataSet() == dataSet)
            return i;
    return -1;
}

// A dataset already in the list keeps its logger, which only gets the user and is enabled again; a
// second one would record each change twice. Returns the index, or -1 for a null dataset.
int TQDatasetLogList::Add(TDataSet* dataSet) {
    if (!dataSet)
        return -1;
    const int i = IndexOf(dataSet);
    if (i >= 0) {
        TQDatasetLog* log = Items(i);
        log->Usuario = FCodUsua;
        log->Enabled = true;
        return i;
    }
    // Without a living owner the application object takes the logger, so it still has a parent to
    // delete it.
    QObject* owner = FOwner ? FOwner.data() : QCoreApplication::instance();
    auto* log = new TQDatasetLog(owner);
    log->Usuario = FCodUsua;
    log->Enabled = true;
    log->SetDataSet(dataSet);
    FItems.emplace_back(log);
    return Count() - 1;
}

// The entries behind the removed one move down by one, so an index returned by Add holds only
// until the next removal. Returns the former index, or -1 if the dataset was not in the list.
int TQDatasetLogList::Remove(const TDataSet* dataSet) {
    const int i = IndexOf(dataSet);
    if (i >= 0)
        FItems.erase(FItems.begin() + i);
    return i;
}

void TQDatasetLogList::SetUsua(const QString& pStCodUsua) {
    for (const QPointer<TQDatasetLog>& log : FItems)
        if (log)
            log->Usuario = pStCodUsua;
}
