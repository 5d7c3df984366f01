// Number, text, file and look-up routines of the general library: rounding and number texts,
// fixed-length texts and words, parts of SQL texts, free file names, grid and dataset look-ups,
// the configured SQL Server version and the names of countries and political divisions.

#include "framework/data/USClientDataSet.h"
#include "framework/data/USQuery.h"
#include "framework/forms/UGnLibre.h"
#include "platform/core/Exceptions.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"
#include "platform/data/Component.h"
#include "platform/ui/Application.h"
#include "platform/ui/DBGrid.h"
#include "remote/RemoteConnection.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cmath>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Rounds amounts and writes them as text, fits texts to a width, and finds SQL clauses, grid
// columns, datasets, file names and place names. The rounding routines work on the absolute value
// and put the sign back at the end. FormatearNumero splits a scaled whole number and lets
// CorregirLongitud pad its fraction. Both forms of GenerarSecuenciaArchivo ask ArchivoenUso
// whether an existing file may be taken. LocalQuerys searches four datasets of the module that
// stay open between calls, while DiviPol asks the application server each time.
long double Potencia10(int p) {
    return std::pow(10.0L, static_cast<long double>(p));
}

// Half up of a non-negative value's fraction.
long double MitadArriba(long double q) {
    // Callers strip the sign first: here -2.5 would become -2, although 2.5 becomes 3.
    const long double entero = std::floor(q);
    return q - entero >= 0.5L ? entero + 1.0L : entero;
}

// Three is a minimum width: 7 gives "007", while 1000 keeps its four digits.
QString Rellenar3(int n) {
    return QString::number(n).rightJustified(3, u'0');
}

// The expression is built once, at the first call, and accepts any run of white space between the
// two words, line breaks included.
const QRegularExpression& OrderBy() {
    static const QRegularExpression re(QStringLiteral("ORDER\\s+BY"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& GroupBy() {
    static const QRegularExpression re(QStringLiteral("GROUP\\s+BY"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Rounding and number texts

long double TDtmGnLibre::FormatearFloat(const QString& pStFormato, long double pExNumero) {
    // The display pattern's thousands separators are not part of a number to read back.
    QString texto = FormatFloat(pStFormato, double(pExNumero));
    // With a comma as separator, "1,234.50" is read back as 1234.50, so the result carries the
    // rounding of the pattern. Apart from separators, the pattern must produce nothing but a
    // number.
    texto.remove(FormatSettings().ThousandSeparator);
    return StrToFloat(texto);
}

long double TDtmGnLibre::RedondearFloat(long double pExNumero, qint16 pSmPotenciaDiez) {
    // Negative amounts round as their positive counterparts do (half away from zero). Decimals
    // are scaled by multiplying, so that 10^-p never enters as an inexact factor.
    const long double signo = pExNumero < 0 ? -1.0L : 1.0L;
    const long double n = std::fabs(pExNumero);
    // With power 2, 1250 becomes 12.5, then 13, then 1300. Power 0 divides by 1 and so rounds to
    // whole units.
    if (pSmPotenciaDiez >= 0) {
        const long double s = Potencia10(pSmPotenciaDiez);
        return signo * MitadArriba(n / s) * s;
    }
    // With power -2, 0.125 becomes 12.5, then 13, then 0.13; -0.125 gives -0.13.
    const long double s = Potencia10(-pSmPotenciaDiez);
    return signo * MitadArriba(n * s) / s;
}

long double TDtmGnLibre::RedondearValor(long double pNumeroARedondear, qint32 pNumeroDeRedondeo,
                                        TTipoRedondeo pTipoRedondeo) {
    // The step is a divisor below, so zero has to be refused first.
    if (pNumeroDeRedondeo == 0)
        throw Exception(QStringLiteral("RedondearValor: el número de redondeo no puede ser cero."));
    // Up and down are taken in absolute value, so a negative amount rounds as its positive one.
    const long double signo = pNumeroARedondear < 0 ? -1.0L : 1.0L;
    // Only the size of the step counts. With a step of 50, 1210 is 24.2 steps: normal and down
    // give 1200, up gives 1250, and -1210 rounded up gives -1250.
    const long double r = std::fabs(static_cast<long double>(pNumeroDeRedondeo));
    long double q = std::fabs(pNumeroARedondear) / r;
    const long double entero = std::floor(q);
    // An exact multiple is left alone; without this test, rounding up would move 1200 to 1250.
    if (q - entero > 0) {
        switch (pTipoRedondeo) {
        case trNormal:
            q = MitadArriba(q);
            break;
        case trPorArriba:
            q = entero + 1.0L;
            break;
        case trPorAbajo:
            q = entero;
            break;
        }
    }
    return signo * r * q;
}

// Rounds to cents in two stages, so it can differ from a plain half-up rounding. In 10.2546 the
// cents are 25.46; the .46 is first rounded to 5 tenths, which is enough to carry, and the result
// is 10.26 instead of 10.25.
long double TDtmGnLibre::RedondearVenez(long double pExNumero) {
    const long double signo = pExNumero < 0 ? -1.0L : 1.0L;
    long double n = std::fabs(pExNumero);
    const long double entero = std::floor(n);
    const long double centavos = (n - entero) * 100.0L;
    const long double siguiente = std::nearbyint((centavos - std::floor(centavos)) * 10.0L); // ties to even
    // The carry may reach the integer part: 0.997 has 99 whole cents, which become 100 and give
    // 1.00.
    if (siguiente >= 5.0L)
        n = entero + (std::floor(centavos) + 1.0L) / 100.0L;
    const long double x = n * 100.0L;
    const long double ex = std::floor(x);
    // Adds a cent when half a cent or more remains. This also recovers a value such as 10.26 that
    // is held as slightly less, where the floor alone would give 1025 cents.
    return signo * (ex + std::floor((x - ex) * 2.0L)) / 100.0L;
}

// Whatever the conversion throws counts as "not a number", so this can be used as a plain test, as
// FormatFloatDef does before it reads the value.
bool TDtmGnLibre::EsNumero(const Variant& pVrNumero) {
    try {
        (void)pVrNumero.AsFloat();
        return true;
    } catch (...) {
        return false;
    }
}

QString TDtmGnLibre::FormatFloatDef(const QString& Format, const Variant& Value, long double Default) {
    if (EsNumero(Value))
        return FormatFloat(Format, Value.AsFloat());
    return FormatFloat(Format, double(Default));
}

// Only the first comma is replaced, which is enough for a text whose only separator is the decimal
// one.
QString TDtmGnLibre::FStFormatearFlotante(long double PExValFlot) {
    QString texto = FloatToStr(double(PExValFlot));
    const qsizetype coma = texto.indexOf(u',');
    if (coma >= 0)
        texto[coma] = u'.';
    return texto;
}

QString TDtmGnLibre::FormatearNumero(long double pExNumero, const QString& pStSeparador,
                                     qint16 pSmDecimales) {
    // The number is rounded once at the decimals asked for and then split, so a fraction that
    // rounds up carries into the integer part instead of showing twice.
    const int decimales = std::clamp<int>(pSmDecimales, 0, 18);
    // With at most 18 decimals the scale is at most 10^18, which still fits in 64 bits.
    qint64 escala = 1;
    for (int i = 0; i < decimales; ++i)
        escala *= 10;
    // Infinity and NaN have no digits to split, and converting them to an integer below would be
    // undefined.
    if (!std::isfinite(pExNumero))
        throw EConvertError(QStringLiteral("No se puede dar formato a un número que no es finito."));
    const bool negativo = pExNumero < 0;
    // For 1.996 with 2 decimals this is 200, which splits into "2" and an empty fraction; with a
    // full stop as separator the text is "2.0".
    const long double escalado = std::floor(std::fabs(pExNumero) * static_cast<long double>(escala) + 0.5L);
    QString entero, fraccion;
    // Up to 2^62 the scaled number is exact in 64 bits; beyond, the digits are written from the
    // number itself, which has no fraction to speak of at that size.
    if (escalado < 4611686018427387904.0L) {
        const qint64 total = qint64(escalado);
        entero = QString::number(total / escala);
        fraccion = total % escala == 0 ? QString() : QString::number(total % escala);
    } else {
        const long double valor = std::fabs(pExNumero);
        // The first call only measures the text; the extra byte holds the terminator that the
        // second call writes.
        QByteArray buffer(std::snprintf(nullptr, 0, "%.*Lf", decimales, valor) + 1, '\0');
        std::snprintf(buffer.data(), std::size_t(buffer.size()), "%.*Lf", decimales, valor);
        const QString digitos = QString::fromLatin1(buffer.constData());
        const qsizetype punto = digitos.indexOf(u'.');
        entero = punto < 0 ? digitos : digitos.left(punto);
        const QString resto = punto < 0 ? QString() : digitos.mid(punto + 1);
        // A fraction made only of zeros is treated as empty, so both branches end in the same
        // single "0".
        bool ceros = true;
        for (QChar c : resto)
            ceros = ceros && c == u'0';
        fraccion = ceros ? QString() : resto;
    }
    // A negative number that rounds to zero loses its minus sign: -0.004 with 2 decimals is
    // written as a plain zero.
    const bool cero = escalado == 0.0L;
    QString texto = (negativo && !cero ? QStringLiteral("-") : QString()) + entero;
    texto += pStSeparador;
    // The remainder has lost its leading zeros, so they are filled in before it: 3.05 leaves 5,
    // which becomes "05". Without this it would read as 3.5.
    texto += fraccion.isEmpty() ? QStringLiteral("0")
                                : CorregirLongitud(qint16(decimales), fraccion, u'D', u'0', u'D');
    return texto;
}

// Takes the higher left bound and the lower right one: 1 to 10 with 5 to 20 gives 5 to 10. Ranges
// that only touch share one point, and separate ranges give two nulls. The bounds are compared as
// floats but returned as the variants received.
TArrayVar TDtmGnLibre::IntersecRangNum(const Variant& pVrRango1Izq, const Variant& pVrRango1Der,
                                       const Variant& pVrRango2Izq, const Variant& pVrRango2Der) {
    const Variant& izq = pVrRango1Izq.AsFloat() > pVrRango2Izq.AsFloat() ? pVrRango1Izq : pVrRango2Izq;
    const Variant& der = pVrRango1Der.AsFloat() < pVrRango2Der.AsFloat() ? pVrRango1Der : pVrRango2Der;
    if (izq.AsFloat() > der.AsFloat())
        return {Variant::Null(), Variant::Null()};
    return {izq, der};
}

// ---------------------------------------------------------------------------------------------
// Texts

QString TDtmGnLibre::CorregirLongitud(qint16 pSmLongitud, const QString& pStCadena, QChar pChTruncamiento,
                                      QChar pChRelleno, QChar pChJustificacion) {
    // A negative length counts as zero.
    const int longitud = std::max<int>(pSmLongitud, 0);
    const int actual = int(pStCadena.size());
    // A text that already fits returns before the letters are looked at, so wrong letters show up
    // only when cutting or filling is needed.
    if (actual == longitud)
        return pStCadena;
    if (actual > longitud) {
        if (pChTruncamiento == u'D')
            return pStCadena.left(longitud);
        if (pChTruncamiento == u'I')
            return pStCadena.right(longitud);
        return {};
    }
    // For "7" at length 3 with zeros, "D" gives "007" and "I" gives "700".
    const QString relleno(longitud - actual, pChRelleno);
    if (pChJustificacion == u'D')
        return relleno + pStCadena;
    if (pChJustificacion == u'I')
        return pStCadena + relleno;
    return {};
}

TArrayPalabras TDtmGnLibre::SepararPalabras(const QString& pStFrase) {
    TArrayPalabras palabras;
    // Only the space separates words. Consecutive spaces produce empty pieces, which are dropped,
    // and Trim removes other white space from the ends of a piece but not from its middle.
    for (const QString& pieza : pStFrase.split(u' ')) {
        const QString p = Trim(pieza);
        if (!p.isEmpty())
            palabras.append(p);
    }
    return palabras;
}

QString TDtmGnLibre::SentenciaWhere(SClientDataSet* pQry) {
    if (!pQry)
        return {};
    QString texto = pQry->CommandText();
    const qsizetype inicio = texto.indexOf(QLatin1String("WHERE"), 0, Qt::CaseInsensitive);
    if (inicio < 0)
        return {};
    // The search starts at the WHERE, so an ORDER BY standing before it does not end the clause.
    qsizetype fin = texto.indexOf(OrderBy(), inicio);
    if (fin < 0)
        fin = texto.indexOf(GroupBy(), inicio);
    if (fin < 0) {
        // Up to the end of the statement: the line break that the SQL list puts after its last
        // line is not part of it.
        while (texto.endsWith(u'\n') || texto.endsWith(u'\r'))
            texto.chop(1);
        fin = texto.size();
    }
    // The result begins with the word WHERE itself, and keeps blanks or line breaks that stand
    // before the closing clause.
    return texto.mid(inicio, fin - inicio);
}

void TDtmGnLibre::VerOrden(SQuery* pQuery, const QString& pStFiltro) {
    pQuery->Close();
    const QString texto = pQuery->SQL()->Text();
    const qsizetype orden = texto.indexOf(QLatin1String("ORDER BY"), 0, Qt::CaseInsensitive);
    TStringList lineas;
    // The old order is cut off with everything after it, so repeated calls replace the order
    // instead of piling up clauses.
    if (orden >= 0)
        lineas.Add(TrimRight(texto.left(orden)));
    else
        lineas.Assign(*pQuery->SQL());
    // A blank filter re-opens the query without any order.
    if (!Trim(pStFiltro).isEmpty())
        lineas.Add(QStringLiteral(" ORDER BY ") + pStFiltro);
    pQuery->SetSQL(&lineas);
    pQuery->Open();
}

// ---------------------------------------------------------------------------------------------
// Grids, datasets and files

int TDtmGnLibre::NumeroColumna(TDBGrid* Grilla, const QString& NomCampo) {
    TDBGridModel* model = Grilla->GridModel();
    // Own columns are compared by their field name; otherwise the model's columns are resolved
    // through their fields. Both loops give a position counted from 0, and the name must match in
    // case.
    if (model->CustomColumns()) {
        const auto& columnas = model->Columns();
        for (int i = 0; i < int(columnas.size()); ++i)
            if (columnas[std::size_t(i)].FieldName == NomCampo)
                return i;
    } else {
        for (int i = 0; i < model->columnCount(); ++i) {
            const TField* f = model->Field(i);
            if (f && f->FieldName() == NomCampo)
                return i;
        }
    }
    // A missing column is an exception, not -1, so callers can use the answer as an index
    // directly.
    throw EListError(QStringLiteral("La grilla %1 no tiene una columna del campo %2.")
                         .arg(Grilla->objectName(), NomCampo));
}

TDataSet* TDtmGnLibre::BuscarDataset(TDataSet* pDataset) {
    if (!pDataset)
        return nullptr;
    const QObject* owner = pDataset->parent();
    // Without an underscore in the owner's name there is no numbered instance to look for.
    if (!owner || !owner->objectName().contains(u'_'))
        return pDataset;
    // An owner named "Form_2" is one of several instances of a form: the dataset of that name
    // in the instance the application knows by that name.
    QObject* instancia = FindComponent(&Application(), owner->objectName());
    // Top-level windows are searched only after the application's components fail, and only under
    // a QApplication, since other Qt applications have no widgets. Names match here regardless of
    // case.
    if (!instancia && qobject_cast<QApplication*>(QCoreApplication::instance()))
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName().compare(owner->objectName(), Qt::CaseInsensitive) == 0) {
                instancia = w;
                break;
            }
    TDataSet* encontrado = instancia ? FindComponentAs<TDataSet>(instancia, pDataset->objectName()) : nullptr;
    // When no such instance holds it, the dataset given is the one meant.
    return encontrado ? encontrado : pDataset;
}

qint16 TDtmGnLibre::VersionMSSQL() const {
    const TIniFile ini(ArchivoTextos());
    bool ok = false;
    const int version =
        ini.ReadString(QStringLiteral("VERSION"), QStringLiteral("MSSQL"), QString()).trimmed().toInt(&ok);
    // A missing, non-numeric or out-of-range setting gives 65. `ok` is needed because a failed
    // conversion also yields 0, which is an accepted value.
    return ok && version >= 0 && version <= 32767 ? qint16(version) : qint16(65);
}

bool TDtmGnLibre::ArchivoenUso(const QString& pStFileName) {
    if (!QFileInfo::exists(pStFileName))
        return false;
    // Linux has no share modes: a file is in use when it cannot be opened for reading and
    // writing, or when another process holds a lock on it.
    const int fd = ::open(QFile::encodeName(pStFileName).constData(), O_RDWR | O_CLOEXEC);
    // Any failure to open counts as in use, lack of write permission included.
    if (fd < 0)
        return true;
    // LOCK_NB makes the test answer at once instead of waiting for the holder. The lock is given
    // back straight away, so the answer describes that moment and reserves nothing.
    const bool enUso = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!enUso)
        ::flock(fd, LOCK_UN);
    ::close(fd);
    return enUso;
}

QString TDtmGnLibre::GenerarSecuenciaArchivo(const QString& pStFileName, bool pBoUseExist) {
    const QFileInfo info(pStFileName);
    const QString nombre = info.fileName();
    // The folder is cut from the text as given, with its separator, so a relative path stays
    // relative: "logs/err.txt" leads to "logs/err_001.txt".
    const QString carpeta = pStFileName.left(pStFileName.size() - nombre.size());
    const QString extension = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    // Without an extension the whole name is the base.
    const QString base = extension.isEmpty() ? nombre : nombre.left(nombre.indexOf(extension));
    auto candidato = [&](int n) { return carpeta + base + QLatin1Char('_') + Rellenar3(n) + extension; };
    for (int n = 1; n < 1000000; ++n) {
        const QString c = candidato(n);
        if (!QFileInfo::exists(c))
            return c;
        // With pBoUseExist, an existing file that nobody holds is accepted, so the caller may
        // receive a name that already has content.
        if (pBoUseExist && !ArchivoenUso(c))
            return c;
    }
    throw EInOutError(QStringLiteral("No hay un nombre de archivo libre para %1").arg(pStFileName));
}

void TDtmGnLibre::GenerarSecuenciaArchivo(const QString& pStFileName, const QString& pStFileExt,
                                          QString& pStArchivoError) {
    auto candidato = [&](int n) { return pStFileName + Rellenar3(n) + QLatin1Char('.') + pStFileExt; };
    // A name that no file has yet, drawn at random...
    QRandomGenerator* rng = QRandomGenerator::global();
    // Draws can repeat and miss a free name, hence the ordered pass over all hundred names
    // afterwards.
    for (int i = 0; i < 200; ++i) {
        const QString c = candidato(int(rng->bounded(100)));
        if (!QFileInfo::exists(c)) {
            pStArchivoError = c;
            return;
        }
    }
    // ...or, with the hundred names taken, the oldest file that nobody holds open.
    QString libre;
    QDateTime masViejo;
    for (int n = 0; n < 100; ++n) {
        const QString c = candidato(n);
        // Catches a free name that the draws missed, or one that has become free since.
        if (!QFileInfo::exists(c)) {
            pStArchivoError = c;
            return;
        }
        const QDateTime t = QFileInfo(c).lastModified();
        // The strict comparison keeps the lower number when two files have the same time.
        if (!ArchivoenUso(c) && (libre.isEmpty() || t < masViejo)) {
            libre = c;
            masViejo = t;
        }
    }
    if (libre.isEmpty())
        throw EInOutError(
            QStringLiteral("No hay un nombre de archivo libre para %1: los archivos del 000 al 099 "
                           "están en uso.")
                .arg(pStFileName));
    pStArchivoError = libre;
}

// ---------------------------------------------------------------------------------------------
// Countries and political divisions

void TDtmGnLibre::LocalQuerys(IAppServer* DComConnection, const Variant& Pais, const Variant& Dpto,
                              const Variant& Mpio, const Variant& Loca, QString& NomPais, QString& NomDpto,
                              QString& NomMpio, QString& NomLoca) {
    for (SClientDataSet* q : {QryPais, QryDpto, QryMpio, QryLoca}) {
        // A dataset already open on this connection keeps its rows, so it is loaded once and later
        // changes on the server are not seen here; another connection forces a reload.
        if (q->Active() && q->RemoteServer() == DComConnection)
            continue;
        q->Close();
        q->SetRemoteServer(DComConnection);
        q->Open();
    }
    const QString noExiste = QStringLiteral("NO EXISTE");
    auto nombre = [&](SClientDataSet* q, const QString& campos, const Variant& valores,
                      const QString& campo) {
        return q->Locate(campos, valores) ? q->FieldByName(campo)->AsString() : noExiste;
    };
    NomPais = nombre(QryPais, QStringLiteral("cod_pais"), Pais, QStringLiteral("nom_pais"));
    // Each level is located together with the codes of the levels above it. The name comes from
    // nom_mpio in all but the country dataset, which uses nom_pais.
    NomDpto = nombre(QryDpto, QStringLiteral("cod_pais;cod_dpto"), VarArrayOf({Pais, Dpto}),
                     QStringLiteral("nom_mpio"));
    NomMpio = nombre(QryMpio, QStringLiteral("cod_pais;cod_dpto;cod_mpio"), VarArrayOf({Pais, Dpto, Mpio}),
                     QStringLiteral("nom_mpio"));
    NomLoca.clear();
    // The last level is optional: an empty or null code leaves the name empty. A code of 0 is
    // still searched for, but counts as not given when no row has it, while any other unknown code
    // gives "NO EXISTE".
    if (!Loca.IsEmptyOrNull()) {
        if (QryLoca->Locate(QStringLiteral("cod_pais;cod_dpto;cod_mpio;cod_loca"),
                            VarArrayOf({Pais, Dpto, Mpio, Loca})))
            NomLoca = QryLoca->FieldByName(QStringLiteral("nom_mpio"))->AsString();
        else if (!(Loca == Variant(0)))
            NomLoca = noExiste;
    }
}

void TDtmGnLibre::DiviPol(IAppServer* DComConnection, TDataSet* DataSet, const VariantList& Valores,
                          const QStringList& Campos) {
    if (!DComConnection)
        throw EDatabaseError(QStringLiteral("DiviPol: no hay conexión con el servidor de aplicaciones."));
    VariantList entrada;
    // Missing codes are sent as 0, keeping their place, since the request is positional.
    for (const Variant& v : Valores)
        entrada.append(v.IsEmptyOrNull() ? Variant(0) : v);
    Variant salida;
    QString error;
    const Variant result =
        CallByName(*DComConnection, QStringLiteral("DiviPol"), VarArrayOf(entrada), salida, error);
    // Only a result of 0 is success; an empty or null result is treated as a failure too, with the
    // text the call left in `error`.
    if (result.IsEmptyOrNull() || result.AsInteger() != 0)
        throw EDatabaseError(error);
    // Value i goes to field i. Surplus values are ignored; if one is missing, the exception comes
    // after the earlier fields have been written.
    for (int i = 0; i < Campos.size(); ++i) {
        if (!salida.IsArray() || i >= salida.Count())
            throw EDatabaseError(
                QStringLiteral("DiviPol: el servidor no devolvió el valor del campo %1.").arg(Campos[i]));
        DataSet->FieldByName(Campos[i])->SetAsString(salida[i].AsString());
    }
}
