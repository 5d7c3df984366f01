#pragma once

class TSchema;
class TProviderCatalog;
struct TDemoContext;
struct TSeedContext;
struct TServerRegistry;

// The temporary job assignments on the server: their tables, the providers of the assignment
// data module's datasets, the demo organisation and the generated rows of `seed --rows N`.
void RegisterNmServer(TServerRegistry& reg);

void RegisterNmTables(TSchema& schema);
void RegisterNmProviders(TProviderCatalog& catalog);
void InsertNmDemoData(TDemoContext& ctx);
void SeedNm(TSeedContext& ctx);
