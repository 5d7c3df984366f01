#pragma once

#include "module/SessionArgs.h"

#include <QWidget>

#include <exception>

// What the library's exports do, in C++: each may raise; the exports catch and report.

// Stores the session values, creates the module's objects and answers the main form's window
// id. Raises when no QApplication runs in this process or when called off its thread.
WId LoadModule(const TLoadArguments& args);
// Frees what LoadModule and CreateBareMasterForm made and forgets the session values.
void UnloadModule();
bool ModuleLoaded();

// Size limits of the main form (nothing happens while there is none).
void CambiarTamanoForma(int alto, int ancho);
void CambiarAlturaForma(int alto);
// A decimal integer argument; raises the conversion error on anything else.
int IntegerArgument(const QString& text);

// The bare master form owned by the host's application window; answers its window id.
WId CreateBareMasterForm(quintptr applicationHandle);
// The host's application window handed to CreateBareMasterForm (0 until then).
quintptr ApplicationHandle();

// Reports a failure that stopped an export: logged, and handed to the application's exception
// handler when a form has set one. `e` is null for something that is no std::exception.
void ReportExportFailure(const char* exportName, const std::exception* e) noexcept;
