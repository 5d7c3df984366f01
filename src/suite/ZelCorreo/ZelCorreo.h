#pragma once

// libZelCorreo.so: the suite's mailing of a selection. The master form loads it by file name and
// calls FGenerarCorreo with the rows of its master dataset: they are written as a CSV file
// (UTF-8, comma-separated, RFC 4180 quoting, the display labels as the first line) into a
// private folder of the temporary folder, and the desktop's mail program is opened on a new
// message with the file attached ("xdg-open mailto:?subject=…&body=…&attach=…"). The folder is
// left for the mail program, which reads the file after this call returns.

#include "suite/ZelSeleccion.h"

// `Ventana`, `Conexion` and `Clave` (the user's password) are taken as the suite passes them and
// not used: the password is neither kept nor written anywhere. `Comando` is the master dataset's
// command text; it is never run again (the rows travel in `Seleccion`).
ZEL_EXPORT void FGenerarCorreo(quintptr Ventana, void* Conexion, const char16_t* Programa,
                               const char16_t* Usuario, const char16_t* Clave, const char16_t* Comando,
                               const TZelSeleccion* Seleccion, const TZelServicios* Servicios);

// What starts the mail program: the program name and its arguments (no shell in between).
// Answers non-zero when the program started. Null restores the default (a detached process).
using TZelLanzador = int (*)(void* Contexto, const char16_t* Programa, int Argumentos,
                             const char16_t* const* Argumento);
ZEL_EXPORT void FAsignarLanzadorCorreo(TZelLanzador Lanzador, void* Contexto);

using TFGenerarCorreo = void (*)(quintptr, void*, const char16_t*, const char16_t*, const char16_t*,
                                 const char16_t*, const TZelSeleccion*, const TZelServicios*);
using TFAsignarLanzadorCorreo = void (*)(TZelLanzador, void*);
