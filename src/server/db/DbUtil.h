#pragma once

#include "server/db/DbConnection.h"

#include <vector>

// Short forms for the server's own statements (parameters by name).
namespace Db {

using TParams = QList<QPair<QString, Variant>>;
using TRows = std::vector<std::vector<Variant>>;

TRows Query(IDbConnection& db, const QString& sql, const TParams& params = {});
// First column of the first row; Null when there is no row.
Variant Scalar(IDbConnection& db, const QString& sql, const TParams& params = {});
qint64 Exec(IDbConnection& db, const QString& sql, const TParams& params = {});

} // namespace Db
