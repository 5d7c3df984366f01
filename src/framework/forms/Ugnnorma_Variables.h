#pragma once

#include "platform/core/Variant.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The session values of the master-form unit: what the load function stores from the host's
// arguments, and what the session start derives from them and from the login answer. One set for
// the module, read by every form and data module of the session.

// The host's arguments as the load function stores them.
struct TSessionArgs {
    QString gStTipoConexion; // connection kind: "DCOM" or another kind name
    QString gStDatoLogin;    // the host's login datum, first value of the login request
    QString gStServidor;     // application-server computer (HOST:PORT for our transport)
    QString gStArgCodiUsua;  // user code as received
    QString gStArgPassWord;  // password as received (never logged)
    // User type: company or profile code, type letter, nine rights flags; the session start
    // replaces it with the text of the login answer.
    QString gStArgTipoUsua;
    QString gStFiltro; // the initial filter condition (empty without one)
    // The pieces of the initial filter; only made when the filter argument holds something.
    std::optional<QStringList> gSlFiltro;
    QString gStCliVersion; // client version, before the ";" of the version argument
    QString gStCliDate;    // client date, after it (empty without ";"); the session rewrites it

    // Identities of the application server, fixed for this module.
    QString gStServerGUID;
    QString gStServerName;
    QString gStServerGUIDNet;
    QString gStServerNameNet;
    QString gStPublicKeyToken;
};

// The module's session arguments (empty until a load stores them).
TSessionArgs& SessionArgs();

// What the session start sets for the whole module.
struct TSesion {
    QString gStNombProg;             // program code of the form that started the session
    QString gStCodiUsua;             // user code
    QString gStPassWord;             // password (sent at login only; never logged)
    QString gStPrefTipoUsua;         // the user's company or profile; after a switch, the selected company
    QString gStPrefTipoUsuaOriginal; // the user's own company, kept to tell a switched company
    QString gStTipoUsua;             // "C", "D" or "A"
    qint16 gSmPosTipoUsua = 0;       // 1-based position of the type letter in the user-type text
    QString gStUsuaWindows;          // the system's logon name
    QString gStIpLocal;              // first IPv4 address of the computer
    QString gStMotor;                // database engine of the login answer: "ORA", "MSSQL" or "PG"
    // Rights, "S" or "N" (empty until the login applied them).
    QString gStPermEditar, gStPermInsertar, gStPermBorrar, gStPermConsultar, gStPermImprimir;
    bool gBoAuditor = false;       // the user is an auditor ("A")
    bool gBoFiltroCampo = false;   // the initial filter names a field of the master dataset
    QStringList gSlVariablesBrenf; // upper-case flag codes of the program
};

TSesion& Sesion();

// Forgets every session value, the password included.
void ClearSessionArgs();

// ---------------------------------------------------------------------------------------------
// Rules of the session start that need no form.

// The user-type text: the first of "C", then "D", then "A" found is the type letter; the text
// before it is the company or profile prefix. Raises Exception "Tipo de Usuario Invalido" when
// the text holds none of the three letters.
struct TTipoUsuario {
    QString prefijo;
    QString letra;
    qint16 posicion = 0; // 1-based
};
TTipoUsuario ParseTipoUsuario(const QString& text);

// The rights of a user: the five single-record rights and the four group commands, each "S" or
// "N", as the type letter and the flags after it give them:
//   "C": the nine flags as received; "D": every single-record right, the group flags as
//   received; "A": consult and print only (auditor). A text whose type letter is none of these,
//   or a "C" text with fewer than nine flags, gives no right at all.
struct TDerechos {
    QString letra; // the type letter read ("" when none)
    bool valido = false;
    bool auditor = false;
    QString editar = QStringLiteral("N"), insertar = QStringLiteral("N"), borrar = QStringLiteral("N"),
            consultar = QStringLiteral("N"), imprimir = QStringLiteral("N");
    // Group commands: update by record, update all, delete by record, delete all.
    QString grupoActRegistro = QStringLiteral("N"), grupoActGeneral = QStringLiteral("N"),
            grupoBorRegistro = QStringLiteral("N"), grupoBorGeneral = QStringLiteral("N");
};
// `typeText` is the user-type text of the login answer. The letter is looked up in it the way
// the load argument's letter is found, so a prefix the server wrote differently ("01" sent,
// "1" answered) does not move the flags.
TDerechos DerechosDeTipoUsuario(const QString& typeText);

// Caption of the engine line: "    Motor :" + engine, the database, the server and the protocol.
QString TextoMotorBD(const QString& motor, const QString& base, const QString& servidor,
                     const QString& tipoConexion);

// The alias of `mainTable` in the FROM clause of `commandText` ("" when the table has none or is
// not named there): the alias of the first table of that name, without regard to case.
QString AliasTablaPrincipal(const QString& commandText, const QString& mainTable);

// HallarVariyValor: the next condition of a filter text. Skips to after the first "AND" of
// pCadena (any case); when another "AND" follows, the condition is the text before it and
// pCadena keeps the rest from that "AND" on, otherwise the condition is the whole rest and
// pBoCade becomes false. The condition loses every blank; pStVari is the upper-case text before
// "=", pStValo the text after it; "UPPER", "(" and ")" are removed from both and "'" from the value.
void HallarVariyValor(QString& pCadena, bool& pBoCade, QString& pStVari, QString& pStValo);

// One condition of the initial filter, read from "FIELD op value" (the field may be wrapped in
// UPPER( ), the value in single quotes).
struct TCondicionFiltro {
    QString campo; // upper case
    bool upper = false;
    QString operador;   // = <> < > <= >= LIKE
    QString valor;      // without quotes (inner doubled quotes made single)
    bool texto = false; // the value was quoted
};
// The conditions of a filter "AND A = 1 AND UPPER(B) LIKE 'X%'": split at the word AND outside
// quotes. Raises Exception naming the piece that does not read as a condition.
QList<TCondicionFiltro> ParseFiltroCondiciones(const QString& filtro);
