/*
 * Shows a program's dynamic reports in a window and opens the chosen one through a callback of the
 * calling form. FAsignarSesionReportes must run first: it fills gSesion, from which the window
 * takes the server, the program and the callbacks. MostrarPantalla then creates the window, whose
 * constructor ends in Llenar, which lists what Reportes queries. Abrir reads gSesion at each
 * click, so a later session also changes what windows already open call.
 */
#include "suite/ZelManRepo/ZelManRepo.h"

#include "platform/data/ClientDataSet.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// The server and the services' context are borrowed pointers: they must stay valid while a window
// can still use them.
struct TSesion {
    IAppServer* servidor = nullptr;
    QString programa;
    TZelServicios servicios{};
} gSesion;

const char16_t* U(const QString& s) {
    return reinterpret_cast<const char16_t*>(s.utf16());
}

// The program's dynamic reports: number and name.
QList<QPair<int, QString>> Reportes() {
    TClientDataSet cds;
    cds.SetRemoteServer(gSesion.servidor);
    cds.SetProviderName(QStringLiteral("DtsPTemporal"));
    cds.SetCommandText(
        QStringLiteral(" SELECT * FROM GN_DREPO  WHERE UPPER(FOR_DREP) = UPPER(:P_FOR_DREP) "));
    // Bound as a parameter, so a quote in the program code cannot change the query; UPPER on both
    // sides makes the match ignore case.
    cds.ParamByName(QStringLiteral("P_FOR_DREP"))->SetAsString(gSesion.programa);
    cds.Open();
    QList<QPair<int, QString>> out;
    for (cds.First(); !cds.Eof(); cds.Next())
        out.append({cds.FieldByName(QStringLiteral("RMT_DREP"))->AsInteger(),
                    cds.FieldByName(QStringLiteral("NOM_DREP"))->AsString().trimmed()});
    // Pairs compare by number, then by name, so 9 comes before 10 and equal numbers are ordered by
    // name.
    std::sort(out.begin(), out.end());
    return out;
}

class TFrmManRepo : public QWidget {
public:
    TFrmManRepo() : QWidget(nullptr, Qt::Window) {
        setObjectName(QStringLiteral("FrmManRepo"));
        // Closing deletes the window, so it must be created with new; its child widgets go with
        // it.
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QStringLiteral("Generar Reportes - ") + gSesion.programa);
        LblEstado = new QLabel(this);
        LblEstado->setObjectName(QStringLiteral("LblEstado"));
        LblEstado->setWordWrap(true);
        LstReportes = new QTreeWidget(this);
        LstReportes->setObjectName(QStringLiteral("LstReportes"));
        LstReportes->setHeaderLabels({QStringLiteral("Número"), QStringLiteral("Reporte")});
        LstReportes->setRootIsDecorated(false);
        BtnAbrir = new QPushButton(QStringLiteral("&Abrir"), this);
        BtnAbrir->setObjectName(QStringLiteral("BtnAbrir"));
        auto* cerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
        cerrar->setObjectName(QStringLiteral("BtnCerrar"));
        auto* pie = new QHBoxLayout;
        pie->addStretch(1);
        pie->addWidget(BtnAbrir);
        pie->addWidget(cerrar);
        auto* l = new QVBoxLayout(this);
        l->addWidget(LblEstado);
        l->addWidget(LstReportes, 1);
        l->addLayout(pie);
        connect(BtnAbrir, &QPushButton::clicked, this, [this] { Abrir(); });
        connect(LstReportes, &QTreeWidget::itemDoubleClicked, this, [this] { Abrir(); });
        connect(cerrar, &QPushButton::clicked, this, &QWidget::close);
        resize(460, 320);
        // Comes last, since it writes to the label, list and button made above.
        Llenar();
    }

private:
    void Llenar() {
        if (!gSesion.servidor) {
            LblEstado->setText(QStringLiteral("No se ha indicado el programa: no hay reportes que mostrar."));
            BtnAbrir->setEnabled(false);
            return;
        }
        try {
            // Reportes answers its whole list before the first row is added, so a failed read
            // leaves the tree empty and the button disabled.
            for (const auto& [n, nombre] : Reportes())
                LstReportes->addTopLevelItem(new QTreeWidgetItem({QString::number(n), nombre}));
        } catch (const std::exception& e) {
            LblEstado->setText(QStringLiteral("No fue posible leer los reportes: ") +
                               QString::fromUtf8(e.what()));
        }
        const int n = LstReportes->topLevelItemCount();
        // An empty label means no error was written above; otherwise the error text is kept and
        // not replaced by a count of 0.
        if (LblEstado->text().isEmpty())
            LblEstado->setText(n == 0 ? QStringLiteral("El programa no tiene reportes dinámicos.")
                                      : QStringLiteral("Reportes dinámicos del programa: %1").arg(n));
        // Gives Abrir a current row before the user has chosen one.
        if (n > 0)
            LstReportes->setCurrentItem(LstReportes->topLevelItem(0));
        BtnAbrir->setEnabled(n > 0 && gSesion.servicios.AbrirReporte);
    }

    // Checks again because a double click gets here even with the button disabled, and the session
    // may have changed since. The report number is read back from the first column's text.
    void Abrir() {
        const QTreeWidgetItem* item = LstReportes->currentItem();
        if (!item || !gSesion.servicios.AbrirReporte)
            return;
        gSesion.servicios.AbrirReporte(gSesion.servicios.Contexto, item->text(0).toInt());
    }

    QLabel* LblEstado;
    QTreeWidget* LstReportes;
    QPushButton* BtnAbrir;
};

} // namespace

void FAsignarSesionReportes(void* Conexion, const char16_t* Programa, const TZelServicios* Servicios) {
    // The cast from void* checks and adjusts nothing, so the caller must have converted the
    // pointer to IAppServer* before passing it.
    gSesion.servidor = static_cast<IAppServer*>(Conexion);
    gSesion.programa = Programa ? QString::fromUtf16(Programa) : QString();
    // Null services become a set of null callbacks, which leaves the reports listed but not
    // openable.
    gSesion.servicios = Servicios ? *Servicios : TZelServicios{};
}

void MostrarPantalla() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    try {
        auto* w = new TFrmManRepo;
        w->show();
        w->raise();
    } catch (const std::exception& e) {
        // Errors in reading the reports end in the window's label, so this covers failures in
        // building the window itself.
        if (gSesion.servicios.Mensaje)
            gSesion.servicios.Mensaje(
                gSesion.servicios.Contexto,
                U(QStringLiteral("No fue posible mostrar los reportes: ") + QString::fromUtf8(e.what())),
                U(QStringLiteral("Generar Reportes")), ZEL_MB_OK | ZEL_MB_ICONERROR);
    }
}
