/*
 * Checks, with plain strings and no form on screen, how a session start reads its inputs: the
 * user-type text, the rights it grants, the engine line, the alias of the main table in a SQL text
 * and the conditions of the initial filter. Most tests run a table of cases through one free
 * function and compare the result with literal text. The type letter found by ParseTipoUsuario
 * decides which flags DerechosDeTipoUsuario honours. The filter is covered twice, by a stepwise
 * reader that consumes its string and by a parser that returns a list or throws.
 */
#include "framework/forms/Ugnnorma_Variables.h"

#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

// Rules of the session start that need no form: the user type, the rights, the engine line,
// the alias of the main table and the reading of the initial filter.

namespace {

// The type letter is chosen by priority, C, then D, then A, and not by which comes first in the
// text. The position counts from 1, and the prefix is everything before the chosen letter: "1DAC"
// gives C at 4 with prefix "1DA", so the passed-over D and A stay in the prefix.
TEST(UgnnormaTipoUsuario, LetterPrefixAndPosition) {
    struct Case {
        const char* name;
        const char* text;
        const char* prefijo;
        const char* letra;
        int posicion;
    };
    const Case cases[] = {
        {"company, C and nine flags", "12CSSSSSNNNN", "12", "C", 3},
        {"a C anywhere wins over an earlier D", "1DAC", "1DA", "C", 4},
        {"D before A", "7ADSS", "7A", "D", 3},
        {"auditor", "3ANNNNSSNNN", "3", "A", 2},
    };
    for (const Case& c : cases) {
        // The checks sit on the same lines for every row, so the trace is what tells which case
        // failed.
        SCOPED_TRACE(c.name);
        const TTipoUsuario t = ParseTipoUsuario(QString::fromLatin1(c.text));
        EXPECT_EQ(t.prefijo, QLatin1String(c.prefijo));
        EXPECT_EQ(t.letra, QLatin1String(c.letra));
        EXPECT_EQ(t.posicion, c.posicion);
    }
    // A try block is used instead of EXPECT_THROW because the message text is checked as well as
    // the exception type.
    try {
        ParseTipoUsuario(QStringLiteral("12XSSSS"));
        FAIL() << "no type letter must be refused";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Tipo de Usuario Invalido"));
    }
}

// Flags are counted from the type letter, one per right in the order of the rights string. C takes
// its nine flags as sent, but loses every right if only five arrive, and consult N also removes
// edit and print: "SSSNSSSSS" becomes "NSSNNSSSS". D has the five single-record rights whatever
// its flags say, and reads just the last four. A ignores its flags.
TEST(UgnnormaDerechos, TypeLetterAndFlagsGiveTheRights) {
    struct Case {
        const char* name;
        const char* typeText;
        // edit, insert, delete, consult, print, then the four group commands
        const char* rights;
        bool auditor;
    };
    const Case cases[] = {
        {"C nine flags as received", "1CSNSSSNSNS", "SNSSSNSNS", false},
        {"C five flags: no right at all", "1CSSSSS", "NNNNNNNNN", false},
        {"C with consult N: no edit and no print either", "1CSSSNSSSSS", "NSSNNSSSS", false},
        {"D: every single-record right, group flags S,N,S,N as received", "1DNNNNNSNSN", "SSSSSSNSN", false},
        {"D with missing group flags", "1D", "SSSSSNNNN", false},
        {"A: consult and print only", "1ASSSSSSSSS", "NNNSSNNNN", true},
        {"no type letter: no right", "1XSSSSSSSSS", "NNNNNNNNN", false},
        {"only the exact S switches a flag on", "1CsS?SSSSSS", "NSNSSSSSS", false},
        {"a prefix written differently by the server does not move the flags", "001CSSSSSNSNS", "SSSSSNSNS",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TDerechos d = DerechosDeTipoUsuario(QString::fromLatin1(c.typeText));
        // Joining the nine fields lets one comparison cover them all; the order must match the
        // rights column, or a flag would be checked against the wrong right.
        const QString got = d.editar + d.insertar + d.borrar + d.consultar + d.imprimir + d.grupoActRegistro +
                            d.grupoActGeneral + d.grupoBorRegistro + d.grupoBorGeneral;
        EXPECT_EQ(got, QLatin1String(c.rights));
        EXPECT_EQ(d.auditor, c.auditor);
    }
}

TEST(UgnnormaMotor, EngineLine) {
    EXPECT_EQ(TextoMotorBD(QStringLiteral("PG"), QStringLiteral("nomina"), QStringLiteral("srv1"),
                           QStringLiteral("DCOM")),
              QStringLiteral("    Motor :PG  Base :nomina  Servidor : srv1     Protocolo: DCOM"));
    // Oracle names the database where the others name the server.
    EXPECT_EQ(TextoMotorBD(QStringLiteral("ORA"), QStringLiteral("orcl"), QStringLiteral("srv1"),
                           QStringLiteral("NET")),
              QStringLiteral("    Motor :ORA  Base :  Servidor : orcl     Protocolo: NET"));
}

// The table name is matched without regard to case, while the alias comes back as written in the
// SQL. A keyword after the table, such as WHERE or ORDER, gives an empty alias, as does a table
// that the SQL does not name.
TEST(UgnnormaAlias, AliasOfTheMainTable) {
    struct Case {
        const char* name;
        const char* sql;
        const char* table;
        const char* alias;
    };
    const Case cases[] = {
        {"alias before WHERE", "SELECT * FROM NM_ENCAR E WHERE E.X = 1", "NM_ENCAR", "E"},
        {"second table of a join", "select a.x from bi_emple b, nm_encar a where a.cod_empl = b.cod_empl",
         "NM_ENCAR", "a"},
        {"no alias", "SELECT * FROM NM_ENCAR WHERE COD_EMPR = 1", "NM_ENCAR", ""},
        {"AS before the alias", "SELECT * FROM NM_ENCAR AS E", "NM_ENCAR", "E"},
        {"ORDER BY is no alias", "SELECT * FROM NM_ENCAR ORDER BY FEC_INIC", "NM_ENCAR", ""},
        {"line breaks", "SELECT *\r\nFROM\r\n  NM_ENCAR E\r\nWHERE 1 = 1", "nm_encar", "E"},
        {"table not named", "SELECT * FROM BI_EMPLE B", "NM_ENCAR", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AliasTablaPrincipal(QString::fromLatin1(c.sql), QString::fromLatin1(c.table)),
                  QLatin1String(c.alias));
    }
}

// Each call takes the first condition off cadena and leaves the rest for the next one, so the
// calls must share the same string. seguir comes back true while conditions remain and false with
// the last one. The field name loses its UPPER wrapper and is raised to capitals; the value loses
// its quotes but keeps its case.
TEST(UgnnormaFiltro, HallarVariyValorWalksTheConditions) {
    QString cadena = QStringLiteral("AND UPPER(NOM_EMPL) = 'juan perez' AND cod_empl = 5");
    bool seguir = true;
    QString variable, valor;
    HallarVariyValor(cadena, seguir, variable, valor);
    EXPECT_TRUE(seguir);
    EXPECT_EQ(variable, QStringLiteral("NOM_EMPL"));
    EXPECT_EQ(valor, QStringLiteral("juan perez")); // blanks inside the quotes stay
    HallarVariyValor(cadena, seguir, variable, valor);
    EXPECT_FALSE(seguir);
    EXPECT_EQ(variable, QStringLiteral("COD_EMPL"));
    EXPECT_EQ(valor, QStringLiteral("5"));

    // A name holding the letters AND is no separator.
    cadena = QStringLiteral("AND COD_BANDA = 7");
    // The previous walk left seguir false, so it is set again before a new string is read.
    seguir = true;
    HallarVariyValor(cadena, seguir, variable, valor);
    EXPECT_FALSE(seguir);
    EXPECT_EQ(variable, QStringLiteral("COD_BANDA"));
    EXPECT_EQ(valor, QStringLiteral("7"));
}

// The parser drops the table qualifier, so E.NOM_EMPL gives NOM_EMPL, and records the UPPER
// wrapper in a flag. FERNANDO and ANDES hold the letters AND to prove that only a separate word
// outside quotes splits conditions.
TEST(UgnnormaFiltro, ConditionsReadAndRefused) {
    const QList<TCondicionFiltro> c =
        ParseFiltroCondiciones(QStringLiteral("AND COD_EMPL = 5 AND UPPER(E.NOM_EMPL) LIKE 'FERNANDO%' "
                                              "AND NOM_CARG = 'ANDES Y ''MAR'''"));
    // ASSERT stops the test here on a wrong count, since the lines below index the list and would
    // read past its end.
    ASSERT_EQ(c.size(), 3);
    EXPECT_EQ(c[0].campo, QStringLiteral("COD_EMPL"));
    EXPECT_EQ(c[0].operador, QStringLiteral("="));
    EXPECT_EQ(c[0].valor, QStringLiteral("5"));
    EXPECT_FALSE(c[0].texto);
    EXPECT_TRUE(c[1].upper);
    EXPECT_EQ(c[1].campo, QStringLiteral("NOM_EMPL"));
    EXPECT_EQ(c[1].operador, QStringLiteral("LIKE"));
    EXPECT_EQ(c[1].valor, QStringLiteral("FERNANDO%"));
    // Two quotes in a row inside a quoted value stand for one, so ''MAR'' is read as 'MAR' and
    // does not close the value early.
    EXPECT_EQ(c[2].valor, QStringLiteral("ANDES Y 'MAR'")); // AND inside quotes does not split

    // A condition in parentheses, as the load keeps "AND(COD_EMPL=5)", is the same condition.
    const QList<TCondicionFiltro> p =
        ParseFiltroCondiciones(QStringLiteral("AND(COD_EMPL=5) AND ((NOM_CARG = 'A(B'))"));
    // Outer parentheses are removed even when doubled, but the one inside 'A(B' belongs to the
    // value and must not count when they are paired.
    ASSERT_EQ(p.size(), 2);
    EXPECT_EQ(p[0].campo, QStringLiteral("COD_EMPL"));
    EXPECT_EQ(p[0].valor, QStringLiteral("5"));
    EXPECT_EQ(p[1].campo, QStringLiteral("NOM_CARG"));
    EXPECT_EQ(p[1].valor, QStringLiteral("A(B"));

    // Pieces that are no "field op value" are refused by name, never pasted into a query.
    for (const char* bad : {"AND COD_EMPL", "AND (SELECT 1) = 1", "AND COD_EMPL = 'X' OR '1'='1'",
                            "AND (COD_EMPL = 5) OR (1 = 1)"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ParseFiltroCondiciones(QString::fromLatin1(bad)), Exception);
    }
}

} // namespace
