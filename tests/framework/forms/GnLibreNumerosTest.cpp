/*
 * Checks the number, text, grid, dataset and file helpers of TDtmGnLibre, then the lookups and
 * query changes that need a database. The first group runs on its own, with datasets built in
 * memory and files in temporary folders that vanish with the test. The second group derives from
 * ServerDbTest, takes its connection from Conn() and relies on the country and division rows found
 * in that database. Helpers are called statically through the alias L, except where an object
 * holds the settings folder or the lookup datasets.
 */
#include "framework/forms/UGnLibre.h"

#include "framework/data/USClientDataSet.h"
#include "framework/data/USDatabase.h"
#include "framework/data/USQuery.h"
#include "platform/core/Exceptions.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"
#include "platform/data/DataSource.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGrid.h"
#include "support/ServerFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using L = TDtmGnLibre;

// RedondearFloat takes the power of ten to round to: 2 means hundreds, 0 units and -1 tenths.
// Halves go away from zero on both sides, so 1250 gives 1300 and -1250 gives -1300. Comparisons
// allow 1e-9 because most decimal fractions have no exact binary form.
TEST(GnLibreNumeros, Rounding) {
    struct Float {
        long double n;
        int p;
        long double expected;
    };
    const Float floats[] = {
        {1234.5L, 2, 1200},  {1250, 2, 1300},   {1249.99L, 2, 1200}, {1234.5L, 0, 1235}, {2.345L, -1, 2.3L},
        {0.125L, -2, 0.13L}, {-1250, 2, -1300}, {-1270, 2, -1300},   {-1220, 2, -1200},  {0, 3, 0},
    };
    for (const Float& c : floats)
        EXPECT_NEAR(double(L::RedondearFloat(c.n, qint16(c.p))), double(c.expected), 1e-9)
            << double(c.n) << " to 10^" << c.p;

    // RedondearValor rounds to multiples of r. Up and down refer to the size of the number, not
    // its sign: -1234 goes up to -1300 and down to -1200. An exact multiple stays as it is in all
    // three kinds, and the sign of r has no effect.
    struct Valor {
        long double n;
        int r;
        TTipoRedondeo tipo;
        long double expected;
    };
    const Valor valores[] = {
        {1234, 100, trPorArriba, 1300}, {1234, 100, trPorAbajo, 1200},    {1234, 100, trNormal, 1200},
        {1250, 100, trNormal, 1300},    {1200, 100, trPorArriba, 1200},   {1200, 100, trPorAbajo, 1200},
        {1200, 100, trNormal, 1200},    {-1234, 100, trPorArriba, -1300}, {-1234, 100, trPorAbajo, -1200},
        {-1250, 100, trNormal, -1300},  {1234, -100, trPorArriba, 1300},  {12.3L, 5, trNormal, 10},
    };
    for (const Valor& c : valores)
        EXPECT_NEAR(double(L::RedondearValor(c.n, c.r, c.tipo)), double(c.expected), 1e-9)
            << double(c.n) << " by " << c.r << " kind " << int(c.tipo);
    // A step of zero has no multiples to choose from and would mean a division by zero, so it must
    // be refused.
    EXPECT_THROW(L::RedondearValor(10, 0, trNormal), Exception);

    // This rounding works in stages from the right, so it can differ from ordinary rounding, which
    // takes 10.1249 to 10.12. In 10.1244 the last 4 doesn't raise the digit before it, and the
    // cents stay.
    struct Venez {
        long double n, expected;
    };
    // The next digit after the cents decides (10.1249: the 4 then 9 make 5, so 10.13).
    const Venez venez[] = {
        {10.125L, 10.13L}, {10.124L, 10.12L},   {10.115L, 10.12L},  {10.1L, 10.1L},    {7, 7},
        {0.005L, 0.01L},   {-10.125L, -10.13L}, {10.1249L, 10.13L}, {10.1244L, 10.12L}};
    for (const Venez& c : venez)
        EXPECT_NEAR(double(L::RedondearVenez(c.n)), double(c.expected), 1e-9) << double(c.n);
}

TEST(GnLibreNumeros, NumberTexts) {
    // The session's separators: decimal comma, thousands full stop.
    EXPECT_NEAR(double(L::FormatearFloat(QStringLiteral("0.00"), 1234.567L)), 1234.57, 1e-9);
    // The result is a number again, not a text: it keeps just the decimals the mask shows. The
    // thousands marks of this mask must not disturb the value.
    EXPECT_NEAR(double(L::FormatearFloat(QStringLiteral("#,##0.0"), 1234567.26L)), 1234567.3, 1e-9);
    EXPECT_NEAR(double(L::FormatearFloat(QStringLiteral("0"), 7.6L)), 8, 1e-9);

    // The third argument replaces a value that can't be read as a number, here a word or null. A
    // text is read with the session's decimal comma, and the default goes through the same mask,
    // giving 1,50.
    EXPECT_EQ(L::FormatFloatDef(QStringLiteral("0.00"), 2, 0), QStringLiteral("2,00"));
    EXPECT_EQ(L::FormatFloatDef(QStringLiteral("0.00"), "3,5", 0), QStringLiteral("3,50"));
    EXPECT_EQ(L::FormatFloatDef(QStringLiteral("0.00"), "abc", 1.5L), QStringLiteral("1,50"));
    EXPECT_EQ(L::FormatFloatDef(QStringLiteral("0.00"), Variant::Null(), 1.5L), QStringLiteral("1,50"));

    // This text uses a full stop whatever the session's separators are, and just the digits
    // needed: 0.1 must not show the tail of its binary form.
    EXPECT_EQ(L::FStFormatearFlotante(1234.5L), QStringLiteral("1234.5"));
    EXPECT_EQ(L::FStFormatearFlotante(0.1L), QStringLiteral("0.1"));
    EXPECT_EQ(L::FStFormatearFlotante(12), QStringLiteral("12"));

    // FormatearNumero rounds to d decimals and joins the whole part and the decimals with the
    // given separator. Decimals keep their leading zero (12.05), but when they are all zero a
    // single 0 is written, so 7 gives 7.0 even with d at 2. A d of 0 still writes that zero: 2.5
    // becomes 3.0. With an empty separator the digits run together, and 1.5 gives 150.
    struct Numero {
        long double n;
        const char* sep;
        int d;
        const char* expected;
    };
    // Rounding may carry into the whole part, as 2.96 does with one decimal. For the large rows,
    // 1e19 with two decimals scales to 1e21, while an unsigned 64-bit integer ends near 1.8e19.
    const Numero numeros[] = {
        {12.5L, ".", 2, "12.50"},
        {12.05L, ",", 2, "12,05"},
        {7, ".", 2, "7.0"},
        {2.5L, ".", 1, "2.5"},
        {2.96L, ".", 1, "3.0"},
        {2.5L, ".", 0, "3.0"},
        {1.5L, "", 2, "150"},
        {-3.25L, ".", 2, "-3.25"},
        {0.004L, ".", 2, "0.0"},
        {1234.5678L, ".", 3, "1234.568"},
        // Past 64 bits once scaled: the digits of the number itself, never a wrapped value.
        {1e19L, ".", 2, "10000000000000000000.0"},
        {-1e19L, ",", 2, "-10000000000000000000,0"},
        {123456789012345678.25L, ".", 2, "123456789012345678.25"},
        {1e19L, ".", 18, "10000000000000000000.0"},
    };
    for (const Numero& c : numeros)
        EXPECT_EQ(L::FormatearNumero(c.n, QString::fromLatin1(c.sep), qint16(c.d)),
                  QString::fromLatin1(c.expected))
            << double(c.n) << " with " << c.d;
    // Infinity has no digits to write, so it must raise a conversion error.
    EXPECT_THROW(L::FormatearNumero(std::numeric_limits<long double>::infinity(), QStringLiteral("."), 2),
                 EConvertError);

    // Text counts as a number only in the session's form, so 12,5 passes and 12.5 does not. A date
    // passes because it is held as a count of days; empty text and null do not.
    struct EsNum {
        Variant v;
        bool expected;
    };
    const EsNum esNum[] = {
        {12, true},     {1.5, true}, {"12,5", true},           {"12.5", false},
        {"abc", false}, {"", false}, {Variant::Null(), false}, {EncodeDate(2024, 1, 1), true}};
    for (const EsNum& c : esNum)
        EXPECT_EQ(L::EsNumero(c.v), c.expected) << c.v.AsString().toStdString();
}

// The result runs from the larger lower bound to the smaller upper bound: 1.5..4 and 2..8.25 give
// 2..4. Ranges that touch share one point, 5..5, and ranges that don't meet give null for both
// bounds. The order of the two ranges doesn't change these values.
TEST(GnLibreNumeros, RangeIntersection) {
    struct Case {
        Variant a1, b1, a2, b2;
        Variant lo, hi;
    };
    const Case cases[] = {
        {1, 5, 3, 9, 3, 5}, {3, 9, 1, 5, 3, 5},      {1, 2, 3, 4, Variant::Null(), Variant::Null()},
        {1, 5, 5, 9, 5, 5}, {1.5, 4, 2, 8.25, 2, 4}, {1, 10, 2, 3, 2, 3},
    };
    for (const Case& c : cases) {
        const TArrayVar r = L::IntersecRangNum(c.a1, c.b1, c.a2, c.b2);
        EXPECT_TRUE(r[0].SameAs(c.lo) && r[1].SameAs(c.hi))
            << c.a1.AsString().toStdString() << ".." << c.b1.AsString().toStdString() << " and "
            << c.a2.AsString().toStdString() << ".." << c.b2.AsString().toStdString() << " gave "
            << r[0].AsString().toStdString() << ".." << r[1].AsString().toStdString();
    }
    // On equal bounds the second range's value is taken (here an integer against a float).
    const TArrayVar eq = L::IntersecRangNum(1.0, 5.0, 1, 5);
    EXPECT_TRUE(eq[0].SameAs(1));
    EXPECT_TRUE(eq[1].SameAs(5));
}

TEST(GnLibreNumeros, Texts) {
    struct Case {
        int len;
        const char* text;
        char trunc, fill, just;
        const char* expected;
    };
    const Case cases[] = {
        {5, "12", 'D', '0', 'D', "00012"},  {5, "12", 'D', ' ', 'I', "12   "},
        {3, "12345", 'I', '0', 'D', "345"}, {3, "12345", 'D', '0', 'D', "123"},
        {3, "12345", 'X', '0', 'D', ""},    {5, "12", 'D', '0', 'X', ""},
        {2, "12", 'X', '0', 'X', "12"},     {0, "12", 'D', '0', 'D', ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(L::CorregirLongitud(qint16(c.len), QString::fromLatin1(c.text), QChar::fromLatin1(c.trunc),
                                      QChar::fromLatin1(c.fill), QChar::fromLatin1(c.just)),
                  QString::fromLatin1(c.expected))
            << c.len << " " << c.text << " " << c.trunc << c.fill << c.just;

    EXPECT_EQ(L::SepararPalabras(QStringLiteral("ENCARGO   TEMPORAL")),
              (QStringList{QStringLiteral("ENCARGO"), QStringLiteral("TEMPORAL")}));
    // Runs of spaces count as one separator, and spaces at the ends produce no empty words. A tab
    // is not a separator and stays inside its word.
    EXPECT_EQ(L::SepararPalabras(QStringLiteral("  uno dos\ttres  ")),
              (QStringList{QStringLiteral("uno"), QStringLiteral("dos\ttres")}));
    EXPECT_TRUE(L::SepararPalabras(QStringLiteral("    ")).isEmpty());

    // SentenciaWhere returns the text from WHERE up to the clause that follows, with its letter
    // case, spaces and line breaks preserved. ORDER BY is the cut when present, so a GROUP BY
    // before it remains in the result; GROUP BY ends the text only when no ORDER BY follows.
    // Without WHERE the result is empty.
    struct Where {
        const char* sql;
        const char* expected;
    };
    const Where wheres[] = {
        {"SELECT * FROM NM_ENCAR WHERE COD_EMPR = :E AND IND_ACTI = 'S'",
         "WHERE COD_EMPR = :E AND IND_ACTI = 'S'"},
        {"select * from nm_encar where cod_empr = 1 order by fec_inic", "where cod_empr = 1 "},
        {"SELECT COD_EMPR, COUNT(*) FROM NM_ENCAR WHERE FEC_INIC > :F GROUP BY COD_EMPR",
         "WHERE FEC_INIC > :F "},
        {"SELECT COD_EMPR FROM NM_ENCAR WHERE A = 1 GROUP BY COD_EMPR ORDER BY COD_EMPR",
         "WHERE A = 1 GROUP BY COD_EMPR "},
        {"SELECT * FROM GN_PAISE", ""},
        {"SELECT *\r\nFROM NM_ENCAR\r\nWHERE COD_EMPR = 1\r\nORDER BY 1", "WHERE COD_EMPR = 1\r\n"},
    };
    for (const Where& w : wheres) {
        // Only the command text is read, so the dataset needs neither a connection nor an open.
        SClientDataSet q;
        q.SetCommandText(QString::fromLatin1(w.sql));
        EXPECT_EQ(L::SentenciaWhere(&q), QString::fromLatin1(w.expected)) << w.sql;
    }
}

// Shows that NumeroColumna follows the grid's own columns once they exist, and that BuscarDataset
// goes from a form copy to the registered instance by object names.
TEST(GnLibreNumeros, GridColumnsAndDatasets) {
    TClientDataSet ds;
    ds.setObjectName(QStringLiteral("CdsEncar"));
    ds.FieldDefs().Add(QStringLiteral("COD_EMPL"), TFieldType::ftInteger, 0);
    ds.FieldDefs().Add(QStringLiteral("NOM_EMPL"), TFieldType::ftString, 40);
    ds.FieldDefs().Add(QStringLiteral("FEC_INIC"), TFieldType::ftDate, 0);
    // The dataset is created in memory from its field definitions, so the grid has fields without
    // a server.
    ds.CreateDataSet();
    TDataSource src;
    src.SetDataSet(&ds);
    TDBGrid grid(nullptr, QStringLiteral("GrdEncar"));
    grid.SetDataSource(&src);
    // The grid has no columns of its own yet, so the position is that of the field in the dataset:
    // third, counted from 0.
    EXPECT_EQ(L::NumeroColumna(&grid, QStringLiteral("FEC_INIC")), 2);
    grid.GridModel()->AddColumn(QStringLiteral("NOM_EMPL"));
    // The hidden column still takes up a position, which is why FEC_INIC below is at 2 and not at
    // 1.
    grid.GridModel()->AddColumn(QStringLiteral("COD_EMPL")).Visible = false;
    grid.GridModel()->AddColumn(QStringLiteral("FEC_INIC"));
    grid.GridModel()->ColumnsChanged();
    // NOM_EMPL is the second field but the first column. A 0 here proves that the columns are now
    // used and not the field order.
    EXPECT_EQ(L::NumeroColumna(&grid, QStringLiteral("NOM_EMPL")), 0);
    EXPECT_EQ(L::NumeroColumna(&grid, QStringLiteral("FEC_INIC")), 2);
    EXPECT_THROW(L::NumeroColumna(&grid, QStringLiteral("fec_inic")), EListError); // names compare exactly
    EXPECT_THROW(L::NumeroColumna(&grid, QStringLiteral("COD_CARG")), EListError);

    // A dataset of a numbered form instance is looked up in the instance the application knows.
    QObject copia;
    // This owner has no parent, so a search through the application can't find it. It shares its
    // name with the registered one below, and only the returned pointer tells the two datasets
    // apart.
    copia.setObjectName(QStringLiteral("FrmNmEncar_2"));
    TClientDataSet enCopia(&copia);
    enCopia.setObjectName(QStringLiteral("QryNmEncar"));
    // Declared before the dataset it owns, so that the dataset is destroyed first and detaches
    // itself. In the reverse order the owner would try to delete an object that lives on the
    // stack.
    QObject registrada(&Application());
    registrada.setObjectName(QStringLiteral("FrmNmEncar_2"));
    TClientDataSet enRegistrada(&registrada);
    enRegistrada.setObjectName(QStringLiteral("QryNmEncar"));
    EXPECT_EQ(L::BuscarDataset(&enCopia), &enRegistrada);
    TClientDataSet otro(&copia);
    otro.setObjectName(QStringLiteral("QryOtro"));
    EXPECT_EQ(L::BuscarDataset(&otro), &otro); // not in the instance: the dataset given
    EXPECT_EQ(L::BuscarDataset(&ds), &ds);     // no owner
    QObject sinGuion;
    sinGuion.setObjectName(QStringLiteral("FrmNmEncar"));
    TClientDataSet propio(&sinGuion);
    propio.setObjectName(QStringLiteral("QryNmEncar"));
    EXPECT_EQ(L::BuscarDataset(&propio), &propio);
}

// The value 65 is the default for a missing file and for a text that isn't a number. As with the
// server date format, the file is read on each call, so the last value written counts at once.
TEST(GnLibreNumeros, SqlServerVersionFromTheSettingsFile) {
    QTemporaryDir dir;
    TDtmGnLibre dtm;
    dtm.gStCarpetaVersion = dir.path();
    EXPECT_EQ(dtm.VersionMSSQL(), 65);
    // The name is in lower case here and capitalised in the date test, and the lookup must find
    // the file in both.
    TIniFile ini(QDir(dir.path()).filePath(QStringLiteral("textos.ini")));
    ini.WriteString(QStringLiteral("VERSION"), QStringLiteral("MSSQL"), QStringLiteral("doce"));
    EXPECT_EQ(dtm.VersionMSSQL(), 65);
    ini.WriteString(QStringLiteral("VERSION"), QStringLiteral("MSSQL"), QStringLiteral("150"));
    EXPECT_EQ(dtm.VersionMSSQL(), 150);
}

// Holds an exclusive lock on a file, as a program that has it open does.
class FileLock {
public:
    // flock belongs to the open file description, not to the process, so this lock also conflicts
    // with another open of the file made inside this same test program. The file must exist
    // already, because nothing here creates it; if the open fails, the object holds no lock. The
    // call waits while someone else has the lock.
    explicit FileLock(const QString& path) : fd(::open(QFile::encodeName(path).constData(), O_RDWR)) {
        if (fd >= 0)
            ::flock(fd, LOCK_EX);
    }
    // Closing the descriptor releases the lock, so the life of the object is the time the file is
    // in use.
    ~FileLock() {
        if (fd >= 0)
            ::close(fd);
    }
    // A copy would close the same descriptor a second time and end the lock too early.
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    // Negative when the open failed; the constructor and destructor then do nothing with it.
    int fd;
};

// Creates an empty file, or empties an existing one; the destructor of QFile closes it. The
// assertion leaves only this function, which must return void for it, and the calling test goes
// on.
void Touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(GnLibreNumeros, FileNames) {
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    const QString base = dir.filePath(QStringLiteral("errores.txt"));
    // A file that doesn't exist is not in use, and asking must not be an error.
    EXPECT_FALSE(L::ArchivoenUso(dir.filePath(QStringLiteral("falta.txt"))));

    // The name is only proposed, not created: the number moves to 002 below once the test itself
    // has made the first file.
    EXPECT_EQ(L::GenerarSecuenciaArchivo(base, false), dir.filePath(QStringLiteral("errores_001.txt")));
    Touch(dir.filePath(QStringLiteral("errores_001.txt")));
    EXPECT_FALSE(L::ArchivoenUso(dir.filePath(QStringLiteral("errores_001.txt"))));
    EXPECT_EQ(L::GenerarSecuenciaArchivo(base, false), dir.filePath(QStringLiteral("errores_002.txt")));
    // With true, an existing file that nobody holds may be used again, so the number goes back to
    // 001. While the lock below is held, the same call must move on to 002.
    EXPECT_EQ(L::GenerarSecuenciaArchivo(base, true), dir.filePath(QStringLiteral("errores_001.txt")));
    {
        FileLock lock(dir.filePath(QStringLiteral("errores_001.txt")));
        EXPECT_TRUE(L::ArchivoenUso(dir.filePath(QStringLiteral("errores_001.txt"))));
        EXPECT_EQ(L::GenerarSecuenciaArchivo(base, true), dir.filePath(QStringLiteral("errores_002.txt")));
    }
    // A name without extension is the base itself; a name with the extension twice is cut at its first.
    EXPECT_EQ(L::GenerarSecuenciaArchivo(dir.filePath(QStringLiteral("bitacora")), false),
              dir.filePath(QStringLiteral("bitacora_001")));
    // The cut at the first .log leaves the base a, to which the number and a single extension are
    // added.
    EXPECT_EQ(L::GenerarSecuenciaArchivo(dir.filePath(QStringLiteral("a.log.log")), false),
              dir.filePath(QStringLiteral("a_001.log")));
    // A name without a folder stays without one in the result.
    EXPECT_EQ(L::GenerarSecuenciaArchivo(QStringLiteral("solo.csv"), false), QStringLiteral("solo_001.csv"));

    // Random names: never one that exists while a free one is left.
    const QString prefijo = dir.filePath(QStringLiteral("rpt"));
    // Creates 98 files, 000 to 098 without 042. That leaves 042 and 099 as the free names, a gap
    // in the middle and the last number.
    for (int n = 0; n < 99; ++n)
        if (n != 42)
            Touch(prefijo + QString::number(n).rightJustified(3, u'0') + QStringLiteral(".err"));
    QString nombre;
    // This overload returns the name through its last argument. The choice is random, so either
    // free name is right, and a taken one is an error on any run.
    L::GenerarSecuenciaArchivo(prefijo, QStringLiteral("err"), nombre);
    EXPECT_TRUE(nombre == prefijo + QStringLiteral("042.err") ||
                nombre == prefijo + QStringLiteral("099.err"))
        << nombre.toStdString();
    Touch(prefijo + QStringLiteral("042.err"));
    Touch(prefijo + QStringLiteral("099.err"));
    // With the hundred names taken, the oldest file nobody holds.
    const QString viejo = prefijo + QStringLiteral("007.err");
    {
        // The time can be set only on an open file. The inner block closes it again before the
        // search. The other files were made moments ago, so three days back makes this one clearly
        // the oldest.
        QFile f(viejo);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            f.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
    }
    L::GenerarSecuenciaArchivo(prefijo, QStringLiteral("err"), nombre);
    EXPECT_EQ(nombre, viejo);
    // FileLock can't be copied or moved, so the vector holds pointers to the locks.
    std::vector<std::unique_ptr<FileLock>> locks;
    for (int n = 0; n < 100; ++n)
        locks.push_back(std::make_unique<FileLock>(prefijo + QString::number(n).rightJustified(3, u'0') +
                                                   QStringLiteral(".err")));
    // All hundred names exist and all are held, so there is neither a free name nor an old file to
    // reuse, and the call must fail instead of handing out a file in use.
    EXPECT_THROW(L::GenerarSecuenciaArchivo(prefijo, QStringLiteral("err"), nombre), EInOutError);
}

// ---- against the real server

class GnLibreNumerosServer : public ServerDbTest {
protected:
    // googletest builds a new fixture object for each test, so the lookup datasets start closed
    // every time. The count of opens in the first test depends on this.
    TDtmGnLibre dtm;
};

TEST_P(GnLibreNumerosServer, CountryAndDivisionNames) {
    struct Case {
        const char* what;
        Variant pais, dpto, mpio, loca;
        const char *nomPais, *nomDpto, *nomMpio, *nomLoca;
    };
    // A locality of null or 0 means none was asked for and gives an empty name, while an unknown
    // code gives NO EXISTE. The levels depend on each other: with an unknown country, division and
    // municipality are unknown too, although codes 5 and 1 exist under country 1.
    const Case cases[] = {
        {"a locality", 1, 5, 1, 1, "COLOMBIA", "ANTIOQUIA", "MEDELLIN", "EL POBLADO"},
        {"no locality asked", 1, 76, 1, Variant::Null(), "COLOMBIA", "VALLE DEL CAUCA", "CALI", ""},
        {"locality 0", 1, 11, 1, 0, "COLOMBIA", "BOGOTA D.C.", "BOGOTA", ""},
        {"an unknown locality", 1, 5, 1, 9, "COLOMBIA", "ANTIOQUIA", "MEDELLIN", "NO EXISTE"},
        {"an unknown municipality", 1, 5, 7, Variant::Null(), "COLOMBIA", "ANTIOQUIA", "NO EXISTE", ""},
        {"an unknown country", 99, 5, 1, Variant::Null(), "NO EXISTE", "NO EXISTE", "NO EXISTE", ""},
    };
    int opens = 0;
    // The hook must be in place before the first call to LocalQuerys, since that call opens the
    // dataset.
    dtm.QryPais->BeforeOpen = [&](TDataSet*) { ++opens; };
    for (const Case& c : cases) {
        // Starts with a text that is no valid answer, so an empty result shows that the output was
        // really written and not just left alone.
        QString p, d, m, l = QStringLiteral("antes");
        dtm.LocalQuerys(&Conn(), c.pais, c.dpto, c.mpio, c.loca, p, d, m, l);
        EXPECT_EQ(p, QString::fromUtf8(c.nomPais)) << c.what;
        EXPECT_EQ(d, QString::fromUtf8(c.nomDpto)) << c.what;
        EXPECT_EQ(m, QString::fromUtf8(c.nomMpio)) << c.what;
        EXPECT_EQ(l, QString::fromUtf8(c.nomLoca)) << c.what;
    }
    EXPECT_EQ(opens, 1); // the datasets are read once
}

TEST_P(GnLibreNumerosServer, DiviPolFillsTheNamedFields) {
    TClientDataSet ds;
    for (const char* f : {"NOM_PAIS", "NOM_DPTO", "NOM_MPIO", "NOM_LOCA"})
        ds.FieldDefs().Add(QString::fromLatin1(f), TFieldType::ftString, 40);
    ds.CreateDataSet();
    // A field can be written only while a record is being edited or added; DiviPol fills the
    // current record.
    ds.Append();
    L::DiviPol(&Conn(), &ds, {1, 5, 1, 1},
               {QStringLiteral("NOM_PAIS"), QStringLiteral("NOM_DPTO"), QStringLiteral("NOM_MPIO"),
                QStringLiteral("NOM_LOCA")});
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NOM_PAIS"))->AsString(), "COLOMBIA");
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NOM_DPTO"))->AsString(), "ANTIOQUIA");
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NOM_MPIO"))->AsString(), "MEDELLIN");
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NOM_LOCA"))->AsString(), "EL POBLADO");
    // Null values travel as 0: no locality. Output i goes into the field named i-th.
    L::DiviPol(&Conn(), &ds, {1, 5, 1, Variant::Null()},
               {QStringLiteral("NOM_LOCA"), QStringLiteral("NOM_DPTO"), QStringLiteral("NOM_PAIS"),
                QStringLiteral("NOM_MPIO")});
    // The names come out in the order country, division, municipality, locality, whatever the
    // fields are called. The first field listed is NOM_LOCA, so it receives the country.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NOM_LOCA"))->AsString(), "COLOMBIA");
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NOM_PAIS"))->AsString(), "MEDELLIN");
    // This field held MEDELLIN after the first call, so null proves that the empty locality name
    // was written over it.
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("NOM_MPIO"))->IsNull());
    // A name that is not a field of the dataset must raise an error and not be skipped.
    EXPECT_THROW(L::DiviPol(&Conn(), &ds, {1, 5, 1, 1}, {QStringLiteral("NO_CAMPO")}), EDatabaseError);
}

// VerOrden cuts the old ORDER BY from the query text, appends the new one if there is one, and
// leaves the query open with its new rows. The first row and the row count show that the reordered
// query has really run again.
TEST_P(GnLibreNumerosServer, VerOrdenReordersTheQuery) {
    SDatabase db;
    db.SetAppServer(&Conn());
    SQuery q;
    q.setObjectName(QStringLiteral("QryGnDivip"));
    q.SetConnection(&db);
    q.SQL()->SetText(
        QStringLiteral("SELECT NOM_MPIO FROM GN_DIVIP\r\nWHERE COD_PAIS = :PSM_COD_PAIS\r\nORDER BY "
                       "COD_DPTO, COD_MPIO, COD_LOCA"));
    // Set once here and never again: the value has to survive both changes of the text, or the
    // later opens would select other rows.
    q.ParamByName(QStringLiteral("PSM_COD_PAIS"))->SetAsSmallInt(1);
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("NOM_MPIO"))->AsString(), "ANTIOQUIA");
    L::VerOrden(&q, QStringLiteral("NOM_MPIO DESC"));
    ASSERT_TRUE(q.Active());
    // The new clause stands on its own line with a space before it, and the WHERE line keeps its
    // parameter mark.
    EXPECT_EQ(q.SQL()->Text(), QStringLiteral("SELECT NOM_MPIO FROM GN_DIVIP\r\nWHERE COD_PAIS = "
                                              ":PSM_COD_PAIS\r\n ORDER BY NOM_MPIO DESC\r\n"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("NOM_MPIO"))->AsString(), "VALLE DEL CAUCA");
    // Changing the order must not change the number of rows; the same 7 are expected again after
    // the ORDER BY is gone.
    EXPECT_EQ(q.RecordCount(), 7);
    // No order: the text loses its ORDER BY and keeps its parameter value.
    L::VerOrden(&q, QStringLiteral("  "));
    EXPECT_EQ(q.SQL()->Text(),
              QStringLiteral("SELECT NOM_MPIO FROM GN_DIVIP\r\nWHERE COD_PAIS = :PSM_COD_PAIS\r\n"));
    EXPECT_EQ(q.RecordCount(), 7);
}

// Tests written with TEST_P run only for a suite that has been instantiated with parameters, so a
// new server fixture needs a line like this one too.
ZEL_SERVER_DB_TESTS(GnLibreNumerosServer);

} // namespace
