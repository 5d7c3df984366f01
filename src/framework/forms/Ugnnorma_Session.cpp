/*
 * Carries the form from creation to close around one login answer, an array that FormCreate reads
 * by position. FormCreate fills the session from the start arguments, then logs in, and only then
 * sets permissions, menus, companies and the first query, since each of these needs what came
 * before. The company box drives the rest: its change handler sets the company on the form and the
 * server and empties the query. Sesion(), SessionArgs() and Application().Tag hold the shared
 * state, and CdsTemporal is a scratch dataset that its users must leave empty. A failed or refused
 * login ends the application.
 */
#include "framework/forms/Ugnnorma.h"

#include "framework/controls/QPField.h"
#include "framework/data/SqlText.h"
#include "framework/data/USClientDataSet.h"
#include "framework/data/USDCOMConnection.h"
#include "framework/data/USDataSource.h"
#include "framework/forms/USessionWrites.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"
#include "platform/core/System.h"
#include "remote/RemoteConnection.h"

#include <QApplication>
#include <QColor>

// The session of the master form: connection and login, the user's rights, the company list and
// the company switch, the session date format, the first query with the initial filter, the close
// and the handler of every uncaught exception.

namespace {

// Any other value of the connection argument takes the second identity in AsignarParametrosSesion
// and the Set_Appserver call before the login. The comparison is exact, letter case included.
const QString kDCOM = QStringLiteral("DCOM");

// A position past the end gives an empty Variant, so a shorter login answer reads as missing
// values and does not fail.
Variant Valor(const VariantList& out, int i) {
    return i >= 0 && i < out.size() ? out[i] : Variant();
}

QString Texto(const VariantList& out, int i) {
    return Valor(out, i).AsString();
}

// Missing, null and unconvertible values all read as false. For instance, an answer without
// position 6 takes FormCreate to the branch for a user without companies.
bool Logico(const VariantList& out, int i) {
    const Variant v = Valor(out, i);
    if (v.IsEmptyOrNull())
        return false;
    try {
        return v.AsBoolean();
    } catch (const Exception&) {
        return false;
    }
}

// The prefix of the user type as the login's company number: empty is 0; anything that is no
// integer is no valid user type.
int PrefijoEntero(const QString& prefijo) {
    // Blanks around the number are ignored: "  " gives 0, " 12 " gives 12 and "1A" raises. The
    // initial filter uses the same conversion for its company parameter.
    if (prefijo.trimmed().isEmpty())
        return 0;
    bool ok = false;
    const int value = prefijo.trimmed().toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("Tipo de Usuario Invalido"));
    return value;
}

// Besides choosing the parameter type of a filter value, this decides whether FiltroInicial writes
// a new record's field as text or as a number.
bool EsTexto(TFieldType t) {
    return t == TFieldType::ftString || t == TFieldType::ftFixedChar || t == TFieldType::ftMemo;
}

bool EsFecha(TFieldType t) {
    return t == TFieldType::ftDate || t == TFieldType::ftDateTime || t == TFieldType::ftTime;
}

bool EsEntero(TFieldType t) {
    return t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftLargeint;
}

// The value of an initial-filter condition as the parameter that stands for it.
void AsignarValorFiltro(TParam* p, const TField* field, const TCondicionFiltro& c) {
    // Every path either sets both the type and the value of the parameter or raises. `refuse`
    // never returns, so the code after a call to it can count on a converted value.
    const TFieldType t = field->DataType();
    auto refuse = [&]() -> void {
        throw EConvertError(
            QStringLiteral("El valor \"%1\" del filtro inicial no es válido para el campo %2.")
                .arg(c.valor, field->FieldName()));
    };
    // A LIKE pattern such as "12%" cannot be converted to a number, so the operator decides before
    // the field type does, and the pattern goes as text even for a number field.
    if (EsTexto(t) || c.operador == QLatin1String("LIKE") || t == TFieldType::ftBoolean) {
        p->SetDataType(TFieldType::ftString);
        p->SetAsString(c.valor);
        return;
    }
    if (EsFecha(t)) {
        TDateTime d;
        if (!TryStrToDateTime(c.valor, d))
            refuse();
        // The parameter takes the field's own type, so date, time and date-time fields are each
        // bound as what they are.
        p->SetDataType(t);
        p->SetAsDateTime(d);
        return;
    }
    double number = 0;
    // The session's number format is tried first and the invariant one second, so a value with a
    // decimal point is accepted even where the session uses a comma.
    if (!TryStrToFloat(c.valor, number) && !TryStrToFloat(c.valor, number, TFormatSettings::Invariant()))
        refuse();
    if (EsEntero(t)) {
        // The round trip through an integer finds fractions: 12.0 becomes 12 and passes, while
        // 12.5 becomes 12, differs and is refused rather than truncated.
        if (number != double(qint64(number)))
            refuse();
        p->SetDataType(TFieldType::ftLargeint);
        p->SetAsLargeInt(qint64(number));
    } else {
        p->SetDataType(TFieldType::ftFloat);
        p->SetAsFloat(number);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Session start

void TfrmFormaMaestro::FormCreate(QObject*) {
    // The start runs once per form. The flag is set before the work, so a start that fails halfway
    // is not tried again by a second call.
    if (FSesionIniciada)
        return;
    FSesionIniciada = true;
    TSesion& s = Sesion();
    TSessionArgs& a = SessionArgs();

    // 1. Title, flag list, address.
    Application().SetTitle(NotasTervix->TituloForma);
    s.gSlVariablesBrenf.clear();
    s.gStIpLocal = ResolveIPv4(ComputerName());

    // 2. Components by class, session parameters and the master handlers.
    // The suite's navigators make their own hints; one whose hints were emptied gets them back.
    for (TQNavegador* nav : findChildren<TQNavegador*>()) {
        nav->setFixedHeight(28);
        if (nav->Hints().isEmpty())
            nav->SetHints({QStringLiteral("Primer Registro"), QStringLiteral("Anterior"),
                           QStringLiteral("Siguiente"), QStringLiteral("Último Registro"),
                           QStringLiteral("Insertar"), QStringLiteral("Borrar"), QStringLiteral("Editar"),
                           QStringLiteral("Aplicar"), QStringLiteral("Cancelar"), QStringLiteral("Refrescar"),
                           QStringLiteral("Aplicar Cambios"), QStringLiteral("Cancelar Cambios")});
        for (int b = 0; b < kNavigateButtonCount; ++b) {
            TSpeedButton* button = nav->Button(TNavigateBtn(b));
            button->OnMouseEnter = [this](QObject* o) { ObjectMouseEnter(o); };
            button->OnMouseLeave = [this](QObject* o) { ObjectMouseLeave(o); };
        }
    }
    // Lookup buttons: the suite's size and the hover hints of the status bar.
    for (TQPField* lupa : findChildren<TQPField*>()) {
        lupa->setFixedSize(28, 28);
        lupa->OnMouseEnter = [this](QObject* o) { ObjectMouseEnter(o); };
        lupa->OnMouseLeave = [this](QObject* o) { ObjectMouseLeave(o); };
    }
    for (TQSDBQbe* qbe : findChildren<TQSDBQbe*>())
        if (qbe != DBQbe1) {
            qbe->setFixedSize(28, 28);
            qbe->OnMouseEnter = [this](QObject* o) { ObjectMouseEnter(o); };
            qbe->OnMouseLeave = [this](QObject* o) { ObjectMouseLeave(o); };
        }
    // Must come before the user check and the login below: both read the user, password and
    // connection settings that this call leaves behind.
    AsignarParametrosSesion();
    ConectarEventosMaestro();

    // 6 (first half). Without a user code nothing is sent to the server.
    if (s.gStCodiUsua.isEmpty()) {
        // With an empty user code this call only shows the message; its arguments play no part and
        // its result is known to be false.
        ValidarUsuarioLogin({}, false, false);
        TerminarAplicacion();
        return;
    }

    // 3, 4. Connection and login. A server that cannot be reached or refuses the login ends the
    // start with a message: no half-built form is left for the user to work in.
    VariantList r;
    try {
        // EAbort is passed on untouched because it stands for a silent stop; any other exception
        // becomes the message below and ends the application.
        r = IniciarSesionServidor();
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        Dialogs().MessageBox(
            QStringLiteral("No fue posible iniciar la sesión en el servidor de aplicaciones.\r") +
                e.Message(),
            NotasTervix->TituloForma, MB_OK | MB_ICONERROR);
        TerminarAplicacion();
        return;
    }

    // 5.
    pnlPrograma->SetCaption(s.gStNombProg);
    Lista = std::make_unique<TStringList>();
    ListaBeforePost = std::make_unique<TStringList>();
    Bandera = true;
    gStMaquina = ComputerName();

    // 6.
    if (!ValidarUsuarioLogin(Texto(r, 3), Logico(r, 4), Logico(r, 5))) {
        TerminarAplicacion();
        return;
    }

    // 7.
    s.gStMotor = Texto(r, 0);
    a.gStArgTipoUsua = Texto(r, 11);
    // `size() - 1` is the last position, so the test asks whether position 15 exists: 16 elements
    // give 15 > 14 and it is read; 15 elements give 14 > 14 and the flag stays false. It must be
    // set before MostrarMotorBD, which colours the engine panel by it.
    gBoTraza = r.size() - 1 > 14 ? Logico(r, 15) : false;
    AsignarPermisos();
    CrearMenusComandos();
    AsignarServidorComponentes();

    // 8.
    MostrarMotorBD(Texto(r, 0), Texto(r, 1), Texto(r, 2));
    gStSvrVersion = Texto(r, 9);
    gStSvrDate = Texto(r, 10);

    // 9.
    if (Logico(r, 6)) {
        // The box must be filled and its company selected before AbrirConsultaInicial, which runs
        // the box's change handler for the selected entry.
        LlenarEmpresas(Texto(r, 7), Texto(r, 8));
        // FormClose offers to save the grid colours when this flag is set, so changes flagged
        // during the start do not count.
        gBoColoresCambiados = false;
        AsignarFormatoFecha(Texto(r, 13));
        if (TDataSet* ds = MasterDataSet()) {
            // The master dataset has one logger: the form's own. It goes on after the master
            // handlers and the data module's (AfterApplyUpdates included), so the audit step is
            // the outermost one and sends its row only once the server took the change; and it
            // goes on before the first query, so no change of this session escapes the trail.
            // Attached once: every attachment wraps the dataset's handlers again.
            if (!gDatasetLogList->Contains(ds)) {
                // The logger is pointed at the dataset only when it has another one, because
                // assigning it is what attaches its handlers.
                if (QDtstLgFrm->DataSet() != ds)
                    QDtstLgFrm->SetDataSet(ds);
                QDtstLgFrm->Enabled = true;
                QDtstLgFrm->Usuario = s.gStCodiUsua;
            }
        }
        // A first company change or initial filter that fails leaves no data to work on: the
        // form is left as for a user without companies, and the failure is shown.
        try {
            // A failure other than EAbort disables the data controls and goes on to the caller;
            // EAbort leaves them as they are.
            AbrirConsultaInicial();
            CrearMenuColumnasGrilla();
        } catch (const EAbort&) {
            throw;
        } catch (...) {
            DeshabilitarDatos();
            throw;
        }
        ActualizarIconoNotas();
        const Variant v12 = Valor(r, 12);
        gInSesionServidor = v12.IsNumeric() ? v12.AsInteger() : 0;
        // The same last-position test as for position 15: this value is read only from an answer
        // of at least 15 elements.
        if (r.size() - 1 > 13) {
            const Variant v14 = Valor(r, 14);
            gSmCantHilos = v14.IsNumeric() ? qint16(v14.AsInteger()) : qint16(1);
        }
        // gSmCantHilos ends at 1 or more. A missing position keeps its earlier value, one that is
        // not numeric gives 1, and zero or a negative number is raised to 1 here.
        if (gSmCantHilos <= 0)
            gSmCantHilos = 1;
    } else {
        Dialogs().MessageBox(QStringLiteral("El Usuario") + u' ' + u'"' + s.gStCodiUsua + u'"' + u' ' +
                                 QStringLiteral("no tiene permisos para la(s) empresa(s) del sistema."),
                             Application().Title(), MB_OK | MB_ICONERROR);
        DeshabilitarDatos();
    }

    // 10.
    for (int b = 0; b < kNavigateButtonCount; ++b) {
        TSpeedButton* button = QNvgdrFrm->Button(TNavigateBtn(b));
        button->OnMouseEnter = [this](QObject* o) { ObjectMouseEnter(o); };
        button->OnMouseLeave = [this](QObject* o) { ObjectMouseLeave(o); };
    }
}

// Fills the session and the connection settings from the start arguments without calling the
// server, so it can run before it is known whether there is a user.
void TfrmFormaMaestro::AsignarParametrosSesion() {
    TSesion& s = Sesion();
    const TSessionArgs& a = SessionArgs();
    s.gStUsuaWindows = UserName().left(255);

    // The flag is set when the name of any master field occurs anywhere in the filter, both in
    // upper case: "cod_clie=5" contains COD_CLIE and sets it. It then makes AbrirConsultaInicial
    // take the filter path and the company switch leave the query alone.
    const QString filtro = a.gStFiltro.trimmed().toUpper();
    s.gBoFiltroCampo = false;
    if (!filtro.isEmpty())
        if (TDataSet* ds = MasterDataSet())
            for (const QString& name : ds->FieldNames())
                if (!name.isEmpty() && filtro.contains(name.toUpper()))
                    s.gBoFiltroCampo = true;

    // Cleared first, so an argument that is missing leaves an empty value and not the one of an
    // earlier start. An empty user code is what stops FormCreate before the login.
    s.gStCodiUsua.clear();
    s.gStPassWord.clear();
    s.gStPrefTipoUsua.clear();
    if (!a.gStArgCodiUsua.isEmpty()) {
        s.gStCodiUsua = a.gStArgCodiUsua;
        pnlUsuario->SetCaption(s.gStUsuaWindows + u':' + s.gStCodiUsua);
        NotasTervix->Usuario = s.gStCodiUsua;
    }
    if (!a.gStArgPassWord.isEmpty())
        s.gStPassWord = a.gStArgPassWord;
    if (!a.gStArgTipoUsua.isEmpty()) {
        const TTipoUsuario t = ParseTipoUsuario(a.gStArgTipoUsua);
        s.gSmPosTipoUsua = t.posicion;
        s.gStPrefTipoUsua = t.prefijo;
        // Kept apart because the company switch overwrites gStPrefTipoUsua with the chosen
        // company; the original still tells whether that company is the user's own.
        s.gStPrefTipoUsuaOriginal = t.prefijo;
        s.gStTipoUsua = t.letra;
    }

    // The server's identity by connection kind.
    DCOMCnction->SetConnectionKind(a.gStTipoConexion.isEmpty() ? kDCOM : a.gStTipoConexion);
    DCOMCnction->SetComputerName(a.gStServidor);
    DCOMCnction->SetServerGUID(a.gStServerGUID);
    DCOMCnction->SetServerName(a.gStServerName);
    DCOMCnction->SetServerGUIDNet(QString());
    DCOMCnction->SetServerNameNet(QString());
    DCOMCnction->SetPublicKeyToken(QString());
    if (a.gStTipoConexion != kDCOM) {
        // The local computer runs the server of this kind; Set_Appserver names the real one.
        DCOMCnction->SetComputerName(QString());
        DCOMCnction->SetServerGUID(a.gStServerGUIDNet);
        DCOMCnction->SetServerGUIDNet(a.gStServerGUIDNet);
        DCOMCnction->SetServerName(a.gStServerNameNet);
        DCOMCnction->SetServerNameNet(a.gStServerNameNet);
        DCOMCnction->SetPublicKeyToken(a.gStPublicKeyToken);
    }
}

// Connects, logs in and returns the server's answer as a list. A refusal raises with the server's
// text; an answer that is no array gives an empty list, which Valor, Texto and Logico read as
// missing values.
VariantList TfrmFormaMaestro::IniciarSesionServidor() {
    TSesion& s = Sesion();
    const TSessionArgs& a = SessionArgs();
    DCOMCnction->SetConnected(true);
    IAppServer& server = *DCOMCnction->AppServer();
    // Must follow the connection and precede ProgramLogin, so the server that answers already
    // knows which real server to log in to.
    if (a.gStTipoConexion != kDCOM)
        CallByName(server, QStringLiteral("Set_Appserver"), VarArrayOf({a.gStTipoConexion, a.gStServidor}));
    // The server takes these values by position, so their order is part of the call. The array is
    // also kept by the reconnect callback, which repeats the login with the same values.
    const Variant in =
        VarArrayOf({a.gStDatoLogin, s.gStCodiUsua, s.gStPassWord, s.gStTipoUsua,
                    PrefijoEntero(s.gStPrefTipoUsua), s.gStNombProg, s.gStIpLocal, a.gStTipoConexion});
    Variant out;
    QString error;
    const Variant result = CallByName(server, QStringLiteral("ProgramLogin"), in, out, error);
    if (!result.IsEmptyOrNull() && result.AsInteger() == 1)
        throw Exception(QStringLiteral("Error al iniciar sesión: ") + error);
    // Set only once the login was accepted; FormClose records an exit on the server only when it
    // is set.
    FSesionAbierta = true;
    // A connection that drops and comes back is a new session on the server: log in again and
    // choose the same company before the call that found it closed goes on.
    QPointer<TfrmFormaMaestro> self(this);
    // The callback belongs to the connection, so it holds the form through a QPointer and does
    // nothing once the form is gone.
    DCOMCnction->Remote().OnReconnect = [self, in] {
        if (!self)
            return;
        IAppServer& again = *self->DCOMCnction->AppServer();
        Variant o;
        QString e;
        const Variant r = CallByName(again, QStringLiteral("ProgramLogin"), in, o, e);
        if (!r.IsEmptyOrNull() && r.AsInteger() == 1)
            throw Exception(QStringLiteral("Error al iniciar sesión: ") + e);
        // Application().Tag is read when the reconnection happens, so the server gets the company
        // in use at that moment and not the one of the first login.
        CallByName(again, QStringLiteral("AsignaEmpresa"), VarArrayOf({Variant(qint64(Application().Tag))}));
    };
    return out.IsArray() ? out.Elements() : VariantList{};
}

// Answers whether the start may go on, and shows the reason itself when it may not; the caller
// only has to end the application.
bool TfrmFormaMaestro::ValidarUsuarioLogin(const QString& pStMensaje, bool pBoRechazo, bool) {
    if (Sesion().gStCodiUsua.isEmpty()) {
        Dialogs().MessageDlg(QStringLiteral("Tervix\rNo Existe Usuario de Conexión a Tervix!!"),
                             TMsgDlgType::mtError, mbOK);
        return false;
    }
    if (pBoRechazo) {
        // If the message box itself fails, a plainer dialog with a fixed text takes its place, so
        // the result is still false and the start still stops.
        try {
            Dialogs().MessageBox(QStringLiteral("Tervix\r") + pStMensaje, NotasTervix->TituloForma,
                                 MB_OK | MB_ICONERROR);
        } catch (const std::exception&) {
            Dialogs().MessageDlg(
                QStringLiteral("Tervix\rVerifique Permisos de Usuarios y Empresas. Bloqueado Acceso!"),
                TMsgDlgType::mtError, mbOK);
        }
        return false;
    }
    return true;
}

// The trace colour wins over the colour of the engine, and an engine outside the three known codes
// leaves the panel's colour as it was.
void TfrmFormaMaestro::MostrarMotorBD(const QString& pStMotor, const QString& pStBase,
                                      const QString& pStServidor) {
    InfoBde->SetCaption(TextoMotorBD(pStMotor, pStBase, pStServidor, SessionArgs().gStTipoConexion));
    pnlMotor->SetCaption(pStMotor);
    if (gBoTraza)
        pnlMotor->SetColor(QColor(255, 255, 6));
    else if (pStMotor == QLatin1String("ORA"))
        pnlMotor->SetColor(Qt::red);
    else if (pStMotor == QLatin1String("MSSQL"))
        pnlMotor->SetColor(Qt::blue);
    else if (pStMotor == QLatin1String("PG"))
        pnlMotor->SetColor(Qt::green);
}

void TfrmFormaMaestro::LlenarEmpresas(const QString& codigos, const QString& nombres) {
    const QStringList codes = codigos.split(u',');
    const QStringList names = nombres.split(u',');
    QStringList items, codeList;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        // The two lists are matched by position, so an empty code is dropped together with its
        // name: codes "1,,3" with names "A,B,C" give 1 with A and 3 with C. A name that is missing
        // becomes an empty text.
        if (codes[i].trimmed().isEmpty())
            continue;
        codeList << codes[i].trimmed();
        items << names.value(i).trimmed();
    }
    cmbEmpresa->SetItems(items);
    cmbEmpresa->SetCodigos(codeList);
    const QString own = Sesion().gStPrefTipoUsua.trimmed();
    // The first company is the default, and no companies give -1. The loop then looks for the
    // user's own company, as text or as a number, so "01" and "1" match.
    int index = codeList.isEmpty() ? -1 : 0;
    for (qsizetype i = 0; i < codeList.size(); ++i) {
        bool a = false, b = false;
        const int x = codeList[i].toInt(&a), y = own.toInt(&b);
        if (codeList[i] == own || (a && b && x == y)) {
            index = int(i);
            break;
        }
    }
    cmbEmpresa->SetItemIndex(index);
    // Remembers the entry in use, to which the box returns when a later switch is refused or
    // fails.
    FIndiceEmpresa = index;
    // The box is as wide as its longest company name.
    cmbEmpresa->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cmbEmpresa->setMinimumContentsLength(0);
    int ancho = 0;
    for (const QString& item : items)
        ancho = std::max(ancho, cmbEmpresa->fontMetrics().horizontalAdvance(item));
    cmbEmpresa->setMinimumWidth(std::max(220, ancho + 48));
    cmbEmpresa->updateGeometry();
}

void TfrmFormaMaestro::AsignarFormatoFecha(const QString& pStFormato) {
    TSessionArgs& a = SessionArgs();
    // The client date is read before the format changes and written back after it. Read later, a
    // text in day/month order could be refused or taken for another date under the new format.
    TDateTime cliDate;
    if (!TryStrToDateTime(a.gStCliDate, cliDate))
        cliDate = TDateTime();
    // The session's settings, not the process locale; an empty answer keeps the format in use.
    if (!pStFormato.trimmed().isEmpty())
        FormatSettings().ShortDateFormat = pStFormato.trimmed();
    const QString format = FormatSettings().ShortDateFormat;
    DBQbe1->SetFormatoFecha(format);
    // Query boxes live both in the open windows and in the data modules, so both are searched;
    // each keeps its own copy of the format and must be given the new one.
    QList<QObject*> owners;
    for (QWidget* w : QApplication::topLevelWidgets())
        owners << w;
    owners << ModulosDatos();
    for (QObject* owner : owners)
        for (TQSDBQbe* qbe : owner->findChildren<TQSDBQbe*>())
            qbe->SetFormatoFecha(format);
    // A client date that could not be read is left as the text it was.
    if (cliDate != TDateTime())
        a.gStCliDate = DateTimeToStr(cliDate);
}

void TfrmFormaMaestro::AbrirConsultaInicial() {
    TSesion& s = Sesion();
    DBQbe1->Inicializar(s.gBoAuditor);
    // The handler is run by hand, so the company is in force before any row is asked for; what it
    // raises stops the first query.
    if (cmbEmpresa->OnChange)
        cmbEmpresa->OnChange(cmbEmpresa);
    TDataSet* ds = DBGFrm->DataSet();
    if (!s.gBoFiltroCampo) {
        // The handler above may have opened the dataset already, so it is opened only when still
        // closed.
        if (ds && !ds->Active())
            ds->Open();
        if (ds && s.gBoAuditor) {
            // The audit columns: added to a grid of its own columns, shown in one of all fields.
            TDBGridModel* model = DBGFrm->GridModel();
            for (const QString& name :
                 {QStringLiteral("act_usua"), QStringLiteral("act_hora"), QStringLiteral("act_esta")}) {
                TField* f = ds->FindField(name);
                if (model->CustomColumns()) {
                    // Names are compared without regard to case, so a column the grid already has
                    // is not added twice.
                    bool present = false;
                    for (const TColumn& c : model->Columns())
                        present = present || c.FieldName.compare(name, Qt::CaseInsensitive) == 0;
                    if (!present)
                        model->AddColumn(f ? f->FieldName() : name);
                } else if (f) {
                    f->SetVisible(true);
                }
            }
        }
        return;
    }
    // The initial filter: the company condition and the filter's conditions, every value bound.
    struct Reset {
        // Cleared on every way out, failures included. Left set, it would make each later company
        // switch skip emptying the query, as the switch does only without an initial filter.
        ~Reset() { Sesion().gBoFiltroCampo = false; }
    } reset;
    FiltroInicial(MasterDataSet());
}

// Rewrites the dataset's query with the filter's conditions and opens it. Anything other than a
// TClientDataSet has no command text to extend and is left alone.
void TfrmFormaMaestro::FiltroInicial(TDataSet* ds) {
    TSesion& s = Sesion();
    auto* cds = qobject_cast<TClientDataSet*>(ds);
    if (!cds)
        return;
    auto* sds = qobject_cast<SClientDataSet*>(ds);
    const QString alias = AliasTablaPrincipal(cds->CommandText(), sds ? sds->SMainTable() : QString());
    const QString P = alias.isEmpty() ? QString() : alias + u'.';
    const QList<TCondicionFiltro> conditions = ParseFiltroCondiciones(AnsiUpperCase(SessionArgs().gStFiltro));
    QStringList terms{P + QStringLiteral("COD_EMPR = :PSM_FILTRO_EMPR")};
    for (int i = 0; i < conditions.size(); ++i) {
        const TCondicionFiltro& c = conditions[i];
        // The column name goes into the SQL text itself, unlike the value, so it must be a field
        // of the dataset. The check runs before the dataset is closed, and a refusal leaves its
        // query untouched.
        if (!ds->FindField(c.campo))
            throw Exception(
                QStringLiteral("El filtro inicial nombra el campo %1, que no está en la consulta.")
                    .arg(c.campo));
        // With alias T, an `upper` condition on NOM with LIKE gives "UPPER(T.NOM) LIKE
        // :P_FILTRO_1", and without `upper` "T.NOM LIKE :P_FILTRO_1". Parameters count from 1, and
        // the binding loop below must number them the same way.
        const QString column = c.upper ? QStringLiteral("UPPER(") + P + c.campo + u')' : P + c.campo;
        terms << column + u' ' + c.operador + QStringLiteral(" :P_FILTRO_%1").arg(i + 1);
    }
    cds->Close();
    // The parameters are looked up only after this, since they come from the new command text.
    cds->SetCommandText(SqlClauses::InsertCondition(cds->CommandText(), terms.join(QStringLiteral(" AND "))));
    TParam* empresa = cds->ParamByName(QStringLiteral("PSM_FILTRO_EMPR"));
    empresa->SetDataType(TFieldType::ftInteger);
    empresa->SetAsInteger(PrefijoEntero(s.gStPrefTipoUsua));
    for (int i = 0; i < conditions.size(); ++i)
        AsignarValorFiltro(cds->ParamByName(QStringLiteral("P_FILTRO_%1").arg(i + 1)),
                           ds->FindField(conditions[i].campo), conditions[i]);
    cds->Open();
    if (!ds->IsEmpty())
        return;
    // Nothing matched: a new record with the filtered values, when the user may insert.
    try {
        ds->Append();
    } catch (const EAbort&) {
        // An insertion that is called off leaves the empty result on screen, without an error.
        return;
    }
    // Walks the filter as it was given and not the upper-case copy used for the query, so texts
    // keep their letter case in the new record.
    QString cadena = SessionArgs().gStFiltro;
    bool seguir = true;
    while (seguir) {
        QString variable, valor;
        HallarVariyValor(cadena, seguir, variable, valor);
        TField* f = ds->FindField(variable);
        // Skipping a field is no endless loop: `seguir` was already updated by the call above.
        // Names that are no field and read-only fields are passed over.
        if (!f || f->ReadOnly())
            continue;
        try {
            if (EsTexto(f->DataType()))
                f->SetAsString(valor);
            else
                f->SetAsFloat(StrToFloat(valor));
        } catch (const EAbort&) {
        } catch (const Exception&) {
            // A value the field refuses leaves it as the new record has it; the user fills it.
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Company switch

void TfrmFormaMaestro::cmbEmpresaChange(QObject*) {
    TSesion& s = Sesion();
    const QString code = cmbEmpresa->CodigoActual().trimmed();
    if (code.isEmpty())
        return;
    // Unsaved changes are saved, discarded or kept (the box goes back to the company in use)
    // before anything of the new company is read; staying ends the switch silently.
    bool seguir = false;
    try {
        seguir = ResolverCambiosPendientes();
    } catch (...) {
        cmbEmpresa->SetItemIndex(FIndiceEmpresa);
        throw;
    }
    if (!seguir) {
        cmbEmpresa->SetItemIndex(FIndiceEmpresa);
        // Abort raises EAbort, so whatever called the handler stops too and does not go on as if
        // the company had changed.
        Abort();
    }
    // Recorded only once the pending changes are settled; from here on the new entry is the one to
    // return to.
    FIndiceEmpresa = cmbEmpresa->currentIndex();
    DBQbe1->FCodEmpr = code;
    CdsGnEmpre->Close();
    CdsGnEmpre->ParamByName(QStringLiteral("PSM_COD_EMPR"))->SetAsSmallInt(code.toInt());
    CdsGnEmpre->Open();
    if (code != QLatin1String("0")) {
        s.gStPrefTipoUsua = code;
        Application().Tag = code.toInt();
        // Insert comes back only if company 0 was what hid it: Tag 1 shows it again, Tag 2 leaves
        // it hidden, and both return to 0.
        if (QNvgdrFrm->Tag == 1)
            QNvgdrFrm->SetButtonVisible(nbInsert, true);
        QNvgdrFrm->Tag = 0;
        // A condition no row meets clears the rows of the previous company from the form. With an
        // initial filter pending, FiltroInicial runs the query instead.
        if (!s.gBoFiltroCampo)
            DBQbe1->Qquery(QStringLiteral(" AND 1=0"));
        bool a = false, b = false;
        const int x = code.toInt(&a), y = s.gStPrefTipoUsuaOriginal.trimmed().toInt(&b);
        // The argument is true when the company is not the user's original one; codes that differ
        // only in form, such as "01" and "1", count as the same.
        ColorearPaneles(!(code == s.gStPrefTipoUsuaOriginal.trimmed() || (a && b && x == y)));
    } else {
        // Company 0 leaves gStPrefTipoUsua and the panel colours as the last company set them.
        Application().Tag = 0;
        // The state is taken only on the first switch to company 0. Taken again, it would find
        // Insert already hidden, turn 1 into 2 and lose the fact that it has to come back.
        if (QNvgdrFrm->Tag == 0) {
            // 1: Insert was visible and is hidden for company 0; 2: it was hidden already.
            QNvgdrFrm->Tag = QNvgdrFrm->ButtonVisible(nbInsert) ? 1 : 2;
            QNvgdrFrm->SetButtonVisible(nbInsert, false);
        }
        if (!s.gBoFiltroCampo)
            DBQbe1->Qquery(DBQbe1->Tag != 0 ? QStringLiteral(" AND 1=0") : QStringLiteral(" WHERE 1=0"));
    }
    // Both branches have set the Tag by now, so the server gets the new company, 0 included.
    CallByName(*Servidor(), QStringLiteral("AsignaEmpresa"),
               VarArrayOf({Variant(qint64(Application().Tag))}));
    // Must follow the queries above, so the base text is the one the switch left in the dataset.
    if (auto* cds = qobject_cast<TClientDataSet*>(MasterDataSet()))
        gStSqlBaseFiltro = cds->CommandText();
    RecargarVariablesBrenf();
    CargarIdioma();
}

void TfrmFormaMaestro::RecargarVariablesBrenf() {
    TSesion& s = Sesion();
    // CdsTemporal is shared with the language and graph menu loads, so its filter and command are
    // cleared before use and again on every way out.
    auto limpiar = [this] {
        CdsTemporal->Close();
        CdsTemporal->SetFiltered(false);
        CdsTemporal->SetFilter(QString());
        CdsTemporal->SetCommandText(QString());
    };
    s.gSlVariablesBrenf.clear();
    limpiar();
    CdsTemporal->SetCommandText(QStringLiteral(" SELECT COD_VARI FROM GN_DBRENF \r\n"
                                               " WHERE UPPER(LTRIM(RTRIM(COD_PROG))) = :P_COD_PROG "));
    // Trimmed and put in upper case like the column in the query, so neither blanks nor letter
    // case keep the program from being found.
    CdsTemporal->ParamByName(QStringLiteral("P_COD_PROG"))->SetAsString(AnsiUpperCase(Trim(s.gStNombProg)));
    try {
        CdsTemporal->Open();
        for (CdsTemporal->First(); !CdsTemporal->Eof(); CdsTemporal->Next())
            s.gSlVariablesBrenf << AnsiUpperCase(
                Trim(CdsTemporal->FieldByName(QStringLiteral("COD_VARI"))->AsString()));
    } catch (...) {
        limpiar();
        throw;
    }
    limpiar();
    // The menu entry is enabled only when the program has variables; a form without the component
    // list or the entry simply skips this.
    if (TQListComponents* list = ListComponents())
        if (auto* item = qobject_cast<TMenuItem*>(list->ItemByName(QStringLiteral("MnuIGnBrenf"))))
            item->SetEnabled(!s.gSlVariablesBrenf.isEmpty());
}

// Uses CdsTemporal too, so it runs after RecargarVariablesBrenf has released it. A failure halfway
// ends the translation quietly and does not undo the company switch.
void TfrmFormaMaestro::CargarIdioma() {
    try {
        InicLanguage(CdsTemporal, qint16(Application().Tag), Sesion().gStNombProg);
        Traducir(this);
        for (QObject* module : ModulosDatos())
            Traducir(module);
    } catch (const Exception&) {
        // Without a dictionary the texts stay in Spanish.
    }
}

// ---------------------------------------------------------------------------------------------
// Close and destroy

void TfrmFormaMaestro::FormClose(QObject*, TCloseAction&) {
    if (gBoColoresCambiados) {
        if (Dialogs().MessageBox(
                QStringLiteral("Desea Guardar La Nueva Configuración de Colores de La Grilla"),
                Application().Title(), MB_YESNO | MB_ICONQUESTION) == IDYES)
            GuardarColoresGrilla();
        // Cleared whatever the answer, so a second close does not ask again.
        gBoColoresCambiados = false;
    }
    // Only a session the server opened has an exit to record; a closed connection is not
    // opened just for it.
    if (FSesionAbierta && DCOMCnction->Connected()) {
        // A server that fails to record the exit must not keep the form from closing, so the
        // failure is dropped.
        try {
            CallByName(*Servidor(), QStringLiteral("ActualizarSalidas"), Sesion().gStNombProg);
        } catch (const std::exception&) {
        }
    }
}

void TfrmFormaMaestro::GuardarColoresGrilla() {
    TIniFile ini(ArchivoTextosGrilla());
    const QString seccion = QStringLiteral("GRILLA");
    ini.WriteString(seccion, QStringLiteral("ColorFilaA"), DBGFrm->ColorFilaA().name());
    ini.WriteString(seccion, QStringLiteral("ColorFilaB"), DBGFrm->ColorFilaB().name());
    ini.WriteString(seccion, QStringLiteral("ColorFoco"), DBGFrm->ColorFoco().name());
}

void TfrmFormaMaestro::FormDestroy(QObject*) {
    Lista.reset();
    ListaBeforePost.reset();
    Sesion().gSlVariablesBrenf.clear();
    gDatasetsToExport.reset();
    // The component list is shared, so only the form that created it releases it; the form's own
    // list is released in any case.
    if (FCreoListComponents)
        gListComponents.reset();
    FListComponentsPropia.reset();
}

// ---------------------------------------------------------------------------------------------
// Uncaught exceptions

void TfrmFormaMaestro::AppException(const Exception* E) {
    // The destructor puts the cursor back on every way out, including the two that raise and the
    // early return.
    struct CursorDefault {
        ~CursorDefault() { SetScreenCursor(Qt::ArrowCursor); }
    } cursor;
    if (!gHZelError) {
        gHZelError = LoadLibrary(QStringLiteral("ZelError.dll"));
        if (!gHZelError)
            throw Exception(
                QStringLiteral("No se ha sido posible cargar la librería de Errores: ZelError.dll."));
    }
    using TPGnMostrarError = void (*)(quintptr, const char16_t*, char, int, const char16_t*);
    const auto mostrar = GetProcAddress<TPGnMostrarError>(gHZelError, "PGnMostrarError");
    if (!mostrar)
        return;
    // One letter tells the library the kind of error; 'G' stays when there is no exception to
    // classify.
    char tipo = 'G';
    if (E) {
        // The order of the tests matters where one class descends from another: in Delphi's
        // hierarchy EOutOfResources is an EOutOfMemory, and the next test would raise it again
        // instead of showing it.
        if (dynamic_cast<const EOutOfResources*>(E))
            tipo = 'R';
        else if (dynamic_cast<const EOutOfMemory*>(E))
            throw EOutOfMemory(E->Message());
        else if (dynamic_cast<const EDatabaseError*>(E))
            tipo = 'D';
        else if (dynamic_cast<const EConvertError*>(E))
            tipo = 'C';
        else
            tipo = 'X';
    }
    // Both texts are held in locals because the pointers passed below point into their buffers,
    // which must live until the library returns.
    const QString titulo = NotasTervix->TituloForma;
    const QString texto = E ? E->Message() : QString();
    mostrar(quintptr(winId()), reinterpret_cast<const char16_t*>(titulo.utf16()), tipo, 0,
            reinterpret_cast<const char16_t*>(texto.utf16()));
}
