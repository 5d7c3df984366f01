#pragma once

// libZelError.so: the suite's error display. The module's application exception handler loads
// it by file name and calls PGnMostrarError for every exception no handler caught.

#include <QtGlobal>

#ifndef ZEL_EXPORT
#define ZEL_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Shows an error: `Ventana` is the window id of the form it happened in (the dialog's parent;
// 0 for none), `Titulo` the form's title, `Tipo` the kind letter ('R' out of resources, 'D'
// database, 'C' conversion, 'X' any other exception, 'G' no exception object), `Codigo` an
// error code (0 when there is none) and `Texto` the exception's message. Texts are UTF-16 and
// zero-terminated; null counts as empty.
//
// With ZEL_ERROR_LOG=FILE in the environment each call also appends one line to FILE: kind,
// code, title and text separated by tabs (tabs, line breaks and backslashes in them written as
// \t, \n, \r and \\). Where nobody can answer a dialog (the offscreen platform, or no
// QApplication) none is shown: the error goes to the log file or, without one, to the error
// output.
ZEL_EXPORT void PGnMostrarError(quintptr Ventana, const char16_t* Titulo, char Tipo, int Codigo,
                                const char16_t* Texto);

using TPGnMostrarError = void (*)(quintptr, const char16_t*, char, int, const char16_t*);
