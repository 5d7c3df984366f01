/*
 * Runs the notes query it is given and shows the answer in a window that can print it.
 * PImprimirNota builds the window; Notas binds the query's parameters through ValorParametro and
 * turns the rows into HTML, and the same document is shown and printed. The query runs once,
 * before the window appears, so printing gives the notes as read then. Errors in reading are
 * thrown up to PImprimirNota, which writes them in the status label and still shows the window.
 */
#include "suite/ZelNota/ZelNota.h"

#include "platform/data/ClientDataSet.h"
#include "remote/TDCOMConnection.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWidget>

#include <stdexcept>

namespace {

QString Texto(const char16_t* s) {
    return s ? QString::fromUtf16(s) : QString();
}

// The value of a parameter of the notes query, by the column it is compared with: the notes
// form binds the form, user, field and key upper case and the alert kind "G" of generic notes.
QString ValorParametro(const QString& nombre, const QString& usuario, const QString& forma,
                       const QString& campo, const QString& tema) {
    // Comparing the end of the name, in upper case, allows for a prefix: p_for_nota and FOR_NOTA
    // both take the form.
    const QString n = nombre.toUpper();
    if (n.endsWith(QLatin1String("FOR_NOTA")))
        return forma.toUpper();
    if (n.endsWith(QLatin1String("USU_NOTA")))
        return usuario.toUpper();
    if (n.endsWith(QLatin1String("CAM_NOTA")))
        return campo.toUpper();
    if (n.endsWith(QLatin1String("CON_CAMP")))
        return tema.toUpper();
    if (n.endsWith(QLatin1String("TIP_ALER")))
        return QString::fromLatin1("G");
    // Stops on an unknown parameter instead of binding a blank, which could silently select other
    // notes.
    throw std::runtime_error(
        QString::fromUtf8("la consulta tiene el parámetro %1, que la impresión no conoce.")
            .arg(nombre)
            .toStdString());
}

// The notes the query answers, as a printable page: topic, date and author, then the text.
QString Notas(IAppServer* servidor, const QString& consulta, const QString& usuario, const QString& forma,
              const QString& campo, const QString& tema, int* cantidad) {
    if (!servidor)
        throw std::runtime_error("no hay conexión con el servidor de aplicaciones.");
    TClientDataSet cds;
    cds.SetRemoteServer(servidor);
    cds.SetProviderName(QString::fromLatin1("DtsPGnNotas"));
    cds.SetCommandText(consulta);
    for (int i = 0; i < cds.Params().Count(); ++i)
        cds.Params()[i]->SetAsString(ValorParametro(cds.Params()[i]->Name(), usuario, forma, campo, tema));
    cds.Open();
    QString html;
    *cantidad = 0;
    // A column the query does not return counts as blank, so a query with fewer columns still
    // prints. The lambda's campo hides the function's parameter of the same name.
    const auto valor = [&](const char* campo) {
        TField* f = cds.FindField(QString::fromLatin1(campo));
        return f ? f->DisplayText().trimmed() : QString();
    };
    for (cds.First(); !cds.Eof(); cds.Next()) {
        ++*cantidad;
        QStringList lineas;
        // Blank lines are left out, so the note closes up: with only DES_NOT1 and DES_NOT4 filled,
        // the two follow each other directly.
        for (const char* c : {"DES_NOT1", "DES_NOT2", "DES_NOT3", "DES_NOT4", "DES_NOT5"})
            if (!valor(c).isEmpty())
                lineas << valor(c).toHtmlEscaped();
        const QString largo = valor("LIT_NOTA");
        // Escaping comes before the line breaks are replaced; the other way round, the inserted
        // break tags would be escaped too and show as text.
        if (!largo.isEmpty())
            lineas << largo.toHtmlEscaped().replace(QLatin1Char('\n'), QString::fromLatin1("<br>"));
        // One arg call with four values fills the places in a single pass, so a %1 typed inside a
        // note stays as it is.
        html += QString::fromUtf8("<h3>%1</h3><p><i>%2 · %3</i></p><p>%4</p><hr>")
                    .arg(valor("TEM_NOTA").toHtmlEscaped(), valor("FEC_NOTA").toHtmlEscaped(),
                         valor("USU_NOTA").toHtmlEscaped(), lineas.join(QString::fromLatin1("<br>")));
    }
    return html;
}

} // namespace

// The window outlives this call and the notes form frees the library right after it: the
// library is linked never to be unloaded (-z nodelete), so the print command's code stays.
void PImprimirNota(quintptr, void* Conexion, const char16_t* Usuario, const char16_t* Forma,
                   const char16_t* Campo, const char16_t* Tema, const char16_t* Alias,
                   const char16_t* Consulta) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // Has no parent and is held by no variable after the call: closing deletes it, and the widgets
    // created below with it.
    auto* w = new QWidget(nullptr, Qt::Window);
    w->setObjectName(QString::fromUtf8("FrmImprimirNota"));
    w->setAttribute(Qt::WA_DeleteOnClose);
    // The notes form is modal: a window of its own level above it takes the clerk's input.
    w->setWindowModality(Qt::ApplicationModal);
    w->setWindowTitle(QString::fromUtf8("Impresión de Notas"));
    auto* l = new QVBoxLayout(w);
    auto* datos = new QFormLayout;
    l->addLayout(datos);
    auto fila = [&](const QString& etiqueta, const QString& valor, const char* nombre) {
        auto* v = new QLabel(valor, w);
        v->setObjectName(QString::fromUtf8(nombre));
        datos->addRow(etiqueta, v);
    };
    fila(QString::fromUtf8("Usuario:"), Texto(Usuario), "LblUsuario");
    fila(QString::fromUtf8("Forma:"), Texto(Forma), "LblForma");
    fila(QString::fromUtf8("Campo:"), Texto(Campo), "LblCampo");
    fila(QString::fromUtf8("Tema:"), Texto(Tema), "LblTema");
    fila(QString::fromUtf8("Alias:"), Texto(Alias), "LblAlias");

    auto* notas = new QTextBrowser(w);
    notas->setObjectName(QString::fromUtf8("TxtNotas"));
    auto* estado = new QLabel(w);
    estado->setObjectName(QString::fromUtf8("LblEstado"));
    // Stays 0 when reading fails before the first note, which keeps the print button disabled.
    int cantidad = 0;
    try {
        // Conexion must point to a TDCOMConnection, since the cast from void* checks nothing. A
        // null one passes on a null server, for which Notas throws its own message.
        auto* conexion = static_cast<TDCOMConnection*>(Conexion);
        notas->setHtml(Notas(conexion ? conexion->AppServer() : nullptr, Texto(Consulta), Texto(Usuario),
                             Texto(Forma), Texto(Campo), Texto(Tema), &cantidad));
        estado->setText(cantidad == 0 ? QString::fromUtf8("No hay notas que imprimir.")
                                      : QString::fromUtf8("Notas: %1").arg(cantidad));
    } catch (const std::exception& e) {
        estado->setText(QString::fromUtf8("No fue posible leer las notas: ") + QString::fromUtf8(e.what()));
    }
    l->addWidget(estado);
    l->addWidget(notas, 1);

    auto* imprimir = new QPushButton(QString::fromUtf8("&Imprimir"), w);
    imprimir->setObjectName(QString::fromUtf8("BtnImprimir"));
    imprimir->setEnabled(cantidad > 0);
    auto* cerrar = new QPushButton(QString::fromUtf8("&Cerrar"), w);
    cerrar->setObjectName(QString::fromUtf8("BtnCerrar"));
    auto* pie = new QHBoxLayout;
    pie->addStretch(1);
    pie->addWidget(imprimir);
    pie->addWidget(cerrar);
    l->addLayout(pie);
    QObject::connect(cerrar, &QPushButton::clicked, w, &QWidget::close);
    // Runs after this function has returned, so it holds copies of the two pointers, not
    // references to the locals. With w as the context object, the connection ends with the window.
    QObject::connect(imprimir, &QPushButton::clicked, w, [w, notas] {
        QPrinter printer;
        QPrintDialog dialogo(&printer, w);
        // Cancelling the dialog prints nothing and leaves the window open for another try.
        if (dialogo.exec() == QDialog::Accepted)
            notas->document()->print(&printer);
    });
    w->resize(560, 480);
    // show returns at once: the event loop keeps the window working, and the application's other
    // windows take no input until it closes.
    w->show();
}
