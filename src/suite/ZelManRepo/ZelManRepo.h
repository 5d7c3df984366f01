#pragma once

// libZelManRepo.so: the suite's report manager. MostrarPantalla shows the program's dynamic
// reports (GN_DREPO) in a window of its own (freed when closed), from which one is opened by
// the form that set the session. The master form calls FAsignarSesionReportes first: the export
// of the report manager itself takes no arguments.

#include "suite/ZelSeleccion.h"

// The form's connection to the application server (an IAppServer*), its program code and its
// services (AbrirReporte opens a dynamic report by number). Kept until the next call.
ZEL_EXPORT void FAsignarSesionReportes(void* Conexion, const char16_t* Programa,
                                       const TZelServicios* Servicios);
ZEL_EXPORT void MostrarPantalla();

using TFAsignarSesionReportes = void (*)(void*, const char16_t*, const TZelServicios*);
using TMostrarPantalla = void (*)();
