/*
 * Reports an error to a log file, a dialog or the error output, depending on the environment.
 * PGnMostrarError turns its arguments into strings, tries the log first, then decides whether a
 * dialog can appear; the error output is used when there is neither a dialog nor a written log
 * line. No state is kept between calls: the variable is read and the log file opened anew each
 * time.
 */
#include "suite/ZelError/ZelError.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QWidget>

#include <cstdio>

namespace {

QString Text(const char16_t* text) {
    return text ? QString::fromUtf16(text) : QString();
}

// An unknown letter gets the plain "Error" heading, so the error still shows.
QString KindDescription(char kind) {
    switch (kind) {
    case 'R':
        return QStringLiteral("Error de recursos del sistema");
    case 'D':
        return QStringLiteral("Error de base de datos");
    case 'C':
        return QStringLiteral("Error de conversión de datos");
    case 'X':
        return QStringLiteral("Error general");
    case 'G':
        return QStringLiteral("Error general sin información de la excepción");
    default:
        return QStringLiteral("Error");
    }
}

// One field of a log line: nothing in it may break the line or the columns.
QString LogField(const QString& text) {
    // The backslash is escaped too, so a typed backslash and n stay distinct from a real line
    // break: the first comes out as \\n, the second as \n.
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool AppendLog(const QString& path, char kind, int code, const QString& title, const QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // A zero kind is written as ?, which keeps the first column filled. Kind D with code 12 gives
    // D, tab, 12, tab, then the two escaped texts.
    const QString line = QString(QLatin1Char(kind ? kind : '?')) + u'\t' + QString::number(code) + u'\t' +
                         LogField(title) + u'\t' + LogField(text) + u'\n';
    return file.write(line.toUtf8()) >= 0;
}

// Messages keep their lone CR line breaks; a dialog shows each as a line break.
QString DisplayLines(QString text) {
    // Pairs go first: replacing each CR first would turn one CR LF into two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

} // namespace

ZEL_EXPORT void PGnMostrarError(quintptr Ventana, const char16_t* Titulo, char Tipo, int Codigo,
                                const char16_t* Texto) {
    try {
        const QString title = Text(Titulo);
        const QString text = Text(Texto);
        QString heading = KindDescription(Tipo);
        if (Codigo != 0)
            heading += QStringLiteral(" (código %1)").arg(Codigo);

        const QString logPath = qEnvironmentVariable("ZEL_ERROR_LOG");
        const bool logged = !logPath.isEmpty() && AppendLog(logPath, Tipo, Codigo, title, text);
        // The cast gives null when there is no application or it is not a QApplication, and &&
        // then skips the platform check.
        const bool canShow = qobject_cast<QApplication*>(QCoreApplication::instance()) &&
                             QGuiApplication::platformName() != QLatin1String("offscreen");
        if (!canShow) {
            if (!logged)
                std::fprintf(stderr, "%s: %s: %s\n", qUtf8Printable(title), qUtf8Printable(heading),
                             qUtf8Printable(DisplayLines(text)));
            return;
        }
        // find answers null for an id that is no widget of this process; the dialog then has no
        // parent.
        QWidget* parent = Ventana ? QWidget::find(WId(Ventana)) : nullptr;
        QMessageBox box(QMessageBox::Critical, title.isEmpty() ? QStringLiteral("Error") : title, heading,
                        QMessageBox::Ok, parent);
        box.setObjectName(QStringLiteral("FrmGnError"));
        box.setInformativeText(DisplayLines(text));
        box.button(QMessageBox::Ok)->setText(QStringLiteral("Aceptar"));
        // Blocks the caller until the dialog is closed.
        box.exec();
    } catch (...) {
        // The error display must never raise into the handler that called it.
        std::fputs("PGnMostrarError: no se pudo mostrar el error\n", stderr);
    }
}
