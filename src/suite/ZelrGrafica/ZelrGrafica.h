#pragma once

// libZelrGrafica.so: the suite's graphs of a selection. The master form loads it by file name
// and calls these exports with the application window's id and its connection to the
// application server (an IAppServer*) first. The windows outlive the calls (each frees itself
// when closed) and report a change of the program's kept graphs through Servicios->Cambio.
// Texts are UTF-16 and zero-terminated; null counts as empty.

#include "suite/ZelSeleccion.h"

// A new chart of the selection, which the user may keep as a graph of the program.
ZEL_EXPORT void FGenerarGrafica(quintptr Ventana, void* Conexion, const TZelSeleccion* Seleccion,
                                const char16_t* Programa, const char16_t* Usuario,
                                const TZelServicios* Servicios);
// The kept graph `Numero` of the program drawn on the current selection.
ZEL_EXPORT void FAbrirGraficaDinamica(quintptr Ventana, void* Conexion, int Numero, const char16_t* Programa,
                                      const TZelSeleccion* Seleccion, const TZelServicios* Servicios);
// The program's kept graphs: renaming one, deleting one (after a question).
ZEL_EXPORT void FEditarGraficaDinamica(quintptr Ventana, void* Conexion, const char16_t* Programa,
                                       const TZelServicios* Servicios);
ZEL_EXPORT void FEliminarGraficaDinamica(quintptr Ventana, void* Conexion, const char16_t* Programa,
                                         const TZelServicios* Servicios);

using TFGenerarGrafica = void (*)(quintptr, void*, const TZelSeleccion*, const char16_t*, const char16_t*,
                                  const TZelServicios*);
using TFAbrirGraficaDinamica = void (*)(quintptr, void*, int, const char16_t*, const TZelSeleccion*,
                                        const TZelServicios*);
using TFEditarGraficaDinamica = void (*)(quintptr, void*, const char16_t*, const TZelServicios*);
using TFEliminarGraficaDinamica = TFEditarGraficaDinamica;
