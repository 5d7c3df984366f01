/*
 * Mails one note: EnviarNota reads the mail settings, asks the application server for the user's
 * mailbox, looks up the recipient, builds the body and the attachments, and sends. It borrows the
 * form's QryTemporal for its queries, so each result is copied out and closed before the next
 * statement goes in. Faults in the settings leave as exceptions and stop the post. From the
 * sender's mailbox on, an Exception is shown in a message box and the post goes on, while EAbort
 * is passed to the caller.
 */
#include "framework/notes/UNotaCorreo.h"

#include "framework/data/USClientDataSet.h"
#include "framework/notes/UNotas.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Library.h"
#include "platform/core/SmtpMail.h"
#include "platform/core/SysUtils.h"
#include "platform/ui/DialogService.h"
#include "remote/RemoteConnection.h"

#include <QFileInfo>

namespace {

// A missing column and a null one both read as empty, so the optional settings need no check of
// their own.
QString Texto(TDataSet* ds, const char* campo) {
    const TField* f = ds->FindField(QString::fromLatin1(campo));
    return f && !f->IsNull() ? f->AsString().trimmed() : QString();
}

// The dataset is closed before its text changes, and the parameter is set before Open because the
// query runs with the value it holds then.
void Abrir(TClientDataSet* ds, const QString& texto, const QString& parametro = {},
           const Variant& valor = {}) {
    ds->Close();
    ds->SetCommandText(texto);
    if (!parametro.isEmpty())
        if (TParam* p = ds->ParamByName(parametro))
            p->SetValue(valor);
    ds->Open();
}

// The mailbox serves both as the login name and as the sender's address. BuscarRemitente leaves
// the password ready for the login.
struct TRemitente {
    QString nombre, buzon, clave;
};

// The stored mailbox password in protected form ("`..."), through the suite's general functions.
QString ClaveProtegida(const QString& guardada) {
    static HMODULE libreria = nullptr; // stays loaded for the session
    if (!libreria)
        libreria = LoadLibrary(QStringLiteral("ZelGnFunci.dll"));
    if (!libreria)
        throw Exception(
            QStringLiteral("No fue posible encontrar la librería de funciones generales de Tervix HCM."));
    using TFuncion = int (*)(const char*, char*, int);
    auto desempacar = GetProcAddress<TFuncion>(libreria, "Desempacar");
    auto desencriptar = GetProcAddress<TFuncion>(libreria, "Desencriptar");
    if (!desempacar || !desencriptar)
        return guardada;
    // Both library functions return the length of their output. The first buffer holds twice the
    // input plus one, but at least 64 bytes: 10 bytes of input get 64, 100 get 201. A result that
    // does not fit, say 300 for 201, means a second call with 301 bytes. A negative result is a
    // failure.
    auto llamar = [](TFuncion f, const QByteArray& entrada) {
        QByteArray salida(qMax(64, int(entrada.size()) * 2 + 1), '\0');
        int n = f(entrada.constData(), salida.data(), int(salida.size()));
        if (n >= int(salida.size())) {
            salida.resize(n + 1);
            n = f(entrada.constData(), salida.data(), int(salida.size()));
        }
        if (n < 0)
            throw Exception(QStringLiteral("No fue posible descifrar la contraseña del buzón de correo."));
        salida.resize(n);
        return salida;
    };
    QByteArray desempacada = llamar(desempacar, guardada.toUtf8());
    // The order is fixed: unpack first, then decrypt what was unpacked without its first byte.
    QByteArray clave = llamar(desencriptar, desempacada.mid(1));
    const QString texto = QString::fromUtf8(clave);
    // The text has its own copy by now, so overwriting the bytes does not change what is returned.
    clave.fill('\0');
    return texto;
}

// Name, mailbox and password of the session's user (the server gives each session only its
// own mailbox); with no row all three are empty.
bool BuscarRemitente(IAppServer* servidor, TRemitente& r) {
    r = {};
    if (!servidor)
        throw Exception(QStringLiteral("No hay conexión con el servidor de aplicaciones."));
    Variant salida;
    QString error;
    const Variant resultado =
        CallByName(*servidor, QStringLiteral("BuzonUsuario"), Variant(VariantList{}), salida, error);
    // Zero is the one result that counts as success. The server's own error text is preferred, and
    // the fixed message stands in when it sent none.
    if (resultado.IsEmptyOrNull() || resultado.AsInteger() != 0)
        throw Exception(error.isEmpty()
                            ? QStringLiteral("El servidor no entregó el buzón de correo del usuario.")
                            : error);
    const VariantList datos = salida.IsArray() ? salida.Elements() : VariantList{};
    // The answer is read by position: name, mailbox, password. A short array or a null element
    // reads as empty instead of going out of range.
    auto texto = [&](int i) {
        return i < datos.size() && !datos[i].IsNull() ? datos[i].AsString() : QString();
    };
    r.nombre = texto(0).trimmed();
    r.buzon = texto(1).trimmed();
    // Unlike the name and the mailbox, the password is not trimmed, since a blank can be part of
    // it.
    r.clave = texto(2);
    if (r.clave.startsWith(QLatin1Char('`')))
        r.clave = ClaveProtegida(r.clave);
    return !r.buzon.isEmpty() || !r.clave.isEmpty();
}

} // namespace

// Empty parts leave no line behind. No alert date, priority "Alta", notes "Llamar", null and
// "Enviar", no text and no files give: an empty line, "Prioridad: Alta", an empty line, "1:
// Llamar", "3: Enviar" and an empty line. A left-out note keeps its number free.
QStringList TNotaCorreoSmtp::LineasCuerpo(const QString& fechaAlerta, const QString& prioridad,
                                          const QStringList& notas, const QString& texto, bool hayTexto,
                                          const std::vector<TArchivo>& archivos) {
    QStringList lineas{QString()};
    if (!fechaAlerta.isEmpty())
        lineas << QStringLiteral("Fecha: ") + fechaAlerta;
    if (!prioridad.isEmpty())
        lineas << QStringLiteral("Prioridad: ") + prioridad;
    lineas << QString();
    for (int i = 0; i < notas.size(); ++i)
        if (!notas[i].isNull())
            lineas << QStringLiteral("%1: ").arg(i + 1) + notas[i];
    if (hayTexto) {
        lineas << QStringLiteral("Texto: ");
        QString t = texto;
        // Line ends are brought to a single "\r" before the split. The pair "\r\n" has to go
        // first: replacing "\n" alone would turn it into two breaks and add an empty line.
        // "a\r\nb\nc" gives three lines.
        t.replace(QLatin1String("\r\n"), QLatin1String("\r")).replace(QLatin1Char('\n'), QLatin1Char('\r'));
        lineas << t.split(QLatin1Char('\r'));
    }
    lineas << QString();
    if (!archivos.empty()) {
        lineas << QString();
        for (const TArchivo& a : archivos)
            lineas << QStringLiteral("Archivo: ") + QFileInfo(a.ruta).fileName() << a.descripcion;
    }
    return lineas;
}

void TNotaCorreoSmtp::EnviarNota(TFrmNotas& form) {
    TClientDataSet* tmp = form.QryTemporal;
    // 1. The mail settings of the default company; these errors stop the post.
    Abrir(tmp,
          QStringLiteral("SELECT SER_CORR,PUE_RTOC,USA_ESSL,\r\nUSA_EXCH,USA_ETLS,USA_GMAI,VER_TLSS\r\nFROM "
                         "GN_EMPRE\r\nWHERE EMP_DEFA = 'S'"));
    if (tmp->IsEmpty()) {
        tmp->Close();
        throw Exception(
            QStringLiteral("No se encontró información para envío de correos en el Maestro de Empresas"));
    }
    if (!tmp->FindField(QStringLiteral("SER_CORR"))) {
        tmp->Close();
        throw Exception(QStringLiteral("No se encontró campo con parametrización de servidor de correo."));
    }
    TSmtpServer servidor;
    servidor.host = Texto(tmp, "SER_CORR");
    const TField* puerto = tmp->FindField(QStringLiteral("PUE_RTOC"));
    servidor.port = puerto && !puerto->IsNull() ? puerto->AsInteger() : 0;
    const bool sasl = Texto(tmp, "USA_ETLS") == QLatin1String("S");
    const bool sinAutenticar = Texto(tmp, "USA_GMAI") == QLatin1String("S");
    // The settings are already copied, and closing here frees the dataset for the recipient query
    // and also covers the throw below.
    tmp->Close();
    if (servidor.host.isEmpty())
        throw Exception(QStringLiteral("No se encontró el Servidor de Correos, Verificar Maestro Empresas"));

    TDataSet* nota = form.QryGnNotas;
    try {
        // 3. The sender; without mailbox and password nothing is sent.
        TRemitente remitente;
        if (!BuscarRemitente(tmp->RemoteServer(), remitente))
            return;
        // 5 and 6. Always STARTTLS; VER_TLSS's older versions are never offered (TLS 1.2 is the floor).
        servidor.user = remitente.buzon;
        servidor.password = remitente.clave;
        // Login is asked for when USA_ETLS is "S" and USA_GMAI is not. With any other USA_ETLS
        // neither the flag nor the mechanisms are touched, and the defaults of TSmtpServer stand.
        if (sasl) {
            servidor.authenticate = !sinAutenticar;
            servidor.mechanisms = {QStringLiteral("CRAM-MD5"), QStringLiteral("DIGEST-MD5"),
                                   QStringLiteral("PLAIN"), QStringLiteral("LOGIN")};
        }

        // 8. The message.
        TSmtpMessage mensaje;
        mensaje.subject = Texto(nota, "TEM_NOTA");
        mensaje.fromAddress = remitente.buzon;
        mensaje.fromName = remitente.nombre;
        // The recipient is the note's alternate user. NotasNewRecord fills that field with the
        // author, so an unchanged note goes to the author's own mailbox.
        Abrir(tmp, QStringLiteral(" select usu_mbox  from gn_usuar  where (cod_usua = :P_COD_USUA) "),
              QStringLiteral("P_COD_USUA"),
              nota->FieldByName(QStringLiteral("USU_ALTE"))->AsString().trimmed());
        const QString destinos = tmp->IsEmpty() ? QString() : Texto(tmp, "USU_MBOX");
        tmp->Close();
        mensaje.to = TSmtpMail::SplitAddresses(destinos);

        std::vector<TArchivo> archivos;
        TDataSet* files = form.QryGnNfile;
        if (files->Active())
            for (files->First(); !files->Eof(); files->Next()) {
                archivos.push_back({Texto(files, "RUT_FILE"), Texto(files, "DES_FILE")});
                // One row feeds both lists, so each file named in the body is also attached.
                mensaje.attachments << archivos.back().ruta;
            }
        // Each column adds an entry even when it is null, so the numbers in the body match the
        // fields: DES_NOT3 is still "3:" when DES_NOT2 is null.
        QStringList notas;
        for (const char* campo : {"DES_NOT1", "DES_NOT2", "DES_NOT3", "DES_NOT4", "DES_NOT5"}) {
            const TField* f = nota->FieldByName(QString::fromLatin1(campo));
            QString linea = f->AsString();
            while (!linea.isEmpty() && linea.back() == u' ') // fixed texts come padded with blanks
                linea.chop(1);
            if (!f->IsNull() && linea.isNull())
                linea = QLatin1String(""); // an empty line is still a line; only a null one is left out
            notas << (f->IsNull() ? QString() : linea);
        }
        const TField* fecha = nota->FieldByName(QStringLiteral("FEC_ALER"));
        const TField* texto = nota->FieldByName(QStringLiteral("LIT_NOTA"));
        mensaje.body =
            LineasCuerpo(fecha->IsNull() ? QString() : DateToStr(fecha->AsDateTime()), form.TextoPrioridad(),
                         notas, texto->IsNull() ? QString() : texto->AsString(), !texto->IsNull(), archivos)
                .join(QStringLiteral("\r\n"));

        // 7 and 9. Connect, authenticate and send.
        try {
            TSmtpMail::Send(servidor, mensaje);
        } catch (const ESmtpConexion& e) {
            // This throw leaves the inner try and lands in the outer handler for Exception, which
            // shows it; it does not stop the post.
            throw Exception(QStringLiteral("Imposible conectar con el servidor \"%1\"\r%2")
                                .arg(servidor.host, e.Message()));
        } catch (const ESmtpEnvio& e) {
            Dialogs().MessageBox(QStringLiteral("Error enviando correo electrónico. \r\n") +
                                     QString::fromLatin1(e.ClassName()) + QStringLiteral(": ") + e.Message(),
                                 form.TituloForma(), MB_OK | MB_ICONERROR);
        }
    } catch (const EAbort&) {
        // This handler stands before the general one so that a silent abort reaches the caller and
        // does not become a message.
        throw;
    } catch (const Exception& e) {
        // The failure may have come while the recipient query was open, and the form uses this
        // dataset again.
        tmp->Close();
        Dialogs().MessageBox(e.Message(), form.TituloForma(), MB_OK);
    }
}
