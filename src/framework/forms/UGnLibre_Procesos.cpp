// The general library's support of batch processes: the process log (GN_DLOGE), the in-memory
// error list and the error report, the flag log (GN_DLOGF) and the record counters (GN_CORMT).

#include "framework/data/USClientDataSet.h"
#include "framework/data/USDatabase.h"
#include "framework/data/USQuery.h"
#include "framework/forms/UGnLibre.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/data/Fields.h"
#include "platform/data/Params.h"
#include "platform/ui/Form.h"
#include "remote/RemoteConnection.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// InicLog raises this when both the program name it was given and the executable's own name are
// blank.
const QString kSinPrograma = QStringLiteral("Error al iniciar Log de Errores: El código de programa no ha "
                                            "sido encontrado en el maestro de programas.");

// Characters of one error text in the error list and in a new log row.
constexpr int kLongitudError = 1024;
// Pending cached rows that make GrabarLog write them.
constexpr int kFilasLogCache = 50;

// Only the column side is stripped of trailing blanks, so the user and program must arrive already
// trimmed; GrabarLogTexto does that before running the update.
const QString kCondicionesLog = QStringLiteral(
    " WHERE COD_EMPR = :PSM_COD_EMPR AND RMT_LOGP = :PIN_RMT_LOGP AND UPPER(RTRIM(COD_USUA)) = "
    "UPPER(:PST_COD_USUA) AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG) AND RMT_THRD = :PIN_RMT_THRD");

// Here the user and program parameters are compared bare against upper-cased columns. A value
// passed in lower case would count 0 rows and lead GrabarLogTexto to insert again instead of
// appending.
const QString kContarGnDloge = QStringLiteral(
    "SELECT COUNT(*) AS CANTIDAD FROM GN_DLOGE WHERE COD_EMPR = :PSM_COD_EMPR AND RMT_LOGP = "
    ":PIN_RMT_LOGP AND UPPER(RTRIM(COD_USUA)) = :PST_COD_USUA AND UPPER(RTRIM(COD_PROG)) = :PST_COD_PROG "
    "AND RMT_THRD = :PIN_RMT_THRD");

// The cached rows: the log's columns without the error number, which the database generates.
const QString kFilasGnDloge = QStringLiteral(
    "SELECT ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, RMT_THRD, "
    "TXT_ERRO FROM GN_DLOGE WHERE 1 = 0");

// Unlike a GN_DLOGE row, a flag row carries its own number: RMT_FLAG is drawn through GenerarRMT
// before the insert.
const QString kInsGnDlogf = QStringLiteral(
    "INSERT INTO GN_DLOGF (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, "
    "RMT_FLAG, TXT_FLAG) VALUES (:PST_ACT_USUA, :PDT_ACT_HORA, :PST_ACT_ESTA, :PSM_COD_EMPR, :PIN_RMT_LOGP, "
    ":PST_COD_USUA, :PST_COD_PROG, :PDT_FEC_PROC, :PIN_RMT_FLAG, :PST_TXT_FLAG)");

// Cuts a text to `length` characters without leaving half a character reference at its end.
QString Cortar(const QString& text, int length) {
    // Texts that already fit come back untouched, even if they end in a bare ampersand.
    if (text.size() <= length)
        return text;
    QString cut = text.left(length);
    const qsizetype amp = cut.lastIndexOf(u'&');
    // Looks for an ampersand in the last 8 characters with no semicolon after it. With a length of
    // 1024 and "&amp;amp;" starting at index 1021, the cut ends in "&amp;am"; amp is 1021, at
    // least 1016, so the text shrinks to 1021 characters. The longest reference toHtmlEscaped
    // produces has 6 characters, so a broken one fits in that window.
    if (amp >= 0 && amp >= cut.size() - 8 && cut.indexOf(u';', amp) < 0)
        cut.truncate(amp);
    return cut;
}

void SetParam(SQuery* q, const char* name, const Variant& value) {
    q->ParamByName(QString::fromLatin1(name))->SetValue(value);
}

// Reuses a parameter the dataset already has, so generating the report repeatedly does not add a
// second one with the same name. The type counts only when the parameter is created.
TParam* Param(TParams& params, TFieldType type, const QString& name) {
    TParam* p = params.FindParam(name);
    return p ? p : params.CreateParam(type, name);
}

// Shared by the error file and the flag file. An earlier file is closed first, and `abierto` turns
// true only after the new one has opened, so a failure on the way leaves it false and
// EscribirLinea refuses to write.
void AbrirArchivo(QFile& file, bool& abierto, const QString& path) {
    if (file.isOpen())
        file.close();
    abierto = false;
    const QFileInfo info(path);
    // mkpath also succeeds when the folder already exists, so this raises only if the folder
    // cannot be made.
    if (!QDir().mkpath(info.absolutePath()))
        throw EInOutError(QStringLiteral("No se pudo crear la carpeta %1").arg(info.absolutePath()));
    file.setFileName(path);
    // Append keeps the lines of earlier runs; new ones go to the end of the file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw EInOutError(QStringLiteral("No se pudo abrir el archivo %1: %2").arg(path, file.errorString()));
    abierto = true;
}

// EjecutarSQL with the statement first and its values after it; a failure result raises the
// server's text behind `prefijo`.
void EjecutarEnServidor(IAppServer* server, const QString& sql, const VariantList& values,
                        const QString& prefijo) {
    if (!server)
        throw EDatabaseError(prefijo + QStringLiteral("no hay conexión con el servidor de aplicaciones."));
    // The values follow in the order in which the placeholders appear in the statement, since no
    // names travel with them.
    VariantList in{sql};
    in << values;
    Variant out;
    QString error;
    // Zero is the one result taken as success. An empty or null result counts as a failure too,
    // and `out` is not used because the statements sent here return no rows.
    const Variant result = CallByName(*server, QStringLiteral("EjecutarSQL"), Variant(in), out, error);
    if (result.IsEmptyOrNull() || result.AsInteger() != 0)
        throw EDatabaseError(prefijo + error);
}

} // namespace

QString TDtmGnLibre::CarpetaVersionPorDefecto() {
    // A variable that is unset and one that is set but empty both read as an empty string, so
    // either one falls through to the default folder.
    const QString env = qEnvironmentVariable("ZEL_VERSION_DIR");
    if (!env.isEmpty())
        return env;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("tervix/version"));
}

QString TDtmGnLibre::ArchivoTextos() const {
    const QDir dir(gStCarpetaVersion);
    // Installations copied from Windows spell the name either way.
    const QStringList found =
        dir.entryList({QStringLiteral("textos.ini")}, QDir::Files | QDir::Readable | QDir::CaseSensitive);
    // The exact lower-case name wins when a folder on a case-sensitive file system holds several
    // spellings. Otherwise the first name that matches regardless of case is taken, and if there
    // is none the lower-case path is returned although no such file exists.
    if (!found.isEmpty())
        return dir.filePath(found.first());
    for (const QString& name : dir.entryList(QDir::Files))
        if (name.compare(QLatin1String("textos.ini"), Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    return dir.filePath(QStringLiteral("textos.ini"));
}

// ---------------------------------------------------------------------------------------------
// Texts of the log

QString TDtmGnLibre::LimpiarMensaje(const QString& pStMensaje) {
    // Each of these is removed wherever it occurs, not just at the start. "[Microsoft][SQL
    // Server]Invalid object name 'dbo.X'" becomes "Invalid object name 'X'". The closing bracket
    // is part of the entry, so "[SQL Server]" does not match the longer client names, which need
    // entries of their own.
    static const char* const kPrefijos[] = {"[Phys]",
                                            "[ODBC]",
                                            "[Microsoft]",
                                            "[SQL Server Native Client 10.0]",
                                            "[SQL Server Native Client 11.0]",
                                            "[SQL Server Native Client 12.0]",
                                            "[SQL Server]",
                                            "dbo.",
                                            "[Firedac]"};
    QString s = pStMensaje;
    for (const char* p : kPrefijos)
        s.remove(QLatin1String(p), Qt::CaseInsensitive);
    return s;
}

QString TDtmGnLibre::TextoError(const Variant& pVaCodigo, const QString& pStMensaje) {
    // Numeric codes are written without decimals, so 547 held as a floating value gives "547", and
    // the result starts with "<b>547:</b>". Other codes are used as their text.
    const QString codigo =
        pVaCodigo.IsNumeric() ? FormatFloat(QStringLiteral("0"), pVaCodigo.AsFloat()) : pVaCodigo.AsString();
    // The report shows the texts as markup: what a database message holds (<, >, &) must show
    // as it is.
    return QStringLiteral("<b>") + codigo.toHtmlEscaped() + QStringLiteral(":</b>  ") +
           pStMensaje.toHtmlEscaped();
}

QString TDtmGnLibre::SentenciaUpdGnDloge(const QString& pStDriver) {
    // Adds the new text to the row's existing text behind a carriage return and line feed.
    // TextoRptErrores relies on that pair to break the lines in the report.
    QString sql = QStringLiteral(" UPDATE GN_DLOGE SET ");
    // SQL Server joins strings with + and, with the cast to NVARCHAR(MAX), does not stop the
    // joined text at the limit of the shorter string types. Any other driver name, including an
    // empty one, gets the || form.
    if (pStDriver == QLatin1String("MSSQL"))
        sql += QStringLiteral(
            " TXT_ERRO = CAST(TXT_ERRO AS NVARCHAR(MAX)) + CHAR(13) + CHAR(10) + :PST_TXT_ERRO ");
    else
        sql += QStringLiteral(" TXT_ERRO = TXT_ERRO || CHR(13)||CHR(10) || :PST_TXT_ERRO ");
    return sql + kCondicionesLog;
}

QString TDtmGnLibre::SentenciaInsGnDloge() {
    // The error number is generated by the database on every engine, so that the rows of a
    // cached log never share a key.
    return QStringLiteral("INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, "
                          "COD_PROG, FEC_PROC, "
                          "RMT_THRD, TXT_ERRO) VALUES (:PST_ACT_USUA, :PDT_ACT_HORA, :PST_ACT_ESTA, "
                          ":PSM_COD_EMPR, :PIN_RMT_LOGP, "
                          ":PST_COD_USUA, :PST_COD_PROG, :PDT_FEC_PROC, :PIN_RMT_THRD, :PST_TXT_ERRO)");
}

// ---------------------------------------------------------------------------------------------
// Starting a log

void TDtmGnLibre::ApuntarConsultas(SDatabase* pDataBase) {
    // A query already on this database is skipped and stays as it is. The others are closed before
    // they move, which drops whatever rows they held; InicLog therefore applies the pending cached
    // rows before it calls this.
    for (SQuery* q : {QryUpdGnDloge, QryGnProgr, QryGnDlogeCount, QryGnDlogeIns, QryInsGnDlogeCache}) {
        if (q->Connection() == pDataBase)
            continue;
        q->Close();
        q->SetConnection(pDataBase);
    }
}

void TDtmGnLibre::ProgramaDelEjecutable() {
    // Acts only as a fallback: a program code that is already set is kept. An executable called
    // "Nomina.EXE" gives "Nomina", and a name without the extension is used whole.
    if (!Trim(gStCodProg).isEmpty())
        return;
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    gStCodProg = name;
}

void TDtmGnLibre::AbrirListaErrores() {
    // Creating the dataset only when it is inactive lets callers ask for the list at any point
    // without losing the errors gathered so far.
    if (!CdsRptErrores->Active())
        CdsRptErrores->CreateDataSet();
}

void TDtmGnLibre::AgregarError(const QString& pStTexto) {
    AbrirListaErrores();
    CdsRptErrores->Append();
    // The cut keeps the text within the list's length and also avoids a broken character reference
    // showing in the report.
    CdsRptErrores->FieldByName(QStringLiteral("TXT_ERRO"))->SetAsString(Cortar(pStTexto, kLongitudError));
    CdsRptErrores->Post();
}

void TDtmGnLibre::InicLog(const QString& pStNomProg, qint16 pSmCodigoEmpresa, qint32 pInSessionID,
                          SDatabase* pDataBase, const QString& pStCodUsua, TDateTime pDtFecProc,
                          const QString& /*pStSqlQbe*/, qint32 pInThreadID) {
    // Rows still collected for the previous log are written before the log changes.
    if (QryInsGnDlogeCache->Active() && QryInsGnDlogeCache->ChangeCount() > 0)
        AplicarLogCache();
    // Direct writing is the default. InicLogCache switches the cache on after this method returns,
    // so a cached log followed by a plain one does not stay in cache mode.
    gBoCacheLogErrores = false;
    // A user that is already set takes precedence over the parameter, whereas the program,
    // company, session and thread are replaced on each start.
    if (Trim(gStCodUsua).isEmpty())
        gStCodUsua = pStCodUsua;
    gStCodProg = pStNomProg;
    gSmCodigoEmpresa = pSmCodigoEmpresa;
    gBoIndErro = false;
    AbrirListaErrores();
    CdsRptErrores->EmptyDataSet();
    ApuntarConsultas(pDataBase);

    // Runs after gStCodProg has taken the caller's name, so the executable's name steps in only
    // when the caller passed a blank one.
    ProgramaDelEjecutable();
    if (Trim(gStCodProg).isEmpty())
        throw Exception(kSinPrograma);
    const TStringList programa(QStringList{QStringLiteral("SELECT COD_PROG"), QStringLiteral("FROM GN_PROGR"),
                                           QStringLiteral("WHERE UPPER (COD_PROG) = UPPER (:PSTCODPROG)")});
    QryGnProgr->SetSQL(&programa);
    QryGnProgr->ParamByName(QStringLiteral("PSTCODPROG"))->SetAsString(gStCodProg);
    try {
        QryGnProgr->Open();
        // Replaces the name with the master's own spelling, trimmed, so that log rows carry the
        // registered code whatever case the caller used.
        gStCodProg = QryGnProgr->IsEmpty()
                         ? QString()
                         : Trim(QryGnProgr->FieldByName(QStringLiteral("COD_PROG"))->AsString());
    } catch (...) {
        // The lookup query is closed on failure as well, so the next InicLog can set its SQL and
        // open it again.
        QryGnProgr->Close();
        throw;
    }
    QryGnProgr->Close();
    // A program that the master does not hold logs with an empty program code.

    if (pDtFecProc != gDtFecProc)
        gDtFecProc = pDtFecProc;
    // Session and thread complete the key of a log row, together with company, user and program.
    // GrabarLogTexto counts and updates by these five values.
    gInRmtLogP = pInSessionID;
    gInRmtThrd = pInThreadID;

    // Without a database the driver name is empty, which selects the || form of the update.
    const QString driver = pDataBase ? pDataBase->DriverName() : QString();
    // The three statements are set once per log; GrabarLogTexto then fills in nothing but their
    // parameters. A direct GrabarLog therefore needs this version of InicLog to have run first.
    QryUpdGnDloge->SQL()->SetText(SentenciaUpdGnDloge(driver));
    QryGnDlogeIns->SQL()->SetText(SentenciaInsGnDloge());
    QryGnDlogeCount->SQL()->SetText(kContarGnDloge);
}

void TDtmGnLibre::InicLog() {
    // The short start clears the error flag and the in-memory list but keeps the current user,
    // program, session and queries. That is enough for GrabarLogCli and GrabarLogQ2Cli, which do
    // not touch the database.
    gBoCacheLogErrores = false;
    gBoIndErro = false;
    AbrirListaErrores();
    CdsRptErrores->EmptyDataSet();
}

void TDtmGnLibre::InicLogCache(const QString& pStNomProg, qint16 pSmCodigoEmpresa, qint32 pInSessionID,
                               SDatabase* pDataBase, const QString& pStCodUsua, TDateTime pDtFecProc,
                               const QString& pStSqlQbe, qint32 pInThreadID) {
    // Must come before the cache flag is set, because InicLog resets that flag to false.
    InicLog(pStNomProg, pSmCodigoEmpresa, pInSessionID, pDataBase, pStCodUsua, pDtFecProc, pStSqlQbe,
            pInThreadID);
    // Every engine generates the rows' error numbers, so the cached rows leave them out.
    gBoCacheLogErrores = true;
}

// ---------------------------------------------------------------------------------------------
// Logging

bool TDtmGnLibre::AplicarLogCache() {
    // Clearing first ties gStErrorLogCache to this call: it is empty after a true result and holds
    // the reason after a false one.
    gStErrorLogCache.clear();
    if (!QryInsGnDlogeCache->Active() || QryInsGnDlogeCache->ChangeCount() == 0)
        return true;
    try {
        // One transaction on the server: every row is written or none is (the first refused
        // row rolls the apply back), and the rows stay pending until they are written.
        if (QryInsGnDlogeCache->ApplyUpdates(0) == 0)
            return true;
        // A nonzero count means rows were refused. value(0) yields a default entry when the error
        // list is empty, so the message can still be blank here and the general text below covers
        // that case.
        gStErrorLogCache = QryInsGnDlogeCache->LastApplyErrors().value(0).message;
    } catch (const EAbort&) {
        // Handled ahead of the general case so that an abort reaches the caller instead of being
        // turned into a message and a false result.
        throw;
    } catch (const Exception& e) {
        gStErrorLogCache = e.Message();
    }
    if (gStErrorLogCache.isEmpty())
        gStErrorLogCache = QStringLiteral("El servidor no aceptó el registro de errores.");
    return false;
}

void TDtmGnLibre::GrabarLogTexto(const QString& pStTexto, bool pBoCortar) {
    // The cut applies to a text that starts a row, cached or inserted. A text appended to an
    // existing row goes in whole.
    const QString inicial = pBoCortar ? Cortar(pStTexto, kLongitudError) : pStTexto;
    if (gBoCacheLogErrores) {
        SQuery* q = QryInsGnDlogeCache;
        // Opened once per batch of rows. The statement selects nothing, so the query supplies the
        // columns while its rows exist in memory until they are applied.
        if (!q->Active()) {
            q->SQL()->SetText(kFilasGnDloge);
            q->Open();
        }
        q->Append();
        q->FieldByName(QStringLiteral("ACT_USUA"))->SetAsString(gStCodUsua);
        // Takes the time of the error itself, which can be well before the row reaches the
        // database.
        q->FieldByName(QStringLiteral("ACT_HORA"))->SetValue(Now());
        q->FieldByName(QStringLiteral("ACT_ESTA"))->SetAsString(QStringLiteral("A"));
        q->FieldByName(QStringLiteral("COD_EMPR"))->SetValue(int(gSmCodigoEmpresa));
        q->FieldByName(QStringLiteral("RMT_LOGP"))->SetValue(gInRmtLogP);
        q->FieldByName(QStringLiteral("COD_USUA"))->SetAsString(gStCodUsua);
        q->FieldByName(QStringLiteral("COD_PROG"))->SetAsString(gStCodProg);
        q->FieldByName(QStringLiteral("FEC_PROC"))->SetValue(gDtFecProc);
        q->FieldByName(QStringLiteral("RMT_THRD"))->SetValue(gInRmtThrd);
        q->FieldByName(QStringLiteral("TXT_ERRO"))->SetAsString(inicial);
        q->Post();
        // The 50th pending row triggers the write. Smaller remainders wait for a call to
        // AplicarLogCache or for the next full InicLog, so a process that ends with 12 rows
        // pending still needs one of these.
        if (q->ChangeCount() >= kFilasLogCache)
            AplicarLogCache();
        return;
    }
    try {
        // Normalised for the comparisons in the count and the update. The insert stores gStCodUsua
        // and gStCodProg as they are spelled.
        const QString usuario = Trim(gStCodUsua).toUpper();
        const QString programa = Trim(gStCodProg).toUpper();
        SQuery* count = QryGnDlogeCount;
        // Closed before the parameters change so that Open runs the count afresh.
        count->Close();
        SetParam(count, "PSM_COD_EMPR", int(gSmCodigoEmpresa));
        SetParam(count, "PIN_RMT_LOGP", gInRmtLogP);
        SetParam(count, "PST_COD_USUA", usuario);
        SetParam(count, "PST_COD_PROG", programa);
        SetParam(count, "PIN_RMT_THRD", gInRmtThrd);
        count->Open();
        const int filas = count->FieldByName(QStringLiteral("CANTIDAD"))->AsInteger();
        count->Close();
        // The first error of a log creates its row and later ones are appended to it: three errors
        // in the same session and thread end as one row with three lines.
        if (filas == 0) {
            SQuery* ins = QryGnDlogeIns;
            SetParam(ins, "PST_ACT_USUA", gStCodUsua);
            SetParam(ins, "PDT_ACT_HORA", Now());
            SetParam(ins, "PST_ACT_ESTA", QStringLiteral("A"));
            SetParam(ins, "PSM_COD_EMPR", int(gSmCodigoEmpresa));
            SetParam(ins, "PIN_RMT_LOGP", gInRmtLogP);
            SetParam(ins, "PST_COD_USUA", gStCodUsua);
            SetParam(ins, "PST_COD_PROG", gStCodProg);
            SetParam(ins, "PDT_FEC_PROC", gDtFecProc);
            SetParam(ins, "PIN_RMT_THRD", gInRmtThrd);
            SetParam(ins, "PST_TXT_ERRO", inicial);
            ins->ExecSQL();
        } else {
            SQuery* upd = QryUpdGnDloge;
            SetParam(upd, "PST_TXT_ERRO", pStTexto);
            SetParam(upd, "PSM_COD_EMPR", int(gSmCodigoEmpresa));
            SetParam(upd, "PIN_RMT_LOGP", gInRmtLogP);
            SetParam(upd, "PST_COD_USUA", usuario);
            SetParam(upd, "PST_COD_PROG", programa);
            SetParam(upd, "PIN_RMT_THRD", gInRmtThrd);
            upd->ExecSQL();
        }
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        // The prefix tells a failure of the log itself apart from the process error that was being
        // logged.
        throw EDatabaseError(QStringLiteral("Error GrabarLog: ") + e.Message());
    }
}

void TDtmGnLibre::GrabarLog(const Variant& pVaCodigo, const QString& pStMenErro) {
    const QString mensaje = LimpiarMensaje(pStMenErro);
    // Set before the write, so the process is marked as having errors even if storing the text
    // raises.
    gBoIndErro = true;
    GrabarLogTexto(TextoError(pVaCodigo, mensaje), true);
}

void TDtmGnLibre::GrabarLogQ2(const QString& pStMenErro) {
    const QString mensaje = LimpiarMensaje(pStMenErro);
    gBoIndErro = true;
    // This variant has no code to show and asks for no cut, so a long text such as a statement is
    // stored in full. It is still escaped, because the report displays it as markup.
    GrabarLogTexto(mensaje.toHtmlEscaped(), false);
}

void TDtmGnLibre::GrabarLogCli(const Variant& pVaCodigo, const QString& pStMenErro) {
    const QString mensaje = LimpiarMensaje(pStMenErro);
    gBoIndErro = true;
    // Goes to the in-memory list in place of GN_DLOGE, so it works without a database connection.
    // The message is trimmed here, unlike in GrabarLog.
    AgregarError(TextoError(pVaCodigo, Trim(mensaje)));
}

void TDtmGnLibre::GrabarLogQ2Cli(const QString& pStMenErro) {
    const QString mensaje = LimpiarMensaje(pStMenErro);
    gBoIndErro = true;
    // The in-memory counterpart of GrabarLogQ2. AgregarError still applies the 1024-character cut,
    // which GrabarLogQ2 leaves out.
    AgregarError(Trim(mensaje).toHtmlEscaped());
}

// ---------------------------------------------------------------------------------------------
// Text files

void TDtmGnLibre::EscribirLinea(QFile& pTxArchivo, bool pBoAbierto, const QString& pStLinea) {
    // Both the owner's flag and the file's real state must say open; otherwise the line would be
    // lost silently.
    if (!pBoAbierto || !pTxArchivo.isOpen())
        throw EInOutError(QStringLiteral("El archivo %1 no está abierto.").arg(pTxArchivo.fileName()));
    // The length checked below is that of the UTF-8 bytes, not of the characters: "ñ" counts as 2.
    // Lines end in CR LF on every platform.
    const QByteArray bytes = (pStLinea + QStringLiteral("\r\n")).toUtf8();
    // Flushing after each line hands it to the system at once, so the lines written before a crash
    // of the process remain in the file and a failed write shows up at its own line.
    if (pTxArchivo.write(bytes) != bytes.size() || !pTxArchivo.flush())
        throw EInOutError(QStringLiteral("No se pudo escribir en el archivo %1: %2")
                              .arg(pTxArchivo.fileName(), pTxArchivo.errorString()));
}

void TDtmGnLibre::AbrirArchivoErrores(const QString& pStArchivo) {
    AbrirArchivo(gTxArcErro, gBoArchivoAbierto, pStArchivo);
}

void TDtmGnLibre::CerrarArchivoErrores() {
    // Can be called again, or without a file ever having been opened: the flag guards the close
    // and ends up false either way.
    if (gBoArchivoAbierto)
        gTxArcErro.close();
    gBoArchivoAbierto = false;
}

void TDtmGnLibre::GrabarTitulo(const QString& pStMenErro) {
    EscribirLinea(gTxArcErro, gBoArchivoAbierto, pStMenErro + QLatin1Char(' '));
}

void TDtmGnLibre::CerrarLog(TDateTime /*pDtHorInic*/, TDateTime& pDtHorFina) {
    // Just reports the finishing time. Pending cached rows are written by AplicarLogCache and the
    // error file is closed by CerrarArchivoErrores.
    pDtHorFina = Now();
}

// ---------------------------------------------------------------------------------------------
// Clearing stored logs

void TDtmGnLibre::LimpiarLogErrores(IAppServer* pDcomCnction, qint16 pSmCodEmpr, qint32 pInSessionID,
                                    const QString& pStCodUsua, const QString& pStCodProg) {
    // Both deletes share these values, so their order must match the placeholders in
    // `condiciones`. The thread is not among them: the rows of all threads of the session go.
    const VariantList valores{int(pSmCodEmpr), pInSessionID, Trim(pStCodUsua).toUpper(),
                              Trim(pStCodProg).toUpper()};
    const QString condiciones = QStringLiteral(
        " WHERE COD_EMPR = :PSM_COD_EMPR AND RMT_LOGP = :PIN_RMT_LOGP AND UPPER(RTRIM(COD_USUA)) = "
        "UPPER(RTRIM(:PST_COD_USUA)) AND UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM(:PST_COD_PROG))");
    // The detail goes before its GN_LOGPR record. If this delete fails it raises, and the second
    // one is not sent.
    EjecutarEnServidor(pDcomCnction, QStringLiteral("DELETE FROM GN_DLOGE") + condiciones, valores,
                       QStringLiteral("Error al Borrar el Detalle del Log de Errores: "));
    EjecutarEnServidor(pDcomCnction, QStringLiteral("DELETE FROM GN_LOGPR") + condiciones, valores,
                       QStringLiteral("Error al Borrar el Log de Errores: "));
}

void TDtmGnLibre::LimpiarRegistroProc(IAppServer* pDcomCnction, qint16 pSmCodEmpr, qint32 pInSessionID,
                                      const QString& pStCodUsua, const QString& pStCodProg) {
    // Case is ignored on both sides but blanks are not trimmed, so the user and program must match
    // the stored values apart from case.
    EjecutarEnServidor(
        pDcomCnction,
        QStringLiteral("DELETE FROM GN_RGPRO WHERE COD_EMPR = :PSM_COD_EMPR AND RMT_IPRO = :PIN_RMT_IPRO "
                       "AND UPPER(COD_USUA) = UPPER(:PST_COD_USUA) AND UPPER(COD_PROG) = "
                       "UPPER(:PST_COD_PROG)"),
        {int(pSmCodEmpr), pInSessionID, pStCodUsua, pStCodProg},
        QStringLiteral("Error al Borrar el Registro del Proceso: "));
}

// ---------------------------------------------------------------------------------------------
// Error report

TRptErroresPreview& TDtmGnLibre::RptErroresPreview() {
    // One preview function for the whole program, created empty on the first call. Because a
    // reference is returned, a caller can assign its own viewer, and all later reports use it.
    static TRptErroresPreview preview;
    return preview;
}

void TDtmGnLibre::GenerarRptError(qint32 pInSessionID, SClientDataSet* pQryGnEmpre, bool /*pBoCliente*/) {
    if (!pQryGnEmpre)
        throw EDatabaseError(QStringLiteral("Falta la consulta de la empresa para el reporte de errores."));
    // The three report sources are set before the preview runs, since both the viewer and
    // TextoRptErrores read them from these members.
    frxDtsGnEmpre.DataSet = pQryGnEmpre;
    AbrirListaErrores();
    frxDtsErrorres.DataSet = CdsRptErrores;

    // Closed first so that the new server and parameters take effect when it opens again below.
    QryGnDloge->Close();
    // The stored log is read through the same server as the company record, and for the company on
    // that query's current row.
    QryGnDloge->SetRemoteServer(pQryGnEmpre->RemoteServer());
    Param(QryGnDloge->Params(), TFieldType::ftSmallint, QStringLiteral("PSM_COD_EMPR"))
        ->SetValue(pQryGnEmpre->FieldByName(QStringLiteral("COD_EMPR"))->Value());
    Param(QryGnDloge->Params(), TFieldType::ftInteger, QStringLiteral("PIN_RMT_LOGP"))
        ->SetAsInteger(pInSessionID);
    QryGnDloge->Open();
    frxDtsGnDloge.DataSet = QryGnDloge;

    const TRptErroresPreview& preview = RptErroresPreview();
    // An empty function means no viewer was assigned, and the report falls back to the text
    // window.
    if (preview)
        preview(*this);
    else
        MostrarRptErroresTexto();
}

QString TDtmGnLibre::TextoRptErrores() {
    // Returns the raw value, with an empty string for a variable that has none; the callers escape
    // it before it enters the markup.
    auto variable = [this](const char* nombre) {
        Variant v;
        RptErroresGetValue(QString::fromLatin1(nombre), v);
        return v.IsEmptyOrNull() ? QString() : v.AsString();
    };
    // A missing dataset or column yields an empty text instead of an exception, so the heading
    // still appears when company data is incomplete.
    auto campo = [](TDataSet* ds, const char* nombre) {
        TField* f = ds ? ds->FindField(QString::fromLatin1(nombre)) : nullptr;
        return f ? f->AsString().trimmed().toHtmlEscaped() : QString();
    };
    // The error texts carry their own tags (the code in bold); every odd line has the light
    // grey background of the printed report.
    auto banda = [](TDataSet* ds, QString& html) {
        // A source that is absent, closed or lacks the text column adds no rows, and the rest of
        // the report is still produced.
        if (!ds || !ds->Active())
            return;
        TField* texto = ds->FindField(QStringLiteral("TXT_ERRO"));
        if (!texto)
            return;
        // The count starts again for each source, so rows 0, 2, 4 of each are shaded, that is, its
        // first, third and fifth lines.
        int linea = 0;
        // Both values go through a single arg call, which replaces the markers in one pass; a "%1"
        // inside an error text is therefore left alone. The loop leaves the dataset at its end.
        for (ds->First(); !ds->Eof(); ds->Next(), ++linea)
            html +=
                QStringLiteral("<tr><td%1>%2</td></tr>")
                    .arg(linea % 2 == 0 ? QStringLiteral(" style=\"background-color:#E9E9E9\"") : QString(),
                         texto->AsString().replace(QStringLiteral("\r\n"), QStringLiteral("<br>")));
    };
    TDataSet* empresa = frxDtsGnEmpre.DataSet;
    const TDateTime ahora = Now();
    QString html =
        QStringLiteral("<p><b style=\"font-family:Arial; font-size:13px\">%1</b><br>NIT: %2<br>%3<br>%4</p>")
            .arg(campo(empresa, "NOM_EMPR"), campo(empresa, "NIT_EMPR"),
                 variable("gStRptDefinicion").toHtmlEscaped(), variable("gStTituloReporte").toHtmlEscaped());
    html +=
        QStringLiteral("<p>Página: 1<br>Fecha: %1<br>Hora: %2</p><table width=\"100%\" cellspacing=\"0\">")
            .arg(DateToStr(ahora), TimeToStr(ahora));
    // Errors held in memory come first, then those stored in GN_DLOGE for the session.
    banda(frxDtsErrorres.DataSet, html);
    banda(frxDtsGnDloge.DataSet, html);
    html += QStringLiteral("</table><p>Tervix: %1<br>Usuario: %2</p>")
                .arg(variable("gStNomProg").toHtmlEscaped(), variable("gStCodUsua").toHtmlEscaped());
    return html;
}

void TDtmGnLibre::MostrarRptErroresTexto() {
    // Until the error report is a report of the band engine, the same content shows in a plain
    // text window.
    TForm ventana(QApplication::activeWindow(), QStringLiteral("FrmRptErrores"));
    ventana.SetCaption(gStTituloRpt.isEmpty() ? QStringLiteral("Reporte Errores") : gStTituloRpt);
    // The layout and the widgets belong to the window, which is a local object, so they are
    // destroyed with it when the method returns.
    auto* lay = new QVBoxLayout(&ventana);
    auto* texto = new QTextBrowser(&ventana);
    texto->setObjectName(QStringLiteral("TxtRptErrores"));
    texto->setHtml(TextoRptErrores());
    lay->addWidget(texto);
    auto* cerrar = new QPushButton(QStringLiteral("&Cerrar"), &ventana);
    cerrar->setObjectName(QStringLiteral("BtnCerrar"));
    // Setting the modal result is what ends ShowModal. Capturing the window by reference works
    // because the method does not return while the window is showing.
    QObject::connect(cerrar, &QPushButton::clicked, &ventana, [&ventana] { ventana.SetModalResult(mrOk); });
    lay->addWidget(cerrar, 0, Qt::AlignRight);
    ventana.resize(720, 560);
    ventana.ShowModal();
}

QString TDtmGnLibre::PaqueteErrores(const QStringList& pLsErrores) {
    QJsonArray rows;
    // Each error becomes a row with a single value, in the order of the field list. Two errors "a"
    // and "b" give rows [["a"],["b"]], and an empty list gives an empty rows array that
    // CopiarErrores accepts.
    for (const QString& e : pLsErrores)
        rows.append(QJsonArray{e});
    const QJsonObject packet{
        {QStringLiteral("fields"),
         QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("TEX_EROR")},
                                {QStringLiteral("type"), FieldTypeWireName(TFieldType::ftMemo)}}}},
        {QStringLiteral("rows"), rows}};
    return QString::fromUtf8(QJsonDocument(packet).toJson(QJsonDocument::Compact));
}

void TDtmGnLibre::CopiarErrores(const QString& pStErrores) {
    if (!CdsRptErrorAux->Active())
        CdsRptErrorAux->CreateDataSet();
    // Emptied before the packet is checked, so an invalid packet leaves no rows of an earlier one
    // behind, and the error list itself is still untouched at that point.
    CdsRptErrorAux->EmptyDataSet();

    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(pStErrores.toUtf8(), &parseError);
    // Rejects text that does not parse and also valid JSON whose top level is not an object.
    if (!doc.isObject())
        throw EDatabaseError(
            QStringLiteral("El paquete de errores no es válido: %1").arg(parseError.errorString()));
    const QJsonArray fields = doc.object().value(QStringLiteral("fields")).toArray();
    // The column is found by name, so packets with more fields or another order also work. The
    // loop runs to the end, so the last match counts if the name is repeated.
    int column = -1;
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i]
                .toObject()
                .value(QStringLiteral("name"))
                .toString()
                .compare(QLatin1String("TEX_EROR"), Qt::CaseInsensitive) == 0)
            column = i;
    if (column < 0)
        throw EDatabaseError(QStringLiteral("El paquete de errores no tiene el campo TEX_EROR."));

    TField* texto = CdsRptErrorAux->FieldByName(QStringLiteral("TEX_EROR"));
    // A row too short to hold the column gives an undefined value, which reads as an empty text,
    // so it still adds an entry. A packet without rows adds none.
    for (const QJsonValue& row : doc.object().value(QStringLiteral("rows")).toArray()) {
        CdsRptErrorAux->Append();
        texto->SetAsString(row.toArray().at(column).toString());
        CdsRptErrorAux->Post();
    }
    // The whole packet is loaded before anything reaches the error list. This second pass appends
    // to the errors already there, and `texto` follows the cursor from row to row.
    CdsRptErrorAux->First();
    while (!CdsRptErrorAux->Eof()) {
        AgregarError(texto->AsString());
        CdsRptErrorAux->Next();
    }
}

// ---------------------------------------------------------------------------------------------
// Flags and record counters

void TDtmGnLibre::InicBanderas(const QString& pStArchivoBanderas, SDatabase* pDataBase,
                               const QString& pStCodUsua, TDateTime pDtFecProc) {
    // Checked first, so a folder that cannot be created stops the start before queries, user or
    // date have changed.
    const QString carpeta = QFileInfo(pStArchivoBanderas).absolutePath();
    if (!QDir().mkpath(carpeta))
        throw EInOutError(QStringLiteral("No se pudo crear la carpeta %1").arg(carpeta));
    ApuntarConsultas(pDataBase);
    // A repeated start replaces the earlier query; deleting a null pointer does nothing. The new
    // one is also owned by this object, which frees it if CerrarBanderas is not called.
    delete gQrTemporalB;
    gQrTemporalB = new SQuery(this);
    gQrTemporalB->setObjectName(QStringLiteral("QrTemporalB"));
    // Flags are written through the library's own database, the one GenerarRMT uses, and not
    // through pDataBase.
    gQrTemporalB->SetConnection(DBGnLibre);
    ProgramaDelEjecutable();
    if (Trim(gStCodUsua).isEmpty())
        gStCodUsua = pStCodUsua;
    if (pDtFecProc != gDtFecProc)
        gDtFecProc = pDtFecProc;
    // Fixes the company at this moment, so gSmCodigoEmpresa must be set beforehand, as InicLog
    // does. After a change of company, InicBanderas has to run again for the counter to follow it.
    gDataIB = VarArrayOf({int(gSmCodigoEmpresa), QStringLiteral("GN_DLOGF"), QStringLiteral("RMT_FLAG")});
    AbrirArchivo(gTxArcBand, gBoBanderasAbierto, pStArchivoBanderas);
}

void TDtmGnLibre::GenerarBandera(const QString& pStMenBand) {
    // The query exists between InicBanderas and CerrarBanderas, so its absence shows that flags
    // are not active.
    if (!gQrTemporalB)
        throw EDatabaseError(QStringLiteral("El registro de banderas no ha sido iniciado."));
    // The file line comes first, so the flag leaves a trace there even if drawing the number or
    // inserting the row fails.
    EscribirLinea(gTxArcBand, gBoBanderasAbierto, pStMenBand);
    const qint32 numero = GenerarRMT(gDataIB);
    SQuery* q = gQrTemporalB;
    // The text is set for the first flag and then kept, so later flags just change parameters.
    // Trimming stops a line break around the stored text from making it look different.
    if (q->CommandText().trimmed() != kInsGnDlogf)
        q->SQL()->SetText(kInsGnDlogf);
    SetParam(q, "PST_ACT_USUA", gStCodUsua);
    SetParam(q, "PDT_ACT_HORA", Now());
    SetParam(q, "PST_ACT_ESTA", QStringLiteral("A"));
    SetParam(q, "PSM_COD_EMPR", int(gSmCodigoEmpresa));
    SetParam(q, "PIN_RMT_LOGP", gInRmtLogP);
    SetParam(q, "PST_COD_USUA", gStCodUsua);
    SetParam(q, "PST_COD_PROG", gStCodProg);
    SetParam(q, "PDT_FEC_PROC", gDtFecProc);
    SetParam(q, "PIN_RMT_FLAG", numero);
    SetParam(q, "PST_TXT_FLAG", pStMenBand);
    q->ExecSQL();
}

void TDtmGnLibre::CerrarBanderas(TDateTime /*pDtHorInic*/, TDateTime /*pDtHorFina*/) {
    if (gBoBanderasAbierto)
        gTxArcBand.close();
    gBoBanderasAbierto = false;
    // With the pointer back to null, a later GenerarBandera raises its own error and a second
    // close has nothing to do.
    delete gQrTemporalB;
    gQrTemporalB = nullptr;
}

qint32 TDtmGnLibre::GenerarRMT(const Variant& pDataIn) {
    // The expected array is company, table and column, in that order, such as the one InicBanderas
    // builds for GN_DLOGF and RMT_FLAG. Further elements are ignored.
    if (!pDataIn.IsArray() || pDataIn.Count() < 3)
        throw EDatabaseError(
            QStringLiteral("GenerarRMT necesita la empresa, la tabla y la columna del consecutivo."));
    // Connects on demand, because the call below goes through the database's application server.
    if (!DBGnLibre->Connected())
        DBGnLibre->SetConnected(true);
    // The server reads and moves the counter in one transaction, so two processes never draw
    // the same number.
    Variant out;
    QString error;
    const Variant result = CallByName(*DBGnLibre->AppServer(), QStringLiteral("GenerarRMT"),
                                      VarArrayOf({pDataIn[0], pDataIn[1], pDataIn[2]}), out, error);
    // A zero result is not enough: the number must also have come back in `out`. The server's own
    // text is preferred for the exception, with a general one when it is empty.
    if (result.IsEmptyOrNull() || result.AsInteger() != 0 || !out.IsArray() || out.Count() < 1)
        throw EDatabaseError(error.isEmpty() ? QStringLiteral("El servidor no entregó el consecutivo.")
                                             : error);
    return out[0].AsInteger();
}
