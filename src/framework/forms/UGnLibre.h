#pragma once

#include "platform/core/TDateTime.h"
#include "platform/core/Variant.h"

#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class IAppServer;
class SClientDataSet;
class SDatabase;
class SProvider;
class SQuery;
class TClientDataSet;
class TDataSet;
class TDBGrid;
class TParam;
class TDtmGnLibre;

// Rounding kinds of RedondearValor: half up, always up, always down (in absolute value).
enum TTipoRedondeo { trNormal, trPorArriba, trPorAbajo };
// Lower and upper bound of a range.
using TArrayVar = std::array<Variant, 2>;
using TArrayPalabras = QStringList;

// A dataset as the report engine reads it, by its report name.
struct TRptDataLink {
    QString UserName;
    TDataSet* DataSet = nullptr;
};

// Shows the error report of the library (the report engine installs it).
using TRptErroresPreview = std::function<void(TDtmGnLibre& Sender)>;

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

    // ---------------------------------------------------------------------------------------
    // Process log, flags, record counters and error report (UGnLibre_Procesos.cpp)

    // Folder of the installation's settings files (textos.ini): $ZEL_VERSION_DIR, else
    // "tervix/version" under the user's data folder.
    QString gStCarpetaVersion = CarpetaVersionPorDefecto();
    static QString CarpetaVersionPorDefecto();
    // textos.ini's path in the version folder, whatever the case of its name on disk.
    QString ArchivoTextos() const;
    // Why the last AplicarLogCache left its rows pending (empty when they were written).
    QString gStErrorLogCache;

    // Report names of the error report's datasets; GenerarRptError points them at their data.
    TRptDataLink frxDtsErrorres{QStringLiteral("CdsRptErrores")};
    TRptDataLink frxDtsGnEmpre{QStringLiteral("QryGnEmpre")};
    TRptDataLink frxDtsGnDloge{QStringLiteral("QryGnDloge")};

    // A direct process log: one GN_DLOGE row per company, log, user, program and thread whose
    // text grows a line per error. pStSqlQbe is not used.
    void InicLog(const QString& pStNomProg, qint16 pSmCodigoEmpresa, qint32 pInSessionID,
                 SDatabase* pDataBase, const QString& pStCodUsua, TDateTime pDtFecProc,
                 const QString& pStSqlQbe, qint32 pInThreadID);
    // A log kept only in the error list of this client.
    void InicLog();
    // A process log whose rows (one per error) are collected here and written by 50.
    void InicLogCache(const QString& pStNomProg, qint16 pSmCodigoEmpresa, qint32 pInSessionID,
                      SDatabase* pDataBase, const QString& pStCodUsua, TDateTime pDtFecProc,
                      const QString& pStSqlQbe, qint32 pInThreadID);
    // Writes the collected rows in one transaction of the server. False when the server refused
    // them: they stay pending (nothing is lost) and gStErrorLogCache says why.
    bool AplicarLogCache();
    void GrabarLog(const Variant& pVaCodigo, const QString& pStMenErro);
    void GrabarLogQ2(const QString& pStMenErro);
    void GrabarLogCli(const Variant& pVaCodigo, const QString& pStMenErro);
    void GrabarLogQ2Cli(const QString& pStMenErro);
    // Writes a title line into the error text file (opened with AbrirArchivoErrores).
    void GrabarTitulo(const QString& pStMenErro);
    void AbrirArchivoErrores(const QString& pStArchivo);
    void CerrarArchivoErrores();
    // pDtHorFina becomes the current local time.
    void CerrarLog(TDateTime pDtHorInic, TDateTime& pDtHorFina);
    // Delete a stored log (GN_DLOGE, then GN_LOGPR) or a process registration (GN_RGPRO)
    // through the server's EjecutarSQL.
    void LimpiarLogErrores(IAppServer* pDcomCnction, qint16 pSmCodEmpr, qint32 pInSessionID,
                           const QString& pStCodUsua, const QString& pStCodProg);
    void LimpiarRegistroProc(IAppServer* pDcomCnction, qint16 pSmCodEmpr, qint32 pInSessionID,
                             const QString& pStCodUsua, const QString& pStCodProg);
    // Reads the stored errors of the log and shows the error report. pBoCliente is not used.
    void GenerarRptError(qint32 pInSessionID, SClientDataSet* pQryGnEmpre, bool pBoCliente);
    // The error report's content as the text window shows it (rich text): header, the in-memory
    // errors, the stored detail, footer.
    QString TextoRptErrores();
    // Appends the rows of an error packet (PaqueteErrores) to the error list.
    void CopiarErrores(const QString& pStErrores);
    // An error packet: the rows of one memo field TEX_EROR, as CopiarErrores reads them.
    static QString PaqueteErrores(const QStringList& pLsErrores);
    // The flag log: a line in the flag file and a GN_DLOGF row per flag.
    void InicBanderas(const QString& pStArchivoBanderas, SDatabase* pDataBase, const QString& pStCodUsua,
                      TDateTime pDtFecProc);
    void GenerarBandera(const QString& pStMenBand);
    void CerrarBanderas(TDateTime pDtHorInic, TDateTime pDtHorFina);
    // The next record number of [company, table, column] from the company's counters, never
    // below the table's highest number plus one (taken on the server in one transaction).
    qint32 GenerarRMT(const Variant& pDataIn);

    // Driver prefixes removed from a message before it is logged.
    static QString LimpiarMensaje(const QString& pStMensaje);
    // "<b>code:</b>  message", with both shown as text (not markup) by the report.
    static QString TextoError(const Variant& pVaCodigo, const QString& pStMensaje);
    // The log statements for a database engine.
    static QString SentenciaUpdGnDloge(const QString& pStDriver);
    static QString SentenciaInsGnDloge();

    // The report engine's preview of the error report.
    static TRptErroresPreview& RptErroresPreview();

    // ---------------------------------------------------------------------------------------
    // Dates, times and the commercial calendar (UGnLibre_Fechas.cpp). Calendar kinds: "A"
    // actual, "C" commercial (360-day years of 30-day months).

    // A month outside 1..12 moves the year; the day is brought into February and the 30-day months.
    static TDateTime EncodeDateC(qint16 pSmAno, qint16 pSmMes, qint16 pSmDia);
    // Units "A"/"Y" years, "M" months, "D" days, "S" weeks (either case). With the adjustment the
    // date moves one day first.
    static TDateTime SumaAFecha(qint16 pSmCantidad, QChar pChUnidad, TDateTime pTDFecha, bool pBoAjusteUnDia);
    // As SumaAFecha; in the commercial calendar the 31st days passed over do not count.
    static TDateTime SumaAFechaComerc(qint16 pSmCantidad, QChar pChUnidad, TDateTime pTDFecha,
                                      bool pBoAjusteUnDia, QChar pChTipoCalen);
    // Days from one date to the other, both counted.
    static qint32 DiasEntre(TDateTime pDTFechaIni, TDateTime pDTFechaFin, const QString& pStTipoDeCalentario);
    static qint32 DiasEntreConsol(TDateTime pDTFechaIni, TDateTime pDTFechaFin,
                                  const QString& pStTipoDeCalentario);
    // The month's last day becomes the 30th (commercial calendar); the start form only the 31st.
    static void ValidarLimFecCalCom(quint16& pWoYear, quint16& pWoMonth, quint16& pWoDay);
    static void ValidarLimFecCalComInic(quint16& pWoYear, quint16& pWoMonth, quint16& pWoDay);
    static bool EsBisiesto(quint16 Year);
    static TDateTime EneroPrimero(TDateTime pDTFecha);
    static TDateTime DiciembreUltimo(TDateTime pDTFecha);
    static TDateTime PrimerDiaDelMes(TDateTime pDTFecha);
    static TDateTime UltimoDiaDelMes(TDateTime pDTFecha);
    // "C": the full name in capitals; any other kind: its three letters. Empty outside 1..12.
    static QString NombreMes(qint16 pSmMes, QChar pChTipo);
    // The date in the server's date format of textos.ini.
    QString FechaServidor(TDateTime pTDFecha) const;
    static QString FormatearFecha(TDateTime pTDFecha, const QString& pStFormato);
    static bool EsFecha(const Variant& pVrFecha);
    // Units "H", "M", "S", "L" (milliseconds), either case; the date part is dropped.
    static TDateTime SumaATiempo(qint16 pSmCantidad, QChar pChUnidad, TDateTime pTDTiempo);
    // "<d>D:<h>H:<m>M:<s>S."
    static QString TimeEllapsed(TDateTime pDtHorInic, TDateTime pDtHorFina);
    // Stopwatches 1 to 5: "I" starts one (answers the start), "R" answers the time elapsed.
    static TDateTime Cronometro(quint8 pByCronometro, QChar pChAccion);
    static void IniciarCronometro(quint8 pByCronometro);
    static TDateTime GetTiempoCronometro(quint8 pByCronometro);

    // ---------------------------------------------------------------------------------------
    // Numbers, texts, files and look-ups (UGnLibre_Numeros.cpp)

    static long double FormatearFloat(const QString& pStFormato, long double pExNumero);
    // To 10^p (p > 0 tens, hundreds...; p < 0 decimals), half away from zero.
    static long double RedondearFloat(long double pExNumero, qint16 pSmPotenciaDiez);
    static long double RedondearValor(long double pNumeroARedondear, qint32 pNumeroDeRedondeo,
                                      TTipoRedondeo pTipoRedondeo);
    static long double RedondearVenez(long double pExNumero);
    static QString FormatFloatDef(const QString& Format, const Variant& Value, long double Default);
    // The general float text with a full stop as the decimal point.
    static QString FStFormatearFlotante(long double PExValFlot);
    static QString FormatearNumero(long double pExNumero, const QString& pStSeparador, qint16 pSmDecimales);
    static bool EsNumero(const Variant& pVrNumero);
    static TArrayVar IntersecRangNum(const Variant& pVrRango1Izq, const Variant& pVrRango1Der,
                                     const Variant& pVrRango2Izq, const Variant& pVrRango2Der);
    // Truncation "D" keeps the first characters, "I" the last; justification "D" fills before
    // the text, "I" after it; other letters give an empty text.
    static QString CorregirLongitud(qint16 pSmLongitud, const QString& pStCadena, QChar pChTruncamiento,
                                    QChar pChRelleno, QChar pChJustificacion);
    static TArrayPalabras SepararPalabras(const QString& pStFrase);
    // The WHERE clause of the dataset's command text (before ORDER BY or GROUP BY).
    static QString SentenciaWhere(SClientDataSet* pQry);
    // Re-opens the query ordered by pStFiltro (column names chosen by the calling code).
    static void VerOrden(SQuery* pQuery, const QString& pStFiltro);
    static int NumeroColumna(TDBGrid* Grilla, const QString& NomCampo);
    static TDataSet* BuscarDataset(TDataSet* pDataset);
    qint16 VersionMSSQL() const;
    static QString GenerarSecuenciaArchivo(const QString& pStFileName, bool pBoUseExist);
    static void GenerarSecuenciaArchivo(const QString& pStFileName, const QString& pStFileExt,
                                        QString& pStArchivoError);
    static bool ArchivoenUso(const QString& pStFileName);
    void LocalQuerys(IAppServer* DComConnection, const Variant& Pais, const Variant& Dpto,
                     const Variant& Mpio, const Variant& Loca, QString& NomPais, QString& NomDpto,
                     QString& NomMpio, QString& NomLoca);
    static void DiviPol(IAppServer* DComConnection, TDataSet* DataSet, const VariantList& Valores,
                        const QStringList& Campos);

private:
    // The dataset's parameters hold these values (no value may be empty or null).
    static bool ValoresIguales(TClientDataSet* DataSet, const VariantList& Values);
    // The rows were read by the re-run and nothing was written since.
    static bool LecturaVigente(TClientDataSet* DataSet);
    static void MarcarLectura(TClientDataSet* DataSet);

    // Process log helpers (UGnLibre_Procesos.cpp).
    void ApuntarConsultas(SDatabase* pDataBase);
    void ProgramaDelEjecutable();
    void AbrirListaErrores();
    void AgregarError(const QString& pStTexto);
    void GrabarLogTexto(const QString& pStTexto, bool pBoCortar);
    void EscribirLinea(QFile& pTxArchivo, bool pBoAbierto, const QString& pStLinea);
    void MostrarRptErroresTexto();
};

// The module's instance (set by the constructor, cleared by the destructor).
extern TDtmGnLibre* DtmGnLibre;
