/*
 * Answers the client's calls for login, company choice, SQL, program paths, place names and dates,
 * and registers each handler under the name the client uses. ProgramLogin closes the current
 * session, checks the password under the throttle of the server context and opens a session with
 * its user, company and login record. AsignaEmpresa, ActualizarSalidas and
 * BuscarPathProgramaArreglo later rely on that session user. Generic is a second dispatcher: it
 * looks up a named function in the same registry and puts its error text ahead of its results.
 */
#include "server/AppSession.h"
#include "server/ClientSql.h"
#include "server/LoginThrottle.h"
#include "server/Passwords.h"
#include "server/ServerContext.h"
#include "server/ServerRegistry.h"
#include "server/db/DbUtil.h"

#include <QDateTime>
#include <QThread>

// The remote methods that the client framework calls by name.

namespace {

// One text serves an unknown user, a user without a stored hash and a wrong password, so the reply
// does not tell which of them it was.
const QString kBadLogin = QStringLiteral("Usuario o contraseña incorrectos.");

// A position past the end gives a default Variant, so handlers can read trailing arguments that
// the client left out. The index must not be negative.
Variant Arg(const VariantList& in, int i) {
    return i < in.size() ? in[i] : Variant();
}

// An integer argument, or `fallback` when it is missing or no number.
int IntArg(const VariantList& in, int i, int fallback) {
    const Variant v = Arg(in, i);
    if (v.IsEmptyOrNull())
        return fallback;
    try {
        return v.AsInteger();
    } catch (const Exception&) {
        return fallback;
    }
}

// Drops the milliseconds: 10:15:30.789 becomes 10:15:30. The login and logout records and the date
// sent to the client all use this precision.
TDateTime NowToSecond() {
    QDateTime now = QDateTime::currentDateTime();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return TDateTime::FromQDateTime(now);
}

TCallResult Result(Variant result, VariantList out = {}, QString error = {}) {
    TCallResult r;
    r.result = std::move(result);
    r.out = std::move(out);
    r.error = std::move(error);
    return r;
}

TCallResult SetAppserver(TAppSession& s, const VariantList& in) {
    s.SetAppServer(Arg(in, 0).AsString(), Arg(in, 1).AsString());
    return Result(Variant::Null());
}

// in: [login data, user, password, user type, company prefix, program, local address, connection kind].
// Refused: result 1 and the text. Accepted: result 0 and the 16 values of the session start.
TCallResult Login(TAppSession& s, const VariantList& in);

// Closing first means that a refused login also ends the session that was open before. An
// exception may come after OpenSession, for instance from SetCompany, so the handler closes again
// and no half-started session remains.
TCallResult ProgramLogin(TAppSession& s, const VariantList& raw) {
    s.CloseSession();
    try {
        return Login(s, UnwrapIn(raw));
    } catch (const std::exception&) {
        // Before a login nobody learns the database's own texts.
        s.CloseSession();
        return Result(1, {}, QStringLiteral("No fue posible iniciar la sesión por un error del servidor."));
    }
}

TCallResult Login(TAppSession& s, const VariantList& in) {
    // The upper-case form is used for the lookup, the throttle and the session user.
    // BuscarPathProgramaArreglo upper-cases its own input before comparing it with this code, so
    // both must keep the same form.
    const QString code = Arg(in, 1).AsString().trimmed().toUpper();
    const QString password = Arg(in, 2).AsString();
    IDbConnection& db = s.ServerDb();
    // The left join keeps a user who has no row in GN_USCLA; the hash in column 7 is then null and
    // the login is refused like one with a wrong password.
    const Db::TRows users = Db::Query(
        db,
        QStringLiteral("SELECT U.NOM_USUA, U.TIP_USUA, U.PER_USUA, U.COD_EMPR, U.FOR_FECH, U.TRA_USUA, "
                       "U.EST_USUA, C.CLA_HASH FROM GN_USUAR U LEFT JOIN GN_USCLA C ON C.COD_USUA = "
                       "U.COD_USUA WHERE U.COD_USUA = :COD"),
        {{QStringLiteral("COD"), code}});
    // Each refusal of this user or from this address makes the next check wait longer; only a few
    // checks run at once.
    TLoginThrottle& throttle = s.Context().LoginThrottle();
    // The wait comes before a place is taken. Sleeping while holding one would let a few delayed
    // users block the password checks of everybody else.
    if (const int wait = throttle.DelayMs(code, s.PeerAddress()); wait > 0)
        QThread::msleep(ulong(wait));
    bool good = false;
    {
        TLoginThrottle::TCheck check(throttle);
        // Where there is nothing to compare with, a derivation is still run, so that a quick reply
        // does not reveal an unknown user. `good` stays false on this branch, which also
        // guarantees that `users[0]` exists after the refusal below.
        if (code.isEmpty() || password.isEmpty() || users.empty() || users[0][7].IsNull())
            Passwords::DummyVerify(password, s.Context().HashIterations());
        else
            good = Passwords::Verify(password, users[0][7].AsString());
    }
    if (!good) {
        // The failure is counted for an unknown user code as well, so guessing at names also
        // lengthens the wait.
        throttle.Refused(code, s.PeerAddress());
        return Result(1, {}, kBadLogin);
    }
    throttle.Accepted(code, s.PeerAddress());
    const auto& u = users[0];
    // A hash made with fewer iterations than the server's count is made again now.
    if (Passwords::IterationsOf(u[7].AsString()) < s.Context().HashIterations()) {
        // Only a good login has the plain password at hand, so this is the moment to replace a
        // weaker hash, say one of 100000 iterations when the server asks for 600000.
        QString hash;
        {
            // Hashing costs as much as checking, so it takes a place too. The first TCheck has
            // already ended; nesting the two would block forever with a single place. This one
            // ends before the UPDATE, so no place is held during the database write.
            TLoginThrottle::TCheck check(throttle);
            hash = Passwords::Hash(password, s.Context().HashIterations());
        }
        Db::Exec(db, QStringLiteral("UPDATE GN_USCLA SET CLA_HASH = :H WHERE COD_USUA = :C"),
                 {{QStringLiteral("H"), hash}, {QStringLiteral("C"), code}});
    }

    const TDialect& dialect = db.Dialect();
    const QString program = Arg(in, 5).AsString().trimmed();
    const QString dateFormat = u[4].AsString().trimmed();
    // The 16 values of the answer; 3 and 4 refuse the access of a known user, 6 to 8 and 11 are
    // filled below for an active one.
    auto answer = [&](const QString& refusal, bool hasCompanies, const QString& codes, const QString& names,
                      const QString& typeText) {
        // The client reads these values by position, counted from zero, so a new one cannot be put
        // in the middle. Position 3 holds the refusal text and 4 tells whether there is one; 12 is
        // the session number and 13 the date format, "dd/mm/yyyy" when the user has none.
        return VariantList{dialect.EngineName(),
                           db.DatabaseName(),
                           db.ServerName(),
                           refusal,
                           !refusal.isEmpty(),
                           false,
                           hasCompanies,
                           codes,
                           names,
                           TServerContext::ServerVersion(),
                           TServerContext::ServerDate(),
                           typeText,
                           s.Number(),
                           dateFormat.isEmpty() ? QStringLiteral("dd/mm/yyyy") : dateFormat,
                           s.Context().ThreadCount(),
                           u[5].AsString().trimmed() == QLatin1String("S")};
    };

    // The result is 0 although access is refused, because the refusal travels inside the values.
    // The return comes before OpenSession, so an inactive user gets no session and no GN_INGRE
    // record.
    if (u[6].AsString().trimmed() != QLatin1String("A")) {
        // Known user, access closed: the client shows the text and ends.
        return Result(
            0, answer(QStringLiteral("El usuario %1 está inactivo. Comuníquese con el administrador del "
                                     "sistema.")
                          .arg(code),
                      false, {}, {}, {}));
    }

    TSessionUser user;
    user.code = code;
    user.name = u[0].AsString().trimmed();
    const QString type = u[1].AsString().trimmed();
    // Only the first letter of the type counts, and a user without a type becomes 'C'.
    user.type = type.isEmpty() ? QChar(u'C') : type[0];
    user.rights = u[2].AsString().trimmed();
    user.ownCompany = u[3].IsNull() ? 0 : u[3].AsInteger();
    user.program = program;
    const Variant programRights =
        Db::Scalar(db,
                   QStringLiteral("SELECT PER_USUA FROM GN_UPROG WHERE COD_USUA = :COD AND UPPER(COD_PROG) = "
                                  "UPPER(:PROG)"),
                   {{QStringLiteral("COD"), code}, {QStringLiteral("PROG"), program}});
    // Rights set for this program replace the general ones instead of being added to them; a null
    // leaves the general rights in force.
    if (!programRights.IsNull())
        user.rights = programRights.AsString().trimmed();

    // Both lists grow together in the order of the query, so the code and the name at one position
    // belong to the same company.
    QStringList codes, names;
    for (const auto& r :
         Db::Query(db,
                   QStringLiteral("SELECT U.COD_EMPR, E.NOM_EMPR FROM GN_UEMPR U JOIN GN_EMPRE E ON "
                                  "E.COD_EMPR = U.COD_EMPR WHERE U.COD_USUA = :COD ORDER BY U.COD_EMPR"),
                   {{QStringLiteral("COD"), code}})) {
        user.companies.append(r[0].AsInteger());
        codes.append(QString::number(r[0].AsInteger()));
        // The client pairs codes and names by splitting at commas.
        names.append(r[1].AsString().trimmed().replace(u',', u' '));
    }
    // A missing or non-numeric prefix falls back to the user's own company. The type text joins
    // prefix, letter and rights: prefix 12, type C and rights "AB" give "12CAB". The prefix is
    // sent as received, even if the user has no access to that company.
    const int prefix = IntArg(in, 4, user.ownCompany);
    // Read by the client at the position the type letter had in its own user-type text.
    const VariantList out = answer({}, !user.companies.isEmpty(), codes.join(u','), names.join(u','),
                                   QString::number(prefix) + user.type + user.rights);

    // The requested company wins if the user may enter it, then the user's own, then the lowest
    // code, since the query sorts by it. With access to 2 and 3, prefix 7 and own company 3, the
    // session starts in 3; without companies it starts in 0.
    int company = 0;
    if (user.companies.contains(prefix))
        company = prefix;
    else if (user.companies.contains(user.ownCompany))
        company = user.ownCompany;
    else if (!user.companies.isEmpty())
        company = user.companies.first();

    // The returned key lets ActualizarSalidas stamp the end of this same record. The texts are cut
    // to fixed lengths before the insert, for example the program to 8 characters.
    const Db::TRows login = Db::Query(
        db,
        QStringLiteral(
            "INSERT INTO GN_INGRE (COD_USUA, COD_PROG, DIR_IPLO, TIP_CONE, FEC_INGR) VALUES (:COD, :PROG, "
            ":IP, :KIND, :NOW) RETURNING RMT_INGR"),
        {{QStringLiteral("COD"), code},
         {QStringLiteral("PROG"), program.left(8)},
         {QStringLiteral("IP"), Arg(in, 6).AsString().left(45)},
         {QStringLiteral("KIND"), Arg(in, 7).AsString().left(20)},
         {QStringLiteral("NOW"), NowToSecond()}});
    user.loginRecord = login.empty() ? 0 : login[0][0].AsInt64();
    // `user` is moved away here, so the answer and the starting company have to be worked out
    // above.
    s.OpenSession(std::move(user), password);
    s.SetCompany(company);
    return Result(0, out);
}

// Company 0 is accepted for every user; Login sets the same value for a user without companies. A
// missing or non-numeric argument becomes -1 and is refused unless the user's list holds that
// code.
TCallResult AsignaEmpresa(TAppSession& s, const VariantList& raw) {
    const VariantList in = UnwrapIn(raw);
    const int company = IntArg(in, 0, -1);
    if (company == 0 || s.User().companies.contains(company)) {
        s.SetCompany(company);
        return Result(0);
    }
    // The two-argument form of `arg` fills both places in one pass, so a "%2" inside the user code
    // is not replaced by the company text.
    return Result(1, {},
                  QStringLiteral("El usuario %1 no tiene acceso a la empresa %2.")
                      .arg(s.User().code, ClientSql::Excerpt(Arg(in, 0).AsString())));
}

// A login record of 0 means that the insert returned no key, so there is no row to stamp; the
// answer is still 0.
TCallResult ActualizarSalidas(TAppSession& s, const VariantList&) {
    if (s.User().loginRecord > 0)
        Db::Exec(s.ServerDb(), QStringLiteral("UPDATE GN_INGRE SET FEC_SALI = :NOW WHERE RMT_INGR = :REC"),
                 {{QStringLiteral("NOW"), NowToSecond()}, {QStringLiteral("REC"), s.User().loginRecord}});
    return Result(0);
}

// in: [statement, values of its parameters in the order of their first appearance].
TCallResult EjecutarSQL(TAppSession& s, const VariantList& raw) {
    const VariantList in = UnwrapIn(raw);
    const QString sql = Arg(in, 0).AsString();
    try {
        // The first element is the statement and the rest are its values; the number of rows goes
        // back as the only output.
        const qint64 rows = s.ExecuteClientSql(sql, in.mid(1));
        // The handler for repeated keys comes before the general one, so that the user reads a
        // plain sentence instead of the database's message.
        return Result(0, {Variant(rows)});
    } catch (const EDbUniqueViolation&) {
        return Result(1, {},
                      QStringLiteral("El registro ya existe: la llave o un valor único está repetido."));
    } catch (const Exception& e) {
        return Result(1, {}, e.Message());
    }
}

TCallResult BuscarFechaServidor(TAppSession&, const VariantList&) {
    return Result(NowToSecond());
}

// in: [function name, its parameters…]; out: [error text, results…].
TCallResult Generic(TAppSession& s, const VariantList& raw) {
    const VariantList in = UnwrapIn(raw);
    const QString name = Arg(in, 0).AsString().trimmed();
    const TGenericFunction* fn = s.Context().Methods().FindGeneric(name);
    // Errors of generic functions travel as the first output value, not in the error field, so an
    // unknown name is reported in that place too.
    if (!fn)
        return Result(1, {QStringLiteral("La función remota \"%1\" no existe en el servidor.")
                              .arg(ClientSql::Excerpt(name))});
    VariantList results;
    QString error;
    int rc = 1;
    try {
        // The function gets its parameters without its own name. If it throws, the code becomes 1
        // and the message takes the error's place, but results appended before the exception are
        // still sent.
        rc = (*fn)(s, in.mid(1), results, error);
    } catch (const Exception& e) {
        rc = 1;
        error = e.Message();
    }
    VariantList out{error};
    out.append(results);
    return Result(rc, out);
}

// in: [program codes, credentials "user password prefixType", user type, user code].
TCallResult BuscarPathProgramaArreglo(TAppSession& s, const VariantList& in) {
    const QStringList words = Arg(in, 1).AsString().split(u' ', Qt::SkipEmptyParts);
    const QString user = words.value(0).toUpper();
    // The password may contain spaces, so it is everything between the first word and the last:
    // "ANA my pass 1C" gives "my pass". With fewer than three words it stays empty.
    const QString password = words.size() >= 3 ? words.mid(1, words.size() - 2).join(u' ') : QString();
    const QString userArg = Arg(in, 3).AsString().trimmed().toUpper();
    // The user must match in the credentials and, when given, in the fourth argument; the password
    // must also be that of the session. Nobody can ask in the name of another user.
    if (user != s.User().code || (!userArg.isEmpty() && userArg != s.User().code) ||
        !s.IsSessionPassword(password))
        return Result(1, {QString()},
                      QStringLiteral("Las credenciales no corresponden al usuario de la sesión."));
    VariantList codes;
    const Variant list = Arg(in, 0);
    // The codes come either as an array or as one text separated by commas.
    if (list.IsArray())
        codes = list.Elements();
    else
        for (const QString& c : list.AsString().split(u','))
            codes.append(c);
    QStringList paths;
    // One path is added for each code, in the same order, so the client can match the joined list
    // by position.
    for (const Variant& c : codes) {
        const Variant path = Db::Scalar(
            s.Db(), QStringLiteral("SELECT RUT_PROG FROM GN_PROGR WHERE UPPER(COD_PROG) = UPPER(:COD)"),
            {{QStringLiteral("COD"), c.AsString().trimmed()}});
        paths.append(path.AsString().trimmed());
    }
    return Result(0, {paths.join(u',')});
}

// in: [country, department, municipality, locality]; out: their names ("NO EXISTE" when unknown).
TCallResult DiviPol(TAppSession& s, const VariantList& raw) {
    const VariantList in = UnwrapIn(raw);
    IDbConnection& db = s.Db();
    const int pais = IntArg(in, 0, 0), dpto = IntArg(in, 1, 0), mpio = IntArg(in, 2, 0),
              loca = IntArg(in, 3, 0);
    const QString none = QStringLiteral("NO EXISTE");
    auto name = [&](const QString& sql, const Db::TParams& p) {
        const Variant v = Db::Scalar(db, sql, p);
        return v.IsNull() ? none : v.AsString().trimmed();
    };
    // One table holds three levels, and a zero marks the level above: department 5 is the row with
    // municipality 0 and locality 0, and its municipality 1 is the row with locality 0.
    const QString div =
        QStringLiteral("SELECT NOM_MPIO FROM GN_DIVIP WHERE COD_PAIS = :P AND COD_DPTO = :D AND "
                       "COD_MPIO = :M AND COD_LOCA = :L");
    VariantList out;
    out.append(name(QStringLiteral("SELECT NOM_PAIS FROM GN_PAISE WHERE COD_PAIS = :P"),
                    {{QStringLiteral("P"), pais}}));
    out.append(name(div, {{QStringLiteral("P"), pais},
                          {QStringLiteral("D"), dpto},
                          {QStringLiteral("M"), 0},
                          {QStringLiteral("L"), 0}}));
    out.append(name(div, {{QStringLiteral("P"), pais},
                          {QStringLiteral("D"), dpto},
                          {QStringLiteral("M"), mpio},
                          {QStringLiteral("L"), 0}}));
    // Locality 0 means that none was given and yields an empty text, while a code that is not
    // found yields "NO EXISTE".
    out.append(loca == 0 ? QString()
                         : name(div, {{QStringLiteral("P"), pais},
                                      {QStringLiteral("D"), dpto},
                                      {QStringLiteral("M"), mpio},
                                      {QStringLiteral("L"), loca}}));
    return Result(0, out);
}

} // namespace

void RegisterGnMethods(TMethodRegistry& m) {
    m.Add(QStringLiteral("Set_Appserver"), SetAppserver);
    m.Add(QStringLiteral("ProgramLogin"), ProgramLogin);
    m.Add(QStringLiteral("AsignaEmpresa"), AsignaEmpresa);
    m.Add(QStringLiteral("ActualizarSalidas"), ActualizarSalidas);
    m.Add(QStringLiteral("EjecutarSQL"), EjecutarSQL);
    m.Add(QStringLiteral("BuscarFechaServidor"), BuscarFechaServidor);
    m.Add(QStringLiteral("Generic"), Generic);
    m.Add(QStringLiteral("BuscarPathProgramaArreglo"), BuscarPathProgramaArreglo);
    m.Add(QStringLiteral("DiviPol"), DiviPol);
    // Functions added with AddGeneric are reached through Generic, not called directly. This one
    // leaves the error untouched, so the client receives an empty error text followed by the date.
    m.AddGeneric(QStringLiteral("FechaServidor"),
                 [](TAppSession&, const VariantList&, VariantList& results, QString&) {
                     results.append(NowToSecond());
                     return 0;
                 });
    m.AddGeneric(QStringLiteral("VersionServidor"),
                 [](TAppSession&, const VariantList&, VariantList& results, QString&) {
                     results.append(TServerContext::ServerVersion());
                     results.append(TServerContext::ServerDate());
                     return 0;
                 });
}
