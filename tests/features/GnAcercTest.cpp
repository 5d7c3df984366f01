/*
 * Runs the about box on known input and reads back its labels. The fixture replaces three
 * process-wide things, the reader of the machine's state, the number separators and the clock, and
 * puts the reader and the separators back itself. Values reach the box either directly through
 * PGn_Acercade or from the session and a master form through MostrarAcercaDe. A test that wants
 * other machine figures changes Estado before it builds the box. The title rule and the real
 * machine reading are checked apart, without the fixture.
 */
#include "features/UGnAcerc.h"

#include "FeaturesTestSupport.h"

#include "framework/forms/Ugnnorma.h"
#include "framework/forms/Ugnnorma_Variables.h"
#include "platform/core/SysUtils.h"
#include "platform/core/System.h"
#include "support/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The box over fixed machine readings and known number separators.
class GnAcercTest : public ::testing::Test {
protected:
    // The initialiser list copies the current reader and separators before the body overwrites
    // them; copying later would save the test's own values.
    GnAcercTest()
        : FPrevLector(TFrmGnAcerc::LectorEstadoSistema()), FPrevFormato(FormatSettings()),
          FReloj(QDateTime(QDate(2026, 5, 4), QTime(10, 0))) {
        // Both separators are set because the expected labels group digits with a point, whatever
        // the locale of the machine running the tests.
        FormatSettings().ThousandSeparator = QLatin1Char('.');
        FormatSettings().DecimalSeparator = QLatin1Char(',');
        // The lambda reads Estado at the time of the call, so a test can still change it. It
        // captures the fixture, so the destructor must take it out before the fixture is gone.
        TFrmGnAcerc::LectorEstadoSistema() = [this] { return Estado; };
    }
    ~GnAcercTest() override {
        TFrmGnAcerc::LectorEstadoSistema() = FPrevLector;
        FormatSettings() = FPrevFormato;
    }

    // Total memory in bytes (8 GiB), memory load in percent and free disk in bytes (49 GiB). The
    // sizes divide evenly, so no expected label depends on rounding.
    TFrmGnAcerc::TEstadoSistema Estado{8589934592LL, 37, 52613349376LL};
    std::function<TFrmGnAcerc::TEstadoSistema()> FPrevLector;
    TFormatSettings FPrevFormato;
    TScopedClock FReloj;
};

TEST_F(GnAcercTest, ShowsTheGivenValuesAndTheMachine) {
    TFrmGnAcerc frm;
    EXPECT_EQ(frm.Caption(), QStringLiteral("Acerca de TERVIX HCM"));
    // The title mixes single and double blanks and ends in one: the label must show just the
    // trimmed part after the last dash.
    frm.PGn_Acercade(QStringLiteral("TERVIX - Nómina -  Encargos Temporales "), QStringLiteral("NMENCAR"),
                     QStringLiteral("15/03/2026"), QStringLiteral("8.2.1"), QStringLiteral("01/03/2026"),
                     QStringLiteral("8.2.0"));
    frm.show();
    EXPECT_EQ(frm.LTitulo->Caption(), QStringLiteral("Encargos Temporales"));
    EXPECT_EQ(frm.LNombreArchivo->Caption(), QStringLiteral("NMENCAR"));
    EXPECT_EQ(frm.LFechaCliente->Caption(), QStringLiteral("15/03/2026"));
    EXPECT_EQ(frm.LVersionCliente->Caption(), QStringLiteral("8.2.1"));
    EXPECT_EQ(frm.LFechaServidor->Caption(), QStringLiteral("01/03/2026"));
    EXPECT_EQ(frm.LVersionServidor->Caption(), QStringLiteral("8.2.0"));
    // 8589934592 / 1024 = 8388608, grouped by the fixture's point.
    EXPECT_EQ(frm.LMemoriaSistema->Caption(), QStringLiteral("8.388.608 KB"));
    EXPECT_EQ(frm.LMemoriaUsada->Caption(), QStringLiteral("37 %"));
    // 52613349376 / 1048576 = 50176, so the disk is shown in MB while memory is shown in KB.
    EXPECT_EQ(frm.LLibre->Caption(), QStringLiteral("50.176 MB libres"));
    // The year comes from the pinned clock.
    EXPECT_TRUE(frm.LDerechos->Caption().contains(QStringLiteral("2026")));
    EXPECT_EQ(frm.BtnCerrar->Caption(), QStringLiteral("&Cerrar"));
}

// Enter closes the box as its button does; other keys leave it open.
TEST_F(GnAcercTest, EnterClosesTheBox) {
    TFrmGnAcerc frm;
    frm.show();
    // The event goes straight to the form and is handled before sendEvent returns, so the
    // visibility can be checked on the next line without an event loop.
    const auto tecla = [&frm](int key) {
        QKeyEvent ev(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&frm, &ev);
    };
    tecla(Qt::Key_A);
    EXPECT_TRUE(frm.isVisible());
    tecla(Qt::Key_Return);
    EXPECT_FALSE(frm.isVisible());
    EXPECT_EQ(frm.ModalResult(), mrOk);
}

TEST_F(GnAcercTest, WithoutFileNameShowsTheProgramPathAndKeepsTheTitle) {
    TFrmGnAcerc frm;
    frm.PGn_Acercade(QStringLiteral("A - B"), {}, {}, {}, {}, {});
    frm.show();
    // The last part of the given text would be "B", yet the empty file name leaves the title as it
    // was built.
    EXPECT_EQ(frm.LTitulo->Caption(), QStringLiteral("TERVIX HCM"));
    EXPECT_EQ(frm.LNombreArchivo->Caption(),
              QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
}

TEST_F(GnAcercTest, UnreadableValuesShowAsNotAvailable) {
    // An empty state stands for a failed reading. The disk line keeps its unit behind the "n/d",
    // the other two do not.
    Estado = {};
    TFrmGnAcerc frm;
    frm.show();
    EXPECT_EQ(frm.LMemoriaSistema->Caption(), QStringLiteral("n/d"));
    EXPECT_EQ(frm.LMemoriaUsada->Caption(), QStringLiteral("n/d"));
    EXPECT_EQ(frm.LLibre->Caption(), QStringLiteral("n/d MB libres"));
}

// The cut comes first and the trim after it. Text without a dash is used whole, and a dash at the
// end leaves an empty title.
TEST(GnAcercTitulo, PartAfterTheLastDash) {
    EXPECT_EQ(TFrmGnAcerc::TituloDeAplicacion(QStringLiteral("Uno-Dos- Tres ")), QStringLiteral("Tres"));
    EXPECT_EQ(TFrmGnAcerc::TituloDeAplicacion(QStringLiteral("  Encargos ")), QStringLiteral("Encargos"));
    EXPECT_EQ(TFrmGnAcerc::TituloDeAplicacion(QStringLiteral("Fin-")), QString());
}

TEST(GnAcercLectura, ReadsThisMachine) {
    // Only ranges can be checked on a real machine; a full disk makes 0 a valid amount of free
    // space.
    const TFrmGnAcerc::TEstadoSistema e = TFrmGnAcerc::LeerEstadoSistema();
    EXPECT_GT(e.memoriaTotal, 0);
    EXPECT_GE(e.cargaMemoria, 0);
    EXPECT_LE(e.cargaMemoria, 100);
    EXPECT_GE(e.discoLibre, 0);
}

// The box of a master form takes the session's values of the login.
TEST_F(GnAcercTest, FromTheMasterFormsSession) {
    InstalledScriptedDialogs dialogs;
    // The session is global, so both values are kept here and written back at the end for the
    // tests that follow.
    const TSessionArgs prevArgs = SessionArgs();
    const QString prevProg = Sesion().gStNombProg;
    SessionArgs().gStCliVersion = QStringLiteral("8.2.1");
    SessionArgs().gStCliDate = QStringLiteral("15/03/2026");
    Sesion().gStNombProg = QStringLiteral("NMENCAR");
    {
        TfrmFormaMaestro form;
        form.SetCaption(QStringLiteral("Nómina - Encargos Temporales"));
        // The server's version and date are set on the form, the client's in the session
        // arguments. All four differ, so a mixed-up source would show.
        form.gStSvrVersion = QStringLiteral("9.0.4");
        form.gStSvrDate = QStringLiteral("20/02/2026");
        QStringList vistos;
        // The handler must be queued before MostrarAcercaDe, which does not return until the box
        // closes. It copies the captions into vistos while the box exists and ends it through its
        // own button.
        dialogs.QueueModal(mrOk, [&](QDialog* d) {
            auto* frm = qobject_cast<TFrmGnAcerc*>(d);
            ASSERT_NE(frm, nullptr);
            vistos << frm->LTitulo->Caption() << frm->LNombreArchivo->Caption()
                   << frm->LFechaCliente->Caption() << frm->LVersionCliente->Caption()
                   << frm->LFechaServidor->Caption() << frm->LVersionServidor->Caption();
            frm->BtnCerrar->click();
        });
        MostrarAcercaDe(&form);
        EXPECT_EQ(vistos, (QStringList{QStringLiteral("Encargos Temporales"), QStringLiteral("NMENCAR"),
                                       QStringLiteral("15/03/2026"), QStringLiteral("8.2.1"),
                                       QStringLiteral("20/02/2026"), QStringLiteral("9.0.4")}));
        ASSERT_EQ(dialogs.Count(ScriptedDialogs::Kind::Modal), 1);
        EXPECT_EQ(dialogs.Last().caption, QStringLiteral("Acerca de TERVIX HCM"));
        EXPECT_EQ(dialogs.Last().answer, int(mrOk));
    }
    SessionArgs() = prevArgs;
    Sesion().gStNombProg = prevProg;
}

} // namespace
