#include "framework/data/USClientDataSet.h"
#include "framework/qbe/UQSDBQbe.h"
#include "framework/qbe/UQbeDialog.h"
#include "framework/qbe/UQbeDialogArchivo.h"
#include "platform/core/SysUtils.h"
#include "platform/data/Fields.h"
#include "support/ScriptedDialogs.h"
#include "support/ServerFixture.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The whole path of a query by example on the master dataset: the button opens the installed
// dialog, the user types (or types nothing and says yes), and the grid's dataset is filled from
// the application server with the company's rows that match, checked against the same question
// asked of the server directly.

namespace {

class QbeDialogServerTest : public ServerDbTest {
protected:
    void SetUp() override {
        ServerDbTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(dir.isValid());
        SetQbeCarpetaConsultas(dir.path());
        previous = QbeCriteriaDialogFactory();
        InstallQbeDialog();
        form = std::make_unique<TForm>(nullptr, QStringLiteral("FrmNmEncar"));
        qry = new SClientDataSet(form.get());
        qry->setObjectName(QStringLiteral("QryNmEncar"));
        qry->SetProviderName(QStringLiteral("DtsPNmEncar"));
        qry->SetRemoteServer(&Conn());
        qry->SetCommandText(
            QStringLiteral("SELECT COD_EMPR, TIP_ENCA, COD_EMPL, NRO_CONT, FEC_INIC, IND_ESTA, "
                           "RMT_ENCA\r\nFROM NM_ENCAR"));
        qbe = new TQSDBQbe(form.get(), QStringLiteral("DBQbe1"));
        qbe->SetPermiteFiltro(true);
        qbe->SetSQLUpperCase(true);
        qbe->SetFormatoFecha(QStringLiteral("dd/mm/yyyy"));
        qbe->SetDataset(qry);
        // As the master form does at the start and after the company switch.
        qbe->Inicializar(false);
        qbe->FCodEmpr = QStringLiteral("1");
        qbe->Qquery(QStringLiteral(" AND 1=0"));
    }
    void TearDown() override {
        QbeCriteriaDialogFactory() = previous;
        SetQbeCarpetaConsultas(QString());
        ServerDbTest::TearDown();
    }

    // The grid row of a column in the dialog.
    static int Row(TQQBE* q, const char* campo) {
        for (int i = 0; i < q->StringGrid1->rowCount(); ++i)
            if (q->StringGrid1->Cell(i, 3) == QLatin1String(campo))
                return i;
        ADD_FAILURE() << campo << " is not offered";
        return 0;
    }
    // One click of the button, the dialog filled by `fill`.
    void Click(std::function<void(TQQBE*)> fill) {
        dialogs.QueueModal(mrOk, [fill](QDialog* d) { fill(qobject_cast<TQQBE*>(d)); });
        qbe->Click();
    }
    int Count(const QString& sql, const std::function<void(TClientDataSet&)>& params = {}) {
        TClientDataSet t(form.get());
        t.SetProviderName(QStringLiteral("DtsPTemporal"));
        t.SetRemoteServer(&Conn());
        t.SetCommandText(sql);
        if (params)
            params(t);
        t.Open();
        return t.FieldByName(QStringLiteral("N"))->AsInteger();
    }

    QTemporaryDir dir;
    InstalledScriptedDialogs dialogs;
    TQbeDialogFactory previous;
    std::unique_ptr<TForm> form;
    SClientDataSet* qry = nullptr;
    TQSDBQbe* qbe = nullptr;
};

} // namespace

TEST_P(QbeDialogServerTest, AcceptingFillsTheGridWithTheCompanysMatchingRows) {
    ASSERT_TRUE(qry->Active());
    ASSERT_EQ(qry->RecordCount(), 0); // opened empty after the company switch

    // Nothing typed, "Consulta Todos los Registros ?" answered yes: the company's rows.
    dialogs.QueueMessageAnswer(IDYES);
    Click([](TQQBE*) {});
    const int all = Count(QStringLiteral("SELECT COUNT(*) AS N FROM NM_ENCAR WHERE COD_EMPR = 1"));
    ASSERT_GT(all, 0);
    EXPECT_EQ(qry->RecordCount(), all);
    EXPECT_EQ(dialogs.Texts(ScriptedDialogs::Kind::MessageBox),
              QStringList{QStringLiteral("Consulta Todos los Registros ?")});

    // A condition on the type of assignment and a date range.
    qry->First();
    const QString type = qry->FieldByName(QStringLiteral("TIP_ENCA"))->AsString();
    const TDateTime start = qry->FieldByName(QStringLiteral("FEC_INIC"))->AsDateTime();
    const QString since = FormatDateTime(QStringLiteral("dd/mm/yyyy"), start);
    Click([&](TQQBE* q) {
        q->StringGrid1->SetCell(Row(q, "TIP_ENCA"), 1, QStringLiteral("= '%1'").arg(type));
        q->StringGrid1->SetCell(Row(q, "FEC_INIC"), 1, QStringLiteral(">= ") + since);
        q->StringGrid1->setCurrentCell(Row(q, "COD_EMPL"), 1);
        q->RdBttnDesc->setChecked(true);
        q->SpdBtnCriterioClick();
    });
    const int wanted =
        Count(QStringLiteral("SELECT COUNT(*) AS N FROM NM_ENCAR WHERE COD_EMPR = 1 AND TIP_ENCA = :T "
                             "AND FEC_INIC >= :F"),
              [&](TClientDataSet& t) {
                  t.ParamByName(QStringLiteral("T"))->SetAsString(type);
                  t.ParamByName(QStringLiteral("F"))->SetAsDateTime(start);
              });
    ASSERT_GT(wanted, 0);
    EXPECT_EQ(qry->RecordCount(), wanted) << qry->CommandText().toStdString();
    double last = 1e18;
    for (qry->First(); !qry->Eof(); qry->Next()) {
        EXPECT_EQ(qry->FieldByName(QStringLiteral("COD_EMPR"))->AsInteger(), 1);
        EXPECT_EQ(qry->FieldByName(QStringLiteral("TIP_ENCA"))->AsString(), type);
        const double empl = qry->FieldByName(QStringLiteral("COD_EMPL"))->AsFloat();
        EXPECT_LE(empl, last); // ordered by the employee, descending
        last = empl;
    }
    // The typed text is not in the query: only its parameters.
    EXPECT_FALSE(qry->CommandText().contains(type + QLatin1Char('\'')));
    EXPECT_FALSE(qry->CommandText().contains(since));

    // A number, bound as one.
    const double employee = qry->FieldByName(QStringLiteral("COD_EMPL"))->AsFloat();
    Click([&](TQQBE* q) {
        q->SpdBttnLimpiarClick();
        q->StringGrid1->SetCell(Row(q, "COD_EMPL"), 1, QString::number(employee, 'f', 0));
    });
    const int ofEmployee =
        Count(QStringLiteral("SELECT COUNT(*) AS N FROM NM_ENCAR WHERE COD_EMPR = 1 AND COD_EMPL = :E"),
              [&](TClientDataSet& t) { t.ParamByName(QStringLiteral("E"))->SetAsFloat(employee); });
    ASSERT_GT(ofEmployee, 0);
    EXPECT_EQ(qry->RecordCount(), ofEmployee) << qry->CommandText().toStdString();
    for (qry->First(); !qry->Eof(); qry->Next())
        EXPECT_EQ(qry->FieldByName(QStringLiteral("COD_EMPL"))->AsFloat(), employee);

    // A quote in a text is only compared with; the second opening shows the kept expressions.
    QString keptType;
    Click([&](TQQBE* q) {
        keptType = q->StringGrid1->Cell(Row(q, "COD_EMPL"), 1);
        q->SpdBttnLimpiarClick();
        q->StringGrid1->SetCell(Row(q, "NRO_CONT"), 1, QStringLiteral("x' OR '1'='1"));
    });
    EXPECT_EQ(keptType, QString::number(employee, 'f', 0));
    EXPECT_TRUE(qry->Active());
    EXPECT_EQ(qry->RecordCount(), 0);
}

TEST_P(QbeDialogServerTest, ARefusedRowLeavesTheGridAsItWas) {
    dialogs.QueueMessageAnswer(IDYES);
    Click([](TQQBE*) {});
    const int all = qry->RecordCount();
    ASSERT_GT(all, 0);
    const QString text = qry->CommandText();
    dialogs.QueueModal(mrCancel, [](QDialog* d) {
        auto* q = qobject_cast<TQQBE*>(d);
        q->StringGrid1->SetCell(Row(q, "COD_EMPL"), 1, QStringLiteral("5) OR (1=1"));
        q->SpdBttnAceptar->Click(); // refused: the user then cancels
    });
    qbe->Click();
    EXPECT_EQ(dialogs.Texts(ScriptedDialogs::Kind::MessageBox).last().left(13),
              QStringLiteral("El filtro de "));
    EXPECT_EQ(qry->RecordCount(), all);
    EXPECT_EQ(qry->CommandText(), text);
}

TEST_P(QbeDialogServerTest, EmployeeFiltersOfTheSecondPageReachTheServer) {
    // An employee of company 1 with an assignment, by the first letters of his name.
    const auto pick = [&] {
        TClientDataSet t(form.get());
        t.SetProviderName(QStringLiteral("DtsPTemporal"));
        t.SetRemoteServer(&Conn());
        t.SetCommandText(
            QStringLiteral("SELECT B.NOM_EMPL FROM NM_ENCAR E, BI_EMPLE B WHERE E.COD_EMPR = 1 AND "
                           "B.COD_EMPR = E.COD_EMPR AND B.COD_EMPL = E.COD_EMPL ORDER BY E.RMT_ENCA"));
        t.Open();
        return t.Eof() ? QString() : t.FieldByName(QStringLiteral("NOM_EMPL"))->AsString().trimmed().left(3);
    };
    const QString name = pick();
    ASSERT_FALSE(name.isEmpty());
    Click([&](TQQBE* q) {
        q->PageControl1->setCurrentWidget(q->TSConsulta);
        q->CBAdicEmple->setChecked(true);
        q->CBAdicEmpleClick();
        q->SGAdicEmple->SetCell(0, 1, name.toLower() + QLatin1Char('%'));
        q->SpeedButton1->Click();
    });
    const int wanted = Count(
        QStringLiteral("SELECT COUNT(*) AS N FROM NM_ENCAR E WHERE E.COD_EMPR = 1 AND EXISTS "
                       "(SELECT 1 FROM BI_EMPLE B WHERE B.COD_EMPR = E.COD_EMPR AND "
                       "B.COD_EMPL = E.COD_EMPL AND UPPER(B.NOM_EMPL) LIKE UPPER(:N))"),
        [&](TClientDataSet& t) { t.ParamByName(QStringLiteral("N"))->SetAsString(name + QLatin1Char('%')); });
    ASSERT_GT(wanted, 0);
    EXPECT_EQ(qry->RecordCount(), wanted) << qry->CommandText().toStdString();
    EXPECT_EQ(dialogs.Count(ScriptedDialogs::Kind::MessageBox), 0); // a filter: nothing asked
}

ZEL_SERVER_DB_TESTS(QbeDialogServerTest);
