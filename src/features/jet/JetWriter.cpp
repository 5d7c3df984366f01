/*
 * Writes a Jet 4 database with one user table, page by page. The constructor reserves the fixed
 * pages and the system tables, creating the table reserves its definition pages, and each added
 * row goes into a page kept in memory until it is full. Closing flushes those pages and then
 * writes the catalogue, the usage maps, the definitions and the header, in that order, because
 * each of the later parts needs counts or pointers known only after the earlier ones. Page numbers
 * come from a single counter, and a page may be written long after its number was given out.
 */
#include "features/jet/JetWriter.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace jet {

namespace {

// A page's place in the file is its number times this size.
constexpr int kPagina = 4096;
// A data page: type, constant 1, free space, owner (table definition page or "LVAL"), write
// stamp, row count, then the row offsets; rows fill the page from its end.
constexpr int kCabeceraDatos = 14;
// 4096 - 14 - 2 = 4080 bytes: the largest row that fits an empty page together with its own
// two-byte offset.
constexpr int kMaxFilaPagina = kPagina - kCabeceraDatos - 2;
// Row pointers keep the row number in one byte.
constexpr int kMaxFilasPorPagina = 255;
// Long values up to this size stay inside the row.
constexpr int kMaxLargoEnLinea = 64;
// A long-value chain row: the next pointer and the piece.
constexpr int kMaxTrozoLargo = kMaxFilaPagina - 4;
// Texts of at most this many characters may be stored compressed in a long value.
constexpr int kMaxMemoComprimido = 1024;
// Usage maps: a map row holds a type byte and 68 bytes: a first page and 512 pages of bits, or
// 17 pointers to map pages of 4092 bytes of bits each.
constexpr int kBytesMapa = 64;
// 17 pointers of four bytes take 68 bytes, the same as the four-byte first page plus 64 bytes of
// bits, so both kinds of map row are 69 bytes long.
constexpr int kPunterosMapa = 17;
// 4092 * 8 = 32736 pages per map page; 17 of them cover 556512 pages, which is the largest file
// Mapa can describe with pointers.
constexpr int kBitsPaginaMapa = (kPagina - 4) * 8;
constexpr quint32 kEtiquetaTabla = 1625;
constexpr quint16 kOrdenGeneral = 0x0409;
constexpr int kMaxColumnas = 255;
constexpr int kMaxNombre = 64;

// The catalogue's well-known objects.
constexpr qint32 kIdRaiz = 0x0F000000;
constexpr qint32 kIdTablas = 0x0F000001;
constexpr qint32 kIdBasesDatos = 0x0F000002;
constexpr qint32 kIdRelaciones = 0x0F000003;
constexpr qint32 kBanderaSistema = qint32(0x80000002u);
constexpr qint32 kBanderaContenedor = qint32(0x80000000u);

// The Pon functions overwrite bytes that must already exist, while the Agrega functions lengthen
// the array. Both put the low byte first: 0x1234 becomes 34 12.
void Pon16(QByteArray& b, int pos, quint16 v) {
    b[pos] = char(v & 0xFF);
    b[pos + 1] = char(v >> 8);
}
void Pon32(QByteArray& b, int pos, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b[pos + i] = char((v >> (8 * i)) & 0xFF);
}
void Agrega8(QByteArray& b, quint8 v) {
    b.append(char(v));
}
void Agrega16(QByteArray& b, quint16 v) {
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}
void Agrega32(QByteArray& b, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}
void Agrega64(QByteArray& b, quint64 v) {
    for (int i = 0; i < 8; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}
void AgregaDoble(QByteArray& b, double d) {
    quint64 v;
    // Copies the bit pattern of the double; a cast would convert the number and lose its fraction.
    std::memcpy(&v, &d, 8);
    Agrega64(b, v);
}
quint32 Puntero(int pagina, int fila) {
    // Page 5, row 3 gives 0x00000503. The row has to stay below 256 or it would spill into the
    // page number, which the limit of rows per page ensures.
    return (quint32(pagina) << 8) | quint32(fila);
}

// Jet 4 text: "FF FE" and one byte per character when every character fits in one byte (and is
// not NUL, which switches the form); else UCS-2 little endian.
QByteArray CodificarTexto(const QString& s, bool permitirCompresion) {
    // An empty text gets no marker and yields no bytes. "Año" takes 5 bytes compressed (FF FE 41
    // F1 6F) and 6 bytes otherwise.
    bool comprimible = permitirCompresion && !s.isEmpty();
    for (QChar c : s)
        if (c.unicode() == 0 || c.unicode() > 0xFF) {
            comprimible = false;
            break;
        }
    QByteArray out;
    if (comprimible) {
        out.reserve(s.size() + 2);
        out.append(char(0xFF));
        out.append(char(0xFE));
        for (QChar c : s)
            out.append(char(c.unicode()));
    } else {
        out.reserve(s.size() * 2);
        for (QChar c : s)
            Agrega16(out, c.unicode());
    }
    return out;
}

bool EsFija(TipoColumna t) {
    switch (t) {
    case TipoColumna::Texto:
    case TipoColumna::Binario:
    case TipoColumna::Memo:
    case TipoColumna::BinarioLargo:
        return false;
    // A type added to the enumeration counts as fixed unless it is listed above, and LongitudFija
    // then gives it 8 bytes.
    default:
        return true;
    }
}

bool EsLarga(TipoColumna t) {
    return t == TipoColumna::Memo || t == TipoColumna::BinarioLargo;
}

// These sizes lay out the fixed block in Definir, so they must equal the bytes that Fila produces
// for each type; a longer value would overwrite the next column.
int LongitudFija(TipoColumna t) {
    switch (t) {
    case TipoColumna::Booleano:
        return 0; // the value lives in the null mask
    case TipoColumna::Byte:
        return 1;
    case TipoColumna::Entero:
        return 2;
    case TipoColumna::EnteroLargo:
    case TipoColumna::Simple:
        return 4;
    default:
        return 8;
    }
}

// RC4, which masks the definition page's header.
void Rc4(const quint8* clave, int largoClave, quint8* datos, int largo) {
    // The key fills and shuffles the table, then each data byte is XORed in place with one byte of
    // the stream, so the same call with the same key restores the data. The key length is used as
    // a divisor and must not be zero.
    quint8 s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = quint8(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + clave[i % largoClave]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    for (int k = 0, i = 0, j = 0; k < largo; ++k) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        datos[k] ^= s[(s[i] + s[j]) & 0xFF];
    }
}

// A page of rows being filled from its end.
struct PaginaFilas {
    int numero = -1;
    QByteArray buf;
    std::vector<quint16> offsets;
    // Position of the lowest byte taken by a row. It starts one past the page's end and moves down
    // as rows are added.
    int fin = kPagina;

    explicit PaginaFilas(int n) : numero(n), buf(kPagina, '\0') {}
    bool Cabe(int largo) const {
        // The new row's own offset is counted too: on an empty page 14 + 2 <= 4096 - largo, so
        // rows of up to 4080 bytes fit.
        return int(offsets.size()) < kMaxFilasPorPagina &&
               kCabeceraDatos + 2 * (int(offsets.size()) + 1) <= fin - largo;
    }
    int Agregar(const QByteArray& fila) {
        // There is no check here: the caller must have asked Cabe first, or the copy would run
        // over the offsets or start before the buffer. The index returned is the row number that
        // Puntero needs.
        fin -= int(fila.size());
        std::memcpy(buf.data() + fin, fila.constData(), std::size_t(fila.size()));
        // Only the start is kept, since a row ends where the previous one begins: rows of 100 and
        // 50 bytes get offsets 3996 and 3946.
        offsets.push_back(quint16(fin));
        return int(offsets.size()) - 1;
    }
    // The page ready to write, owned by the table definition at `propietario` (-1: "LVAL").
    QByteArray Terminar(int propietario) {
        buf[0] = 0x01;
        buf[1] = 0x01;
        const int n = int(offsets.size());
        // Free space is the gap between the last offset and the lowest row. With those two rows it
        // would be 3946 - (14 + 4) = 3928.
        Pon16(buf, 2, quint16(fin - (kCabeceraDatos + 2 * n)));
        if (propietario < 0)
            std::memcpy(buf.data() + 4, "LVAL", 4);
        else
            Pon32(buf, 4, quint32(propietario));
        Pon32(buf, 8, 0);
        Pon16(buf, 12, quint16(n));
        for (int i = 0; i < n; ++i)
            Pon16(buf, kCabeceraDatos + 2 * i, offsets[std::size_t(i)]);
        return buf;
    }
};

// A column with its place in a row. offsetF is a byte position within the fixed block, while
// offsetV is an ordinal among the variable columns; for either kind of column the other one stays
// 0.
struct ColumnaInterna {
    Columna def;
    int numero = 0;
    int offsetF = 0;
    int offsetV = 0;
    int largo = 0; // col_len
    bool fija = true;
};

} // namespace

// One table: its definition, its pages and the rows it holds.
struct Tabla {
    QString nombre;
    bool sistema = false;
    std::vector<ColumnaInterna> cols;
    std::vector<int> fijas, variables; // indexes into cols, in column order
    int largoFijas = 0;
    // The first of these pages identifies the table: it is the owner written in the table's data
    // pages and its Id in the catalogue.
    std::vector<int> paginasTdef;
    std::vector<int> paginasDatos;
    // Null until the first row arrives and again after a flush. Its number is already in
    // paginasDatos while its contents are still only in memory.
    std::unique_ptr<PaginaFilas> actual;
    // Long-value pages of each long column (by index into cols).
    std::map<int, std::vector<int>> paginasLargas;
    std::map<int, std::unique_ptr<PaginaFilas>> largaActual;
    // Part of the definition, so the definition can be written only after the last row.
    qint64 filas = 0;
    // Usage map rows (pointers), set while the maps are written.
    quint32 mapaUsadas = 0, mapaLibres = 0;
    std::map<int, std::pair<quint32, quint32>> mapasLargas;
};

struct TJetWriter::Impl {
    QFile archivo;
    Opciones opciones;
    int paginas = 0; // pages allocated so far
    Tabla objetos, aces, consultas, relaciones;
    std::unique_ptr<Tabla> usuario;
    std::vector<Columna> columnas;
    bool cerrado = false;

    // Only hands out a number. Whoever takes it must write the page before the end, since Cerrar
    // compares the file's size with this counter.
    int NuevaPagina() { return paginas++; }

    void EscribirPagina(int numero, const QByteArray& pagina) {
        // Pages may arrive in any order, because each write seeks to its own place. The buffer
        // must be exactly one page long, or the write counts as failed.
        if (!archivo.seek(qint64(numero) * kPagina) || archivo.write(pagina) != kPagina)
            throw EInOutError(QStringLiteral("No fue posible escribir el archivo ") +
                              QDir::toNativeSeparators(archivo.fileName()) + QStringLiteral(": ") +
                              archivo.errorString());
    }

    static void Definir(Tabla& t, const QString& nombre, const std::vector<Columna>& columnas, bool sistema) {
        t.nombre = nombre;
        t.sistema = sistema;
        int offF = 0, offV = 0;
        for (std::size_t i = 0; i < columnas.size(); ++i) {
            ColumnaInterna c;
            c.def = columnas[i];
            c.numero = int(i);
            c.fija = EsFija(c.def.tipo);
            if (c.fija) {
                c.offsetF = offF;
                // A boolean declares a length of 1 but takes no room in the block. Byte, Booleano
                // and EnteroLargo in a row get offsets 0, 1 and 1, and the block is 5 bytes long.
                c.largo = c.def.tipo == TipoColumna::Booleano ? 1 : LongitudFija(c.def.tipo);
                offF += LongitudFija(c.def.tipo);
                t.fijas.push_back(int(i));
            } else {
                c.offsetV = offV++;
                // Text length is declared in bytes at two per character, so 50 characters give
                // 100; long types declare 0.
                c.largo = c.def.tipo == TipoColumna::Texto     ? 2 * c.def.longitud
                          : c.def.tipo == TipoColumna::Binario ? c.def.longitud
                                                               : 0;
                t.variables.push_back(int(i));
            }
            t.cols.push_back(c);
            // The entry is made now with zero pointers so the definition already has its final
            // size when its pages are reserved; Cerrar fills in the real values.
            if (EsLarga(c.def.tipo))
                t.mapasLargas[int(i)] = {0, 0};
        }
        t.largoFijas = offF;
    }

    // The definition's bytes after the page header of its first page.
    static QByteArray Definicion(const Tabla& t) {
        // Every count and pointer has a fixed width, so the size depends on the columns and not on
        // the rows or maps. That allows the pages to be reserved before any row exists.
        QByteArray b;
        Agrega32(b, 0); // length, set below
        Agrega32(b, kEtiquetaTabla);
        Agrega32(b, quint32(t.filas));
        Agrega32(b, 0); // next autonumber
        Agrega8(b, 0);  // autonumber off
        b.append(3, '\0');
        Agrega32(b, 0);
        b.append(8, '\0');
        Agrega8(b, t.sistema ? 0x53 : 0x4E);
        Agrega16(b, quint16(t.cols.size()));
        Agrega16(b, quint16(t.variables.size()));
        Agrega16(b, quint16(t.cols.size()));
        Agrega32(b, 0); // logical indexes
        Agrega32(b, 0); // index entries
        Agrega32(b, t.mapaUsadas);
        Agrega32(b, t.mapaLibres);
        for (const ColumnaInterna& c : t.cols) {
            Agrega8(b, quint8(c.def.tipo));
            Agrega32(b, kEtiquetaTabla);
            Agrega16(b, quint16(c.numero));
            Agrega16(b, quint16(c.offsetV));
            Agrega16(b, quint16(c.numero)); // column id
            const bool texto = c.def.tipo == TipoColumna::Texto || c.def.tipo == TipoColumna::Memo;
            Agrega16(b, texto ? kOrdenGeneral : 0);
            Agrega16(b, 0);
            quint8 banderas = 0x02; // updatable
            if (c.fija)
                banderas |= 0x01;
            if (t.sistema)
                banderas |= 0x10;
            Agrega8(b, banderas);
            Agrega8(b, texto ? 0x01 : 0x00); // compressed unicode
            Agrega32(b, 0);
            Agrega16(b, quint16(c.offsetF));
            Agrega16(b, quint16(c.largo));
        }
        // The names follow the whole block of column records, in the same order, each after its
        // length in bytes: "ID" is written as 4 and then four bytes.
        for (const ColumnaInterna& c : t.cols) {
            const QByteArray n = CodificarTexto(c.def.nombre, false);
            Agrega16(b, quint16(n.size()));
            b.append(n);
        }
        // One ten-byte entry per long column, in ascending column order because the map is sorted
        // by index.
        for (const auto& [col, mapas] : t.mapasLargas) {
            Agrega16(b, quint16(t.cols[std::size_t(col)].numero));
            Agrega32(b, mapas.first);
            Agrega32(b, mapas.second);
        }
        Agrega16(b, 0xFFFF);
        // Readers step to the next page when an item ends right at a page's end.
        if ((b.size() + 8) % (kPagina - 8) == 0)
            Agrega16(b, 0);
        // Set last, so the length includes this field itself and the two padding bytes, when they
        // are added.
        Pon32(b, 0, quint32(b.size()));
        return b;
    }

    static int PaginasDefinicion(const Tabla& t) {
        // Rounds up to pages of 4088 usable bytes: 4088 bytes need one page and 4089 need two.
        return (int(Definicion(t).size()) + (kPagina - 8) - 1) / (kPagina - 8);
    }

    void EscribirDefinicion(const Tabla& t) {
        const QByteArray d = Definicion(t);
        const int trozo = kPagina - 8;
        const int n = (int(d.size()) + trozo - 1) / trozo;
        // The page numbers were given out long before this point and others may follow them, so
        // the definition cannot grow into more pages here.
        if (n > int(t.paginasTdef.size()))
            throw Exception(QStringLiteral("La definición de la tabla ") + t.nombre +
                            QStringLiteral(" no cabe en las páginas reservadas."));
        for (int i = 0; i < n; ++i) {
            QByteArray p(kPagina, '\0');
            p[0] = 0x02;
            p[1] = 0x01;
            const QByteArray parte = d.mid(i * trozo, trozo);
            Pon16(p, 2, quint16(std::max(0, trozo - int(parte.size()))));
            // Each page points to the next one of the same definition and the last one holds 0.
            Pon32(p, 4, i + 1 < n ? quint32(t.paginasTdef[std::size_t(i + 1)]) : 0);
            std::memcpy(p.data() + 8, parte.constData(), std::size_t(parte.size()));
            EscribirPagina(t.paginasTdef[std::size_t(i)], p);
        }
    }

    // Stores a long value: inline when short, else one long-value row, else a chain of rows.
    QByteArray ValorLargo(Tabla& t, int col, const QByteArray& datos) {
        QByteArray h;
        const quint32 largo = quint32(datos.size());
        // The top two bits of the length word tell how the value is stored, which leaves 30 bits
        // for the length itself.
        if (largo > 0x3FFFFFFF)
            throw Exception(QStringLiteral("El valor de la columna ") + t.cols[std::size_t(col)].def.nombre +
                            QStringLiteral(" excede el tamaño permitido."));
        if (datos.size() <= kMaxLargoEnLinea) {
            // Bit 31 marks a value kept in the row, bit 30 below marks a single long-value row,
            // and neither bit marks a chain. The header is 12 bytes in each case, so 64 bytes of
            // data take 76 in the row.
            Agrega32(h, largo | 0x80000000u);
            Agrega32(h, 0);
            Agrega32(h, 0);
            h.append(datos);
            return h;
        }
        if (datos.size() <= kMaxFilaPagina) {
            Agrega32(h, largo | 0x40000000u);
            Agrega32(h, FilaLarga(t, col, datos));
            Agrega32(h, 0);
            return h;
        }
        // Chain: pieces from the last to the first, each pointing to the one after it.
        const int trozos = (int(datos.size()) + kMaxTrozoLargo - 1) / kMaxTrozoLargo;
        // Going backwards means the pointer to the following piece is known when a piece is
        // stored. 10000 bytes make pieces of 4076, 4076 and 1848; the last is stored first with
        // pointer 0, and the header ends up pointing to the first.
        quint32 siguiente = 0;
        for (int i = trozos - 1; i >= 0; --i) {
            QByteArray fila;
            Agrega32(fila, siguiente);
            fila.append(datos.mid(i * kMaxTrozoLargo, kMaxTrozoLargo));
            siguiente = FilaLarga(t, col, fila);
        }
        Agrega32(h, largo);
        Agrega32(h, siguiente);
        Agrega32(h, 0);
        return h;
    }

    quint32 FilaLarga(Tabla& t, int col, const QByteArray& fila) {
        // Each long column fills a page of its own, and the lookup creates an empty entry the
        // first time. A row of up to 4080 bytes, which includes a full piece with its pointer,
        // fits on a new page.
        auto& pag = t.largaActual[col];
        if (pag && !pag->Cabe(int(fila.size()))) {
            EscribirPagina(pag->numero, pag->Terminar(-1));
            pag.reset();
        }
        if (!pag) {
            pag = std::make_unique<PaginaFilas>(NuevaPagina());
            t.paginasLargas[col].push_back(pag->numero);
        }
        // The pointer can be used at once although the page is still in memory, because neither
        // its number nor the row's index will change.
        return Puntero(pag->numero, pag->Agregar(fila));
    }

    QByteArray Fila(Tabla& t, const std::vector<Variant>& valores) {
        // Builds the bytes of a row in order: column count, fixed block, variable data, table of
        // offsets and presence mask. Long values are stored in their own pages along the way, and
        // the row keeps just their header, or the value itself when it is short.
        const int n = int(t.cols.size());
        if (int(valores.size()) != n)
            throw Exception(QStringLiteral("La fila tiene %1 valores y la tabla %2 columnas.")
                                .arg(valores.size())
                                .arg(n));
        QByteArray fila;
        fila.reserve(64 + t.largoFijas);
        // One bit per column, rounded up to bytes: 10 columns take 2 bytes, and column 9 is bit 1
        // of the second byte. A set bit means the column has a value.
        QByteArray nulos((n + 7) / 8, '\0');
        Agrega16(fila, quint16(n));
        // The block has its full size in every row, so a null fixed column still takes its bytes,
        // left as zeros with its bit clear.
        fila.append(t.largoFijas, '\0');
        auto presente = [&nulos](int c) { nulos[c / 8] = char(quint8(nulos[c / 8]) | (1u << (c % 8))); };
        auto nombre = [&t](int c) { return t.cols[std::size_t(c)].def.nombre; };
        for (int c : t.fijas) {
            const ColumnaInterna& col = t.cols[std::size_t(c)];
            const Variant& v = valores[std::size_t(c)];
            if (v.IsEmptyOrNull())
                continue;
            QByteArray b;
            switch (col.def.tipo) {
            case TipoColumna::Booleano:
                // A true value is just the bit, with nothing to copy. False leaves it clear,
                // exactly as a null does, so the two cannot be told apart in the file.
                if (v.AsBoolean())
                    presente(c);
                continue;
            case TipoColumna::Byte: {
                const int i = v.AsInteger();
                if (i < 0 || i > 255)
                    throw Exception(QStringLiteral("El valor %1 no cabe en la columna ").arg(i) + nombre(c) +
                                    QLatin1Char('.'));
                Agrega8(b, quint8(i));
                break;
            }
            case TipoColumna::Entero: {
                const int i = v.AsInteger();
                // Checked before narrowing, because the cast to 16 bits would otherwise turn 40000
                // into -25536.
                if (i < std::numeric_limits<qint16>::min() || i > std::numeric_limits<qint16>::max())
                    throw Exception(QStringLiteral("El valor %1 no cabe en la columna ").arg(i) + nombre(c) +
                                    QLatin1Char('.'));
                Agrega16(b, quint16(qint16(i)));
                break;
            }
            case TipoColumna::EnteroLargo:
                Agrega32(b, quint32(v.AsInteger()));
                break;
            case TipoColumna::Moneda:
                // Stored as a whole number of ten-thousandths: 12.34 becomes 123400. The rounding
                // absorbs the small error of the binary fraction, which a plain cast would cut
                // off.
                Agrega64(b, quint64(qint64(std::llround(v.AsFloat() * 10000.0))));
                break;
            case TipoColumna::Simple: {
                const float f = float(v.AsFloat());
                quint32 u;
                std::memcpy(&u, &f, 4);
                Agrega32(b, u);
                break;
            }
            case TipoColumna::Doble:
                AgregaDoble(b, v.AsFloat());
                break;
            case TipoColumna::FechaHora:
                // A value that is not a date is taken as the date's numeric form and written
                // without conversion.
                AgregaDoble(b, v.VarType() == TVarType::Date ? v.AsDateTime().Val() : v.AsFloat());
                break;
            default:
                break;
            }
            // The 2 skips the column count at the start of the row, which offsetF does not
            // include.
            std::memcpy(fila.data() + 2 + col.offsetF, b.constData(), std::size_t(b.size()));
            presente(c);
        }
        std::vector<quint16> offsets;
        offsets.reserve(t.variables.size());
        for (int c : t.variables) {
            // Recorded before the null test, so a null column keeps its slot and simply has no
            // length: its offset equals that of the column after it, or the end.
            offsets.push_back(quint16(fila.size()));
            const ColumnaInterna& col = t.cols[std::size_t(c)];
            const Variant& v = valores[std::size_t(c)];
            if (v.IsEmptyOrNull())
                continue;
            switch (col.def.tipo) {
            case TipoColumna::Texto: {
                const QString s = v.AsString();
                // The limit is in characters, while the declared length is in bytes, so it does
                // not matter whether the text ends up compressed.
                if (s.size() > col.def.longitud)
                    throw Exception(
                        QStringLiteral("El texto de %1 caracteres no cabe en la columna ").arg(s.size()) +
                        nombre(c) + QStringLiteral(" (%1).").arg(col.def.longitud));
                fila.append(CodificarTexto(s, true));
                break;
            }
            case TipoColumna::Binario: {
                const QByteArray b = v.AsBytes();
                if (b.size() > col.def.longitud)
                    throw Exception(QStringLiteral("El valor no cabe en la columna ") + nombre(c) +
                                    QLatin1Char('.'));
                fila.append(b);
                break;
            }
            case TipoColumna::Memo: {
                const QString s = v.AsString();
                fila.append(ValorLargo(t, c, CodificarTexto(s, s.size() <= kMaxMemoComprimido)));
                break;
            }
            case TipoColumna::BinarioLargo:
                fila.append(ValorLargo(t, c, v.AsBytes()));
                break;
            default:
                break;
            }
            presente(c);
        }
        if (!t.variables.empty()) {
            // With a long integer, the text "AB" and a null text, the data starts at 6 and ends at
            // 10. The words appended are 10 (end), 10 and 6 (offsets from last to first) and 2
            // (their count), and then comes the mask 0x03.
            Agrega16(fila, quint16(fila.size())); // end of the variable data
            for (auto it = offsets.rbegin(); it != offsets.rend(); ++it)
                Agrega16(fila, *it);
            Agrega16(fila, quint16(offsets.size()));
        }
        fila.append(nulos);
        // Checked on the finished row, after long values have shrunk to their headers. A larger
        // row would not fit even on an empty page.
        if (fila.size() > kMaxFilaPagina)
            throw Exception(QStringLiteral("El registro ocupa %1 bytes y una fila admite %2.")
                                .arg(fila.size())
                                .arg(kMaxFilaPagina));
        return fila;
    }

    void AgregarFila(Tabla& t, const std::vector<Variant>& valores) {
        // The row is encoded before any data page is touched, so a value that does not fit its
        // column raises without changing the current page or the row count. Encoding may itself
        // take pages for long values.
        const QByteArray fila = Fila(t, valores);
        if (t.actual && !t.actual->Cabe(int(fila.size()))) {
            // The full page is written for good here. Rows are not moved back to earlier pages
            // that still have some room.
            EscribirPagina(t.actual->numero, t.actual->Terminar(t.paginasTdef.front()));
            t.actual.reset();
        }
        if (!t.actual) {
            t.actual = std::make_unique<PaginaFilas>(NuevaPagina());
            t.paginasDatos.push_back(t.actual->numero);
        }
        t.actual->Agregar(fila);
        ++t.filas;
    }

    void TerminarPaginas(Tabla& t) {
        // The last page of rows and the last page of each long column have not been written yet,
        // since pages are otherwise written only when the next row does not fit.
        if (t.actual) {
            EscribirPagina(t.actual->numero, t.actual->Terminar(t.paginasTdef.front()));
            t.actual.reset();
        }
        for (auto& [col, pag] : t.largaActual)
            if (pag)
                EscribirPagina(pag->numero, pag->Terminar(-1));
        t.largaActual.clear();
    }

    // A usage map row over `paginas`: the bits inline when they fit, else pointers to map pages
    // (written here).
    QByteArray Mapa(const std::vector<int>& paginas) {
        QByteArray m;
        // An empty list gives 0 and 0, which falls into the inline form with every bit clear
        // unless map pages are forced.
        const int primera = paginas.empty() ? 0 : *std::min_element(paginas.begin(), paginas.end());
        const int ultima = paginas.empty() ? 0 : *std::max_element(paginas.begin(), paginas.end());
        // The span decides, not the number of pages: 512 consecutive pages fit inline. Pages 7 and
        // 9 give first page 7 and bits 0 and 2, so the first byte of bits is 0x05.
        if (!opciones.forzarMapasEnPaginas && ultima - primera < kBytesMapa * 8) {
            Agrega8(m, 0x00);
            Agrega32(m, quint32(primera));
            QByteArray bits(kBytesMapa, '\0');
            for (int p : paginas)
                bits[(p - primera) / 8] = char(quint8(bits[(p - primera) / 8]) | (1u << ((p - primera) % 8)));
            m.append(bits);
            return m;
        }
        // Map pages count from page 0 and not from the first page in the list. With a last page of
        // 40000 two are needed; its bit is 40000 - 32736 = 7264 of the second, in byte 4 + 908.
        const int necesarias = ultima / kBitsPaginaMapa + 1;
        if (necesarias > kPunterosMapa)
            throw Exception(QStringLiteral("El archivo excede el tamaño que admite el formato."));
        std::vector<QByteArray> hojas(static_cast<std::size_t>(necesarias));
        for (int p : paginas) {
            QByteArray& h = hojas[std::size_t(p / kBitsPaginaMapa)];
            // A map page is created when the first page in its range turns up. A range without
            // pages stays empty and gets pointer 0 below.
            if (h.isEmpty()) {
                h = QByteArray(kPagina, '\0');
                h[0] = 0x05;
                h[1] = 0x01;
            }
            const int bit = p % kBitsPaginaMapa;
            h[4 + bit / 8] = char(quint8(h[4 + bit / 8]) | (1u << (bit % 8)));
        }
        Agrega8(m, 0x01);
        for (int i = 0; i < kPunterosMapa; ++i) {
            if (i < necesarias && !hojas[std::size_t(i)].isEmpty()) {
                // The number is taken after the table's own pages are settled, so writing the map
                // does not change the list it describes.
                const int n = NuevaPagina();
                EscribirPagina(n, hojas[std::size_t(i)]);
                Agrega32(m, quint32(n));
            } else {
                Agrega32(m, 0);
            }
        }
        return m;
    }

    void CatalogoFila(std::vector<std::vector<Variant>>& filas, qint32 id, qint32 padre,
                      const QString& nombre, int tipo, qint32 banderas) {
        const TDateTime ahora = Now();
        // The positions follow the MSysObjects columns as the constructor defines them, so
        // reordering those columns means changing the indexes here. Columns that are not set stay
        // null.
        std::vector<Variant> f(objetos.cols.size(), Variant::Null());
        f[0] = int(id);
        f[1] = int(padre);
        f[2] = nombre;
        f[3] = tipo;
        f[4] = ahora;
        f[5] = ahora;
        f[7] = int(banderas);
        filas.push_back(std::move(f));
    }
};

TJetWriter::TJetWriter(const QString& archivo, Opciones opciones) : d(std::make_unique<Impl>()) {
    d->opciones = opciones;
    d->archivo.setFileName(archivo);
    // Truncate empties an existing file right away, before any table is known.
    if (!d->archivo.open(QIODevice::ReadWrite | QIODevice::Truncate))
        throw EInOutError(QStringLiteral("No fue posible crear el archivo ") +
                          QDir::toNativeSeparators(archivo) + QStringLiteral(": ") +
                          d->archivo.errorString());
    // Pages 0 (definition) and 1 (usage maps) first; the catalogue's definition is always page 2.
    d->NuevaPagina();
    d->NuevaPagina();

    using T = TipoColumna;
    // CatalogoFila fills these columns by position, from Id at 0 to Flags at 7.
    Impl::Definir(d->objetos, QStringLiteral("MSysObjects"),
                  {{QStringLiteral("Id"), T::EnteroLargo},
                   {QStringLiteral("ParentId"), T::EnteroLargo},
                   {QStringLiteral("Name"), T::Texto, 255},
                   {QStringLiteral("Type"), T::Entero},
                   {QStringLiteral("DateCreate"), T::FechaHora},
                   {QStringLiteral("DateUpdate"), T::FechaHora},
                   {QStringLiteral("Owner"), T::Binario, 255},
                   {QStringLiteral("Flags"), T::EnteroLargo},
                   {QStringLiteral("Database"), T::Memo},
                   {QStringLiteral("Connect"), T::Memo},
                   {QStringLiteral("ForeignName"), T::Texto, 255},
                   {QStringLiteral("RmtInfoShort"), T::Binario, 255},
                   {QStringLiteral("RmtInfoLong"), T::BinarioLargo},
                   {QStringLiteral("Lv"), T::BinarioLargo},
                   {QStringLiteral("LvProp"), T::BinarioLargo},
                   {QStringLiteral("LvModule"), T::BinarioLargo},
                   {QStringLiteral("LvExtra"), T::BinarioLargo}},
                  true);
    Impl::Definir(d->aces, QStringLiteral("MSysACEs"),
                  {{QStringLiteral("ACM"), T::EnteroLargo},
                   {QStringLiteral("FInheritable"), T::Booleano},
                   {QStringLiteral("ObjectId"), T::EnteroLargo},
                   {QStringLiteral("SID"), T::Binario, 255}},
                  true);
    Impl::Definir(d->consultas, QStringLiteral("MSysQueries"),
                  {{QStringLiteral("Attribute"), T::Byte},
                   {QStringLiteral("Expression"), T::Memo},
                   {QStringLiteral("Flag"), T::Entero},
                   {QStringLiteral("LvExtra"), T::BinarioLargo},
                   {QStringLiteral("Name1"), T::Memo},
                   {QStringLiteral("Name2"), T::Memo},
                   {QStringLiteral("ObjectId"), T::EnteroLargo},
                   {QStringLiteral("Order"), T::Binario, 255}},
                  true);
    Impl::Definir(d->relaciones, QStringLiteral("MSysRelationships"),
                  {{QStringLiteral("ccolumn"), T::EnteroLargo},
                   {QStringLiteral("grbit"), T::EnteroLargo},
                   {QStringLiteral("icolumn"), T::EnteroLargo},
                   {QStringLiteral("szColumn"), T::Texto, 64},
                   {QStringLiteral("szObject"), T::Texto, 64},
                   {QStringLiteral("szReferencedColumn"), T::Texto, 64},
                   {QStringLiteral("szReferencedObject"), T::Texto, 64},
                   {QStringLiteral("szRelationship"), T::Texto, 64}},
                  true);
    // Definitions of the catalogue: 2, its one data page 3, then the three empty tables.
    d->objetos.paginasTdef = {d->NuevaPagina()};
    // The catalogue gets its data page in advance, and Cerrar fills it in one go. The three system
    // tables then take pages 4, 5 and 6, so the user table's definition starts at page 7.
    d->objetos.paginasDatos = {d->NuevaPagina()};
    for (Tabla* t : {&d->aces, &d->consultas, &d->relaciones})
        t->paginasTdef = {d->NuevaPagina()};
}

TJetWriter::~TJetWriter() {
    // Only closes the file. Without an earlier Cerrar the header, catalogue, maps and definitions
    // have not been written, and what remains is not a readable database.
    if (d->archivo.isOpen())
        d->archivo.close();
}

const std::vector<Columna>& TJetWriter::Columnas() const {
    return d->columnas;
}

qint64 TJetWriter::Filas() const {
    // Counts rows already accepted, including those whose page is still in memory; 0 before the
    // table exists.
    return d->usuario ? d->usuario->filas : 0;
}

void TJetWriter::CrearTabla(const QString& nombre, const std::vector<Columna>& columnas) {
    // The checks come before any change of state, so after a rejected call the writer can be given
    // a corrected table.
    if (d->usuario)
        throw Exception(QStringLiteral("La base de datos ya tiene su tabla."));
    if (nombre.trimmed().isEmpty() || nombre.size() > kMaxNombre)
        throw Exception(QStringLiteral("El nombre de tabla \"") + nombre +
                        QStringLiteral("\" no es válido."));
    if (columnas.empty() || int(columnas.size()) > kMaxColumnas)
        throw Exception(QStringLiteral("Una tabla tiene de 1 a %1 columnas.").arg(kMaxColumnas));
    QStringList vistos;
    for (const Columna& c : columnas) {
        if (c.nombre.trimmed().isEmpty() || c.nombre.size() > kMaxNombre)
            throw Exception(QStringLiteral("El nombre de columna \"") + c.nombre +
                            QStringLiteral("\" no es válido."));
        // Case is ignored, so "Total" and "TOTAL" clash.
        if (vistos.contains(c.nombre, Qt::CaseInsensitive))
            throw Exception(QStringLiteral("La columna ") + c.nombre + QStringLiteral(" está repetida."));
        vistos << c.nombre;
        if (c.tipo == TipoColumna::Texto && (c.longitud < 1 || c.longitud > 255))
            throw Exception(QStringLiteral("La columna de texto ") + c.nombre +
                            QStringLiteral(" admite de 1 a 255 caracteres."));
        if (c.tipo == TipoColumna::Binario && (c.longitud < 1 || c.longitud > 255))
            throw Exception(QStringLiteral("La columna binaria ") + c.nombre +
                            QStringLiteral(" admite de 1 a 255 bytes."));
    }
    auto t = std::make_unique<Tabla>();
    Impl::Definir(*t, nombre, columnas, false);
    // The definition's pages are reserved before the first row, because each data page carries the
    // number of the first one as its owner.
    const int n = Impl::PaginasDefinicion(*t);
    for (int i = 0; i < n; ++i)
        t->paginasTdef.push_back(d->NuevaPagina());
    d->usuario = std::move(t);
    d->columnas = columnas;
}

void TJetWriter::CrearTablaSql(const QString& sentencia) {
    QString nombre;
    std::vector<Columna> columnas;
    AnalizarCreateTable(sentencia, nombre, columnas);
    CrearTabla(nombre, columnas);
}

void TJetWriter::AnalizarCreateTable(const QString& sentencia, QString& nombre,
                                     std::vector<Columna>& columnas) {
    // A bracketed name may contain spaces. The list runs up to the last closing parenthesis, so in
    // T (A VARCHAR(20), B INTEGER) the one after 20 does not end it.
    static const QRegularExpression cabeza(
        QStringLiteral(R"(^\s*CREATE\s+TABLE\s+(\[[^\]]+\]|\S+?)\s*\((.*)\)\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto m = cabeza.match(sentencia);
    if (!m.hasMatch())
        throw Exception(QStringLiteral("Sentencia CREATE TABLE no válida: ") + sentencia);
    auto sinCorchetes = [](QString s) {
        s = s.trimmed();
        if (s.startsWith(QLatin1Char('[')) && s.endsWith(QLatin1Char(']')))
            s = s.mid(1, s.size() - 2);
        return s;
    };
    nombre = sinCorchetes(m.captured(1));
    columnas.clear();
    // Definitions split at the commas outside parentheses.
    QStringList defs;
    QString actual;
    int nivel = 0;
    for (QChar c : m.captured(2)) {
        if (c == QLatin1Char('('))
            ++nivel;
        else if (c == QLatin1Char(')'))
            --nivel;
        // The comma inside DECIMAL(10, 2) does not split, so the definition is rejected whole and
        // is quoted complete in the message.
        if (c == QLatin1Char(',') && nivel == 0) {
            defs << actual;
            actual.clear();
        } else {
            actual += c;
        }
    }
    // The last definition has no comma after it. An empty list or a trailing comma leaves an empty
    // definition here, which is rejected below.
    defs << actual;
    // The pattern is a name, a one-word type and an optional single number, so anything after
    // that, such as NOT NULL, makes the definition invalid.
    static const QRegularExpression columna(
        QStringLiteral(R"(^\s*(\[[^\]]+\]|\S+)\s+([A-Za-z]+)\s*(?:\(\s*(\d+)\s*\))?\s*$)"));
    static const std::map<QString, TipoColumna> tipos = {
        {QStringLiteral("VARCHAR"), TipoColumna::Texto},
        {QStringLiteral("TEXT"), TipoColumna::Texto},
        {QStringLiteral("CHAR"), TipoColumna::Texto},
        {QStringLiteral("SMALLINT"), TipoColumna::Entero},
        {QStringLiteral("SHORT"), TipoColumna::Entero},
        {QStringLiteral("INTEGER"), TipoColumna::EnteroLargo},
        {QStringLiteral("LONG"), TipoColumna::EnteroLargo},
        {QStringLiteral("INT"), TipoColumna::EnteroLargo},
        {QStringLiteral("DOUBLE"), TipoColumna::Doble},
        {QStringLiteral("FLOAT"), TipoColumna::Doble},
        {QStringLiteral("REAL"), TipoColumna::Simple},
        {QStringLiteral("DATETIME"), TipoColumna::FechaHora},
        {QStringLiteral("LONGBINARY"), TipoColumna::BinarioLargo},
        {QStringLiteral("MEMO"), TipoColumna::Memo},
        {QStringLiteral("BYTE"), TipoColumna::Byte},
        {QStringLiteral("BIT"), TipoColumna::Booleano},
        {QStringLiteral("CURRENCY"), TipoColumna::Moneda},
        {QStringLiteral("BINARY"), TipoColumna::Binario},
    };
    for (const QString& def : defs) {
        const auto c = columna.match(def);
        // The type is looked up in upper case. A definition that does not match and an unknown
        // type both end at the same place, so one test rejects both.
        const auto tipo = c.hasMatch() ? tipos.find(c.captured(2).toUpper()) : tipos.end();
        if (tipo == tipos.end())
            throw Exception(QStringLiteral("Definición de columna no válida: ") + def.trimmed());
        Columna col{sinCorchetes(c.captured(1)), tipo->second, 0};
        // A missing size means 255. A size given to another type, as in INTEGER(4), is accepted
        // and ignored. The range is checked in CrearTabla.
        if (col.tipo == TipoColumna::Texto || col.tipo == TipoColumna::Binario)
            col.longitud = c.captured(3).isEmpty() ? 255 : c.captured(3).toInt();
        columnas.push_back(col);
    }
}

void TJetWriter::AgregarFila(const std::vector<Variant>& valores) {
    if (!d->usuario)
        throw Exception(QStringLiteral("La base de datos no tiene tabla."));
    d->AgregarFila(*d->usuario, valores);
}

void TJetWriter::Cerrar() {
    if (d->cerrado)
        return;
    if (!d->usuario)
        throw Exception(QStringLiteral("La base de datos no tiene tabla."));
    Tabla& u = *d->usuario;
    // The remaining rows go out first, while the table's page lists and row count are final and
    // can still be copied into the maps and the definition.
    d->TerminarPaginas(u);

    // The catalogue's rows.
    std::vector<std::vector<Variant>> filas;
    d->CatalogoFila(filas, kIdTablas, kIdRaiz, QStringLiteral("Tables"), 3, kBanderaContenedor);
    d->CatalogoFila(filas, kIdBasesDatos, kIdRaiz, QStringLiteral("Databases"), 3, kBanderaContenedor);
    d->CatalogoFila(filas, kIdRelaciones, kIdRaiz, QStringLiteral("Relationships"), 3, kBanderaContenedor);
    // A table's Id is the number of its first definition page, which is how a reader gets from the
    // catalogue to the table.
    for (const Tabla* t : {&d->objetos, &d->aces, &d->consultas, &d->relaciones})
        d->CatalogoFila(filas, t->paginasTdef.front(), kIdTablas, t->nombre, 1, kBanderaSistema);
    d->CatalogoFila(filas, u.paginasTdef.front(), kIdTablas, u.nombre, 1, 0);
    // Built here and not through AgregarFila, because the catalogue must stay on the page reserved
    // for it; running out of room is an error and not a reason to take another page.
    PaginaFilas catalogo(d->objetos.paginasDatos.front());
    for (const auto& f : filas) {
        const QByteArray fila = d->Fila(d->objetos, f);
        if (!catalogo.Cabe(int(fila.size())))
            throw Exception(QStringLiteral("El catálogo no cabe en su página."));
        catalogo.Agregar(fila);
        // Ends at 8 (three containers, four system tables and the user's), and the catalogue's
        // definition written below includes it.
        ++d->objetos.filas;
    }
    d->EscribirPagina(catalogo.numero, catalogo.Terminar(d->objetos.paginasTdef.front()));

    // Usage maps, all rows of page 1: first the free pages of the file (none), then per table
    // its pages and its pages with room (none are offered for new rows), and the same for each
    // long column's pages.
    PaginaFilas mapas(1);
    auto agregarMapa = [&](const std::vector<int>& paginas) {
        const QByteArray m = d->Mapa(paginas);
        // With 69-byte rows 57 maps fit on the page. The free map, the five tables and the system
        // tables' long columns use 33, which leaves room for 12 long columns in the user table.
        if (!mapas.Cabe(int(m.size())))
            throw Exception(QStringLiteral("Los mapas de páginas no caben en su página."));
        return Puntero(1, mapas.Agregar(m));
    };
    // Its pointer is not kept: what matters is that it is row 0, so nothing may be added before
    // it.
    agregarMapa({});
    for (Tabla* t : {&d->objetos, &d->aces, &d->consultas, &d->relaciones, &u}) {
        t->mapaUsadas = agregarMapa(t->paginasDatos);
        t->mapaLibres = agregarMapa({});
        for (std::size_t c = 0; c < t->cols.size(); ++c)
            if (EsLarga(t->cols[c].def.tipo)) {
                // A column whose values were all null or short has no pages of its own and gets an
                // empty map.
                const auto it = t->paginasLargas.find(int(c));
                const quint32 usadas =
                    agregarMapa(it == t->paginasLargas.end() ? std::vector<int>{} : it->second);
                t->mapasLargas[int(c)] = {usadas, agregarMapa({})};
            }
    }
    d->EscribirPagina(1, mapas.Terminar(0));

    // Written after the maps because each definition contains their pointers and the row count;
    // written earlier, they would still hold zeros.
    for (const Tabla* t : {&d->objetos, &d->aces, &d->consultas, &d->relaciones, &u})
        d->EscribirDefinicion(*t);

    // The definition page: the engine's name and version, then a header masked with RC4.
    QByteArray p0(kPagina, '\0');
    Pon32(p0, 0, 0x00000100);
    // Copies the 15 letters without the terminator; the byte after them is already zero.
    std::memcpy(p0.data() + 4, "Standard Jet DB", 15);
    Pon32(p0, 0x14, 1); // Jet 4
    Pon16(p0, 0x3C, 1252);
    Pon32(p0, 0x3E, 0); // no page encryption
    // This field and those at 0x3C and 0x3E lie within the masked range, 0x18 to 0x97, so they
    // must be set before the masking. The name and the version at 0x14 lie before it and stay
    // readable.
    Pon16(p0, 0x6E, kOrdenGeneral);
    // The creation date stays 0: Jet 4 masks the password with it, and no password is set.
    const quint8 clave[4] = {0xC7, 0xDA, 0x39, 0x6B};
    Rc4(clave, 4, reinterpret_cast<quint8*>(p0.data() + 0x18), 128);
    d->EscribirPagina(0, p0);

    // Flushing first makes pending write errors show up here. The size then has to match the pages
    // given out, which catches a short file or a last page that was never written.
    if (!d->archivo.flush() || d->archivo.size() != qint64(d->paginas) * kPagina)
        throw EInOutError(QStringLiteral("No fue posible escribir el archivo ") +
                          QDir::toNativeSeparators(d->archivo.fileName()) + QStringLiteral(": ") +
                          d->archivo.errorString());
    d->archivo.close();
    // Set at the very end, so a later call returns at once only when everything was written.
    d->cerrado = true;
}

} // namespace jet
