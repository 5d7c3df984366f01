/*
 * Writes a selection of rows to a CSV file in a new temporary folder and starts the desktop's mail
 * program with a mailto URL naming that file. FGenerarCorreo drives it: EscribirArchivo stores the
 * text Csv builds, then Lanzar starts the program through the caller's launcher or, without one,
 * as a detached process. The launcher and its context are shared state, kept until
 * FAsignarLanzadorCorreo is called again. A failure to write is thrown as a runtime_error and ends
 * as a message in FGenerarCorreo.
 */
#include "suite/ZelCorreo/ZelCorreo.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <stdexcept>

namespace {

TZelLanzador gLanzador = nullptr;
void* gContextoLanzador = nullptr;

QString Texto(const char16_t* s) {
    return s ? QString::fromUtf16(s) : QString();
}

// Lends the string's own zero-terminated buffer: the pointer holds only while the string lives
// unchanged.
const char16_t* U(const QString& s) {
    return reinterpret_cast<const char16_t*>(s.utf16());
}

const QString kTitulo = QStringLiteral("Correo");

int Mensaje(const TZelServicios* sv, const QString& texto, int banderas) {
    if (!sv || !sv->Mensaje)
        return 0;
    return sv->Mensaje(sv->Contexto, U(texto), U(kTitulo), banderas);
}

// Quotes a field only when it holds a quote, comma or line break, doubling the quotes inside: 5",
// rojo becomes "5"", rojo".
QString Campo(const QString& v) {
    static const QRegularExpression especiales(QStringLiteral("[\",\r\n]"));
    if (!v.contains(especiales))
        return v;
    return u'"' + QString(v).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QByteArray Csv(const TZelSeleccion& s) {
    QString out;
    auto linea = [&](auto valor) {
        for (int c = 0; c < s.Columnas; ++c) {
            if (c > 0)
                out += u',';
            out += Campo(valor(c));
        }
        out += QStringLiteral("\r\n");
    };
    linea([&](int c) { return Texto(s.Titulos[c]); });
    // The cells lie row after row in one array: with 3 columns, row 2, column 1 (both from 0) is
    // Textos[7].
    for (int r = 0; r < s.Filas; ++r)
        linea([&](int c) { return Texto(s.Textos[r * s.Columnas + c]); });
    return out.toUtf8();
}

// The file's name from the program code; a code with other characters gives "seleccion".
QString NombreArchivo(const QString& programa) {
    // No slash or dot passes, so the name stays inside the folder: "../x" gives seleccion.csv, as
    // do an empty code and one over 40 characters.
    static const QRegularExpression valido(QStringLiteral("^[A-Za-z0-9_-]{1,40}$"));
    return (valido.match(programa).hasMatch() ? programa : QStringLiteral("seleccion")) +
           QStringLiteral(".csv");
}

QString EscribirArchivo(const TZelSeleccion& s, const QString& programa) {
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zel-correo-XXXXXX")); // owner-only
    if (!dir.isValid())
        throw std::runtime_error(dir.errorString().toStdString());
    // Without this the folder would be deleted when dir goes out of scope, before the mail program
    // reads the file.
    dir.setAutoRemove(false);
    const QString ruta = dir.filePath(NombreArchivo(programa));
    QFile f(ruta);
    // flush pushes the buffered bytes out here, so a write error such as a full disk is noticed
    // before the path is handed on.
    if (!f.open(QIODevice::WriteOnly) || f.write(Csv(s)) < 0 || !f.flush())
        throw std::runtime_error(f.errorString().toStdString());
    return ruta;
}

bool Lanzar(const QString& programa, const QStringList& argumentos) {
    if (gLanzador) {
        // These pointers borrow from argumentos, so they hold for the length of the launcher's
        // call.
        QList<const char16_t*> argv;
        for (const QString& a : argumentos)
            argv.append(U(a));
        return gLanzador(gContextoLanzador, U(programa), int(argv.size()), argv.data()) != 0;
    }
    return QProcess::startDetached(programa, argumentos);
}

// Encodes the UTF-8 bytes, so an & or a space in a value cannot split the URL: "Selección de"
// becomes Selecci%C3%B3n%20de.
QString Codificar(const QString& v) {
    return QString::fromLatin1(QUrl::toPercentEncoding(v));
}

} // namespace

void FAsignarLanzadorCorreo(TZelLanzador Lanzador, void* Contexto) {
    gLanzador = Lanzador;
    gContextoLanzador = Contexto;
}

void FGenerarCorreo(quintptr, void*, const char16_t* Programa, const char16_t*, const char16_t*,
                    const char16_t*, const TZelSeleccion* Seleccion, const TZelServicios* Servicios) {
    try {
        if (!Seleccion || Seleccion->Filas == 0) {
            Mensaje(Servicios, QStringLiteral("No ha seleccionado registros para enviar por correo."),
                    ZEL_MB_OK | ZEL_MB_ICONINFORMATION);
            return;
        }
        const QString programa = Texto(Programa).trimmed();
        const QString ruta = EscribirArchivo(*Seleccion, programa);
        const QString asunto = QStringLiteral("Selección de %1").arg(programa);
        const QString cuerpo =
            QStringLiteral("Se adjunta la selección de %1 registros (%2).").arg(Seleccion->Filas).arg(ruta);
        const QString mailto = QStringLiteral("mailto:?subject=") + Codificar(asunto) +
                               QStringLiteral("&body=") + Codificar(cuerpo) + QStringLiteral("&attach=") +
                               Codificar(ruta);
        const QString lanzador = QStringLiteral("xdg-open");
        if (!Lanzar(lanzador, {mailto}))
            Mensaje(Servicios,
                    QStringLiteral("No fue posible abrir el programa de correo del escritorio (%1).\r"
                                   "La selección quedó en el archivo %2.")
                        .arg(lanzador, ruta),
                    ZEL_MB_OK | ZEL_MB_ICONERROR);
    } catch (const std::exception& e) {
        Mensaje(Servicios,
                QStringLiteral("No fue posible preparar el correo: ") + QString::fromUtf8(e.what()),
                ZEL_MB_OK | ZEL_MB_ICONERROR);
    }
}
