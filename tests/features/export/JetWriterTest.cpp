/*
 * Writes Jet databases with the writer under test and reads them back with the mdbtools programs,
 * so an independent reader judges the format. The fixture supplies a temporary folder, and
 * Exportar turns a table into CSV lines, with the heading first and row i at index i + 1. The
 * writer is closed and destroyed in an inner block before a tool opens its file. The last test
 * covers the parsing of CREATE TABLE text and the values the writer must refuse.
 */
#include "features/jet/JetWriter.h"

#include "../FeaturesTestSupport.h"
#include "ExportTestSupport.h"

#include "platform/core/SysUtils.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using jet::Columna;
using jet::TipoColumna;

// mdb-export's CSV of a table: dates as ISO texts, binaries in hex, one line per row.
QStringList Exportar(const QString& archivo, const QString& tabla) {
    const QString csv = QString::fromUtf8(Ejecutar(
        QStringLiteral("mdb-export"),
        {QStringLiteral("-D"), QStringLiteral("%Y-%m-%d %H:%M:%S"), QStringLiteral("-T"),
         QStringLiteral("%Y-%m-%d %H:%M:%S"), QStringLiteral("-b"), QStringLiteral("hex"), archivo, tabla}));
    QStringList lineas = csv.split(QLatin1Char('\n'));
    // The output ends with a line break, which leaves an empty last piece that would spoil the row
    // counts. A row of several nulls survives because it still holds commas, but a trailing null
    // row of a one-column table would be dropped too.
    while (!lineas.isEmpty() && lineas.last().isEmpty())
        lineas.removeLast();
    return lineas;
}

class JetWriterTest : public ::testing::Test {
protected:
    QString Archivo(const QString& n = QStringLiteral("datos.mdb")) const { return Dir.filePath(n); }
    QTemporaryDir Dir;
};

TEST_F(JetWriterTest, EveryColumnTypeReadsBackWithMdbTools) {
    const QString archivo = Archivo();
    {
        jet::TJetWriter w(archivo);
        w.CrearTabla(QStringLiteral("QryNmEncar"), {{QStringLiteral("COD_EMPL"), TipoColumna::EnteroLargo},
                                                    {QStringLiteral("NOM_EMPL"), TipoColumna::Texto, 30},
                                                    {QStringLiteral("NUM_DIAS"), TipoColumna::Entero},
                                                    {QStringLiteral("SAL_BASI"), TipoColumna::Doble},
                                                    {QStringLiteral("FEC_INIC"), TipoColumna::FechaHora},
                                                    {QStringLiteral("OBS_ENCA"), TipoColumna::Memo},
                                                    {QStringLiteral("FOT_EMPL"), TipoColumna::BinarioLargo}});
        // Values follow the column order. The time is added to the date as a fraction of a day,
        // and the binary starts with a zero byte, so treating it as zero-terminated text would
        // lose it.
        w.AgregarFila({79123456, QStringLiteral("PEÑA ÁLVAREZ JOSÉ"), 30, 1234567.25,
                       EncodeDate(2026, 3, 2) + EncodeTime(8, 30, 15, 0).Val(), QStringLiteral("corta"),
                       QByteArray::fromHex("00ff10")});
        // Nulls in every column.
        w.AgregarFila(std::vector<Variant>(7, Variant::Null()));
        // A text outside one byte per character, a memo on one long-value row and a binary over
        // several pages.
        QByteArray binario;
        // The cast keeps the low byte, so i = 37 gives 259 and stores 3. Since 7 is odd, all 256
        // byte values occur before the pattern repeats.
        for (int i = 0; i < 10000; ++i)
            binario.append(char(i * 7));
        // -32768 is the lowest value a 16-bit column can hold, and a date without a time must read
        // back as midnight.
        w.AgregarFila({-5, QStringLiteral("Ωmega €uro"), -32768, -0.5, EncodeDate(1999, 12, 31),
                       QString(3000, QChar(u'ñ')), binario});
        w.Cerrar();
        EXPECT_EQ(w.Filas(), 3);
    }
    EXPECT_EQ(QString::fromUtf8(Ejecutar(QStringLiteral("mdb-ver"), {archivo})).trimmed(),
              QStringLiteral("JET4"));
    // The whole output is compared, so a further table in the listing would fail the test.
    EXPECT_EQ(
        QString::fromUtf8(Ejecutar(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), archivo})).trimmed(),
        QStringLiteral("QryNmEncar"));
    const QString esquema =
        QString::fromUtf8(Ejecutar(QStringLiteral("mdb-schema"), {archivo, QStringLiteral("access")}));
    for (const char* linea : {"[COD_EMPL]\t\t\tLong Integer", "[NOM_EMPL]\t\t\tText (30)",
                              "[NUM_DIAS]\t\t\tInteger", "[SAL_BASI]\t\t\tDouble", "[FEC_INIC]\t\t\tDateTime",
                              "[OBS_ENCA]\t\t\tMemo/Hyperlink", "[FOT_EMPL]\t\t\tOLE (255)"})
        EXPECT_TRUE(esquema.contains(QString::fromLatin1(linea))) << linea << "\n" << esquema.toStdString();

    const QStringList filas = Exportar(archivo, QStringLiteral("QryNmEncar"));
    // The heading and three rows. This is an ASSERT because the indexing below would run past the
    // end of a shorter list.
    ASSERT_EQ(filas.size(), 4);
    EXPECT_EQ(filas[0], QStringLiteral("COD_EMPL,NOM_EMPL,NUM_DIAS,SAL_BASI,FEC_INIC,OBS_ENCA,FOT_EMPL"));
    EXPECT_EQ(
        filas[1],
        QStringLiteral(
            "79123456,\"PEÑA ÁLVAREZ JOSÉ\",30,1234567.25,\"2026-03-02 08:30:15\",\"corta\",\"00FF10\""));
    // Six commas separate seven nulls.
    EXPECT_EQ(filas[2], QStringLiteral(",,,,,,"));
    // Splitting on every comma works only because no value in this row contains one.
    const QStringList tercera = filas[3].split(QLatin1Char(','));
    ASSERT_EQ(tercera.size(), 7);
    EXPECT_EQ(tercera[1], QStringLiteral("\"Ωmega €uro\""));
    EXPECT_EQ(tercera[2], QStringLiteral("-32768"));
    EXPECT_EQ(tercera[4], QStringLiteral("\"1999-12-31 00:00:00\""));
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing thousands of characters.
    EXPECT_TRUE(tercera[5] == QLatin1Char('"') + QString(3000, QChar(u'ñ')) + QLatin1Char('"'));
    QByteArray binario;
    for (int i = 0; i < 10000; ++i)
        binario.append(char(i * 7));
    // toHex answers lowercase digits while the export is expected in uppercase, hence the
    // conversion.
    EXPECT_TRUE(tercera[6] ==
                QLatin1Char('"') + QString::fromLatin1(binario.toHex().toUpper()) + QLatin1Char('"'));
}

TEST_F(JetWriterTest, ManyRowsSpanManyPagesAndBothMapForms) {
    // The same rows are written with the option off and on, each to its own file, and both files
    // must read back identically.
    for (bool enPaginas : {false, true}) {
        SCOPED_TRACE(enPaginas);
        const QString archivo = Archivo(enPaginas ? QStringLiteral("b.mdb") : QStringLiteral("a.mdb"));
        {
            jet::TJetWriter w(archivo, jet::Opciones{enPaginas});
            w.CrearTablaSql(QStringLiteral("CREATE TABLE Muchos (NUM INTEGER,TXT VARCHAR (120),LARGO MEMO)"));
            // The longest text is that of row 9999, with 10 characters before the 100 repeated
            // ones, so it fits the 120 declared. Every hundredth row has a memo of 5000 letters
            // plus its number, and the others hold null there.
            for (int i = 0; i < 10000; ++i)
                w.AgregarFila({i, QStringLiteral("fila %1 ").arg(i) + QString(100, QChar(u'é')),
                               i % 100 == 0 ? Variant(QString(5000, QLatin1Char('m')) + QString::number(i))
                                            : Variant::Null()});
            w.Cerrar();
        }
        const QStringList filas = Exportar(archivo, QStringLiteral("Muchos"));
        ASSERT_EQ(filas.size(), 10001);
        // Samples both ends and the middle. Only row 0 is a multiple of 100 and so has a memo; the
        // other three must end right after the comma.
        for (int i : {0, 1, 4999, 9999}) {
            SCOPED_TRACE(i);
            const QString largo = i % 100 == 0 ? QLatin1Char('"') + QString(5000, QLatin1Char('m')) +
                                                     QString::number(i) + QLatin1Char('"')
                                               : QString();
            EXPECT_EQ(filas[i + 1], QStringLiteral("%1,\"fila %1 ").arg(i) + QString(100, QChar(u'é')) +
                                        QStringLiteral("\",") + largo);
        }
    }
}

TEST(JetWriterRules, CreateTableTextAndRefusals) {
    QString nombre;
    std::vector<Columna> cols;
    jet::TJetWriter::AnalizarCreateTable(
        QStringLiteral(
            "CREATE TABLE QryNmEncar (NOM_EMPL VARCHAR (10),COD_EMPL INTEGER,NUM SMALLINT,VAL DOUBLE,"
            "FEC DATETIME,FOT LONGBINARY,OBS MEMO)"),
        nombre, cols);
    EXPECT_EQ(nombre, QStringLiteral("QryNmEncar"));
    ASSERT_EQ(cols.size(), 7u);
    EXPECT_EQ(cols[0].tipo, TipoColumna::Texto);
    EXPECT_EQ(cols[0].longitud, 10);
    const TipoColumna tipos[] = {TipoColumna::EnteroLargo, TipoColumna::Entero,       TipoColumna::Doble,
                                 TipoColumna::FechaHora,   TipoColumna::BinarioLargo, TipoColumna::Memo};
    // Column 0 was checked above together with its length, so tipos[i] belongs to column i + 1.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(cols[std::size_t(i + 1)].tipo, tipos[i]) << i;
    EXPECT_THROW(
        jet::TJetWriter::AnalizarCreateTable(QStringLiteral("CREATE TABLE X (A GEOMETRY)"), nombre, cols),
        Exception);

    QTemporaryDir dir;
    // Declared after the folder, so the writer is destroyed before the folder is removed.
    jet::TJetWriter w(dir.filePath(QStringLiteral("r.mdb")));
    EXPECT_THROW(w.CrearTabla(QStringLiteral("T"), {{QStringLiteral("A"), TipoColumna::Texto, 256}}),
                 Exception);
    // The refused definition with length 256 used the same table name, so this call also shows
    // that a refusal leaves the name free and the writer usable.
    w.CrearTabla(QStringLiteral("T"),
                 {{QStringLiteral("A"), TipoColumna::Texto, 3}, {QStringLiteral("B"), TipoColumna::Entero}});
    try {
        w.AgregarFila({QStringLiteral("abcd"), 1});
        FAIL() << "a text longer than its column";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("El texto de 4 caracteres no cabe en la columna A (3)."));
    }
    // "abc" fills column A exactly, so the refusal must come from 40000, which is above the 32767
    // limit of a 16-bit integer.
    EXPECT_THROW(w.AgregarFila({QStringLiteral("abc"), 40000}), Exception);
}

} // namespace
