// Date and time routines of the general library: date arithmetic that keeps month ends valid, day
// counts in the actual and the commercial calendar (360-day years of 30-day months), first and
// last days, month names, the server's date format, small time routines and stopwatches.

#include "framework/forms/UGnLibre.h"
#include "platform/core/Exceptions.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"

#include <array>

namespace {

// Works on dates by splitting them into year, month and day, correcting the parts and rebuilding
// the date, with EncodeDateC as the place where surplus months and impossible end days are
// settled. The commercial day counts share DiasComerciales, which first brings the end days to the
// 30th and then applies a 360-day formula. SumaAFechaComerc hands everything but commercial days
// to SumaAFecha. Two parts depend on more than their arguments: FechaServidor reads textos.ini,
// and the stopwatches keep their start times in a shared array, so a start has to come before a
// reading.
const QString kUnidadInvalida = QStringLiteral("Unidad de Tiempo inválida para la función SumaAFecha");

constexpr int kCronometros = 5;
// Start times of the stopwatches 1 to 5; they live as long as the library.
std::array<TDateTime, kCronometros> gCronometros{};

void Decodificar(TDateTime fecha, int& y, int& m, int& d) {
    DecodeDate(fecha, y, m, d);
}

// Years and months through EncodeDateC; the time of day is dropped.
TDateTime SumarAnosMeses(int cantidad, QChar unidad, TDateTime fecha) {
    int y, m, d;
    Decodificar(fecha, y, m, d);
    if (unidad == u'A' || unidad == u'Y')
        y += cantidad;
    else
        m += cantidad;
    // EncodeDateC works in whole years and months; a month far out of range comes back to
    // 1..12 here first, so the 16-bit arguments cannot wrap.
    const int pasos = m > 12 ? (m - 1) / 12 : (m < 1 ? -((12 - m) / 12) : 0);
    // Whole years move from the month into the year: month 26 gives 2 steps and becomes month 2,
    // month -13 gives -2 steps and becomes month 11.
    y += pasos;
    m -= pasos * 12;
    if (y < 1 || y > 9999)
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    // The day goes on uncorrected; EncodeDateC clips it, so 31 January plus one month ends on the
    // last day of February.
    return TDtmGnLibre::EncodeDateC(qint16(y), qint16(m), qint16(d));
}

bool EsUnidadFecha(QChar u) {
    return u == u'A' || u == u'Y' || u == u'M' || u == u'D' || u == u'S';
}

// 31st days from `desde` through `hasta` (both counted).
int Dias31(TDateTime desde, TDateTime hasta) {
    int n = 0;
    // The time of day is cut off both ends so that each day is met once; when `hasta` lies before
    // `desde` the count is 0.
    for (double d = desde.DatePart(); d <= hasta.DatePart(); d += 1.0) {
        int y, m, dd;
        Decodificar(TDateTime(d), y, m, dd);
        if (dd == 31)
            ++n;
    }
    return n;
}

int DiasDeFebrero(int y) {
    return TDtmGnLibre::EsBisiesto(quint16(y)) ? 29 : 28;
}

// Only the first character decides. An empty text gives a null character, which matches neither
// calendar, so the day counts answer 0.
QChar Tipo(const QString& texto) {
    return texto.isEmpty() ? QChar() : texto[0];
}

qint32 DiasComerciales(TDateTime ini, TDateTime fin, bool consolidado) {
    int y1, m1, d1, y2, m2, d2;
    Decodificar(ini, y1, m1, d1);
    Decodificar(fin, y2, m2, d2);
    // From the last day of one February to the day before the last day of another: the end
    // counts as that last day.
    const bool febreros = m1 == 2 && m2 == 2 && d1 == DiasDeFebrero(y1) && d2 + 1 == DiasDeFebrero(y2);
    // 28 February 2023 to 28 February 2024 has its end moved to the 29th; in DiasEntre both ends
    // then become the 30th and the count is exactly 360.
    if (febreros)
        ++d2;
    quint16 a1 = quint16(y1), me1 = quint16(m1), di1 = quint16(d1);
    quint16 a2 = quint16(y2), me2 = quint16(m2), di2 = quint16(d2);
    // The two start rules differ only in the February-to-February case: a start in February
    // otherwise keeps its real day under both.
    if (consolidado)
        TDtmGnLibre::ValidarLimFecCalComInic(a1, me1, di1);
    else if (febreros || m1 != 2)
        TDtmGnLibre::ValidarLimFecCalCom(a1, me1, di1);
    // The end gets the full rule, so 1 to 28 February 2023 counts as day 1 to day 30, which is 30
    // days.
    TDtmGnLibre::ValidarLimFecCalCom(a2, me2, di2);
    const qint32 dias =
        (qint32(a2) - qint32(a1)) * 360 + (qint32(me2) - qint32(me1)) * 30 + (qint32(di2) - qint32(di1));
    // The difference leaves out one of the two end days; the 1 adds it, except in the February
    // case above, which is already a full span.
    return febreros ? dias : dias + 1;
}

} // namespace

TDateTime TDtmGnLibre::EncodeDateC(qint16 pSmAno, qint16 pSmMes, qint16 pSmDia) {
    int y = pSmAno, m = pSmMes, d = pSmDia;
    while (m > 12) {
        m -= 12;
        ++y;
    }
    while (m < 1) {
        m += 12;
        --y;
    }
    // This must follow the month loops, because the length of February depends on the final year:
    // 2023, month 14, day 31 becomes 29 February 2024.
    if (m == 2 && d >= 29 && d <= 31)
        d = DiasDeFebrero(y);
    else if ((m == 4 || m == 6 || m == 9 || m == 11) && d == 31)
        d = 30;
    return EncodeDate(y, m, d);
}

TDateTime TDtmGnLibre::SumaAFecha(qint16 pSmCantidad, QChar pChUnidad, TDateTime pTDFecha,
                                  bool pBoAjusteUnDia) {
    const QChar unidad = pChUnidad.toUpper();
    // The switch below treats whatever is left over as weeks, so an unknown unit has to be stopped
    // here.
    if (!EsUnidadFecha(unidad))
        throw Exception(kUnidadInvalida);
    // The extra day goes in before the months: 30 January 2023 with adjustment plus one month is
    // 31 January and then 28 February, while adding it afterwards would give 1 March.
    TDateTime fecha = pBoAjusteUnDia ? pTDFecha + 1.0 : pTDFecha;
    switch (unidad.unicode()) {
    case u'A':
    case u'Y':
    case u'M':
        return SumarAnosMeses(pSmCantidad, unidad, fecha);
    case u'D':
        return fecha + double(pSmCantidad);
    default: // 'S'
        return fecha + 7.0 * pSmCantidad;
    }
}

TDateTime TDtmGnLibre::SumaAFechaComerc(qint16 pSmCantidad, QChar pChUnidad, TDateTime pTDFecha,
                                        bool pBoAjusteUnDia, QChar pChTipoCalen) {
    // The calendar letter must be a capital C, whereas the unit is accepted in either case.
    // Months, years and weeks are the same in both calendars.
    if (pChTipoCalen != u'C' || pChUnidad.toUpper() != u'D')
        return SumaAFecha(pSmCantidad, pChUnidad, pTDFecha, pBoAjusteUnDia);
    // 30 January plus 2 days first gives 1 February; one 31st lies in between, so the result is 2
    // February.
    const TDateTime inicio = pBoAjusteUnDia ? pTDFecha + 1.0 : pTDFecha;
    const TDateTime fin = inicio + double(pSmCantidad);
    // The 31st days passed over are not days of the commercial calendar: forwards they push the
    // result on, backwards they push it further back.
    if (pSmCantidad >= 0)
        return fin + double(Dias31(inicio, fin));
    // Going back, `fin` is the earlier date, so the arguments swap places; Dias31 only walks
    // forwards and would otherwise find nothing.
    return fin - double(Dias31(fin, inicio));
}

qint32 TDtmGnLibre::DiasEntre(TDateTime pDTFechaIni, TDateTime pDTFechaFin,
                              const QString& pStTipoDeCalentario) {
    const QChar tipo = Tipo(pStTipoDeCalentario);
    if (tipo == u'A')
        return DaysBetween(pDTFechaIni, pDTFechaFin) + 1;
    if (tipo == u'C')
        return DiasComerciales(pDTFechaIni, pDTFechaFin, false);
    return 0;
}

qint32 TDtmGnLibre::DiasEntreConsol(TDateTime pDTFechaIni, TDateTime pDTFechaFin,
                                    const QString& pStTipoDeCalentario) {
    const QChar tipo = Tipo(pStTipoDeCalentario);
    // The difference keeps its sign and its times: 1 January 18:00 to 3 January 06:00 is 1.5 plus
    // 1, cut to 2 days.
    if (tipo == u'A')
        return qint32(Int(pDTFechaFin - pDTFechaIni + 1.0));
    if (tipo == u'C')
        return DiasComerciales(pDTFechaIni, pDTFechaFin, true);
    return 0;
}

// February changes only on its real last day: the 28th becomes 30 in 2023 but stays 28 in 2024.
// The result can be a 30 February, so these parts serve for counting and must not be encoded as a
// date.
void TDtmGnLibre::ValidarLimFecCalCom(quint16& pWoYear, quint16& pWoMonth, quint16& pWoDay) {
    if (pWoMonth == 2) {
        if (pWoDay == DiasDeFebrero(pWoYear))
            pWoDay = 30;
    } else if (pWoDay == 31) {
        pWoDay = 30;
    }
}

void TDtmGnLibre::ValidarLimFecCalComInic(quint16& /*pWoYear*/, quint16& /*pWoMonth*/, quint16& pWoDay) {
    if (pWoDay == 31)
        pWoDay = 30;
}

bool TDtmGnLibre::EsBisiesto(quint16 Year) {
    // The Gregorian rule: 2100 is no leap year, so its 29 February is never made.
    return IsLeapYear(Year);
}

TDateTime TDtmGnLibre::EneroPrimero(TDateTime pDTFecha) {
    return EncodeDate(Year(pDTFecha), 1, 1);
}

TDateTime TDtmGnLibre::DiciembreUltimo(TDateTime pDTFecha) {
    return EncodeDate(Year(pDTFecha), 12, 31);
}

TDateTime TDtmGnLibre::PrimerDiaDelMes(TDateTime pDTFecha) {
    return EncodeDate(Year(pDTFecha), Month(pDTFecha), 1);
}

// Starts from any day of the following month, takes its first day and steps back one. 31 January
// 2023 goes through 28 February and 1 February back to 31 January.
TDateTime TDtmGnLibre::UltimoDiaDelMes(TDateTime pDTFecha) {
    return PrimerDiaDelMes(SumaAFecha(1, u'm', pDTFecha, false)) - 1.0;
}

QString TDtmGnLibre::NombreMes(qint16 pSmMes, QChar pChTipo) {
    static const char* const kLargos[] = {"ENERO",      "FEBRERO", "MARZO",     "ABRIL",
                                          "MAYO",       "JUNIO",   "JULIO",     "AGOSTO",
                                          "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};
    static const char* const kCortos[] = {"ENE", "FEB", "MAR", "ABR", "MAY", "JUN",
                                          "JUL", "AGO", "SEP", "OCT", "NOV", "DIC"};
    if (pSmMes < 1 || pSmMes > 12)
        return {};
    return QString::fromLatin1(pChTipo == u'C' ? kLargos[pSmMes - 1] : kCortos[pSmMes - 1]);
}

QString TDtmGnLibre::FechaServidor(TDateTime pTDFecha) const {
    const TIniFile ini(ArchivoTextos());
    const QString formato =
        ini.ReadString(QStringLiteral("FormatoFechaServidor"), QStringLiteral("Formato"), QString());
    // A missing key and a blank one both end here; the trimming serves the test only, and the
    // format is used as written.
    if (formato.trimmed().isEmpty())
        throw Exception(QStringLiteral("No se ha configurado un formato para fecha de servidor"));
    return FormatDateTime(formato, pTDFecha);
}

QString TDtmGnLibre::FormatearFecha(TDateTime pTDFecha, const QString& pStFormato) {
    return FormatDateTime(pStFormato.toLower(), pTDFecha);
}

// Tries the conversion and drops its result. Only the two conversion errors mean "not a date";
// other exceptions reach the caller.
bool TDtmGnLibre::EsFecha(const Variant& pVrFecha) {
    try {
        (void)pVrFecha.AsDateTime();
        return true;
    } catch (const EVariantError&) {
        return false;
    } catch (const EConvertError&) {
        return false;
    }
}

TDateTime TDtmGnLibre::SumaATiempo(qint16 pSmCantidad, QChar pChUnidad, TDateTime pTDTiempo) {
    int h, m, s, ms;
    DecodeTime(pTDTiempo, h, m, s, ms);
    switch (pChUnidad.toUpper().unicode()) {
    case u'H':
        h += pSmCantidad;
        break;
    case u'M':
        m += pSmCantidad;
        break;
    case u'S':
        s += pSmCantidad;
        break;
    case u'L':
        ms += pSmCantidad;
        break;
    default:
        break;
    }
    // Carries run from the smallest unit up, since each may overflow the next: 10:59:30 plus 45
    // seconds gives 75 seconds, then 60 minutes, then 11:00:15.
    if (ms > 999) {
        s += ms / 1000;
        ms %= 1000;
    }
    if (s > 59) {
        m += s / 60;
        s %= 60;
    }
    if (m > 59) {
        h += m / 60;
        m %= 60;
    }
    return EncodeTime(h, m, s, ms);
}

// Each remainder feeds the next smaller unit: 93784000 ms gives "1D:2H:3M:4S.". Fractions of a
// second are dropped.
QString TDtmGnLibre::TimeEllapsed(TDateTime pDtHorInic, TDateTime pDtHorFina) {
    qint64 ms = MilliSecondsBetween(pDtHorInic, pDtHorFina);
    const qint64 dias = ms / 86400000;
    ms %= 86400000;
    const qint64 horas = ms / 3600000;
    ms %= 3600000;
    const qint64 minutos = ms / 60000;
    ms %= 60000;
    const qint64 segundos = ms / 1000;
    return QStringLiteral("%1D:%2H:%3M:%4S.").arg(dias).arg(horas).arg(minutos).arg(segundos);
}

TDateTime TDtmGnLibre::Cronometro(quint8 pByCronometro, QChar pChAccion) {
    // Checked first because the number, less one, indexes the array.
    if (pByCronometro < 1 || pByCronometro > kCronometros)
        throw Exception(QStringLiteral("Cronómetro %1 inválido para la función Cronometro: son del 1 al %2")
                            .arg(pByCronometro)
                            .arg(kCronometros));
    TDateTime& inicio = gCronometros[std::size_t(pByCronometro - 1)];
    if (pChAccion == u'I') {
        inicio = Now();
        return inicio;
    }
    // Reading leaves the start untouched, so a stopwatch can be read repeatedly. The answer is a
    // span in days: 0.5 means twelve hours.
    if (pChAccion == u'R')
        return TDateTime(Now() - inicio);
    throw Exception(QStringLiteral("Accion inválida para la función Cronometro"));
}

void TDtmGnLibre::IniciarCronometro(quint8 pByCronometro) {
    Cronometro(pByCronometro, u'I');
}

TDateTime TDtmGnLibre::GetTiempoCronometro(quint8 pByCronometro) {
    return Cronometro(pByCronometro, u'R');
}
