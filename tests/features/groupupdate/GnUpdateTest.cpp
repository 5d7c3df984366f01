/*
 * Checks a bulk update from building its SQL to running it from a form. ConstruirSentenciaGrupo
 * turns a selection's SELECT, main table and keys into one UPDATE, ValoresSentenciaGrupo lines up
 * the values with its parameters, and AplicarActualizacionGrupo runs it and writes an audit row.
 * The dialog supplies the list of changes that feeds the statement. The server tests seed known
 * rows, open a selection, build the statement from that open dataset and compare the table before
 * and after through a second connection.
 */
#include "features/groupupdate/GnUpdateComando.h"
#include "features/groupupdate/GnUpdateSql.h"
#include "features/groupupdate/UGnUpdate.h"

#include "framework/data/USClientDataSet.h"
#include "framework/forms/UgnnormaServidor.h"
#include "framework/qbe/UQSDBQbe.h"
#include "platform/core/Exceptions.h"
#include "platform/data/Fields.h"
#include "platform/data/Params.h"
#include "server/db/DbUtil.h"
#include "support/ScriptedDialogs.h"
#include "support/ServerFixture.h"

#include <QTableWidget>

#include <gtest/gtest.h>

// The group update: the statement over a selection (pure), the dialog, and the update run on the
// real server over both databases, alone and through the master form's command.

namespace {

QString S(const char* s) {
    return QString::fromUtf8(s);
}

// The default keys are the two key columns of GN_CCOST. Passing an empty list instead gives the
// case of a selection without a key.
TSeleccionGrupo Seleccion(const char* sql, QStringList llaves = {S("COD_EMPR"), S("COD_CCOS")}) {
    TSeleccionGrupo s;
    s.sql = S(sql);
    s.tablaPrincipal = S("GN_CCOST");
    s.llaves = std::move(llaves);
    return s;
}

// A single change, so the generated statement has one value parameter, PGU_1, ahead of the audit
// ones.
const QList<TCambioGrupo> kNombre{{S("NOM_CCOS"), Variant(S("X")), TFieldType::ftString}};

} // namespace

// The condition has a top-level OR, a trailing comment and an ORDER BY. The comment and the
// ordering must go, because a comment kept at the end would swallow the closing parentheses, while
// the condition must stay whole.
TEST(GnUpdateSql, TheStatementNamesTheSelectionsRowsByTheirKey) {
    const TSentenciaGrupo s = ConstruirSentenciaGrupo(
        Seleccion("SELECT C.* FROM GN_CCOST C WHERE C.COD_EMPR = :PSM_COD_EMPR OR C.COD_CCOS = 5 -- x\n"
                  "ORDER BY C.COD_CCOS"),
        kNombre);
    // The keys are bare in the outer WHERE but carry the alias C inside the subquery, where the
    // selection's own tables are in scope.
    EXPECT_EQ(s.sql, S("UPDATE GN_CCOST SET\r\n  NOM_CCOS = :PGU_1,\r\n  ACT_USUA = :PST_COD_USUA,\r\n"
                       "  ACT_HORA = :PDT_ACT_HORA,\r\n  ACT_ESTA = :PST_ACT_ESTA\r\n"
                       "WHERE (COD_EMPR, COD_CCOS) IN (SELECT C.COD_EMPR, C.COD_CCOS\r\n  FROM GN_CCOST C\r\n"
                       "  WHERE (C.COD_EMPR = :PSM_COD_EMPR OR C.COD_CCOS = 5))"));
    // The values are matched to these names by position: first the changes, then user, time and
    // state, and last the parameters of the selection itself.
    EXPECT_EQ(s.parametros,
              (QStringList{"PGU_1", "PST_COD_USUA", "PDT_ACT_HORA", "PST_ACT_ESTA", "PSM_COD_EMPR"}));
    EXPECT_EQ(s.tabla, S("GN_CCOST"));

    TParams p;
    p.CreateParam(TFieldType::ftSmallint, S("PSM_COD_EMPR"))->SetAsInteger(2);
    // The user is passed with spaces around it and must come out trimmed. The state is not passed
    // at all: the function supplies M itself.
    const VariantList v = ValoresSentenciaGrupo(s, p, S(" DEMO "), Variant(S("hora")));
    ASSERT_EQ(v.size(), 5);
    EXPECT_EQ(v[0].AsString(), S("X"));
    EXPECT_EQ(v[1].AsString(), S("DEMO"));
    EXPECT_EQ(v[3].AsString(), S("M"));
    EXPECT_EQ(v[4].AsInteger(), 2);
    // A selection parameter without a value raises an error. Going on with a null would make the
    // update match other rows than the ones the user saw.
    EXPECT_THROW(ValoresSentenciaGrupo(s, TParams(), S("DEMO"), Variant()), Exception)
        << "no value for the company";

    // A join: the main table under its alias, the other tables and the whole condition kept.
    const TSentenciaGrupo j = ConstruirSentenciaGrupo(
        Seleccion(
            "SELECT E.* FROM NM_ENCAR E JOIN GN_CCOST K ON K.COD_EMPR = E.COD_EMPR WHERE E.COD_EMPR = 1"),
        kNombre);
    // The select list names E.*, yet the keys are taken from K, the alias of the main table,
    // because that is the table being updated.
    EXPECT_TRUE(j.sql.endsWith(S("IN (SELECT K.COD_EMPR, K.COD_CCOS\r\n  FROM NM_ENCAR E JOIN GN_CCOST K ON "
                                 "K.COD_EMPR = E.COD_EMPR\r\n  WHERE (E.COD_EMPR = 1))")))
        << j.sql.toStdString();
}

// Each selection here has no clear set of main table rows to update, so building the statement
// must throw before any SQL is run.
TEST(GnUpdateSql, SelectionsThatCannotBeCarriedOverAreRefused) {
    struct Caso {
        const char* nombre;
        TSeleccionGrupo sel;
    };
    // Without a condition the update would reach the whole table. With the main table listed
    // twice, it is unclear whether A or B supplies the keys. The LIMIT would be lost if only the
    // condition were carried over. A selection that already uses :PGU_1 would clash with the name
    // generated for the first change.
    const Caso casos[] = {
        {"no condition", Seleccion("SELECT * FROM GN_CCOST ORDER BY COD_CCOS")},
        {"grouped",
         Seleccion("SELECT COD_EMPR, COUNT(*) FROM GN_CCOST WHERE COD_EMPR = 1 GROUP BY COD_EMPR")},
        {"limited", Seleccion("SELECT * FROM GN_CCOST WHERE COD_EMPR = 1 LIMIT 2")},
        {"compound", Seleccion("SELECT * FROM GN_CCOST WHERE COD_EMPR = 1 UNION SELECT * FROM GN_CCOST")},
        {"main table not queried", Seleccion("SELECT * FROM NM_ENCAR WHERE COD_EMPR = 1")},
        {"main table twice",
         Seleccion("SELECT A.* FROM GN_CCOST A, GN_CCOST B WHERE A.COD_EMPR = B.COD_EMPR")},
        {"no key", Seleccion("SELECT * FROM GN_CCOST WHERE COD_EMPR = 1", {})},
        {"open text", Seleccion("SELECT * FROM GN_CCOST WHERE NOM_CCOS = 'abc")},
        {"reserved parameter", Seleccion("SELECT * FROM GN_CCOST WHERE COD_EMPR = :PGU_1")},
    };
    for (const Caso& c : casos)
        EXPECT_THROW(ConstruirSentenciaGrupo(c.sel, kNombre), Exception) << c.nombre;
    try {
        // The selection is valid here, so the empty list of changes is what gets refused. The
        // message is the one the dialog shows when nothing was typed.
        ConstruirSentenciaGrupo(Seleccion("SELECT * FROM GN_CCOST WHERE COD_EMPR = 1"), {});
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), S("No Existen Modificaciones Para Actualizar!!!"));
    }
}

// The callback queued below plays the user while the dialog is open: it accepts with nothing
// typed, then with one bad value, then with all values good. Only the third attempt may close the
// dialog with success.
TEST(GnUpdateDialogo, ValuesAreReadByTheirTypesAndTheDialogStaysOnABadOne) {
    InstalledScriptedDialogs dialogs;
    // The format settings are shared by the whole program, so they are reset first. The inputs 1,5
    // and 31/12/2024 depend on the decimal comma and the day-first date.
    FormatSettings() = TFormatSettings();
    QList<TArregloCampos> campos{{S("NOM_CCOS"), S("Nombre"), S("S"), {}, TFieldType::ftString},
                                 {S("VAL_HORA"), S("Valor hora"), S("N"), {}, TFieldType::ftFloat},
                                 {S("NUM_DIAS"), S("Días"), S("N"), {}, TFieldType::ftInteger},
                                 {S("FEC_CAMB"), S("Fecha"), S("D"), {}, TFieldType::ftDateTime}};
    QString caption;
    int filaMostrada = -1;
    QList<TCambioGrupo> cambios;
    // The queued result is cancel, yet the call below must return true, so success has to come
    // from the dialog's own accept and not from the script.
    dialogs.QueueModal(mrCancel, [&](QDialog* d) {
        auto* f = qobject_cast<TFrmGnUpdate*>(d);
        // A failed assertion leaves only this callback; the test body goes on after it.
        ASSERT_TRUE(f);
        caption = f->Caption();
        // Column 1 holds the field's label and cannot be selected, while column 3 is where the new
        // value is typed.
        EXPECT_FALSE(f->StrngGrdUpdate->item(0, 1)->flags() & Qt::ItemIsSelectable);
        EXPECT_TRUE(f->StrngGrdUpdate->item(0, 3)->flags() & Qt::ItemIsEditable);
        f->BtnSiClick(); // nothing typed
        // The search ignores case, for the accented letter's neighbours too: díAS finds Días in
        // row 2.
        f->EdtCamposChange(S("díAS"));
        EXPECT_EQ(f->StrngGrdUpdate->currentRow(), 2);
        f->StrngGrdUpdate->item(0, 3)->setText(S(" O'Brien Ñandú "));
        f->StrngGrdUpdate->item(1, 3)->setText(S("1,5"));
        f->StrngGrdUpdate->item(2, 3)->setText(S("2,5")); // not whole
        f->StrngGrdUpdate->item(3, 3)->setText(S("31/12/2024"));
        // Puts the cursor on row 0, so that finding it on row 2 after the refused accept proves
        // the dialog moved it to the bad value.
        f->StrngGrdUpdate->setCurrentCell(0, 3);
        f->BtnSiClick();
        filaMostrada = f->StrngGrdUpdate->currentRow();
        f->StrngGrdUpdate->item(2, 3)->setText(S("3"));
        f->BtnSiClick();
    });
    TFrmGnUpdate dlg;
    ASSERT_TRUE(dlg.FboGn_EstructurarCambios(campos, cambios));
    EXPECT_TRUE(caption.endsWith(S(" - Actualización en Grupo.")) && caption.startsWith(S("Tervix ")));
    const QStringList textos = dialogs.Texts(ScriptedDialogs::Kind::MessageBox);
    // Two messages for three accepts: the last one went through silently.
    ASSERT_EQ(textos.size(), 2);
    EXPECT_EQ(textos[0], S("No Existen Modificaciones Para Actualizar!!!"));
    EXPECT_EQ(textos[1], S("El valor de \"Días\" no es válido: 2,5\rSe espera un número entero."));
    EXPECT_EQ(filaMostrada, 2);
    // The earlier refused accept must leave no entries behind, so the list has one change per
    // field and not a mixture of two attempts.
    ASSERT_EQ(cambios.size(), 4);
    // Outer spaces are trimmed, while the apostrophe and the accented letters survive.
    EXPECT_EQ(cambios[0].valor.AsString(), S("O'Brien Ñandú"));
    EXPECT_DOUBLE_EQ(cambios[1].valor.AsFloat(), 1.5);
    EXPECT_EQ(cambios[2].valor.AsInteger(), 3);
    EXPECT_EQ(cambios[3].valor.AsDateTime(), EncodeDate(2024, 12, 31));
}

// ---- against the real server

namespace {

// Gives each test five known cost centres, a second connection for looking at the table directly,
// and a dataset on the session's connection that plays the form's selection. Looking through db
// shows what was really committed, not what the dataset has in memory.
class GnUpdateServer : public ServerDbTest {
protected:
    void SetUp() override {
        ServerDbTest::SetUp();
        // A skip in the base class only returns from the base SetUp. Without this check the code
        // would go on to open a database that may not be there.
        if (IsSkipped())
            return;
        db = Server().OpenDb();
        // Cost centres 9001-9004 in companies 1 and 2, with the same names in both.
        const char* filas[][3] = {{"1", "9001", "ALFA"},
                                  {"1", "9002", "BETA"},
                                  {"1", "9003", "GAMMA"},
                                  {"2", "9001", "ALFA"},
                                  {"2", "9004", "DELTA"}};
        // The seed dates run 5, 10, 15, 20 and 25 January, in the order of the rows above.
        int dia = 1;
        for (const auto& f : filas)
            Db::Exec(*db,
                     S("INSERT INTO GN_CCOST (COD_EMPR, COD_CCOS, NOM_CCOS, ACT_USUA, ACT_HORA, ACT_ESTA) "
                       "VALUES (:E, :C, :N, 'SEED', :H, 'A')"),
                     {{S("E"), QString::fromLatin1(f[0]).toInt()},
                      {S("C"), QString::fromLatin1(f[1]).toInt()},
                      {S("N"), QString::fromLatin1(f[2])},
                      {S("H"), EncodeDate(2024, 1, dia++ * 5)}});
        // Taken after the inserts, so it holds the state that a failed update must restore.
        antes = Filas();
        qry = std::make_unique<SClientDataSet>();
        qry->setObjectName(S("QryGnCcost"));
        qry->SetProviderName(S("DtsPTemporal"));
        qry->SetSMainTable(S("GN_CCOST"));
        qry->SetRemoteServer(&Conn());
    }
    // The dataset points to the connection owned outside this class, so it is released before the
    // base class tears down.
    void TearDown() override {
        qry.reset();
        db.reset();
        ServerDbTest::TearDown();
    }
    // Every cost centre: "company/code" → "name|user|state".
    QMap<QString, QString> Filas() {
        // Reads the whole table and not just the seeded rows, so that a change to a row outside
        // the selection is noticed as well.
        QMap<QString, QString> out;
        for (const auto& r :
             Db::Query(*db, S("SELECT COD_EMPR, COD_CCOS, NOM_CCOS, ACT_USUA, ACT_ESTA FROM GN_CCOST")))
            out.insert(QStringLiteral("%1/%2").arg(r[0].AsInteger()).arg(r[1].AsInteger()),
                       r[2].AsString().trimmed() + u'|' + r[3].AsString().trimmed() + u'|' +
                           r[4].AsString().trimmed());
        return out;
    }
    // The keys of the selection's rows.
    QStringList Claves() {
        // Moves the cursor to the end. The keys come in the selection's own order, which matters
        // where a test compares the list directly.
        QStringList out;
        for (qry->First(); !qry->Eof(); qry->Next())
            out << QStringLiteral("%1/%2")
                       .arg(qry->FieldByName(S("COD_EMPR"))->AsInteger())
                       .arg(qry->FieldByName(S("COD_CCOS"))->AsInteger());
        return out;
    }
    // Builds the statement from whatever qry currently holds: its command text and the fields
    // flagged as keys. The callers open the dataset first, so that both belong to the same query.
    // It throws when the selection cannot be carried over.
    TSentenciaGrupo Sentencia(const QString& nombre) {
        TSeleccionGrupo sel;
        sel.sql = qry->CommandText();
        sel.tablaPrincipal = S("GN_CCOST");
        for (TField* f : qry->Fields())
            if (f->ProviderFlags().testFlag(pfInKey))
                sel.llaves << f->FieldName().toUpper();
        return ConstruirSentenciaGrupo(sel, {{S("NOM_CCOS"), Variant(nombre), TFieldType::ftString}});
    }
    // Counts only entries of type E for this table, so that other activity in the log does not
    // disturb the comparison.
    int FilasAuditoria() {
        return Db::Scalar(*db,
                          S("SELECT COUNT(*) FROM GN_LOGBO WHERE LOG_TIPO = 'E' AND LOG_TABL = 'GN_CCOST'"))
            .AsInteger();
    }

    std::unique_ptr<IDbConnection> db;
    std::unique_ptr<SClientDataSet> qry;
    QMap<QString, QString> antes;
};

} // namespace

TEST_P(GnUpdateServer, OnlyTheSelectionsRowsChange) {
    // The quotes, the long dash and the accented letters would expose faulty quoting or a lost
    // encoding on the way to the database.
    const QString nombre = S("O'Brien – Ñandú \"Sur\"");
    struct Caso {
        const char* nombre;
        const char* sql;
        std::function<void(SClientDataSet&)> parametros;
    };
    // In the first case the comment sits in the middle of the condition and ends at the line
    // break. If that break were lost, the rest of the condition would become part of the comment.
    // The second case picks three rows, 1/9001, 2/9001 and 2/9004, and needs its OR kept together.
    const Caso casos[] = {
        {"company filter with a comment and ORDER BY",
         "SELECT C.COD_EMPR, C.COD_CCOS, C.NOM_CCOS FROM GN_CCOST C WHERE C.COD_EMPR = :PSM_COD_EMPR -- "
         "empresa\n"
         "AND C.COD_CCOS > 9000 ORDER BY C.COD_CCOS DESC",
         [](SClientDataSet& q) { q.ParamByName(S("PSM_COD_EMPR"))->SetAsInteger(1); }},
        {"condition with a top-level OR",
         "SELECT * FROM GN_CCOST WHERE COD_CCOS = 9001 OR COD_CCOS = 9004 ORDER BY COD_EMPR",
         {}},
        {"date filter",
         "SELECT C.* FROM GN_CCOST C WHERE C.COD_EMPR = 1 AND C.COD_CCOS > 9000 AND C.ACT_HORA >= :PDT_DESDE",
         [](SClientDataSet& q) { q.ParamByName(S("PDT_DESDE"))->SetAsDateTime(EncodeDate(2024, 1, 10)); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Undoes the previous case's name, user and state but not ACT_HORA, which the update also
        // writes. The date filter may therefore match more rows than the seed dates suggest, so
        // the expected rows are read from the dataset and not written down.
        Db::Exec(*db, S("UPDATE GN_CCOST SET NOM_CCOS = 'ALFA', ACT_ESTA = 'A', ACT_USUA = 'SEED' WHERE "
                        "COD_CCOS > 9000"));
        antes = Filas();
        qry->Close();
        qry->SetCommandText(S(c.sql));
        if (c.parametros)
            c.parametros(*qry);
        qry->Open();
        // Read before the update runs, because these keys decide which rows may change.
        const QStringList claves = Claves();
        ASSERT_FALSE(claves.isEmpty());
        const int auditoria = FilasAuditoria();
        // The result is the number of rows updated, and it must equal the number of rows the
        // selection showed.
        EXPECT_EQ(AplicarActualizacionGrupo(qry.get(), Sentencia(nombre), S("DEMO")), claves.size());
        const QMap<QString, QString> despues = Filas();
        // Goes over every row that existed before: those in the selection must have the new name,
        // user and state, and all others must be identical to the snapshot.
        for (auto it = antes.constBegin(); it != antes.constEnd(); ++it)
            EXPECT_EQ(despues.value(it.key()), claves.contains(it.key()) ? nombre + S("|DEMO|M") : it.value())
                << it.key().toStdString();
        // One audit entry for each statement, however many rows it changed.
        EXPECT_EQ(FilasAuditoria(), auditoria + 1);
    }
    // The audit row holds the statement.
    const Variant regi =
        Db::Scalar(*db, S("SELECT LOG_REGI FROM GN_LOGBO WHERE LOG_TIPO = 'E' ORDER BY RMT_LOGB DESC"));
    EXPECT_TRUE(regi.AsString().startsWith(S("UPDATE GN_CCOST SET"))) << regi.AsString().toStdString();
}

// The criteria of the query-by-example button, with the company condition it adds, carry over.
TEST_P(GnUpdateServer, QueryByExampleCriteriaAndTheCompanyCarryOver) {
    QWidget forma;
    TQSDBQbe qbe(&forma);
    qry->SetCommandText(S("SELECT C.COD_EMPR, C.COD_CCOS, C.NOM_CCOS FROM GN_CCOST C ORDER BY C.COD_CCOS"));
    qry->Open();
    qbe.SetDataset(qry.get());
    qbe.Inicializar(false);
    // With a company set, the button adds its own condition to the criteria given below.
    qbe.FCodEmpr = S("1");
    TQbeCriteria criterio;
    // The OR tests how the company condition is joined on. Without parentheses round the criteria,
    // 2/9001 would slip in, as it is also named ALFA.
    criterio.Condition = S("C.NOM_CCOS = :QBE_1 OR C.COD_CCOS = :QBE_2");
    criterio.Params.CreateParam(TFieldType::ftString, S("QBE_1"))->SetAsString(S("ALFA"));
    criterio.Params.CreateParam(TFieldType::ftInteger, S("QBE_2"))->SetAsInteger(9003);
    qbe.Qquery(criterio);
    EXPECT_EQ(Claves(), (QStringList{"1/9001", "1/9003"}));
    // The statement must carry both the rewritten condition and the values of QBE_1 and QBE_2,
    // which now live in the dataset's parameters.
    EXPECT_EQ(AplicarActualizacionGrupo(qry.get(), Sentencia(S("NUEVO")), S("DEMO")), 2);
    const QMap<QString, QString> despues = Filas();
    EXPECT_EQ(despues.value(S("1/9001")), S("NUEVO|DEMO|M"));
    EXPECT_EQ(despues.value(S("1/9003")), S("NUEVO|DEMO|M"));
    EXPECT_EQ(despues.value(S("2/9001")), S("ALFA|SEED|A")) << "another company's row of the same name";
    EXPECT_EQ(despues.value(S("1/9002")), S("BETA|SEED|A"));
}

// The update and its audit row are one unit: when the audit row cannot be written, the update
// is undone too. A grouped selection is refused before anything runs.
TEST_P(GnUpdateServer, AFailingUpdateLeavesEveryRowAsItWas) {
    qry->SetCommandText(S("SELECT * FROM GN_CCOST WHERE COD_EMPR = 1 AND COD_CCOS > 9000"));
    qry->Open();
    // Built before the table is renamed, so that the failure below can only come from running the
    // update.
    const TSentenciaGrupo s = Sentencia(S("NUEVO"));
    // Takes the audit table away, so the UPDATE itself can run but its audit row cannot be
    // written.
    Db::Exec(*db, S("ALTER TABLE GN_LOGBO RENAME TO GN_LOGBO_X"));
    try {
        AplicarActualizacionGrupo(qry.get(), s, S("DEMO"));
        ADD_FAILURE() << "the update ran without its audit row";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(S("No fue posible actualizar la selección: \r")))
            << e.Message().toStdString();
    }
    // The name is put back before the next update, which needs the table for its own audit row.
    Db::Exec(*db, S("ALTER TABLE GN_LOGBO_X RENAME TO GN_LOGBO"));
    EXPECT_EQ(Filas(), antes);

    // The session goes on: a later update commits.
    EXPECT_EQ(AplicarActualizacionGrupo(qry.get(), s, S("DEMO")), 3);

    qry->Close();
    qry->SetCommandText(
        S("SELECT COD_EMPR, COD_CCOS, MAX(NOM_CCOS) AS NOM_CCOS FROM GN_CCOST WHERE COD_EMPR = 2 "
          "GROUP BY COD_EMPR, COD_CCOS"));
    qry->Open();
    // A new snapshot is needed, because the successful update above has already changed company
    // 1's rows and the one from SetUp no longer applies.
    const QMap<QString, QString> antesAgrupada = Filas();
    // The grouped query opens without trouble; it is the building of the statement that throws, so
    // nothing reaches the server.
    EXPECT_THROW(Sentencia(S("OTRO")), Exception);
    EXPECT_EQ(Filas(), antesAgrupada);
}

ZEL_SERVER_DB_TESTS(GnUpdateServer);

// ---- the master form's command

class GnUpdateMaestra : public UgnnormaServidor {};

// Drives the whole command from the form's button. The scripted answers are queued in the order in
// which the dialogs appear: the value dialog, the confirmation and the final count.
TEST_P(GnUpdateMaestra, TheCommandAsksUpdatesCountsAndReloads) {
    InstalarActualizacionGrupo();
    TFrmPrueba& f = Start();
    f.DBQbe1->Qquery(QString()); // the company's cost centres, as the user's first query shows them
    ASSERT_TRUE(f.Qry->Active());
    // Kept now because the final message must report exactly this number.
    const int filas = f.Qry->RecordCount();
    ASSERT_GT(filas, 0);
    QStringList ofrecidos;
    Dialogos.QueueModal(mrOk, [&](QDialog* d) {
        auto* dlg = qobject_cast<TFrmGnUpdate*>(d);
        ASSERT_TRUE(dlg);
        for (int i = 0; i < dlg->StrngGrdUpdate->rowCount(); ++i)
            ofrecidos << dlg->StrngGrdUpdate->item(i, 1)->text();
        // Row 0 is the name of the cost centre, the one field on offer, as checked further down.
        dlg->StrngGrdUpdate->item(0, 3)->setText(S("CENTRO ÚNICO"));
        dlg->BtnSiClick();
    });
    Dialogos.QueueMessageAnswer(IDYES);
    Dialogos.QueueMessageAnswer(IDOK);
    f.LogGeneral2->OnClick(f.LogGeneral2);
    EXPECT_EQ(ofrecidos, QStringList{S("NOM_CCOS")}) << "keys, company and audit columns are not offered";
    const QStringList textos = Dialogos.Texts(ScriptedDialogs::Kind::MessageBox);
    // Earlier steps may have shown messages of their own, so only the last two are compared.
    ASSERT_GE(textos.size(), 2);
    EXPECT_EQ(textos[textos.size() - 2], S("Realmente Desea Actualizar Toda La Selección?"));
    EXPECT_EQ(textos.last(), S("Se actualizaron %1 registros de la selección.").arg(filas));
    ASSERT_TRUE(f.Qry->Active()) << "the selection is read again";
    for (f.Qry->First(); !f.Qry->Eof(); f.Qry->Next())
        EXPECT_EQ(f.Qry->FieldByName(S("NOM_CCOS"))->AsString().trimmed(), S("CENTRO ÚNICO"));
    // Other companies' cost centres keep their names.
    auto db = FServer->OpenDb();
    // Must be above zero: if the company condition had been lost, every cost centre would now have
    // the new name.
    EXPECT_GT(
        Db::Scalar(*db, S("SELECT COUNT(*) FROM GN_CCOST WHERE NOM_CCOS <> 'CENTRO ÚNICO'")).AsInteger(), 0);

    // Without the edit right: the warning, nothing else.
    Sesion().gStPermEditar = S("N");
    // Clears the earlier dialogs, so that a count of one means that the warning alone was shown,
    // with no value dialog or confirmation.
    Dialogos.ClearHistory();
    f.LogGeneral2->OnClick(f.LogGeneral2);
    ASSERT_EQ(Dialogos.Count(), 1);
    EXPECT_EQ(Dialogos.Last().text, S("Usuario No Tiene Permiso De Actualización en Grupo"));
    // The command is held in a static of the form class, so it is taken out again to keep it from
    // reaching forms in later tests.
    TfrmFormaMaestro::ActualizacionGrupoGeneral() = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Db, GnUpdateMaestra, ::testing::Values(TTestDb::Sqlite, TTestDb::Postgres),
                         TestDbName);
