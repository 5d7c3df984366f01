#pragma once

// The C exports of libZelNmEncar.so, as a host declares them. A host loads the library by file
// name and looks the functions up (the types below); the library creates its forms inside the
// host's process, so the host must have its QApplication running and call every export from
// its user-interface thread. Texts are zero-terminated: UTF-8 for the plain forms, UTF-16 for
// the forms ending in W; a null text counts as empty. No exception leaves an export: a failure
// is logged (and handed to the module's error handler once its master form has set one) and
// the export answers 0 where it answers something.

#include <QtGlobal>

#ifndef ZEL_EXPORT
#define ZEL_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Stores the nine session arguments (the first one is not used; then connection kind, login
// datum, server, user, password, user type, initial filter, "version;date"), creates the
// module's data modules and forms and answers the main form's window id (QWidget::winId(); the
// host finds the widget with QWidget::find). 0 when the module could not start. A second load
// before the unload answers the window of the first.
ZEL_EXPORT quintptr ZelLoadDll(const char* Arg1, const char* TipoConexion, const char* DatoLogin,
                               const char* Servidor, const char* CodiUsua, const char* PassWord,
                               const char* TipoUsua, const char* Filtro, const char* Version);
ZEL_EXPORT quintptr ZelLoadDllW(const char16_t* Arg1, const char16_t* TipoConexion, const char16_t* DatoLogin,
                                const char16_t* Servidor, const char16_t* CodiUsua, const char16_t* PassWord,
                                const char16_t* TipoUsua, const char16_t* Filtro, const char16_t* Version);
// Frees the forms and data modules in reverse order of creation, the bare master forms of
// PFormCreate too, and forgets the session values. Harmless when nothing is loaded.
ZEL_EXPORT void ZelUnLoadDll();

// Limits the main form to the host's frame: maximum height Alto - 18, maximum width Ancho - 2.
ZEL_EXPORT void CambiarTamano(int Alto, int Ancho);
// The same with decimal texts; answers 0, or 1 when a text is no integer (nothing changes).
ZEL_EXPORT int CambiarTamanoW(const char16_t* Alto, const char16_t* Ancho);
// Maximum height only: Alto - 18.
ZEL_EXPORT void CambiarAltura(int Alto);

// Identity of the .NET-hosted application server: class id, class name and public-key token.
// The text is stored in *Value (when Value is not null) and also answered; it belongs to the
// library and stays valid while the library is loaded.
ZEL_EXPORT const char* getServerGuidNet(const char** Value);
ZEL_EXPORT const char* getServerNameNet(const char** Value);
ZEL_EXPORT const char* getServerPublicT(const char** Value);
ZEL_EXPORT const char16_t* getServerGuidNetW(const char16_t** Value);
ZEL_EXPORT const char16_t* getServerNameNetW(const char16_t** Value);
ZEL_EXPORT const char16_t* getServerPublicTW(const char16_t** Value);

// Creates a bare master form owned by the host's application window (its window id; 0 or an id
// of no widget of this process: a form of its own) and answers the form's window id (0 on
// failure). The unload frees it.
ZEL_EXPORT quintptr PFormCreate(quintptr ApplicationHandle);

// Types for a host that looks the exports up by name.
using TZelLoadDll = quintptr (*)(const char*, const char*, const char*, const char*, const char*, const char*,
                                 const char*, const char*, const char*);
using TZelLoadDllW = quintptr (*)(const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                                  const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                                  const char16_t*);
using TZelUnLoadDll = void (*)();
using TCambiarTamano = void (*)(int, int);
using TCambiarTamanoW = int (*)(const char16_t*, const char16_t*);
using TCambiarAltura = void (*)(int);
using TGetServerText = const char* (*)(const char**);
using TGetServerTextW = const char16_t* (*)(const char16_t**);
using TPFormCreate = quintptr (*)(quintptr);
