#pragma once

// libZelNota.so: the suite's printing of notes. The notes form loads it by file name and calls
// PImprimirNota with the notes it shows.

#include <QtGlobal>

#ifndef ZEL_EXPORT
#define ZEL_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Shows the notes of a form for printing in a window of its own (freed when closed), with an
// "&Imprimir" command (the platform's print dialog) and "&Cerrar".
// `Ventana` is the application's main window id (0 for none), `Conexion` the notes form's
// connection to the application server (a TDCOMConnection*), then the user code, the form
// name, the field name, the topic, the alias name and the query text of the notes. The query
// is run through the notes provider with its parameters bound by the column they compare
// (form, user, field and key upper case, the alert kind "G"); a parameter of another column is
// refused and the window says so. Texts are UTF-16 and zero-terminated; null counts as empty.
ZEL_EXPORT void PImprimirNota(quintptr Ventana, void* Conexion, const char16_t* Usuario,
                              const char16_t* Forma, const char16_t* Campo, const char16_t* Tema,
                              const char16_t* Alias, const char16_t* Consulta);

using TPImprimirNota = void (*)(quintptr, void*, const char16_t*, const char16_t*, const char16_t*,
                                const char16_t*, const char16_t*, const char16_t*);
