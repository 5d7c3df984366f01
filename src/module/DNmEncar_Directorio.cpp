// The company's configuration flags, the tree of fixed structure, and the directory-service
// update of the employee whose assignment was deleted (position, extension and cost centre of
// the entry found by the employee's e-mail).

#include "module/DNmEncar.h"
#include "module/DNmEncar_Apoyo.h"

#include "framework/data/USClientDataSet.h"
#include "framework/forms/UGnLibre.h"
#include "framework/tree/DGnArbol.h"
#include "platform/core/Exceptions.h"
#include "platform/core/IniFiles.h"
#include "platform/core/LdapDirectory.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogService.h"

#include <QFile>
#include <QFileInfo>

using NmEncarApoyo::Consultar;

namespace {

// Reads company flags, finds the fixed-structure tree among those already loaded, and writes an
// employee's position, extension and cost centre to the directory service. The directory update
// works in two steps: DatosDirectorio copies the keys out of a dataset row, and
// ActualizarDirectorioActivo later uses only that copy. The second step reads the settings,
// queries the employee's data through the shared CdsTempo, then binds and modifies one entry
// through TDirectorioActivo. Its queries and directory calls report failures in a dialog instead
// of passing them to the caller.
const QString kSeccion = QStringLiteral("ACTIVEDIRECTORY");

// A column absent from the dataset gives an empty string instead of an error, so callers can't
// tell it from a blank value.
QString Texto(TDataSet* ds, const char* campo) {
    const TField* f = ds->FindField(QString::fromLatin1(campo));
    return f ? f->AsString().trimmed() : QString();
}

// "'a''b'": the text in single quotes, quotes inside doubled.
QString Comillas(const QString& s) {
    // The copy is needed because replace() edits in place and s is const. For example, O'Neil
    // becomes 'O''Neil'.
    return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Flags and the active tree

QString TDtmNmEncar::VerBrenFlags(const QString& pStCodVari) {
    // The default "N" stands only when no row matches. A row whose value is blank returns an empty
    // string, so callers should not expect just "S" or "N".
    SClientDataSet* q = QryGnBrenf;
    QString valor = QStringLiteral("N");
    try {
        // The query is shared and may still be open from an earlier call, so it is closed before
        // its parameters change.
        q->Close();
        q->ParamByName(QStringLiteral("PCODVARI"))->SetAsString(pStCodVari);
        q->ParamByName(QStringLiteral("PCODPAIS"))->SetAsSmallInt(Vista().PaisEmpresa());
        q->ParamByName(QStringLiteral("PCODEMPR"))->SetAsSmallInt(Empresa());
        q->Open();
        if (!q->IsEmpty())
            valor = q->FieldByName(QStringLiteral("VAL_VARI"))->AsString().trimmed();
        q->Close();
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        // Closed here too, so that a failure doesn't leave the shared query open. The new
        // exception adds the variable's code to the message; an EAbort passes through unwrapped.
        q->Close();
        throw Exception(QStringLiteral("Error leyendo BRENFLAG '%1': %2").arg(pStCodVari, e.Message()));
    }
    return valor;
}

// Returns the COD_ARBO of the first tree whose CAP_FIJA is "S", or 0 when the tree module is
// missing, its dataset is closed or no tree qualifies. It opens nothing itself, so the result
// depends on what is already loaded.
Variant TDtmNmEncar::BuscarArbolActivo() {
    // The trees of the tree data module, as its last AbrirArbol left them for the company.
    TDataSet* arboles = DtmGnArbol ? DtmGnArbol->QryGnArbol : nullptr;
    if (!arboles || !arboles->Active())
        return 0;
    // The loop moves the cursor of a dataset owned by another module, so its position is saved
    // here and restored before returning.
    TBookmark marca = arboles->GetBookmark();
    Variant codigo = 0;
    for (arboles->First(); !arboles->Eof(); arboles->Next())
        if (Texto(arboles, "CAP_FIJA") == QLatin1String("S")) {
            codigo = arboles->FieldByName(QStringLiteral("COD_ARBO"))->Value();
            break;
        }
    if (arboles->BookmarkValid(marca))
        arboles->GotoBookmark(marca);
    return codigo;
}

// ---------------------------------------------------------------------------------------------
// Directory service

TDtmNmEncar::TAjustesDirectorio TDtmNmEncar::LeerAjustesDirectorio(const QString& pStArchivo) {
    // Starts from the defaults of the struct, which are returned untouched when the path is empty
    // or the file doesn't exist.
    TAjustesDirectorio a;
    if (pStArchivo.isEmpty() || !QFileInfo::exists(pStArchivo))
        return a;
    const TIniFile ini(pStArchivo);
    // A missing ACTIVO key counts as "S", so the integration is on unless the file says otherwise.
    // Case and outer spaces don't matter: " s " enables it, while "1" or "SI" turns it off.
    a.Activo = ini.ReadString(kSeccion, QStringLiteral("ACTIVO"), QStringLiteral("S")).trimmed().toUpper() ==
               QLatin1String("S");
    // The struct's own value serves as the fallback, so a file without EMPRESA keeps the default
    // company; TIEMPO is handled the same way.
    a.Empresa = qint16(ini.ReadInteger(kSeccion, QStringLiteral("EMPRESA"), a.Empresa));
    a.Dominio = ini.ReadString(kSeccion, QStringLiteral("DOMINIO"), {}).trimmed();
    a.Usuario = ini.ReadString(kSeccion, QStringLiteral("USUARIO"), {}).trimmed();
    a.ArchivoContrasena = ini.ReadString(kSeccion, QStringLiteral("ARCHIVOCONTRASENA"), {}).trimmed();
    a.Base = ini.ReadString(kSeccion, QStringLiteral("BASE"), {}).trimmed();
    a.Certificados = ini.ReadString(kSeccion, QStringLiteral("CERTIFICADOS"), {}).trimmed();
    a.Segundos = ini.ReadInteger(kSeccion, QStringLiteral("TIEMPO"), a.Segundos);
    return a;
}

// Reads the password from a separate file, so the settings hold only its path. Each failed check
// throws with its own message, and nothing is read until the permissions have been accepted.
QString TDtmNmEncar::TAjustesDirectorio::LeerContrasena() const {
    if (ArchivoContrasena.isEmpty())
        throw Exception(
            QStringLiteral("No se indicó el archivo de la contraseña del directorio (ARCHIVOCONTRASENA)"));
    QFile f(ArchivoContrasena);
    // Any single group or other bit is enough to refuse the file: mode 0600 passes, 0640 does not.
    const QFileDevice::Permissions otros = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                           QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                           QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (!f.exists())
        throw Exception(QStringLiteral("No existe el archivo de la contraseña del directorio \"%1\"")
                            .arg(ArchivoContrasena));
    if (f.permissions() & otros)
        throw Exception(
            QStringLiteral("El archivo de la contraseña del directorio \"%1\" puede ser leído por otros "
                           "usuarios; debe ser legible sólo por su dueño")
                .arg(ArchivoContrasena));
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("No se pudo leer el archivo de la contraseña del directorio \"%1\"")
                            .arg(ArchivoContrasena));
    QByteArray bytes = f.readAll();
    // Only the first line counts, and carriage returns are dropped: "abc\r\nxyz" gives "abc".
    // Spaces are kept, unlike in the other settings, since they may belong to the password.
    const QString clave = QString::fromUtf8(bytes).section(QLatin1Char('\n'), 0, 0).remove(QLatin1Char('\r'));
    // Overwrites the raw file contents in memory once the text has been extracted.
    bytes.fill('\0');
    return clave;
}

TDtmNmEncar::TDirectorioActivo::TDirectorioActivo(const TAjustesDirectorio& pAjustes) : FAjustes(pAjustes) {}

// Defined here, where TLdapDirectory is a complete type, because destroying the owned pointer
// requires it.
TDtmNmEncar::TDirectorioActivo::~TDirectorioActivo() = default;

void TDtmNmEncar::TDirectorioActivo::CrearEntradaDirectorio(const QString& pDominio, const QString& pUsuario,
                                                            const QString& pContrasena) {
    // A repeated call replaces the previous session object and destroys it.
    FLdap = std::make_unique<TLdapDirectory>(
        TLdapDirectory::TOptions{pDominio, FAjustes.Certificados, FAjustes.Segundos});
    FLdap->Bind(pUsuario, pContrasena);
}

// Returns an empty string on success, or a text for the user when the address doesn't identify
// exactly one entry. CrearEntradaDirectorio must have been called first, otherwise it throws.
QString TDtmNmEncar::TDirectorioActivo::ModificarActiveDirectory(
    const QString& pCorreo, const QString& /*pCorreo2*/, const QString& pCargo, const QString& pTelefono,
    const QString& pCentro, const QString& /*pCargo2*/, const QString& /*pCentro2*/) {
    if (!FLdap)
        throw Exception(QStringLiteral("No hay sesión abierta con el directorio"));
    const QStringList entradas = FLdap->FindEntries(FAjustes.Base, QStringLiteral("mail"), pCorreo);
    if (entradas.isEmpty())
        return QStringLiteral("No existe en el directorio una entrada con el correo %1.")
            .arg(Comillas(pCorreo));
    // With several matches there is no way to tell which entry is the employee's, so none is
    // touched.
    if (entradas.size() > 1)
        return QStringLiteral("Hay %1 entradas del directorio con el correo %2; no se modificó ninguna.")
            .arg(entradas.size())
            .arg(Comillas(pCorreo));
    FLdap->Replace(entradas.first(), {{QStringLiteral("title"), pCargo},
                                      {QStringLiteral("telephoneNumber"), pTelefono},
                                      {QStringLiteral("department"), pCentro}});
    return {};
}

// Takes values rather than keeping the dataset, so the result remains usable after the row is
// deleted or the cursor moves. Valido marks it as filled; ActualizarDirectorioActivo ignores data
// without that mark.
TDtmNmEncar::TDatosDirectorio TDtmNmEncar::DatosDirectorio(TDataSet* DataSet) {
    TDatosDirectorio d;
    d.Valido = true;
    d.Empresa = qint16(DataSet->FieldByName(QStringLiteral("COD_EMPR"))->AsInteger());
    d.CodEmpl = DataSet->FieldByName(QStringLiteral("COD_EMPL"))->Value();
    d.NroCont = Texto(DataSet, "NRO_CONT");
    d.CodCarr = Texto(DataSet, "COD_CARR");
    return d;
}

void TDtmNmEncar::ActualizarDirectorioActivo(const TDatosDirectorio& pDatos) {
    if (!pDatos.Valido)
        return;
    // Without the DtmGnLibre module the path is empty, which yields the default settings.
    const TAjustesDirectorio ajustes =
        LeerAjustesDirectorio(DtmGnLibre ? DtmGnLibre->ArchivoTextos() : QString());
    // Only the configured company, with the integration switched on and a directory to talk to.
    if (pDatos.Empresa != ajustes.Empresa || !ajustes.Activo || ajustes.Dominio.isEmpty())
        return;
    try {
        // The inner joins give no row if the contract or its cost centre is missing. The address
        // then stays empty and the update ends quietly below.
        Consultar(CdsTempo,
                  {QStringLiteral(
                      "SELECT E.BOX_MAIL, E.TEL_TRAB, O.COD_CCOS, C.NOM_CCOS\n"
                      "FROM BI_EMPLE E\n"
                      "JOIN NM_CONTR O ON O.COD_EMPR = E.COD_EMPR AND O.COD_EMPL = E.COD_EMPL\n"
                      "JOIN GN_CCOST C ON C.COD_EMPR = O.COD_EMPR AND C.COD_CCOS = O.COD_CCOS\n"
                      "WHERE E.COD_EMPR = :CODEMPR AND E.COD_EMPL = :CODEMPL AND O.NRO_CONT = :NROCONT")},
                  {{QStringLiteral("CODEMPR"), pDatos.Empresa},
                   {QStringLiteral("CODEMPL"), pDatos.CodEmpl},
                   {QStringLiteral("NROCONT"), pDatos.NroCont}});
        // The three values are copied out before closing, because the next query reuses CdsTempo.
        const QString correo = CdsTempo->IsEmpty() ? QString() : Texto(CdsTempo, "BOX_MAIL");
        const QString telefono = CdsTempo->IsEmpty() ? QString() : Texto(CdsTempo, "TEL_TRAB");
        const QString centro = CdsTempo->IsEmpty() ? QString() : Texto(CdsTempo, "NOM_CCOS");
        CdsTempo->Close();
        // Without an address there is no entry to look for, so it leaves before reading the
        // password or connecting.
        if (correo.isEmpty())
            return;
        Consultar(CdsTempo,
                  {QStringLiteral(
                      "SELECT NOM_CARG FROM BI_CARGO WHERE COD_EMPR = :CODEMPR AND COD_CARG = :CODCARG")},
                  {{QStringLiteral("CODEMPR"), pDatos.Empresa}, {QStringLiteral("CODCARG"), pDatos.CodCarr}});
        // A position code with no match gives an empty title, and the update still goes ahead.
        const QString cargo = CdsTempo->IsEmpty() ? QString() : Texto(CdsTempo, "NOM_CARG");
        CdsTempo->Close();

        TDirectorioActivo directorio(ajustes);
        directorio.CrearEntradaDirectorio(ajustes.Dominio, ajustes.Usuario, ajustes.LeerContrasena());
        // The extension is sent with a prefix, so "1234" becomes "Ext. 1234".
        const QString respuesta =
            directorio
                .ModificarActiveDirectory(correo, correo, cargo, QStringLiteral("Ext. ") + telefono, centro,
                                          cargo, centro)
                .trimmed();
        // Only the cases with no entry or several entries produce text here; a successful change
        // shows nothing.
        if (!respuesta.isEmpty())
            Dialogs().MessageBox(QStringLiteral("Active Directory: ") + Comillas(ajustes.Dominio) +
                                     QStringLiteral("\r\n\r\n") + respuesta,
                                 QStringLiteral("Active Directory"), MB_OK | MB_ICONINFORMATION);
    } catch (const EAbort&) {
        // An abort ends the update silently and goes no further, unlike in VerBrenFlags, where it
        // is rethrown.
        CdsTempo->Close();
    } catch (const Exception& e) {
        // Covers the queries, the password file and the directory session alike. The error is
        // shown and not rethrown, so the caller carries on as if the update had finished.
        CdsTempo->Close();
        Dialogs().MessageDlg(QStringLiteral("Error al actualizar Directorio Activo: \r\n") + e.Message(),
                             TMsgDlgType::mtError, mbOK);
    }
}
