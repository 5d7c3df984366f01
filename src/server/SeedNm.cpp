/*
 * Fills the tables with rows that refer to each other by computed numbers instead of reading
 * anything back. SeedNm hands the shared context to a short-lived TNmSeed, whose Run splits the
 * requested count over the companies and has Company write them one at a time. An employee's index
 * fixes his code, contract, plan number, position and place, so a later row can derive the keys of
 * an earlier one from the index alone. SeedGn has to run first, since it puts the companies and
 * tree nodes into the context; without companies nothing is written.
 */
#include "server/ServerNm.h"

#include "server/ServerRegistry.h"

#include <QDateTime>
#include <QHash>

#include <array>

// Generated assignments for trying and benchmarking: `seed --rows N` writes N assignments over the
// seeded companies, each with what it needs: per company the code tables and parameters, a
// position catalogue, employees with an active contract and a plan position, some vacancies; per
// assignment its detail row and the replaced employee's absence. Every employee holds his
// assignments one after another (one a week), so no two of them overlap and the assignment key
// never repeats.

namespace {

using TRow = TRowWriter::TRow;

// Keeps references to the context and its row writer, so an instance must not outlive the context
// it was made from.
class TNmSeed {
public:
    explicit TNmSeed(TSeedContext& ctx) : C(ctx), W(ctx.rows) {}
    void Run();

private:
    // Adds the audit columns and counts the row. Callers must leave those columns out of their
    // row, otherwise they would appear twice.
    void Insert(const QString& table, TRow row) {
        row.append({QStringLiteral("ACT_USUA"), QStringLiteral("SEED")});
        row.append({QStringLiteral("ACT_HORA"), FStamp});
        row.append({QStringLiteral("ACT_ESTA"), QStringLiteral("A")});
        W.Insert(table, row);
        ++C.inserted[table];
    }
    void Company(int company, int assignments);

    // One spot in the organisation tree together with the unit codes on the way down to it.
    // levels[i] holds the code on level i + 1, and 0 where the path has no unit on that level. The
    // defaults serve as the place of a company without nodes.
    struct TPlace {
        int tree = 0, record = 0;
        QString treeId = QStringLiteral("BI");
        std::array<int, 7> levels{};
    };
    QList<TPlace> Places(int company) const;
    static void AddPlace(TRow& row, const TPlace& p, const char* tree, const char* ide, const char* pattern,
                         const char* record);

    TSeedContext& C;
    TRowWriter& W;
    // A fixed time instead of the clock, so repeated runs write the same audit time.
    const TDateTime FStamp = TDateTime::FromQDateTime(QDateTime(QDate(2026, 1, 2), QTime(8, 0)));
};

// Returns one place per node of the company, root and inner nodes included, in the order of
// C.nodes. It first rebuilds the parent links, then walks from each node up to the root to collect
// the unit codes.
QList<TNmSeed::TPlace> TNmSeed::Places(int company) const {
    // Points into C.nodes, so that list must not grow while this method runs. Records repeat
    // between companies, which is why the nodes are filtered by company before they are keyed by
    // record.
    QHash<int, const TSeedContext::TNode*> byRecord;
    QList<const TSeedContext::TNode*> mine;
    for (const TSeedContext::TNode& n : C.nodes)
        if (n.company == company) {
            byRecord.insert(n.record, &n);
            mine.append(&n);
        }
    // The seeded trees are built parent before child, each node's parent being the nearest earlier
    // node one level up.
    QHash<int, int> parentOf;
    // Eight slots let a level be used directly as index: slots 1 to 7 are filled, slot 0 stays
    // null, and a node on level 8 can still look up its parent in slot 7.
    QList<const TSeedContext::TNode*> lastOnLevel(8, nullptr);
    for (const TSeedContext::TNode* n : mine) {
        // The lookup comes before the node is stored on its own level. A level 1 node gets no
        // entry, which later ends the walk.
        if (n->level >= 2 && n->level <= 8 && lastOnLevel[n->level - 1])
            parentOf.insert(n->record, lastOnLevel[n->level - 1]->record);
        if (n->level >= 1 && n->level <= 7)
            lastOnLevel[n->level] = n;
    }
    QList<TPlace> out;
    for (const TSeedContext::TNode* n : mine) {
        TPlace p;
        p.tree = n->tree;
        p.treeId = n->treeId;
        p.record = n->record;
        int at = n->record;
        // Climbs from the node to the root. Section 23 of the seeded tree is record 11, its parent
        // is record 8 with code 2 and above that is record 1 with code 1, so levels becomes 1, 2,
        // 23 and four zeros. The guard limits the walk to eight steps even if the links formed a
        // loop.
        for (int guard = 0; guard < 8 && byRecord.contains(at); ++guard) {
            const TSeedContext::TNode* a = byRecord.value(at);
            if (a->level >= 1 && a->level <= 7)
                p.levels[a->level - 1] = a->unitCode;
            // A node without a parent gives 0; seeded records start at 1, so byRecord does not
            // contain it and the loop stops.
            at = parentOf.value(at, 0);
        }
        out.append(p);
    }
    // The list is never returned empty, because Company takes remainders by its size and would
    // otherwise divide by zero.
    if (out.isEmpty())
        out.append(TPlace{});
    return out;
}

// Appends a place as ten columns: tree, tree id, seven levels and record. The # in the pattern is
// replaced by the level number, so COD_NIV# gives COD_NIV1 to COD_NIV7 and COD_NI#R gives COD_NI1R
// to COD_NI7R. One place can thus fill differently named column sets of the same row.
void TNmSeed::AddPlace(TRow& row, const TPlace& p, const char* tree, const char* ide, const char* pattern,
                       const char* record) {
    row.append({QString::fromLatin1(tree), p.tree});
    row.append({QString::fromLatin1(ide), p.treeId});
    for (int i = 0; i < 7; ++i)
        row.append({QString::fromLatin1(pattern).replace(u'#', QString::number(i + 1)), p.levels[i]});
    row.append({QString::fromLatin1(record), p.record});
}

// Writes everything for one company: code tables and parameters, then positions, employees and
// vacancies, and last the assignments, which use the numbers given out before them. The first
// parts are written even when assignments is 0.
void TNmSeed::Company(int company, int assignments) {
    const QString yes = QStringLiteral("S"), no = QStringLiteral("N");
    // Later rows use the codes 1, 5, 6 and 7 from this list, so those must stay in it.
    const QList<std::pair<const char*, const char*>> states{{"1", "C"}, {"2", "L"}, {"3", "P"}, {"4", "U"},
                                                            {"5", "T"}, {"6", "T"}, {"7", "V"}};
    for (const auto& [code, kind] : states)
        Insert(QStringLiteral("NM_ESCAR"),
               {{QStringLiteral("COD_EMPR"), company},
                {QStringLiteral("COD_ESCA"), QString::fromLatin1(code)},
                {QStringLiteral("NOM_ESCA"), QStringLiteral("ESTADO %1").arg(QLatin1String(code))},
                {QStringLiteral("IND_ESCA"), QString::fromLatin1(kind)}});
    // The parameter rows below refer to concepts 2 to 6, which this loop has to provide.
    for (int conceptCode = 1; conceptCode <= 9; ++conceptCode)
        Insert(QStringLiteral("NM_CONCE"),
               {{QStringLiteral("COD_EMPR"), company},
                {QStringLiteral("COD_CONC"), conceptCode},
                {QStringLiteral("ABR_CONC"), QStringLiteral("C%1").arg(conceptCode)},
                {QStringLiteral("NOM_CONC"), QStringLiteral("CONCEPTO %1").arg(conceptCode)}});
    // The absences written with the assignments use this concept, so both places must keep the
    // code 101.
    Insert(QStringLiteral("NM_CONCE"), {{QStringLiteral("COD_EMPR"), company},
                                        {QStringLiteral("COD_CONC"), 101},
                                        {QStringLiteral("ABR_CONC"), QStringLiteral("VAC")},
                                        {QStringLiteral("NOM_CONC"), QStringLiteral("VACACIONES")}});
    Insert(QStringLiteral("NM_MDEJA"), {{QStringLiteral("COD_EMPR"), company},
                                        {QStringLiteral("COD_MDEJ"), QStringLiteral("01")},
                                        {QStringLiteral("NOM_MDEJ"), QStringLiteral("ENCARGO")}});
    Insert(QStringLiteral("NM_PARES"), {{QStringLiteral("COD_EMPR"), company},
                                        {QStringLiteral("COD_PARE"), 1},
                                        {QStringLiteral("NOM_PARE"), QStringLiteral("NOMINA MENSUAL")}});
    // Refers to the NM_PARES row just written, and is itself what every contract names in
    // COD_GPRO.
    Insert(QStringLiteral("NM_GPROT"), {{QStringLiteral("COD_EMPR"), company},
                                        {QStringLiteral("COD_GPRO"), 1},
                                        {QStringLiteral("NOM_GPRO"), QStringLiteral("NOMINA MENSUAL")},
                                        {QStringLiteral("COD_PARE"), 1}});
    Insert(QStringLiteral("NM_PARCO"), {{QStringLiteral("COD_EMPR"), company},
                                        {QStringLiteral("COD_CON1"), 2},
                                        {QStringLiteral("COD_CON2"), 3},
                                        {QStringLiteral("COD_CON3"), 4}});
    Insert(QStringLiteral("NM_POCOF"), {{QStringLiteral("COD_EMPR"), company},
                                        {QStringLiteral("CON_FIJ4"), 5},
                                        {QStringLiteral("CON_FIJ5"), 6},
                                        {QStringLiteral("VAL_NIV4"), no},
                                        {QStringLiteral("VAL_NIV5"), no}});
    Insert(QStringLiteral("NM_EPARC"), {{QStringLiteral("COD_EMPR"), company},
                                        {QStringLiteral("CTR_VSCA"), no},
                                        {QStringLiteral("CTR_CCAO"), no},
                                        {QStringLiteral("VAL_CAAX"), no}});
    {
        TRow p{{QStringLiteral("COD_EMPR"), company},
               {QStringLiteral("COD_PROT"), Variant::Null()},
               {QStringLiteral("TIP_CARG"), QStringLiteral("CA")},
               {QStringLiteral("COD_CARR"), QStringLiteral("CA")},
               {QStringLiteral("POR_ENCA"), 100.0}};
        // A flag belongs in either this list or the next one; naming it in both would put the same
        // column into the row twice.
        for (const char* flag : {"VAL_PLAN", "VAL_OCUP", "TOM_UBER", "ACT_SUCF", "VAL_PVAC"})
            p.append({QString::fromLatin1(flag), yes});
        for (const char* flag :
             {"VAL_NIVS", "VAL_NIV1", "VAL_NIV2", "VAL_NIV3", "USA_NOMB", "ACT_RECO", "ACT_CARF", "MAN_PLAN",
              "EMP_UNIC", "TER_ENAU", "UTI_AUSE", "VAL_TIPC", "CHK_CARR", "INA_CARE", "VAL_TIEM", "SIN_NING",
              "SIN_CONV", "SIN_SIND", "SIN_COLE", "SUE_CONT", "PER_ENEM", "VAL_ULPA", "CAM_DEPE", "ACT_DEPL"})
            p.append({QString::fromLatin1(flag), no});
        Insert(QStringLiteral("NM_PAREN"), p);
    }

    // The number of positions is also the divisor wherever an index is turned into a position or a
    // salary, so the two always wrap together.
    constexpr int kPositions = 20;
    QList<double> salaries;
    for (int k = 0; k < kPositions; ++k) {
        // Pay rises evenly from 1800000 for the first position to 10350000 for the twentieth.
        // salaries[k] belongs to the position with code number k + 1.
        const double salary = 1800000.0 + 450000.0 * k;
        salaries.append(salary);
        Insert(QStringLiteral("BI_CARGO"),
               {{QStringLiteral("COD_EMPR"), company},
                {QStringLiteral("COD_CARG"), QStringLiteral("CG%1").arg(k + 1, 4, 10, QLatin1Char('0'))},
                {QStringLiteral("NOM_CARG"), QStringLiteral("CARGO GENERADO %1").arg(k + 1)},
                {QStringLiteral("SUE_BASI"), Variant::Currency(salary)},
                {QStringLiteral("GAS_REPR"), Variant::Currency(0)},
                {QStringLiteral("PRI_TECN"), Variant::Currency(salary * 0.1)},
                {QStringLiteral("PRI_ANTI"), Variant::Currency(salary * 0.02)},
                {QStringLiteral("COD_NIVE"), QStringLiteral("%1").arg(k * 5 / kPositions)}});
    }
    // Accepts any index from 0 up and wraps it into the catalogue: 0 gives CG0001 and 25 gives
    // CG0006. The format must match the codes inserted into BI_CARGO above.
    auto position = [&](int k) {
        return QStringLiteral("CG%1").arg(k % kPositions + 1, 4, 10, QLatin1Char('0'));
    };

    const QList<TPlace> places = Places(company);
    // Gives each employee about four assignments: 1000 assignments lead to 1000 / 4 + 2 = 252
    // employees and 26 vacancies. The minimum of 10 means the next employee in the circle is
    // always a different person, and that neither count is ever 0 as a divisor.
    const int employees = qMax(10, assignments / 4 + 2);
    const int vacancies = employees / 10 + 1;
    // Each company has a block of ten million codes, so employee 7 of company 3 is 1030000007.
    // Blocks stay apart while a company has fewer employees than that. The value is a double
    // because higher company numbers take it past the range of int.
    const double baseCode = 1000000000.0 + company * 10000000.0;
    // Contract numbers repeat between companies and are distinct only within one.
    auto contractOf = [](int e) { return QStringLiteral("S%1").arg(e + 1, 8, 10, QLatin1Char('0')); };
    // Writes a person, his contract and his plan position. The contract and the plan row carry the
    // same RMT_PLAN, e + 1, and the same position, cost centre and place, so a change to one has
    // to be made in the other too.
    for (int e = 0; e < employees; ++e) {
        const double code = baseCode + e;
        const int pos = e % kPositions;
        const TPlace& place = places[e % places.size()];
        Insert(QStringLiteral("BI_EMPLE"),
               {{QStringLiteral("COD_EMPR"), company},
                {QStringLiteral("COD_EMPL"), code},
                {QStringLiteral("NOM_EMPL"), QStringLiteral("NOMBRE %1").arg(e + 1)},
                {QStringLiteral("APE_EMPL"), QStringLiteral("APELLIDO %1").arg(e + 1)},
                {QStringLiteral("TIP_DOCU"), QStringLiteral("CC")}});
        // Entry dates spread over 3000 days and then repeat. The latest still falls well before
        // firstMonday, so every contract has begun before its first assignment.
        TRow contract{{QStringLiteral("COD_EMPR"), company},
                      {QStringLiteral("COD_EMPL"), code},
                      {QStringLiteral("NRO_CONT"), contractOf(e)},
                      {QStringLiteral("FEC_INGR"), TDateTime::FromQDate(QDate(2015, 1, 1).addDays(e % 3000))},
                      {QStringLiteral("COD_CARG"), position(pos)},
                      {QStringLiteral("COD_ESCA"), QStringLiteral("1")},
                      {QStringLiteral("COD_CCOS"), e % 10 + 1},
                      {QStringLiteral("COD_GPRO"), 1},
                      {QStringLiteral("IND_ACTI"), QStringLiteral("A")},
                      {QStringLiteral("SUE_BASI"), Variant::Currency(salaries[pos])},
                      {QStringLiteral("CON_FIJ1"), Variant::Currency(0)},
                      {QStringLiteral("CON_FIJ2"), Variant::Currency(salaries[pos] * 0.1)},
                      {QStringLiteral("CON_FIJ3"), Variant::Currency(salaries[pos] * 0.02)},
                      {QStringLiteral("RMT_PLAN"), e + 1},
                      {QStringLiteral("GAS_PERS"), QStringLiteral("P")}};
        AddPlace(contract, place, "COD_ARBO", "IDE_ARBO", "COD_NIV#", "RMT_NIVE");
        Insert(QStringLiteral("NM_CONTR"), contract);
        TRow plan{{QStringLiteral("COD_EMPR"), company},
                  {QStringLiteral("RMT_PLAN"), e + 1},
                  {QStringLiteral("COD_EMPL"), code},
                  {QStringLiteral("COD_CARG"), position(pos)},
                  {QStringLiteral("TIP_CARG"), QStringLiteral("CA")},
                  {QStringLiteral("COD_CCOS"), e % 10 + 1},
                  {QStringLiteral("COD_ESCA"), QStringLiteral("1")}};
        AddPlace(plan, place, "COD_ARBO", "IDE_ARBO", "COD_NIV#", "RMT_NIVE");
        Insert(QStringLiteral("AC_PLANT"), plan);
    }
    // Vacancies continue the plan numbering after the employees: with 252 employees the first one
    // is 253. They have employee code 0 and state 7, and take their positions from the start of
    // the catalogue.
    for (int v = 0; v < vacancies; ++v) {
        TRow plan{{QStringLiteral("COD_EMPR"), company},
                  {QStringLiteral("RMT_PLAN"), employees + v + 1},
                  {QStringLiteral("COD_EMPL"), 0.0},
                  {QStringLiteral("COD_CARG"), position(v)},
                  {QStringLiteral("TIP_CARG"), QStringLiteral("CA")},
                  {QStringLiteral("COD_CCOS"), v % 10 + 1},
                  {QStringLiteral("COD_ESCA"), QStringLiteral("7")}};
        AddPlace(plan, places[v % places.size()], "COD_ARBO", "IDE_ARBO", "COD_NIV#", "RMT_NIVE");
        Insert(QStringLiteral("AC_PLANT"), plan);
    }

    // The loop below picks a type with k % 8, so that number has to follow the length of this
    // array.
    static const char kTypes[] = {'D', 'T', 'F', 'C', 'P', 'O', 'S', 'A'};
    const QDate firstMonday(2026, 1, 5);
    // Assignments go round the employees: with 252 of them, k = 259 is employee index 7 in slot 1,
    // his second assignment.
    for (int k = 0; k < assignments; ++k) {
        const int e = k % employees;
        const int slot = k / employees; // the employee's k-th assignment, one week after the other
        // Every tenth assignment fills a vacancy instead of replacing a person. These have an odd
        // k, so they only occur with the types T, C, O and A.
        const bool vacancy = k % 10 == 9;
        // The replaced person is the next employee, and the last employee replaces the first.
        const int r = (e + 1) % employees;
        // Cycles through the vacant plan numbers. With 252 employees and 26 vacancies, k = 259
        // gives 252 + 25 + 1 = 278, the last one.
        const int vacancyPlan = employees + (k / 10) % vacancies + 1;
        // Even employees start on Monday, odd ones on Tuesday. In slot 1 an odd employee starts 7
        // + 1 = 8 days after firstMonday and ends on day 12, before his next start on day 15. A
        // length of seven days or more would break the rule that assignments do not overlap.
        const QDate start = firstMonday.addDays(7 * slot + (e % 2));
        const QDate end = start.addDays(4);
        const TDateTime from = TDateTime::FromQDate(start), to = TDateTime::FromQDate(end);
        const char type = kTypes[k % 8];
        const double salary = salaries[e % kPositions];
        // Undoes the offset in vacancyPlan to get back the index used when the vacancy was
        // written, so position and salary agree with its plan row.
        const int replacedPosition = vacancy ? vacancyPlan - employees - 1 : r; // index of its position
        const double replacedSalary = salaries[replacedPosition % kPositions];
        const TPlace& ep = places[e % places.size()];
        const TPlace& rp = places[(vacancy ? vacancyPlan : r) % places.size()];
        // Columns for the employee are computed from e and those for the replaced side from r or
        // the vacancy; a vacancy has employee code 0 and contract 0. VAL_ENCA is the pay
        // difference but never negative: index 3 replacing 4 gives 3600000 - 3150000 = 450000,
        // while index 19 replacing a person on the first position gives 0. RMT_ENCA is k + 1 and
        // so starts again in each company.
        TRow row{{QStringLiteral("COD_EMPR"), company},
                 {QStringLiteral("TIP_ENCA"), QString(QLatin1Char(type))},
                 {QStringLiteral("POR_ENCA"), 100.0},
                 {QStringLiteral("COD_EMPL"), baseCode + e},
                 {QStringLiteral("NRO_CONT"), contractOf(e)},
                 {QStringLiteral("COD_CARG"), position(e)},
                 {QStringLiteral("SUE_BASI"), Variant::Currency(salary)},
                 {QStringLiteral("CON_FIJ1"), Variant::Currency(0)},
                 {QStringLiteral("CON_FIJ2"), Variant::Currency(salary * 0.1)},
                 {QStringLiteral("CON_FIJ3"), Variant::Currency(salary * 0.02)},
                 {QStringLiteral("RMT_PLAN"), e + 1},
                 {QStringLiteral("COD_ESCA"), QStringLiteral("1")},
                 {QStringLiteral("COD_EMRE"), vacancy ? 0.0 : baseCode + r},
                 {QStringLiteral("NRO_CONR"), vacancy ? QStringLiteral("0") : contractOf(r)},
                 {QStringLiteral("COD_CARR"), position(replacedPosition)},
                 {QStringLiteral("SUE_BASR"), Variant::Currency(replacedSalary)},
                 {QStringLiteral("CON_FI1R"), Variant::Currency(0)},
                 {QStringLiteral("CON_FI2R"), Variant::Currency(replacedSalary * 0.1)},
                 {QStringLiteral("CON_FI3R"), Variant::Currency(replacedSalary * 0.02)},
                 {QStringLiteral("RMT_PLAR"), vacancy ? vacancyPlan : r + 1},
                 {QStringLiteral("COD_ESCR"), QStringLiteral("5")},
                 {QStringLiteral("FEC_INIC"), from},
                 {QStringLiteral("FEC_FINA"), to},
                 {QStringLiteral("TIP_ACTU"), k % 3 ? QStringLiteral("C") : QStringLiteral("N")},
                 {QStringLiteral("IND_ESTA"), QStringLiteral("A")},
                 {QStringLiteral("ACT_USUA"), QStringLiteral("SEED")},
                 {QStringLiteral("ACT_HORA"), FStamp},
                 {QStringLiteral("ACT_ESTA"), QStringLiteral("A")},
                 {QStringLiteral("FEC_IENC"), from},
                 {QStringLiteral("FEC_FENC"), to},
                 {QStringLiteral("IND_PLAN"), no},
                 {QStringLiteral("COD_ECPA"), QStringLiteral("1")},
                 {QStringLiteral("COD_ECPN"), QStringLiteral("5")},
                 {QStringLiteral("COD_EPRA"), vacancy ? QStringLiteral("7") : QStringLiteral("1")},
                 {QStringLiteral("COD_EPRN"), vacancy ? QStringLiteral("7") : QStringLiteral("6")},
                 {QStringLiteral("IND_INIC"), yes},
                 {QStringLiteral("IND_FINA"), no},
                 {QStringLiteral("ENC_ATRA"), no},
                 {QStringLiteral("ENC_UNIC"), no},
                 {QStringLiteral("RMT_ENCA"), k + 1},
                 {QStringLiteral("OCU_PADO"), no},
                 {QStringLiteral("TOM_UBER"), yes},
                 {QStringLiteral("NOV_EMRE"), no},
                 {QStringLiteral("FEC_NOMI"), to},
                 {QStringLiteral("EST_APRO"), QStringLiteral("AP")},
                 {QStringLiteral("POR_DIEN"), no},
                 {QStringLiteral("GAS_PERS"), QStringLiteral("P")},
                 {QStringLiteral("GAS_PERR"), QStringLiteral("P")},
                 {QStringLiteral("VAL_ENCA"), qMax(0.0, replacedSalary - salary)},
                 {QStringLiteral("IDE_ARBG"), QStringLiteral("BI")}};
        AddPlace(row, ep, "COD_ARBO", "IDE_ARBO", "COD_NIV#", "RMT_NIVE");
        // The same pair of places goes into the detail row below, with the same column names.
        AddPlace(row, rp, "COD_ARBR", "IDE_ARBR", "COD_NI#R", "RMT_NIVR");
        // Goes straight to the writer because this row already has its audit columns; the Insert
        // method would add them again. The count therefore has to be raised by hand.
        W.Insert(QStringLiteral("NM_ENCAR"), row);
        ++C.inserted[QStringLiteral("NM_ENCAR")];

        // Repeats the company, employee, contract and start date of the NM_ENCAR row, which tie
        // the detail to its assignment.
        TRow detail{{QStringLiteral("COD_EMPR"), company},
                    {QStringLiteral("COD_EMPL"), baseCode + e},
                    {QStringLiteral("NRO_CONT"), contractOf(e)},
                    {QStringLiteral("FEC_IENC"), from},
                    {QStringLiteral("COD_CCOS"), e % 10 + 1},
                    {QStringLiteral("COD_CCOR"), (vacancy ? vacancyPlan : r) % 10 + 1}};
        AddPlace(detail, ep, "COD_ARBO", "IDE_ARBO", "COD_NIV#", "RMT_NIVE");
        AddPlace(detail, rp, "COD_ARBR", "IDE_ARBR", "COD_NI#R", "RMT_NIVR");
        Insert(QStringLiteral("NM_DEENC"), detail);

        // A vacancy has nobody to be absent. For a person the absence covers exactly the days of
        // the assignment, and start plus 4 with both ends included makes the 5.0 in CAN_AUSE. The
        // numbers follow k, so they have gaps: k = 9 is a vacancy and number 10 is not used.
        if (!vacancy)
            Insert(QStringLiteral("NM_AUSEN"), {{QStringLiteral("COD_EMPR"), company},
                                                {QStringLiteral("RMT_AUSE"), k + 1},
                                                {QStringLiteral("COD_EMPL"), baseCode + r},
                                                {QStringLiteral("NRO_CONT"), contractOf(r)},
                                                {QStringLiteral("COD_CONC"), 101},
                                                {QStringLiteral("FEC_DESD"), from},
                                                {QStringLiteral("FEC_HAST"), to},
                                                {QStringLiteral("CAN_AUSE"), 5.0}});
    }
}

void TNmSeed::Run() {
    // Also protects the divisions by n below.
    if (C.companies.isEmpty())
        return;
    const int total = qMax(0, C.count);
    const int n = int(C.companies.size());
    for (int i = 0; i < n; ++i) {
        // The remainder goes one each to the first companies, so the shares add up to the total:
        // 10 assignments over 3 companies become 4, 3 and 3. A company with share 0 is still set
        // up.
        const int share = total / n + (i < total % n ? 1 : 0);
        Company(C.companies[i], share);
    }
}

} // namespace

void SeedNm(TSeedContext& ctx) {
    TNmSeed(ctx).Run();
}
