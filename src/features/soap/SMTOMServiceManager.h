/*
 * Defines the records a file store service exchanges, each as a set of optional fields plus a
 * Visit that names them. ZEL_REMOTABLE builds the XML writing and reading on top of Visit, so a
 * field's wire name, type and position are stated in one place. Key, result and file description
 * records use the data namespace, while the two wrappers that carry file bytes use the interface's
 * own. Types without the final "2" reuse the base record's fields and XML and change only the
 * reported class name.
 */
#pragma once

#include "features/soap/SoapRegistry.h"

// The document file store of the suite's attachment service: its remotable records and the
// interface IMTOMServiceManager. Nothing in this module calls the service.

inline const QString kMtomDataNs =
    QStringLiteral("http://schemas.datacontract.org/2004/07/MTOMServiceManager");
// Used for the interface and for the fields of the two wrapper records. A wrapper writes its
// InfoFile element in this namespace, while the fields inside follow the nested record's own
// NameSpace, which is kMtomDataNs.
inline const QString kMtomNs = QStringLiteral("Brenmor.MTOM.Documentation");

// The values index the name table behind EnumName and EnumFromName, so keep both in the same order
// and don't assign explicit numbers. Only the names travel in the XML.
enum class T_OPTIONS {
    SaveAll,
    SaveToData,
    SaveToDataFile,
    SaveToDataService,
    SaveToFile,
    SaveToFileService,
    SaveToService
};
QString EnumName(T_OPTIONS v);
// Returns false for an unknown name and leaves v unchanged.
bool EnumFromName(const QString& name, T_OPTIONS& v);

// The optional type separates "absent" from a real zero or empty text: an unset CODIGO_SALIDA
// writes no element, while 0 writes an element holding 0.
struct T_SALIDA2 : TRemotable {
    std::optional<int> CODIGO_SALIDA;
    std::optional<QString> DESCRIPCION_SALIDA;
    // One template serves both directions: TWriter writes each set field, and TReader fills the
    // one whose name equals the current child element. The order of the calls is the order of the
    // elements written; reading accepts them in any order, because Visit runs afresh for each
    // child.
    template <class V> void Visit(V& v) {
        v("CODIGO_SALIDA", CODIGO_SALIDA);
        v("DESCRIPCION_SALIDA", DESCRIPCION_SALIDA);
    }
    ZEL_REMOTABLE(T_SALIDA2, kMtomDataNs)
};

struct T_KEY_HEADER_ATACHMENT2 : TRemotable {
    std::optional<int> EMPRESA;
    std::optional<QString> GUID;
    // A field declared but left out of Visit would be neither written nor read, with no compile
    // error to show it.
    template <class V> void Visit(V& v) {
        v("EMPRESA", EMPRESA);
        v("GUID", GUID);
    }
    ZEL_REMOTABLE(T_KEY_HEADER_ATACHMENT2, kMtomDataNs)
};

struct T_KEY_FILE2 : TRemotable {
    std::optional<int> CODIGO_EMPLEADO, CODIGO_EMPRESA;
    std::optional<QString> CODIGO_PROGRAMA;
    std::optional<int> IDFLUJO, REGISTRO;
    // CODIGO_PROGRAMA is visited between the integer fields, as the members are grouped for
    // declaration but the calls set the XML order.
    template <class V> void Visit(V& v) {
        v("CODIGO_EMPLEADO", CODIGO_EMPLEADO);
        v("CODIGO_EMPRESA", CODIGO_EMPRESA);
        v("CODIGO_PROGRAMA", CODIGO_PROGRAMA);
        v("IDFLUJO", IDFLUJO);
        v("REGISTRO", REGISTRO);
    }
    ZEL_REMOTABLE(T_KEY_FILE2, kMtomDataNs)
};

struct T_KEY_DETAIL_ATACHMENT2 : TRemotable {
    std::optional<int> DETAIL, EMPRESA, HEADER;
    template <class V> void Visit(V& v) {
        v("DETAIL", DETAIL);
        v("EMPRESA", EMPRESA);
        v("HEADER", HEADER);
    }
    ZEL_REMOTABLE(T_KEY_DETAIL_ATACHMENT2, kMtomDataNs)
};

struct T_FILE_DATABASE2 : TRemotable {
    std::optional<int> EMPRESA;
    // FILE_ carries an underscore because FILE is already a type of the C library. The XML element
    // is still "FILE", as Visit passes that name.
    std::optional<QString> FILE_, GUID, LLAVE, PROGRAMA, TABLA;
    std::optional<int> Tipo;
    template <class V> void Visit(V& v) {
        v("EMPRESA", EMPRESA);
        v("FILE", FILE_);
        v("GUID", GUID);
        v("LLAVE", LLAVE);
        v("PROGRAMA", PROGRAMA);
        v("TABLA", TABLA);
        v("Tipo", Tipo);
    }
    ZEL_REMOTABLE(T_FILE_DATABASE2, kMtomDataNs)
};

struct T_INFO_FILE2 : TRemotable {
    std::optional<int> CODIGO_EMPRESA;
    // The two FECHA fields are plain text: they are written and read as they stand, with no date
    // conversion or check.
    std::optional<QString> CODIGO_MODULO, CODIGO_PROGRAMA, EXTENSION, FECHA_DIGITALIZACION, FECHA_PRODUCCION;
    // Held in 64 bits, since a number such as 3000000000 exceeds the int limit of 2147483647.
    std::optional<qint64> IDENTIFICACION_EMPLEADO;
    std::optional<QString> IP, MAQUINA, NOMBRE_ARCHIVO, NOMBRE_PRESENTACION;
    std::optional<int> NUMERO_FOLIOS, REGISTRO, TIPO_DOCUMENTO;
    std::optional<QString> USUARIO;
    template <class V> void Visit(V& v) {
        v("CODIGO_EMPRESA", CODIGO_EMPRESA);
        v("CODIGO_MODULO", CODIGO_MODULO);
        v("CODIGO_PROGRAMA", CODIGO_PROGRAMA);
        v("EXTENSION", EXTENSION);
        v("FECHA_DIGITALIZACION", FECHA_DIGITALIZACION);
        v("FECHA_PRODUCCION", FECHA_PRODUCCION);
        v("IDENTIFICACION_EMPLEADO", IDENTIFICACION_EMPLEADO);
        v("IP", IP);
        v("MAQUINA", MAQUINA);
        v("NOMBRE_ARCHIVO", NOMBRE_ARCHIVO);
        v("NOMBRE_PRESENTACION", NOMBRE_PRESENTACION);
        v("NUMERO_FOLIOS", NUMERO_FOLIOS);
        v("REGISTRO", REGISTRO);
        v("TIPO_DOCUMENTO", TIPO_DOCUMENTO);
        v("USUARIO", USUARIO);
    }
    ZEL_REMOTABLE(T_INFO_FILE2, kMtomDataNs)
};

// Its InfoFile is a T_FILE_DATABASE2, whereas the field of the same name in ObjectFileSOAP is a
// T_INFO_FILE2, so the two wrappers can't be swapped.
struct ObjectFileMTOM : TRemotable {
    std::optional<T_FILE_DATABASE2> InfoFile;
    std::optional<T_SALIDA2> InfoMessage;
    // Travels as base64 text, so 3 bytes become 4 characters and the whole content is held in
    // memory. An empty array still writes an empty element; only an unset one writes none.
    std::optional<QByteArray> ObjectFile;
    template <class V> void Visit(V& v) {
        v("InfoFile", InfoFile);
        v("InfoMessage", InfoMessage);
        v("ObjectFile", ObjectFile);
    }
    ZEL_REMOTABLE(ObjectFileMTOM, kMtomNs)
};

struct ObjectFileSOAP : TRemotable {
    std::optional<T_INFO_FILE2> InfoFile;
    std::optional<T_SALIDA2> InfoMessage;
    std::optional<QByteArray> ObjectFile;
    // Written by name through EnumName. When reading, a name that EnumFromName doesn't know leaves
    // the field unset and raises no error.
    std::optional<T_OPTIONS> OptionsFile;
    template <class V> void Visit(V& v) {
        v("InfoFile", InfoFile);
        v("InfoMessage", InfoMessage);
        v("ObjectFile", ObjectFile);
        v("OptionsFile", OptionsFile);
    }
    ZEL_REMOTABLE(ObjectFileSOAP, kMtomNs)
};

// The types of the same names without the final "2", derived from them.
struct T_SALIDA : T_SALIDA2 {
    // WriteXml, ReadXml and NameSpace are inherited, so the XML is the same as that of T_SALIDA2.
    const char* ClassName() const override { return "T_SALIDA"; }
};
struct T_KEY_HEADER_ATACHMENT : T_KEY_HEADER_ATACHMENT2 {
    const char* ClassName() const override { return "T_KEY_HEADER_ATACHMENT"; }
};
struct T_KEY_FILE : T_KEY_FILE2 {
    const char* ClassName() const override { return "T_KEY_FILE"; }
};
struct T_KEY_DETAIL_ATACHMENT : T_KEY_DETAIL_ATACHMENT2 {
    const char* ClassName() const override { return "T_KEY_DETAIL_ATACHMENT"; }
};
struct T_FILE_DATABASE : T_FILE_DATABASE2 {
    const char* ClassName() const override { return "T_FILE_DATABASE"; }
};
struct T_INFO_FILE : T_INFO_FILE2 {
    const char* ClassName() const override { return "T_INFO_FILE"; }
};

// Registers the records and the interface once (a load counter keeps a second call out); done
// when the library loads.
void RegistrarSMTOMServiceManager();
