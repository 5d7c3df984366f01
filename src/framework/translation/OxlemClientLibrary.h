#pragma once

#include "framework/translation/ITranslator.h"
#include "platform/core/Variant.h"

#include <QString>

// The client of the translation web service as forms use it. Each call binds the service at URL
// afresh and releases it afterwards; no call ever raises: failures come back as result 1 with the
// failure's message in pStError.
class TOxlemClientObject : public ITranslationClient {
public:
    TOxlemClientObject();
    explicit TOxlemClientObject(const QString& url) : TOxlemClientObject() { URL = url; }

    QString URL;
    // Milliseconds a call may take before it fails.
    int Timeout = 10000;

    // The dictionary document of [language code, program code]: 0 with the document in element 0
    // of pDataOUT (a one-element array); 1 with the failure in pStError, element 0 left empty.
    // The service's own refusal (ExitCode not 0) is a failure too.
    int Especificacion(const Variant& pDataIN, Variant& pDataOUT, QString& pStError) override;
    // The service's other two operations: pDataIN goes as it is, pDataOUT comes back as an array.
    int Diccionario(const Variant& pDataIN, Variant& pDataOUT, QString& pStError);
    int Traducir(const Variant& pDataIN, Variant& pDataOUT, QString& pStError);

    // Kept for the callers that register the interface; the SOAP types need no registry here.
    static void RegisterInterfaceService();
};

// Makes forms fetch their dictionaries through TOxlemClientObject. Call once when the module is
// loaded (idempotent).
void InstallTranslation();
