/*
 * Collects what the subsystems contribute, looks up remote methods by name, and writes rows
 * through cached INSERT statements. ServerRegistry assembles the list of contributions once, and
 * each context then fills its own TMethodRegistry from it.
 */
#include "server/ServerRegistry.h"

#include "server/db/DbConnection.h"
#include "server/schema/Schema.h"

#include <stdexcept>

#if __has_include("server/ServerNm.h")
#include "server/ServerNm.h"
#define ZEL_SERVER_HAS_NM 1
#endif

TRowWriter::~TRowWriter() = default;

void TRowWriter::Insert(const QString& table, const TRow& row) {
    QStringList cols;
    for (const auto& [name, value] : row)
        cols.append(name.toUpper());
    // The key keeps the caller's column order, so columns A,B and B,A of one table get two
    // statements. That order is also what ties each value to its placeholder in BindAt below.
    const QString key = table.toUpper() + QLatin1Char('|') + cols.join(u',');
    auto it = FCache.find(key);
    if (it == FCache.end()) {
        QStringList params;
        for (const QString& c : cols)
            params.append(QLatin1Char(':') + c);
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(table.toUpper(), cols.join(u','), params.join(u','));
        it = FCache.insert(key, std::shared_ptr<IDbStatement>(FDb.Prepare(sql, false)));
    }
    IDbStatement& st = **it;
    for (int i = 0; i < row.size(); ++i)
        st.BindAt(i, row[i].second);
    st.Execute();
}

void TMethodRegistry::Add(const QString& name, TRemoteMethod method) {
    // Duplicates are detected by exact spelling here, while AddGeneric compares upper-case names.
    if (FMethods.contains(name))
        throw std::logic_error(QStringLiteral("remote method %1 defined twice").arg(name).toStdString());
    FMethods.insert(name, std::move(method));
}

void TMethodRegistry::AddGeneric(const QString& name, TGenericFunction fn) {
    const QString key = name.toUpper();
    if (FGeneric.contains(key))
        throw std::logic_error(QStringLiteral("function %1 defined twice").arg(name).toStdString());
    FGeneric.insert(key, std::move(fn));
}

const TRemoteMethod* TMethodRegistry::Find(const QString& name) const {
    auto it = FMethods.constFind(name);
    if (it != FMethods.cend())
        return &*it;
    // This slower scan runs only when the exact spelling is absent. If several names differ only
    // in case, the first in key order is returned. The pointer refers into the map, so it is valid
    // while that entry stays there.
    for (auto i = FMethods.cbegin(); i != FMethods.cend(); ++i)
        if (i.key().compare(name, Qt::CaseInsensitive) == 0)
            return &*i;
    return nullptr;
}

const TGenericFunction* TMethodRegistry::FindGeneric(const QString& name) const {
    auto it = FGeneric.constFind(name.toUpper());
    return it == FGeneric.cend() ? nullptr : &*it;
}

const TServerRegistry& ServerRegistry() {
    // Initialisation of a local static is thread-safe and happens once, on the first call. The
    // general subsystem goes first because later seed generators build on its companies and tree
    // nodes.
    static const TServerRegistry reg = [] {
        TServerRegistry r;
        RegisterGnServer(r);
#ifdef ZEL_SERVER_HAS_NM
        RegisterNmServer(r);
#endif
        return r;
    }();
    return reg;
}
