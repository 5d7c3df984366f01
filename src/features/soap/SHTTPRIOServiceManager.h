#pragma once

#include "features/soap/SMTOMServiceManager.h"

// The integration service of the attachment store: IHTTPRIOServiceManager with its own result
// record. Nothing in this module calls the service.

inline const QString kHttpRioNs = QStringLiteral("Brenmor.HTTPRIO.Documentation");

namespace HTTPRIO {

// The service's own result record, with the fields of the file store's.
struct T_SALIDA2 : ::T_SALIDA2 {
    const char* ClassName() const override { return "T_SALIDA2"; }
};

struct T_SALIDA : T_SALIDA2 {
    const char* ClassName() const override { return "T_SALIDA"; }
};

} // namespace HTTPRIO

// Registers the record and the interface once; done when the library loads.
void RegistrarSHTTPRIOServiceManager();
