// The library's C exports: each one converts its arguments, runs the module's own function and
// keeps every exception inside the library.

#include "module/ModuleExports.h"

#include "module/ModuleLoad.h"
#include "module/SessionArgs.h"

#include <exception>
#include <utility>

namespace {

// Both handlers end in `failed`, the value the host receives in place of a result. The function
// can be noexcept because ReportExportFailure is noexcept too; an exception escaping from here
// would end the host's process.
template <class R, class F> R Run(const char* exportName, R failed, F&& f) noexcept {
    try {
        return std::forward<F>(f)();
    } catch (const std::exception& e) {
        ReportExportFailure(exportName, &e);
    } catch (...) {
        ReportExportFailure(exportName, nullptr);
    }
    return failed;
}

// For exports that answer nothing. It lends the three-argument Run a dummy 0 as result, so the
// exception handling exists once.
template <class F> void Run(const char* exportName, F&& f) noexcept {
    Run(exportName, 0, [&] {
        std::forward<F>(f)();
        return 0;
    });
}

// QString makes its own copy, so the host may release its buffer as soon as the export returns.
QString FromUtf8(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

QString FromUtf16(const char16_t* text) {
    return text ? QString::fromUtf16(text) : QString();
}

// The position in the list is the contract with SessionArgsFromLoad, which reads by index:
// Servidor is the fourth text, lands in args[3] and is read from there. Reordering the list would
// mix up the session values without a compile error.
template <class Text, class Convert>
TLoadArguments LoadArguments(std::initializer_list<Text> texts, Convert convert) {
    TLoadArguments args;
    std::size_t i = 0;
    for (Text t : texts)
        args[i++] = convert(t);
    return args;
}

// Hands out the library's own pointer both ways without copying, so the host must not free it.
template <class C> const C* Give(const C** value, const C* text) noexcept {
    if (value)
        *value = text;
    return text;
}

} // namespace

ZEL_EXPORT quintptr ZelLoadDll(const char* Arg1, const char* TipoConexion, const char* DatoLogin,
                               const char* Servidor, const char* CodiUsua, const char* PassWord,
                               const char* TipoUsua, const char* Filtro, const char* Version) {
    // The texts are converted inside the lambda, so a failure during conversion is also reported
    // and answered with 0.
    return Run("ZelLoadDll", quintptr(0), [&] {
        return quintptr(LoadModule(LoadArguments(
            {Arg1, TipoConexion, DatoLogin, Servidor, CodiUsua, PassWord, TipoUsua, Filtro, Version},
            FromUtf8)));
    });
}

ZEL_EXPORT quintptr ZelLoadDllW(const char16_t* Arg1, const char16_t* TipoConexion, const char16_t* DatoLogin,
                                const char16_t* Servidor, const char16_t* CodiUsua, const char16_t* PassWord,
                                const char16_t* TipoUsua, const char16_t* Filtro, const char16_t* Version) {
    return Run("ZelLoadDllW", quintptr(0), [&] {
        return quintptr(LoadModule(LoadArguments(
            {Arg1, TipoConexion, DatoLogin, Servidor, CodiUsua, PassWord, TipoUsua, Filtro, Version},
            FromUtf16)));
    });
}

ZEL_EXPORT void ZelUnLoadDll() {
    Run("ZelUnLoadDll", [] { UnloadModule(); });
}

// Height comes first and width second, the reverse of the usual Qt order.
ZEL_EXPORT void CambiarTamano(int Alto, int Ancho) {
    Run("CambiarTamano", [&] { CambiarTamanoForma(Alto, Ancho); });
}

ZEL_EXPORT int CambiarTamanoW(const char16_t* Alto, const char16_t* Ancho) {
    // Here 1 means failure and 0 success. Both texts are converted before the form is touched:
    // with "600" and "abc" the second conversion raises, the answer is 1 and the height keeps its
    // old limit.
    return Run("CambiarTamanoW", 1, [&] {
        const int alto = IntegerArgument(FromUtf16(Alto));
        const int ancho = IntegerArgument(FromUtf16(Ancho));
        CambiarTamanoForma(alto, ancho);
        return 0;
    });
}

ZEL_EXPORT void CambiarAltura(int Alto) {
    Run("CambiarAltura", [&] { CambiarAlturaForma(Alto); });
}

// The six identity getters go without Run, since they just pass on a pointer to constant text.
// They need no loaded module either.
ZEL_EXPORT const char* getServerGuidNet(const char** Value) {
    return Give(Value, kServerGUIDNet);
}

ZEL_EXPORT const char* getServerNameNet(const char** Value) {
    return Give(Value, kServerNameNet);
}

ZEL_EXPORT const char* getServerPublicT(const char** Value) {
    return Give(Value, PublicKeyToken());
}

ZEL_EXPORT const char16_t* getServerGuidNetW(const char16_t** Value) {
    return Give(Value, kServerGUIDNetW);
}

ZEL_EXPORT const char16_t* getServerNameNetW(const char16_t** Value) {
    return Give(Value, kServerNameNetW);
}

ZEL_EXPORT const char16_t* getServerPublicTW(const char16_t** Value) {
    return Give(Value, PublicKeyTokenW());
}

// Independent of ZelLoadDll: the form goes into a separate list, which UnloadModule also empties.
ZEL_EXPORT quintptr PFormCreate(quintptr ApplicationHandle) {
    return Run("PFormCreate", quintptr(0), [&] { return quintptr(CreateBareMasterForm(ApplicationHandle)); });
}
