/*
 * Appends this subsystem's tables, providers, demo rows and seed rows; it adds no remote methods.
 */
#include "server/ServerNm.h"

#include "server/ServerRegistry.h"

void RegisterNmServer(TServerRegistry& reg) {
    reg.schema.push_back(RegisterNmTables);
    reg.providers.push_back(RegisterNmProviders);
    reg.demoData.push_back(InsertNmDemoData);
    reg.seed.push_back(SeedNm);
}
