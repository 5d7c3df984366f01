#pragma once

#include <QString>
#include <QStringList>

// Loading the suite's shared libraries by the names the programs use. A name written for Windows,
// "ZelError.dll", is looked up as the platform's file for it, "libZelError.so", in the
// installation's library folder: $ZEL_LIB_DIR when set, else the folder of the library (or
// program) that holds this code, else the program's "../lib" and the program's own folder.
// The file name is matched without regard to case when no exact match exists.
//
// Failures never raise: LoadLibrary gives a null handle and LibraryErrorText() says why.

struct TLibraryHandle; // opaque
using HMODULE = TLibraryHandle*;

HMODULE LoadLibrary(const QString& name);
// nullptr when the library lacks the symbol (LibraryErrorText() says so).
void* GetProcAddress(HMODULE module, const char* procName);
// Typed form: auto f = GetProcAddress<int (*)(int)>(h, "Name");
template <typename F> F GetProcAddress(HMODULE module, const char* procName) {
    return reinterpret_cast<F>(GetProcAddress(module, procName));
}
bool FreeLibrary(HMODULE module);
// The full path of a loaded library.
QString GetModuleFileName(HMODULE module);

// The reason of the last failure of LoadLibrary or GetProcAddress in this thread.
QString LibraryErrorText();

// "ZelError.dll" -> "libZelError.so"; a name with a folder keeps it.
QString PlatformLibraryName(const QString& name);
// The folders searched, in order (those that exist).
QStringList LibrarySearchFolders();
// The full path LoadLibrary would load, or "" when no folder holds the file.
QString FindLibraryFile(const QString& name);
