// The host with the real module library against the real server, as the clerk uses it: the
// module's own message boxes (the Qt ones: the library keeps its own dialog service) are answered
// by clicking their buttons once they show.

#include "host/HostWindow.h"
#include "host/ModuleLoader.h"
#include "support/ServerFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>

namespace {

// ZEL_BUILD_DIR wins when set; otherwise the build directory is taken to be the parent of the one
// holding the test program.
QString ModulePath() {
    const QString dir = qEnvironmentVariable("ZEL_BUILD_DIR");
    return (dir.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/..") : dir) +
           QStringLiteral("/lib/libZelNmEncar.so");
}

// Answers every message box that shows with the next queued button text (or the box's escape
// answer when none is queued) and records its text.
class TRespuestasCajas {
public:
    TRespuestasCajas() {
        FTimer.setInterval(20);
        // A modal box blocks the call that opened it inside a nested event loop. The timer still
        // fires in that loop, which is how a box gets answered while the test waits for the call
        // to return.
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Responder(); });
        FTimer.start();
    }
    // Queue the answer before the call that opens the box. Each box uses up one entry, in order,
    // and the text must equal the button's exactly, including any shortcut mark.
    void Cola(const QString& boton) { FCola.push_back(boton); }
    QStringList Textos;

private:
    void Responder() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Another kind of modal window, or a box not yet visible, uses up no answer; the next tick
        // looks again.
        if (!box || !box->isVisible())
            return;
        // Recorded before the click, because answering can end the box's life.
        Textos << box->text();
        const QString boton = FCola.empty() ? QString() : FCola.front();
        if (!FCola.empty())
            FCola.pop_front();
        for (QAbstractButton* b : box->buttons())
            if (b->text() == boton) {
                b->click();
                return;
            }
        // A queued text that matches no button also ends here, so a wrong answer closes the box
        // instead of leaving the test blocked.
        box->reject();
    }
    QTimer FTimer;
    std::deque<QString> FCola;
};

// Runs the event loop until the condition holds or the time is up. The condition is evaluated once
// more at the end, so a change made by the last round of events still counts.
template <class F> bool Esperar(F condicion, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!condicion() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condicion();
}

class HostVentana : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body but not TearDown, so StopModule can also run with
    // no module opened.
    void SetUp() override {
        ASSERT_TRUE(QFile::exists(ModulePath()));
        // The environment belongs to the whole process: it is set before the library loads, and
        // TearDown removes it so that no later test sees a deleted directory.
        qputenv("ZEL_VERSION_DIR", FVersion.path().toLocal8Bit());
        ASSERT_TRUE(FLoader.Load(ModulePath()));
        FWindow.resize(1300, 850);
        FWindow.show();
    }
    void TearDown() override {
        // The module stops here, while the server, the box answerer and the loader still exist.
        FWindow.StopModule();
        qunsetenv("ZEL_VERSION_DIR");
    }

    // The order is fixed, as the module takes these by position. The address uses the fixture's
    // own port, and only the password varies between tests.
    std::array<QString, 9> Argumentos(const QString& password = QStringLiteral("demo")) {
        return {"zel-host",
                "DCOM",
                "",
                QStringLiteral("127.0.0.1:%1").arg(FServer.Port()),
                "DEMO",
                password,
                "1CSSSSSSSSS",
                "",
                "1.0;2026-12-27"};
    }

    // Declaration order matters: members are destroyed in reverse, so the window goes before the
    // loader it refers to, and both go before the server and the list their reporters append to.
    QStringList FReportados;
    QTemporaryDir FVersion;
    ServerFixture FServer;
    TRespuestasCajas FCajas;
    TModuleLoader FLoader{[this](const QString&, const QString& t) { FReportados << t; }};
    THostWindow FWindow{FLoader, [this](const QString&, const QString& t) { FReportados << t; }};
};

TEST_F(HostVentana, ClosingTheModuleWithUnsavedChangesAsksAndStayKeepsItOpen) {
    ASSERT_TRUE(FWindow.OpenModule(Argumentos()));
    QWidget* form = FWindow.ModuleWidget();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(FCajas.Textos.isEmpty()) << FCajas.Textos.join(u'|').toStdString();
    QWidget* navegador = form->findChild<QWidget*>(QStringLiteral("QNvgdrFrm"));
    ASSERT_NE(navegador, nullptr);
    auto* insertar = navegador->findChild<QAbstractButton*>(QStringLiteral("INSERTAR"));
    auto* oficio = form->findChild<QLineEdit*>(QStringLiteral("DBEdtNUM_OFIC"));
    ASSERT_NE(insertar, nullptr);
    ASSERT_NE(oficio, nullptr);
    insertar->click();
    // The field turning writable is the sign that the insert began.
    ASSERT_FALSE(oficio->isReadOnly()) << FCajas.Textos.join(u'|').toStdString();
    oficio->setFocus();
    oficio->insert(QStringLiteral("OF-2026-7"));
    // Handlers of typed text listen to textEdited, so it is raised with the field's full content.
    emit oficio->textEdited(oficio->text());

    FCajas.Cola(QStringLiteral("Cancelar"));
    EXPECT_FALSE(FWindow.CloseModule());
    ASSERT_EQ(FCajas.Textos.size(), 1);
    EXPECT_TRUE(FCajas.Textos.last().startsWith(QStringLiteral("El registro tiene cambios sin guardar.")))
        << FCajas.Textos.last().toStdString();
    EXPECT_EQ(FWindow.ModuleWidget(), form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(oficio->text(), QStringLiteral("OF-2026-7"));

    // Discarding lets the module close.
    FCajas.Cola(QStringLiteral("No"));
    EXPECT_TRUE(FWindow.CloseModule());
    // Textos accumulates over the test: one box for the cancelled close and one for this one make
    // 2.
    EXPECT_EQ(FCajas.Textos.size(), 2);
    EXPECT_EQ(FWindow.ModuleWidget(), nullptr);
    EXPECT_FALSE(FWindow.SessionFailed());
    // The window the unload frees is no failed session: the status keeps the closed text once
    // the queued handlers have run.
    auto* estado = FWindow.findChild<QLabel*>(QStringLiteral("lblEstado"));
    ASSERT_NE(estado, nullptr);
    // A condition that never holds makes this a plain 300 ms run of the event loop, long enough
    // for queued handlers to act before the status is read again.
    Esperar([] { return false; }, 300);
    EXPECT_EQ(estado->text().toStdString(), "El módulo está cerrado. Ábralo de nuevo desde el menú Módulo.");
    EXPECT_FALSE(FWindow.SessionFailed());
    EXPECT_TRUE(estado->isVisible());
}

TEST_F(HostVentana, ARefusedLoginEndsTheModuleCleanlyAndOffersARetry) {
    FCajas.Cola(QStringLiteral("Aceptar"));
    FWindow.OpenModule(Argumentos(QStringLiteral("equivocada")));
    // The module may be gone when OpenModule returns or be freed by later events; the wait accepts
    // both.
    ASSERT_TRUE(Esperar([&] { return FWindow.ModuleWidget() == nullptr; }));
    ASSERT_EQ(FCajas.Textos.size(), 1);
    EXPECT_TRUE(FCajas.Textos.last().startsWith(
        QStringLiteral("No fue posible iniciar la sesión en el servidor de aplicaciones.")))
        << FCajas.Textos.last().toStdString();
    EXPECT_TRUE(FWindow.SessionFailed());
    auto* estado = FWindow.findChild<QLabel*>(QStringLiteral("lblEstado"));
    ASSERT_NE(estado, nullptr);
    ASSERT_TRUE(
        Esperar([&] { return estado->text().startsWith(QStringLiteral("No se pudo iniciar la sesión")); }));

    // The retry with the right password opens the module.
    ASSERT_TRUE(FWindow.OpenModule(Argumentos()));
    EXPECT_NE(FWindow.ModuleWidget(), nullptr);
    EXPECT_FALSE(FWindow.SessionFailed());
    // The refusal was told by the module's box and the status label; the host's reporter must have
    // stayed silent.
    EXPECT_TRUE(FReportados.isEmpty()) << FReportados.join(u'|').toStdString();
}

// The host's set-up gives the file, print and colour dialogs and the standard buttons Qt's
// Spanish texts, when Qt's translations are installed.
TEST(HostAplicacion, QtsOwnDialogTextsComeOutInSpanish) {
    SetUpHostApplication();
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("zel-host"));
    // The application name is checked before this point, so it is covered even where the
    // translations are missing.
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_es.qm")))
        GTEST_SKIP() << "Qt's Spanish translations are not installed (qt6-translations-l10n)";
    struct Case {
        const char* context;
        const char* source;
        const char* spanish;
    };
    const Case cases[] = {
        {"QFileDialog", "&Save", "&Guardar"},
        {"QFileDialog", "Look in:", "Ver en:"},
        {"QFileDialog", "File &name:", "&Nombre de fichero:"},
        {"QPlatformTheme", "Cancel", "Cancelar"},
        {"QPrintDialog", "Print", "Imprimir"},
        {"QColorDialog", "Select Color", "Selecciona color"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        // translate returns the source text when it finds no translation, so an uninstalled one
        // shows up here as English.
        EXPECT_EQ(QCoreApplication::translate(c.context, c.source).toStdString(), c.spanish);
    }
    // A second set-up installs nothing twice and keeps the texts.
    SetUpHostApplication();
    // Index 3 is the "Cancel" row of the table; moving rows means changing it.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), cases[3].spanish);
}

} // namespace
