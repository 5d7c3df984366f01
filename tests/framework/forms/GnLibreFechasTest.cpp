/*
 * Checks the date and time helpers of TDtmGnLibre, for the most part by running tables of inputs
 * through one call and comparing each row with a result written out by hand. The helpers are
 * called as static methods through the alias L; the server date format is the exception, since it
 * needs an object whose gStCarpetaVersion names the folder of the settings file. The stopwatches
 * keep their start times between calls, so their test replaces the clock and moves it by hand.
 * Wrong units and impossible dates must end in an exception, while several other bad inputs have a
 * defined neutral result such as 0 or an empty text.
 */
#include "framework/forms/UGnLibre.h"

#include "platform/core/Exceptions.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"
#include "platform/core/System.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using L = TDtmGnLibre;

// Gives midnight of the day, a whole number of days, so that adding 0.5 means noon and 0.75 means
// 18:00 in the tests below.
TDateTime D(int y, int m, int d) {
    return EncodeDate(y, m, d);
}

// Shows a value down to the millisecond in failure messages, where a plain date would hide a
// difference in the time part.
std::string Text(TDateTime d) {
    return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), d).toStdString();
}

// The month is carried into the year first, and the day is then cut to the length of the month
// reached. Counting back from month 0, December 2023, month -12 is December 2022; month 25 is two
// years after January 2024, so its day 31 stays valid in January 2026.
TEST(GnLibreFechas, EncodeDateCBringsMonthAndDayIntoRange) {
    struct Case {
        const char* what;
        int y, m, d;
        TDateTime expected;
    };
    const Case cases[] = {
        {"February 31st of a leap year", 2024, 2, 31, D(2024, 2, 29)},
        {"February 29th of a common year", 2023, 2, 29, D(2023, 2, 28)},
        {"2100 is no leap year", 2100, 2, 29, D(2100, 2, 28)},
        {"2000 is one", 2000, 2, 30, D(2000, 2, 29)},
        {"April 31st", 2024, 4, 31, D(2024, 4, 30)},
        {"month 13 is January of the next year", 2024, 13, 15, D(2025, 1, 15)},
        {"month 0 is December of the year before", 2024, 0, 10, D(2023, 12, 10)},
        {"month -12", 2024, -12, 5, D(2022, 12, 5)},
        {"month 25", 2024, 25, 31, D(2026, 1, 31)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(L::EncodeDateC(qint16(c.y), qint16(c.m), qint16(c.d)), c.expected) << c.what;
    // Cutting applies to days up to 31 only. Day 32 and day 0 are refused even though a nearest
    // valid day exists, so callers can't use the day to step into a neighbouring month.
    EXPECT_THROW(L::EncodeDateC(2024, 1, 32), EConvertError);
    EXPECT_THROW(L::EncodeDateC(2024, 3, 0), EConvertError);
}

// Days and weeks are plain additions and keep the time; months and years rebuild the date, which
// drops the time and cuts the day to the month's length. The adjustment adds one day before
// anything else: January 30th becomes the 31st, and a month later is cut to February 29th. Added
// last, it would give March 1st.
TEST(GnLibreFechas, SumaAFecha) {
    const TDateTime conHora = D(2024, 1, 15) + 0.5;
    struct Case {
        const char* what;
        int cantidad;
        char unidad;
        TDateTime fecha;
        bool ajuste;
        TDateTime expected;
    };
    const Case cases[] = {
        {"a month from January 31st, leap year", 1, 'M', D(2024, 1, 31), false, D(2024, 2, 29)},
        {"a month from January 31st, common year", 1, 'M', D(2023, 1, 31), false, D(2023, 2, 28)},
        {"a month back across the year", -1, 'm', D(2024, 1, 15), false, D(2023, 12, 15)},
        {"a year from February 29th", 1, 'Y', D(2024, 2, 29), false, D(2025, 2, 28)},
        {"years as A", 2, 'a', D(2024, 3, 1), false, D(2026, 3, 1)},
        {"fourteen months", 14, 'M', D(2024, 12, 31), false, D(2026, 2, 28)},
        {"no days with the adjustment: the next day", 0, 'D', D(2024, 3, 10), true, D(2024, 3, 11)},
        {"days keep the time", 3, 'd', conHora, false, conHora + 3.0},
        {"months drop it", 1, 'M', conHora, false, D(2024, 2, 15)},
        {"weeks", 2, 'S', D(2024, 3, 1), false, D(2024, 3, 15)},
        {"weeks back", -1, 's', D(2024, 3, 1), false, D(2024, 2, 23)},
        {"the adjustment comes first", 1, 'M', D(2024, 1, 30), true, D(2024, 2, 29)},
    };
    // The tables hold int and char for easy writing; the casts bring them to the 16-bit count and
    // QChar passed to the helper.
    for (const Case& c : cases)
        EXPECT_EQ(L::SumaAFecha(qint16(c.cantidad), QChar::fromLatin1(c.unidad), c.fecha, c.ajuste),
                  c.expected)
            << c.what << ": "
            << Text(L::SumaAFecha(qint16(c.cantidad), QChar::fromLatin1(c.unidad), c.fecha, c.ajuste));

    // EXPECT_THROW can't look at the message, hence the try block. ADD_FAILURE reports the case
    // where the call returns normally.
    try {
        L::SumaAFecha(1, u'X', D(2024, 1, 1), false);
        ADD_FAILURE() << "unit X accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unidad de Tiempo inválida para la función SumaAFecha"));
    }
    // The commercial variant reports a bad unit with the same text, which names SumaAFecha and not
    // the method called.
    try {
        L::SumaAFechaComerc(1, u'Q', D(2024, 1, 1), false, u'C');
        ADD_FAILURE() << "unit Q accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unidad de Tiempo inválida para la función SumaAFecha"));
    }
    // A year beyond the calendar is a conversion error, not a wrapped 16-bit year.
    EXPECT_THROW(L::SumaAFecha(32000, u'A', D(2024, 1, 1), false), EConvertError);
}

// With type C, a day count moves one day further for each 31st it passes. January 25th plus 10 is
// February 4th, and the 31st passed makes it the 5th. From January 1st, 90 days reach March 31st,
// with two 31sts on the way, so April 2nd. Going back, the extra day is subtracted: February 5th
// less 10 is January 26th, then the 25th. Other units ignore the type.
TEST(GnLibreFechas, SumaAFechaComercSkipsThe31stDays) {
    struct Case {
        const char* what;
        int cantidad;
        char unidad;
        TDateTime fecha;
        bool ajuste;
        char tipo;
        TDateTime expected;
    };
    const Case cases[] = {
        {"ten days over January 31st", 10, 'D', D(2024, 1, 25), false, 'C', D(2024, 2, 5)},
        {"lower-case unit", 10, 'd', D(2024, 1, 25), false, 'C', D(2024, 2, 5)},
        {"no 31st passed", 10, 'D', D(2024, 4, 5), false, 'C', D(2024, 4, 15)},
        {"two 31sts in ninety days", 90, 'D', D(2024, 1, 1), false, 'C', D(2024, 4, 2)},
        {"the adjusted start counts", 0, 'D', D(2024, 1, 30), true, 'C', D(2024, 2, 1)},
        {"backwards over January 31st", -10, 'D', D(2024, 2, 5), false, 'C', D(2024, 1, 25)},
        {"the actual calendar counts every day", 10, 'D', D(2024, 1, 25), false, 'A', D(2024, 2, 4)},
        {"only an upper-case C is commercial", 10, 'D', D(2024, 1, 25), false, 'c', D(2024, 2, 4)},
        {"months as SumaAFecha", 1, 'M', D(2024, 1, 31), false, 'C', D(2024, 2, 29)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(L::SumaAFechaComerc(qint16(c.cantidad), QChar::fromLatin1(c.unidad), c.fecha, c.ajuste,
                                      QChar::fromLatin1(c.tipo)),
                  c.expected)
            << c.what;
}

// Both ends are counted. The commercial kind uses months of 30 days: January 31st counts as the
// 30th, so up to March 15th there are 2 * 30 + 15 - 30 + 1 = 46 days. For the actual kind,
// DiasEntre takes the distance without its sign before adding one, while DiasEntreConsol keeps the
// sign: swapped January gives 30 + 1 = 31 against -30 + 1 = -29.
TEST(GnLibreFechas, DayCounts) {
    struct Case {
        const char* what;
        TDateTime ini, fin;
        const char* tipo;
        int entre, consol;
    };
    // The two-hundred-year rows give 72000 and 73049, both beyond what 16 bits hold, so a narrower
    // counter would show here. A kind that is neither commercial nor actual yields 0 without an
    // error.
    const Case cases[] = {
        {"January, commercial", D(2023, 1, 1), D(2023, 1, 31), "C", 30, 30},
        {"February 2023, commercial", D(2023, 2, 1), D(2023, 2, 28), "C", 30, 30},
        {"February 2024 to the 28th is not the month's end", D(2024, 2, 1), D(2024, 2, 28), "C", 28, 28},
        {"February 2024, commercial", D(2024, 2, 1), D(2024, 2, 29), "C", 30, 30},
        {"March, commercial", D(2023, 3, 1), D(2023, 3, 31), "C", 30, 30},
        {"a commercial year", D(2023, 1, 1), D(2023, 12, 31), "C", 360, 360},
        {"a start on the 31st", D(2023, 1, 31), D(2023, 3, 15), "C", 46, 46},
        // The consolidated count keeps a start on the 29th, so it counts one day more.
        {"from a February's end to the day before the next one's", D(2024, 2, 29), D(2025, 2, 27), "C", 360,
         361},
        {"two hundred years do not wrap", D(1900, 1, 1), D(2099, 12, 31), "Comercial", 72000, 72000},
        {"January, actual", D(2024, 1, 1), D(2024, 1, 31), "A", 31, 31},
        {"January swapped, actual", D(2024, 1, 31), D(2024, 1, 1), "A", 31, -29},
        {"the end the day before the start", D(2024, 5, 10), D(2024, 5, 9), "A", 2, 0},
        {"two hundred actual years", D(1900, 1, 1), D(2099, 12, 31), "Actual", 73049, 73049},
        {"another kind", D(2024, 1, 1), D(2024, 1, 31), "X", 0, 0},
        {"no kind", D(2024, 1, 1), D(2024, 1, 31), "", 0, 0},
    };
    for (const Case& c : cases) {
        const QString tipo = QString::fromLatin1(c.tipo);
        EXPECT_EQ(L::DiasEntre(c.ini, c.fin, tipo), c.entre) << c.what;
        EXPECT_EQ(L::DiasEntreConsol(c.ini, c.fin, tipo), c.consol) << c.what;
    }
    // A start at February's end is not moved to the 30th outside the special case.
    EXPECT_EQ(L::DiasEntre(D(2023, 2, 28), D(2023, 3, 31), QStringLiteral("C")), 33);
}

// Both methods change the day through a reference. They differ at February's end:
// ValidarLimFecCalCom raises its last day to 30, ValidarLimFecCalComInic leaves it as it is. A
// 31st becomes 30 in both, and February 28th of a leap year is left alone because it isn't the
// last day.
TEST(GnLibreFechas, CommercialMonthEnds) {
    struct Case {
        int y, m, d;
        int com, inic;
    };
    const Case cases[] = {
        {2024, 2, 29, 30, 29}, {2024, 2, 28, 28, 28}, {2023, 2, 28, 30, 28}, {2100, 2, 28, 30, 28},
        {2024, 1, 31, 30, 30}, {2024, 4, 30, 30, 30}, {2024, 5, 15, 15, 15},
    };
    for (const Case& c : cases) {
        // The arguments are passed by reference, so they need variables of exactly this type; the
        // table row stays intact for the messages.
        quint16 y = quint16(c.y), m = quint16(c.m), d = quint16(c.d);
        L::ValidarLimFecCalCom(y, m, d);
        EXPECT_EQ(d, c.com) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(m, c.m);
        // The first call may have overwritten d, so the second must start again from the table's
        // day.
        d = quint16(c.d);
        L::ValidarLimFecCalComInic(y, m, d);
        EXPECT_EQ(d, c.inic) << c.y << "-" << c.m << "-" << c.d;
    }
    // A century year is a leap year only when 400 divides it, which separates 2000 from 2100.
    EXPECT_TRUE(L::EsBisiesto(2024));
    EXPECT_TRUE(L::EsBisiesto(2000));
    EXPECT_FALSE(L::EsBisiesto(2023));
    EXPECT_FALSE(L::EsBisiesto(2100));
}

TEST(GnLibreFechas, FirstAndLastDays) {
    // The time of 18:00 must be gone from each result below, since they are compared with plain
    // midnights.
    const TDateTime conHora = D(2024, 2, 10) + 0.75;
    EXPECT_EQ(L::UltimoDiaDelMes(conHora), D(2024, 2, 29));
    EXPECT_EQ(L::UltimoDiaDelMes(D(2023, 12, 10)), D(2023, 12, 31));
    EXPECT_EQ(L::UltimoDiaDelMes(D(2023, 1, 31)), D(2023, 1, 31));
    EXPECT_EQ(L::UltimoDiaDelMes(D(2100, 2, 1)), D(2100, 2, 28));
    EXPECT_EQ(L::PrimerDiaDelMes(conHora), D(2024, 2, 1));
    EXPECT_EQ(L::EneroPrimero(conHora), D(2024, 1, 1));
    EXPECT_EQ(L::DiciembreUltimo(conHora), D(2024, 12, 31));
}

// An upper-case C asks for the full name; another letter, the lower-case c included, gives the
// first three letters. A month outside 1 to 12 gives an empty text, so neither 0 nor -1 may reach
// a name table as an index.
TEST(GnLibreFechas, NombreMes) {
    struct Case {
        int mes;
        char tipo;
        const char* expected;
    };
    const Case cases[] = {{9, 'C', "SEPTIEMBRE"}, {9, 'X', "SEP"}, {1, 'C', "ENERO"}, {12, 'c', "DIC"},
                          {12, 'C', "DICIEMBRE"}, {13, 'C', ""},   {0, 'X', ""},      {-1, 'C', ""}};
    for (const Case& c : cases)
        EXPECT_EQ(L::NombreMes(qint16(c.mes), QChar::fromLatin1(c.tipo)), QString::fromLatin1(c.expected))
            << c.mes << c.tipo;
}

TEST(GnLibreFechas, ServerDateFormatFromTheSettingsFile) {
    // A fresh folder guarantees that no settings file exists for the first call.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TDtmGnLibre dtm;
    dtm.gStCarpetaVersion = dir.path();
    const TDateTime fecha = D(2024, 3, 5) + 0.5;
    // Returns the message of the exception, or a fixed text when none came, so that an unexpected
    // success shows up as a failed comparison.
    auto falla = [&] {
        try {
            dtm.FechaServidor(fecha);
            return QStringLiteral("sin error");
        } catch (const Exception& e) {
            return e.Message();
        }
    };
    const QString sinFormato = QStringLiteral("No se ha configurado un formato para fecha de servidor");
    EXPECT_EQ(falla(), sinFormato);                                        // no file
    TIniFile ini(QDir(dir.path()).filePath(QStringLiteral("Textos.ini"))); // spelt as on Windows
    // A key that is present but empty must count as not configured, just like the absent file.
    ini.WriteString(QStringLiteral("FormatoFechaServidor"), QStringLiteral("Formato"), QString());
    EXPECT_EQ(falla(), sinFormato);
    ini.WriteString(QStringLiteral("FormatoFechaServidor"), QStringLiteral("Formato"),
                    QStringLiteral("yyyymmdd hh:nn"));
    // The same object failed twice before this call, so the format must be read again on each call
    // and not remembered from the first.
    EXPECT_EQ(dtm.FechaServidor(fecha), QStringLiteral("20240305 12:00"));

    // Upper-case and lower-case masks must give the same text.
    EXPECT_EQ(L::FormatearFecha(fecha, QStringLiteral("DD/MM/YYYY")), QStringLiteral("05/03/2024"));
    EXPECT_EQ(L::FormatearFecha(fecha, QStringLiteral("DD/MM/YYYY")),
              L::FormatearFecha(fecha, QStringLiteral("dd/mm/yyyy")));
}

// Texts are read with the day first, which is why 31/02/2024 is an impossible date. A plain number
// passes, because a date is itself a count of days; null does not.
TEST(GnLibreFechas, EsFecha) {
    struct Case {
        const char* what;
        Variant value;
        bool expected;
    };
    const Case cases[] = {
        {"a date", D(2024, 3, 5), true},
        {"a date text", "05/03/2024", true},
        {"a number of days", 45000, true},
        {"a word", "mañana", false},
        {"an impossible date", "31/02/2024", false},
        {"null", Variant::Null(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(L::EsFecha(c.value), c.expected) << c.what;
}

// The letters differ from those of SumaAFecha: here M means minutes, and L stands for
// milliseconds. Carries run through all the parts: 10:59:59.900 plus 150 ms is 11:00:00.050. An
// unknown unit returns the time unchanged where SumaAFecha throws.
TEST(GnLibreFechas, SumaATiempo) {
    const TDateTime t = EncodeTime(10, 59, 59, 900);
    struct Case {
        const char* what;
        int cantidad;
        char unidad;
        TDateTime expected;
    };
    const Case cases[] = {
        {"milliseconds carry up to the hour", 150, 'L', EncodeTime(11, 0, 0, 50)},
        {"seconds", 61, 's', EncodeTime(11, 1, 0, 900)},
        {"minutes", 1, 'M', EncodeTime(11, 0, 59, 900)},
        {"hours", 2, 'h', EncodeTime(12, 59, 59, 900)},
        {"many seconds", 3600, 'S', EncodeTime(11, 59, 59, 900)},
        {"an unknown unit adds nothing", 5, 'X', t},
    };
    for (const Case& c : cases)
        EXPECT_EQ(L::SumaATiempo(qint16(c.cantidad), QChar::fromLatin1(c.unidad), t), c.expected)
            << c.what << ": " << Text(L::SumaATiempo(qint16(c.cantidad), QChar::fromLatin1(c.unidad), t));
    // The date part is dropped.
    EXPECT_EQ(L::SumaATiempo(1, u'H', D(2024, 3, 5) + t.Val()), EncodeTime(11, 59, 59, 900));
    // Hour 10 plus 14 is 24, which is no time of day; the sum throws and does not roll over to the
    // next morning.
    EXPECT_THROW(L::SumaATiempo(14, u'H', t), EConvertError);
}

// Val() gives the time as a fraction of a day, so it can be added to a date. The parts are written
// without leading zeros, and milliseconds are cut, not rounded: 3.999 seconds show as 3S.
TEST(GnLibreFechas, TimeEllapsed) {
    const TDateTime inicio = D(2024, 3, 5) + EncodeTime(8, 0, 0, 0).Val();
    EXPECT_EQ(L::TimeEllapsed(inicio, inicio + 2.0 + EncodeTime(0, 0, 30, 0).Val()),
              QStringLiteral("2D:0H:0M:30S."));
    EXPECT_EQ(L::TimeEllapsed(inicio, inicio + EncodeTime(1, 5, 3, 999).Val()),
              QStringLiteral("0D:1H:5M:3S."));
    EXPECT_EQ(L::TimeEllapsed(inicio, inicio), QStringLiteral("0D:0H:0M:0S."));
}

TEST(GnLibreFechas, Stopwatches) {
    QDateTime ahora(QDate(2024, 3, 5), QTime(9, 0, 0));
    // The clock reads ahora by reference, so assigning to ahora moves the time without waiting.
    TScopedClock reloj([&] { return ahora; });
    EXPECT_EQ(L::Cronometro(2, u'I'), TDateTime::FromQDateTime(ahora));
    L::IniciarCronometro(3);
    ahora = ahora.addSecs(60);
    const TDateTime minuto = EncodeTime(0, 1, 0, 0);
    // A difference of two dates held as fractions of a day is rarely exact, so the comparison is
    // made in whole milliseconds.
    EXPECT_EQ(MilliSecondsBetween(L::GetTiempoCronometro(2), minuto), 0);
    ahora = ahora.addSecs(60);
    EXPECT_EQ(MilliSecondsBetween(L::GetTiempoCronometro(3), minuto + minuto.Val()), 0);
    try {
        L::Cronometro(2, u'X');
        ADD_FAILURE() << "action X accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Accion inválida para la función Cronometro"));
    }
    // Only five stopwatches exist.
    EXPECT_THROW(L::IniciarCronometro(0), Exception);
    EXPECT_THROW(L::GetTiempoCronometro(6), Exception);
    // Numbers run from 1 to 5; 0 and 6 above are the nearest wrong ones on each side, and 5 is the
    // last valid one.
    EXPECT_NO_THROW(L::IniciarCronometro(5));
}

} // namespace
