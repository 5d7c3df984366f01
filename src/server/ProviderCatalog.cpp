/*
 * Keeps the definitions in a list that is searched from the start, comparing names without case.
 */
#include "server/ProviderCatalog.h"

#include <stdexcept>

void TProviderCatalog::Add(TProviderDef def) {
    if (Find(def.name))
        throw std::logic_error(QStringLiteral("provider %1 defined twice").arg(def.name).toStdString());
    FDefs.append(std::move(def));
}

const TProviderDef* TProviderCatalog::Find(const QString& name) const {
    for (const TProviderDef& d : FDefs)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return &d;
    // The returned pointer is into FDefs, so a later Add may invalidate it.
    return nullptr;
}
