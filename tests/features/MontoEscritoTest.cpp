/*
 * Checks how amounts of money are written out in Spanish words, from the bare number up to the
 * full text. PalabrasNumero words a whole number; EscribirMonto adds sign, currency, cents and
 * ending from a set of texts; ValorEscrito does the same with texts read from textos.ini. That
 * last layer keeps state between calls, namely the texts last read, the folder and the currency
 * number, so its fixture starts each test from a fresh folder and cleared texts.
 */
#include "features/MontoEscrito.h"

#include "FeaturesTestSupport.h"

#include "platform/core/Exceptions.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A number and its exact words, blanks included.
struct CasoNumero {
    qint64 numero;
    const char* palabras;
};

// Every word is followed by one blank, "CIENTO" by two.
const CasoNumero kNumeros[] = {
    {0, ""},
    {1, "UN "},
    {7, "SIETE "},
    {10, "DIEZ "},
    {11, "ONCE "},
    {15, "QUINCE "},
    {16, "DIECISEIS "},
    {19, "DIECINUEVE "},
    {20, "VEINTE "},
    {21, "VEINTIUN "},
    {29, "VEINTINUEVE "},
    {30, "TREINTA "},
    {31, "TREINTA Y UN "},
    {99, "NOVENTA Y NUEVE "},
    {100, "CIEN "},
    {101, "CIENTO  UN "},
    {110, "CIENTO  DIEZ "},
    {200, "DOSCIENTOS "},
    {555, "QUINIENTOS CINCUENTA Y CINCO "},
    {999, "NOVECIENTOS NOVENTA Y NUEVE "},
    {1000, "UN MIL "},
    {1001, "UN MIL UN "},
    {21000, "VEINTIUN MIL "},
    {100000, "CIEN MIL "},
    {101000, "CIENTO  UN MIL "},
    {1000000, "UN MILLON DE "},
    {1000001, "UN MILLON UN "},
    {1001000, "UN MILLON UN MIL "},
    {2000000, "DOS MILLONES DE "},
    {2500000, "DOS MILLONES QUINIENTOS MIL "},
    {123456789,
     "CIENTO  VEINTITRES MILLONES CUATROCIENTOS CINCUENTA Y SEIS MIL SETECIENTOS OCHENTA Y NUEVE "},
    {1000000000, "UN MIL MILLONES DE "},
    {1001000000, "UN MIL UN MILLONES DE "},
    {10000100000, "DIEZ MIL MILLONES CIEN MIL "},
    {999999999999,
     "NOVECIENTOS NOVENTA Y NUEVE MIL NOVECIENTOS NOVENTA Y NUEVE MILLONES NOVECIENTOS NOVENTA Y "
     "NUEVE MIL NOVECIENTOS NOVENTA Y NUEVE "},
    {1000000000000, "UN BILLON DE "},
    {1000000000001, "UN BILLON UN "},
    {1000000005000, "UN BILLON CINCO MIL "},
    {1000001000000, "UN BILLON UN MILLON DE "},
    {2500000000000, "DOS BILLONES QUINIENTOS MIL MILLONES DE "},
    {999999999999999,
     "NOVECIENTOS NOVENTA Y NUEVE BILLONES NOVECIENTOS NOVENTA Y NUEVE MIL NOVECIENTOS NOVENTA Y "
     "NUEVE MILLONES NOVECIENTOS NOVENTA Y NUEVE MIL NOVECIENTOS NOVENTA Y NUEVE "},
};

// "DE" closes the words when they end in millions or billions, ready for the currency to follow:
// 1000000 gives "UN MILLON DE ", while 1000001 goes on with "UN ". A billion here is a million
// millions, so 2500000000000 splits into 2 billions and 500000 millions: "DOS BILLONES QUINIENTOS
// MIL MILLONES DE ". One thousand is "UN MIL", and zero has no words at all.
TEST(PalabrasNumero, WordsEveryRangeOfDigits) {
    for (const CasoNumero& c : kNumeros)
        EXPECT_EQ(PalabrasNumero(c.numero), QString::fromLatin1(c.palabras)) << c.numero;
}

TEST(PalabrasNumero, RefusesWhatDoesNotFitFifteenDigits) {
    // 10 to the 15th is the first number of sixteen digits; the table's last case is the largest
    // one accepted. A sign is refused here because EscribirMonto words it as "MENOS".
    EXPECT_THROW(PalabrasNumero(1000000000000000LL), EConvertError);
    EXPECT_THROW(PalabrasNumero(-1), EConvertError);
}

struct CasoMonto {
    long double valor;
    const char* texto;
};

// An amount that rounds to zero takes a short form without the double blank and the asterisks.
// Others have both, and the currency stays plural even for 1. The half-cent cases are 0.125 and
// 0.375 because binary holds them exactly: 12.5 cents become 12 and 37.5 become 38. In 1.999 the
// cents round to 100, which must become one more peso and not "CIEN CENTAVOS".
const CasoMonto kMontos[] = {
    {0.0L, "CERO PESOS MCTE"},
    {-0.0L, "CERO PESOS MCTE"},
    {1.0L, "UN PESOS  MCTE *****"},
    {12.25L, "DOCE PESOS CON VEINTICINCO CENTAVOS  MCTE *****"},
    {-15.75L, "MENOS QUINCE PESOS CON SETENTA Y CINCO CENTAVOS  MCTE *****"},
    {100.01L, "CIEN PESOS CON UN CENTAVOS  MCTE *****"},
    {1234.5L, "UN MIL DOSCIENTOS TREINTA Y CUATRO PESOS CON CINCUENTA CENTAVOS  MCTE *****"},
    {1000000.0L, "UN MILLON DE PESOS  MCTE *****"},
    {3000000.99L, "TRES MILLONES DE PESOS CON NOVENTA Y NUEVE CENTAVOS  MCTE *****"},
    {1000000000000.0L, "UN BILLON DE PESOS  MCTE *****"},
    // The half cent goes to the even cent.
    {0.125L, "CERO PESOS CON DOCE CENTAVOS  MCTE *****"},
    {0.375L, "CERO PESOS CON TREINTA Y OCHO CENTAVOS  MCTE *****"},
    // A fraction that rounds to a whole peso carries into the integer part.
    {1.999L, "DOS PESOS  MCTE *****"},
    // Less than half a cent is nothing at all, whatever the sign.
    {-0.001L, "CERO PESOS MCTE"},
};

TEST(EscribirMonto, WordsAmountsWithTheDefaultTexts) {
    const TTextosMonto textos = TTextosMonto::PorDefecto();
    for (const CasoMonto& c : kMontos)
        EXPECT_EQ(EscribirMonto(c.valor, textos), QString::fromLatin1(c.texto)) << double(c.valor);
}

TEST(EscribirMonto, CentsFormat) {
    TTextosMonto textos = TTextosMonto::PorDefecto();
    // The number replaces the "U" as plain digits without a leading zero, so 0.05 gives "5/100".
    textos.formatoCentavo = QStringLiteral("U/100");
    EXPECT_EQ(EscribirMonto(0.05L, textos), QStringLiteral("CERO PESOS CON 5/100 CENTAVOS  MCTE *****"));
    EXPECT_EQ(EscribirMonto(7.5L, textos), QStringLiteral("SIETE PESOS CON 50/100 CENTAVOS  MCTE *****"));
    // Only the first "U" takes the number.
    textos.formatoCentavo = QStringLiteral("(U) U");
    EXPECT_EQ(EscribirMonto(2.3L, textos), QStringLiteral("DOS PESOS CON (30) U CENTAVOS  MCTE *****"));
    // Without "U" the number alone is written and the format is not used.
    textos.formatoCentavo = QStringLiteral("#");
    EXPECT_EQ(EscribirMonto(2.3L, textos), QStringLiteral("DOS PESOS CON 30 CENTAVOS  MCTE *****"));
    // "$U" is compared exactly: "$u" has no "U" and writes the number.
    textos.formatoCentavo = QStringLiteral("$u");
    EXPECT_EQ(EscribirMonto(2.3L, textos), QStringLiteral("DOS PESOS CON 30 CENTAVOS  MCTE *****"));
}

TEST(EscribirMonto, RefusesAmountsTooLargeToWord) {
    const TTextosMonto textos = TTextosMonto::PorDefecto();
    EXPECT_THROW(EscribirMonto(1e15L, textos), EConvertError);
    EXPECT_THROW(EscribirMonto(-1e15L, textos), EConvertError);
    // The integer part fits fifteen digits, but rounding the cents carries it to 10 to the 15th,
    // so the limit has to hold after rounding.
    EXPECT_THROW(EscribirMonto(999999999999999.999L, textos), EConvertError);
    // Comparisons with NaN are false, so a plain "too large" test would let it pass.
    EXPECT_THROW(EscribirMonto(std::numeric_limits<long double>::quiet_NaN(), textos), EConvertError);
    try {
        EscribirMonto(1e16L, textos);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("no se puede escribir en letras"))) << e.what();
    }
}

// ValorEscrito reads its texts from textos.ini in the version folder.
class ValorEscritoTest : public ::testing::Test {
protected:
    // The texts must be cleared for each test because they outlive the calls. Currency number 0
    // selects section MONTO0.
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        SetCarpetaTextosMonto(FDir.path());
        ReiniciarTextosMonto();
        gSmNumeMoneda = 0;
    }
    void TearDown() override {
        ReiniciarTextosMonto();
        gSmNumeMoneda = 0;
    }
    // The file is replaced as a whole, so a second call in a test leaves nothing of the first. The
    // bytes go out as they stand in the source, accents included.
    void Escribir(const QByteArray& contenido, const QString& nombre = QStringLiteral("textos.ini")) {
        QFile f(FDir.filePath(nombre));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(contenido);
    }
    QTemporaryDir FDir;
};

TEST_F(ValorEscritoTest, ReadsTheTextsOfSectionMonto0) {
    // The decoy in [MONTO] must not be used. Key names match in any case, as TERMINAL shows, and
    // the key "unidad" leaves no trace in the result.
    Escribir(
        "[MONTO]\nunidades=NO\n"
        "[MONTO0]\nunidades=DÓLARES\ncentavos=CTVS\nTERMINAL=M/L\nformato_centavo=U/100\nunidad=DÓLAR\n");
    EXPECT_EQ(ValorEscrito(12.25L), QStringLiteral("DOCE DÓLARES CON 25/100 CTVS  M/L *****"));
    EXPECT_EQ(ValorEscrito(0), QStringLiteral("CERO DÓLARES M/L"));
}

TEST_F(ValorEscritoTest, CurrencyNumberOneReadsSectionMonto) {
    Escribir("[MONTO]\nunidades=EUROS\n[MONTO0]\nunidades=PESOS\n");
    gSmNumeMoneda = 1;
    EXPECT_EQ(ValorEscrito(2), QStringLiteral("DOS EUROS  MCTE *****"));
    // EUROS from the previous call must not remain: the section is chosen again on every call.
    gSmNumeMoneda = 3;
    EXPECT_EQ(ValorEscrito(2), QStringLiteral("DOS PESOS  MCTE *****"));
}

TEST_F(ValorEscritoTest, MissingSectionOrKeysGiveTheDefaults) {
    Escribir("[OTRA]\nunidades=X\n");
    EXPECT_EQ(ValorEscrito(12.25L), QStringLiteral("DOCE PESOS CON VEINTICINCO CENTAVOS  MCTE *****"));
    // The new file counts without clearing the texts, so it is read on each call. A key it lacks
    // takes its default, not the value read before.
    Escribir("[MONTO0]\nterminal=M/CTE\n");
    EXPECT_EQ(ValorEscrito(1), QStringLiteral("UN PESOS  M/CTE *****"));
}

TEST_F(ValorEscritoTest, WithoutFileTheTextsOfThePreviousCallStay) {
    // Nothing has been read yet, so currency and ending are empty and only the blanks around them
    // are left. Once a file has been read, its texts survive its removal.
    EXPECT_EQ(ValorEscrito(0), QStringLiteral("CERO  "));
    EXPECT_EQ(ValorEscrito(3), QStringLiteral("TRES    *****"));
    Escribir("[MONTO0]\nunidades=SOLES\n");
    EXPECT_EQ(ValorEscrito(3), QStringLiteral("TRES SOLES  MCTE *****"));
    ASSERT_TRUE(QFile::remove(FDir.filePath(QStringLiteral("textos.ini"))));
    EXPECT_EQ(ValorEscrito(3), QStringLiteral("TRES SOLES  MCTE *****"));
}

TEST_F(ValorEscritoTest, FileNameInAnyCase) {
    // This matters on file systems that tell upper from lower case.
    Escribir("[MONTO0]\nunidades=BOLÍVARES\n", QStringLiteral("TEXTOS.INI"));
    EXPECT_EQ(ValorEscrito(5), QStringLiteral("CINCO BOLÍVARES  MCTE *****"));
}

} // namespace
