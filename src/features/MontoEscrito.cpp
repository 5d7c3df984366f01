/*
 * Turns an amount of money into the Spanish words of a payment document. ValorEscrito first
 * reloads the currency texts from textos.ini and then hands them to EscribirMonto, which rounds to
 * cents, adds the sign and the fixed words, and takes the number words from PalabrasNumero. That
 * function splits the number into groups of three digits and words them through PalabrasGrupo. The
 * number words carry their own trailing blank, so they join without separators. The texts, the
 * folder and the currency number are globals, so a change stays in force for later calls.
 */
#include "features/MontoEscrito.h"

#include "framework/forms/UGnLibre.h"
#include "platform/core/Exceptions.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"

#include <QDir>
#include <QFileInfo>

#include <array>
#include <cmath>

// Read at each reload, so a new value reaches the texts with the next RecargarTextosMonto or
// ValorEscrito.
qint16 gSmNumeMoneda = 0;

namespace {

// The highest whole amount the wording covers: fifteen digits, up to the billions.
constexpr qint64 kMaximoEntero = 999'999'999'999'999LL;

// The words are stored without a trailing blank because a ten may be followed by " Y "; Palabra
// adds the blank where a word ends.
struct TPalabrasDigito {
    const char* unidad;
    const char* decena;
    const char* centena;
};

// One row per digit 1 to 9. The hundred word of 1 is never taken: "CIEN " or "CIENTO  " follow
// from the rest of the group.
constexpr std::array<TPalabrasDigito, 10> rStUnidades{{
    {"", "", ""},
    {"UN", "DIEZ", "CIEN"},
    {"DOS", "VEINTE", "DOSCIENTOS"},
    {"TRES", "TREINTA", "TRESCIENTOS"},
    {"CUATRO", "CUARENTA", "CUATROCIENTOS"},
    {"CINCO", "CINCUENTA", "QUINIENTOS"},
    {"SEIS", "SESENTA", "SEISCIENTOS"},
    {"SIETE", "SETENTA", "SETECIENTOS"},
    {"OCHO", "OCHENTA", "OCHOCIENTOS"},
    {"NUEVE", "NOVENTA", "NOVECIENTOS"},
}};

// Indexed by the number minus 11, so 15 takes entry 4, "QUINCE". Ten itself comes from the decena
// of row 1.
constexpr std::array<const char*, 9> rStOnceADiecinueve{
    "ONCE", "DOCE", "TRECE", "CATORCE", "QUINCE", "DIECISEIS", "DIECISIETE", "DIECIOCHO", "DIECINUEVE"};

QString gStCarpetaTextos;
// Kept apart from the folder text so that even an empty folder counts as assigned. Once true it
// stays true.
bool gBoCarpetaAsignada = false;
TTextosMonto gTextos;

QString Palabra(const char* texto) {
    return QString::fromLatin1(texto) + QLatin1Char(' ');
}

// Words of one group of three digits (1 to 999).
QString PalabrasGrupo(int grupo) {
    // For 342, h is 3 and r is 42, which gives "TRESCIENTOS CUARENTA Y DOS ". 21 is joined into
    // "VEINTIUN ", and 115 gives "CIENTO  QUINCE ".
    QString s;
    const int h = grupo / 100;
    const int r = grupo % 100;
    if (h == 1)
        s += r == 0 ? QStringLiteral("CIEN ") : QStringLiteral("CIENTO  ");
    else if (h >= 2)
        s += Palabra(rStUnidades[h].centena);
    // A round hundred ends here, and so does a group of 0, with an empty text. Past this point r
    // is 1 to 99.
    if (r == 0)
        return s;
    const int d = r / 10;
    const int u = r % 10;
    if (r < 10)
        s += Palabra(rStUnidades[u].unidad);
    else if (r == 10)
        s += Palabra(rStUnidades[1].decena);
    else if (r < 20)
        s += Palabra(rStOnceADiecinueve[r - 11]);
    else if (u == 0)
        s += Palabra(rStUnidades[d].decena);
    else if (d == 2)
        s += QStringLiteral("VEINTI") + Palabra(rStUnidades[u].unidad);
    else
        s += QString::fromLatin1(rStUnidades[d].decena) + QStringLiteral(" Y ") +
             Palabra(rStUnidades[u].unidad);
    return s;
}

QString NombreSeccion() {
    if (gSmNumeMoneda == 1)
        return QStringLiteral("MONTO");
    return QStringLiteral("MONTO") + QString::number(gSmNumeMoneda);
}

// textos.ini in the folder; installations copied from Windows may spell the name in any case.
QString ArchivoTextos() {
    const QDir dir(CarpetaTextosMonto());
    const QString exacto = dir.filePath(QStringLiteral("textos.ini"));
    // The exact spelling wins when the folder holds several; the scan runs only without it. An
    // empty result tells RecargarTextosMonto to leave the texts alone.
    if (QFileInfo(exacto).isFile())
        return exacto;
    for (const QString& name : dir.entryList(QDir::Files))
        if (name.compare(QLatin1String("textos.ini"), Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    return {};
}

// Being noreturn, it lets the code after a range check rely on the range. The value goes through a
// double, so its last digits may be rounded in the message.
[[noreturn]] void FueraDeRango(long double valor) {
    throw EConvertError(QStringLiteral("El valor %1 no se puede escribir en letras: el máximo es "
                                       "999.999.999.999.999,99")
                            .arg(FloatToStr(static_cast<double>(valor))));
}

} // namespace

TTextosMonto TTextosMonto::PorDefecto() {
    return {QStringLiteral("PESOS"), QStringLiteral("CENTAVOS"), QStringLiteral("MCTE"),
            QStringLiteral("$U")};
}

QString CarpetaTextosMonto() {
    return gBoCarpetaAsignada ? gStCarpetaTextos : TDtmGnLibre::CarpetaVersionPorDefecto();
}

void SetCarpetaTextosMonto(const QString& folder) {
    // Changes the folder only; gTextos keeps its words until the next reload.
    gStCarpetaTextos = folder;
    gBoCarpetaAsignada = true;
}

// Returns the live global, so a later reload or reset changes what the caller sees through the
// reference. Copy it to keep the texts.
const TTextosMonto& TextosMonto() {
    return gTextos;
}

void RecargarTextosMonto() {
    const QString archivo = ArchivoTextos();
    if (archivo.isEmpty())
        return;
    const TIniFile ini(archivo);
    const QString seccion = NombreSeccion();
    const TTextosMonto def = TTextosMonto::PorDefecto();
    gTextos.unidades = ini.ReadString(seccion, QStringLiteral("unidades"), def.unidades);
    gTextos.centavos = ini.ReadString(seccion, QStringLiteral("Centavos"), def.centavos);
    gTextos.terminal = ini.ReadString(seccion, QStringLiteral("terminal"), def.terminal);
    gTextos.formatoCentavo = ini.ReadString(seccion, QStringLiteral("formato_centavo"), def.formatoCentavo);
}

void ReiniciarTextosMonto() {
    gTextos = TTextosMonto{};
}

QString PalabrasNumero(qint64 pInNumero) {
    // The upper bound also keeps g5 at 999 or less; a larger group would make PalabrasGrupo index
    // past the end of rStUnidades.
    if (pInNumero < 0 || pInNumero > kMaximoEntero)
        FueraDeRango(static_cast<long double>(pInNumero));
    // 1 234 567 splits into g1 = 567, g2 = 234 and g3 = 1, with g4 and g5 at 0.
    const int g1 = int(pInNumero % 1000);
    const int g2 = int(pInNumero / 1000 % 1000);
    const int g3 = int(pInNumero / 1'000'000 % 1000);
    const int g4 = int(pInNumero / 1'000'000'000 % 1000);
    const int g5 = int(pInNumero / 1'000'000'000'000LL);
    const bool conMillones = pInNumero >= 1'000'000;

    QString s;
    if (g5 != 0)
        s += PalabrasGrupo(g5) + (g5 == 1 ? QStringLiteral("BILLON ") : QStringLiteral("BILLONES "));
    // Below the billions the millions word is only written when there are millions to name;
    // under a billion that is always the case once the number has seven digits.
    if (g4 != 0 || g3 != 0) {
        if (g4 != 0)
            s += PalabrasGrupo(g4) + QStringLiteral("MIL ");
        if (g3 != 0)
            s += PalabrasGrupo(g3);
        // The singular needs g4 at 0: 1 000 000 is "UN MILLON ", but 1 001 000 000 is "UN MIL UN
        // MILLONES ".
        s += (g4 == 0 && g3 == 1) ? QStringLiteral("MILLON ") : QStringLiteral("MILLONES ");
    }
    if (g2 != 0)
        s += PalabrasGrupo(g2) + QStringLiteral("MIL ");
    // Spanish puts "DE" between round millions and the noun: 2 000 000 gives "DOS MILLONES DE ",
    // while 2 000 001 goes without it.
    if (conMillones && g2 == 0 && g1 == 0)
        s += QStringLiteral("DE ");
    if (g1 != 0)
        s += PalabrasGrupo(g1);
    return s;
}

QString EscribirMonto(long double pExValor, const TTextosMonto& pTextos) {
    // Has to come before the cast to qint64, which is undefined for a value that is not finite or
    // does not fit.
    if (!std::isfinite(pExValor) || std::fabs(pExValor) >= 1e15L)
        FueraDeRango(pExValor);

    QString prefijo;
    long double v = pExValor;
    if (v < 0) {
        prefijo = QStringLiteral("MENOS ");
        v = -v;
    }
    qint64 entero = static_cast<qint64>(std::trunc(v));
    // Halves go to the even cent (the default rounding mode of nearbyint).
    qint64 centavos = static_cast<qint64>(std::nearbyint((v - static_cast<long double>(entero)) * 100.0L));
    // A fraction that rounds up to a whole peso carries into the integer part: 1.999 is two pesos.
    if (centavos >= 100) {
        entero += 1;
        centavos -= 100;
    }
    // The carry can lift an amount that passed the first check to 10^15, so the limit is tested
    // again.
    if (entero > kMaximoEntero)
        FueraDeRango(pExValor);

    // Nothing left after rounding (0, -0, 0.001...): no sign, no cents, no asterisks.
    if (entero == 0 && centavos == 0)
        return QStringLiteral("CERO ") + pTextos.unidades + QLatin1Char(' ') + pTextos.terminal;

    // Cents alone still name the zero pesos before the currency word.
    const QString palabrasEntero = entero == 0 ? QStringLiteral("CERO ") : PalabrasNumero(entero);

    QString parteCentavos;
    if (centavos != 0) {
        // With 5 cents and the default word, "$U" gives "CON CINCO CENTAVOS ", "U/100" gives "CON
        // 5/100 CENTAVOS ", and a text without "U", even an empty one, gives "CON 5 CENTAVOS ".
        // Only the first "U" is replaced.
        const QString numero = QString::number(centavos);
        const QString& f = pTextos.formatoCentavo;
        if (f == QLatin1String("$U")) {
            parteCentavos =
                QStringLiteral("CON ") + PalabrasNumero(centavos) + pTextos.centavos + QLatin1Char(' ');
        } else if (const qsizetype u = f.indexOf(QLatin1Char('U')); u >= 0) {
            QString texto = f;
            texto.replace(u, 1, numero);
            parteCentavos =
                QStringLiteral("CON ") + texto + QLatin1Char(' ') + pTextos.centavos + QLatin1Char(' ');
        } else {
            parteCentavos =
                QStringLiteral("CON ") + numero + QLatin1Char(' ') + pTextos.centavos + QLatin1Char(' ');
        }
    }

    // With the default texts -5.5 reads "MENOS CINCO PESOS CON CINCUENTA CENTAVOS  MCTE *****".
    // Two blanks precede the closing word with or without cents.
    return prefijo + palabrasEntero + pTextos.unidades + QLatin1Char(' ') + parteCentavos + QLatin1Char(' ') +
           pTextos.terminal + QStringLiteral(" *****");
}

QString ValorEscrito(long double pExValor) {
    RecargarTextosMonto();
    return EscribirMonto(pExValor, gTextos);
}
