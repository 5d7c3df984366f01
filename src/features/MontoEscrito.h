#pragma once

#include <QString>

// Amounts of money in Spanish words, in capitals, as cheques and payment documents print them:
// integer part, currency word, cents, closing word and a run of asterisks that keeps the line
// from being lengthened by hand.

// The four texts around the words of the amount.
struct TTextosMonto {
    QString unidades;       // currency word after the integer part ("PESOS")
    QString centavos;       // word after the cents ("CENTAVOS")
    QString terminal;       // closing word ("MCTE")
    QString formatoCentavo; // "$U" spells the cents; a text with "U" puts their number there
    static TTextosMonto PorDefecto();
};

// Currency number that names the INI section: 0 reads "MONTO0", 1 the section "MONTO" itself,
// any other n "MONTO" + n. This module always uses 0.
extern qint16 gSmNumeMoneda;

// Folder that holds textos.ini; by default the installation's version folder.
QString CarpetaTextosMonto();
void SetCarpetaTextosMonto(const QString& folder);

// The currency texts of the last call: reloaded from textos.ini when the file exists (a missing
// key gives its default); kept from the previous call when it does not, empty at the first.
const TTextosMonto& TextosMonto();
void RecargarTextosMonto();
// Forgets the texts of earlier calls (back to the empty texts of a fresh session).
void ReiniciarTextosMonto();

// Words of a whole number from 0 to 999 999 999 999 999, every word followed by one blank
// ("CIENTO" by two); empty for 0. Raises EConvertError outside that range.
QString PalabrasNumero(qint64 pInNumero);

// The wording of an amount with the given texts. Raises EConvertError "El valor ... no se puede
// escribir en letras" for an amount of 10^15 or more (either sign) or one that is not a number.
QString EscribirMonto(long double pExValor, const TTextosMonto& pTextos);

// Report function ValorEscrito: reloads the currency texts, then words the amount.
QString ValorEscrito(long double pExValor);
