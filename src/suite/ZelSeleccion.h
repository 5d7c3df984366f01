#pragma once

// What the master form hands to the suite's libraries besides the arguments of their exports: the
// selection of its master dataset as plain data, and the services of the form (its dialog
// service, the rebuild of a menu, the opening of a dynamic report). Everything is C: the
// libraries are loaded by file name and keep no C++ object of the form.

#include <QtGlobal>

#ifndef ZEL_EXPORT
#define ZEL_EXPORT extern "C" __attribute__((visibility("default")))
#endif

extern "C" {

// The rows of the master dataset as the grid shows them. Cells are row-major
// (row * Columnas + column). Texts are UTF-16 and zero-terminated; a null cell has the text ""
// and, in a numeric column, the value NaN.
struct TZelSeleccion {
    int Columnas;
    int Filas;
    const char16_t* const* Nombres; // field names
    const char16_t* const* Titulos; // display labels
    const unsigned char* Numericas; // 1 for a number column
    const char16_t* const* Textos;  // display text of each cell
    const double* Valores;          // value of each cell of a number column, else 0
};

// The form's services. `Contexto` goes back with every call; a null function is not offered.
struct TZelServicios {
    void* Contexto;
    // A message box of the form's dialog service: flags and answers as the platform's MessageBox
    // (MB_OK 0, MB_YESNO 4, MB_ICONERROR 0x10, MB_ICONQUESTION 0x20, MB_ICONINFORMATION 0x40;
    // IDOK 1, IDYES 6, IDNO 7).
    int (*Mensaje)(void* Contexto, const char16_t* Texto, const char16_t* Titulo, int Banderas);
    // The kept entries of the library's menu changed: the form rebuilds it.
    void (*Cambio)(void* Contexto);
    // Opens the form's dynamic report with this record number.
    void (*AbrirReporte)(void* Contexto, int Numero);
    // The form's connection as it is now (an IAppServer*); null once the form is gone. A window
    // that outlives the call asks it before each use instead of keeping the one it was given.
    void* (*Conexion)(void* Contexto);
};

} // extern "C"

enum : int {
    ZEL_MB_OK = 0x0,
    ZEL_MB_YESNO = 0x4,
    ZEL_MB_ICONERROR = 0x10,
    ZEL_MB_ICONQUESTION = 0x20,
    ZEL_MB_ICONINFORMATION = 0x40,
    ZEL_IDYES = 6
};
