/*
 * Keeps the process-wide session data and turns the compact texts around it into structured
 * values. A user type text is searched for its type letter, and the flags after that letter become
 * the rights. Filter texts are cut at each AND outside quotes, either one condition per call, with
 * the remainder handed back, or all at once into a checked list. Both ways rest on the same quote
 * map, so an AND inside a quoted value does not split it.
 */
#include "framework/forms/Ugnnorma_Variables.h"

#include "framework/data/SqlText.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"

#include <QRegularExpression>

// The object is created on the first call and lives until the program ends, so callers share one
// instance through the reference. Sesion() works the same way.
TSessionArgs& SessionArgs() {
    static TSessionArgs args;
    return args;
}

TSesion& Sesion() {
    static TSesion sesion;
    return sesion;
}

void ClearSessionArgs() {
    // Overwrite the passwords before the texts are released, so no copy lingers in freed memory
    // that this process still owns.
    SessionArgs().gStArgPassWord.fill(QChar(u'\0'));
    Sesion().gStPassWord.fill(QChar(u'\0'));
    // The objects are assigned to, not replaced, so references already taken from SessionArgs()
    // and Sesion() stay valid and now see the default values.
    SessionArgs() = TSessionArgs{};
    Sesion() = TSesion{};
}

namespace {

const QString kS = QStringLiteral("S");
const QString kN = QStringLiteral("N");

// Only the exact "S" switches a right on.
QString Flag(const QString& text, int index) {
    // mid() past the end gives an empty text, so a missing flag reads as "N", and so does a small
    // "s".
    return text.mid(index, 1) == kS ? kS : kN;
}

// Position (0-based) of the type letter: the first "C", else the first "D", else the first "A".
qsizetype TypeLetterIndex(const QString& text) {
    // The letter's rank beats its position: in "DAC" the result is 2, for "C", although "D" stands
    // at 0. The search is case-sensitive, and -1 means that none was found.
    for (QChar letter : {QChar(u'C'), QChar(u'D'), QChar(u'A')}) {
        const qsizetype i = text.indexOf(letter);
        if (i >= 0)
            return i;
    }
    return -1;
}

// Positions in `text` that are outside single- and double-quoted parts.
QList<bool> OutsideQuotes(const QString& text) {
    // The quote marks themselves count as inside. A doubled quote closes and reopens the part, so
    // both marks stay inside, and an unclosed quote covers the rest of the text.
    QList<bool> outside(text.size(), true);
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            outside[i] = false;
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
            outside[i] = false;
        }
    }
    return outside;
}

// Start of every whole word `word` (any case) outside quotes.
QList<qsizetype> WordPositions(const QString& text, const QString& word) {
    // Letters, digits and underscores belong to a word, so "LAND" and "AND_1" do not match AND.
    const QRegularExpression re(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(word)),
                                QRegularExpression::CaseInsensitiveOption);
    const QList<bool> outside = OutsideQuotes(text);
    QList<qsizetype> result;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const qsizetype at = it.next().capturedStart();
        if (outside.value(at, false))
            result.append(at);
    }
    return result;
}

// The condition without the parentheses that enclose all of it ("(COD_EMPL=5)" as the load
// keeps it from "AND(COD_EMPL=5)").
QString SinParentesisExteriores(QString piece) {
    // Each turn removes one enclosing pair, so "((A=1))" becomes "A=1" after two.
    for (;;) {
        piece = piece.trimmed();
        if (piece.size() < 2 || piece.front() != u'(' || piece.back() != u')')
            return piece;
        const QList<bool> outside = OutsideQuotes(piece);
        int depth = 0;
        qsizetype closes = -1;
        for (qsizetype i = 0; i < piece.size() && closes < 0; ++i) {
            if (!outside.value(i, false))
                continue;
            if (piece.at(i) == u'(')
                ++depth;
            else if (piece.at(i) == u')' && --depth == 0)
                closes = i;
        }
        // The first parenthesis must close on the last character. In "(A=1) OR (B=2)" it closes at
        // 4 while the last index is 13, so the text is returned whole.
        if (closes != piece.size() - 1)
            return piece;
        piece = piece.mid(1, piece.size() - 2);
    }
}

} // namespace

// Splits the text at the type letter: "12C" gives prefijo "12", letra "C" and posicion 3, counted
// from 1. Unlike DerechosDeTipoUsuario, it throws when there is no letter.
TTipoUsuario ParseTipoUsuario(const QString& text) {
    const qsizetype i = TypeLetterIndex(text);
    if (i < 0)
        throw Exception(QStringLiteral("Tipo de Usuario Invalido"));
    TTipoUsuario t;
    t.prefijo = text.left(i);
    t.letra = text.mid(i, 1);
    t.posicion = qint16(i + 1);
    return t;
}

// Never throws for a bad text: without a type letter, the default TDerechos comes back and valido
// is not set.
TDerechos DerechosDeTipoUsuario(const QString& typeText) {
    TDerechos d;
    const qsizetype i = TypeLetterIndex(typeText);
    if (i < 0)
        return d;
    d.letra = typeText.mid(i, 1);
    const QString flags = typeText.mid(i + 1, 9);
    if (d.letra == QLatin1String("C") && flags.size() < 9)
        return d; // no rights rather than every right
    d.valido = true;
    // The nine characters after "C" map to the rights in order. "CSNNSSNNNN" allows editing,
    // consulting and printing, but neither inserting nor deleting, and no group right.
    if (d.letra == QLatin1String("C")) {
        d.editar = Flag(flags, 0);
        d.insertar = Flag(flags, 1);
        d.borrar = Flag(flags, 2);
        d.consultar = Flag(flags, 3);
        d.imprimir = Flag(flags, 4);
        d.grupoActRegistro = Flag(flags, 5);
        d.grupoActGeneral = Flag(flags, 6);
        d.grupoBorRegistro = Flag(flags, 7);
        d.grupoBorGeneral = Flag(flags, 8);
    } else if (d.letra == QLatin1String("A")) {
        d.consultar = kS;
        d.imprimir = kS;
        d.auditor = true;
    } else {
        // For "D" the five basic rights are fixed and their characters ignored. Only the sixth to
        // ninth characters count, and a shorter text leaves those group rights at "N".
        d.editar = d.insertar = d.borrar = d.consultar = d.imprimir = kS;
        d.grupoActRegistro = Flag(flags, 5);
        d.grupoActGeneral = Flag(flags, 6);
        d.grupoBorRegistro = Flag(flags, 7);
        d.grupoBorGeneral = Flag(flags, 8);
    }
    // Without the consult right nothing can be edited or printed either.
    if (d.consultar == kN) {
        // Only type "C" can arrive here without the consult right, since the other two set it to
        // "S".
        d.editar = kN;
        d.imprimir = kN;
    }
    return d;
}

QString TextoMotorBD(const QString& motor, const QString& base, const QString& servidor,
                     const QString& tipoConexion) {
    QString text = QStringLiteral("    Motor :") + motor;
    // For "ORA" the value in base is shown as the server, the base label stays blank and servidor
    // is not used.
    if (motor == QLatin1String("ORA"))
        text += QStringLiteral("  Base :") + QStringLiteral("  Servidor : ") + base;
    else
        text += QStringLiteral("  Base :") + base + QStringLiteral("  Servidor : ") + servidor;
    return text + QStringLiteral("     Protocolo: ") + tipoConexion;
}

QString AliasTablaPrincipal(const QString& commandText, const QString& mainTable) {
    const QString table = mainTable.trimmed().toUpper();
    if (table.isEmpty())
        return {};
    for (const SqlClauses::TTableRef& t : SqlClauses::FromTables(commandText)) {
        const QString name = t.table.toUpper();
        // A schema prefix is accepted: "X.GN_PROGR" matches "GN_PROGR". The dot in the comparison
        // keeps a longer name with the same ending from matching. The first match wins.
        if (name == table || name.endsWith(u'.' + table))
            return t.alias;
    }
    return {};
}

// Takes one condition per call and leaves the remainder in pCadena. "AND A=1 AND B=2" yields A and
// 1 and leaves "AND B=2"; the next call yields B and 2. pBoCade is only ever set to false, on the
// last condition, so a caller looping on it must set it to true first.
void HallarVariyValor(QString& pCadena, bool& pBoCade, QString& pStVari, QString& pStValo) {
    QList<qsizetype> ands = WordPositions(pCadena, QStringLiteral("AND"));
    // Text before the first AND is dropped, so a list of several conditions must begin with AND. A
    // lone condition without one is taken whole.
    QString rest = ands.isEmpty() ? pCadena.trimmed() : pCadena.mid(ands.first() + 3).trimmed();
    ands = WordPositions(rest, QStringLiteral("AND"));
    QString condition;
    if (!ands.isEmpty() && ands.first() > 0) {
        condition = rest.left(ands.first());
        pCadena = rest.mid(ands.first());
    } else {
        condition = rest;
        pCadena = rest;
        pBoCade = false;
    }
    // Blanks go, except inside a quoted value, which keeps its words apart.
    const QList<bool> outside = OutsideQuotes(condition);
    QString packed;
    for (qsizetype i = 0; i < condition.size(); ++i)
        if (!(outside[i] && condition.at(i).isSpace()))
            packed += condition.at(i);
    // Without "=" the whole condition becomes the name and the value stays empty.
    const qsizetype eq = packed.indexOf(u'=');
    QString variable = eq < 0 ? packed : packed.left(eq);
    QString valor = eq < 0 ? QString() : packed.mid(eq + 1);
    // Strips the UPPER call from either side: "UPPER(NOM)=UPPER('Ana')" gives NOM and Ana. The
    // name is put in capitals, the value keeps its case.
    auto clean = [](QString s) {
        s.remove(QStringLiteral("UPPER"), Qt::CaseInsensitive);
        s.remove(u'(');
        s.remove(u')');
        return s;
    };
    pStVari = clean(variable.trimmed().toUpper()).trimmed();
    pStValo = clean(valor.trimmed()).remove(u'\'').trimmed();
}

// Either every piece is a valid condition or the call throws, so no partial list is returned. An
// empty filter gives an empty list.
QList<TCondicionFiltro> ParseFiltroCondiciones(const QString& filtro) {
    QList<TCondicionFiltro> result;
    QList<qsizetype> ands = WordPositions(filtro, QStringLiteral("AND"));
    QStringList pieces;
    qsizetype from = 0;
    for (qsizetype p : ands) {
        pieces << filtro.mid(from, p - from);
        // Skips the three letters of AND. In "A=1 AND B=2" the word starts at 4, so the next piece
        // starts at 7.
        from = p + 3;
    }
    pieces << filtro.mid(from);
    // The groups are the UPPER call, the field, the operator and the value; a table prefix is
    // matched but not kept. A closing parenthesis is required only if UPPER opened one.
    // Two-character operators come first, or "<=5" would be read as "<" with the value "=5".
    static const QRegularExpression re(
        QStringLiteral(
            "^\\s*(UPPER\\s*\\(\\s*)?(?:[A-Za-z_][A-Za-z0-9_]*\\.)?([A-Za-z_][A-Za-z0-9_]*)\\s*(?(1)\\))\\s*"
            "(<>|<=|>=|=|<|>|LIKE\\b)\\s*(.*?)\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    for (const QString& raw : pieces) {
        const QString piece = SinParentesisExteriores(raw);
        // A leading AND leaves an empty piece before it, which is passed over.
        if (piece.isEmpty())
            continue;
        const QRegularExpressionMatch m = re.match(piece);
        bool valid = m.hasMatch();
        QString value = valid ? m.captured(4) : QString();
        TCondicionFiltro c;
        if (value.size() >= 2 && value.front() == u'\'' && value.back() == u'\'') {
            // The character 1 stands in for doubled quotes while lone ones are looked for: 'D''A'
            // ends as D'A. An empty quoted text is accepted as a value.
            value = value.mid(1, value.size() - 2);
            // A lone quote inside would end the text early in SQL: the piece is no condition.
            value.replace(QStringLiteral("''"), QString(QChar(1)));
            valid = valid && !value.contains(u'\'');
            value.replace(QChar(1), u'\'');
            c.texto = true;
        } else {
            // An unquoted value must not be empty, and a quote anywhere in it makes the condition
            // invalid.
            valid = valid && !value.isEmpty() && !value.contains(u'\'');
        }
        if (!valid)
            throw Exception(QStringLiteral("El filtro inicial no es válido: \"%1\".").arg(piece));
        c.upper = !m.captured(1).isEmpty();
        c.campo = m.captured(2).toUpper();
        c.operador = m.captured(3).toUpper();
        c.valor = value;
        result.append(c);
    }
    return result;
}
