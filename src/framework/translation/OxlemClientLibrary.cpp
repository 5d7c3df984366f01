/*
 * Calls the translation web service for forms and turns every outcome into a result code plus an
 * error text. Each operation clears its outputs and then runs inside Proteger, where a local
 * THTTPRIO is bound through Enlazar, the input variant is spread into a request by ElementosDe and
 * the answer is stored in pDataOUT. Especificacion judges the service's exit code itself, while
 * Diccionario and Traducir hand on the service's own result and error text. InstallTranslation has
 * to run before the factory can give forms a client of this class.
 */
#include "framework/translation/OxlemClientLibrary.h"

#include "framework/translation/SQWsOxlem.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"

#include <exception>

namespace {

// A lone value counts as a list of one and an empty variant as no values, so passing just "es" to
// Especificacion asks for language "es" with a blank program code.
VariantList ElementosDe(const Variant& v) {
    if (v.IsArray())
        return v.Elements();
    if (v.IsEmpty())
        return {};
    return {v};
}

// Runs a call of the service; a failure of any kind becomes result 1 with its message.
template <class F> int Proteger(QString& pStError, F&& llamada) {
    try {
        return llamada();
    } catch (const Exception& e) {
        pStError = e.Message();
    } catch (const std::exception& e) {
        pStError = QString::fromLocal8Bit(e.what());
    } catch (...) {
        pStError = QStringLiteral("Error desconocido al llamar el servicio de traducción.");
    }
    // An exception may carry no message, but result 1 must still come with a text.
    if (pStError.isEmpty())
        pStError = QStringLiteral("Error desconocido al llamar el servicio de traducción.");
    return 1;
}

std::unique_ptr<IQWsOxlem> Enlazar(const TOxlemClientObject& c, THTTPRIO& rio) {
    // Refused here because GetIQWsOxlem would replace an empty address with the development
    // endpoint.
    if (Trim(c.URL).isEmpty())
        throw Exception(QStringLiteral("No se ha configurado la dirección del servicio de traducción."));
    rio.Timeout = c.Timeout;
    return GetIQWsOxlem(false, Trim(c.URL), &rio);
}

} // namespace

TOxlemClientObject::TOxlemClientObject() {
    RegisterInterfaceService();
}

void TOxlemClientObject::RegisterInterfaceService() {}

int TOxlemClientObject::Especificacion(const Variant& pDataIN, Variant& pDataOUT, QString& pStError) {
    pStError.clear();
    // Set before the call, so a failure leaves a one-element array whose element is empty. The
    // input is read later, so pDataIN and pDataOUT must be different variables.
    pDataOUT = Variant(VariantList{Variant()});
    return Proteger(pStError, [&] {
        // Declared before the service, which keeps a bare pointer to it, so that it is destroyed
        // after the service.
        THTTPRIO rio;
        auto service = Enlazar(*this, rio);
        const VariantList in = ElementosDe(pDataIN);
        GetEspecificactionByLenguage request;
        request.LangId = in.size() > 0 ? in.at(0).AsString() : QString();
        request.ProgramId = in.size() > 1 ? in.at(1).AsString() : QString();
        const GetEspecificactionByLenguageResponse response = service->GetEspecificactionByLenguage(request);
        const TServiceResponse* result = response.GetEspecificactionByLenguageResult.get();
        if (!result || !result->ExitCode)
            throw Exception(
                QStringLiteral("La respuesta del servicio de traducción no trae el código de salida."));
        if (*result->ExitCode != 0)
            throw Exception(QStringLiteral("El servicio de traducción no entregó el diccionario (código de "
                                           "salida %1).")
                                .arg(*result->ExitCode));
        // Exit code 0 without a document still succeeds and yields an empty string.
        pDataOUT[0] = Variant(result->Especification.value_or(QString()));
        return 0;
    });
}

int TOxlemClientObject::Diccionario(const Variant& pDataIN, Variant& pDataOUT, QString& pStError) {
    pStError.clear();
    pDataOUT = Variant();
    return Proteger(pStError, [&] {
        THTTPRIO rio;
        auto service = Enlazar(*this, rio);
        ::Diccionario request;
        request.pDataIN = ArrayOfanyType{ElementosDe(pDataIN)};
        const DiccionarioResponse response = service->Diccionario(request);
        // The service's text is handed on even when its result is 0, and an absent result counts
        // as 0.
        pStError = response.pStError.value_or(QString());
        pDataOUT = Variant(response.pDataOUT ? response.pDataOUT->Items : VariantList{});
        return response.DiccionarioResult.value_or(0);
    });
}

int TOxlemClientObject::Traducir(const Variant& pDataIN, Variant& pDataOUT, QString& pStError) {
    pStError.clear();
    pDataOUT = Variant();
    return Proteger(pStError, [&] {
        THTTPRIO rio;
        auto service = Enlazar(*this, rio);
        ::Translate request;
        request.pDataIN = ArrayOfanyType{ElementosDe(pDataIN)};
        const TranslateResponse response = service->Translate(request);
        pStError = response.pStError.value_or(QString());
        pDataOUT = Variant(response.pDataOUT ? response.pDataOUT->Items : VariantList{});
        return response.TranslateResult.value_or(0);
    });
}

void InstallTranslation() {
    SetTranslationClientFactory([](const QString& url) -> std::unique_ptr<ITranslationClient> {
        return std::make_unique<TOxlemClientObject>(url);
    });
}
