// The notification of a new assignment: the company's template of GN_INFNO filled with the
// record's values and handed to the server, which sends it (EnviarCorreo).

#include "module/DNmEncar.h"

#include "framework/data/USClientDataSet.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/DialogService.h"
#include "remote/RemoteConnection.h"

#include <utility>

namespace {

// Turns a mail template into the text for one assignment and passes it to the application server.
// A fixed table ties each placeholder to a field of the record and to a kind of value, which
// decides how the field is written out. NotificarEncargo reads the template,
// ArmarTextoNotificacion walks the table over it, and Valor gives the text that takes a
// placeholder's place. The values come from the current record of QryNmEncar, so that dataset must
// stand on the assignment being announced. Without a template row nothing is sent and nothing is
// reported.
enum class TValor { Texto, Importe, Fecha, SiNo, TipoEncargo, TipoActualizacion, Estado };

// The two names point at string literals of the table below, so they live as long as the program
// and nobody frees them.
struct TMarcador {
    const char* nombre;
    const char* campo;
    // Rows that give just two values fall back on this default and show the field's text as it is;
    // codes, dates and amounts must name their kind.
    TValor valor = TValor::Texto;
};

// The placeholders in the order in which they are replaced.
const TMarcador kMarcadores[] = {
    {"<<tipenca>>", "TIP_ENCA", TValor::TipoEncargo},
    {"<<codcarg>>", "COD_CARG"},
    {"<<nomcarg>>", "DtfNmbCargo"},
    {"<<nrocont>>", "NRO_CONT"},
    {"<<suebasi>>", "SUE_BASI", TValor::Importe},
    {"<<confij1>>", "CON_FIJ1", TValor::Importe},
    {"<<confij2>>", "CON_FIJ2", TValor::Importe},
    {"<<confij3>>", "CON_FIJ3", TValor::Importe},
    {"<<confij4>>", "CON_FIJ4", TValor::Importe},
    {"<<confij5>>", "CON_FIJ5", TValor::Importe},
    {"<<confij6>>", "CON_FIJ6", TValor::Importe},
    {"<<confij7>>", "CON_FIJ7", TValor::Importe},
    {"<<confij8>>", "CON_FIJ8", TValor::Importe},
    {"<<codempl>>", "COD_EMPL"},
    {"<<nomempl>>", "DtfNmbEmpleado"},
    {"<<apeempl>>", "DtfApeEmpleado"},
    {"<<porenca>>", "POR_ENCA"},
    {"<<idplant>>", "RMT_PLAN"},
    {"<<codemre>>", "COD_EMRE"},
    {"<<nroconr>>", "NRO_CONR"},
    {"<<nomempr>>", "DtfNmbEmpleadoR"},
    {"<<apeempr>>", "DtfApeEmpleadoR"},
    {"<<codcarr>>", "COD_CARR"},
    {"<<nomcarr>>", "DtfNmbCargoR"},
    {"<<suebasr>>", "SUE_BASR", TValor::Importe},
    {"<<confi1r>>", "CON_FI1R", TValor::Importe},
    {"<<confi2r>>", "CON_FI2R", TValor::Importe},
    {"<<confi3r>>", "CON_FI3R", TValor::Importe},
    {"<<confi4r>>", "CON_FI4R", TValor::Importe},
    {"<<confi5r>>", "CON_FI5R", TValor::Importe},
    {"<<confi6r>>", "CON_FI6R", TValor::Importe},
    {"<<confi7r>>", "CON_FI7R", TValor::Importe},
    {"<<confi8r>>", "CON_FI8R", TValor::Importe},
    {"<<rmtplar>>", "RMT_PLAR"},
    {"<<fecinic>>", "FEC_NOMI", TValor::Fecha},
    {"<<fecpago>>", "FEC_NOMF", TValor::Fecha},
    {"<<tipactu>>", "TIP_ACTU", TValor::TipoActualizacion},
    {"<<indesta>>", "IND_ESTA", TValor::Estado},
    {"<<codreso>>", "RMT_PLAR"},
    {"<<fecrsen>>", "FEC_NOMI", TValor::Fecha},
    {"<<fecienc>>", "FEC_INIC", TValor::Fecha},
    {"<<fecfenc>>", "FEC_FINA", TValor::Fecha},
    {"<<indplan>>", "IND_PLAN", TValor::SiNo},
    {"<<codecpa>>", "COD_ECPA"},
    {"<<codecpn>>", "COD_ECPN"},
    {"<<codecra>>", "COD_ECRA"},
    {"<<codecrn>>", "DtfNmbEscarRN"},
    {"<<codepra>>", "COD_EPRA"},
    {"<<codeprn>>", "DtfNmbEscarRPN"},
    {"<<indinic>>", "IND_INIC", TValor::SiNo},
    {"<<indfina>>", "IND_FINA", TValor::SiNo},
    {"<<fecpose>>", "FEC_POSE", TValor::Fecha},
    {"<<respose>>", "RES_POSE"},
    {"<<fecini4>>", "FEC_INI4", TValor::Fecha},
    {"<<fecfin4>>", "FEC_FIN4", TValor::Fecha},
    {"<<fecini5>>", "FEC_INI5", TValor::Fecha},
    {"<<fecfin5>>", "FEC_FIN5", TValor::Fecha},
    {"<<fecini6>>", "FEC_INI6", TValor::Fecha},
    {"<<fecfin6>>", "FEC_FIN6", TValor::Fecha},
    {"<<fecini7>>", "FEC_INI7", TValor::Fecha},
    {"<<fecfin7>>", "FEC_FIN7", TValor::Fecha},
    {"<<fecini8>>", "FEC_INI8", TValor::Fecha},
    {"<<fecfin8>>", "FEC_FIN8", TValor::Fecha},
    {"<<encatra>>", "ENC_ATRA"},
    {"<<encunic>>", "ENC_UNIC"},
    {"<<resnomf>>", "RES_NOMF"},
    {"<<fecnomf>>", "FEC_NOMF", TValor::Fecha},
    {"<<resposf>>", "RES_POSF"},
    {"<<fecposf>>", "FEC_POSF", TValor::Fecha},
    {"<<ocupado>>", "OCU_PADO"},
    {"<<numofic>>", "NUM_OFIC"},
    {"<<fecofic>>", "FEC_OFIC", TValor::Fecha},
    {"<<tomuber>>", "TOM_UBER"},
    {"<<codmovi>>", "COD_MOVI"},
    {"<<resmovi>>", "RES_MOVI"},
    {"<<fecrmov>>", "FEC_RMOV", TValor::Fecha},
    {"<<codmovf>>", "COD_MOVF"},
    {"<<resmovf>>", "RES_NOMF"},
    {"<<fecrmof>>", "FEC_RMOF", TValor::Fecha},
    {"<<novemre>>", "NOV_EMRE"},
    {"<<seccade>>", "SEC_CADE"},
    {"<<codparv>>", "COD_PARV"},
    {"<<obsrevo>>", "OBS_REVO"},
    {"<<fecnomi>>", "FEC_NOMI", TValor::Fecha},
    {"<<codescr>>", "DTfNMbEscarR"},
    {"<<TipDocu>>", "DtfTipDocu"},
};

// Walks the pairs in order and takes the first whose code equals the text exactly, case included.
// A code that is not listed gives an empty text, so its placeholder disappears from the mail
// instead of showing the raw code.
QString Nombre(const QString& codigo, std::initializer_list<std::pair<const char*, const char*>> nombres) {
    for (const auto& [c, n] : nombres)
        if (codigo == QLatin1String(c))
            return QString::fromUtf8(n);
    return {};
}

// A field the dataset does not have gives an empty text instead of an error, so one missing column
// does not stop the notification.
QString Valor(TDataSet* ds, const TMarcador& m) {
    const TField* f = ds->FindField(QString::fromLatin1(m.campo));
    if (!f)
        return {};
    // Fixed texts come padded with blanks; the field's text is the value without them.
    QString texto = f->AsString();
    // Cuts blanks at the end and leaves those at the start. The code lists below depend on it: "A
    // " becomes "A" and is then found as "Activo", while the padded text would match nothing.
    while (!texto.isEmpty() && texto.back() == u' ')
        texto.chop(1);
    switch (m.valor) {
    case TValor::Texto:
        return texto;
    // A null amount is written as zero, unlike a null date, which is left empty.
    case TValor::Importe:
        return FormatFloat(QStringLiteral("##,##0,00"), f->IsNull() ? 0.0 : f->AsFloat());
    case TValor::Fecha:
        // An empty date gives an empty text (not the date system's day 0).
        return f->IsNull() ? QString() : DateToStr(f->AsDateTime());
    case TValor::SiNo:
        return Nombre(texto, {{"S", "SI"}, {"N", "NO"}});
    case TValor::TipoEncargo:
        return Nombre(texto, {{"D", "Diferencias de Cargos"},
                              {"F", "Funciones/Comisión"},
                              {"L", "Control de Tiempos"},
                              {"T", "Total"},
                              {"C", "Comisión Cambio Sueldo"},
                              {"P", "Porcentaje Cargo"},
                              {"O", "Otros"},
                              {"S", "Sin Separación de Funciones"},
                              {"A", "Asignación de Funciones"}});
    case TValor::TipoActualizacion:
        return Nombre(texto, {{"C", "Contrato"}, {"N", "Novedades"}});
    case TValor::Estado:
        return Nombre(texto, {{"A", "Activo"}, {"I", "Inactivo"}, {"R", "Revocado"}});
    }
    // Not reached for the kinds listed in the enum, since each case returns; it gives the function
    // a result on the path after the switch.
    return texto;
}

} // namespace

// Works on a copy that grows as the table is walked. A value already inserted is searched again
// for the later placeholders, so the order of the table can matter.
QString TDtmNmEncar::ArmarTextoNotificacion(const QString& pStTexto) {
    QString texto = pStTexto;
    for (const TMarcador& m : kMarcadores) {
        const QString marcador = QString::fromLatin1(m.nombre);
        // Upper and lower case count as the same, so <<TipDocu>> and <<tipdocu>> are one
        // placeholder. The test before the replacement spares reading and formatting fields the
        // template does not use.
        if (texto.contains(marcador, Qt::CaseInsensitive))
            texto.replace(marcador, Valor(QryNmEncar, m), Qt::CaseInsensitive);
    }
    return texto;
}

void TDtmNmEncar::NotificarEncargo(const QString& pStTipMail) {
    // The values are positional: company, program name and mail type, in the order of the query's
    // parameters.
    ReConsultarDs(QryGnInfno, {Empresa(), Vista().FStNombProg(), pStTipMail}, true);
    if (QryGnInfno->IsEmpty())
        return;
    const QString texto =
        ArmarTextoNotificacion(QryGnInfno->FieldByName(QStringLiteral("CUE_RPOM"))->AsString());
    // Checked before the pointer is dereferenced in the call below. It comes after the template
    // lookup, so a company without a template needs no connection here.
    if (!FRemoteServer)
        throw EDatabaseError(
            QStringLiteral("%1: no hay conexión con el servidor de aplicaciones").arg(objectName()));
    Variant salida;
    QString error;
    const Variant resultado = CallByName(
        *FRemoteServer, QStringLiteral("EnviarCorreo"),
        Variant(VariantList{texto, QryNmEncar->FieldByName(QStringLiteral("COD_EMPL"))->Value(),
                            QryNmEncar->FieldByName(QStringLiteral("NRO_CONT"))->AsString().trimmed(),
                            pStTipMail}),
        salida, error);
    // Just a result of 0 counts as sent; a missing result is a failure too. The failure is shown
    // and not thrown, so the caller carries on after the user closes the message.
    if (resultado.IsEmptyOrNull() || resultado.AsInteger() != 0)
        Dialogs().MessageBox(error.isEmpty() ? QStringLiteral("El servidor no confirmó el envío del correo.")
                                             : error,
                             Vista().TituloForma(), MB_OK | MB_ICONERROR);
}
