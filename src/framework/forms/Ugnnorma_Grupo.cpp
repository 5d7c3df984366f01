// The master form's group delete (by record and of the whole selection), its audit row and the
// group update by record.

#include "framework/data/SqlText.h"
#include "framework/forms/Ugnnorma.h"
#include "platform/core/Exceptions.h"
#include "platform/data/Fields.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/NotAvailable.h"
#include "remote/Protocol.h"
#include "remote/RemoteConnection.h"

#include <QRegularExpression>

namespace {

const QString kN = QStringLiteral("N");
const QString kPreguntaBorrado = QStringLiteral("Realmente Desea Borrar Toda La Selección?");

[[noreturn]] void RechazarBorrado(const QString& motivo) {
    throw Exception(QStringLiteral("No se puede borrar la selección en grupo: ") + motivo);
}

// The text in upper case except its quoted texts and names: a literal keeps its case, so the
// statement picks the same rows as the selection.
QString Mayusculas(const QString& sql) {
    QString out;
    int desde = 0;
    for (const SqlClauses::TToken& t : SqlClauses::Tokenize(sql)) {
        if (t.kind != SqlClauses::TTokenKind::String && t.kind != SqlClauses::TTokenKind::QuotedName)
            continue;
        out += sql.mid(desde, t.pos - desde).toUpper() + sql.mid(t.pos, t.len);
        desde = t.pos + t.len;
    }
    return out + sql.mid(desde).toUpper();
}

// `texto` without every "alias." that qualifies a name (not inside quoted texts, not the end of a
// longer name).
QString SinAlias(const QString& texto, const QString& alias) {
    const QRegularExpression re(QStringLiteral("(?<![A-Z0-9_$.])") + QRegularExpression::escape(alias) +
                                QStringLiteral("\\s*\\.\\s*"));
    QString out;
    int desde = 0;
    for (const SqlClauses::TToken& t : SqlClauses::Tokenize(texto)) {
        if (t.kind != SqlClauses::TTokenKind::String)
            continue;
        out += texto.mid(desde, t.pos - desde).replace(re, QString()) + texto.mid(t.pos, t.len);
        desde = t.pos + t.len;
    }
    return out + texto.mid(desde).replace(re, QString());
}

// The parameter names of a text in the order of their first appearance (upper case).
QStringList ParametrosDe(const QString& sql) {
    QStringList out;
    for (const SqlClauses::TToken& t : SqlClauses::Tokenize(sql))
        if (t.kind == SqlClauses::TTokenKind::Param && !out.contains(t.upper))
            out << t.upper;
    return out;
}

// A parameter's value as the type the dictionary kept for it.
Variant ComoTipo(const TQParams& p) {
    const Variant& v = p.VAL_PARA;
    if (v.IsEmptyOrNull())
        return v;
    switch (p.TIP_DATO) {
    case TipDato::varString:
        return Variant(v.AsString());
    case TipDato::varSmallint:
    case TipDato::varInteger:
        return Variant(v.AsInteger());
    case TipDato::varBoolean:
        return Variant(v.AsBoolean());
    case TipDato::varDouble:
        return Variant(v.AsFloat());
    case TipDato::varDate:
        return Variant(v.AsDateTime());
    default:
        return v;
    }
}

// The values of a statement's parameters, in the order the server binds them, from the master
// dataset's parameters of the same names.
VariantList ValoresParametros(const QString& sentencia, TClientDataSet* ds) {
    std::unique_ptr<TDiccParams> dicc;
    TFrmCliAncestro::ObtenerDiccParams(ds, dicc);
    QHash<QString, TQParams> porNombre;
    if (dicc)
        for (auto it = dicc->cbegin(); it != dicc->cend(); ++it)
            porNombre.insert(it.key().toUpper(), it.value());
    VariantList out;
    for (const QString& nombre : ParametrosDe(sentencia)) {
        if (!porNombre.contains(nombre))
            RechazarBorrado(
                QStringLiteral("la consulta usa el parámetro %1 y no tiene su valor.").arg(nombre));
        out << ComoTipo(porNombre.value(nombre));
    }
    return out;
}

// Sets a handler for the life of the object and puts the old one back, also on failure.
class TCambioHandler {
public:
    TCambioHandler(TDataSetNotifyEvent& slot, TDataSetNotifyEvent nuevo) : FSlot(slot), FViejo(slot) {
        FSlot = std::move(nuevo);
    }
    ~TCambioHandler() { FSlot = FViejo; }
    TCambioHandler(const TCambioHandler&) = delete;
    TCambioHandler& operator=(const TCambioHandler&) = delete;

private:
    TDataSetNotifyEvent& FSlot;
    TDataSetNotifyEvent FViejo;
};

// The grid stays disabled while a command walks the selection.
class TGrillaInactiva {
public:
    explicit TGrillaInactiva(QWidget* grilla) : FGrilla(grilla) {
        if (FGrilla)
            FGrilla->setEnabled(false);
    }
    ~TGrillaInactiva() {
        if (FGrilla)
            FGrilla->setEnabled(true);
    }
    TGrillaInactiva(const TGrillaInactiva&) = delete;
    TGrillaInactiva& operator=(const TGrillaInactiva&) = delete;

private:
    QPointer<QWidget> FGrilla;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Statement and audit row

void TfrmFormaMaestro::GenerarSqlBorrado(TStringList* pLista) {
    auto* ds = qobject_cast<SClientDataSet*>(MasterDataSet());
    if (!ds || !pLista)
        return;
    if (ds->SMainTable().trimmed().isEmpty())
        throw Exception(QStringLiteral("No se ha asignado la tabla principal en la consulta del programa."));
    const QString texto = ds->CommandText();
    if (const QString problema = SqlClauses::SafetyProblem(texto); !problema.isEmpty())
        RechazarBorrado(QStringLiteral("la consulta contiene %1.").arg(problema));
    const QString u = Mayusculas(SqlClauses::StripComments(texto));
    const SqlClauses::TClauses c = SqlClauses::Parse(u);
    if (c.compound)
        RechazarBorrado(QStringLiteral("la consulta es compuesta (UNION, INTERSECT o EXCEPT)."));
    if (!c.from.Present())
        RechazarBorrado(QStringLiteral("la consulta no es una selección de una tabla."));
    // Without its own condition the statement would reach every row of the table, other
    // companies' included.
    if (!c.where.Present())
        RechazarBorrado(
            QStringLiteral("la consulta no tiene condición; se borra solo una selección filtrada."));
    if (c.groupBy.Present() || c.having.Present() || c.window.Present() || c.tail.Present())
        RechazarBorrado(QStringLiteral("la consulta agrupa o limita sus filas."));
    const QString f = u.mid(c.from.body, c.where.keyword - c.from.body).trimmed();
    const int finW = c.orderBy.Present() ? c.orderBy.keyword : c.end;
    QString w = u.mid(c.where.keyword, finW - c.where.keyword).trimmed();

    const QStringList tablas = SqlClauses::SplitList(f).mid(0, 2);
    const QString principal = ds->SMainTable().trimmed().toUpper();
    if (tablas.size() <= 1) {
        pLista->Add(QStringLiteral("DELETE"));
        QString tabla = f;
        const qsizetype blanco = f.indexOf(QRegularExpression(QStringLiteral("\\s")));
        if (blanco >= 0) {
            // The table has an alias: the statement names the table alone.
            tabla = f.left(blanco);
            QString alias = f.mid(blanco).trimmed();
            if (alias.startsWith(QLatin1String("AS ")))
                alias = alias.mid(3).trimmed();
            if (!w.contains(QLatin1String("SELECT")))
                w = SinAlias(w, alias);
        }
        pLista->Add(tabla + QLatin1Char(' ') + w);
        return;
    }
    pLista->Add(Sesion().gStMotor.trimmed().toUpper() == QLatin1String("MSSQL")
                    ? QStringLiteral("DELETE MNTB")
                    : QStringLiteral("DELETE"));
    QString alias;
    for (const QString& t : tablas)
        if (t.contains(principal)) {
            const qsizetype blanco = t.indexOf(u' ');
            alias = blanco >= 0 ? t.mid(blanco + 1).trimmed() : t.trimmed();
            break;
        }
    if (alias.isEmpty())
        RechazarBorrado(
            QStringLiteral("la tabla %1 no está entre las tablas de la consulta.").arg(principal));
    QStringList seleccion;
    for (TField* campo : ds->Fields()) {
        if (!(campo->ProviderFlags() & pfInKey))
            continue;
        const QString nombre = campo->FieldName().trimmed().toUpper();
        seleccion << alias + QLatin1Char('.') + nombre;
        w += QStringLiteral("\r\r") + QStringLiteral("AND MNTB.") + nombre + QStringLiteral(" = ") + alias +
             QLatin1Char('.') + nombre;
    }
    // Without a key every row of the main table that matches any selected row would go.
    if (seleccion.isEmpty())
        RechazarBorrado(QStringLiteral("la consulta no indica la llave de la tabla %1.").arg(principal));
    pLista->Add(QStringLiteral("FROM ") + principal + QStringLiteral(" MNTB") + QStringLiteral("\r\n") +
                QStringLiteral("WHERE EXISTS(SELECT ") + seleccion.join(QLatin1Char(',')) +
                QStringLiteral("\r\n") + QStringLiteral("             FROM ") + f + QStringLiteral("\r\n") +
                QStringLiteral("            ") + QLatin1Char(' ') + w + QLatin1Char(')'));
}

QString TfrmFormaMaestro::TablaLogGrupo(const QString& pStSentencia) {
    QString t = pStSentencia.toUpper();
    const QRegularExpression fin(QStringLiteral("\\b(WHERE|SET)\\b"));
    const QRegularExpressionMatch m = fin.match(t);
    if (m.hasMatch())
        t = t.left(m.capturedStart());
    t.remove(QRegularExpression(QStringLiteral("\\b(DELETE|UPDATE|FROM)\\b")));
    return t.simplified();
}

void TfrmFormaMaestro::RegistrarLogGrupo(SClientDataSet* pCds, IAppServer* pServidor, const QString& pStTipo,
                                         const QString& pStUsuario, const Variant& pFecha,
                                         const QString& pStSentencia) {
    // The row goes out with the group command's statement, inside its save unit: the dataset
    // applies it itself, so it must not open a unit of its own.
    const bool autoApply = pCds->AutoApply();
    const bool auditoria = pCds->SAuditFields();
    IAppServer* servidor = pCds->RemoteServer();
    const QString proveedor = pCds->ProviderName();
    auto restaurar = [&] {
        pCds->Close();
        pCds->SetCommandText(QString());
        pCds->SetAutoApply(autoApply);
        pCds->SetSAuditFields(auditoria);
        pCds->SetRemoteServer(servidor);
        pCds->SetProviderName(proveedor);
    };
    try {
        pCds->Close();
        pCds->SetAutoApply(false);
        pCds->SetSAuditFields(false);
        pCds->SetRemoteServer(pServidor);
        pCds->SetProviderName(QStringLiteral("DtsPTemporal"));
        pCds->SetCommandText(
            QStringLiteral("SELECT LOG_TIPO,LOG_USUA,LOG_FECH,LOG_TABL,LOG_REGI FROM GN_LOGBO WHERE 1 = 0"));
        pCds->Open();
        pCds->Append();
        pCds->FieldByName(QStringLiteral("LOG_TIPO"))->SetAsString(pStTipo);
        pCds->FieldByName(QStringLiteral("LOG_USUA"))->SetAsString(pStUsuario.trimmed());
        pCds->FieldByName(QStringLiteral("LOG_FECH"))->SetValue(pFecha);
        pCds->FieldByName(QStringLiteral("LOG_TABL"))->SetAsString(TablaLogGrupo(pStSentencia));
        pCds->FieldByName(QStringLiteral("LOG_REGI"))->SetAsString(pStSentencia);
        pCds->Post();
        if (pCds->ApplyUpdates(0) > 0)
            throw Exception(
                QStringLiteral("no se pudo escribir el registro de auditoría: ") +
                (pCds->LastApplyErrors().isEmpty() ? QString() : pCds->LastApplyErrors().first().message));
    } catch (...) {
        restaurar();
        throw;
    }
    restaurar();
}

void TfrmFormaMaestro::RegistrarLogGrupo(const QString& pStTipo, const QString& pStSentencia) {
    IAppServer* servidor = Servidor();
    const Variant hora = CallByName(*servidor, QStringLiteral("BuscarFechaServidor"));
    RegistrarLogGrupo(CdsTemporal, servidor, pStTipo, Sesion().gStCodiUsua, hora, pStSentencia);
}

void TfrmFormaMaestro::EnUnidadGrabacion(IAppServer* servidor, const std::function<void()>& paso) {
    if (!servidor)
        throw Exception(QStringLiteral("La selección no tiene servidor de aplicaciones."));
    CallByName(*servidor, QString::fromLatin1(Wire::kBeginUnit));
    try {
        paso();
        CallByName(*servidor, QString::fromLatin1(Wire::kCommitUnit));
    } catch (...) {
        try {
            CallByName(*servidor, QString::fromLatin1(Wire::kRollbackUnit));
        } catch (...) {
            // The server rolls the unit back itself when the connection is gone.
        }
        throw;
    }
}

TfrmFormaMaestro::TComandoForma& TfrmFormaMaestro::ActualizacionGrupoRegistro() {
    static TComandoForma comando;
    return comando;
}

// ---------------------------------------------------------------------------------------------
// Group delete

void TfrmFormaMaestro::LogRegistro1Click(QObject*) {
    if (Sesion().gStPermBorrar == kN) {
        Dialogs().MessageBox(QStringLiteral("Usuario No Tiene Permiso De Borrado"), Caption(),
                             MB_OK | MB_ICONWARNING);
        return;
    }
    TDataSet* ds = MasterDataSet();
    ValidarDtsState(ds);
    // The whole selection goes: "No" is the default, so a hurried Return keeps it.
    if (Dialogs().MessageBox(QStringLiteral("Realmente Desea Borrar Toda La Selección ?"), Caption(),
                             MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    if (!ds || !ds->Active())
        return;
    const TGrillaInactiva grilla(DBGFrm);
    {
        // The data module's own handler, without the form's question per record.
        const TCambioHandler sinPregunta(ds->BeforeDelete, FBeforeDelete);
        while (!ds->IsEmpty()) {
            const int antes = ds->RecordCount();
            ds->Delete();
            // A delete that removed nothing would repeat forever.
            if (ds->RecordCount() >= antes)
                break;
        }
    }
    ds->Close();
    ActualizarConteoRegistros();
}

void TfrmFormaMaestro::LogGeneral1Click(QObject*) {
    if (Sesion().gStPermBorrar == kN) {
        Dialogs().MessageBox(QStringLiteral("Usuario No Tiene Permiso De Borrado"), Caption(),
                             MB_OK | MB_ICONWARNING);
        return;
    }
    auto* ds = qobject_cast<SClientDataSet*>(MasterDataSet());
    ValidarDtsState(ds);
    if (Dialogs().MessageBox(kPreguntaBorrado, Caption(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) !=
        IDYES)
        return;
    if (!ds || !ds->Active())
        RechazarBorrado(QStringLiteral("no hay una selección abierta."));
    TStringList lista;
    GenerarSqlBorrado(&lista);
    const QString sentencia = lista.Text().trimmed();
    VariantList in{sentencia};
    in << ValoresParametros(sentencia, ds);
    // The delete and its audit row commit together or not at all.
    EnUnidadGrabacion(ds->RemoteServer(), [&] {
        Variant out;
        QString error;
        const Variant r =
            CallByName(*ds->RemoteServer(), QStringLiteral("EjecutarSQL"), Variant(in), out, error);
        if (r.IsEmptyOrNull() || r.AsInteger() != 0)
            throw Exception(QStringLiteral("Error al borrar los Registros seleccionados: ") +
                            QLatin1Char('\r') + error);
        RegistrarLogGrupo(QStringLiteral("D"), sentencia);
    });
    ds->Close();
    ActualizarConteoRegistros();
}

// ---------------------------------------------------------------------------------------------
// Group update by record

void TfrmFormaMaestro::LogRegistro2Click(QObject*) {
    if (const TComandoForma& comando = ActualizacionGrupoRegistro())
        comando(this);
    else
        ShowNotAvailable(LogRegistro2->Caption());
}
