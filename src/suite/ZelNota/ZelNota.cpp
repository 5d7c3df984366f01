#include "suite/ZelNota/ZelNota.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QWidget>

namespace {

QString Texto(const char16_t* s) {
    return s ? QString::fromUtf16(s) : QString();
}

} // namespace

// The window outlives this call and the library may be unloaded right after it: every text
// it keeps is built at run time (no literal data of the library stays referenced).
void PImprimirNota(quintptr, void*, const char16_t* Usuario, const char16_t* Forma, const char16_t* Campo,
                   const char16_t* Tema, const char16_t* Alias, const char16_t* Consulta) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    auto* w = new QWidget(nullptr, Qt::Window);
    w->setObjectName(QString::fromUtf8("FrmImprimirNota"));
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(QString::fromUtf8("Impresión de Notas"));
    auto* l = new QFormLayout(w);
    auto fila = [&](const QString& etiqueta, const QString& valor, const char* nombre) {
        auto* v = new QLabel(valor, w);
        v->setObjectName(QString::fromUtf8(nombre));
        l->addRow(etiqueta, v);
    };
    fila(QString::fromUtf8("Usuario:"), Texto(Usuario), "LblUsuario");
    fila(QString::fromUtf8("Forma:"), Texto(Forma), "LblForma");
    fila(QString::fromUtf8("Campo:"), Texto(Campo), "LblCampo");
    fila(QString::fromUtf8("Tema:"), Texto(Tema), "LblTema");
    fila(QString::fromUtf8("Alias:"), Texto(Alias), "LblAlias");
    auto* sql = new QPlainTextEdit(Texto(Consulta), w);
    sql->setObjectName(QString::fromUtf8("MemConsulta"));
    sql->setReadOnly(true);
    l->addRow(QString::fromUtf8("Consulta:"), sql);
    w->resize(520, 360);
    w->show();
}
