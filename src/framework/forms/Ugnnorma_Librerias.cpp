// The master form's commands that run the suite's libraries: mail, graphs and the report manager.
// Each library is loaded by file name on first use and its handle kept for the session; it gets
// the master dataset's rows as plain data and the form's dialog service and menu rebuilds as
// callbacks (suite/ZelSeleccion.h).

#include "framework/forms/Ugnnorma.h"
#include "platform/ui/NotAvailable.h"
#include "suite/ZelCorreo/ZelCorreo.h"
#include "suite/ZelManRepo/ZelManRepo.h"
#include "suite/ZelrGrafica/ZelrGrafica.h"

#include <cmath>
#include <limits>

namespace {

const char16_t* U(const QString& s) {
    return reinterpret_cast<const char16_t*>(s.utf16());
}

// Loads `dll` once into `handle`; raises `mensaje` when it cannot be loaded.
HMODULE Cargar(HMODULE& handle, const QString& dll, const QString& mensaje) {
    if (!handle) {
        handle = LoadLibrary(dll);
        if (!handle)
            throw Exception(mensaje);
    }
    return handle;
}

HMODULE CargarGraficas(HMODULE& handle) {
    return Cargar(handle, QStringLiteral("ZelrGrafica.dll"),
                  QStringLiteral("No se ha sido posible cargar la librería Gráficos: ZelrGrafica.dll."));
}

// The rows of a dataset as the suite's libraries take them: every visible field but binary ones,
// the display texts, and the values of the number fields. The buffers live as long as this object.
class TSeleccion {
public:
    explicit TSeleccion(TDataSet* ds) {
        QList<TField*> campos;
        if (ds) {
            for (int i = 0; i < ds->FieldCount(); ++i) {
                TField* f = ds->Fields()[i];
                if (f->Visible() && f->DataType() != TFieldType::ftBlob)
                    campos.append(f);
            }
        }
        for (TField* f : campos) {
            FNombres.append(f->FieldName());
            FTitulos.append(f->DisplayLabel());
            FNumericas.push_back(f->IsNumeric() ? 1 : 0);
        }
        // Each row is read as the grid shows it: calculated and lookup fields and text handlers too.
        const int filas = ds && ds->Active() ? ds->RowCount() : 0;
        for (int r = 0; r < filas; ++r)
            ds->WithRecord(r, [&] {
                for (TField* f : campos) {
                    FTextos.append(f->DisplayText());
                    FValores.push_back(!f->IsNumeric() ? 0.0
                                       : f->IsNull()   ? std::numeric_limits<double>::quiet_NaN()
                                                       : f->AsFloat());
                }
            });
        const auto punteros = [](const QStringList& textos, std::vector<const char16_t*>& p) {
            for (const QString& t : textos)
                p.push_back(U(t));
        };
        punteros(FNombres, FPNombres);
        punteros(FTitulos, FPTitulos);
        punteros(FTextos, FPTextos);
        FDatos = {int(campos.size()), filas,           FPNombres.data(), FPTitulos.data(),
                  FNumericas.data(),  FPTextos.data(), FValores.data()};
    }
    const TZelSeleccion* Datos() const { return &FDatos; }

private:
    QStringList FNombres, FTitulos, FTextos;
    std::vector<unsigned char> FNumericas;
    std::vector<double> FValores;
    std::vector<const char16_t*> FPNombres, FPTitulos, FPTextos;
    TZelSeleccion FDatos{};
};

// The forms that handed their services to a library, by context number: a window of a library
// may outlive its form, so each callback looks the form up and does nothing once it is gone.
QList<QPointer<TfrmFormaMaestro>>& FormasConServicios() {
    static QList<QPointer<TfrmFormaMaestro>> formas;
    return formas;
}

TfrmFormaMaestro* FormaDe(void* contexto) {
    const qsizetype i = qsizetype(reinterpret_cast<quintptr>(contexto)) - 1;
    return i >= 0 && i < FormasConServicios().size() ? FormasConServicios()[i].data() : nullptr;
}

// The form's services for a library; `cambio` rebuilds the menu the library's entries are under.
TZelServicios Servicios(TfrmFormaMaestro* forma, void (*cambio)(void*)) {
    auto& formas = FormasConServicios();
    qsizetype i = formas.indexOf(forma);
    if (i < 0) {
        formas.append(forma);
        i = formas.size() - 1;
    }
    TZelServicios s{};
    s.Contexto = reinterpret_cast<void*>(quintptr(i + 1));
    s.Mensaje = [](void*, const char16_t* texto, const char16_t* titulo, int banderas) -> int {
        int respuesta = IDCANCEL;
        Guarded([&] {
            respuesta = Dialogs().MessageBox(QString::fromUtf16(texto), QString::fromUtf16(titulo),
                                             unsigned(banderas));
        });
        return respuesta;
    };
    s.Cambio = cambio;
    s.AbrirReporte = [](void* contexto, int numero) {
        Guarded([&] {
            TfrmFormaMaestro* f = FormaDe(contexto);
            if (!f)
                return;
            TFrmCliAncestro::ValidarDtsState(f->MasterDataSet());
            if (const auto& abrir = TfrmFormaMaestro::ComandosSalida().reporteAbrir)
                abrir(f, numero);
            else
                ShowNotAvailable(QStringLiteral("Reportes Dinámicos"));
        });
    };
    s.Conexion = [](void* contexto) -> void* {
        TfrmFormaMaestro* f = FormaDe(contexto);
        return f ? f->Servidor() : nullptr;
    };
    return s;
}

void CambioGraficas(void* contexto) {
    Guarded([&] {
        if (TfrmFormaMaestro* f = FormaDe(contexto))
            f->ConstruirMenuGraficas();
    });
}

// Runs a command of a library with the cursor back to normal at the end, also on failure.
struct TCursorNormal {
    ~TCursorNormal() { SetScreenCursor(Qt::ArrowCursor); }
};

} // namespace

void TfrmFormaMaestro::SpdBttnCorreoClick(QObject*) {
    TCursorNormal cursor;
    const HMODULE h =
        Cargar(gHZelCorreo, QStringLiteral("ZelCorreo.dll"),
               QStringLiteral("No se ha sido posible cargar la librería de Correos: ZelCorreo.dll."));
    const auto generar = GetProcAddress<TFGenerarCorreo>(h, "FGenerarCorreo");
    if (!generar)
        return;
    TDataSet* ds = MasterDataSet();
    const auto* cds = qobject_cast<TClientDataSet*>(ds);
    const QString comando = cds ? cds->CommandText() : QString();
    const TSeleccion seleccion(ds);
    const TZelServicios servicios = Servicios(this, nullptr);
    generar(quintptr(Application().Handle()), Servidor(), U(Sesion().gStNombProg), U(Sesion().gStCodiUsua),
            U(Sesion().gStPassWord), U(comando), seleccion.Datos(), &servicios);
}

void TfrmFormaMaestro::SpdBttnGraphClick(QObject*) {
    TCursorNormal cursor;
    ValidarDtsState(MasterDataSet());
    const auto generar = GetProcAddress<TFGenerarGrafica>(CargarGraficas(gHZelrGrafica), "FGenerarGrafica");
    if (!generar)
        return;
    const TSeleccion seleccion(MasterDataSet());
    const TZelServicios servicios = Servicios(this, CambioGraficas);
    generar(quintptr(Application().Handle()), Servidor(), seleccion.Datos(), U(Sesion().gStNombProg),
            U(Sesion().gStCodiUsua), &servicios);
    ConstruirMenuGraficas();
}

void TfrmFormaMaestro::ClickGraficaDinamica(QObject* Sender) {
    TCursorNormal cursor;
    auto* item = qobject_cast<TMenuItem*>(Sender);
    if (!item)
        return;
    const auto abrir =
        GetProcAddress<TFAbrirGraficaDinamica>(CargarGraficas(gHZelrGrafica), "FAbrirGraficaDinamica");
    if (!abrir)
        return;
    const TSeleccion seleccion(MasterDataSet());
    const TZelServicios servicios = Servicios(this, CambioGraficas);
    abrir(quintptr(Application().Handle()), Servidor(), NumeroEntradaMenu(item->Caption()),
          U(Sesion().gStNombProg), seleccion.Datos(), &servicios);
}

void TfrmFormaMaestro::EditarGraficaDinamicaClick(QObject*) {
    TCursorNormal cursor;
    const auto editar =
        GetProcAddress<TFEditarGraficaDinamica>(CargarGraficas(gHZelrGrafica), "FEditarGraficaDinamica");
    if (!editar)
        return;
    const TZelServicios servicios = Servicios(this, CambioGraficas);
    editar(quintptr(Application().Handle()), Servidor(), U(Sesion().gStNombProg), &servicios);
    ConstruirMenuGraficas();
}

void TfrmFormaMaestro::Eliminar2Click(QObject*) {
    TCursorNormal cursor;
    const auto eliminar =
        GetProcAddress<TFEliminarGraficaDinamica>(CargarGraficas(gHZelrGrafica), "FEliminarGraficaDinamica");
    if (!eliminar)
        return;
    const TZelServicios servicios = Servicios(this, CambioGraficas);
    eliminar(quintptr(Application().Handle()), Servidor(), U(Sesion().gStNombProg), &servicios);
    ConstruirMenuGraficas();
}

void TfrmFormaMaestro::ConstruirMenuGraficas() {
    if (!MnuGraficas)
        return;
    ConstruirEntradasMenu(MnuGraficas, CdsTemporal,
                          QStringLiteral(" SELECT * FROM GN_DGRAF  WHERE FOR_DGRA = :P_FOR_DGRA "),
                          QStringLiteral("P_FOR_DGRA"), QStringLiteral("RMT_DGRA"),
                          QStringLiteral("NOM_DGRA"), [this](QObject* s) { ClickGraficaDinamica(s); });
}

void TfrmFormaMaestro::GenerarReportes1Click(QObject*) {
    TCursorNormal cursor;
    const HMODULE h =
        Cargar(gHZelManRepo, QStringLiteral("ZelManRepo.dll"),
               QStringLiteral("No se ha sido posible cargar la librería de Reportes: ZelManRepo.dll."));
    // The report manager's own export takes no arguments: the session goes first, when offered.
    if (const auto asignar = GetProcAddress<TFAsignarSesionReportes>(h, "FAsignarSesionReportes")) {
        const TZelServicios servicios = Servicios(this, nullptr);
        asignar(Servidor(), U(Sesion().gStNombProg), &servicios);
    }
    if (const auto mostrar = GetProcAddress<TMostrarPantalla>(h, "MostrarPantalla"))
        mostrar();
}
