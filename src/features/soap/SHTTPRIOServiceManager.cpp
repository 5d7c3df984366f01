/*
 * Adds one SOAP interface and its two result records to the shared TSoapRegistry while static
 * objects are being initialised, so lookups by name work without a setup call. The initialiser at
 * the end calls the registrar, and the counter turns a later explicit call into a no-op instead of
 * a second set of entries.
 */
#include "features/soap/SHTTPRIOServiceManager.h"

namespace {
int gLoadCount = 0;
} // namespace

void RegistrarSHTTPRIOServiceManager() {
    if (gLoadCount++ > 0)
        return;
    const QString unit = QStringLiteral("SHTTPRIOServiceManager");
    // Both records share the wire name T_SALIDA, and FindWireType returns the first match, so
    // T_SALIDA2 has to be registered before the type derived from it. The unit text is what lets
    // FindClass tell these from same-named types of another unit.
    RegisterRemotable<HTTPRIO::T_SALIDA2>(unit, "T_SALIDA2", "T_SALIDA", kMtomDataNs);
    RegisterRemotable<HTTPRIO::T_SALIDA>(unit, "T_SALIDA", "T_SALIDA", kMtomDataNs);
    TSoapInterface i;
    i.name = QStringLiteral("IHTTPRIOServiceManager");
    i.nameSpace = kHttpRioNs;
    i.soapAction = QStringLiteral("Brenmor.HTTPRIO.Documentation/IHTTPRIOServiceManager/%operationName%");
    i.operations = {
        SoapOperation("DeleteFileByKey", {}, "T_SALIDA2"),
        SoapOperation("GetFileNameByKey", {}, "T_SALIDA2"),
        SoapOperation("GetFileUploadByKey", {}, "TByteDynArray"),
        SoapOperation("LoadInIntegrationServer", {"P_ObjectFileSOAP:TByteDynArray"}, "T_SALIDA2"),
        SoapOperation("GetInterfaceInstalledOnServer", {}, "int"),
        SoapOperation("GetURLDocumentViewerOnServer", {}, "T_SALIDA2"),
    };
    TSoapRegistry::Instance().RegisterInterface(std::move(i));
}

// Registered when the library loads.
static const int gRegistrado = (RegistrarSHTTPRIOServiceManager(), 0);
