/*
 * Runs one server-side SQL text from start to end: prepare it, bind the named parameters, execute,
 * and hand back rows, one value or the count of changed rows. Failures arrive as the exceptions of
 * the connection in use.
 */
#include "server/db/DbUtil.h"

namespace Db {
namespace {
std::unique_ptr<IDbStatement> Ready(IDbConnection& db, const QString& sql, const TParams& params) {
    auto st = db.Prepare(sql, false);
    for (const auto& [name, value] : params)
        st->Bind(name, value);
    st->Execute();
    return st;
}
} // namespace

TRows Query(IDbConnection& db, const QString& sql, const TParams& params) {
    auto st = Ready(db, sql, params);
    TRows rows;
    const int n = st->ColumnCount();
    while (st->Next()) {
        std::vector<Variant> r;
        r.reserve(n);
        for (int i = 0; i < n; ++i)
            r.push_back(st->Value(i));
        rows.push_back(std::move(r));
    }
    return rows;
}

Variant Scalar(IDbConnection& db, const QString& sql, const TParams& params) {
    auto st = Ready(db, sql, params);
    // A statement that yields no columns is not stepped at all; it gives Null like an empty
    // result.
    if (st->ColumnCount() > 0 && st->Next())
        return st->Value(0);
    return Variant::Null();
}

qint64 Exec(IDbConnection& db, const QString& sql, const TParams& params) {
    return Ready(db, sql, params)->RowsAffected();
}

} // namespace Db
