/*
 * Describes a file store service to the shared TSoapRegistry: its record types, one enumeration
 * and the operations of its interface. It also supplies the two conversions between T_OPTIONS and
 * text that the SOAP field writer and reader call for enum fields. One table of names serves both
 * conversions and the registered enumeration, so they can't drift apart. Registration runs during
 * static initialisation, and a counter makes later calls do nothing.
 */
#include "features/soap/SMTOMServiceManager.h"

namespace {

// Indexed by the numeric value of T_OPTIONS, so the order must match the enum exactly: SaveToData
// is 1 and kOptions[1] is "SaveToData". A value inserted in one place only would shift the names
// after it.
constexpr const char* kOptions[] = {"SaveAll",    "SaveToData",        "SaveToDataFile", "SaveToDataService",
                                    "SaveToFile", "SaveToFileService", "SaveToService"};
// Defined above the registering initialiser at the end, because dynamic initialisation within one
// source runs from top to bottom and the registrar reads this text.
const QString kUnit = QStringLiteral("SMTOMServiceManager");
// Initialised with a constant, so it already holds 0 before the registrar is run by a static
// initialiser.
int gLoadCount = 0;

} // namespace

// The value is used as an array index without a range check, so v must be one of the declared
// enumerators.
QString EnumName(T_OPTIONS v) {
    return QLatin1String(kOptions[int(v)]);
}

// The comparison is exact, including case: "savetofile" is not found. On false, v keeps its former
// value, and the XML reader then leaves the optional field as it was.
bool EnumFromName(const QString& name, T_OPTIONS& v) {
    for (int i = 0; i < int(std::size(kOptions)); ++i)
        if (name == QLatin1String(kOptions[i])) {
            v = T_OPTIONS(i);
            return true;
        }
    return false;
}

// The order of the calls matters for lookups by wire name. Each pair shares one wire name, and the
// type ending in "2" goes in first, so FindWireType("T_KEY_FILE") gives the entry of T_KEY_FILE2.
// The derived type is still reachable through FindClass by its own name.
void RegistrarSMTOMServiceManager() {
    if (gLoadCount++ > 0)
        return;
    RegisterRemotable<T_SALIDA2>(kUnit, "T_SALIDA2", "T_SALIDA", kMtomDataNs);
    RegisterRemotable<T_SALIDA>(kUnit, "T_SALIDA", "T_SALIDA", kMtomDataNs);
    RegisterRemotable<T_KEY_HEADER_ATACHMENT2>(kUnit, "T_KEY_HEADER_ATACHMENT2", "T_KEY_HEADER_ATACHMENT",
                                               kMtomDataNs);
    RegisterRemotable<T_KEY_HEADER_ATACHMENT>(kUnit, "T_KEY_HEADER_ATACHMENT", "T_KEY_HEADER_ATACHMENT",
                                              kMtomDataNs);
    RegisterRemotable<T_KEY_FILE2>(kUnit, "T_KEY_FILE2", "T_KEY_FILE", kMtomDataNs);
    RegisterRemotable<T_KEY_FILE>(kUnit, "T_KEY_FILE", "T_KEY_FILE", kMtomDataNs);
    RegisterRemotable<T_KEY_DETAIL_ATACHMENT2>(kUnit, "T_KEY_DETAIL_ATACHMENT2", "T_KEY_DETAIL_ATACHMENT",
                                               kMtomDataNs);
    RegisterRemotable<T_KEY_DETAIL_ATACHMENT>(kUnit, "T_KEY_DETAIL_ATACHMENT", "T_KEY_DETAIL_ATACHMENT",
                                              kMtomDataNs);
    RegisterRemotable<T_FILE_DATABASE2>(kUnit, "T_FILE_DATABASE2", "T_FILE_DATABASE", kMtomDataNs);
    RegisterRemotable<T_FILE_DATABASE>(kUnit, "T_FILE_DATABASE", "T_FILE_DATABASE", kMtomDataNs);
    RegisterRemotable<T_INFO_FILE2>(kUnit, "T_INFO_FILE2", "T_INFO_FILE", kMtomDataNs);
    RegisterRemotable<T_INFO_FILE>(kUnit, "T_INFO_FILE", "T_INFO_FILE", kMtomDataNs);
    // These two wrapper records belong to the interface's namespace, unlike the data records
    // above, and have no second variant.
    RegisterRemotable<ObjectFileMTOM>(kUnit, "ObjectFileMTOM", "ObjectFileMTOM", kMtomNs);
    RegisterRemotable<ObjectFileSOAP>(kUnit, "ObjectFileSOAP", "ObjectFileSOAP", kMtomNs);
    // An enumeration has no factory: create stays empty, so code that walks the registered classes
    // must test it before calling. The names are copied from kOptions in enum order.
    TRemotableClass options{kUnit, QStringLiteral("T_OPTIONS"), QStringLiteral("T_OPTIONS"), kMtomDataNs, {},
                            {}};
    for (const char* n : kOptions)
        options.enumNames << QLatin1String(n);
    TSoapRegistry::Instance().RegisterClass(options);

    TSoapInterface i;
    i.name = QStringLiteral("IMTOMServiceManager");
    i.nameSpace = kMtomNs;
    i.soapAction = QStringLiteral("Brenmor.MTOM.Documentation/IMTOMServiceManager/%operationName%");
    // Types are given here as plain text and are not resolved or checked when registered, so a
    // misspelt type name would only show when somebody looks it up.
    const char* salida = "T_SALIDA2";
    const char* bytes = "TByteDynArray";
    // Each parameter text is split at its colon: "P_KEY_FILE:T_KEY_FILE2" gives the name
    // P_KEY_FILE and the type T_KEY_FILE2. The two Load operations with an empty result type and a
    // final true return no result element; their record parameter comes back changed instead.
    i.operations = {
        SoapOperation("LoadFileOnNativeStorage", {"ObjectFileMTOM:ObjectFileMTOM"}, "", true),
        SoapOperation("LoadFileOnNativeStorageLunaris", {"P_ObjectFileSOAP:TByteDynArray"}, salida),
        SoapOperation("MigrateFileOnNativeStorage", {"P_ObjectFileSOAP:TByteDynArray"}, salida),
        SoapOperation("ViewListOfAttachments", {}, salida),
        SoapOperation("GetFileFromNativeStorage", {}, bytes),
        SoapOperation("DropFileOnNativeStorage", {}, salida),
        SoapOperation("DropAllFilesOnNativeStorage", {}, salida),
        SoapOperation("CreateItemsAppSettings", {}, salida),
        SoapOperation("SetDBConnectionAppSettings", {"CONN:string", "PROVIDER:string"}, salida),
        SoapOperation("SetImpersonationAppSettings", {"USER:string", "PASSWORD:string", "DOMAIN:string"},
                      salida),
        SoapOperation("IsServiceOnline", {}, salida),
        SoapOperation("LoadFileInServer", {"ObjectFileSOAP:ObjectFileSOAP"}, "", true),
        SoapOperation("GetFileUploadFromDataBase", {}, bytes),
        SoapOperation("DeleteFileOnDataBase", {}, salida),
        SoapOperation("DeleteAllFileOnDataBase", {}, salida),
        SoapOperation("GetFileNameFromDataBase", {}, salida),
        SoapOperation("GetFileNameFromGuidW", {"P_KEY_FILE:T_KEY_HEADER_ATACHMENT2"}, salida),
        SoapOperation("GetFileNameFromDataBaseW", {"P_KEY_FILE:T_KEY_FILE2"}, salida),
        SoapOperation("GetFileUploadFromDataBaseW", {"P_KEY_FILE:T_KEY_FILE2"}, bytes),
        SoapOperation("DeleteFileOnDataBaseW", {"P_KEY_FILE:T_KEY_FILE2"}, salida),
        SoapOperation("DropFileOnNativeStorageW", {"P_KEY_FILE:T_KEY_DETAIL_ATACHMENT2"}, salida),
        SoapOperation("GetFileFromNativeStorageW", {"P_KEY_FILE:T_KEY_DETAIL_ATACHMENT2"}, bytes),
        SoapOperation("GetFileFromStorageGUID", {"P_KEY_FILE:T_KEY_HEADER_ATACHMENT2"}, bytes),
        SoapOperation("ViewListOfAttachmentsW", {"P_KEY_FILE:T_KEY_HEADER_ATACHMENT2"}, salida),
    };
    TSoapRegistry::Instance().RegisterInterface(std::move(i));
}

// Registered when the library loads.
static const int gRegistrado = (RegistrarSMTOMServiceManager(), 0);
