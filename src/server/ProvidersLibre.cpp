// Server side of the general library's batch-process routines: the company's record counters.

#include "server/AppSession.h"
#include "server/ServerContext.h"
#include "server/ServerRegistry.h"
#include "server/db/DbUtil.h"

#include <algorithm>
#include <limits>

namespace {

TCallResult Fallo(const QString& error) {
    TCallResult r;
    r.result = 1;
    r.error = error;
    return r;
}

bool EsNumerico(TFieldType t) {
    switch (t) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
        return true;
    default:
        return false;
    }
}

// in: [company, table, column]; out: [the next record number of that column for the company].
// The number is the company's counter in GN_CORMT or, when the table holds a higher number, that
// number, plus one; the counter moves to it. Reading and moving the counter happen in one
// transaction with the counter row locked, so concurrent sessions never draw the same number.
TCallResult GenerarRMT(TAppSession& s, const VariantList& raw) {
    const VariantList in = UnwrapIn(raw);
    if (in.size() < 3 || in[0].IsEmptyOrNull())
        return Fallo(
            QStringLiteral("GenerarRMT necesita la empresa, la tabla y la columna del consecutivo."));
    int empresa = 0;
    try {
        empresa = in[0].AsInteger();
    } catch (const Exception&) {
        return Fallo(QStringLiteral("La empresa \"%1\" no es un número.").arg(in[0].AsString()));
    }
    const QString tabla = in[1].AsString().trimmed().toUpper();
    const QString columna = in[2].AsString().trimmed().toUpper();

    // The names go into the statement's text: only tables and columns of the schema are taken.
    const TTableDef* def = s.Context().Schema().Table(tabla);
    if (!def || s.Context().ReservedTables().contains(tabla))
        return Fallo(QStringLiteral("La tabla %1 no existe.").arg(tabla));
    const TColumnDef* col = def->Column(columna);
    if (!col)
        return Fallo(QStringLiteral("La columna %1 no existe en la tabla %2.").arg(columna, tabla));
    if (!EsNumerico(col->type))
        return Fallo(QStringLiteral("La columna %1 de la tabla %2 no es numérica.").arg(columna, tabla));
    if (!def->Column(QStringLiteral("COD_EMPR")))
        return Fallo(QStringLiteral("La tabla %1 no tiene la columna COD_EMPR.").arg(tabla));

    // Numbers are drawn for new rows of the user's own companies only.
    if (!s.Rights().insert)
        return Fallo(
            QStringLiteral("El usuario %1 no tiene permiso para insertar registros.").arg(s.User().code));
    if (!s.User().companies.contains(empresa))
        return Fallo(
            QStringLiteral("El usuario %1 no tiene acceso a la empresa %2.").arg(s.User().code).arg(empresa));

    try {
        // The counters are the server's: clients never write GN_CORMT.
        IDbConnection& db = s.ServerDb();
        if (Db::Scalar(db, QStringLiteral("SELECT COD_EMPR FROM GN_EMPRE WHERE COD_EMPR = :E"),
                       {{QStringLiteral("E"), empresa}})
                .IsNull())
            return Fallo(QStringLiteral("La empresa %1 no existe.").arg(empresa));
        const Db::TParams llave{{QStringLiteral("E"), empresa}, {QStringLiteral("T"), tabla}};
        TDbTransaction tx(db, true);
        Db::Exec(
            db,
            QStringLiteral("INSERT INTO GN_CORMT (COD_EMPR, NOM_TABL, RMT_MAXI) VALUES (:E, :T, NULL) ON "
                           "CONFLICT (COD_EMPR, NOM_TABL) DO NOTHING"),
            llave);
        // Locks the counter row until the commit (a second session waits here).
        Db::Exec(
            db,
            QStringLiteral("UPDATE GN_CORMT SET RMT_MAXI = RMT_MAXI WHERE COD_EMPR = :E AND NOM_TABL = :T"),
            llave);
        const Variant maxi = Db::Scalar(
            db, QStringLiteral("SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = :E AND NOM_TABL = :T"), llave);
        const Variant secuencial =
            Db::Scalar(db,
                       QStringLiteral("SELECT MAX(%1) AS SECUENCIAL FROM %2 WHERE COD_EMPR = :E")
                           .arg(col->name, def->Name()),
                       {{QStringLiteral("E"), empresa}});
        // The highest number may be of a floating column: it is checked against the counter's range
        // before it becomes an integer.
        const double alto = secuencial.IsNull() ? 0.0 : secuencial.AsFloat();
        if (!(alto >= 0.0 && alto < double(std::numeric_limits<qint32>::max())))
            return Fallo(QStringLiteral("El consecutivo de la tabla %1 llegó a su máximo.").arg(tabla));
        const qint64 enTabla = qint64(alto);
        qint64 numero = maxi.IsNull() ? enTabla : std::max(maxi.AsInt64(), enTabla);
        ++numero;
        if (numero > std::numeric_limits<qint32>::max())
            return Fallo(QStringLiteral("El consecutivo de la tabla %1 llegó a su máximo.").arg(tabla));
        Db::Exec(db,
                 QStringLiteral("UPDATE GN_CORMT SET RMT_MAXI = :N WHERE COD_EMPR = :E AND NOM_TABL = :T"),
                 {{QStringLiteral("N"), int(numero)},
                  {QStringLiteral("E"), empresa},
                  {QStringLiteral("T"), tabla}});
        tx.Commit();
        TCallResult r;
        r.result = 0;
        r.out = {Variant(int(numero))};
        return r;
    } catch (const Exception& e) {
        return Fallo(e.Message());
    }
}

} // namespace

void RegisterLibreMethods(TMethodRegistry& m) {
    m.Add(QStringLiteral("GenerarRMT"), GenerarRMT);
}
