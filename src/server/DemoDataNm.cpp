/*
 * Fills the two demo companies with payroll, staffing and assignment rows that agree with one
 * another. InsertNmDemoData runs a TNmDemo, which takes the companies in code order and, for each,
 * secures an organisation tree, derives the placement nodes from it, writes the shared code tables
 * and then the company's own rows. The content comes from literal tables that refer to one another
 * by list index and by plan record, so CompanyRows can write it without reading anything back. The
 * tree, its nodes and the placement list are members that describe the company in hand and must be
 * set before Place is used.
 */
#include "server/ServerNm.h"

#include "server/ServerRegistry.h"
#include "server/db/DbConnection.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <array>
#include <optional>

// The demo organisation of the assignments: in each of the two demo companies a seven-level
// organisation tree, a position catalogue, a staffing plan with holders and vacancies, employees
// with active and ended contracts, absences, salary and concept history, assignment parameters,
// chains, appointments, payroll periods and assignments of every type and state. Dates lie in the
// demo year 2026 (with a few in 2025), so that the rules behave the same whenever they are tried.

namespace {

using TRow = TRowWriter::TRow;

// Goes into ACT_USUA, both through Audited and in the NM_ENCAR row, which carries its own audit
// columns.
const QString kUser = QStringLiteral("DEMO");
// Used both to find the tree and as the identifier column beside each placement, so lookups and
// written rows agree by sharing this one constant.
const QString kTreeId = QStringLiteral("BI");

Variant Day(int y, int m, int d) {
    return TDateTime::FromQDate(QDate(y, m, d));
}
Variant Money(double v) {
    return Variant::Currency(v);
}
// Reads the literal as UTF-8, where a letter such as Ñ takes two bytes; Latin-1 decoding would
// turn it into two characters. Column names and position codes are plain ASCII, for which
// fromLatin1 gives the same result.
Variant Txt(const char* s) {
    return QString::fromUtf8(s);
}
// The same decoding as Txt, but as a QString for callers that go on to split or lower the text, as
// the mail address does.
QString Name(const char* s) {
    return QString::fromUtf8(s);
}

// Takes the row by value and returns it with the three audit columns at the end. The stamp is a
// fixed moment, 2 January 2026 at 08:00, so it does not depend on when the data are written. A row
// that already has ACT_USUA, ACT_HORA and ACT_ESTA must not pass through here, or the columns
// would stand in it twice.
TRow Audited(TRow row) {
    row.append({QStringLiteral("ACT_USUA"), kUser});
    row.append(
        {QStringLiteral("ACT_HORA"), TDateTime::FromQDateTime(QDateTime(QDate(2026, 1, 2), QTime(8, 0)))});
    row.append({QStringLiteral("ACT_ESTA"), QStringLiteral("A")});
    return row;
}

// A node of an organisation tree with the unit codes of its ancestors on every level.
struct TNode {
    // record and parent are RMT_ANIV numbers, and a root created here has parent 0. code is the
    // unit's own COD_NIVE.
    int record = 0, parent = 0, level = 0, code = 0;
    // Slot i holds the unit code on level i + 1. A node on level 3 with code 3001, under 2001,
    // under 1, has 1, 2001, 3001 and then four zeros, so a zero means that the node does not reach
    // that level. The last loop of Tree fills it.
    std::array<int, 7> levels{};
};

// Where a person or a position sits: tree, identifier, levels and node.
struct TPlace {
    // The default, with zeros throughout, is a usable value: Place returns it with just the tree
    // set when there are no nodes.
    int tree = 0;
    std::array<int, 7> levels{};
    int record = 0;
};

// The code links employees and plans to their position through the map in CompanyRows, so it must
// be unique within a company. The first character of levelClass decides on extra rows and amounts:
// 2 is for the professional and 3 for the technical positions, and 4 joins 3 in the union
// agreements.
struct TPosition { // BI_CARGO
    const char* code;
    const char* name;
    double salary, representation, technical, seniority;
    const char* levelClass;
};

// Filled by position from the braces in FirstCompany and SecondCompany, so a new or moved member
// shifts the values behind it. An employee is known by its index in the list: plans, absences and
// assignments refer to that index, not to code.
struct TEmployee {
    double code;
    const char* names;
    const char* surnames;
    const char* contract;
    QDate entry;
    const char* position;
    const char* state;
    int costCentre;
    int plan;            // plan position held; 0: none
    int group;           // prototype group
    const char* related; // related position (NM_CAREL) or null
    QDate probationEnd;  // null: no probation
    QDate ended;         // null: the contract is active
    // Place reduces it modulo the number of placement nodes, so in a small tree several people
    // share one unit.
    int node;            // index into the placement nodes
};

// record is the number that TEmployee::plan and TAssignment::vacancyPlan refer to, while holder
// points back by list index. The two directions are written separately and must agree: employee 15
// names plan 19, and plan 19 names holder 15.
struct TPlan { // AC_PLANT
    int record;
    const char* position;
    const char* type;
    int holder; // index of the employee, -1 for a vacancy
    const char* state;
    int costCentre;
    int node;
    QDate transitoryEnd;
};

// One assignment: who covers whom (or which vacancy) for which period, and its state.
struct TAssignment {
    // The ten members without a default are given in braces, the others by name afterwards.
    // Assigning a fresh brace list to the same variable puts those others back to their defaults,
    // which is how one working variable can serve for a whole list of assignments.
    char type;
    int employee;
    int replaced;    // employee index; -1: a vacancy
    int vacancyPlan; // plan record of the vacancy
    QDate start, end;
    char update; // TIP_ACTU
    char state;  // IND_ESTA
    bool started, finished;
    double chain = 0;
    // The 1-based number of another assignment in the list, as written to RMT_ENCA; 0 leaves
    // RMT_ANTE null.
    int previous = 0; // RMT_ANTE
    bool occupied = false;
    double percentage = 0;
    // -1 means no hours, and then neither hour column is written; 0 would count as a real hour.
    int hourFrom = -1, hourTo = -1;
    const char* approval = "AP";
    // A placement index like TEmployee::node; with -1 no destination levels are written.
    int destinationNode = -1;
    // An employee code, not a list index like employee and replaced. Above 0 it also makes
    // CompanyRows write the revocation text, so the two are set together.
    double revokedBy = 0;
    const char* revocation = nullptr;
    const char* startMovement = nullptr;
    const char* endMovement = nullptr;
};

// Everything one company needs.
struct TCompanyData {
    // Order matters in employees and assignments, because an index, or a number derived from it,
    // is the reference used elsewhere. Appending keeps the existing references; inserting in the
    // middle shifts those behind it.
    QList<TPosition> positions;
    QList<TEmployee> employees;
    QList<TPlan> plans;
    QList<TAssignment> assignments;
    struct TAbsence {
        int employee, conceptCode;
        QDate from, to;
    };
    QList<TAbsence> absences;
    // CompanyRows builds the host part of the mail addresses from it.
    const char* companyName; // short text for mail addresses and chain names
};

// Holds references to the row writer and to that writer's connection, so it must not outlive them;
// InsertNmDemoData uses it as a temporary. The tree members describe one company at a time and are
// replaced at each turn of the loop in Run.
class TNmDemo {
public:
    explicit TNmDemo(TRowWriter& w) : W(w), Db(w.Db()) {}

    void Run();

private:
    // The usual way to write a row: the audit columns are added here, so the row lists below leave
    // them out. The row is taken by value, so a named row stays usable for its caller.
    void Insert(const char* table, TRow row) {
        W.Insert(QString::fromLatin1(table), Audited(std::move(row)));
    }
    // For a row that brings its own audit columns. NM_ENCAR is stamped three days before the
    // assignment starts instead of with the fixed moment.
    void InsertPlain(const char* table, const TRow& row) { W.Insert(QString::fromLatin1(table), row); }
    QList<int> Companies();
    QList<TNode> Tree(int company, int& tree);
    void Exec(const QString& sql, const VariantList& values);

    void Common(int company);
    void CompanyRows(int company, const TCompanyData& data, bool first);
    void Periods(int company);

    TRow PlaceCols(const TPlace& p, const char* tree, const char* ide, const char* levelPattern,
                   const char* record) const;

    TRowWriter& W;
    IDbConnection& Db;
    QList<TNode> FNodes;
    int FTree = 0;
    // Holds indexes into FNodes, not record numbers, so it has to be rebuilt whenever FNodes is
    // replaced.
    QList<int> FPlacementNodes; // nodes used for placements, deepest first
    TPlace Place(int nodeIndex) const;
};

// Binds by position, starting at 0, so the values must follow the order in which the parameters
// appear in the text; their names are not looked at here.
void TNmDemo::Exec(const QString& sql, const VariantList& values) {
    auto st = Db.Prepare(sql, false);
    for (int i = 0; i < values.size(); ++i)
        st->BindAt(i, values[i]);
    st->Execute();
}

// The order by code decides the roles: Run gives the first company returned the larger data set
// and the second the smaller one.
QList<int> TNmDemo::Companies() {
    QList<int> out;
    auto st = Db.Prepare(QStringLiteral("SELECT COD_EMPR FROM GN_EMPRE ORDER BY COD_EMPR"), false);
    st->Execute();
    while (st->Next())
        out.append(st->Value(0).AsInteger());
    return out;
}

// The company's first tree of the personnel module, deepened to seven levels when it has fewer:
// under its first deepest units each level gets a unit down to level 7.
QList<TNode> TNmDemo::Tree(int company, int& tree) {
    // 0 stands for "none found" until the query answers. A company may own several trees with this
    // identifier; ordering by code makes the lowest one the choice. The reference parameter is the
    // caller's FTree, so it is set by the time Run gets to the placements.
    tree = 0;
    {
        auto st =
            Db.Prepare(QStringLiteral("SELECT COD_ARBO FROM GN_ARBOL WHERE COD_EMPR = :E AND IDE_ARBO = :I "
                                      "ORDER BY COD_ARBO"),
                       false);
        st->Bind(QStringLiteral("E"), company);
        st->Bind(QStringLiteral("I"), kTreeId);
        st->Execute();
        if (st->Next())
            tree = st->Value(0).AsInteger();
    }
    // No tree yet, so code 1 is created with seven levels declared. If GN_ANIVE has no units for
    // it either, the root is added further down.
    if (tree == 0) {
        tree = 1;
        Insert("GN_ARBOL", {{QStringLiteral("COD_EMPR"), company},
                            {QStringLiteral("COD_ARBO"), tree},
                            {QStringLiteral("IDE_ARBO"), kTreeId},
                            {QStringLiteral("NOM_ARBO"), QStringLiteral("ESTRUCTURA ORGANIZACIONAL")},
                            {QStringLiteral("CAN_NIVE"), 7},
                            {QStringLiteral("CAP_FIJA"), QStringLiteral("S")}});
    }
    // Read in record order, which later decides which units become the start of a branch and how
    // units of equal level are ranked for placements.
    QList<TNode> nodes;
    int maxRecord = 0;
    {
        auto st = Db.Prepare(
            QStringLiteral("SELECT RMT_ANIV, RMT_ANTE, NUM_NIVE, COD_NIVE FROM GN_ANIVE "
                           "WHERE COD_EMPR = :E AND COD_ARBO = :A AND IDE_ARBO = :I ORDER BY RMT_ANIV"),
            false);
        st->Bind(QStringLiteral("E"), company);
        st->Bind(QStringLiteral("A"), tree);
        st->Bind(QStringLiteral("I"), kTreeId);
        st->Execute();
        while (st->Next()) {
            TNode n;
            n.record = st->Value(0).AsInteger();
            n.parent = st->Value(1).AsInteger();
            n.level = st->Value(2).AsInteger();
            n.code = st->Value(3).AsInteger();
            nodes.append(n);
        }
    }
    {
        // The maximum runs over the whole company, not just this tree, so a new node gets a number
        // that no other tree of the company uses. MAX over no rows still returns one row holding
        // null, hence the second test; maxRecord then stays 0 and the first new node is 1.
        auto st = Db.Prepare(QStringLiteral("SELECT MAX(RMT_ANIV) FROM GN_ANIVE WHERE COD_EMPR = :E"), false);
        st->Bind(QStringLiteral("E"), company);
        st->Execute();
        if (st->Next() && !st->Value(0).IsNull())
            maxRecord = st->Value(0).AsInteger();
    }
    // Adds one unit to the list in memory and to both tables: GN_NIVEL gets its code and name,
    // GN_ANIVE its place under the parent. It returns the new record number so that the caller can
    // hang the next level below it. Appending may move the elements of nodes, so the callers keep
    // record numbers rather than references. The levels array stays zero here and is filled at the
    // end of Tree.
    auto addNode = [&](int parent, int level, int code, const QString& name) {
        TNode n;
        n.record = ++maxRecord;
        n.parent = parent;
        n.level = level;
        n.code = code;
        nodes.append(n);
        Insert("GN_NIVEL", {{QStringLiteral("COD_EMPR"), company},
                            {QStringLiteral("COD_ARBO"), tree},
                            {QStringLiteral("IDE_ARBO"), kTreeId},
                            {QStringLiteral("NUM_NIVE"), level},
                            {QStringLiteral("COD_NIVE"), code},
                            {QStringLiteral("IDE_NIVE"), 0},
                            {QStringLiteral("NOM_NIVE"), name}});
        Insert("GN_ANIVE", {{QStringLiteral("COD_EMPR"), company},
                            {QStringLiteral("COD_ARBO"), tree},
                            {QStringLiteral("IDE_ARBO"), kTreeId},
                            {QStringLiteral("RMT_ANIV"), n.record},
                            {QStringLiteral("RMT_ANTE"), parent},
                            {QStringLiteral("NUM_NIVE"), level},
                            {QStringLiteral("COD_NIVE"), code},
                            {QStringLiteral("IDE_NIVE"), 0},
                            {QStringLiteral("EST_ACTI"), QStringLiteral("N")},
                            {QStringLiteral("PER_MOVI"), QStringLiteral("S")}});
        return n.record;
    };
    // An empty tree needs one root before it can be deepened. Its parent 0 matches no node created
    // here, which is what ends the climb to the ancestors later.
    if (nodes.isEmpty())
        addNode(0, 1, 1, QStringLiteral("DIRECCION GENERAL"));
    int deepest = 0;
    for (const TNode& n : nodes)
        deepest = qMax(deepest, n.level);
    // A tree that already reaches level 7 is left as it is and gains no units.
    if (deepest < 7) {
        // The empty first entry makes the index equal to the level, from 1 to 7.
        static const std::array<const char*, 8> kLevelNames{
            "", "DIRECCION", "SUBDIRECCION", "OFICINA", "DIVISION", "GRUPO", "EQUIPO", "UNIDAD"};
        static const std::array<const char*, 2> kBranches{"DE TALENTO HUMANO", "DE GESTION ADMINISTRATIVA"};
        // At most two units of the deepest level become starting points, one for each branch name.
        // Their record numbers are copied out before addNode starts to grow the list.
        QList<int> roots;
        for (const TNode& n : nodes)
            if (n.level == deepest && roots.size() < 2)
                roots.append(n.record);
        // Builds a line of units down from each starting point. With a lone root, deepest is 1 and
        // levels 2 to 7 get the codes 2001, 3001, 4001, 5001, 6001 and 7001, plus 5002 for the
        // support unit: seven new nodes, eight in total. The second branch differs in the tens, as
        // in 3011 on level 3, so the codes of the two branches do not collide.
        for (int b = 0; b < roots.size(); ++b) {
            int parent = roots[b];
            for (int level = deepest + 1; level <= 7; ++level) {
                const QString name = QStringLiteral("%1 %2").arg(QLatin1String(kLevelNames[level]),
                                                                 QLatin1String(kBranches[b]));
                const int rec = addNode(parent, level, level * 1000 + b * 10 + 1, name);
                // Runs while parent is still the unit of level 4, so the two units of level 5
                // become siblings. After the assignment below, the support unit would hang from
                // the other one instead.
                if (level == 5) // a second unit on level 5 without children
                    addNode(
                        parent, level, level * 1000 + b * 10 + 2,
                        QStringLiteral("%1 DE APOYO %2").arg(QLatin1String(kLevelNames[level])).arg(b + 1));
                parent = rec;
            }
        }
        Exec(QStringLiteral(
                 "UPDATE GN_ARBOL SET CAN_NIVE = 7 WHERE COD_EMPR = :E AND COD_ARBO = :A AND IDE_ARBO = :I"),
             {company, tree, kTreeId});
    }
    // Level codes of every node from its ancestors.
    QHash<int, int> byRecord;
    // Maps a record number to its index in nodes. It is built after the last addNode, when the
    // list has its final content.
    for (int i = 0; i < nodes.size(); ++i)
        byRecord.insert(nodes[i].record, i);
    // Climbs from each node through its parents and notes the code met on each level. The climb
    // ends at a parent that is not in the list, such as 0 above a new root; the limit of eight
    // steps ends it as well if the stored parents form a loop. Levels outside 1 to 7 are passed
    // over, since they have no slot.
    for (TNode& n : nodes) {
        int at = n.record;
        for (int guard = 0; guard < 8 && byRecord.contains(at); ++guard) {
            const TNode& a = nodes[byRecord.value(at)];
            if (a.level >= 1 && a.level <= 7)
                n.levels[a.level - 1] = a.code;
            at = a.parent;
        }
    }
    return nodes;
}

// Turns a placement index into tree, level codes and node record. The index wraps round: with
// eight placement nodes, 14 gives slot 6. It must not be negative, as the remainder would then be
// negative too. The test for an empty list comes before the remainder because that would otherwise
// divide by zero.
TPlace TNmDemo::Place(int nodeIndex) const {
    TPlace p;
    p.tree = FTree;
    if (FPlacementNodes.isEmpty())
        return p;
    const TNode& n = FNodes[FPlacementNodes[nodeIndex % FPlacementNodes.size()]];
    p.levels = n.levels;
    p.record = n.record;
    return p;
}

// Spells one place in the column names of the table at hand. The # in the pattern becomes 1 to 7,
// so COD_NI#R gives COD_NI1R to COD_NI7R; with the tree, its identifier and the node record that
// makes ten columns. NM_ENCAR uses it with different name sets for the employee, the replaced side
// and the destination.
TRow TNmDemo::PlaceCols(const TPlace& p, const char* tree, const char* ide, const char* levelPattern,
                        const char* record) const {
    TRow r{{QString::fromLatin1(tree), p.tree}, {QString::fromLatin1(ide), kTreeId}};
    for (int i = 0; i < 7; ++i)
        r.append({QString::fromLatin1(levelPattern).replace(u'#', QString::number(i + 1)), p.levels[i]});
    r.append({QString::fromLatin1(record), p.record});
    return r;
}

// Code tables that both companies share in content.
void TNmDemo::Common(int company) {
    // The codes are used as plain numbers elsewhere: 1 to 4 in Parameters, 5 to 9 in NM_POCOF, and
    // those above 100 in the absences. Renumbering one here means changing it there too.
    const QList<std::tuple<int, const char*, const char*>> concepts{
        {1, "SB", "SUELDO BASICO"},
        {2, "GR", "GASTOS DE REPRESENTACION"},
        {3, "PT", "PRIMA TECNICA"},
        {4, "PA", "PRIMA DE ANTIGUEDAD"},
        {5, "BS", "BONIFICACION POR SERVICIOS"},
        {6, "PR", "PRIMA DE RIESGO"},
        {7, "AT", "AUXILIO DE TRANSPORTE"},
        {8, "AA", "AUXILIO DE ALIMENTACION"},
        {9, "PC", "PRIMA DE COORDINACION"},
        {101, "VAC", "VACACIONES"},
        {102, "INC", "INCAPACIDAD POR ENFERMEDAD GENERAL"},
        {103, "LMA", "LICENCIA DE MATERNIDAD"},
        {104, "LNR", "LICENCIA NO REMUNERADA"},
        {105, "CSE", "COMISION DE SERVICIOS"},
        {106, "LLU", "LICENCIA POR LUTO"}};
    for (const auto& [code, abbr, name] : concepts)
        Insert("NM_CONCE", {{QStringLiteral("COD_EMPR"), company},
                            {QStringLiteral("COD_CONC"), code},
                            {QStringLiteral("ABR_CONC"), Txt(abbr)},
                            {QStringLiteral("NOM_CONC"), Txt(name)}});
    // Prototype 1 leaves unpaid leave out of the absence checks.
    Insert("NM_PROTO", {{QStringLiteral("COD_EMPR"), company},
                        {QStringLiteral("COD_PROT"), 1},
                        {QStringLiteral("COD_CONC"), 104}});

    // The codes come back in the employees, the plans and the assignment rows: a covering employee
    // is written with 5 and the covered plan position with 6, and the vacancies of the plan carry
    // 6 or 7.
    const QList<std::tuple<const char*, const char*, const char*>> states{
        {"1", "CARRERA ADMINISTRATIVA", "C"},
        {"2", "LIBRE NOMBRAMIENTO Y REMOCION", "L"},
        {"3", "PROVISIONALIDAD", "P"},
        {"4", "PERIODO DE PRUEBA", "U"},
        {"5", "ENCARGO", "T"},
        {"6", "VACANTE TEMPORAL", "T"},
        {"7", "VACANTE DEFINITIVA", "V"},
        {"8", "SIN CAMBIO DE ESTADO", "N"}};
    for (const auto& [code, name, kind] : states)
        Insert("NM_ESCAR", {{QStringLiteral("COD_EMPR"), company},
                            {QStringLiteral("COD_ESCA"), Txt(code)},
                            {QStringLiteral("NOM_ESCA"), Txt(name)},
                            {QStringLiteral("IND_ESCA"), Txt(kind)}});
    // These three codes also stand in the list of states above and have to stay the same in both.
    const QList<std::tuple<const char*, const char*, const char*>> movementStates{
        {"5", "S", "ENCARGO"}, {"6", "N", "VACANTE TEMPORAL"}, {"7", "G", "VACANTE DEFINITIVA"}};
    for (const auto& [code, kind, name] : movementStates)
        Insert("AC_PAESC", {{QStringLiteral("COD_EMPR"), company},
                            {QStringLiteral("COD_ESCA"), Txt(code)},
                            {QStringLiteral("TIP_MOVI"), Txt(kind)},
                            {QStringLiteral("NOM_PAES"), Txt(name)}});
    // The data refer to these by code: 01 and 02 start an assignment, 10 and 36 end one, and 20
    // closes an employment contract. The codes are texts, so a leading zero belongs to them.
    const QList<std::pair<const char*, const char*>> reasons{
        {"01", "ENCARGO POR VACANCIA TEMPORAL"}, {"02", "ENCARGO POR VACANCIA DEFINITIVA"},
        {"10", "TERMINACION DE ENCARGO"},        {"11", "RENUNCIA AL ENCARGO"},
        {"20", "RETIRO DEL SERVICIO"},           {"36", "REVOCATORIA DEL ENCARGO"}};
    for (const auto& [code, name] : reasons)
        Insert("NM_MDEJA", {{QStringLiteral("COD_EMPR"), company},
                            {QStringLiteral("COD_MDEJ"), Txt(code)},
                            {QStringLiteral("NOM_MDEJ"), Txt(name)}});
    // Period kinds and prototype groups: monthly (the payment period follows the assignment),
    // fortnightly, and the pensioners' payroll, whose periods are blocked.
    const QList<std::tuple<int, const char*, std::optional<int>>> kinds{
        {1, "NOMINA MENSUAL", std::nullopt}, {2, "NOMINA QUINCENAL", 15}, {3, "NOMINA DE PENSIONADOS", 30}};
    for (const auto& [code, name, take] : kinds) {
        // An empty optional becomes a null DIA_TOMA, which is not the same as day 0. Writing
        // Variant on both sides of the choice gives the two branches one type.
        Insert("NM_PARES", {{QStringLiteral("COD_EMPR"), company},
                            {QStringLiteral("COD_PARE"), code},
                            {QStringLiteral("NOM_PARE"), Txt(name)},
                            {QStringLiteral("DIA_TOMA"), take ? Variant(*take) : Variant::Null()}});
        // Group and period kind share their number, so an employee's group also picks the periods
        // that apply: group 2 leads to the fortnightly ones and group 3 to the blocked ones.
        Insert("NM_GPROT", {{QStringLiteral("COD_EMPR"), company},
                            {QStringLiteral("COD_GPRO"), code},
                            {QStringLiteral("NOM_GPRO"), Txt(name)},
                            {QStringLiteral("COD_PARE"), code}});
    }
    // The CAT_SALA values in CompanyRows are codes from this list, written there as text.
    const QList<std::tuple<int, const char*, double>> categories{{1, "CATEGORIA I", 2100000},
                                                                 {2, "CATEGORIA II", 2650000},
                                                                 {3, "CATEGORIA III", 3150000},
                                                                 {4, "CATEGORIA IV", 3700000},
                                                                 {5, "CATEGORIA V", 4300000}};
    for (const auto& [code, name, value] : categories)
        Insert("NM_DCADO", {{QStringLiteral("COD_EMPR"), company},
                            {QStringLiteral("COD_CADO"), code},
                            {QStringLiteral("NOM_CADO"), Txt(name)},
                            {QStringLiteral("VAL_CADO"), Money(value)}});
    // The same three concepts that Parameters names in COD_CON1 to COD_CON3, so the two are to be
    // changed together.
    Insert("NM_PARCO", {{QStringLiteral("COD_EMPR"), company},
                        {QStringLiteral("COD_CON1"), 2},
                        {QStringLiteral("COD_CON2"), 3},
                        {QStringLiteral("COD_CON3"), 4}});
    Periods(company);
}

// Monthly periods of 2024 to 2028 for the monthly and the pensioners' payroll, fortnightly ones
// for the fortnightly payroll; periods before the demo year are closed, the pensioners' always.
void TNmDemo::Periods(int company) {
    // Writes four rows for each month, two monthly and two fortnightly, which makes 240 over the
    // five years. The range reaches beyond the demo year on both sides because the data do: some
    // assignments lie in 2025, and one of the second company ends in January 2027.
    for (int year = 2024; year <= 2028; ++year)
        for (int month = 1; month <= 12; ++month) {
            const QDate first(year, month, 1);
            // Going to the next month and one day back gives the right length without a table:
            // February 2024 ends on the 29th, February 2026 on the 28th.
            const QDate last = first.addMonths(1).addDays(-1);
            const QString closed = year < 2026 ? QStringLiteral("S") : QStringLiteral("N");
            // Month periods are numbered like 202602. Kind 3 has BLO_NOVE set in each year while
            // PER_CIER follows the year, so its periods from 2026 on are blocked without being
            // closed.
            for (int kind : {1, 3})
                Insert("NM_PERIO", {{QStringLiteral("COD_EMPR"), company},
                                    {QStringLiteral("COD_PARE"), kind},
                                    {QStringLiteral("NUM_PERI"), year * 100 + month},
                                    {QStringLiteral("FEC_DESD"), TDateTime::FromQDate(first)},
                                    {QStringLiteral("FEC_HAST"), TDateTime::FromQDate(last)},
                                    {QStringLiteral("BLO_NOVE"), kind == 3 ? QStringLiteral("S") : closed},
                                    {QStringLiteral("PER_CIER"), closed}});
            // A fortnight adds one digit to the month number: 2026021 runs from 1 to 15 February
            // and 2026022 from the 16th to the 28th. The second half takes its end from last,
            // since that day changes with the month.
            for (int half = 0; half < 2; ++half)
                Insert("NM_PERIO", {{QStringLiteral("COD_EMPR"), company},
                                    {QStringLiteral("COD_PARE"), 2},
                                    {QStringLiteral("NUM_PERI"), (year * 100 + month) * 10 + half + 1},
                                    {QStringLiteral("FEC_DESD"), Day(year, month, half ? 16 : 1)},
                                    {QStringLiteral("FEC_HAST"),
                                     half ? Variant(TDateTime::FromQDate(last)) : Day(year, month, 15)},
                                    {QStringLiteral("BLO_NOVE"), closed},
                                    {QStringLiteral("PER_CIER"), closed}});
        }
}

// Builds the data as plain values and touches no database. The lists hang together by position:
// index 3 in employees is the person with plan record 4, the person of the first absence and the
// one replaced in the first assignment. An edit to one list therefore has to be followed through
// the others.
TCompanyData FirstCompany() {
    TCompanyData d;
    d.companyName = "demo1";
    // A default QDate is null and fails isValid, which is how the rows say that there is no such
    // date: no probation, contract not ended, no transitory period.
    const QDate none;
    // clang-format off
    d.positions = {
        {"DG0001", "DIRECTOR GENERAL", 14800000, 2200000, 1480000, 0, "01"},
        {"SD0001", "SUBDIRECTOR ADMINISTRATIVO Y FINANCIERO", 11200000, 1500000, 1120000, 0, "02"},
        {"SD0002", "SUBDIRECTOR TECNICO", 11200000, 1500000, 1120000, 0, "02"},
        {"JO0001", "JEFE DE OFICINA DE TALENTO HUMANO", 8900000, 800000, 890000, 0, "10"},
        {"PE2028", "PROFESIONAL ESPECIALIZADO", 6400000, 0, 640000, 120000, "20"},
        {"PU2044", "PROFESIONAL UNIVERSITARIO", 4700000, 0, 0, 90000, "21"},
        {"TA3124", "TECNICO ADMINISTRATIVO", 3100000, 0, 0, 60000, "30"},
        {"AA4044", "AUXILIAR ADMINISTRATIVO", 2200000, 0, 0, 40000, "40"},
        {"SE4210", "SECRETARIO EJECUTIVO", 2600000, 0, 0, 45000, "41"},
        {"CO4103", "CONDUCTOR MECANICO", 2100000, 0, 0, 35000, "50"}};
    // code, names, surnames, contract, entry, position, state, cost centre, plan, prototype group,
    // related position, end of probation, end of contract, placement
    d.employees = {
        {79456123, "CARLOS ANDRES", "RESTREPO GOMEZ", "2015-0012", {2015, 3, 2}, "DG0001", "2", 100, 1, 1, nullptr, none, none, 0},
        {52345678, "MARIA FERNANDA", "LOPEZ CASTAÑO", "2017-0034", {2017, 8, 1}, "SD0001", "2", 100, 2, 1, nullptr, none, none, 1},
        {80123987, "JORGE ENRIQUE", "MARTINEZ ROJAS", "2016-0021", {2016, 2, 15}, "SD0002", "2", 200, 3, 1, nullptr, none, none, 2},
        {43765432, "LUZ MARINA", "OCAMPO VELEZ", "2012-0008", {2012, 5, 14}, "JO0001", "1", 100, 4, 1, nullptr, none, none, 3},
        {1020345678, "ANDRES FELIPE", "CARDENAS MUÑOZ", "2019-0045", {2019, 1, 21}, "PE2028", "1", 100, 5, 1, "CR-PE-TH", none, none, 4},
        {1032456789, "PAULA ANDREA", "GIRALDO RIOS", "2020-0011", {2020, 3, 2}, "PE2028", "1", 200, 6, 1, "CR-PE-TH", none, none, 5},
        {1019876543, "DIEGO ALEJANDRO", "SUAREZ PINTO", "2021-0027", {2021, 6, 1}, "PU2044", "1", 100, 7, 1, "CR-PU-NOM", none, none, 6},
        {52987654, "CLAUDIA PATRICIA", "HERRERA DUQUE", "2025-0102", {2025, 11, 4}, "PU2044", "4", 200, 8, 1, nullptr, {2026, 5, 3}, none, 7},
        {79888111, "LUIS FERNANDO", "QUINTERO SALAZAR", "2014-0019", {2014, 9, 8}, "TA3124", "1", 300, 9, 1, "CR-TA-ARC", none, none, 8},
        {1015222333, "NATALIA", "BERMUDEZ ARANGO", "2018-0050", {2018, 4, 16}, "TA3124", "3", 300, 10, 1, nullptr, none, none, 9},
        {1022333444, "SEBASTIAN", "MORALES FRANCO", "2022-0013", {2022, 2, 1}, "AA4044", "1", 100, 11, 1, nullptr, none, none, 10},
        // on the pensioners' payroll, whose periods are blocked: her assignments cannot be changed
        {39555666, "GLORIA INES", "PATIÑO ZULUAGA", "2010-0003", {2010, 1, 18}, "SE4210", "1", 100, 12, 3, nullptr, none, none, 11},
        {1030111222, "JULIAN DAVID", "RAMIREZ TORO", "2024-0071", {2024, 7, 1}, "AA4044", "3", 200, 13, 1, nullptr, none, none, 12},
        {80555777, "HECTOR MAURICIO", "VARGAS LEON", "2013-0015", {2013, 10, 1}, "CO4103", "1", 300, 14, 1, nullptr, none, none, 13},
        {1018444555, "VALENTINA", "OSPINA CRUZ", "2021-0033", {2021, 8, 2}, "PU2044", "1", 100, 0, 1, nullptr, none, {2025, 12, 31}, 6},
        {1026777888, "CAMILO ERNESTO", "PEREZ NAVARRO", "2023-0009", {2023, 2, 6}, "TA3124", "5", 300, 19, 2, nullptr, none, none, 14}};
    // record, position, position type, holder (-1: vacant), state, cost centre, placement, end of the
    // transitory period
    d.plans = {{1, "DG0001", "LN", 0, "2", 100, 0, none},     {2, "SD0001", "LN", 1, "2", 100, 1, none},
               {3, "SD0002", "LN", 2, "2", 200, 2, none},     {4, "JO0001", "CA", 3, "1", 100, 3, none},
               {5, "PE2028", "CA", 4, "1", 100, 4, none},     {6, "PE2028", "CA", 5, "1", 200, 5, none},
               {7, "PU2044", "CA", 6, "1", 100, 6, none},     {8, "PU2044", "CA", 7, "4", 200, 7, none},
               {9, "TA3124", "CA", 8, "1", 300, 8, none},     {10, "TA3124", "PR", 9, "3", 300, 9, none},
               {11, "AA4044", "CA", 10, "1", 100, 10, none},  {12, "SE4210", "CA", 11, "1", 100, 11, none},
               {13, "AA4044", "PR", 12, "3", 200, 12, none},  {14, "CO4103", "CA", 13, "1", 300, 13, none},
               {15, "PU2044", "CA", -1, "7", 100, 6, none},   {16, "TA3124", "CA", -1, "6", 300, 8, none},
               {17, "AA4044", "CA", -1, "7", 200, 12, none},  {18, "PE2028", "CA", -1, "7", 200, 5, none},
               {19, "TA3124", "CA", 15, "5", 300, 14, {2026, 10, 31}}};
    // First the employee index, then the concept code and both days, which are included. Several
    // absences are the reason for an assignment below and share its dates: employee 3 is away from
    // 2 February to 29 May, just the period of the first two assignments. The short absences of
    // employees 10 and 4 have no assignment with their dates. Concept 104 is the one that
    // prototype 1 leaves out.
    d.absences = {{3, 103, {2026, 2, 2}, {2026, 5, 29}},   {1, 101, {2026, 3, 2}, {2026, 3, 27}},
                  {9, 102, {2026, 1, 5}, {2026, 1, 30}},   {9, 102, {2026, 2, 16}, {2026, 2, 16}},
                  {0, 101, {2026, 6, 15}, {2026, 6, 26}},  {2, 104, {2025, 11, 3}, {2025, 12, 19}},
                  {11, 101, {2025, 9, 1}, {2025, 9, 30}},  {11, 101, {2026, 7, 1}, {2026, 7, 15}},
                  {10, 102, {2026, 2, 10}, {2026, 2, 11}}, {4, 106, {2026, 3, 16}, {2026, 3, 17}},
                  {6, 104, {2026, 8, 3}, {2026, 8, 14}}};
    // clang-format on
    // Types D, F, T, C, P, O, S, A and L; active, inactive, revoked and finished ones; a chain of two
    // links (the head of human resources on maternity leave, covered by a specialist who is in turn
    // covered by a professional); vacancies of the plan.
    TAssignment a;
    // Number 1: employee 4 covers employee 3. The braces give type, employee, replaced, vacancy
    // plan, both dates, update, state, started and finished. Being active, started, unfinished and
    // of update C, it also gets a salary history row with the 8,900,000 of the covered position in
    // place of the employee's own 6,400,000.
    a = {'D', 4, 3, 0, {2026, 2, 2}, {2026, 5, 29}, 'C', 'A', true, false};
    a.chain = 1;
    a.occupied = true;
    a.destinationNode = 3;
    a.startMovement = "01";
    d.assignments.append(a);
    // Number 2, the second link of chain 1: employee 6 fills in for employee 4, who is busy with
    // number 1. previous holds that number, not a list index. The new brace list has put occupied
    // and destinationNode back to their defaults.
    a = {'D', 6, 4, 0, {2026, 2, 2}, {2026, 5, 29}, 'C', 'A', true, false};
    a.chain = 1;
    a.previous = 1;
    a.startMovement = "01";
    d.assignments.append(a);
    // Update N brings a novelty instead of a contract change. The salaries are 11,200,000 and
    // 6,400,000, so it is worth 4,800,000 for 26 days, counting both 2 and 27 March. It has not
    // started, and it has no movement code.
    a = {'T', 5, 1, 0, {2026, 3, 2}, {2026, 3, 27}, 'N', 'A', false, false};
    a.percentage = 100;
    d.assignments.append(a);
    // A replaced index of -1 makes the next value the plan record to cover, here the temporary
    // vacancy 16. With a real index that value is 0 and is not read.
    a = {'F', 8, -1, 16, {2026, 1, 13}, {2026, 6, 30}, 'C', 'A', true, false};
    a.destinationNode = 8;
    d.assignments.append(a);
    // Covers plan record 15, a definitive vacancy, hence start movement 02 where the covers of a
    // person above have 01.
    a = {'C', 10, -1, 15, {2026, 4, 1}, {2026, 9, 30}, 'C', 'A', true, false};
    a.percentage = 100;
    a.startMovement = "02";
    d.assignments.append(a);
    // Employee 11, whose payroll group has blocked periods, is the one who covers here. The end
    // movement makes CompanyRows add the closing columns, with resolution RES-0506 for this sixth
    // assignment.
    a = {'P', 11, 9, 0, {2026, 1, 5}, {2026, 1, 30}, 'N', 'I', true, true};
    a.percentage = 50;
    a.endMovement = "10";
    d.assignments.append(a);
    // This time employee 11 is the one replaced, for the days of the July absence.
    a = {'O', 12, 11, 0, {2026, 7, 1}, {2026, 7, 15}, 'C', 'A', false, false};
    a.percentage = 100;
    d.assignments.append(a);
    // Type S does not take over the position: the state columns keep the present codes of the
    // employee and of the plan position instead of 5 and 6.
    a = {'S', 2, 0, 0, {2026, 6, 15}, {2026, 6, 26}, 'N', 'I', true, true};
    a.percentage = 100;
    d.assignments.append(a);
    // Starts on 4 May, the day after this employee's probation ends, and covers vacancy 18. Its
    // approval is PE instead of the default AP.
    a = {'A', 7, -1, 18, {2026, 5, 4}, {2026, 8, 31}, 'N', 'A', false, false};
    a.approval = "PE";
    d.assignments.append(a);
    // Two assignments of one person on one day, told apart by their hours: 8 to 12 here and 14 to
    // 18 in the next. Both fall on the one-day absence of employee 9.
    a = {'L', 15, 9, 0, {2026, 2, 16}, {2026, 2, 16}, 'N', 'I', true, true};
    a.hourFrom = 8;
    a.hourTo = 12;
    d.assignments.append(a);
    a = {'L', 15, 9, 0, {2026, 2, 16}, {2026, 2, 16}, 'N', 'I', true, true};
    a.hourFrom = 14;
    a.hourTo = 18;
    d.assignments.append(a);
    // State R and the finished mark both keep this one out of the salary history although its
    // update is C. revokedBy is the code of employee 0, and end movement 36 is the revocation
    // reason from Common.
    a = {'D', 5, 2, 0, {2025, 11, 3}, {2025, 12, 19}, 'C', 'R', true, true};
    a.revokedBy = 79456123;
    a.revocation = "REVOCADO POR NECESIDADES DEL SERVICIO";
    a.approval = "RE";
    a.endMovement = "36";
    d.assignments.append(a);
    // Covers a lower-paid position, 2,600,000 against the employee's own 3,100,000, so VAL_ENCA is
    // held at 0 instead of going negative.
    a = {'T', 8, 11, 0, {2025, 9, 1}, {2025, 9, 30}, 'C', 'I', true, true};
    a.percentage = 100;
    a.endMovement = "10";
    d.assignments.append(a);
    // Covers the leave of employee 6 under concept 104. It is inactive and finished, so no salary
    // history row follows from it.
    a = {'D', 9, 6, 0, {2026, 8, 3}, {2026, 8, 14}, 'C', 'I', true, true};
    d.assignments.append(a);
    return d;
}

// The smaller counterpart, built in the same way, with indexes and plan records of its own that
// start again at 0 and 1. Run pairs it with the other set of parameters, so rows of the same kinds
// meet different settings.
TCompanyData SecondCompany() {
    TCompanyData d;
    d.companyName = "demo2";
    const QDate none;
    // clang-format off
    d.positions = {{"GG0001", "GERENTE GENERAL", 12500000, 1800000, 0, 0, "01"},
                   {"CO2001", "COORDINADOR DE SERVICIOS", 6900000, 0, 500000, 80000, "20"},
                   {"AN3001", "ANALISTA DE SOPORTE", 4200000, 0, 0, 60000, "30"},
                   {"AS4001", "ASISTENTE ADMINISTRATIVO", 2400000, 0, 0, 40000, "40"}};
    // The same column order as in the first company. Index 3 is in group 2, the fortnightly
    // payroll. Index 5 has an end date and plan 0; CompanyRows later attaches its history to plan
    // record 6, a vacancy of the same position.
    d.employees = {
        {71222333, "RICARDO", "GUTIERREZ MEJIA", "C2-0001", {2018, 1, 15}, "GG0001", "2", 100, 1, 1, nullptr, none, none, 0},
        {43111222, "ADRIANA", "SALAZAR BOTERO", "C2-0004", {2019, 5, 2}, "CO2001", "1", 200, 2, 1, nullptr, none, none, 1},
        {1037555444, "MATEO", "CORREA LONDOÑO", "C2-0011", {2021, 9, 13}, "AN3001", "1", 200, 3, 1, nullptr, none, none, 2},
        {1036222111, "LAURA CRISTINA", "ZAPATA HENAO", "C2-0015", {2022, 11, 1}, "AN3001", "3", 300, 4, 2, nullptr, none, none, 3},
        {98765432, "FELIPE", "ARANGO POSADA", "C2-0020", {2023, 3, 6}, "AS4001", "1", 100, 5, 1, nullptr, none, none, 4},
        {1152444333, "ISABELA", "RESTREPO MONTOYA", "C2-0009", {2020, 2, 3}, "AN3001", "1", 300, 0, 1, nullptr, none, {2025, 6, 30}, 3}};
    // Records 6 and 7 are the vacancies; 7 is the temporary one, which the second assignment
    // covers.
    d.plans = {{1, "GG0001", "LN", 0, "2", 100, 0, none}, {2, "CO2001", "CA", 1, "1", 200, 1, none},
               {3, "AN3001", "CA", 2, "1", 200, 2, none}, {4, "AN3001", "PR", 3, "3", 300, 3, none},
               {5, "AS4001", "CA", 4, "1", 100, 4, none}, {6, "AN3001", "CA", -1, "7", 300, 3, none},
               {7, "AS4001", "CA", -1, "6", 100, 4, none}};
    d.absences = {{1, 101, {2026, 4, 6}, {2026, 4, 24}}, {3, 102, {2026, 2, 9}, {2026, 2, 20}}};
    // clang-format on
    TAssignment a;
    // Covers the April absence of employee 1, day for day.
    a = {'D', 2, 1, 0, {2026, 4, 6}, {2026, 4, 24}, 'C', 'I', true, true};
    d.assignments.append(a);
    // The vacancy is for the employee's own position, so both salaries are 2,400,000 and the
    // novelty is written with the value 0.
    a = {'T', 4, -1, 7, {2026, 9, 1}, {2026, 12, 31}, 'N', 'A', true, false};
    a.percentage = 100;
    d.assignments.append(a);
    // Runs across the end of the year into 2027, a year for which Periods writes rows too. Being
    // active, started and of update C, it leads to a salary history row.
    a = {'F', 3, 0, 0, {2026, 11, 2}, {2027, 1, 29}, 'C', 'A', true, false};
    d.assignments.append(a);
    return d;
}

// Assignment parameters: the first company uses the staffing plan, occupancy marks, the career
// check, time control and the destination unit; the second one appointments, no plan check and
// the placement from the plan.
TRow Parameters(int company, bool first) {
    auto f = [](bool v) { return v ? QStringLiteral("S") : QStringLiteral("N"); };
    // f(first) marks what the first company alone has switched on, f(!first) what the second alone
    // has, and f(true) or f(false) a setting common to both. The concept codes 1 to 4 are those of
    // Common. Prototype 1, which leaves out concept 104, and the three days go to the first
    // company; the second has null there, not 0.
    return {{QStringLiteral("COD_EMPR"), company},
            {QStringLiteral("COD_SUEL"), 1},
            {QStringLiteral("COD_CON1"), 2},
            {QStringLiteral("COD_CON2"), 3},
            {QStringLiteral("COD_CON3"), 4},
            {QStringLiteral("COD_RSUE"), 1},
            {QStringLiteral("COD_RCO1"), 2},
            {QStringLiteral("COD_RCO2"), 3},
            {QStringLiteral("COD_RCO3"), 4},
            {QStringLiteral("VAL_NIVS"), f(first)},
            {QStringLiteral("VAL_NIV1"), f(first)},
            {QStringLiteral("VAL_NIV2"), f(false)},
            {QStringLiteral("VAL_NIV3"), f(false)},
            {QStringLiteral("VAL_PLAN"), f(first)},
            {QStringLiteral("VAL_OCUP"), f(first)},
            {QStringLiteral("USA_NOMB"), f(!first)},
            {QStringLiteral("ACT_RECO"), f(first)},
            {QStringLiteral("ACT_CARF"), f(false)},
            {QStringLiteral("MAN_PLAN"), f(first)},
            {QStringLiteral("EMP_UNIC"), f(first)},
            {QStringLiteral("TER_ENAU"), f(first)},
            {QStringLiteral("TOM_UBER"), f(first)},
            {QStringLiteral("COD_PROT"), first ? Variant(1) : Variant::Null()},
            {QStringLiteral("NUM_DIAS"), first ? Variant(3.0) : Variant::Null()},
            {QStringLiteral("UTI_AUSE"), f(!first)},
            {QStringLiteral("VAL_TIPC"), f(first)},
            {QStringLiteral("TIP_CARG"), QStringLiteral("CA")},
            {QStringLiteral("COD_CARR"), QStringLiteral("CA")},
            {QStringLiteral("CHK_CARR"), f(first)},
            {QStringLiteral("INA_CARE"), f(false)},
            {QStringLiteral("VAL_TIEM"), f(first)},
            {QStringLiteral("SIN_NING"), f(true)},
            {QStringLiteral("SIN_CONV"), f(false)},
            {QStringLiteral("SIN_SIND"), f(false)},
            {QStringLiteral("SIN_COLE"), f(false)},
            {QStringLiteral("SUE_CONT"), f(!first)},
            {QStringLiteral("ACT_SUCF"), f(true)},
            {QStringLiteral("PER_ENEM"), f(!first)},
            {QStringLiteral("POR_ENCA"), first ? 100.0 : 0.0},
            {QStringLiteral("VAL_ULPA"), f(!first)},
            {QStringLiteral("CAM_DEPE"), f(first)},
            {QStringLiteral("ACT_DEPL"), f(!first)},
            {QStringLiteral("VAL_PVAC"), f(first)}};
}

// Writes the rows that belong to one company and reads nothing back: the running record numbers
// come from counters local to the call, whose first value is 1. FTree, FNodes and FPlacementNodes
// must already describe the same company, since Place is used throughout. The position map and the
// chain list keep pointers into d, so d must stay alive and unchanged while this runs.
void TNmDemo::CompanyRows(int company, const TCompanyData& d, bool first) {
    // value() gives a null pointer for an unknown code, and the rows below use the pointer without
    // a test, so each position code in employees and plans has to exist in d.positions.
    QHash<QString, const TPosition*> positions;
    for (const TPosition& p : d.positions) {
        positions.insert(QString::fromLatin1(p.code), &p);
        Insert("BI_CARGO", {{QStringLiteral("COD_EMPR"), company},
                            {QStringLiteral("COD_CARG"), Txt(p.code)},
                            {QStringLiteral("NOM_CARG"), Txt(p.name)},
                            {QStringLiteral("SUE_BASI"), Money(p.salary)},
                            {QStringLiteral("GAS_REPR"), Money(p.representation)},
                            {QStringLiteral("PRI_TECN"), Money(p.technical)},
                            {QStringLiteral("PRI_ANTI"), Money(p.seniority)},
                            {QStringLiteral("COD_NIVE"), Txt(p.levelClass)}});
    }
    // Other fixed concepts of the professional and technical positions.
    for (const TPosition& p : d.positions) {
        // The class is a text such as 20 or 30, and its first digit picks the group. Positions of
        // the other classes get no row in BI_ACARG.
        const QString cls = QString::fromLatin1(p.levelClass);
        if (!cls.startsWith(u'2') && !cls.startsWith(u'3'))
            continue;
        const bool prof = cls.startsWith(u'2');
        // SUE_BAS2 is five percent above the base salary: 6,400,000 gives 6,720,000. CON_FIA1 to
        // CON_FIA3 repeat the position's own amounts, while CON_FIA4 and CON_FIA6 lie a little
        // above their CON_FIJ counterparts where those are not 0.
        Insert("BI_ACARG", {{QStringLiteral("COD_EMPR"), company},
                            {QStringLiteral("COD_CARG"), Txt(p.code)},
                            {QStringLiteral("CON_FIJ4"), Money(prof ? 350000 : 180000)},
                            {QStringLiteral("CON_FIJ5"), Money(0)},
                            {QStringLiteral("CON_FIJ6"), Money(prof ? 0 : 140000)},
                            {QStringLiteral("SUE_BAS2"), Money(p.salary * 1.05)},
                            {QStringLiteral("CON_FIA1"), Money(p.representation)},
                            {QStringLiteral("CON_FIA2"), Money(p.technical)},
                            {QStringLiteral("CON_FIA3"), Money(p.seniority)},
                            {QStringLiteral("CON_FIA4"), Money(prof ? 380000 : 200000)},
                            {QStringLiteral("CON_FIA6"), Money(prof ? 0 : 150000)}});
    }
    // These are the codes that employees of the first company name in related; those of the second
    // company name none.
    if (first) {
        const QList<std::pair<const char*, const char*>> related{
            {"CR-PE-TH", "PROFESIONAL ESPECIALIZADO DE TALENTO HUMANO"},
            {"CR-PU-NOM", "PROFESIONAL UNIVERSITARIO DE NOMINA"},
            {"CR-TA-ARC", "TECNICO ADMINISTRATIVO DE ARCHIVO Y CORRESPONDENCIA"}};
        for (const auto& [code, name] : related)
            Insert("NM_CAREL", {{QStringLiteral("COD_EMPR"), company},
                                {QStringLiteral("COD_CARE"), Txt(code)},
                                {QStringLiteral("NOM_CARE"), Txt(name)}});
    }

    // Employees and contracts; an ended contract before the active one for a rehired employee.
    auto contractRow = [&](const TEmployee& e, const char* number, QDate entry, QDate ended,
                           const char* position, const char* state, int plan) {
        // Number, dates, position, state and plan are parameters because one employee can have two
        // contracts; cost centre, group and placement come from e and are the same in both. A null
        // end date makes the contract active.
        const TPosition* p = positions.value(QString::fromLatin1(position));
        const TPlace place = Place(e.node);
        const bool active = !ended.isValid();
        // Several values are derived. The appointment number joins year and month, so an entry in
        // March 2015 gives RES-1503, and the appointment lies ten days before the entry. The
        // previous amounts are the present ones divided by 1.06, which undoes the raise of 1
        // January 2026; the salary history below uses the same factor and has to stay in step.
        // Probation and related position are dropped for an ended contract, and group 2 gets 15 in
        // COD_TNOM instead of 30.
        TRow r{{QStringLiteral("COD_EMPR"), company},
               {QStringLiteral("COD_EMPL"), e.code},
               {QStringLiteral("NRO_CONT"), Txt(number)},
               {QStringLiteral("TIP_CONT"), QStringLiteral("IN")},
               {QStringLiteral("TIP_REMU"), QStringLiteral("M")},
               {QStringLiteral("TIP_SALA"), QStringLiteral("F")},
               {QStringLiteral("REG_SALA"), QStringLiteral("S")},
               {QStringLiteral("FEC_CONT"), TDateTime::FromQDate(entry)},
               {QStringLiteral("FEC_INGR"), TDateTime::FromQDate(entry)},
               {QStringLiteral("FEC_PPRU"), e.probationEnd.isValid() && active
                                                ? Variant(TDateTime::FromQDate(e.probationEnd))
                                                : Variant::Null()},
               {QStringLiteral("COD_CARG"), Txt(position)},
               {QStringLiteral("COD_ESCA"), Txt(state)},
               {QStringLiteral("COD_CENP"), e.costCentre},
               {QStringLiteral("COD_CCOS"), e.costCentre},
               {QStringLiteral("COD_AREA"), 1},
               {QStringLiteral("COD_TNOM"), e.group == 2 ? 15 : 30},
               {QStringLiteral("COD_GPRO"), e.group},
               {QStringLiteral("IND_ACTI"), active ? QStringLiteral("A") : QStringLiteral("I")},
               {QStringLiteral("FEC_NOMB"), TDateTime::FromQDate(entry.addDays(-10))},
               {QStringLiteral("RES_NOMB"),
                QStringLiteral("RES-%1").arg(entry.year() % 100 * 100 + entry.month())},
               {QStringLiteral("FEC_POSE"), TDateTime::FromQDate(entry)},
               {QStringLiteral("RES_POSE"), QStringLiteral("ACTA-%1").arg(entry.dayOfYear())},
               {QStringLiteral("SUE_BASI"), Money(p->salary)},
               {QStringLiteral("CON_FIJ1"), Money(p->representation)},
               {QStringLiteral("CON_FIJ2"), Money(p->technical)},
               {QStringLiteral("CON_FIJ3"), Money(p->seniority)},
               {QStringLiteral("FEC_SUEL"), Day(2026, 1, 1)},
               {QStringLiteral("SUE_ANTE"), Money(p->salary / 1.06)},
               {QStringLiteral("ANT_FIJ1"), Money(p->representation / 1.06)},
               {QStringLiteral("ANT_FIJ2"), Money(p->technical / 1.06)},
               {QStringLiteral("ANT_FIJ3"), Money(p->seniority / 1.06)},
               {QStringLiteral("RMT_PLAN"), plan},
               {QStringLiteral("GAS_PERS"), QStringLiteral("P")},
               {QStringLiteral("COD_CARE"), e.related && active ? Txt(e.related) : Variant::Null()},
               // The payroll of January 2026 is accumulated for every active contract.
               {QStringLiteral("OBS_ERVA"), active ? QStringLiteral("20260131 ULTIMO PAGO ACUMULADO")
                                                   : QStringLiteral("CONTRATO TERMINADO")}};
        // An ended contract gains three more columns; for an active one the insert does not name
        // them. Code 20 is the leaving reason set up in Common.
        if (!active) {
            r.append({QStringLiteral("COD_MDEJ"), QStringLiteral("20")});
            r.append({QStringLiteral("RES_DEJA"), QStringLiteral("RET-%1").arg(ended.year())});
            r.append({QStringLiteral("FEC_DEJA"), TDateTime::FromQDate(ended)});
        }
        r.append(PlaceCols(place, "COD_ARBO", "IDE_ARBO", "COD_NIV#", "RMT_NIVE"));
        Insert("NM_CONTR", r);
    };
    // Running record numbers for NM_HOCOF and NM_NOVED. The novelties are counted across the
    // assignment loop and the one row after it, so their counter cannot live inside a loop.
    int historyRecord = 0, noveltyRecord = 0;
    for (int i = 0; i < d.employees.size(); ++i) {
        const TEmployee& e = d.employees[i];
        // Takes the first given name and the first surname in lower case. Passing the parts in one
        // arg call replaces them together, so a percent sign in one of them would not be taken for
        // a marker.
        const QString mail =
            QStringLiteral("%1.%2@%3.example")
                .arg(Name(e.names).section(u' ', 0, 0).toLower(),
                     Name(e.surnames).section(u' ', 0, 0).toLower(), QLatin1String(d.companyName));
        // The internal code is the 1-based position in the list, padded to six digits, so index 0
        // gives 000001.
        Insert("BI_EMPLE",
               {{QStringLiteral("COD_EMPR"), company},
                {QStringLiteral("COD_EMPL"), e.code},
                {QStringLiteral("NOM_EMPL"), Txt(e.names)},
                {QStringLiteral("APE_EMPL"), Txt(e.surnames)},
                {QStringLiteral("TIP_DOCU"), QStringLiteral("CC")},
                {QStringLiteral("COD_INTE"), QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0'))},
                {QStringLiteral("BOX_MAIL"), mail},
                {QStringLiteral("TEL_TRAB"), QStringLiteral("60150%1").arg(2100 + i)}});
        // The old contract ends on 30 June 2024, and this employee's present one starts the next
        // day. It is written with plan 0, as it holds no position in the plan. Index 12 means this
        // person in the first company's list alone, hence the test of first.
        if (first && i == 12) // rehired: an ended contract of 2022 to 2024 first
            contractRow(e, "2022-0040", QDate(2022, 3, 1), QDate(2024, 6, 30), e.position, "3", 0);
        contractRow(e, e.contract, e.entry, e.ended, e.position, e.state, e.plan);
        const TPosition* p = positions.value(QString::fromLatin1(e.position));
        // Two points of the pay history: the entry, at the amounts before the raise, and 1 January
        // 2026, at the present ones. For a base of 6,400,000 the rows hold about 6,037,736 and
        // 6,400,000. An ended contract gets just the entry row. The rows name the present contract
        // number, so the rehired employee's old contract has no history.
        for (const QDate& when : {e.entry, QDate(2026, 1, 1)}) {
            if (e.ended.isValid() && when.year() >= 2026)
                continue;
            const double f = when.year() < 2026 ? 1 / 1.06 : 1.0;
            Insert("NM_HSUEL",
                   {{QStringLiteral("COD_EMPR"), company},
                    {QStringLiteral("COD_EMPL"), e.code},
                    {QStringLiteral("NRO_CONT"), Txt(e.contract)},
                    {QStringLiteral("FEC_NOVE"), TDateTime::FromQDate(when)},
                    {QStringLiteral("SUE_BASI"), Money(p->salary * f)},
                    {QStringLiteral("CON_FIJ1"), Money(p->representation * f)},
                    {QStringLiteral("CON_FIJ2"), Money(p->technical * f)},
                    {QStringLiteral("CON_FIJ3"), Money(p->seniority * f)},
                    {QStringLiteral("OBS_ERVA"),
                     when.year() < 2026 ? QStringLiteral("INGRESO") : QStringLiteral("INCREMENTO ANUAL")}});
        }
        // Bonus for services (fixed concept 4) of the professionals and technicians.
        const QString cls = QString::fromLatin1(p->levelClass);
        // Ended contracts and positions of other classes get neither the history nor the current
        // value of this bonus.
        if (!e.ended.isValid() && (cls.startsWith(u'2') || cls.startsWith(u'3'))) {
            // Amounts of a professional by starting date, oldest first, so that an employee's
            // record numbers rise with the dates. A technician gets half: 160,000 and then
            // 175,000.
            static const std::pair<QDate, double> kBonus[] = {{QDate(2025, 1, 1), 320000.0},
                                                              {QDate(2026, 1, 1), 350000.0}};
            for (const auto& [when, value] : kBonus)
                Insert("NM_HOCOF",
                       {{QStringLiteral("COD_EMPR"), company},
                        {QStringLiteral("RMT_HOCO"), ++historyRecord},
                        {QStringLiteral("COD_EMPL"), e.code},
                        {QStringLiteral("NRO_CONT"), Txt(e.contract)},
                        {QStringLiteral("NUM_CONC"), 4},
                        {QStringLiteral("FEC_NOVE"), TDateTime::FromQDate(when)},
                        {QStringLiteral("VAL_CONC"), Money(cls.startsWith(u'2') ? value : value / 2)},
                        {QStringLiteral("CAN_CONC"), 1.0},
                        {QStringLiteral("SUE_BASI"), Money(p->salary)},
                        {QStringLiteral("OBS_ERVA"), QStringLiteral("BONIFICACION POR SERVICIOS")}});
            // The current amount has to equal the latest history row: 350,000 for class 2 and
            // 175,000 for class 3.
            Insert("NM_OCOFI", {{QStringLiteral("COD_EMPR"), company},
                                {QStringLiteral("COD_EMPL"), e.code},
                                {QStringLiteral("NRO_CONT"), Txt(e.contract)},
                                {QStringLiteral("IND_ACTI"), QStringLiteral("A")},
                                {QStringLiteral("VAL_FIJ4"), Money(cls.startsWith(u'2') ? 350000 : 175000)},
                                {QStringLiteral("VAL_FIJ6"), Money(cls.startsWith(u'3') ? 140000 : 0)}});
        }
        // The lambda is called on the spot because the ten placement columns have to be appended
        // in the middle of the row. An ended contract gets no location.
        if (!e.ended.isValid())
            Insert("AC_UBILA", [&] {
                TRow r{{QStringLiteral("COD_EMPR"), company},
                       {QStringLiteral("COD_EMPL"), e.code},
                       {QStringLiteral("NRO_CONT"), Txt(e.contract)}};
                r.append(PlaceCols(Place(e.node), "COD_ARBO", "IDE_ARBO", "COD_NIV#", "RMT_NIVE"));
                r.append({{QStringLiteral("COD_PAIS"), 1},
                          {QStringLiteral("COD_DPTO"), 11},
                          {QStringLiteral("COD_MPIO"), 1},
                          {QStringLiteral("FEC_RESO"), TDateTime::FromQDate(e.entry)},
                          {QStringLiteral("NRO_RESO"), QStringLiteral("RES-%1").arg(e.entry.year())},
                          {QStringLiteral("OBS_ERVA"), QStringLiteral("UBICACION INICIAL")},
                          {QStringLiteral("FEC_POSE"), TDateTime::FromQDate(e.entry)},
                          {QStringLiteral("RMT_UBIL"), 1},
                          {QStringLiteral("COD_CCOS"), e.costCentre},
                          {QStringLiteral("COD_CENP"), e.costCentre},
                          {QStringLiteral("COD_ESTA"), QStringLiteral("A")}});
                return r;
            }());
    }
    // Salary categories of the employees who work by hours (time control) and of those they cover.
    static const std::pair<int, const char*> kCategories[] = {{15, "3"}, {9, "4"}, {11, "2"}};
    // The indexes belong to the first company's list; the second has six employees, so 9, 11 and
    // 15 would run past its end. Employee 15 is the one with the hourly assignments, and 9 is the
    // one covered in them.
    if (first)
        for (const auto& [idx, category] : kCategories)
            Insert("NM_DECON", {{QStringLiteral("COD_EMPR"), company},
                                {QStringLiteral("COD_EMPL"), d.employees[idx].code},
                                {QStringLiteral("NRO_CONT"), Txt(d.employees[idx].contract)},
                                {QStringLiteral("COD_VARI"), QStringLiteral("CAT_SALA")},
                                {QStringLiteral("VAL_VARI"), Txt(category)}});
    // Union agreements of the technical and assistant positions.
    for (const TEmployee& e : d.employees) {
        // The position is looked up before ended contracts are skipped, so the code of a former
        // employee must be a known one too.
        const QString cls = QString::fromLatin1(positions.value(QString::fromLatin1(e.position))->levelClass);
        if (e.ended.isValid() || !(cls.startsWith(u'3') || cls.startsWith(u'4')))
            continue;
        // Class 3 gets 3,350,000 and class 4 gets 2,400,000, whatever the base salary of the
        // position is.
        Insert("BP_SINDA", {{QStringLiteral("COD_EMPR"), company},
                            {QStringLiteral("COD_EMPL"), e.code},
                            {QStringLiteral("NRO_CONT"), Txt(e.contract)},
                            {QStringLiteral("COD_CARG"), Txt(e.position)},
                            {QStringLiteral("COD_SIND"), 1},
                            {QStringLiteral("SUE_BACO"), Money(cls.startsWith(u'3') ? 3350000 : 2400000)}});
    }

    // Staffing plan with its history.
    int planHistory = 0;
    // A vacancy is stored with employee code 0, not null; the end of the transitory period, by
    // contrast, is null where there is none.
    for (const TPlan& p : d.plans) {
        const double holder = p.holder >= 0 ? d.employees[p.holder].code : 0.0;
        TRow r{{QStringLiteral("COD_EMPR"), company},
               {QStringLiteral("RMT_PLAN"), p.record},
               {QStringLiteral("COD_EMPL"), holder},
               {QStringLiteral("COD_CARG"), Txt(p.position)},
               {QStringLiteral("TIP_CARG"), Txt(p.type)},
               {QStringLiteral("COD_CCOS"), p.costCentre},
               {QStringLiteral("COD_ESCA"), Txt(p.state)},
               {QStringLiteral("FEC_FINT"), p.transitoryEnd.isValid()
                                                ? Variant(TDateTime::FromQDate(p.transitoryEnd))
                                                : Variant::Null()}};
        r.append(PlaceCols(Place(p.node), "COD_ARBO", "IDE_ARBO", "COD_NIV#", "RMT_NIVE"));
        Insert("AC_PLANT", r);
        // Held positions get a history row that starts at the holder's entry and has no end date.
        // The values of a braced list are worked out from left to right, so NUM_ROLE reads the
        // number that RMT_PLAH has just taken.
        if (p.holder >= 0)
            Insert("AC_PLANH",
                   {{QStringLiteral("COD_EMPR"), company},
                    {QStringLiteral("RMT_PLAH"), ++planHistory},
                    {QStringLiteral("RMT_PLAN"), p.record},
                    {QStringLiteral("COD_EMPL"), holder},
                    {QStringLiteral("COD_RTEM"), holder},
                    {QStringLiteral("NUM_ROLE"), planHistory},
                    {QStringLiteral("FEC_DESD"), TDateTime::FromQDate(d.employees[p.holder].entry)}});
    }
    // The ended contracts' former positions.
    for (const TEmployee& e : d.employees)
        if (e.ended.isValid())
            for (const TPlan& p : d.plans)
                if (p.holder < 0 && QString::fromLatin1(p.position) == QString::fromLatin1(e.position)) {
                    // Gives an ended contract a closed history row on the first vacant plan
                    // position with the same code; break stops after that match. In the first
                    // company employee 14 lands on plan record 15, in the second employee 5 lands
                    // on record 6. The codes are compared as QString, since == on the two pointers
                    // would compare addresses. Without a matching vacancy no row is written.
                    Insert("AC_PLANH", {{QStringLiteral("COD_EMPR"), company},
                                        {QStringLiteral("RMT_PLAH"), ++planHistory},
                                        {QStringLiteral("RMT_PLAN"), p.record},
                                        {QStringLiteral("COD_EMPL"), e.code},
                                        {QStringLiteral("COD_RTEM"), e.code},
                                        {QStringLiteral("NUM_ROLE"), planHistory},
                                        {QStringLiteral("FEC_DESD"), TDateTime::FromQDate(e.entry)},
                                        {QStringLiteral("FEC_HAST"), TDateTime::FromQDate(e.ended)}});
                    break;
                }

    int absence = 0;
    for (const auto& a : d.absences) {
        const TEmployee& e = d.employees[a.employee];
        // Both days count, hence the + 1: 2 February to 29 May 2026 makes 117 days, and the
        // absence of 16 February alone makes 1 instead of 0.
        Insert("NM_AUSEN", {{QStringLiteral("COD_EMPR"), company},
                            {QStringLiteral("RMT_AUSE"), ++absence},
                            {QStringLiteral("COD_EMPL"), e.code},
                            {QStringLiteral("NRO_CONT"), Txt(e.contract)},
                            {QStringLiteral("COD_CONC"), a.conceptCode},
                            {QStringLiteral("FEC_DESD"), TDateTime::FromQDate(a.from)},
                            {QStringLiteral("FEC_HAST"), TDateTime::FromQDate(a.to)},
                            {QStringLiteral("CAN_AUSE"), double(a.from.daysTo(a.to) + 1)}});
    }

    // Parameters of the company.
    Insert("NM_PAREN", Parameters(company, first));
    Insert("NM_EPARC", {{QStringLiteral("COD_EMPR"), company},
                        {QStringLiteral("CTR_VSCA"), QStringLiteral("N")},
                        {QStringLiteral("CTR_CCAO"), QStringLiteral("N")},
                        {QStringLiteral("VAL_CAAX"), first ? QStringLiteral("N") : QStringLiteral("S")}});
    // Maps the further fixed concepts to the codes of Common: slot 4 to concept 5, and so on up to
    // slot 8 and concept 9. The second company uses two slots and has null, not 0, in the other
    // three.
    Insert("NM_POCOF", {{QStringLiteral("COD_EMPR"), company},
                        {QStringLiteral("CON_FIJ4"), 5},
                        {QStringLiteral("CON_FIJ5"), 6},
                        {QStringLiteral("CON_FIJ6"), first ? Variant(7) : Variant::Null()},
                        {QStringLiteral("CON_FIJ7"), first ? Variant(8) : Variant::Null()},
                        {QStringLiteral("CON_FIJ8"), first ? Variant(9) : Variant::Null()},
                        {QStringLiteral("VAL_NIV4"), first ? QStringLiteral("S") : QStringLiteral("N")},
                        {QStringLiteral("VAL_NIV5"), QStringLiteral("N")},
                        {QStringLiteral("VAL_NIV6"), QStringLiteral("N")},
                        {QStringLiteral("VAL_NIV7"), QStringLiteral("N")},
                        {QStringLiteral("VAL_NIV8"), QStringLiteral("N")}});
    // The value column is text, and the second company's 192,5 has a decimal comma, so whoever
    // reads it as a number has to allow for that.
    Insert("NM_VARIG",
           {{QStringLiteral("COD_EMPR"), company},
            {QStringLiteral("COD_VARI"), QStringLiteral("HOR_MESS")},
            {QStringLiteral("NOM_VARI"), QStringLiteral("HORAS LABORALES DEL MES")},
            {QStringLiteral("VAL_VARI"), first ? QStringLiteral("240") : QStringLiteral("192,5")}});
    // One row for each placement node, the root included. The index stays below the list size, so
    // the wrap in Place does not come into play and no node is taken twice.
    for (int node = 0; node < FPlacementNodes.size(); ++node) {
        const TPlace p = Place(node);
        Insert("NM_RARDP", {{QStringLiteral("COD_EMPR"), company},
                            {QStringLiteral("RMT_NIVE"), p.record},
                            {QStringLiteral("COD_PAIS"), 1},
                            {QStringLiteral("COD_DPTO"), first ? 11 : 5},
                            {QStringLiteral("COD_MPIO"), 1}});
    }

    // Chains: an active one with two links, a finished one of 2025 and an active one without
    // links yet that ends on the last day of the year.
    const TEmployee* absentHead = first ? &d.employees[3] : nullptr;
    if (first) {
        // These are the head rows of the chains: they name the person at the start of the chain
        // and leave out any covering employee. Link rows join the same table in the assignment
        // loop, under the same SEC_CADE. Chain 1 spans the dates of its two assignments; chains 2
        // and 3 get no links, as no assignment names them.
        const QList<std::tuple<double, const char*, QDate, QDate, const char*, const TEmployee*>> chains{
            {1, "CADENA JEFATURA DE TALENTO HUMANO 2026", {2026, 2, 2}, {2026, 5, 29}, "A", absentHead},
            {2, "CADENA SUBDIRECCION TECNICA 2025", {2025, 11, 3}, {2025, 12, 19}, "I", &d.employees[2]},
            {3, "CADENA SECRETARIA GENERAL 2026-II", {2026, 7, 1}, {2026, 12, 31}, "A", &d.employees[11]}};
        for (const auto& [seq, name, from, to, state, holder] : chains)
            Insert("NM_CENCA", {{QStringLiteral("COD_EMPR"), company},
                                {QStringLiteral("SEC_CADE"), seq},
                                {QStringLiteral("NOM_CADE"), Txt(name)},
                                {QStringLiteral("FEC_INIC"), TDateTime::FromQDate(from)},
                                {QStringLiteral("FEC_FINA"), TDateTime::FromQDate(to)},
                                {QStringLiteral("IND_ACTI"), Txt(state)},
                                {QStringLiteral("COD_EMOC"), holder->code},
                                {QStringLiteral("NRO_CTOC"), Txt(holder->contract)}});
    }
    // Appointments: a vacancy held by an active appointment, and an old one.
    if (first) {
        // Takes plan record 17, the vacancy that no assignment covers. COD_EMRE is 0 because
        // nobody is replaced.
        Insert("NM_NOMEN", {{QStringLiteral("COD_EMPR"), company},
                            {QStringLiteral("RMT_NOME"), 1},
                            {QStringLiteral("COD_EMPL"), d.employees[12].code},
                            {QStringLiteral("NRO_CONT"), Txt(d.employees[12].contract)},
                            {QStringLiteral("COD_EMRE"), 0.0},
                            {QStringLiteral("RMT_PLAR"), 17},
                            {QStringLiteral("FEC_NOMB"), Day(2026, 3, 2)},
                            {QStringLiteral("RES_NOMB"), QStringLiteral("RES-0300")},
                            {QStringLiteral("ACT_IVOS"), QStringLiteral("S")}});
        // An inactive appointment on plan record 15, which the plan lists as vacant and assignment
        // 5 covers. The replaced person is employee 14, whose ended contract has its history row
        // on the same record.
        Insert("NM_NOMEN", {{QStringLiteral("COD_EMPR"), company},
                            {QStringLiteral("RMT_NOME"), 2},
                            {QStringLiteral("COD_EMPL"), d.employees[6].code},
                            {QStringLiteral("NRO_CONT"), Txt(d.employees[6].contract)},
                            {QStringLiteral("COD_EMRE"), d.employees[14].code},
                            {QStringLiteral("RMT_PLAR"), 15},
                            {QStringLiteral("FEC_NOMB"), Day(2025, 2, 3)},
                            {QStringLiteral("RES_NOMB"), QStringLiteral("RES-0044")},
                            {QStringLiteral("ACT_IVOS"), QStringLiteral("N")}});
        // An active appointment not placed in the plan yet (no plan record, no replaced employee):
        // it must not hide any vacancy from the picker.
        Insert("NM_NOMEN", {{QStringLiteral("COD_EMPR"), company},
                            {QStringLiteral("RMT_NOME"), 3},
                            {QStringLiteral("COD_EMPL"), d.employees[10].code},
                            {QStringLiteral("NRO_CONT"), Txt(d.employees[10].contract)},
                            {QStringLiteral("FEC_NOMB"), Day(2026, 6, 1)},
                            {QStringLiteral("RES_NOMB"), QStringLiteral("RES-0611")},
                            {QStringLiteral("ACT_IVOS"), QStringLiteral("S")}});
    } else {
        // An active appointment that names both a replaced employee and the plan record that this
        // employee holds, which is 2.
        Insert("NM_NOMEN", {{QStringLiteral("COD_EMPR"), company},
                            {QStringLiteral("RMT_NOME"), 1},
                            {QStringLiteral("COD_EMPL"), d.employees[4].code},
                            {QStringLiteral("NRO_CONT"), Txt(d.employees[4].contract)},
                            {QStringLiteral("COD_EMRE"), d.employees[1].code},
                            {QStringLiteral("RMT_PLAR"), 2},
                            {QStringLiteral("FEC_NOMB"), Day(2026, 4, 1)},
                            {QStringLiteral("RES_NOMB"), QStringLiteral("RES-1201")},
                            {QStringLiteral("ACT_IVOS"), QStringLiteral("S")}});
    }

    // The assignments with their detail rows, chain links, movements and curriculum entries.
    auto planOf = [&](int record) -> const TPlan* {
        // Null for an unknown record. The replaced person's side copes with that, but a vacancy
        // must name an existing record, as its position, node and cost centre are read through the
        // pointer.
        for (const TPlan& p : d.plans)
            if (p.record == record)
                return &p;
        return nullptr;
    };
    const QString yes = QStringLiteral("S"), no = QStringLiteral("N");
    for (int n = 0; n < d.assignments.size(); ++n) {
        const TAssignment& a = d.assignments[n];
        // This 1-based number becomes RMT_ENCA, is what previous refers to, and is the base of the
        // document numbers: 1 gives RES-0201 and ACTA-0001.
        const int number = n + 1;
        const TEmployee& e = d.employees[a.employee];
        const TPosition* ep = positions.value(QString::fromLatin1(e.position));
        // Two cases run through the rest of the body. With a replaced person, r is set and rp is
        // the plan position of that person, or null if none is held. With a vacancy, r is null and
        // rp has to be set.
        const bool vacancy = a.replaced < 0;
        const TEmployee* r = vacancy ? nullptr : &d.employees[a.replaced];
        const TPlan* rp = vacancy ? planOf(a.vacancyPlan) : (r->plan ? planOf(r->plan) : nullptr);
        // From here on the amounts and the code of the covered position are read through rpos,
        // whether a person or a vacancy stands behind it.
        const TPosition* rpos = positions.value(QString::fromLatin1(vacancy ? rp->position : r->position));
        const TPlace ePlace = Place(e.node);
        const TPlace rPlace = Place(vacancy ? rp->node : r->node);
        const TDateTime start = TDateTime::FromQDate(a.start), end = TDateTime::FromQDate(a.end);
        // Types S, A and L leave the states alone. For the others COD_ECPN becomes 5 and COD_EPRN
        // becomes 6, beside the present states in COD_ECPA and COD_EPRA, and IND_PLAN is S.
        const bool covers = a.type != 'S' && a.type != 'A' && a.type != 'L';
        // Dates are counted back from the start: FEC_OFIC seven days, FEC_RESO five and ACT_HORA
        // three, so a start on 2 February 2026 gives 26, 28 and 30 January. FEC_NOMI is the last
        // day of the starting month, here 28 February. VAL_ENCA is the salary difference with a
        // floor of 0, which is 2,500,000 for the first assignment. A percentage, previous number
        // or chain of 0 is written as null.
        TRow row{
            {QStringLiteral("COD_EMPR"), company},
            {QStringLiteral("TIP_ENCA"), QString(QLatin1Char(a.type))},
            {QStringLiteral("POR_ENCA"), a.percentage > 0 ? Variant(a.percentage) : Variant::Null()},
            {QStringLiteral("COD_EMPL"), e.code},
            {QStringLiteral("NRO_CONT"), Txt(e.contract)},
            {QStringLiteral("COD_CARG"), Txt(e.position)},
            {QStringLiteral("SUE_BASI"), Money(ep->salary)},
            {QStringLiteral("CON_FIJ1"), Money(ep->representation)},
            {QStringLiteral("CON_FIJ2"), Money(ep->technical)},
            {QStringLiteral("CON_FIJ3"), Money(ep->seniority)},
            {QStringLiteral("RMT_PLAN"), e.plan},
            {QStringLiteral("COD_ESCA"), Txt(e.state)},
            {QStringLiteral("COD_EMRE"), vacancy ? 0.0 : r->code},
            {QStringLiteral("NRO_CONR"), vacancy ? QStringLiteral("0") : Name(r->contract)},
            {QStringLiteral("COD_CARR"), Txt(rpos->code)},
            {QStringLiteral("SUE_BASR"), Money(rpos->salary)},
            {QStringLiteral("CON_FI1R"), Money(rpos->representation)},
            {QStringLiteral("CON_FI2R"), Money(rpos->technical)},
            {QStringLiteral("CON_FI3R"), Money(rpos->seniority)},
            {QStringLiteral("RMT_PLAR"), rp ? rp->record : 0},
            {QStringLiteral("COD_ESCR"), covers ? Variant(QStringLiteral("5")) : Txt(e.state)},
            {QStringLiteral("FEC_INIC"), start},
            {QStringLiteral("FEC_FINA"), end},
            {QStringLiteral("TIP_ACTU"), QString(QLatin1Char(a.update))},
            {QStringLiteral("IND_ESTA"), QString(QLatin1Char(a.state))},
            {QStringLiteral("COD_RESO"), QStringLiteral("RES-%1").arg(200 + number, 4, 10, QLatin1Char('0'))},
            {QStringLiteral("FEC_RESO"), TDateTime::FromQDate(a.start.addDays(-5))},
            {QStringLiteral("ACT_USUA"), kUser},
            {QStringLiteral("ACT_HORA"),
             TDateTime::FromQDateTime(QDateTime(a.start.addDays(-3), QTime(9, 30)))},
            {QStringLiteral("ACT_ESTA"), QStringLiteral("A")},
            {QStringLiteral("FEC_IENC"), start},
            {QStringLiteral("FEC_FENC"), end},
            {QStringLiteral("IND_PLAN"), covers ? yes : no},
            {QStringLiteral("COD_ECPA"), Txt(e.state)},
            {QStringLiteral("COD_ECPN"), covers ? Variant(QStringLiteral("5")) : Txt(e.state)},
            {QStringLiteral("COD_ECRA"), vacancy ? Variant::Null() : Txt(r->state)},
            {QStringLiteral("COD_ECRN"), vacancy ? Variant::Null() : Txt(r->state)},
            {QStringLiteral("COD_EPRA"), rp ? Txt(rp->state) : Variant::Null()},
            {QStringLiteral("COD_EPRN"),
             rp ? (covers ? Variant(QStringLiteral("6")) : Txt(rp->state)) : Variant::Null()},
            {QStringLiteral("IND_INIC"), a.started ? yes : no},
            {QStringLiteral("IND_FINA"), a.finished ? yes : no},
            {QStringLiteral("FEC_POSE"), a.started ? Variant(start) : Variant::Null()},
            {QStringLiteral("RES_POSE"),
             a.started ? Variant(QStringLiteral("ACTA-%1").arg(number, 4, 10, QLatin1Char('0')))
                       : Variant::Null()},
            {QStringLiteral("CON_FIJ4"), Money(ep->levelClass[0] == '2' ? 350000 : 0)},
            {QStringLiteral("CON_FI4R"),
             Money(rpos->levelClass[0] == '2' || rpos->levelClass[0] == '1' ? 350000 : 0)},
            {QStringLiteral("FEC_INI4"), start},
            {QStringLiteral("FEC_FIN4"), end},
            {QStringLiteral("ENC_ATRA"), no},
            {QStringLiteral("ENC_UNIC"), no},
            {QStringLiteral("RMT_ENCA"), number},
            {QStringLiteral("RMT_ANTE"), a.previous ? Variant(a.previous) : Variant::Null()},
            {QStringLiteral("OCU_PADO"), a.occupied ? yes : no},
            {QStringLiteral("NUM_OFIC"), QStringLiteral("OF-%1-%2").arg(a.start.year()).arg(number)},
            {QStringLiteral("FEC_OFIC"), TDateTime::FromQDate(a.start.addDays(-7))},
            {QStringLiteral("TOM_UBER"), first ? yes : no},
            {QStringLiteral("NOV_EMRE"), a.update == 'N' ? yes : no},
            {QStringLiteral("SEC_CADE"), a.chain > 0 ? Variant(a.chain) : Variant::Null()},
            {QStringLiteral("FEC_NOMI"),
             TDateTime::FromQDate(QDate(a.start.year(), a.start.month(), 1).addMonths(1).addDays(-1))},
            {QStringLiteral("EST_APRO"), Txt(a.approval)},
            {QStringLiteral("POR_DIEN"), no},
            {QStringLiteral("GAS_PERS"), QStringLiteral("P")},
            {QStringLiteral("GAS_PERR"), QStringLiteral("P")},
            {QStringLiteral("CRG_REML"), e.related ? Txt(e.related) : Variant::Null()},
            {QStringLiteral("CRG_REMR"), r && r->related ? Txt(r->related) : Variant::Null()},
            {QStringLiteral("VAL_ENCA"), rpos->salary - ep->salary > 0 ? rpos->salary - ep->salary : 0.0},
            {QStringLiteral("COD_AUTE"), d.employees[0].code}};
        if (a.hourFrom >= 0) {
            row.append({QStringLiteral("HOR_INIC"), a.hourFrom});
            row.append({QStringLiteral("HOR_FINA"), a.hourTo});
        }
        if (a.revokedBy > 0) {
            row.append({QStringLiteral("COD_PARV"), a.revokedBy});
            row.append({QStringLiteral("OBS_REVO"), Txt(a.revocation)});
        }
        // Optional columns are appended when they apply; otherwise the insert does not name them.
        // The resolution number and date are those already used in COD_RESO and FEC_RESO.
        if (a.startMovement) {
            row.append({QStringLiteral("COD_MOVI"), Txt(a.startMovement)});
            row.append({QStringLiteral("RES_MOVI"),
                        QStringLiteral("RES-%1").arg(200 + number, 4, 10, QLatin1Char('0'))});
            row.append({QStringLiteral("FEC_RMOV"), TDateTime::FromQDate(a.start.addDays(-5))});
        }
        // Closing documents are numbered 500 plus the assignment number, clear of the 200 series
        // used at the start, and are dated on the last day.
        if (a.endMovement) {
            row.append({QStringLiteral("COD_MOVF"), Txt(a.endMovement)});
            row.append({QStringLiteral("RES_MOVF"),
                        QStringLiteral("RES-%1").arg(500 + number, 4, 10, QLatin1Char('0'))});
            row.append({QStringLiteral("FEC_RMOF"), end});
            row.append({QStringLiteral("RES_NOMF"),
                        QStringLiteral("RES-%1").arg(500 + number, 4, 10, QLatin1Char('0'))});
            row.append({QStringLiteral("FEC_NOMF"), end});
        }
        // Without a destination just the tree identifier is written; tree code, levels and node
        // record stay out of the row.
        if (a.destinationNode >= 0)
            row.append(PlaceCols(Place(a.destinationNode), "COD_ARBG", "IDE_ARBG", "COD_NI#G", "RMT_NIVG"));
        else
            row.append({QStringLiteral("IDE_ARBG"), kTreeId});
        row.append(PlaceCols(ePlace, "COD_ARBO", "IDE_ARBO", "COD_NIV#", "RMT_NIVE"));
        row.append(PlaceCols(rPlace, "COD_ARBR", "IDE_ARBR", "COD_NI#R", "RMT_NIVR"));
        // The row already has ACT_USUA, ACT_HORA and ACT_ESTA, so Insert would add them a second
        // time.
        InsertPlain("NM_ENCAR", row);

        // The cost centre of the covered side comes from the plan position for a vacancy and from
        // the person otherwise, the same choice as for rPlace.
        TRow detail{{QStringLiteral("COD_EMPR"), company},
                    {QStringLiteral("COD_EMPL"), e.code},
                    {QStringLiteral("NRO_CONT"), Txt(e.contract)},
                    {QStringLiteral("FEC_IENC"), start},
                    {QStringLiteral("COD_CCOS"), e.costCentre},
                    {QStringLiteral("COD_CCOR"), vacancy ? rp->costCentre : r->costCentre}};
        detail.append(PlaceCols(ePlace, "COD_ARBO", "IDE_ARBO", "COD_NIV#", "RMT_NIVE"));
        detail.append(PlaceCols(rPlace, "COD_ARBR", "IDE_ARBR", "COD_NI#R", "RMT_NIVR"));
        Insert("NM_DEENC", detail);

        // Adds the link row to the chain whose head was written before the loop. A chained
        // assignment must replace a person, because r is read here without a test. The chain name
        // is fixed to that of chain 1, the one chain that the assignments use; a link in another
        // chain would need its own name.
        if (a.chain > 0)
            Insert("NM_CENCA",
                   {{QStringLiteral("COD_EMPR"), company},
                    {QStringLiteral("SEC_CADE"), a.chain},
                    {QStringLiteral("NOM_CADE"), QStringLiteral("CADENA JEFATURA DE TALENTO HUMANO 2026")},
                    {QStringLiteral("FEC_INIC"), start},
                    {QStringLiteral("FEC_FINA"), end},
                    {QStringLiteral("COD_EMPL"), e.code},
                    {QStringLiteral("NRO_CONT"), Txt(e.contract)},
                    {QStringLiteral("COD_CARG"), Txt(e.position)},
                    {QStringLiteral("RMT_PLAN"), e.plan},
                    {QStringLiteral("COD_EMRE"), r->code},
                    {QStringLiteral("NRO_CONR"), Txt(r->contract)},
                    {QStringLiteral("COD_CARR"), Txt(r->position)},
                    {QStringLiteral("RMT_PLAR"), r->plan},
                    {QStringLiteral("SUE_BASI"), Money(ep->salary)},
                    {QStringLiteral("CON_FIJ1"), Money(ep->representation)},
                    {QStringLiteral("CON_FIJ2"), Money(ep->technical)},
                    {QStringLiteral("CON_FIJ3"), Money(ep->seniority)},
                    {QStringLiteral("SUE_BASR"), Money(rpos->salary)},
                    {QStringLiteral("CON_FI1R"), Money(rpos->representation)},
                    {QStringLiteral("CON_FI2R"), Money(rpos->technical)},
                    {QStringLiteral("CON_FI3R"), Money(rpos->seniority)},
                    {QStringLiteral("IND_ESEN"), QString(QLatin1Char(a.state))}});
        // A start movement leads to two more rows, in AC_MRENO and BI_HVINT. Both show the covered
        // position and state 5, but the employee's own cost centre and placement.
        if (a.startMovement) {
            Insert("AC_MRENO", [&] {
                TRow m{{QStringLiteral("COD_EMPR"), company},
                       {QStringLiteral("COD_EMPL"), e.code},
                       {QStringLiteral("COD_EMAP"), 0.0},
                       {QStringLiteral("TIP_REGI"), QStringLiteral("Y")},
                       {QStringLiteral("NRO_RESO"),
                        QStringLiteral("RES-%1").arg(200 + number, 4, 10, QLatin1Char('0'))},
                       {QStringLiteral("FEC_RESO"), TDateTime::FromQDate(a.start.addDays(-5))},
                       {QStringLiteral("COD_MDEJ"), Txt(a.startMovement)},
                       {QStringLiteral("RMT_PLAN"), e.plan},
                       {QStringLiteral("COD_ESCA"), QStringLiteral("5")},
                       {QStringLiteral("COD_CARG"), Txt(rpos->code)},
                       {QStringLiteral("COD_CCOS"), e.costCentre},
                       {QStringLiteral("COD_CENP"), e.costCentre},
                       {QStringLiteral("RES_ORDI"),
                        QStringLiteral("RES-%1").arg(200 + number, 4, 10, QLatin1Char('0'))},
                       {QStringLiteral("FEC_RORD"), TDateTime::FromQDate(a.start.addDays(-5))},
                       {QStringLiteral("FEC_PRES"), start},
                       {QStringLiteral("ACT_PRES"),
                        QStringLiteral("ACTA-%1").arg(number, 4, 10, QLatin1Char('0'))}};
                m.append(PlaceCols(ePlace, "COD_ARBO", "IDE_ARBO", "COD_NIV#", "RMT_NIVE"));
                return m;
            }());
            // SUE_ANTE keeps the employee's own salary beside the covered one in SUE_BASI:
            // 6,400,000 and 8,900,000 for the first assignment. The entry dates remain those of
            // the contract, while FEC_SUEL is the start of the assignment.
            TRow h{{QStringLiteral("COD_EMPR"), company},
                   {QStringLiteral("NRO_HVIN"), 0},
                   {QStringLiteral("COD_EMPL"), e.code},
                   {QStringLiteral("NRO_CONT"), Txt(e.contract)},
                   {QStringLiteral("TIP_CONT"), QStringLiteral("IN")},
                   {QStringLiteral("TIP_REMU"), QStringLiteral("M")},
                   {QStringLiteral("TIP_SALA"), QStringLiteral("F")},
                   {QStringLiteral("FEC_CONT"), TDateTime::FromQDate(e.entry)},
                   {QStringLiteral("FEC_INGR"), TDateTime::FromQDate(e.entry)},
                   {QStringLiteral("COD_CARG"), Txt(rpos->code)},
                   {QStringLiteral("COD_ESCA"), QStringLiteral("5")},
                   {QStringLiteral("COD_CENP"), e.costCentre},
                   {QStringLiteral("COD_CCOS"), e.costCentre},
                   {QStringLiteral("IND_ACTI"), QStringLiteral("A")},
                   {QStringLiteral("COD_MDEJ"), Txt(a.startMovement)},
                   {QStringLiteral("RES_DEJA"),
                    QStringLiteral("RES-%1").arg(200 + number, 4, 10, QLatin1Char('0'))},
                   {QStringLiteral("FEC_DEJA"), TDateTime::FromQDate(a.start.addDays(-5))},
                   {QStringLiteral("SUE_BASI"), Money(rpos->salary)},
                   {QStringLiteral("FEC_SUEL"), start},
                   {QStringLiteral("SUE_ANTE"), Money(ep->salary)},
                   {QStringLiteral("IND_CARG"), 0},
                   {QStringLiteral("OBS_ERVA"), QStringLiteral("ENCARGOS")}};
            h.append(PlaceCols(ePlace, "COD_ARBO", "IDE_ARBO", "COD_NIV#", "RMT_NIVE"));
            Insert("BI_HVINT", h);
        }
        // Effects already written for assignments that change the contract or pay novelties.
        if (a.update == 'C' && a.started && !a.finished && (a.state == 'A'))
            Insert("NM_HSUEL", {{QStringLiteral("COD_EMPR"), company},
                                {QStringLiteral("COD_EMPL"), e.code},
                                {QStringLiteral("NRO_CONT"), Txt(e.contract)},
                                {QStringLiteral("FEC_NOVE"), start},
                                {QStringLiteral("SUE_BASI"), Money(rpos->salary)},
                                {QStringLiteral("CON_FIJ1"), Money(rpos->representation)},
                                {QStringLiteral("CON_FIJ2"), Money(rpos->technical)},
                                {QStringLiteral("CON_FIJ3"), Money(rpos->seniority)},
                                {QStringLiteral("OBS_ERVA"), QStringLiteral("ENCARGO %1").arg(number)}});
        // No test asks whether the assignment has started, so number 3 of the first company gets a
        // novelty as well; state R is what keeps one out. The amount is the salary difference, at
        // least 0, and the quantity is the days with both ends counted. In the first company six
        // assignments qualify, which makes the row after the loop record 7.
        if (a.update == 'N' && a.state != 'R')
            Insert("NM_NOVED", {{QStringLiteral("COD_EMPR"), company},
                                {QStringLiteral("RMT_NOVE"), ++noveltyRecord},
                                {QStringLiteral("COD_EMPL"), e.code},
                                {QStringLiteral("NRO_CONT"), Txt(e.contract)},
                                {QStringLiteral("COD_CONC"), 1},
                                {QStringLiteral("FEC_NOVE"), end},
                                {QStringLiteral("VAL_NOVE"), Money(qMax(0.0, rpos->salary - ep->salary))},
                                {QStringLiteral("CAN_NOVE"), double(a.start.daysTo(a.end) + 1)},
                                {QStringLiteral("OBS_ERVA"), QStringLiteral("MODULO DE ENCARGOS")}});
    }
    // A novelty of another origin, which the assignment clean-up keeps.
    Insert("NM_NOVED", {{QStringLiteral("COD_EMPR"), company},
                        {QStringLiteral("RMT_NOVE"), ++noveltyRecord},
                        {QStringLiteral("COD_EMPL"), d.employees[first ? 5 : 2].code},
                        {QStringLiteral("NRO_CONT"), Txt(d.employees[first ? 5 : 2].contract)},
                        {QStringLiteral("COD_CONC"), 1},
                        {QStringLiteral("FEC_NOVE"), Day(2026, 3, 31)},
                        {QStringLiteral("VAL_NOVE"), Money(185000)},
                        {QStringLiteral("CAN_NOVE"), 6.0},
                        {QStringLiteral("OBS_ERVA"), QStringLiteral("HORAS EXTRAS DIURNAS")}});

    // The notification of a new assignment and its recipients.
    if (!first)
        return;
    // Reached for the first company alone, as the return above ends the work for the second. The
    // names between << and >> are stored as they stand; nothing here fills them in. The recipients
    // below repeat the same COD_PROG and TIP_MAIL, so a change to either has to be made in both.
    Insert(
        "GN_INFNO",
        {{QStringLiteral("COD_EMPR"), company},
         {QStringLiteral("COD_PROG"), QStringLiteral("QNmEncar")},
         {QStringLiteral("TIP_MAIL"), QStringLiteral("GE")},
         {QStringLiteral("ASU_NTOM"), QStringLiteral("Registro de un nuevo encargo")},
         {QStringLiteral("CUE_RPOM"),
          Txt("Se registró el encargo <<tipenca>> del empleado <<codempl>> <<nomempl>> <<apeempl>> "
              "(contrato <<nrocont>>, cargo <<codcarg>> <<nomcarg>>), que reemplaza a <<codemre>> "
              "<<nomempr>> <<apeempr>> en el cargo <<codcarr>> <<nomcarr>> del <<fecienc>> al <<fecfenc>>.\r"
              "Sueldo básico del cargo encargado: <<suebasr>>. Estado: <<indesta>>.")},
         {QStringLiteral("COR_EMPL"), QStringLiteral("S")},
         {QStringLiteral("COR_JEIN"), QStringLiteral("S")},
         {QStringLiteral("COR_JEES"), QStringLiteral("N")}});
    // Numbers the recipients from 1 in the order of the list.
    int recipient = 0;
    for (const char* address : {"talento.humano@demo1.example", "nomina@demo1.example"})
        Insert("GN_CORNO", {{QStringLiteral("COD_EMPR"), company},
                            {QStringLiteral("COD_PROG"), QStringLiteral("QNmEncar")},
                            {QStringLiteral("TIP_MAIL"), QStringLiteral("GE")},
                            {QStringLiteral("RMT_CORN"), ++recipient},
                            {QStringLiteral("DIR_CORR"), Txt(address)}});
}

void TNmDemo::Run() {
    // Fewer than two companies means that no row is written, not even the currencies, since the
    // test comes before the first insert. Companies beyond the second are left alone.
    QList<int> companies = Companies();
    if (companies.size() < 2)
        return; // the demo organisation lives in the two demo companies
    // Currencies have no company column, so they are written once, ahead of the loop.
    Insert("GN_MONED", {{QStringLiteral("COD_MONE"), 1},
                        {QStringLiteral("NOM_MONE"), QStringLiteral("PESO COLOMBIANO")},
                        {QStringLiteral("SIM_MONE"), QStringLiteral("$")}});
    Insert("GN_MONED", {{QStringLiteral("COD_MONE"), 2},
                        {QStringLiteral("NOM_MONE"), QStringLiteral("DOLAR ESTADOUNIDENSE")},
                        {QStringLiteral("SIM_MONE"), QStringLiteral("US$")}});
    // One company is finished before the next begins, because the second turn overwrites the
    // members that Place reads.
    for (int k = 0; k < 2; ++k) {
        const int company = companies[k];
        // Tree returns the nodes and sets FTree through its reference parameter. Place combines
        // the two, so they have to come from the same call.
        FNodes = Tree(company, FTree);
        // Placements: the root first, then the units from the deepest level up, so that every
        // level has people.
        FPlacementNodes.clear();
        QList<int> order;
        for (int i = 0; i < FNodes.size(); ++i)
            order.append(i);
        // order holds indexes into FNodes. The stable sort keeps units of one level in record
        // order, so the same tree gives the same placements again.
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return FNodes[a].level > FNodes[b].level; });
        for (int i = 0; i < FNodes.size(); ++i)
            if (FNodes[i].level == 1) {
                // Moves the first unit of level 1 to the front, so placement index 0 is the top of
                // the tree. removeOne deletes by value, which fits because order holds indexes.
                // For the eight-node tree the sort gives 7, 6, 4, 5, 3, 2, 1, 0, and the final
                // list is 0, 7, 6, 4, 5, 3, 2, 1. Without a unit of level 1 the deepest unit would
                // come first.
                FPlacementNodes.append(i);
                order.removeOne(i);
                break;
            }
        FPlacementNodes.append(order);
        // Goes first because the company rows name the concept, state, reason and group codes that
        // it writes.
        Common(company);
        // One flag picks both the data set and the switches inside, so the two cannot get out of
        // step. The temporary data live until the call returns, which is long enough for the
        // pointers kept there.
        CompanyRows(company, k == 0 ? FirstCompany() : SecondCompany(), k == 0);
    }
}

} // namespace

// Entry point for this part of the demo data. Apart from the tree, nothing here looks for rows of
// an earlier run, so it expects tables that do not hold them yet.
void InsertNmDemoData(TDemoContext& ctx) {
    TNmDemo(ctx.rows).Run();
}
