#pragma once

#include "platform/core/TDateTime.h"
#include "platform/core/Variant.h"

#include <QFile>
#include <QObject>
#include <QString>

class IAppServer;
class SClientDataSet;
class SDatabase;
class SProvider;
class SQuery;
class TClientDataSet;
class TParam;

// The suite's general library data module: shared routines of every module (query re-run, date
// parts, process logs, counters, number and text helpers). One instance, DtmGnLibre, lives from
// the module's load to its unload.
class TDtmGnLibre : public QObject {
    Q_OBJECT
public:
    explicit TDtmGnLibre(QObject* owner = nullptr, const QString& name = QStringLiteral("DtmGnLibre"));
    ~TDtmGnLibre() override;

    // ---- public fields
    qint16 gSmCodigoEmpresa = 0;     // company of the library's queries and logs (set at each company change)
    QString gStCodUsua;              // user code of the logs and of the error report
    QString gStCodProg;              // program code of the logs and of the error report
    QString gStRptDefinicion;        // text under the error report's title
    QString gStTituloRpt;            // error report's title; empty: the default title
    TDateTime gDtFecProc;            // process date of the logs
    qint32 gInRmtLogP = 0;           // log (session) number of the current process log
    qint32 gInRmtThrd = 0;           // thread number of the current process log
    bool gBoCacheLogErrores = false; // the process log collects its rows in memory
    bool gBoIndErro = false;         // an error was logged since the log was started
    bool gBoBanderasAbierto = false; // the flag file is open
    bool gBoArchivoAbierto = false;  // the error text file is open
    QFile gTxArcErro;                // error text file
    QFile gTxArcBand;                // flag file
    SQuery* gQrTemporalB = nullptr;  // working query of the flag log
    SProvider* gDtsProvider = nullptr;
    Variant gDataIB; // request array of the flag counter

    // ---- components
    SDatabase* DBGnLibre = nullptr;
    SClientDataSet* QryPais = nullptr;
    SClientDataSet* QryDpto = nullptr;
    SClientDataSet* QryMpio = nullptr;
    SClientDataSet* QryLoca = nullptr;
    TClientDataSet* CdsRptErrores = nullptr;  // in memory: TXT_ERRO, text of 1024
    TClientDataSet* CdsRptErrorAux = nullptr; // in memory: TEX_EROR, memo
    SClientDataSet* QryGnDloge = nullptr;     // provider "DtsPGnDloge"
    SQuery* QryUpdGnDloge = nullptr;
    SQuery* QryGnProgr = nullptr;
    SQuery* QryGnDlogeCount = nullptr;
    SQuery* QryGnDlogeIns = nullptr;
    SQuery* QryInsGnDlogeCache = nullptr;

    // ---- query re-run. The values are positional: value i goes to parameter i. The dataset is
    // re-run when Force is set, when it is closed, when a value differs from its parameter's (an
    // empty or null value never matches), or when the session wrote to the server since its rows
    // were read here. An empty or null value keeps the parameter's previous value. Afterwards an
    // open dataset with rows stands on its first row.
    void ReConsultar(SClientDataSet* DataSet, const VariantList& Values);
    void ReConsultar(SClientDataSet* DataSet, const VariantList& Values, bool Force);
    void ReConsultar(SQuery* Query, const VariantList& Values);
    void ReConsultar(SQuery* Query, const VariantList& Values, bool Force);
    // Any client dataset of the platform.
    void ReConsultar(TClientDataSet* DataSet, const VariantList& Values, bool Force = false);

    // ---- date parts
    static quint16 Year(TDateTime pTDFecha);
    static quint16 Month(TDateTime pTDFecha);
    static quint16 Day(TDateTime pTDFecha);

    // ---- direct connection
    // Points DBGnLibre at the session of the application server with the engine name of the
    // login answer, connects it and runs the after-connect step.
    void ConectarDBGnLibre(IAppServer* pSession, const QString& pStMotor);
    void DBGnLibreAfterConnect(QObject* Sender);

    // ---- error report: the values of its variables. Any other name leaves Value as it is.
    void RptErroresGetValue(const QString& VarName, Variant& Value);

    // The parameter assignment of the re-run, by the parameter's declared type (or by the kind
    // of the value when the type is not one of those the re-run knows).
    static void AsignarParametro(TParam* pParam, const Variant& pValue);

private:
    // The dataset's parameters hold these values (no value may be empty or null).
    static bool ValoresIguales(TClientDataSet* DataSet, const VariantList& Values);
    // The rows were read by the re-run and nothing was written since.
    static bool LecturaVigente(TClientDataSet* DataSet);
    static void MarcarLectura(TClientDataSet* DataSet);
};

// The module's instance (set by the constructor, cleared by the destructor).
extern TDtmGnLibre* DtmGnLibre;
