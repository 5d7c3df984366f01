/*
 * Builds a small database for each test, points a dataset at it, and checks both the SQL text the
 * button writes and the rows that text returns. The usual path is Init, which sets and opens a
 * query and has the button read it, then the company code and filters, then Qquery, QqueryJoin or
 * Click, which rewrite and reopen the dataset. Text and Rows read the outcome back from that
 * dataset. A scripted dialog supplied through SetDialogFactory stands in for the user. Flags,
 * filter values and exclusions stay on the button until changed, so the order of steps within a
 * test matters.
 */
#include "../../platform/data/LocalAppServer.h"

#include "framework/data/USClientDataSet.h"
#include "framework/qbe/UQSDBQbe.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SysUtils.h"
#include "platform/data/Fields.h"
#include "platform/ui/Form.h"

#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// The query-by-example button over a real SQLite provider: how it reads a query, which fields it
// offers, and the texts it runs: the company condition, the criteria in parentheses before the
// ORDER BY, and the contract and employee filters with every typed value bound.

namespace {

// UTF-8 matters for the expected messages, which hold accented letters such as those in "código"
// and "válido".
QString S(const char* s) {
    return QString::fromUtf8(s);
}

// The criteria dialog answering as a script says, keeping what the button handed it.
class ScriptedQbeDialog : public IQbeCriteriaDialog {
public:
    // The script's result is the dialog's result: true accepts the criteria, false cancels. The
    // scripts capture test locals by reference, so they must not be called once the test body has
    // ended.
    explicit ScriptedQbeDialog(std::function<bool(TQbeDialogState&, TQbeCriteria&)> answer)
        : FAnswer(std::move(answer)) {}
    bool FboGn_LlamarQBE(TQbeDialogState& state, TQbeCriteria& criteria) override {
        return FAnswer(state, criteria);
    }

private:
    std::function<bool(TQbeDialogState&, TQbeCriteria&)> FAnswer;
};

class QSDBQbeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        server = std::make_unique<LocalAppServer>(dir.filePath(QStringLiteral("qbe.db")));
        // The rows are chosen to expose loose joins. Employee 7 has two contracts, C7A and C7B,
        // and his assignment names C7B, so matching by employee alone can reach a contract the
        // assignment does not have. Employee 5 exists in both companies under different names, and
        // an Ana exists in each company under different codes. Changing a row here changes the
        // expected lists of several tests.
        server->Exec(QStringLiteral(
            "CREATE TABLE NM_ENCAR (COD_EMPR SMALLINT NOT NULL, RMT_ENCA INTEGER NOT NULL, COD_EMPL INTEGER,"
            "  NRO_CONT VARCHAR(12), TIP_ENCA CHAR(1), FEC_INIC DATE, OBS_ERVA TEXT, FOT_ADJU BLOB,"
            "  ACT_USUA VARCHAR(8), ADJ_GUID VARCHAR(40), CAS_CONT CHAR(1), PRIMARY KEY (COD_EMPR, "
            "RMT_ENCA));"
            "CREATE TABLE NM_CONTR (COD_EMPR SMALLINT, COD_EMPL INTEGER, NRO_CONT VARCHAR(12), COD_CARG "
            "VARCHAR(6),"
            "  COD_CCOS SMALLINT, FEC_INGR DATETIME, IND_ACTI CHAR(1));"
            "CREATE TABLE BI_EMPLE (COD_EMPR SMALLINT, COD_EMPL INTEGER, NOM_EMPL VARCHAR(25));"
            "INSERT INTO NM_ENCAR (COD_EMPR, RMT_ENCA, COD_EMPL, NRO_CONT, TIP_ENCA, FEC_INIC) VALUES"
            "  (1, 1, 5, 'C5', 'V', '2026-01-10 00:00:00'), (1, 2, 6, 'C6', 'R', '2026-02-01 00:00:00'),"
            "  (1, 3, 7, 'C7B', 'V', '2026-03-01 00:00:00'), (2, 1, 5, 'C5', 'V', '2026-01-15 00:00:00'),"
            "  (2, 2, 8, 'C8', 'R', '2026-01-20 00:00:00');"
            "INSERT INTO NM_CONTR VALUES (1, 5, 'C5', 'GERENT', 5, '2020-02-01 00:00:00', 'A'),"
            "  (1, 6, 'C6', 'AUXIL', 7, '2021-03-01 00:00:00', 'J'),"
            "  (1, 7, 'C7A', 'GERENT', 5, '2019-01-01 00:00:00', 'I'),"
            "  (1, 7, 'C7B', 'GERENT', 9, '2022-05-01 00:00:00', 'A'),"
            "  (2, 5, 'C5', 'GERENT', 5, '2020-02-01 00:00:00', 'A'),"
            "  (2, 8, 'C8', 'AUXIL', 3, '2023-07-01 00:00:00', 'A');"
            "INSERT INTO BI_EMPLE VALUES (1, 5, 'Ana'), (1, 6, 'Luis'), (1, 7, 'Marta'), (2, 5, 'Pedro'),"
            "  (2, 8, 'Ana');"));
        // The key needs both columns because RMT_ENCA starts again in each company: 1 and 2 occur
        // in both.
        server->AddProvider(QStringLiteral("DtsPNmEncar"), QStringLiteral("SELECT * FROM NM_ENCAR"),
                            QStringLiteral("COD_EMPR;RMT_ENCA"), QStringLiteral("NM_ENCAR"));
        form = std::make_unique<QWidget>();
        form->setObjectName(QStringLiteral("FrmPrueba"));
        qry = new SClientDataSet(form.get());
        qry->setObjectName(QStringLiteral("QryNmEncar"));
        qry->SetProviderName(QStringLiteral("DtsPNmEncar"));
        qry->SetRemoteServer(server.get());
        // The dataset has no query yet. Text, opening and Inicializar are left to the tests, since
        // some of them set options or field visibility between those steps.
        qbe = new TQSDBQbe(form.get(), QStringLiteral("DBQbe1"));
        qbe->SetDataset(qry);
    }

    // The dataset with `sql` as its query, opened, and the button initialised over it.
    void Init(const char* sql, bool auditor = false) {
        // May be called again within a test: the button then takes the new text as its original.
        // The dataset is opened before the button reads it, so its fields are there for
        // GenerarListaCampos.
        qry->SetCommandText(S(sql));
        qry->Open();
        qbe->Inicializar(auditor);
    }
    // Bound values do not show in this text, only their names such as :QBE_1, which lets tests
    // prove that a typed value stayed out of the SQL.
    QString Text() const { return qry->CommandText().trimmed(); }
    // "company/employee" of every row, in order.
    QStringList Rows() const {
        // Walking the rows leaves the dataset at its end, so a test that needs a current row
        // afterwards has to move to it again.
        QStringList out;
        qry->First();
        while (!qry->Eof()) {
            out << QStringLiteral("%1/%2")
                       .arg(qry->FieldByName(QStringLiteral("COD_EMPR"))->AsInteger())
                       .arg(qry->FieldByName(QStringLiteral("COD_EMPL"))->AsInteger());
            qry->Next();
        }
        return out;
    }

    // The order of these members matters. They are destroyed in reverse, so the form goes before
    // the server, and the server goes before the directory that holds its database file.
    QTemporaryDir dir;
    std::unique_ptr<LocalAppServer> server;
    std::unique_ptr<QWidget> form;
    SClientDataSet* qry = nullptr;
    TQSDBQbe* qbe = nullptr;
};

} // namespace

TEST_F(QSDBQbeTest, ReadsTheTableAliasAndJoinOfTheQuery) {
    // The qualifier is the alias if the query has one, otherwise the table name, in the letter
    // case of the query. The list of campos is empty for a bare star, while a qualified star such
    // as E.* is kept as an item.
    struct Case {
        const char* sql;
        const char* qualifier;
        bool alias, join, nmContr, biEmple;
        QStringList campos;
    };
    // Each query holds a trap for the reader of the text. ORDER after the table name must not pass
    // for an alias. In the DISTINCT query, "c.cod_carg AS cargo" gives c.cod_carg without its new
    // name, and the COUNT item is left out. Tables count as joined whether a comma or JOIN brings
    // them in.
    const Case kCases[] = {
        {"SELECT * FROM NM_ENCAR", "NM_ENCAR", false, false, false, false, {}},
        {"SELECT * FROM NM_ENCAR E WHERE E.X = 1", "E", true, false, false, false, {}},
        {"SELECT * FROM NM_ENCAR ORDER BY COD_EMPL", "NM_ENCAR", false, false, false, false, {}},
        {"select a.cod_empl, b.nom_empl from nm_encar a, bi_emple b",
         "a",
         true,
         true,
         false,
         true,
         {"a.cod_empl", "b.nom_empl"}},
        {"SELECT DISTINCT a.cod_empl, c.cod_carg AS cargo, COUNT(DISTINCT c.nro_cont) n FROM nm_encar a, "
         "nm_contr c",
         "a",
         true,
         true,
         true,
         false,
         {"a.cod_empl", "c.cod_carg"}},
        {"SELECT E.* FROM NM_ENCAR E JOIN NM_CONTR C ON C.COD_EMPL = E.COD_EMPL",
         "E",
         true,
         true,
         true,
         false,
         {"E.*"}},
        // A table named only inside a sub-select of the WHERE is not part of the FROM.
        {"SELECT * FROM NM_ENCAR WHERE COD_EMPL IN (SELECT COD_EMPL FROM BI_EMPLE)",
         "NM_ENCAR",
         false,
         false,
         false,
         false,
         {}},
    };
    for (const Case& c : kCases) {
        // A new button for each query, so that nothing read from the previous one can satisfy the
        // checks.
        TQSDBQbe b(form.get());
        b.SetDataset(qry);
        qry->SetCommandText(S(c.sql));
        // The query is not opened first: E.X in the second case is no column of the table, so the
        // reading has to work from the text alone.
        b.Inicializar(false);
        EXPECT_EQ(b.TablaEmpresa(), S(c.qualifier)) << c.sql;
        EXPECT_EQ(b.ExAlias(), c.alias) << c.sql;
        EXPECT_EQ(b.ExJoin(), c.join) << c.sql;
        EXPECT_EQ(b.BoNmContr(), c.nmContr) << c.sql;
        EXPECT_EQ(b.BoBiEmple(), c.biEmple) << c.sql;
        EXPECT_EQ(b.Campos(), c.campos) << c.sql;
        EXPECT_EQ(b.SQLOrig().trimmed(), S(c.sql));
        EXPECT_TRUE(b.Inicializo());
    }
}

TEST_F(QSDBQbeTest, RequeryPutsTheCompanyAndTheCriteriaIntoTheWhere) {
    // The tag is 1 in the cases whose query has a WHERE of its own and 0 in the others. In the
    // expected text the company then follows AND in the former and WHERE in the latter, except
    // where the company is 0 or empty and adds no condition. In the GROUP BY case the count
    // travels under the name COD_EMPL, so the row "1/3" means three assignments in company 1.
    struct Case {
        const char* name;
        const char* sql;
        const char* company;
        int tag;
        const char* criteria;
        const char* expected;
        QStringList rows;
    };
    // The leading "and" or "where" of the criteria is dropped and the rest joined as the query
    // requires. With " and (COD_EMPL=5) or (COD_EMPL=8)" the whole is wrapped once more: AND binds
    // tighter than OR, so without the outer pair employee 8 of company 2 would come in. A
    // criterion already in one pair gets no second one, while a bare 1=0 gets its first. An order
    // in the criteria replaces the query's own, and the company " 2 " loses its spaces.
    const Case kCases[] = {
        {"plain select",
         "SELECT * FROM NM_ENCAR ORDER BY COD_EMPR, COD_EMPL",
         "1",
         0,
         "",
         "SELECT * FROM NM_ENCAR WHERE COD_EMPR = 1 ORDER BY COD_EMPR, COD_EMPL",
         {"1/5", "1/6", "1/7"}},
        {"alias and own WHERE",
         "SELECT * FROM NM_ENCAR E WHERE E.TIP_ENCA = 'V'",
         "2",
         1,
         "",
         "SELECT * FROM NM_ENCAR E WHERE E.TIP_ENCA = 'V' AND E.COD_EMPR = 2",
         {"2/5"}},
        {"criteria and their order before the ORDER BY",
         "SELECT * FROM NM_ENCAR ORDER BY COD_EMPL",
         "1",
         0,
         " and (TIP_ENCA = 'V') order by COD_EMPL DESC",
         "SELECT * FROM NM_ENCAR WHERE COD_EMPR = 1 AND (TIP_ENCA = 'V') ORDER BY COD_EMPL DESC",
         {"1/7", "1/5"}},
        {"GROUP BY",
         "SELECT COD_EMPR, COUNT(*) AS COD_EMPL FROM NM_ENCAR GROUP BY COD_EMPR",
         "1",
         0,
         "",
         "SELECT COD_EMPR, COUNT(*) AS COD_EMPL FROM NM_ENCAR WHERE COD_EMPR = 1 GROUP BY COD_EMPR",
         {"1/3"}},
        {"sub-select",
         "SELECT * FROM NM_ENCAR WHERE COD_EMPL IN (SELECT COD_EMPL FROM BI_EMPLE WHERE NOM_EMPL = 'Ana')",
         "1",
         1,
         "",
         "SELECT * FROM NM_ENCAR WHERE COD_EMPL IN (SELECT COD_EMPL FROM BI_EMPLE WHERE NOM_EMPL = 'Ana') "
         "AND "
         "COD_EMPR = 1",
         {"1/5"}},
        {"company 0: every company",
         "SELECT * FROM NM_ENCAR ORDER BY COD_EMPR, COD_EMPL",
         "0",
         0,
         " where (COD_EMPL=5)",
         "SELECT * FROM NM_ENCAR WHERE (COD_EMPL=5) ORDER BY COD_EMPR, COD_EMPL",
         {"1/5", "2/5"}},
        {"empty company, opened empty",
         "SELECT * FROM NM_ENCAR",
         "",
         0,
         " AND 1=0",
         "SELECT * FROM NM_ENCAR WHERE (1=0)",
         {}},
        {"an OR of the criteria stays inside the company",
         "SELECT * FROM NM_ENCAR ORDER BY COD_EMPR, COD_EMPL",
         "1",
         0,
         " and (COD_EMPL=5) or (COD_EMPL=8)",
         "SELECT * FROM NM_ENCAR WHERE COD_EMPR = 1 AND ((COD_EMPL=5) or (COD_EMPL=8)) ORDER BY COD_EMPR, "
         "COD_EMPL",
         {"1/5"}},
        {"joined tables: qualified and upper-cased",
         "select a.cod_empr, a.cod_empl from nm_encar a, bi_emple b where a.cod_empr = b.cod_empr and "
         "a.cod_empl = b.cod_empl and b.nom_empl = 'Ana'",
         " 2 ",
         1,
         "",
         "select a.cod_empr, a.cod_empl from nm_encar a, bi_emple b where a.cod_empr = b.cod_empr and "
         "a.cod_empl = b.cod_empl and b.nom_empl = 'Ana' AND A.COD_EMPR = 2",
         {"2/8"}},
    };
    for (const Case& c : kCases) {
        // A fresh button for each case keeps the saved text and company of one case out of the
        // next, though the dataset is shared.
        TQSDBQbe b(form.get());
        b.SetDataset(qry);
        b.Tag = c.tag;
        qry->SetCommandText(S(c.sql));
        b.Inicializar(false);
        b.FCodEmpr = S(c.company);
        ASSERT_NO_THROW(b.Qquery(S(c.criteria))) << c.name << ": " << b.FMensajeError.toStdString();
        EXPECT_EQ(Text(), S(c.expected)) << c.name;
        EXPECT_EQ(Rows(), c.rows) << c.name;
        // The next re-query starts again from the saved text.
        b.FCodEmpr = QStringLiteral("2");
        // In the company 1 cases, building on the rewritten text would leave COD_EMPR = 1 in place
        // beside the new condition.
        b.Qquery(QString());
        EXPECT_FALSE(Text().contains(QLatin1String("= 1"))) << c.name;
    }
}

TEST_F(QSDBQbeTest, CompanyCodeMustBeANumberAndFailuresNameTheText) {
    Init("SELECT * FROM NM_ENCAR ORDER BY COD_EMPL");
    // Written into the text as it stands, this would give WHERE COD_EMPR = 1 OR 1=1 and open the
    // rows of both companies.
    qbe->FCodEmpr = QStringLiteral("1 OR 1=1");
    try {
        qbe->Qquery(QString());
        FAIL() << "a company code that is not a number was used";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), S("El código de empresa \"1 OR 1=1\" no es válido."));
    }
    // Refused before anything changed: the dataset is open on its own query.
    EXPECT_TRUE(qry->Active());
    EXPECT_EQ(Text(), S("SELECT * FROM NM_ENCAR ORDER BY COD_EMPL"));

    // A query the database refuses: the message and the text that failed; the dataset stays
    // closed, and the next re-query starts again from the saved text.
    qbe->FCodEmpr = QStringLiteral("1");
    try {
        qbe->Qquery(QStringLiteral(" AND (NO_EXISTE = 1)"));
        FAIL() << "the database accepted an unknown column";
    } catch (const Exception& e) {
        // The catch also takes derived classes, so the name is compared to make sure that the
        // plain base class was thrown.
        EXPECT_EQ(QString::fromLatin1(e.ClassName()), S("Exception"));
        EXPECT_EQ(e.Message(), qbe->FMensajeError);
        // Only the tail is compared, because the message of the database may come before it. The
        // quoted text is the rewritten query with company, criterion and order in place, not the
        // saved one.
        EXPECT_TRUE(qbe->FMensajeError.contains(
            S("\rCriterio de Busqueda :\rSELECT * FROM NM_ENCAR WHERE COD_EMPR = 1 "
              "AND (NO_EXISTE = 1) ORDER BY COD_EMPL")))
            << qbe->FMensajeError.toStdString();
    }
    EXPECT_FALSE(qry->Active());
    // The refused criterion must not linger: this call has to reopen the dataset with the company
    // condition alone.
    qbe->Qquery(QString());
    EXPECT_EQ(Rows(), (QStringList{"1/5", "1/6", "1/7"}));
}

TEST_F(QSDBQbeTest, ClickOffersTheFieldsAndAppliesTheBoundCriteria) {
    // Both names are set before the list is built, yet they fare differently: RMT_ENCA stays out,
    // while CAS_CONT follows the visibility of its field.
    qbe->SetExcluirCampos({QStringLiteral("RMT_ENCA"), QStringLiteral("CAS_CONT")});
    Init("SELECT * FROM NM_ENCAR E ORDER BY E.COD_EMPR, E.COD_EMPL");
    qbe->FCodEmpr = QStringLiteral("1");
    QStringList log;
    // The log pins the order: the owner's handler runs before the dialog opens, so it can still
    // prepare the button.
    qbe->OnClick = [&](QObject*) { log << QStringLiteral("OnClick"); };
    TQbeDialogState seen;
    QWidget* owner = nullptr;
    qbe->SetDialogFactory([&](QWidget* o) {
        owner = o;
        return std::make_unique<ScriptedQbeDialog>([&](TQbeDialogState& st, TQbeCriteria& c) {
            log << QStringLiteral("dialog");
            // Copied before the script edits the state, so that the checks below see what the
            // button handed over and not the answer.
            seen = st;
            // A text with a quote and an OR: bound, it can only be compared with.
            st.Campos[0].lStValoCampo = QStringLiteral("5");
            c.Condition = QStringLiteral("E.NRO_CONT = :QBE_1 OR E.NRO_CONT = :QBE_2");
            c.Params.CreateParam(TFieldType::ftString, QStringLiteral("QBE_1"))
                ->SetAsString(S("C5' OR '1'='1"));
            c.Params.CreateParam(TFieldType::ftString, QStringLiteral("QBE_2"))->SetAsString(S("C7B"));
            c.OrderBy = QStringLiteral("E.COD_EMPL DESC");
            return true;
        });
    });
    qbe->Click();
    EXPECT_EQ(log, (QStringList{"OnClick", "dialog"}));
    EXPECT_EQ(owner, form.get());

    // Offered: visible data fields, not COD_EMPR, the excluded ones, blobs, ADJ_GUID or the audit
    // columns; CAS_CONT is visible, so it is offered although it was excluded.
    QStringList offered;
    for (const TArCampos& c : seen.Campos)
        offered << c.lStNombCampo + QLatin1Char(':') + c.lStTipoCampo;
    EXPECT_EQ(offered, (QStringList{"E.COD_EMPL:I", "E.NRO_CONT:S", "E.TIP_ENCA:S", "E.FEC_INIC:D",
                                    "E.OBS_ERVA:M", "E.CAS_CONT:S"}));
    // Offering the field also takes it off the exclusion list; the auditor test shows the opposite
    // case, where the field is hidden and gets listed.
    EXPECT_FALSE(qbe->ExcluirCampos().contains(QStringLiteral("CAS_CONT")));
    EXPECT_EQ(qbe->CantCampos(), 6);
    EXPECT_EQ(seen.FStTabla, S("E"));
    EXPECT_FALSE(seen.ClausulaWhere);

    // The dialog's condition has an OR and no parentheses; the button adds them, so the company
    // still limits both sides. Its order replaces both columns of the original ORDER BY.
    EXPECT_EQ(Text(),
              S("SELECT * FROM NM_ENCAR E WHERE E.COD_EMPR = 1 AND (E.NRO_CONT = :QBE_1 OR E.NRO_CONT = "
                ":QBE_2) ORDER BY E.COD_EMPL DESC"));
    EXPECT_EQ(qry->ParamByName(QStringLiteral("QBE_1"))->AsString(), S("C5' OR '1'='1"));
    // No contract has the number bound to QBE_1, so only C7B of employee 7 matches.
    EXPECT_EQ(Rows(), (QStringList{"1/7"}));

    // The second click shows the kept expression; a cancelled dialog leaves the rows alone.
    qbe->FCodEmpr = QStringLiteral("0");
    qbe->SetDialogFactory([&](QWidget*) {
        return std::make_unique<ScriptedQbeDialog>([&](TQbeDialogState& st, TQbeCriteria&) {
            seen = st;
            return false;
        });
    });
    qbe->Click();
    EXPECT_EQ(seen.Campos.value(0).lStValoCampo, S("5"));
    // False at the first click, true now that the button holds criteria from an accepted dialog.
    EXPECT_TRUE(seen.ClausulaWhere);
    EXPECT_EQ(Rows(), (QStringList{"1/7"}));
}

// A star item stands for every column of its table: the items after it name the last fields,
// not the ones that follow the star's position.
TEST_F(QSDBQbeTest, StarItemsOfAJoinMapEachFieldToItsColumn) {
    // NM_ENCAR has 11 columns, so the star covers fields 1 to 11 and the two items after it are
    // fields 12 and 13. Matched by item position, C.COD_CARG would be taken for the second field,
    // RMT_ENCA.
    Init("SELECT E.*, C.COD_CARG, C.COD_CCOS FROM NM_ENCAR E, NM_CONTR C WHERE C.COD_EMPR = E.COD_EMPR "
         "AND C.COD_EMPL = E.COD_EMPL AND C.NRO_CONT = E.NRO_CONT");
    qbe->GenerarListaCampos();
    QStringList offered;
    for (const TArCampos& c : qbe->ListaCampos())
        offered << c.lStNombCampo;
    EXPECT_EQ(offered, (QStringList{"E.RMT_ENCA", "E.COD_EMPL", "E.NRO_CONT", "E.TIP_ENCA", "E.FEC_INIC",
                                    "E.OBS_ERVA", "E.CAS_CONT", "C.COD_CARG", "C.COD_CCOS"}));

    // Items before the star keep their places; a criterion on the last item filters by it.
    Init("SELECT C.COD_CARG, E.*, C.COD_CCOS FROM NM_ENCAR E, NM_CONTR C WHERE C.COD_EMPR = E.COD_EMPR "
         "AND C.COD_EMPL = E.COD_EMPL AND C.NRO_CONT = E.NRO_CONT");
    qbe->FCodEmpr = QStringLiteral("1");
    qbe->SetDialogFactory([&](QWidget*) {
        return std::make_unique<ScriptedQbeDialog>([&](TQbeDialogState& st, TQbeCriteria& c) {
            // Here the first item is field 1, the star covers fields 2 to 12 and the last item is
            // field 13. COD_EMPR is field 2 but is not offered, so RMT_ENCA comes second in the
            // list.
            EXPECT_EQ(st.Campos.first().lStNombCampo, S("C.COD_CARG"));
            EXPECT_EQ(st.Campos.value(1).lStNombCampo, S("E.RMT_ENCA"));
            EXPECT_EQ(st.Campos.last().lStNombCampo, S("C.COD_CCOS"));
            // Of the contracts that the assignments name, only C7B has cost centre 9. A last item
            // mapped to another column would give other rows or none.
            c.Condition = st.Campos.last().lStNombCampo + QStringLiteral(" = 9");
            return true;
        });
    });
    // Click builds the field list itself, so GenerarListaCampos is not called again after the
    // second Init.
    qbe->Click();
    EXPECT_EQ(Rows(), (QStringList{"1/7"}));
}

// The dialog belongs to the button's form even when the form sits inside another window (the
// host's): its saved queries are the form's.
TEST_F(QSDBQbeTest, TheDialogIsOwnedByTheButtonsForm) {
    QWidget host;
    auto* frm = new TForm(&host, QStringLiteral("FrmEmbebida"));
    // Without the window flag the form is a plain child of the host, so window() called on the
    // button goes past it and returns the host. That is what makes the two candidates for owner
    // differ.
    frm->setWindowFlags(Qt::Widget);
    // The panel puts one more level between button and form: taking the direct parent as owner
    // would be wrong too.
    auto* panel = new QWidget(frm);
    auto* b = new TQSDBQbe(panel, QStringLiteral("DBQbe2"));
    b->SetDataset(qry);
    // Opens the shared dataset, but initialises the fixture's own button. The button under test
    // gets to Click without a call to Inicializar.
    Init("SELECT * FROM NM_ENCAR");
    QWidget* owner = nullptr;
    b->SetDialogFactory([&](QWidget* o) {
        owner = o;
        return std::make_unique<ScriptedQbeDialog>([](TQbeDialogState&, TQbeCriteria&) { return false; });
    });
    b->Click();
    EXPECT_EQ(owner, frm);
    EXPECT_NE(owner, b->window());
}

TEST_F(QSDBQbeTest, AuditorAndRefrescarOfferTheirColumns) {
    qry->SetCommandText(QStringLiteral("SELECT * FROM NM_ENCAR"));
    qry->Open();
    // Has to come after Open, when the field exists, and before GenerarListaCampos, which looks at
    // its visibility.
    qry->FieldByName(QStringLiteral("CAS_CONT"))->SetVisible(false);
    qbe->SetRefrescar(true);
    qbe->Inicializar(true);
    qbe->GenerarListaCampos();
    QStringList offered;
    for (const TArCampos& c : qbe->ListaCampos())
        offered << c.lStNombCampo;
    // Compared with the ordinary click, COD_EMPR and ACT_USUA are now offered, and RMT_ENCA too
    // because nothing excludes it here. The blob and ADJ_GUID stay out even so. The names have no
    // prefix, as the query has neither alias nor join.
    EXPECT_EQ(offered, (QStringList{"COD_EMPR", "RMT_ENCA", "COD_EMPL", "NRO_CONT", "TIP_ENCA", "FEC_INIC",
                                    "OBS_ERVA", "ACT_USUA"}));
    EXPECT_TRUE(qbe->ExcluirCampos().contains(QStringLiteral("CAS_CONT")));
    // Refrescar reads the query at the re-query instead of at initialisation.
    qbe->FCodEmpr = QStringLiteral("2");
    qbe->Qquery(QString());
    EXPECT_EQ(Text(), S("SELECT * FROM NM_ENCAR WHERE COD_EMPR = 2"));
    EXPECT_EQ(qbe->TablaEmpresa(), S("NM_ENCAR"));
}

TEST_F(QSDBQbeTest, ContractAndEmployeeFiltersBindEveryValue) {
    Init("SELECT * FROM NM_ENCAR ORDER BY COD_EMPR, COD_EMPL");
    qbe->GenerarListaCampos(); // the field list has NRO_CONT: the contract itself must match
    qbe->FCodEmpr = QStringLiteral("1");
    qbe->BoFiltroAdicionalContr() = true;
    // Lower case on purpose: the stored value is GERENT, and it matches only because both sides go
    // through UPPER.
    qbe->ValoresAdicionales().FCodCarg = QStringLiteral("ger%");
    qbe->ValoresAdicionales().FCodCcos = QStringLiteral("5");
    // Each letter is one indicator; the text lists them as 'A','J' whatever order they were given
    // in.
    qbe->StValorIndicador() = QStringLiteral("JA");
    qbe->QqueryJoin(QString());
    // The company limits both the outer query and the sub-select. Columns inside are qualified
    // with the table name, since both tables have COD_EMPR, COD_EMPL and NRO_CONT. Text filters
    // become LIKE and numbers "=", and the parameters are numbered in the order of the conditions.
    EXPECT_EQ(Text(),
              S("SELECT * FROM NM_ENCAR WHERE COD_EMPR = 1 AND (NM_ENCAR.COD_EMPR, NM_ENCAR.COD_EMPL, "
                "NM_ENCAR.NRO_CONT) IN (SELECT DISTINCT NM_ENCAR.COD_EMPR, NM_ENCAR.COD_EMPL, "
                "NM_ENCAR.NRO_CONT FROM NM_ENCAR, NM_CONTR WHERE NM_ENCAR.COD_EMPR = 1 AND "
                "NM_ENCAR.COD_EMPR = NM_CONTR.COD_EMPR AND NM_ENCAR.COD_EMPL = NM_CONTR.COD_EMPL AND "
                "NM_ENCAR.NRO_CONT = NM_CONTR.NRO_CONT AND (UPPER(NM_CONTR.COD_CARG) LIKE UPPER(:QBEF_1)) "
                "AND (NM_CONTR.COD_CCOS = :QBEF_2) AND NM_CONTR.IND_ACTI IN ('A','J')) "
                "ORDER BY COD_EMPR, COD_EMPL"));
    EXPECT_EQ(qbe->StDriver(), S("MSSQL"));
    EXPECT_EQ(qry->ParamByName(QStringLiteral("QBEF_1"))->AsString(), S("ger%"));
    // A cost centre is matched by value and therefore bound as a number, not as the text that was
    // typed.
    EXPECT_EQ(qry->ParamByName(QStringLiteral("QBEF_2"))->DataType(), TFieldType::ftLargeint);
    EXPECT_EQ(Rows(), (QStringList{"1/5"})); // employee 7's own contract C7B is in cost centre 9

    // Dates in the session's format, with the user's operator.
    qbe->ValoresAdicionales() = TQbeExtraValues();
    qbe->StValorIndicador().clear();
    struct Date {
        const char* value;
        QStringList rows;
    };
    // The contracts named by the assignments start on 1 February 2020 (employee 5), 1 March 2021
    // (6) and 1 May 2022 (7). Day comes before month: read the other way round, 01/02/2020 would
    // be 2 January and find nobody. The operator may be left out, and the quotes around a date are
    // optional, even for one of the two in a range.
    const Date kDates[] = {{"01/02/2020", {"1/5"}},
                           {"> 01/01/2021", {"1/6", "1/7"}},
                           {"between '01/01/2021' and 31/12/2021", {"1/6"}},
                           {"in (01/03/2021, 01/05/2022)", {"1/6", "1/7"}}};
    for (const Date& d : kDates) {
        qbe->ValoresAdicionales().FFecCont = S(d.value);
        qbe->QqueryJoin(QString());
        EXPECT_EQ(Rows(), d.rows) << d.value;
        // One name is enough to check: even the range and the list, which hold two dates each,
        // start their parameters at QBEF_1.
        EXPECT_EQ(qry->ParamByName(QStringLiteral("QBEF_1"))->DataType(), TFieldType::ftDate) << d.value;
    }
}

TEST_F(QSDBQbeTest, FilterValuesCannotChangeTheQuery) {
    Init("SELECT * FROM NM_ENCAR ORDER BY COD_EMPR, COD_EMPL");
    qbe->FCodEmpr = QStringLiteral("1");
    qbe->BoFiltroAdicionalEmple() = true;
    // Pasted into the condition, the quote and parenthesis would close the LIKE and the OR would
    // let every row through. As a bound value it is merely a name that nobody has.
    qbe->ValoresAdicionales().FNomEmpl = S("x') OR (1=1");
    qbe->QqueryJoin(QString());
    EXPECT_FALSE(Text().contains(QLatin1String("1=1")));
    EXPECT_EQ(qry->ParamByName(QStringLiteral("QBEF_1"))->AsString(), S("x') OR (1=1"));
    EXPECT_EQ(Rows(), QStringList());

    // A value matched by value that is not one: refused with the row's name, nothing changed.
    qbe->Qquery(QString());
    qbe->BoFiltroAdicionalContr() = true;
    qbe->ValoresAdicionales().FNomEmpl.clear();
    struct Bad {
        const char* field;
        const char* value;
        const char* message;
    };
    // The values fail in different ways: extra text after a valid number, an allowed operator
    // before something that is no number, extra text after a valid date, and a date in the right
    // format that the calendar does not have.
    const Bad kBad[] = {
        {"FCodCcos", "5) OR (1=1",
         "El filtro de \"Centro de Costo\" no es válido: 5) OR (1=1\rSe espera un número."},
        {"FCodNiv3", "> 'a'", "El filtro de \"Código Nivel 3\" no es válido: > 'a'\rSe espera un número."},
        {"FFecCont", "01/02/2020' OR '1'='1",
         "El filtro de \"Fecha de Contrato\" no es válido: 01/02/2020' OR '1'='1\rLas fechas se escriben con "
         "el "
         "formato dd/mm/yyyy."},
        {"FFecCont", "31/02/2020",
         "El filtro de \"Fecha de Contrato\" no es válido: 31/02/2020\rLas fechas se escriben con el formato "
         "dd/mm/yyyy."},
    };
    for (const Bad& b : kBad) {
        int row = -1;
        // The position is looked up by field name, so the cases do not depend on the order of the
        // filter table. The same index then addresses the value.
        for (int i = 0; i < kQbeExtraFilters; ++i)
            if (QString::fromLatin1(QbeExtraFilters()[std::size_t(i)].field) == S(b.field))
                row = i;
        ASSERT_GE(row, 0) << b.field;
        // Resets every value, so that the bad one of the previous case cannot be the one refused.
        qbe->ValoresAdicionales() = TQbeExtraValues();
        qbe->ValoresAdicionales()[row] = S(b.value);
        try {
            qbe->QqueryJoin(QString());
            ADD_FAILURE() << "accepted " << b.value;
        } catch (const EConvertError& e) {
            // Only a conversion error is caught; an exception of another kind would leave the loop
            // and fail the test.
            EXPECT_EQ(e.Message(), S(b.message));
        }
        // Still open on the old text, so the values are checked before the dataset is closed or
        // rewritten.
        EXPECT_TRUE(qry->Active()) << b.value;
        EXPECT_EQ(Text(), S("SELECT * FROM NM_ENCAR WHERE COD_EMPR = 1 ORDER BY COD_EMPR, COD_EMPL"));
    }
}

TEST_F(QSDBQbeTest, JoinWithoutCompanyKeepsEachEmployeeInHisCompany) {
    // No contract number among the offered fields: the employee alone is matched, together with
    // his company, so employee 5 of company 2 (Pedro) does not pass for employee 5 of company 1 (Ana).
    qbe->SetExcluirCampos({QStringLiteral("NRO_CONT")});
    Init("SELECT * FROM NM_ENCAR A ORDER BY A.COD_EMPR, A.COD_EMPL");
    qbe->GenerarListaCampos();
    qbe->FCodEmpr = QStringLiteral("0");
    qbe->BoFiltroAdicionalContr() = true;
    qbe->BoFiltroAdicionalEmple() = true;
    qbe->ValoresAdicionales().FCodCcos = QStringLiteral("5");
    qbe->ValoresAdicionales().FNomEmpl = QStringLiteral("ana");
    // The criteria arrive with "where", but the filter condition already takes that place, so they
    // are joined with AND.
    qbe->QqueryJoin(QStringLiteral(" where (A.TIP_ENCA = 'V')"));
    EXPECT_EQ(Text(),
              S("SELECT * FROM NM_ENCAR A WHERE (A.COD_EMPR, A.COD_EMPL) IN (SELECT DISTINCT A.COD_EMPR, "
                "A.COD_EMPL FROM NM_ENCAR A, NM_CONTR, BI_EMPLE WHERE A.COD_EMPR = NM_CONTR.COD_EMPR AND "
                "A.COD_EMPL = NM_CONTR.COD_EMPL AND (NM_CONTR.COD_CCOS = :QBEF_1) AND "
                "A.COD_EMPR = BI_EMPLE.COD_EMPR AND A.COD_EMPL = BI_EMPLE.COD_EMPL AND "
                "(UPPER(BI_EMPLE.NOM_EMPL) LIKE UPPER(:QBEF_2))) AND (A.TIP_ENCA = 'V') "
                "ORDER BY A.COD_EMPR, A.COD_EMPL"));
    // Three assignments belong to an Ana or to an employee 5, and one passes. In company 2,
    // employee 5 has cost centre 5 but is Pedro, and employee 8 is Ana but her contract is in cost
    // centre 3.
    EXPECT_EQ(Rows(), (QStringList{"1/5"}));

    // Flags set over blank values build no join: the plain re-query.
    qbe->ValoresAdicionales() = TQbeExtraValues();
    // Spaces alone count as blank. Both flags are still set, so it is the values that decide
    // whether a join is built.
    qbe->ValoresAdicionales().FNomEmpl = QStringLiteral("   ");
    qbe->QqueryJoin(QString());
    EXPECT_EQ(Text(), S("SELECT * FROM NM_ENCAR A ORDER BY A.COD_EMPR, A.COD_EMPL"));
    EXPECT_EQ(Rows().size(), 5);
}

TEST_F(QSDBQbeTest, SetupParametrosRunsBetweenTheCompanyAndTheCriteria) {
    // No Inicializar: the first re-query keeps the query the dataset has.
    qry->SetCommandText(
        QStringLiteral("SELECT * FROM NM_ENCAR WHERE TIP_ENCA = :TIPO ORDER BY COD_EMPR, COD_EMPL"));
    qbe->Tag = 1;
    qbe->FCodEmpr = QStringLiteral("1");
    QString seen;
    qbe->OnSetupParametros = [&] {
        // Records the text as the handler finds it: the company is in, the criteria are not yet.
        seen = Text();
        // The query cannot give rows until TIPO has a value, so the handler has to bind it before
        // the dataset is opened.
        qry->ParamByName(QStringLiteral("TIPO"))->SetAsString(QStringLiteral("V"));
    };
    // Company 1 has type V for employees 5 and 7, and the criterion leaves 7. Losing either the
    // value of TIPO or the criterion would change that list.
    qbe->Qquery(QStringLiteral(" AND (COD_EMPL > 5)"));
    EXPECT_EQ(
        seen,
        S("SELECT * FROM NM_ENCAR WHERE TIP_ENCA = :TIPO AND COD_EMPR = 1 ORDER BY COD_EMPR, COD_EMPL"));
    // The owner's value survives the criteria added after it.
    EXPECT_EQ(Rows(), (QStringList{"1/7"}));

    qbe->BoFiltroAdicionalEmple() = true;
    qbe->ValoresAdicionales().FNomEmpl = QStringLiteral("m%");
    qbe->QqueryJoin(QString());
    // The handler ran again, and this time the filter's condition was already in the text: it
    // belongs to the stage before the handler. The criterion of the previous call is gone, and m%
    // picks Marta, employee 7.
    EXPECT_TRUE(seen.contains(QLatin1String("LIKE UPPER(:QBEF_1)")));
    EXPECT_EQ(Rows(), (QStringList{"1/7"}));
}
