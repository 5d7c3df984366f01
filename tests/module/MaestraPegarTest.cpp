// The master form's record paste through the assignment form as the module loads it, against the
// real server: fields whose rules need fields pasted after them are pasted too, and the fields
// that stay empty are named to the clerk.

#include "framework/data/USClientDataSet.h"
#include "module/DNmEncar.h"
#include "module/ModuleComandos.h"
#include "module/ModuleForms.h"
#include "module/ModuleLoad.h"
#include "module/UNmEncar.h"
#include "platform/data/Fields.h"
#include "platform/ui/Application.h"
#include "server/db/DbUtil.h"
#include "support/ScriptedDialogs.h"
#include "support/ServerFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

#define S QStringLiteral

class MaestraPegar : public ServerDbTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(FVersion.isValid());
        qputenv("ZEL_VERSION_DIR", FVersion.path().toLocal8Bit());
        ServerDbTest::SetUp();
    }
    void TearDown() override {
        DesinstalarComandosMaestro();
        UnloadModule();
        qunsetenv("ZEL_VERSION_DIR");
        ServerDbTest::TearDown();
    }

    // The assignment form loaded as the host loads it, its session started and the company's
    // assignments queried.
    TFrmNmEncar* Abrir() {
        TLoadArguments args{S("x"),    S("DCOM"), QString(),        S("127.0.0.1:%1").arg(Server().Port()),
                            S("DEMO"), S("demo"), S("1CSSSSSSSSS"), QString(),
                            S("1.0;")};
        LoadModule(args);
        InstalarComandosMaestro();
        auto* form = qobject_cast<TFrmNmEncar*>(ModuleObjects().MainForm());
        EXPECT_NE(form, nullptr);
        if (!form)
            return nullptr;
        form->FormCreate(form);
        form->DBQbe1->Qquery(QString());
        EXPECT_TRUE(DtmNmEncar->QryNmEncar->Active());
        Dialogos.ClearHistory();
        return form;
    }

    InstalledScriptedDialogs Dialogos;
    QTemporaryDir FVersion;
};

TEST_P(MaestraPegar, APastedAssignmentKeepsItsEmployeeOrSaysWhyNot) {
    struct Caso {
        const char* nombre;
        const char* estado; // of the copied assignment
        bool conEmpleado;   // the employee is pasted
    };
    const Caso casos[] = {
        // The employee's rule needs the start date, pasted after it: the second pass pastes it.
        {"an ended assignment copied for the same employee", "I", true},
        // The copied assignment itself is the employee's active one: the rule refuses him again
        // and the clerk is told which field stayed empty and why.
        {"the employee's active assignment", "A", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        {
            auto db = Server().OpenDb();
            Db::Exec(*db, S("UPDATE NM_ENCAR SET IND_ESTA = :E"), {{S("E"), QString::fromLatin1(c.estado)}});
        }
        TFrmNmEncar* f = Abrir();
        ASSERT_TRUE(f);
        SClientDataSet* q = DtmNmEncar->QryNmEncar;
        ASSERT_FALSE(q->IsEmpty());
        // The same assignment on both engines (the query has no order): the demo's first one.
        ASSERT_TRUE(q->Locate(S("COD_EMPL"), Variant(S("39555666"))));
        const QString empleado = q->FieldByName(S("COD_EMPL"))->AsString();
        const QString inicio = q->FieldByName(S("FEC_INIC"))->AsString();
        const QString fin = q->FieldByName(S("FEC_FINA"))->AsString();
        ASSERT_FALSE(empleado.isEmpty());
        f->SpeedButton2->Click();
        f->SpeedButton4->Click();
        EXPECT_EQ(q->State(), dsInsert);
        EXPECT_EQ(q->FieldByName(S("FEC_INIC"))->AsString(), inicio);
        EXPECT_EQ(q->FieldByName(S("FEC_FINA"))->AsString(), fin);
        if (c.conEmpleado) {
            EXPECT_EQ(q->FieldByName(S("COD_EMPL"))->AsString(), empleado);
            EXPECT_EQ(Dialogos.Count(), 0) << Dialogos.Texts().join(S(" | ")).toStdString();
        } else {
            EXPECT_TRUE(q->FieldByName(S("COD_EMPL"))->IsNull());
            ASSERT_EQ(Dialogos.Count(), 1);
            EXPECT_EQ(Dialogos.Last().text,
                      S("Estos campos quedaron vacíos al pegar el registro:\rIdentificación: "
                        "Empleado con Encargo Activo, Fecha Inicial : %1  Fecha Final:  %2")
                          .arg(inicio, fin));
            EXPECT_TRUE(Dialogos.Last().flags & MB_ICONWARNING);
        }
        q->Cancel();
        DesinstalarComandosMaestro();
        UnloadModule();
    }
}

ZEL_SERVER_DB_TESTS(MaestraPegar);

} // namespace
