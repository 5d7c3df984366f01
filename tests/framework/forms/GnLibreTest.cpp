/*
 * Covers the general services of TDtmGnLibre: its global instance pointer, date parts, report
 * values, parameter typing and above all ReConsultar, which sets a dataset's parameters and opens
 * it again only if needed. AsignarParametro decides how a value is stored, and ReConsultar then
 * compares values, checks that none is absent and opens the dataset. The server fixture routes
 * reads and writes through one counting session, because a write made there since the last read
 * also forces a new one. A counter on BeforeOpen tells a real re-run from a skipped one.
 */
#include "framework/forms/UGnLibre.h"

#include "framework/forms/USessionWrites.h"
#include "support/ServerFixture.h"

#include "framework/data/USClientDataSet.h"
#include "framework/data/USDatabase.h"
#include "framework/data/USQuery.h"
#include "platform/core/SysUtils.h"
#include "platform/data/Params.h"

#include <gtest/gtest.h>

namespace {

TEST(GnLibre, InstanceAndComponents) {
    {
        // The inner block ends the module's life before the last check: construction sets the
        // global pointer DtmGnLibre, and destruction has to clear it.
        TDtmGnLibre dtm;
        EXPECT_EQ(DtmGnLibre, &dtm);
        EXPECT_EQ(dtm.objectName(), "DtmGnLibre");
        EXPECT_EQ(dtm.gSmCodigoEmpresa, 0);
        EXPECT_EQ(dtm.DBGnLibre->objectName(), "DBGnLibre");
        EXPECT_FALSE(dtm.DBGnLibre->STransac());
        EXPECT_EQ(dtm.QryGnDloge->ProviderName(), "DtsPGnDloge");
        EXPECT_EQ(dtm.QryPais->CommandText(), "select * from gn_paise\r\n");
        EXPECT_EQ(dtm.QryInsGnDlogeCache->Connection(), dtm.DBGnLibre);
        // The error list is an in-memory dataset of one text column.
        dtm.CdsRptErrores->CreateDataSet();
        // The same 1024 characters at which the error log cuts its texts.
        EXPECT_EQ(dtm.CdsRptErrores->FieldByName(QStringLiteral("TXT_ERRO"))->Size(), 1024);
    }
    EXPECT_EQ(DtmGnLibre, nullptr);
}

TEST(GnLibre, DateParts) {
    // The fraction 0.75 is 18:00. The time of day must not push the last day of the year into the
    // next one.
    const TDateTime d = EncodeDate(2024, 12, 31) + 0.75;
    EXPECT_EQ(TDtmGnLibre::Year(d), 2024);
    EXPECT_EQ(TDtmGnLibre::Month(d), 12);
    EXPECT_EQ(TDtmGnLibre::Day(d), 31);
    EXPECT_EQ(TDtmGnLibre::Month(EncodeDate(2024, 2, 29)), 2);
    EXPECT_EQ(TDtmGnLibre::Day(TDateTime(0)), 30); // the zero date, 1899-12-30
}

TEST(GnLibre, ErrorReportValues) {
    TDtmGnLibre dtm;
    dtm.gStCodUsua = QStringLiteral("ADMIN");
    dtm.gStCodProg = QStringLiteral("NMENCAR");
    dtm.gStRptDefinicion = QStringLiteral("Proceso de encargos");
    struct Case {
        const char* var;
        Variant expected;
    };
    // The name gStNomProg is answered with the program code, while gStCodProg itself is not known
    // to the report. An unknown name leaves the value as it came, which is why each round starts
    // from "como vino".
    const Case cases[] = {
        {"gStCodUsua", "ADMIN"},
        {"gStNomProg", "NMENCAR"},
        {"gStTituloReporte", "Reporte Errores"},
        {"gStRptDefinicion", "Proceso de encargos"},
        {"gstcodusua", "como vino"}, // names are compared exactly
        {"gStCodProg", "como vino"},
    };
    for (const Case& c : cases) {
        Variant v = QStringLiteral("como vino");
        dtm.RptErroresGetValue(QString::fromLatin1(c.var), v);
        EXPECT_TRUE(v.SameAs(c.expected)) << c.var << ": " << v.AsString().toStdString();
    }
    // A title set by the caller replaces the default "Reporte Errores", which applies as long as
    // gStTituloRpt is empty.
    dtm.gStTituloRpt = QStringLiteral("Errores del cierre");
    Variant v;
    dtm.RptErroresGetValue(QStringLiteral("gStTituloReporte"), v);
    EXPECT_EQ(v.AsString(), "Errores del cierre");
}

TEST(GnLibre, ParameterTypingByDeclaredTypeOrByValue) {
    const TDateTime when = EncodeDate(2024, 3, 5) + 0.5;
    struct Case {
        const char* name;
        TFieldType declared;
        Variant value;
        TFieldType type;
        Variant stored;
    };
    // A declared type wins and the value is converted to it: "007" becomes 7 for a smallint.
    // Without a declared type the value decides, so the same "007" stays text and keeps its zeros,
    // as codes need. The shifted value 2 to the power of 40 does not fit in 32 bits and has to
    // stay a 64-bit number.
    const Case cases[] = {
        {"string takes the text", TFieldType::ftString, 12, TFieldType::ftString, "12"},
        {"smallint from a numeric text", TFieldType::ftSmallint, "007", TFieldType::ftSmallint, 7},
        {"integer from a float", TFieldType::ftInteger, 3.0, TFieldType::ftInteger, 3},
        {"float from an integer", TFieldType::ftFloat, 2, TFieldType::ftFloat, 2.0},
        {"currency is assigned as float", TFieldType::ftCurrency, Variant::Currency(1.5), TFieldType::ftFloat,
         1.5},
        {"date drops the time", TFieldType::ftDate, when, TFieldType::ftDate, TDateTime(when.DatePart())},
        {"date-time keeps it", TFieldType::ftDateTime, when, TFieldType::ftDateTime, when},
        {"undeclared: text with leading zeros unchanged", TFieldType::ftUnknown, "007", TFieldType::ftString,
         "007"},
        {"undeclared: number 12 is integer 12", TFieldType::ftUnknown, 12, TFieldType::ftInteger, 12},
        {"undeclared: double", TFieldType::ftUnknown, 1.25, TFieldType::ftFloat, 1.25},
        {"undeclared: date as date-time", TFieldType::ftUnknown, when, TFieldType::ftDateTime, when},
        {"undeclared: 64-bit kept as it is", TFieldType::ftUnknown, qint64(1) << 40, TFieldType::ftLargeint,
         qint64(1) << 40},
        {"undeclared: boolean kept as it is", TFieldType::ftUnknown, true, TFieldType::ftBoolean, true},
        {"other declared type goes by value", TFieldType::ftFixedChar, "S", TFieldType::ftString, "S"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TParam p(QStringLiteral("P"), c.declared);
        TDtmGnLibre::AsignarParametro(&p, c.value);
        // The parameter's type is checked apart from its value because the assignment can change
        // it: a currency parameter ends up as ftFloat.
        EXPECT_EQ(p.DataType(), c.type);
        EXPECT_TRUE(p.Value().SameAs(c.stored)) << p.Value().AsString().toStdString();
    }
    TParam bad(QStringLiteral("P"), TFieldType::ftInteger);
    // A text that is no number must fail to convert instead of being stored as zero.
    EXPECT_THROW(TDtmGnLibre::AsignarParametro(&bad, "doce"), EConvertError);
}

TEST(GnLibre, ReConsultarRefusesBeforeOpening) {
    TDtmGnLibre dtm;
    SClientDataSet ds(&dtm);
    ds.setObjectName(QStringLiteral("QryNmContr"));
    ds.SetProviderName(QStringLiteral("DtsPTemporal"));
    ds.SetCommandText(
        QStringLiteral("SELECT * FROM NM_CONTR WHERE COD_EMPR = :PSM_COD_EMPR AND COD_EMPL = :PIN_COD_EMPL"));
    // No server is needed: the checks come before the dataset is opened.
    try {
        // The second parameter has no earlier value that the null could leave in place, so there
        // is nothing to run the query with. The message counts parameters from 1.
        dtm.ReConsultar(&ds, {1, Variant::Null()}, true);
        ADD_FAILURE() << "a parameter without value was accepted";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No se ha asignado el parámetro 2 de la consulta QryNmContr"));
    }
    EXPECT_FALSE(ds.Active());
    EXPECT_TRUE(ds.Params()[0]->Value().SameAs(1)); // assigned before the check
    // Three values for two parameters are refused; fewer values than parameters are allowed, as
    // the server tests show.
    EXPECT_THROW(dtm.ReConsultar(&ds, {1, 2, 3}), EListError);
    EXPECT_FALSE(ds.Active());
    // A value that does not convert to the declared type reaches the caller; still closed.
    ds.Params()[1]->SetDataType(TFieldType::ftInteger);
    EXPECT_THROW(dtm.ReConsultar(&ds, {1, "x"}), EConvertError);
    EXPECT_FALSE(ds.Active());
}

// ---- against the real server

class GnLibreServer : public ServerDbTest {
protected:
    void SetUp() override {
        ServerDbTest::SetUp();
        if (IsSkipped())
            return;
        // The session wraps the fixture's connection, so what the tests send through it is passed
        // on and its writes are noticed.
        session.SetInner(&Conn());
        qry.setObjectName(QStringLiteral("QryGnDivip"));
        qry.SetProviderName(QStringLiteral("DtsPTemporal"));
        qry.SetRemoteServer(&session);
        qry.SetCommandText(
            QStringLiteral("SELECT COD_DPTO, COD_MPIO, NOM_MPIO FROM GN_DIVIP WHERE COD_PAIS = "
                           ":PSM_COD_PAIS AND COD_DPTO >= :PSM_COD_DPTO AND NOM_MPIO <> :PST_NOM_MPIO "
                           "ORDER BY COD_DPTO, COD_MPIO, COD_LOCA"));
        // BeforeOpen fires once for each real opening, so the difference between two readings
        // tells whether ReConsultar ran the query or skipped it.
        qry.BeforeOpen = [this](TDataSet*) { ++opens; };
    }
    // Goes through session and not through the raw connection; a write that bypassed it would not
    // make the rows stale.
    void Exec(const QString& sql, const VariantList& values = {}) {
        Variant out;
        QString error;
        VariantList in{sql};
        in << values;
        ASSERT_EQ(CallByName(session, QStringLiteral("EjecutarSQL"), Variant(in), out, error).AsInteger(), 0)
            << error.toStdString();
    }
    QString Nombre() const { return qry.FieldByName(QStringLiteral("NOM_MPIO"))->AsString(); }

    // Declared before the datasets so that it is destroyed after them, as qry keeps a pointer to
    // it.
    TWriteCountingAppServer session;
    TDtmGnLibre dtm;
    SClientDataSet qry;
    int opens = 0;
};

TEST_P(GnLibreServer, ReConsultarReRunsOnlyWhenItMust) {
    // Departments of country 1 from 5 on: 5 ANTIOQUIA, 5/1 MEDELLIN, 5/1/1 EL POBLADO, 11 ..., 76 ...
    struct Step {
        const char* what;
        VariantList values;
        bool force;
        bool rerun;
        VariantList params; // what the parameters hold afterwards
        int rows;
    };
    // The steps build on each other: each one starts from the rows and parameters the previous one
    // left. In the fifth, the null keeps department 5 and the third value changes from "X" to
    // "MEDELLIN", which takes one town out: 7 rows become 6. From department 11 on there are 4.
    // Fewer values than parameters leave the rest as they were, so {1, 5} at the end still
    // excludes MEDELLIN.
    const Step steps[] = {
        {"closed: runs", {1, 5, "X"}, false, true, {1, 5, "X"}, 7},
        {"open with the same values: skipped", {1, 5, "X"}, false, false, {1, 5, "X"}, 7},
        {"the same values forced: runs", {1, 5, "X"}, true, true, {1, 5, "X"}, 7},
        {"fewer values that match: skipped", {1, 5}, false, false, {1, 5, "X"}, 7},
        {"a null never matches and keeps its value",
         {1, Variant::Null(), "MEDELLIN"},
         false,
         true,
         {1, 5, "MEDELLIN"},
         6},
        {"unassigned is kept too", {Variant(), 11}, false, true, {1, 11, "MEDELLIN"}, 4},
        {"no values always runs", {}, false, true, {1, 11, "MEDELLIN"}, 4},
        {"nothing found: open and empty", {1, 99}, false, true, {1, 99, "MEDELLIN"}, 0},
        {"a value that differs: runs", {1, 5}, false, true, {1, 5, "MEDELLIN"}, 6},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Moves the cursor off the first row, so that RecNo 1 below proves that a skipped run also
        // returns to the start.
        if (qry.Active() && !qry.IsEmpty())
            qry.Last();
        const int before = opens;
        dtm.ReConsultar(&qry, s.values, s.force);
        EXPECT_EQ(opens - before, s.rerun ? 1 : 0);
        ASSERT_TRUE(qry.Active());
        // Checks the parameters after the run, including those for which the step passed a null or
        // no value at all.
        for (int i = 0; i < s.params.size(); ++i)
            EXPECT_TRUE(qry.Params()[i]->Value() == s.params[i]) << i;
        EXPECT_EQ(qry.RecordCount(), s.rows);
        if (s.rows > 0) {
            EXPECT_EQ(qry.RecNo(), 1); // the cursor stands on the first row, re-run or not
        }
    }
    EXPECT_EQ(Nombre(), "ANTIOQUIA");
}

TEST_P(GnLibreServer, AWriteThroughTheSessionMakesTheRowsStale) {
    dtm.ReConsultar(&qry, {1, 5, "X"});
    EXPECT_EQ(Nombre(), "ANTIOQUIA");
    // Changes a row that qry is showing while its parameters stay the same. Comparing values alone
    // would skip the next call and leave the old name on display.
    Exec(QStringLiteral(
             "UPDATE GN_DIVIP SET NOM_MPIO = :NOM WHERE COD_PAIS = 1 AND COD_DPTO = 5 AND COD_MPIO = 0"),
         {QStringLiteral("ANTIOQUIA NUEVA")});
    const int before = opens;
    dtm.ReConsultar(&qry, {1, 5, "X"});
    EXPECT_EQ(opens - before, 1);
    EXPECT_EQ(Nombre(), "ANTIOQUIA NUEVA");
    // Reading the clock writes nothing: the next call is skipped again.
    CallByName(session, QStringLiteral("BuscarFechaServidor"));
    dtm.ReConsultar(&qry, {1, 5, "X"});
    EXPECT_EQ(opens - before, 1);

    // The dataset's own save counts as well (applied through the same session).
    SClientDataSet paises;
    paises.setObjectName(QStringLiteral("QryGnPaise"));
    paises.SetProviderName(QStringLiteral("DtsPTemporal"));
    paises.SetRemoteServer(&session);
    paises.SetCommandText(QStringLiteral("SELECT * FROM GN_PAISE WHERE COD_PAIS = :PSM_COD_PAIS"));
    dtm.ReConsultar(&paises, {1});
    // The generation is a number that rises with the writes of the session; comparing it with an
    // earlier reading tells whether something was written in between.
    const quint64 generation = SessionWriteGeneration();
    paises.Edit();
    paises.FieldByName(QStringLiteral("ABR_PAIS"))->SetAsString(QStringLiteral("CO"));
    // No separate apply call follows: posting the edit is enough to send the change and raise the
    // generation.
    paises.Post();
    EXPECT_GT(SessionWriteGeneration(), generation);
    dtm.ReConsultar(&qry, {1, 5, "X"});
    // The edit was made in GN_PAISE, which qry does not read, and still forces a re-run. Staleness
    // is judged per session, not per table.
    EXPECT_EQ(opens - before, 2);

    // A dataset opened elsewhere was read at a moment the re-run does not know: read again once.
    SClientDataSet fresh;
    fresh.setObjectName(QStringLiteral("QryGnPaise2"));
    fresh.SetProviderName(QStringLiteral("DtsPTemporal"));
    fresh.SetRemoteServer(&session);
    fresh.SetCommandText(paises.CommandText());
    fresh.Params()[0]->SetValue(1);
    int freshOpens = 0;
    fresh.BeforeOpen = [&](TDataSet*) { ++freshOpens; };
    // Opened directly, so ReConsultar has no record of when the rows were read. The count goes to
    // 1 here, to 2 with the first call, and stays at 2 because the second call finds the rows
    // current.
    fresh.Open();
    dtm.ReConsultar(&fresh, {1});
    dtm.ReConsultar(&fresh, {1});
    EXPECT_EQ(freshOpens, 2);
    EXPECT_EQ(fresh.FieldByName(QStringLiteral("ABR_PAIS"))->AsString(), "CO");
}

TEST_P(GnLibreServer, ParametersTakeTheirDeclaredTypes) {
    qry.Params()[0]->SetDataType(TFieldType::ftSmallint);
    qry.Params()[1]->SetDataType(TFieldType::ftInteger);
    qry.Params()[2]->SetDataType(TFieldType::ftString);
    // Each value arrives in another type than the one declared: the text "1" becomes 1, 11.0
    // becomes 11 and the number 7 becomes "7".
    dtm.ReConsultar(&qry, {"1", 11.0, 7});
    EXPECT_TRUE(qry.Params()[0]->Value().SameAs(1));
    EXPECT_EQ(qry.Params()[0]->DataType(), TFieldType::ftSmallint);
    EXPECT_TRUE(qry.Params()[1]->Value().SameAs(11));
    EXPECT_TRUE(qry.Params()[2]->Value().SameAs("7"));
    EXPECT_EQ(qry.RecordCount(), 4);

    // A failure of the server reaches the caller and leaves the dataset closed.
    qry.SetCommandText(QStringLiteral("SELECT * FROM NO_EXISTE WHERE COD = :PIN_COD"));
    // The dataset was open with valid rows before. After the failure it must be closed, so that
    // the old rows are not taken for the result of the new query.
    EXPECT_THROW(dtm.ReConsultar(&qry, {1}), Exception);
    EXPECT_FALSE(qry.Active());
}

TEST_P(GnLibreServer, DirectQueriesOverTheSessionConnection) {
    // Uses a connection and login of its own instead of session, since the engine name is taken
    // from the output of the login.
    auto conn = Server().Connect(QString());
    const TCallResult login = ServerFixture::Login(*conn, QStringLiteral("DEMO"), QStringLiteral("demo"));
    ASSERT_EQ(login.result.AsInteger(), 0) << login.error.toStdString();
    const QString engine = login.out.value(0).AsString();
    EXPECT_FALSE(engine.isEmpty());
    // Connects the module's own database over that connection; queries such as q can run only
    // after this.
    dtm.ConectarDBGnLibre(conn.get(), engine);
    EXPECT_TRUE(dtm.DBGnLibre->Connected());
    EXPECT_EQ(dtm.DBGnLibre->DriverName(), engine);

    SQuery q(&dtm);
    q.setObjectName(QStringLiteral("QryGnPaise"));
    q.SetConnection(dtm.DBGnLibre);
    q.SetCommandText(QStringLiteral("SELECT NOM_PAIS FROM GN_PAISE WHERE COD_PAIS = :PSM_COD_PAIS"));
    // ReConsultar also accepts an SQuery and opens it in the same way as a client dataset.
    dtm.ReConsultar(&q, {1});
    ASSERT_TRUE(q.Active());
    EXPECT_EQ(q.FieldByName(QStringLiteral("NOM_PAIS"))->AsString(), "COLOMBIA");
    // Country 2 has no row: finding nothing is a normal, empty result and raises no error.
    dtm.ReConsultar(&q, {2}, true);
    EXPECT_TRUE(q.IsEmpty());
}

ZEL_SERVER_DB_TESTS(GnLibreServer);

} // namespace
