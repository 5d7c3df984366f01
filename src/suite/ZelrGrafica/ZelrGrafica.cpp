/*
 * Exports the graph commands that the form calls: a new chart, a kept chart, and the lists for
 * renaming or deleting kept ones. Each call turns the plain C arguments into Qt values, builds a
 * window, fills it when it shows stored data, and only then puts it on screen near the form. The
 * call returns while the window stays open, so windows hold copies of the services and ask for the
 * connection again at each use. A window that cannot be filled is deleted before it is shown.
 */
#include "suite/ZelrGrafica/ZelrGrafica.h"

#include "platform/data/IAppServer.h"
#include "suite/ZelrGrafica/FrmGrafica.h"

#include <QApplication>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString Texto(const char16_t* s) {
    return s ? QString::fromUtf16(s) : QString();
}

// Points into the string's own buffer, so it is good only while that string lives unchanged. A
// temporary lasts to the end of the call it is passed in, which is enough for a message.
const char16_t* U(const QString& s) {
    return reinterpret_cast<const char16_t*>(s.utf16());
}

// With no message service the answer is yes, so the question before a delete then counts as
// accepted.
int Mensaje(const TZelServicios& sv, const QString& texto, int banderas) {
    if (!sv.Mensaje)
        return ZEL_IDYES;
    return sv.Mensaje(sv.Contexto, U(texto), U(QStringLiteral("Gráficas")), banderas);
}

// The text of the exception is read as UTF-8, which is what toStdString wrote when TDGraficas
// raised it.
void Error(const TZelServicios& sv, const QString& prefijo, const std::exception& e) {
    Mensaje(sv, prefijo + QString::fromUtf8(e.what()), ZEL_MB_OK | ZEL_MB_ICONERROR);
}

// The program's kept graphs in a list, with a rename (edit) or a delete command.
class TFrmListaGraficas : public QWidget {
public:
    // One class serves both commands: `eliminar` picks the titles, hides the name box and decides
    // what Accion does.
    TFrmListaGraficas(IAppServer* servidor, const QString& programa, const TZelServicios& sv, bool eliminar)
        : QWidget(nullptr, Qt::Window), FServidor(servidor), FPrograma(programa), FServicios(sv),
          FEliminar(eliminar) {
        setObjectName(eliminar ? QStringLiteral("FrmEliminarGraficas") : QStringLiteral("FrmEditarGraficas"));
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(eliminar ? QStringLiteral("Eliminar Gráficas") : QStringLiteral("Editar Gráficas"));
        LstGraficas = new QListWidget(this);
        LstGraficas->setObjectName(QStringLiteral("LstGraficas"));
        EdtNombre = new QLineEdit(this);
        EdtNombre->setObjectName(QStringLiteral("EdtNombre"));
        EdtNombre->setMaxLength(50);
        EdtNombre->setVisible(!eliminar);
        BtnAccion =
            new QPushButton(eliminar ? QStringLiteral("&Eliminar") : QStringLiteral("&Guardar"), this);
        BtnAccion->setObjectName(QStringLiteral("BtnAccion"));
        auto* cerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
        cerrar->setObjectName(QStringLiteral("BtnCerrar"));
        auto* pie = new QHBoxLayout;
        pie->addWidget(EdtNombre, 1);
        pie->addStretch(eliminar ? 1 : 0);
        pie->addWidget(BtnAccion);
        pie->addWidget(cerrar);
        auto* l = new QVBoxLayout(this);
        l->addWidget(LstGraficas, 1);
        l->addLayout(pie);
        // The name box follows the selected row. Clearing the list reports row -1, which empties
        // it.
        connect(LstGraficas, &QListWidget::currentRowChanged, this, [this](int fila) {
            EdtNombre->setText(fila >= 0 && fila < FGraficas.size() ? FGraficas[fila].Nombre : QString());
        });
        connect(BtnAccion, &QPushButton::clicked, this, [this] { Accion(); });
        connect(cerrar, &QPushButton::clicked, this, &QWidget::close);
        resize(420, 300);
    }

    // Also used to refresh after each change. A failed read leaves the former list on screen and
    // answers false.
    bool Llenar() {
        try {
            FGraficas = Datos().Listar();
        } catch (const std::exception& e) {
            Error(FServicios, QStringLiteral("No fue posible leer las gráficas: "), e);
            return false;
        }
        LstGraficas->clear();
        // Rows are added in the order of FGraficas, so a row number is an index into it; Accion
        // depends on that.
        for (const auto& g : FGraficas)
            LstGraficas->addItem(QStringLiteral("%1 %2").arg(g.Numero).arg(g.Nombre));
        if (!FGraficas.isEmpty())
            LstGraficas->setCurrentRow(0);
        BtnAccion->setEnabled(!FGraficas.isEmpty());
        return true;
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (!CerrarConEscape(this, event))
            QWidget::keyPressEvent(event);
    }

private:
    void Accion() {
        const int fila = LstGraficas->currentRow();
        if (fila < 0 || fila >= FGraficas.size())
            return;
        // A copy, so the edited name reaches the kept list only through a successful store and the
        // refill below.
        TGraficaGuardada g = FGraficas[fila];
        try {
            if (FEliminar) {
                if (Mensaje(FServicios,
                            QStringLiteral("¿Realmente desea eliminar la gráfica \"%1\"?").arg(g.Nombre),
                            ZEL_MB_YESNO | ZEL_MB_ICONQUESTION) != ZEL_IDYES)
                    return;
                Datos().Eliminar(g.Numero);
            } else {
                g.Nombre = EdtNombre->text().trimmed();
                if (g.Nombre.isEmpty()) {
                    Mensaje(FServicios, QStringLiteral("Escriba el nombre de la gráfica."),
                            ZEL_MB_OK | ZEL_MB_ICONERROR);
                    return;
                }
                // Only the name is written; the columns and kind of the graph stay as stored.
                Datos().Actualizar(g, false);
            }
        } catch (const std::exception& e) {
            Error(FServicios,
                  FEliminar ? QStringLiteral("No fue posible eliminar la gráfica: ")
                            : QStringLiteral("No fue posible guardar la gráfica: "),
                  e);
            return;
        }
        if (FServicios.Cambio)
            FServicios.Cambio(FServicios.Contexto);
        // The refill selects the first row. After a rename the former row is selected again: the
        // list is ordered by number, so a new name does not move it. After a delete the first row
        // stays selected.
        Llenar();
        if (!FEliminar && fila < LstGraficas->count())
            LstGraficas->setCurrentRow(fila);
    }

    // Built for each operation and not kept, because the form's connection can change or go away
    // while the window is open.
    TDGraficas Datos() const { return TDGraficas::Vigente(FServicios, FServidor, FPrograma); }

    IAppServer* FServidor;
    QString FPrograma;
    TZelServicios FServicios;
    bool FEliminar;
    QList<TGraficaGuardada> FGraficas;
    QListWidget* LstGraficas;
    QLineEdit* EdtNombre;
    QPushButton* BtnAccion;
};

// Widgets can exist only under a QApplication; with a console application, or none, the exports
// return without doing anything.
bool ConVentanas() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

TZelServicios Servicios(const TZelServicios* s) {
    return s ? *s : TZelServicios{};
}

// Shows a window of the library centred on the form's window (the one whose handle the call
// gave; the screen when there is none), and inside the screen's free area.
void Mostrar(QWidget* w, quintptr Ventana) {
    // Finds only widgets of this same process; a handle that is not one of them is treated like 0.
    const QWidget* form = Ventana ? QWidget::find(WId(Ventana)) : nullptr;
    const QWidget* padre = form ? form->window() : nullptr;
    const QScreen* pantalla = padre ? padre->screen() : QGuiApplication::primaryScreen();
    const QRect libre = pantalla ? pantalla->availableGeometry() : QRect();
    const QRect sobre = padre ? padre->frameGeometry() : libre;
    // Shown first, the window knows the size of its frame.
    w->show();
    if (!sobre.isEmpty()) {
        QRect r(QPoint(), w->frameGeometry().size());
        // A form frame at 100,100 of 800 x 600 and a window of 420 x 300 give a top left corner of
        // 290,250.
        r.moveCenter(sobre.center());
        if (!libre.isEmpty()) {
            // Right and bottom are limited first, left and top last, so a window larger than the
            // free area keeps its top left corner visible. With an area from 0 to 1023 and a width
            // of 1200, the left edge goes to -176 and then back to 0.
            r.moveRight(std::min(r.right(), libre.right()));
            r.moveBottom(std::min(r.bottom(), libre.bottom()));
            r.moveLeft(std::max(r.left(), libre.left()));
            r.moveTop(std::max(r.top(), libre.top()));
        }
        w->move(r.topLeft());
    }
    w->raise();
}

void Lista(quintptr Ventana, void* Conexion, const char16_t* Programa, const TZelServicios* Servicios_,
           bool eliminar) {
    if (!ConVentanas())
        return;
    auto* w = new TFrmListaGraficas(static_cast<IAppServer*>(Conexion), Texto(Programa),
                                    Servicios(Servicios_), eliminar);
    // Llenar has already shown the reason. The window was never shown or closed, so its delete on
    // close does not come into play and it is freed here.
    if (!w->Llenar()) {
        delete w;
        return;
    }
    Mostrar(w, Ventana);
}

} // namespace

// Exceptions never leave an export: each is shown through the form's message service.
void FGenerarGrafica(quintptr Ventana, void* Conexion, const TZelSeleccion* Seleccion,
                     const char16_t* Programa, const char16_t* Usuario, const TZelServicios* Servicios_) {
    const TZelServicios sv = Servicios(Servicios_);
    // Without a selection there is nothing to draw, and the call ends without a message.
    if (!ConVentanas() || !Seleccion)
        return;
    try {
        // The constructor copies the selection and the services, so the caller may free both on
        // return. The window then belongs to itself until it is closed.
        Mostrar(new TFrmGrafica(static_cast<IAppServer*>(Conexion), Texto(Programa), Texto(Usuario),
                                *Seleccion, Servicios_),
                Ventana);
    } catch (const std::exception& e) {
        Error(sv, QStringLiteral("No fue posible generar la gráfica: "), e);
    }
}

void FAbrirGraficaDinamica(quintptr Ventana, void* Conexion, int Numero, const char16_t* Programa,
                           const TZelSeleccion* Seleccion, const TZelServicios* Servicios_) {
    const TZelServicios sv = Servicios(Servicios_);
    if (!ConVentanas() || !Seleccion)
        return;
    try {
        auto* servidor = static_cast<IAppServer*>(Conexion);
        // The given connection is used directly, as this read happens within the call; later saves
        // from the window go through Vigente.
        const QList<TGraficaGuardada> todas = TDGraficas(servidor, Texto(Programa)).Listar();
        const auto g =
            std::find_if(todas.begin(), todas.end(), [&](const auto& x) { return x.Numero == Numero; });
        if (g == todas.end()) {
            Mensaje(sv, QStringLiteral("La gráfica %1 no existe.").arg(Numero), ZEL_MB_OK | ZEL_MB_ICONERROR);
            return;
        }
        // The user code stays empty: it is written only on insert, and a loaded graph with a
        // number above zero is saved as an update.
        auto* w = new TFrmGrafica(servidor, Texto(Programa), QString(), *Seleccion, Servicios_);
        // Cargar has told the user which column is lacking, so the unshown window is just freed.
        if (!w->Cargar(*g)) {
            delete w;
            return;
        }
        Mostrar(w, Ventana);
    } catch (const std::exception& e) {
        Error(sv, QStringLiteral("No fue posible abrir la gráfica: "), e);
    }
}

void FEditarGraficaDinamica(quintptr Ventana, void* Conexion, const char16_t* Programa,
                            const TZelServicios* Servicios_) {
    Lista(Ventana, Conexion, Programa, Servicios_, false);
}

void FEliminarGraficaDinamica(quintptr Ventana, void* Conexion, const char16_t* Programa,
                              const TZelServicios* Servicios_) {
    Lista(Ventana, Conexion, Programa, Servicios_, true);
}
