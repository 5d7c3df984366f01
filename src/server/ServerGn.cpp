/*
 * Hooks the general subsystem into the registry by appending its functions to the lists; none of
 * them runs here. TServerContext calls them later, in this order within each list.
 */
#include "server/ServerRegistry.h"
#include "server/schema/SchemaGn.h"

void RegisterGnMethods(TMethodRegistry& methods);
void RegisterLibreMethods(TMethodRegistry& methods);
void RegisterCorreoMethods(TMethodRegistry& methods);

void RegisterGnServer(TServerRegistry& reg) {
    reg.schema.push_back(RegisterGnTables);
    reg.providers.push_back(RegisterGnProviders);
    reg.demoData.push_back(InsertGnDemoData);
    reg.seed.push_back(SeedGn);
    reg.methods.push_back(RegisterGnMethods);
    reg.methods.push_back(RegisterLibreMethods);
    reg.methods.push_back(RegisterCorreoMethods);
}
