#pragma once

#include "platform/core/Variant.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>
#include <vector>

// Writes a new database file in the Jet 4 format (the one of .mdb files) in one pass: the
// definition page, the system catalogue that readers look for (MSysObjects with its containers
// and the empty MSysACEs, MSysQueries and MSysRelationships), and one table with its rows. Texts
// are kept in the Jet 4 text encoding (UCS-2, in its compressed form when every character fits
// in one byte), long texts and binaries on long-value pages, and every table owns its pages
// through usage maps. The table has no indexes. Pages are 4 KiB; the file is written in place
// (the caller gives a temporary name and renames it when Cerrar succeeds).
namespace jet {

enum class TipoColumna : quint8 {
    Booleano = 0x01,
    Byte = 0x02,
    Entero = 0x03, // 16 bits
    EnteroLargo = 0x04,
    Moneda = 0x05,
    Simple = 0x06,
    Doble = 0x07,
    FechaHora = 0x08,
    Binario = 0x09,
    Texto = 0x0A,
    BinarioLargo = 0x0B, // OLE / LONGBINARY
    Memo = 0x0C,
};

struct Columna {
    QString nombre;
    TipoColumna tipo = TipoColumna::Texto;
    int longitud = 0; // characters of a text, bytes of a binary; ignored for the other types
};

struct Opciones {
    // Usage maps of a table whose pages span more than a map row holds go to map pages of their
    // own; this writes them so for every table (to check that form on small files).
    bool forzarMapasEnPaginas = false;
};

class TJetWriter {
public:
    // Creates (truncates) the file. Raises EInOutError when it cannot be written.
    explicit TJetWriter(const QString& archivo, Opciones opciones = {});
    ~TJetWriter();
    TJetWriter(const TJetWriter&) = delete;
    TJetWriter& operator=(const TJetWriter&) = delete;

    // Defines the table (once, before any row). Names are at most 64 characters, at most 255
    // columns, texts of 1 to 255 characters. Raises Exception with the reason.
    void CrearTabla(const QString& nombre, const std::vector<Columna>& columnas);
    // The same from a "CREATE TABLE name (col TYPE, ...)" statement with the types VARCHAR (n) /
    // TEXT (n), SMALLINT, INTEGER / LONG, DOUBLE, DATETIME, LONGBINARY, MEMO, BYTE, BIT,
    // CURRENCY, REAL, BINARY (n).
    void CrearTablaSql(const QString& sentencia);
    const std::vector<Columna>& Columnas() const;

    // Appends a row: one value per column in their order (Null for empty). Raises when a value
    // does not fit its column.
    void AgregarFila(const std::vector<Variant>& valores);
    qint64 Filas() const;

    // Writes the catalogue, the maps and the definition pages and closes the file.
    void Cerrar();

    // The statement's table name and columns (exposed for tests of the parser).
    static void AnalizarCreateTable(const QString& sentencia, QString& nombre,
                                    std::vector<Columna>& columnas);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace jet
