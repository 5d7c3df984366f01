#include "framework/forms/UGnLibre.h"

#include "framework/data/USClientDataSet.h"
#include "framework/data/USDatabase.h"
#include "framework/data/USQuery.h"
#include "framework/forms/USessionWrites.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/data/Params.h"

TDtmGnLibre* DtmGnLibre = nullptr;

namespace {

// Write count of the session when the re-run last read the dataset's rows.
constexpr char kReadGeneration[] = "zelReConsultarLectura";

SQuery* NewQuery(QObject* owner, const QString& name, SDatabase* connection) {
    auto* q = new SQuery(owner);
    q->setObjectName(name);
    q->SetConnection(connection);
    return q;
}

SClientDataSet* NewClientDataSet(QObject* owner, const QString& name, const QString& provider,
                                 const QString& commandText = {}, const QString& filter = {}) {
    auto* ds = new SClientDataSet(owner);
    ds->setObjectName(name);
    ds->SetProviderName(provider);
    if (!commandText.isEmpty())
        ds->SetCommandText(commandText);
    if (!filter.isEmpty()) {
        ds->SetFilter(filter);
        ds->SetFiltered(true);
    }
    return ds;
}

TClientDataSet* NewMemoryDataSet(QObject* owner, const QString& name, const QString& field, TFieldType type,
                                 int size) {
    auto* ds = new TClientDataSet(owner);
    ds->setObjectName(name);
    ds->FieldDefs().Add(field, type, size);
    return ds;
}

} // namespace

TDtmGnLibre::TDtmGnLibre(QObject* owner, const QString& name) : QObject(owner) {
    setObjectName(name);
    if (!DtmGnLibre)
        DtmGnLibre = this;

    // The direct connection is a session of the application server: the database's address and
    // credentials stay on the server, the client never holds them.
    DBGnLibre = new SDatabase(this);
    DBGnLibre->setObjectName(QStringLiteral("DBGnLibre"));
    DBGnLibre->SetSTransac(false);
    DBGnLibre->SetSIsolationLevel(0);

    const QString temporal = SQuery::GenericProvider();
    QryPais = NewClientDataSet(this, QStringLiteral("QryPais"), temporal,
                               QStringLiteral("select * from gn_paise"), QStringLiteral("cod_pais > 0"));
    QryDpto = NewClientDataSet(
        this, QStringLiteral("QryDpto"), temporal,
        QStringLiteral("select  cod_pais,cod_dpto,nom_mpio from gn_divip where  cod_mpio =  0"),
        QStringLiteral("cod_dpto > 0"));
    QryMpio =
        NewClientDataSet(this, QStringLiteral("QryMpio"), temporal,
                         QStringLiteral("select   cod_pais,cod_dpto,cod_mpio,nom_mpio from gn_divip where   "
                                        "cod_mpio  >  0 and cod_loca = 0"),
                         QStringLiteral("cod_mpio > 0"));
    QryLoca = NewClientDataSet(
        this, QStringLiteral("QryLoca"), temporal,
        QStringLiteral(
            "select cod_pais,cod_dpto,cod_mpio,cod_loca,nom_mpio from gn_divip where cod_loca > 0"),
        QStringLiteral("cod_loca > 0"));

    CdsRptErrores = NewMemoryDataSet(this, QStringLiteral("CdsRptErrores"), QStringLiteral("TXT_ERRO"),
                                     TFieldType::ftString, 1024);
    CdsRptErrorAux = NewMemoryDataSet(this, QStringLiteral("CdsRptErrorAux"), QStringLiteral("TEX_EROR"),
                                      TFieldType::ftMemo, 0);
    QryGnDloge = NewClientDataSet(this, QStringLiteral("QryGnDloge"), QStringLiteral("DtsPGnDloge"));

    // Direct statements of the process log; the log routines point them at their caller's
    // connection when a log starts.
    QryUpdGnDloge = NewQuery(this, QStringLiteral("QryUpdGnDloge"), DBGnLibre);
    QryGnProgr = NewQuery(this, QStringLiteral("QryGnProgr"), DBGnLibre);
    QryGnDlogeCount = NewQuery(this, QStringLiteral("QryGnDlogeCount"), DBGnLibre);
    QryGnDlogeIns = NewQuery(this, QStringLiteral("QryGnDlogeIns"), DBGnLibre);
    QryInsGnDlogeCache = NewQuery(this, QStringLiteral("QryInsGnDlogeCache"), DBGnLibre);
}

TDtmGnLibre::~TDtmGnLibre() {
    if (DtmGnLibre == this)
        DtmGnLibre = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Query re-run

void TDtmGnLibre::ReConsultar(SClientDataSet* DataSet, const VariantList& Values) {
    ReConsultar(static_cast<TClientDataSet*>(DataSet), Values, false);
}

void TDtmGnLibre::ReConsultar(SClientDataSet* DataSet, const VariantList& Values, bool Force) {
    ReConsultar(static_cast<TClientDataSet*>(DataSet), Values, Force);
}

void TDtmGnLibre::ReConsultar(SQuery* Query, const VariantList& Values) {
    ReConsultar(static_cast<TClientDataSet*>(Query), Values, false);
}

void TDtmGnLibre::ReConsultar(SQuery* Query, const VariantList& Values, bool Force) {
    ReConsultar(static_cast<TClientDataSet*>(Query), Values, Force);
}

bool TDtmGnLibre::ValoresIguales(TClientDataSet* DataSet, const VariantList& Values) {
    if (Values.isEmpty())
        return false;
    const TParams& params = DataSet->Params();
    for (int i = 0; i < Values.size(); ++i) {
        const Variant& v = Values[i];
        if (v.IsEmptyOrNull() || !(v == params[i]->Value()))
            return false;
    }
    return true;
}

bool TDtmGnLibre::LecturaVigente(TClientDataSet* DataSet) {
    // Rows read before the session last wrote to the server may no longer be what the server
    // holds (a save, a dependent update through EjecutarSQL): they are read again. A dataset
    // opened elsewhere was read at a moment we do not know, so it is read again once too.
    const QVariant stamp = DataSet->property(kReadGeneration);
    return stamp.isValid() && stamp.toULongLong() == SessionWriteGeneration();
}

void TDtmGnLibre::MarcarLectura(TClientDataSet* DataSet) {
    DataSet->setProperty(kReadGeneration, QVariant::fromValue<qulonglong>(SessionWriteGeneration()));
}

void TDtmGnLibre::ReConsultar(TClientDataSet* DataSet, const VariantList& Values, bool Force) {
    if (!DataSet)
        return;
    TParams& params = DataSet->Params();
    // More values than parameters is the caller's mistake: nothing is changed or opened.
    if (Values.size() > params.Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(params.Count()));

    const bool rerun =
        Force || !DataSet->Active() || !ValoresIguales(DataSet, Values) || !LecturaVigente(DataSet);
    if (rerun) {
        DataSet->Close();
        DataSet->setProperty(kReadGeneration, QVariant());
        // An empty or null value keeps what the parameter holds, so a caller can change some
        // parameters and keep the others.
        for (int i = 0; i < Values.size(); ++i)
            if (!Values[i].IsEmptyOrNull())
                AsignarParametro(params[i], Values[i]);
        for (int i = 0; i < params.Count(); ++i) {
            const TParam* p = params[i];
            const bool input = p->ParamType() == TParamType::ptInput ||
                               p->ParamType() == TParamType::ptInputOutput ||
                               p->ParamType() == TParamType::ptUnknown;
            if (input && p->IsNull())
                throw EDatabaseError(QStringLiteral("No se ha asignado el parámetro %1 de la consulta %2")
                                         .arg(i + 1)
                                         .arg(DataSet->objectName()));
        }
        try {
            DataSet->Open();
        } catch (...) {
            DataSet->Close();
            throw;
        }
        MarcarLectura(DataSet);
    }
    if (DataSet->Active() && !DataSet->IsEmpty())
        DataSet->First();
}

void TDtmGnLibre::AsignarParametro(TParam* pParam, const Variant& pValue) {
    switch (pParam->DataType()) {
    case TFieldType::ftString:
        pParam->SetAsString(pValue.AsString());
        return;
    case TFieldType::ftSmallint:
        pParam->SetAsSmallInt(pValue.AsInteger());
        return;
    case TFieldType::ftInteger:
        pParam->SetAsInteger(pValue.AsInteger());
        return;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
        pParam->SetAsFloat(pValue.AsFloat());
        return;
    case TFieldType::ftDate:
        pParam->SetAsDate(pValue.AsDateTime());
        return;
    case TFieldType::ftDateTime:
        pParam->SetAsDateTime(pValue.AsDateTime());
        return;
    default:
        break;
    }
    // Any other declared type, or none: by the kind of the value.
    switch (pValue.VarType()) {
    case TVarType::Integer:
        pParam->SetAsInteger(pValue.AsInteger());
        break;
    case TVarType::Double:
    case TVarType::Currency:
        pParam->SetAsFloat(pValue.AsFloat());
        break;
    case TVarType::Date:
        pParam->SetAsDateTime(pValue.AsDateTime());
        break;
    case TVarType::String:
        pParam->SetAsString(pValue.AsString());
        break;
    default:
        pParam->SetValue(pValue);
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Date parts

quint16 TDtmGnLibre::Year(TDateTime pTDFecha) {
    int y, m, d;
    DecodeDate(pTDFecha, y, m, d);
    return quint16(y);
}

quint16 TDtmGnLibre::Month(TDateTime pTDFecha) {
    int y, m, d;
    DecodeDate(pTDFecha, y, m, d);
    return quint16(m);
}

quint16 TDtmGnLibre::Day(TDateTime pTDFecha) {
    int y, m, d;
    DecodeDate(pTDFecha, y, m, d);
    return quint16(d);
}

// ---------------------------------------------------------------------------------------------
// Direct connection

void TDtmGnLibre::ConectarDBGnLibre(IAppServer* pSession, const QString& pStMotor) {
    DBGnLibre->SetConnected(false);
    DBGnLibre->SetAppServer(pSession);
    DBGnLibre->SetDriverName(pStMotor);
    DBGnLibre->SetConnected(true);
    DBGnLibreAfterConnect(DBGnLibre);
}

void TDtmGnLibre::DBGnLibreAfterConnect(QObject* /*Sender*/) {
    // The connection is a session of the application server, not a database login of its own.
    // What a database connection needs set after connecting (day-first dates and row counts on
    // SQL Server, the session date format on Oracle) the server's driver sets on the connections
    // it opens, and client statements may not change session settings. So there is nothing to
    // run here, whatever the engine (DBGnLibre->DriverName()).
}

// ---------------------------------------------------------------------------------------------
// Error report

void TDtmGnLibre::RptErroresGetValue(const QString& VarName, Variant& Value) {
    if (VarName == QLatin1String("gStCodUsua"))
        Value = gStCodUsua;
    else if (VarName == QLatin1String("gStNomProg"))
        Value = gStCodProg;
    else if (VarName == QLatin1String("gStTituloReporte"))
        Value = gStTituloRpt.isEmpty() ? QStringLiteral("Reporte Errores") : gStTituloRpt;
    else if (VarName == QLatin1String("gStRptDefinicion"))
        Value = gStRptDefinicion;
}
