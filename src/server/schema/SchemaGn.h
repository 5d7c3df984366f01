#pragma once

class TSchema;
class TProviderCatalog;
struct TDemoContext;
struct TSeedContext;

// The general (GN_) tables, their providers, demo rows and seed rows.
void RegisterGnTables(TSchema& schema);
void RegisterGnProviders(TProviderCatalog& catalog);
void InsertGnDemoData(TDemoContext& ctx);
void SeedGn(TSeedContext& ctx);
