#pragma once

#include "features/soap/SMTOMServiceManager.h"

// The integration service of the attachment store: IHTTPRIOServiceManager with its own result
// record. Nothing in this module calls the service.

inline const QString kHttpRioNs = QStringLiteral("Brenmor.HTTPRIO.Documentation");

namespace HTTPRIO {

struct T_SALIDA2 : TRemotable {
    std::optional<int> CODIGO_SALIDA;
    std::optional<QString> DESCRIPCION_SALIDA;
    template <class V> void Visit(V& v) {
        v("CODIGO_SALIDA", CODIGO_SALIDA);
        v("DESCRIPCION_SALIDA", DESCRIPCION_SALIDA);
    }
    ZEL_REMOTABLE(T_SALIDA2, kMtomDataNs)
};

struct T_SALIDA : T_SALIDA2 {
    const char* ClassName() const override { return "T_SALIDA"; }
};

} // namespace HTTPRIO

// Registers the record and the interface once; done when the library loads.
void RegistrarSHTTPRIOServiceManager();
