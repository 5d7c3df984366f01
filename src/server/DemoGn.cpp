/*
 * Fills the general tables with a fixed starting data set, written through the row writer held in
 * the context. InsertGnDemoData runs top to bottom: country and divisions, companies with their
 * cost centres, the two organisation trees, the programs, then the users. The helpers share that
 * one writer, and nearly every row passes through Audit first to get its audit columns. Rows refer
 * to each other by literal codes repeated in several places (company 1 and 2, country 1), so a
 * change to one of these codes has to be made everywhere it appears.
 */
#include "server/Passwords.h"
#include "server/ServerRegistry.h"
#include "server/schema/SchemaGn.h"

#include <QDateTime>

// Rows of a new database: countries, two companies with their organisation trees and cost
// centres, the programs, and three users (DEMO of type C with every right, DIGITA of type D,
// AUDITOR of type A) with access to both companies.

namespace {
using TRow = TRowWriter::TRow;
// Written to ACT_USUA of the audited rows; it is not one of the users inserted below.
const QString kDemoUser = QStringLiteral("SERVIDOR");

// Takes the row by value, so the caller's initializer list becomes a local copy that gains three
// columns at its end and is returned. Callers must not supply the ACT_ columns themselves, or the
// row would carry them twice.
TRow Audit(TRow row) {
    row.append({QStringLiteral("ACT_USUA"), kDemoUser});
    // A constant moment, so audited rows carry the same time whatever day the database is created;
    // only CLA_FECH in User reads the clock.
    row.append(
        {QStringLiteral("ACT_HORA"), TDateTime::FromQDateTime(QDateTime(QDate(2024, 1, 2), QTime(8, 0)))});
    row.append({QStringLiteral("ACT_ESTA"), QStringLiteral("A")});
    return row;
}

// Writes one tree header, then builds the whole node list in memory before inserting any level
// rows. Every tree has code 1 and the same ide, so COD_EMPR is what separates the trees of the two
// companies.
void Tree(TRowWriter& w, int company, const QStringList& units) {
    const QString ide = QStringLiteral("BI");
    w.Insert(QStringLiteral("GN_ARBOL"),
             Audit({{QStringLiteral("COD_EMPR"), company},
                    {QStringLiteral("COD_ARBO"), 1},
                    {QStringLiteral("IDE_ARBO"), ide},
                    {QStringLiteral("NOM_ARBO"), QStringLiteral("ESTRUCTURA ORGANIZACIONAL")},
                    {QStringLiteral("CAN_NIVE"), 3},
                    {QStringLiteral("CAP_FIJA"), QStringLiteral("S")}}));
    // Level 1: the company; level 2: the units; level 3: two sections of each unit.
    struct Node {
        // The code identifies a node within its level, while record numbers run through the whole
        // tree; parent holds the record of the node above, not its code.
        int level, code, record, parent;
        QString name;
    };
    // The root takes record 1, and its parent 0 matches no record because numbering starts at 1.
    QList<Node> nodes{{1, 1, 1, 0, QStringLiteral("GERENCIA GENERAL")}};
    int record = 1;
    for (int u = 0; u < units.size(); ++u) {
        // Kept in its own variable because the counter moves on while the sections are added, and
        // they need this value as parent. For units SERVICIOS and SOPORTE the units get records 2
        // and 5, and their sections 3, 4 and 6, 7.
        const int unitRecord = ++record;
        nodes.append({2, u + 1, unitRecord, 1, units[u]});
        // The section code joins the unit number and the section number: unit 2 gives 21 and 22.
        // This stays unique while a unit has fewer than ten sections.
        for (int sct = 1; sct <= 2; ++sct)
            nodes.append({3, (u + 1) * 10 + sct, ++record, unitRecord,
                          QStringLiteral("SECCION %1 %2").arg(sct).arg(units[u])});
    }
    // Each node yields two rows: GN_NIVEL names the code at its level, and GN_ANIVE places it in
    // the hierarchy. List order puts a parent before its children. Three units make 1 + 3 + 6 = 10
    // nodes, hence 20 rows.
    for (const Node& n : nodes) {
        w.Insert(QStringLiteral("GN_NIVEL"), Audit({{QStringLiteral("COD_EMPR"), company},
                                                    {QStringLiteral("COD_ARBO"), 1},
                                                    {QStringLiteral("IDE_ARBO"), ide},
                                                    {QStringLiteral("NUM_NIVE"), n.level},
                                                    {QStringLiteral("COD_NIVE"), n.code},
                                                    {QStringLiteral("IDE_NIVE"), 0},
                                                    {QStringLiteral("NOM_NIVE"), n.name}}));
        // NUM_NIVE and COD_NIVE together point back to the GN_NIVEL row; the code alone is not
        // enough, since the root and the first unit both have code 1.
        w.Insert(QStringLiteral("GN_ANIVE"), Audit({{QStringLiteral("COD_EMPR"), company},
                                                    {QStringLiteral("COD_ARBO"), 1},
                                                    {QStringLiteral("IDE_ARBO"), ide},
                                                    {QStringLiteral("RMT_ANIV"), n.record},
                                                    {QStringLiteral("RMT_ANTE"), n.parent},
                                                    {QStringLiteral("NUM_NIVE"), n.level},
                                                    {QStringLiteral("COD_NIVE"), n.code},
                                                    {QStringLiteral("IDE_NIVE"), 0},
                                                    {QStringLiteral("EST_ACTI"), QStringLiteral("N")},
                                                    {QStringLiteral("PER_MOVI"), QStringLiteral("S")}}));
    }
}

// Adds a user in three steps: the profile with company 1 in COD_EMPR, the password hash in a table
// of its own, and one access row per company.
void User(TRowWriter& w, const QString& code, const QString& name, const QString& type, const QString& rights,
          const QString& password, int iterations) {
    w.Insert(QStringLiteral("GN_USUAR"), Audit({{QStringLiteral("COD_USUA"), code},
                                                {QStringLiteral("NOM_USUA"), name},
                                                {QStringLiteral("TIP_USUA"), type},
                                                {QStringLiteral("PER_USUA"), rights},
                                                {QStringLiteral("COD_EMPR"), 1},
                                                {QStringLiteral("COD_LANG"), 0},
                                                {QStringLiteral("FOR_FECH"), QStringLiteral("dd/mm/yyyy")},
                                                {QStringLiteral("TRA_USUA"), QStringLiteral("N")},
                                                {QStringLiteral("EST_USUA"), QStringLiteral("A")}}));
    // This row skips Audit and carries its own date, taken from the clock at insertion.
    w.Insert(QStringLiteral("GN_USCLA"),
             {{QStringLiteral("COD_USUA"), code},
              {QStringLiteral("CLA_HASH"), Passwords::Hash(password, iterations)},
              {QStringLiteral("CLA_FECH"), TDateTime::FromQDateTime(QDateTime::currentDateTime())}});
    // These codes must match the companies list in InsertGnDemoData; a company added there is not
    // picked up here.
    for (int company : {1, 2})
        w.Insert(QStringLiteral("GN_UEMPR"),
                 Audit({{QStringLiteral("COD_USUA"), code}, {QStringLiteral("COD_EMPR"), company}}));
}
} // namespace

void InsertGnDemoData(TDemoContext& ctx) {
    TRowWriter& w = ctx.rows;
    w.Insert(QStringLiteral("GN_PAISE"), Audit({{QStringLiteral("COD_PAIS"), 1},
                                                {QStringLiteral("NOM_PAIS"), QStringLiteral("COLOMBIA")},
                                                {QStringLiteral("ABR_PAIS"), QStringLiteral("COL")},
                                                {QStringLiteral("IND_PAIS"), 57},
                                                {QStringLiteral("COD_MONE"), 1}}));
    // Each tuple is country, department, municipality, locality, and a zero marks the levels below
    // the row's own: 5,0,0 is ANTIOQUIA, 5,1,0 MEDELLIN within it, and 5,1,1 EL POBLADO within
    // that.
    const QList<std::tuple<int, int, int, int, const char*>> divisions{
        {1, 11, 0, 0, "BOGOTA D.C."}, {1, 11, 1, 0, "BOGOTA"},    {1, 5, 0, 0, "ANTIOQUIA"},
        {1, 5, 1, 0, "MEDELLIN"},     {1, 5, 1, 1, "EL POBLADO"}, {1, 76, 0, 0, "VALLE DEL CAUCA"},
        {1, 76, 1, 0, "CALI"}};
    for (const auto& [p, d, m, l, n] : divisions)
        w.Insert(QStringLiteral("GN_DIVIP"), Audit({{QStringLiteral("COD_PAIS"), p},
                                                    {QStringLiteral("COD_DPTO"), d},
                                                    {QStringLiteral("COD_MPIO"), m},
                                                    {QStringLiteral("COD_LOCA"), l},
                                                    {QStringLiteral("NOM_MPIO"), QString::fromUtf8(n)}}));

    // The names need fromUtf8 below because of the Ñ, which takes two bytes in UTF-8 and would
    // turn into two characters under fromLatin1.
    const QList<std::tuple<int, const char*, const char*, double, const char*>> companies{
        {1, "DEMO1", "COMPAÑIA DE DEMOSTRACION UNO S.A.", 900123456.0, "S"},
        {2, "DEMO2", "SERVICIOS DE DEMOSTRACION DOS LTDA", 800654321.0, "N"}};
    for (const auto& [code, ini, name, nit, def] : companies) {
        w.Insert(QStringLiteral("GN_EMPRE"), Audit({{QStringLiteral("COD_EMPR"), code},
                                                    {QStringLiteral("INI_EMPR"), QString::fromUtf8(ini)},
                                                    {QStringLiteral("NOM_EMPR"), QString::fromUtf8(name)},
                                                    {QStringLiteral("NIT_EMPR"), nit},
                                                    {QStringLiteral("PAI_EMPR"), 1},
                                                    {QStringLiteral("COD_MONE"), 1},
                                                    {QStringLiteral("COD_LANG"), 0},
                                                    {QStringLiteral("EMP_DEFA"), QString::fromLatin1(def)},
                                                    {QStringLiteral("COD_BRFL"), code},
                                                    {QStringLiteral("SER_CORR"), QStringLiteral("localhost")},
                                                    {QStringLiteral("PUE_RTOC"), 25},
                                                    {QStringLiteral("USA_ETLS"), QStringLiteral("N")},
                                                    {QStringLiteral("USA_GMAI"), QStringLiteral("N")},
                                                    {QStringLiteral("VER_TLSS"), 2}}));
        // Gives codes 100, 200 and 300 in each company. The loop bound must equal the number of
        // names in the list, which is indexed by cc - 1.
        for (int cc = 1; cc <= 3; ++cc)
            w.Insert(QStringLiteral("GN_CCOST"),
                     Audit({{QStringLiteral("COD_EMPR"), code},
                            {QStringLiteral("COD_CCOS"), cc * 100},
                            {QStringLiteral("NOM_CCOS"),
                             QStringList{QStringLiteral("ADMINISTRACION"), QStringLiteral("OPERACIONES"),
                                         QStringLiteral("COMERCIAL")}[cc - 1]}}));
    }
    // Companies outside the list above get no tree by themselves; each one needs its own call.
    Tree(w, 1,
         {QStringLiteral("ADMINISTRACION"), QStringLiteral("OPERACIONES"), QStringLiteral("COMERCIAL")});
    Tree(w, 2, {QStringLiteral("SERVICIOS"), QStringLiteral("SOPORTE")});

    const QList<std::tuple<const char*, const char*, const char*>> programs{
        {"QNmEncar", "ENCARGOS TEMPORALES", "NM"},
        {"QNmCenca", "CONSULTA DE ENCARGOS", "NM"},
        {"QBiEmple", "EMPLEADOS", "BI"},
        {"QNmContr", "CONTRATOS", "NM"},
        {"QBiCargo", "CARGOS", "BI"},
        {"QNmCarel", "CARGOS ELEGIBLES", "NM"}};
    // The launch command is derived from the program code, so QBiCargo gets "zel-host --program
    // QBiCargo" and the two columns cannot drift apart.
    for (const auto& [code, name, module] : programs)
        w.Insert(QStringLiteral("GN_PROGR"),
                 Audit({{QStringLiteral("COD_PROG"), QString::fromLatin1(code)},
                        {QStringLiteral("NOM_PROG"), QString::fromUtf8(name)},
                        {QStringLiteral("COD_MODU"), QString::fromLatin1(module)},
                        {QStringLiteral("RUT_PROG"),
                         QStringLiteral("zel-host --program %1").arg(QLatin1String(code))}}));

    // The rights string has nine positions, each S or N. DEMO has S in all of them and is the one
    // user whose password comes from the context; the iteration count from there applies to all
    // three.
    User(w, QStringLiteral("DEMO"), QStringLiteral("USUARIO DE DEMOSTRACION"), QStringLiteral("C"),
         QStringLiteral("SSSSSSSSS"), ctx.demoPassword, ctx.hashIterations);
    // N in positions 7 and 9, S in the rest.
    User(w, QStringLiteral("DIGITA"), QStringLiteral("DIGITADOR DE DEMOSTRACION"), QStringLiteral("D"),
         QStringLiteral("SSSSSSNSN"), QStringLiteral("digita"), ctx.hashIterations);
    // S only in positions 5 and 6.
    User(w, QStringLiteral("AUDITOR"), QStringLiteral("AUDITOR DE DEMOSTRACION"), QStringLiteral("A"),
         QStringLiteral("NNNNSSNNN"), QStringLiteral("auditor"), ctx.hashIterations);
}
