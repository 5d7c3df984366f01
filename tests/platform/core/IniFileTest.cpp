/*
 * Pins down how TIniFile parses and writes, using real files in a temporary directory. Some tests
 * plant raw bytes and read them through the class; others write through the class and compare the
 * exact bytes or texts that result. The fixture gives each test a fresh directory, so no test sees
 * another's file. Extra TIniFile objects opened on the same path show that a change reached the
 * disk and not just the memory of the object that made it.
 */
#include "platform/core/DateUtils.h"
#include "platform/core/Exceptions.h"
#include "platform/core/IniFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include "Print.h"

#include <gtest/gtest.h>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    // A file that can't be opened gives an empty array, so a missing file shows up as a failed
    // comparison in the caller.
    QByteArray ReadBytes() const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The QFile destructor closes the file, so the bytes are on disk before a TIniFile opens the
    // path. A failed ASSERT here ends this helper but not the calling test.
    void WriteBytes(const QByteArray& bytes) const {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Must stay above path: members are initialised in declaration order and path is built from
    // dir.
    QTemporaryDir dir;
    QString path = dir.filePath("textos.ini");
};

TEST_F(IniFileTest, CaseInsensitiveNamesAndVerbatimValues) {
    WriteBytes("; comentario\r\n"
               "[Grilla]\r\n"
               "ColorFilaA = 16777215\r\n"
               "Lista=\"a\",'b', c\\d\r\n"
               "Vacia=\r\n"
               "colorfilaa=otra\r\n"
               "\r\n"
               "[SQL]\r\n"
               "E.COD_EMPL= >= 10 AND <= 20\r\n");
    const TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("GRILLA", "colorfilaa", "x"), "16777215") << "the first of two equal keys";
    EXPECT_EQ(ini.ReadString("grilla", "LISTA", "x"), "\"a\",'b', c\\d") << "no unquoting, commas untouched";
    EXPECT_EQ(ini.ReadString("Grilla", "Vacia", "x"), "") << "present but empty is not the default";
    EXPECT_EQ(ini.ReadString("Grilla", "Falta", "def"), "def");
    EXPECT_EQ(ini.ReadString("Otra", "ColorFilaA", "def"), "def");
    EXPECT_EQ(ini.ReadString("sql", "e.cod_empl", ""), ">= 10 AND <= 20");
    EXPECT_EQ(ini.ReadInteger("Grilla", "ColorFilaA", 0), 16777215);
    // Text that is no number yields the default instead of an exception.
    EXPECT_EQ(ini.ReadInteger("Grilla", "Lista", -1), -1);
    // The repeated colorfilaa is listed once, in the spelling of its first line.
    EXPECT_EQ(ini.ReadSection("grilla"), QStringList({"ColorFilaA", "Lista", "Vacia"}));
    EXPECT_EQ(ini.ReadSections(), QStringList({"Grilla", "SQL"}));
    // Only the first '=' splits name from value, so the one in ">= 10" stays in the value. Blanks
    // around that first '=' are dropped.
    EXPECT_EQ(ini.ReadSectionValues("SQL"), QStringList({"E.COD_EMPL=>= 10 AND <= 20"}));
    EXPECT_TRUE(ini.SectionExists("sql"));
    EXPECT_TRUE(ini.ValueExists("GRILLA", "vacia"));
    EXPECT_FALSE(ini.ValueExists("GRILLA", "nada"));
}

TEST_F(IniFileTest, WritesReachTheDiskAndKeepTheRest) {
    WriteBytes("; cabecera\r\n[A]\r\nuno=1\r\n\r\n[B]\r\ndos=2\r\n");
    {
        TIniFile ini(path);
        // The key is found ignoring case and its line keeps the spelling already in the file,
        // "uno".
        ini.WriteString("a", "UNO", "uno, \"1\"");
        // A new key goes right after the last key of its section, before the blank line that
        // separates it from [B].
        ini.WriteString("A", "tres", "3");
        ini.WriteInteger("C", "cuatro", 4);
        ini.WriteBool("C", "activo", true);
        ini.DeleteKey("B", "dos");
    }
    EXPECT_EQ(ReadBytes(), QByteArray("; cabecera\r\n[A]\r\nuno=uno, \"1\"\r\ntres=3\r\n\r\n[B]\r\n\r\n"
                                      "[C]\r\ncuatro=4\r\nactivo=1\r\n"));
    TIniFile again(path);
    EXPECT_EQ(again.ReadString("A", "uno", ""), "uno, \"1\"");
    EXPECT_TRUE(again.ReadBool("C", "activo", false));
    again.EraseSection("a");
    // The object that erased the section is still alive, so the erase has to reach the disk during
    // the call and can't wait for the destructor.
    EXPECT_FALSE(TIniFile(path).SectionExists("A"));
    EXPECT_TRUE(TIniFile(path).SectionExists("B")) << "a section without keys still exists";
}

TEST_F(IniFileTest, Latin1FileAndMissingFile) {
    // A lone 0xF1 or 0xE9 followed by an ASCII letter is not valid UTF-8, which is what tells this
    // file apart from a UTF-8 one.
    WriteBytes("[MONTO0]\r\nMoneda=Pe\xf1os\r\nCentavos=c\xe9ntimos\r\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("monto0", "moneda", ""), "Peños");
    ini.WriteString("MONTO0", "Cierre", "M/CTE");
    // Rewritten as UTF-8 with the old texts intact.
    EXPECT_EQ(ReadBytes(),
              QString("[MONTO0]\r\nMoneda=Peños\r\nCentavos=céntimos\r\nCierre=M/CTE\r\n").toUtf8());

    const TIniFile missing(dir.filePath("no-existe.ini"));
    EXPECT_EQ(missing.ReadString("X", "Y", "ERROR"), "ERROR");
    EXPECT_TRUE(missing.ReadSections().isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath("no-existe.ini"))) << "reading creates nothing";

    TIniFile nested(dir.filePath("Consultas/TForma/SQL001.qqb"));
    nested.WriteString("ORDER", "0", "COD_EMPL - ASC");
    EXPECT_TRUE(QFile::exists(dir.filePath("Consultas/TForma/SQL001.qqb"))) << "the folder is created";
}

TEST_F(IniFileTest, TypedValues) {
    TIniFile ini(path);
    ini.WriteFloat("N", "f", 2.5);
    ini.WriteDate("N", "d", EncodeDate(2024, 3, 15));
    // The number is stored with a decimal comma, the session's separator.
    EXPECT_EQ(ini.ReadString("N", "f", ""), "2,5");
    EXPECT_EQ(ini.ReadFloat("N", "f", 0), 2.5);
    ini.WriteString("N", "g", "1.25");
    EXPECT_EQ(ini.ReadFloat("N", "g", 0), 1.25) << "a point is accepted too";
    EXPECT_EQ(ini.ReadDate("N", "d", TDateTime()), EncodeDate(2024, 3, 15));
    ini.WriteString("N", "h", "0x1F");
    EXPECT_EQ(ini.ReadInteger("N", "h", 0), 31);
    // The CR LF pair becomes a single space. Written as it is, "linea 2" would become a line of
    // its own in the file.
    ini.WriteString("N", "multi", "linea 1\r\nlinea 2");
    EXPECT_EQ(TIniFile(path).ReadString("N", "multi", ""), "linea 1 linea 2") << "a value stays on its line";
}

} // namespace
