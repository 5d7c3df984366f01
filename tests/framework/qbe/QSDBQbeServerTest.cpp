/*
 * Drives the query button over a client dataset bound to a server connection, and compares the
 * rows it leaves there with a second query sent through another provider. SetUp builds form,
 * dataset and button and has the button read the query; Temporal makes independent datasets on the
 * same connection. One test goes through Qquery, first with plain text and then with bound
 * criteria; the other sets filter flags and values and goes through QqueryJoin. Row order counts
 * in that second comparison, so both queries must sort alike.
 */
#include "framework/data/USClientDataSet.h"
#include "framework/qbe/UQSDBQbe.h"
#include "platform/core/SysUtils.h"
#include "platform/data/Fields.h"
#include "support/ServerFixture.h"

#include <QWidget>

#include <gtest/gtest.h>

// The button against the application server and its demo data: the company re-query of the
// assignments, criteria bound as parameters, and the contract and employee filters, each checked
// against the same question asked of the server directly.

namespace {

class QSDBQbeServerTest : public ServerDbTest {
protected:
    void SetUp() override {
        ServerDbTest::SetUp();
        // A skip raised in the base SetUp returns only from that function; without this check the
        // lines below would go on to use Conn().
        if (IsSkipped())
            return;
        form = std::make_unique<QWidget>();
        qry = new SClientDataSet(form.get());
        qry->setObjectName(QStringLiteral("QryNmEncar"));
        qry->SetProviderName(QStringLiteral("DtsPNmEncar"));
        qry->SetRemoteServer(&Conn());
        // The line breaks put FROM and ORDER BY at the start of a line, so the button must find
        // clauses that no space precedes.
        qry->SetCommandText(
            QStringLiteral("SELECT COD_EMPR, COD_EMPL, NRO_CONT, TIP_ENCA, FEC_INIC, RMT_ENCA\r\n"
                           "FROM NM_ENCAR\r\nORDER BY COD_EMPL, RMT_ENCA"));
        qbe = new TQSDBQbe(form.get(), QStringLiteral("DBQbe1"));
        qbe->SetDataset(qry);
        // Comes last because the button reads the dataset's query here.
        qbe->Inicializar(false);
    }

    // "employee/contract" of every row of `ds`.
    static QStringList Rows(TDataSet* ds) {
        QStringList out;
        ds->First();
        while (!ds->Eof()) {
            out << ds->FieldByName(QStringLiteral("COD_EMPL"))->AsString() + QLatin1Char('/') +
                       ds->FieldByName(QStringLiteral("NRO_CONT"))->AsString().trimmed();
            ds->Next();
        }
        return out;
    }
    // A query of the generic provider.
    std::unique_ptr<TClientDataSet> Temporal(const QString& sql) {
        // The dataset is returned closed, so a caller can still bind parameters before Open.
        auto t = std::make_unique<TClientDataSet>(form.get());
        t->SetProviderName(QStringLiteral("DtsPTemporal"));
        t->SetRemoteServer(&Conn());
        t->SetCommandText(sql);
        return t;
    }

    std::unique_ptr<QWidget> form;
    SClientDataSet* qry = nullptr;
    TQSDBQbe* qbe = nullptr;
};

} // namespace

TEST_P(QSDBQbeServerTest, RequeriesTheCompanysAssignments) {
    qbe->FCodEmpr = QStringLiteral("1");
    qbe->Qquery(QString());
    // Without this guard an empty result would pass the loop below unchecked.
    ASSERT_GT(qry->RecordCount(), 0);
    for (qry->First(); !qry->Eof(); qry->Next())
        ASSERT_EQ(qry->FieldByName(QStringLiteral("COD_EMPR"))->AsInteger(), 1);
    // The loop shows that no foreign row came in; this count shows that none of the company's rows
    // is missing.
    auto all = Temporal(QStringLiteral("SELECT COUNT(*) AS N FROM NM_ENCAR WHERE COD_EMPR = 1"));
    all->Open();
    EXPECT_EQ(qry->RecordCount(), all->FieldByName(QStringLiteral("N"))->AsInteger());

    // Criteria from the dialog, bound; the first row's type of assignment.
    qry->First();
    const QString type = qry->FieldByName(QStringLiteral("TIP_ENCA"))->AsString();
    TQbeCriteria c;
    c.Condition = QStringLiteral("TIP_ENCA = :QBE_1");
    c.Params.CreateParam(TFieldType::ftString, QStringLiteral("QBE_1"))->SetAsString(type);
    c.OrderBy = QStringLiteral("RMT_ENCA DESC");
    qbe->Qquery(c);
    ASSERT_GT(qry->RecordCount(), 0);
    for (qry->First(); !qry->Eof(); qry->Next())
        ASSERT_EQ(qry->FieldByName(QStringLiteral("TIP_ENCA"))->AsString(), type);

    // Company 0 shows every company; a value with quotes is only compared with.
    qbe->FCodEmpr = QStringLiteral("0");
    // Pasted between quotes this would read TIP_ENCA = '' OR '1'='1' and match every row.
    c.Params.ParamByName(QStringLiteral("QBE_1"))->SetAsString(QStringLiteral("' OR '1'='1"));
    qbe->Qquery(c);
    EXPECT_EQ(qry->RecordCount(), 0);
}

TEST_P(QSDBQbeServerTest, ContractAndEmployeeFiltersMatchTheServersAnswer) {
    // An assignment of company 1 with its employee's name and contract date.
    auto pick = Temporal(QStringLiteral(
        "SELECT E.COD_EMPL, B.NOM_EMPL, C.FEC_INGR FROM NM_ENCAR E, NM_CONTR C, BI_EMPLE B "
        "WHERE E.COD_EMPR = 1 AND C.COD_EMPR = E.COD_EMPR AND C.COD_EMPL = E.COD_EMPL AND C.NRO_CONT = "
        "E.NRO_CONT "
        "AND C.IND_ACTI = 'A' AND B.COD_EMPR = E.COD_EMPR AND B.COD_EMPL = E.COD_EMPL ORDER BY E.RMT_ENCA"));
    pick->Open();
    ASSERT_FALSE(pick->Eof()) << "the demo data has no active contract under an assignment";
    // Three letters and a wildcard: a name such as MARTA gives MAR%. The button later gets it in
    // lower case, so a match depends on ignoring case.
    const QString name =
        pick->FieldByName(QStringLiteral("NOM_EMPL"))->AsString().trimmed().left(3) + QLatin1Char('%');
    const TDateTime entry = pick->FieldByName(QStringLiteral("FEC_INGR"))->AsDateTime();

    qry->Open();
    qbe->GenerarListaCampos(); // NRO_CONT is offered: the assignment's own contract must match
    qbe->FCodEmpr = QStringLiteral("1");
    qbe->BoFiltroAdicionalContr() = true;
    qbe->BoFiltroAdicionalEmple() = true;
    qbe->StValorIndicador() = QStringLiteral("A");
    // The filter takes its date as text, so the button has to turn it back into the date bound as
    // :F below.
    qbe->ValoresAdicionales().FFecCont = DateToStr(entry, FormatSettings());
    qbe->ValoresAdicionales().FNomEmpl = name.toLower();
    qbe->QqueryJoin(QString());

    auto expected = Temporal(QStringLiteral(
        "SELECT E.COD_EMPL, E.NRO_CONT FROM NM_ENCAR E WHERE E.COD_EMPR = 1 AND EXISTS (SELECT 1 FROM "
        "NM_CONTR C, "
        "BI_EMPLE B WHERE C.COD_EMPR = E.COD_EMPR AND C.COD_EMPL = E.COD_EMPL AND C.NRO_CONT = E.NRO_CONT "
        "AND "
        "C.FEC_INGR = :F AND C.IND_ACTI = 'A' AND B.COD_EMPR = E.COD_EMPR AND B.COD_EMPL = E.COD_EMPL AND "
        "UPPER(B.NOM_EMPL) LIKE UPPER(:N)) ORDER BY E.COD_EMPL, E.RMT_ENCA"));
    expected->ParamByName(QStringLiteral("F"))->SetAsDateTime(entry);
    expected->ParamByName(QStringLiteral("N"))->SetAsString(name);
    expected->Open();
    const QStringList want = Rows(expected.get());
    // Two empty lists would compare equal and prove nothing.
    ASSERT_FALSE(want.isEmpty());
    EXPECT_EQ(Rows(qry), want) << qry->CommandText().toStdString();
}

ZEL_SERVER_DB_TESTS(QSDBQbeServerTest);
