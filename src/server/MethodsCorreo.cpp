// EnviarCorreo: the notification of a program's event, sent by the server. The client composes
// the text; the server reads the template's subject and recipient flags (GN_INFNO), the
// recipients (the employee's mailbox, the template's fixed addresses of GN_CORNO), the company's
// SMTP settings (GN_EMPRE) and sends from the server's own account:
//   ZEL_MAIL_FROM           sender address (required: without it nothing is sent)
//   ZEL_MAIL_FROM_NAME      sender display name
//   ZEL_MAIL_USER           login name (default: the sender address)
//   ZEL_MAIL_PASSWORD_FILE  file whose first line is the password (readable by its owner only);
//                           without it the server does not authenticate
//   ZEL_SMTP_CAFILE         authorities to trust for the SMTP server's certificate
// The password is never logged nor returned.

#include "server/AppSession.h"
#include "server/ServerContext.h"
#include "server/ServerRegistry.h"
#include "server/db/DbUtil.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SmtpMail.h"

#include <QFile>

namespace {

TCallResult Answer(int result, const QString& error = {}) {
    TCallResult r;
    r.result = result;
    r.error = error;
    return r;
}

QString Text(const Variant& v) {
    return v.IsNull() ? QString() : v.AsString().trimmed();
}

QString ServerPassword(const QString& path) {
    QFile f(path);
    const QFileDevice::Permissions others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    if (!f.exists())
        throw Exception(
            QStringLiteral("No existe el archivo de la contraseña de la cuenta de correo del servidor."));
    if (f.permissions() & others)
        throw Exception(
            QStringLiteral("El archivo de la contraseña de la cuenta de correo del servidor puede ser "
                           "leído por otros usuarios."));
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral(
            "No se pudo leer el archivo de la contraseña de la cuenta de correo del servidor."));
    return QString::fromUtf8(f.readLine()).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
}

// in: [text, COD_EMPL, NRO_CONT, TIP_MAIL]; 0 when sent, otherwise 1 and the reason.
TCallResult EnviarCorreo(TAppSession& s, const VariantList& raw) {
    const VariantList in = UnwrapIn(raw);
    const QString texto = in.size() > 0 ? (in[0].IsNull() ? QString() : in[0].AsString()) : QString();
    const Variant empleado = in.size() > 1 ? in[1] : Variant::Null();
    const QString tipo = in.size() > 3 ? Text(in[3]) : QString();
    const int empresa = s.Company();
    const QString programa = s.User().program;
    IDbConnection& db = s.ServerDb();

    const Db::TRows plantilla = Db::Query(
        db,
        QStringLiteral("SELECT ASU_NTOM, COR_EMPL, COR_JEIN, COR_JEES FROM GN_INFNO WHERE COD_EMPR = :E AND "
                       "UPPER(COD_PROG) = UPPER(:P) AND TIP_MAIL = :T"),
        {{QStringLiteral("E"), empresa}, {QStringLiteral("P"), programa}, {QStringLiteral("T"), tipo}});
    if (plantilla.empty())
        return Answer(
            1, QStringLiteral("No existe la plantilla de correo '%1' del programa '%2' en la empresa %3.")
                   .arg(tipo, programa)
                   .arg(empresa));
    const QString asunto = Text(plantilla[0][0]);

    QStringList destinos;
    if (Text(plantilla[0][1]) == QLatin1String("S") && !empleado.IsNull()) {
        const QString correo = Text(Db::Scalar(
            db, QStringLiteral("SELECT BOX_MAIL FROM BI_EMPLE WHERE COD_EMPR = :E AND COD_EMPL = :C"),
            {{QStringLiteral("E"), empresa}, {QStringLiteral("C"), empleado}}));
        destinos << TSmtpMail::SplitAddresses(correo);
    }
    for (const auto& row : Db::Query(
             db,
             QStringLiteral(
                 "SELECT DIR_CORR FROM GN_CORNO WHERE COD_EMPR = :E AND UPPER(COD_PROG) = UPPER(:P) "
                 "AND TIP_MAIL = :T ORDER BY RMT_CORN"),
             {{QStringLiteral("E"), empresa}, {QStringLiteral("P"), programa}, {QStringLiteral("T"), tipo}}))
        destinos << TSmtpMail::SplitAddresses(Text(row[0]));
    destinos.removeDuplicates();
    if (destinos.isEmpty())
        return Answer(
            1, QStringLiteral("La notificación no tiene destinatarios: el empleado no tiene correo y la "
                              "plantilla no tiene direcciones."));

    const Db::TRows smtp = Db::Query(
        db, QStringLiteral("SELECT SER_CORR, PUE_RTOC, USA_ETLS, USA_GMAI FROM GN_EMPRE WHERE COD_EMPR = :E"),
        {{QStringLiteral("E"), empresa}});
    if (smtp.empty() || Text(smtp[0][0]).isEmpty())
        return Answer(1, QStringLiteral("No se encontró el Servidor de Correos, Verificar Maestro Empresas"));

    const QString remitente = qEnvironmentVariable("ZEL_MAIL_FROM").trimmed();
    if (remitente.isEmpty())
        return Answer(1, QStringLiteral("La notificación no se envió: el servidor de aplicación no tiene "
                                        "cuenta de correo configurada (ZEL_MAIL_FROM)."));

    try {
        TSmtpServer servidor;
        servidor.host = Text(smtp[0][0]);
        servidor.port = smtp[0][1].IsNull() ? 0 : int(smtp[0][1].AsInteger());
        const QString claveArchivo = qEnvironmentVariable("ZEL_MAIL_PASSWORD_FILE");
        servidor.authenticate = !claveArchivo.isEmpty() && !(Text(smtp[0][2]) == QLatin1String("S") &&
                                                             Text(smtp[0][3]) == QLatin1String("S"));
        if (servidor.authenticate) {
            const QString usuario = qEnvironmentVariable("ZEL_MAIL_USER").trimmed();
            servidor.user = usuario.isEmpty() ? remitente : usuario;
            servidor.password = ServerPassword(claveArchivo);
        }
        TSmtpMessage mensaje;
        mensaje.fromAddress = remitente;
        mensaje.fromName = qEnvironmentVariable("ZEL_MAIL_FROM_NAME").trimmed();
        mensaje.to = destinos;
        mensaje.subject = asunto;
        mensaje.body = texto;
        TSmtpMail::Send(servidor, mensaje);
    } catch (const Exception& e) {
        return Answer(1, QStringLiteral("Error enviando correo electrónico. \r\n") + e.Message());
    }
    return Answer(0);
}

// out: [NOM_USUA, USU_MBOX, PAS_MBOX] of the session's own user. Mailbox passwords are kept from
// client SQL; a session reads only its own, to send mail from its own mailbox.
TCallResult BuzonUsuario(TAppSession& s, const VariantList&) {
    const Db::TRows r = Db::Query(
        s.ServerDb(),
        QStringLiteral("SELECT NOM_USUA, USU_MBOX, PAS_MBOX FROM GN_USUAR WHERE UPPER(COD_USUA) = :U"),
        {{QStringLiteral("U"), s.User().code.toUpper()}});
    TCallResult a = Answer(0);
    if (!r.empty())
        a.out = VariantList{r[0][0], r[0][1], r[0][2]};
    return a;
}

} // namespace

void RegisterCorreoMethods(TMethodRegistry& m) {
    m.Add(QStringLiteral("EnviarCorreo"), EnviarCorreo);
    m.Add(QStringLiteral("BuzonUsuario"), BuzonUsuario);
}
