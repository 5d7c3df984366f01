/*
 * Writes the base rows for a run of new companies and records in the shared context what later
 * seeders need to build on them. Company numbers go to ctx.companies, tree nodes to ctx.nodes and
 * row counts to ctx.inserted. The highest existing company code and the user list are read before
 * the loop; everything after that is computed and written through the row writer. Nodes have to be
 * appended parent before child, because SeedNm.cpp works out each parent from that order alone.
 */
#include "server/ServerRegistry.h"
#include "server/db/DbUtil.h"
#include "server/schema/SchemaGn.h"

#include <QDateTime>

// Seeded companies (after the existing ones), each with an organisation tree of 3 levels, cost
// centres and access for the demo users; the companies grow with the row count so that the later
// generators spread their rows over several of them.
void SeedGn(TSeedContext& ctx) {
    TRowWriter& w = ctx.rows;
    IDbConnection& db = w.Db();
    // MAX over a table without rows gives NULL, and numbering then starts at 1. If the highest
    // code is 7, the first new company is 8.
    const int first =
        Db::Scalar(db, QStringLiteral("SELECT MAX(COD_EMPR) FROM GN_EMPRE")).IsNull()
            ? 1
            : Db::Scalar(db, QStringLiteral("SELECT MAX(COD_EMPR) FROM GN_EMPRE")).AsInteger() + 1;
    // Integer division: 50000 rows give 50000 / 20000 + 1 = 3 companies. The bounds keep at least
    // one company for a zero or negative count and stop at 20, reached from 380000 rows on.
    const int count = qBound(1, ctx.count / 20000 + 1, 20);
    const TDateTime stamp = TDateTime::FromQDateTime(QDateTime(QDate(2024, 1, 2), QTime(8, 0)));
    // Works on its own copy of the row and returns it with the audit columns added, so it can wrap
    // a row literal directly in an Insert call.
    auto audit = [&](TRowWriter::TRow row) {
        row.append({QStringLiteral("ACT_USUA"), QStringLiteral("SEED")});
        row.append({QStringLiteral("ACT_HORA"), stamp});
        row.append({QStringLiteral("ACT_ESTA"), QStringLiteral("A")});
        return row;
    };
    // Codes are trimmed so that column padding does not end up in the GN_UEMPR rows built from
    // them.
    const QStringList users = [&] {
        QStringList out;
        for (const auto& r : Db::Query(db, QStringLiteral("SELECT COD_USUA FROM GN_USUAR")))
            out.append(r[0].AsString().trimmed());
        return out;
    }();
    for (int k = 0; k < count; ++k) {
        const int company = first + k;
        // SeedNm shares its rows out in this order, and the first companies take the remainder.
        ctx.companies.append(company);
        w.Insert(QStringLiteral("GN_EMPRE"),
                 audit({{QStringLiteral("COD_EMPR"), company},
                        {QStringLiteral("INI_EMPR"), QStringLiteral("SEED%1").arg(company)},
                        {QStringLiteral("NOM_EMPR"), QStringLiteral("EMPRESA GENERADA %1").arg(company)},
                        {QStringLiteral("NIT_EMPR"), 800000000.0 + company},
                        {QStringLiteral("PAI_EMPR"), 1},
                        {QStringLiteral("COD_LANG"), 0},
                        {QStringLiteral("EMP_DEFA"), QStringLiteral("N")},
                        {QStringLiteral("COD_BRFL"), company}}));
        ++ctx.inserted[QStringLiteral("GN_EMPRE")];
        for (const QString& u : users) {
            w.Insert(QStringLiteral("GN_UEMPR"),
                     audit({{QStringLiteral("COD_USUA"), u}, {QStringLiteral("COD_EMPR"), company}}));
            ++ctx.inserted[QStringLiteral("GN_UEMPR")];
        }
        // Cost centres run from 1 to 10; SeedNm picks them with a remainder of 10 plus 1, so a
        // smaller range here would leave its rows pointing at missing centres.
        for (int cc = 1; cc <= 10; ++cc) {
            w.Insert(QStringLiteral("GN_CCOST"),
                     audit({{QStringLiteral("COD_EMPR"), company},
                            {QStringLiteral("COD_CCOS"), cc},
                            {QStringLiteral("NOM_CCOS"), QStringLiteral("CENTRO DE COSTO %1").arg(cc)}}));
            ++ctx.inserted[QStringLiteral("GN_CCOST")];
        }
        const QString ide = QStringLiteral("BI");
        w.Insert(QStringLiteral("GN_ARBOL"),
                 audit({{QStringLiteral("COD_EMPR"), company},
                        {QStringLiteral("COD_ARBO"), 1},
                        {QStringLiteral("IDE_ARBO"), ide},
                        {QStringLiteral("NOM_ARBO"), QStringLiteral("ESTRUCTURA GENERADA")},
                        {QStringLiteral("CAN_NIVE"), 3},
                        {QStringLiteral("CAP_FIJA"), QStringLiteral("S")}}));
        ++ctx.inserted[QStringLiteral("GN_ARBOL")];
        // Starts again at 0 for each company, so a record number identifies a node only together
        // with its company.
        int record = 0;
        // Writes one tree node and returns its record number, which the caller passes as parent
        // for the level below; parent 0 marks the root.
        auto node = [&](int level, int code, int parent, const QString& name) {
            const int rec = ++record;
            w.Insert(QStringLiteral("GN_NIVEL"), audit({{QStringLiteral("COD_EMPR"), company},
                                                        {QStringLiteral("COD_ARBO"), 1},
                                                        {QStringLiteral("IDE_ARBO"), ide},
                                                        {QStringLiteral("NUM_NIVE"), level},
                                                        {QStringLiteral("COD_NIVE"), code},
                                                        {QStringLiteral("IDE_NIVE"), 0},
                                                        {QStringLiteral("NOM_NIVE"), name}}));
            w.Insert(QStringLiteral("GN_ANIVE"), audit({{QStringLiteral("COD_EMPR"), company},
                                                        {QStringLiteral("COD_ARBO"), 1},
                                                        {QStringLiteral("IDE_ARBO"), ide},
                                                        {QStringLiteral("RMT_ANIV"), rec},
                                                        {QStringLiteral("RMT_ANTE"), parent},
                                                        {QStringLiteral("NUM_NIVE"), level},
                                                        {QStringLiteral("COD_NIVE"), code},
                                                        {QStringLiteral("IDE_NIVE"), 0},
                                                        {QStringLiteral("EST_ACTI"), QStringLiteral("N")},
                                                        {QStringLiteral("PER_MOVI"), QStringLiteral("S")}}));
            ctx.inserted[QStringLiteral("GN_ANIVE")]++;
            // The parent is not stored here, only the position in the list tells it.
            ctx.nodes.append({company, 1, level, code, rec, ide});
            return rec;
        };
        const int root = node(1, 1, 0, QStringLiteral("GERENCIA"));
        // Goes depth first: the root is record 1, area 1 is record 2, its sections are 3 to 7 and
        // area 2 is record 8, which makes 31 nodes in all. Section codes are a * 10 + b, so
        // section 3 of area 2 is 23; they stay distinct as long as b is below 10.
        for (int a = 1; a <= 5; ++a) {
            const int area = node(2, a, root, QStringLiteral("AREA %1").arg(a));
            for (int b = 1; b <= 5; ++b)
                node(3, a * 10 + b, area, QStringLiteral("SECCION %1-%2").arg(a).arg(b));
        }
    }
}
