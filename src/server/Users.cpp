/*
 * Creates login users and replaces their passwords. Both functions bring the code to trimmed upper
 * case, check the password, and then do their reads and writes in one transaction that ends with
 * the commit. A user is spread over three tables: GN_USUAR for the account, GN_USCLA for the
 * password hash and GN_UEMPR for the companies granted. Refusals are exceptions thrown before the
 * commit.
 */
#include "server/Users.h"

#include "platform/core/Exceptions.h"
#include "server/Passwords.h"
#include "server/db/DbUtil.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {
TDateTime Now() {
    return TDateTime::FromQDateTime(QDateTime::currentDateTime());
}

void CheckPassword(const QString& password) {
    if (password.size() < 4)
        throw Exception(QStringLiteral("La contraseña debe tener al menos 4 caracteres."));
    if (password.contains(u' '))
        throw Exception(QStringLiteral("La contraseña no puede contener espacios."));
}
} // namespace

void AddUser(IDbConnection& db, const TNewUser& user, const QString& password, int iterations) {
    // The code is normalised before it is checked, so " oper1 " is accepted and stored as "OPER1".
    // SetUserPassword does the same, so either spelling finds the user.
    const QString code = user.code.trimmed().toUpper();
    static const QRegularExpression kCode(QStringLiteral("^[A-Z0-9_]{1,8}$"));
    if (!kCode.match(code).hasMatch())
        throw Exception(QStringLiteral("El código de usuario debe tener de 1 a 8 letras o números."));
    if (user.type != QLatin1String("C") && user.type != QLatin1String("D") && user.type != QLatin1String("A"))
        throw Exception(QStringLiteral("El tipo de usuario debe ser C, D o A."));
    // Exactly nine capital letters are required for every type, even A, whose rights do not depend
    // on them. This also keeps type C clear of the fewer-than-nine case in TSessionRights::Of.
    static const QRegularExpression kRights(QStringLiteral("^[SN]{9}$"));
    if (!kRights.match(user.rights).hasMatch())
        throw Exception(QStringLiteral("Los permisos deben ser nueve letras S o N."));
    CheckPassword(password);
    // The checks that need no database come before this point, so malformed input is refused
    // without opening a transaction.
    TDbTransaction tx(db, true);
    if (!Db::Scalar(db, QStringLiteral("SELECT COD_USUA FROM GN_USUAR WHERE COD_USUA = :C"),
                    {{QStringLiteral("C"), code}})
             .IsNull())
        throw Exception(QStringLiteral("El usuario %1 ya existe.").arg(code));
    // An empty list means every company that exists now; one created later is not granted by this.
    // The query is ordered, so the lowest code comes first and becomes the default own company
    // below.
    QList<int> companies = user.companies;
    if (companies.isEmpty())
        for (const auto& r : Db::Query(db, QStringLiteral("SELECT COD_EMPR FROM GN_EMPRE ORDER BY COD_EMPR")))
            companies.append(r[0].AsInteger());
    // Checked before the first insert, so an unknown company is reported by its number instead of
    // as a database error.
    for (int c : companies)
        if (Db::Scalar(db, QStringLiteral("SELECT COD_EMPR FROM GN_EMPRE WHERE COD_EMPR = :E"),
                       {{QStringLiteral("E"), c}})
                .IsNull())
            throw Exception(QStringLiteral("La empresa %1 no existe.").arg(c));
    // An explicit own company wins, then the first of the list in the order given: {3, 1} yields
    // 3. With no companies in the database it is 0, and the user gets no grants.
    const int own = user.ownCompany != 0 ? user.ownCompany : (companies.isEmpty() ? 0 : companies.first());
    Db::Exec(db,
             QStringLiteral(
                 "INSERT INTO GN_USUAR (COD_USUA, NOM_USUA, TIP_USUA, PER_USUA, COD_EMPR, COD_LANG, "
                 "TRA_USUA, EST_USUA, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (:C, :N, :T, :P, :E, 0, 'N', "
                 "'A', 'SERVIDOR', :H, 'A')"),
             {{QStringLiteral("C"), code},
              {QStringLiteral("N"), user.name.isEmpty() ? code : user.name},
              {QStringLiteral("T"), user.type},
              {QStringLiteral("P"), user.rights},
              {QStringLiteral("E"), own},
              {QStringLiteral("H"), Now()}});
    // The hash is kept out of GN_USUAR because GN_USCLA is a reserved table, which client text may
    // not read.
    Db::Exec(db, QStringLiteral("INSERT INTO GN_USCLA (COD_USUA, CLA_HASH, CLA_FECH) VALUES (:C, :H, :F)"),
             {{QStringLiteral("C"), code},
              {QStringLiteral("H"),
               Passwords::Hash(password, iterations > 0 ? iterations : Passwords::kDefaultIterations)},
              {QStringLiteral("F"), Now()}});
    for (int c : companies)
        Db::Exec(db,
                 QStringLiteral(
                     "INSERT INTO GN_UEMPR (COD_USUA, COD_EMPR, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (:C, "
                     ":E, 'SERVIDOR', :H, 'A')"),
                 {{QStringLiteral("C"), code}, {QStringLiteral("E"), c}, {QStringLiteral("H"), Now()}});
    tx.Commit();
}

void SetUserPassword(IDbConnection& db, const QString& codeIn, const QString& password, int iterations) {
    const QString code = codeIn.trimmed().toUpper();
    CheckPassword(password);
    TDbTransaction tx(db, true);
    // Without this check, an unknown code would go on to store a hash for a user that does not
    // exist.
    if (Db::Scalar(db, QStringLiteral("SELECT COD_USUA FROM GN_USUAR WHERE COD_USUA = :C"),
                   {{QStringLiteral("C"), code}})
            .IsNull())
        throw Exception(QStringLiteral("El usuario %1 no existe.").arg(code));
    // Delete and insert instead of an update, so this also works for a user who has no hash row
    // yet. Both share the transaction, so the old hash is replaced only when the new one is
    // committed with it.
    Db::Exec(db, QStringLiteral("DELETE FROM GN_USCLA WHERE COD_USUA = :C"), {{QStringLiteral("C"), code}});
    Db::Exec(db, QStringLiteral("INSERT INTO GN_USCLA (COD_USUA, CLA_HASH, CLA_FECH) VALUES (:C, :H, :F)"),
             {{QStringLiteral("C"), code},
              {QStringLiteral("H"),
               Passwords::Hash(password, iterations > 0 ? iterations : Passwords::kDefaultIterations)},
              {QStringLiteral("F"), Now()}});
    tx.Commit();
}
