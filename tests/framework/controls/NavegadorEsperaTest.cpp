/*
 * Drives the navigator through real button clicks on a two-row dataset and the wait form through a
 * clock the test sets by hand. The navigator tests check the fixed texts first, then how the
 * enabled buttons change with position, editing and read-only state. The wait form test shows the
 * form to start its timer, then calls the tick handler directly, so no real time has to pass.
 */
#include "ControlsTestSupport.h"

#include "framework/controls/UGnEspera.h"
#include "framework/controls/UQNavegador.h"
#include "platform/core/System.h"

#include <QWidget>

#include <gtest/gtest.h>

// The suite's navigator (names, hints, pictures, buttons by state) and the wait form's clock.

namespace {

QString S(const char* s) {
    return QString::fromUtf8(s);
}

TEST(QNavegadorTest, NamesHintsAndPictures) {
    QWidget window;
    TQNavegador nav(&window, "QNvgdrFrm");
    const char* const expected[kNavigateButtonCount][2] = {
        {"PRIMERO", "Primer Registro"},
        {"ANTERIOR", "Anterior"},
        {"PROXIMO", "Siguiente"},
        {"ULTIMO", "Último Registro"},
        {"INSERTAR", "Insertar"},
        {"BORRAR", "Borrar"},
        {"EDITAR", "Editar"},
        {"APLICAR", "Aplicar"},
        {"CANCELAR", "Cancelar"},
        {"REFRESCAR", "Refrescar"},
        {"APLICAR CAMBIOS", "Aplicar Cambios"},
        {"CANCELAR CAMBIOS", "Cancelar Cambios"},
    };
    // Stops the test on a wrong count, since the loop below indexes Hints() up to
    // kNavigateButtonCount - 1.
    ASSERT_EQ(nav.Hints().size(), kNavigateButtonCount);
    for (int i = 0; i < kNavigateButtonCount; ++i) {
        SCOPED_TRACE(expected[i][0]);
        TSpeedButton* b = nav.Button(TNavigateBtn(i));
        EXPECT_EQ(b->objectName(), S(expected[i][0]));
        EXPECT_EQ(b->Hint(), S(expected[i][1]));
        EXPECT_EQ(nav.Hints().at(i), S(expected[i][1]));
        EXPECT_EQ(b->size(), QSize(24, 18));
        // Indexes 0 to 9 carry a picture; 10 and 11, the two CAMBIOS buttons, must have none.
        EXPECT_EQ(b->Glyph().isNull(), i >= 10);
    }
    EXPECT_EQ(nav.findChild<TSpeedButton*>("APLICAR CAMBIOS"), nav.Button(nbApplyUpdates));
}

TEST(QNavegadorTest, ButtonsFollowTheDatasetState) {
    Encargos data;
    TQNavegador nav(nullptr, "QNvgdrFrm");
    // Reads the button afresh on each call, so the same check can be repeated after every state
    // change.
    auto on = [&](TNavigateBtn b) { return nav.Button(b)->isEnabled(); };
    EXPECT_FALSE(on(nbFirst)); // no data source
    nav.SetDataSource(data.src);

    // Browsing the first of two rows.
    EXPECT_FALSE(on(nbFirst));
    EXPECT_FALSE(on(nbPrior));
    EXPECT_TRUE(on(nbNext));
    EXPECT_TRUE(on(nbLast));
    EXPECT_TRUE(on(nbInsert));
    EXPECT_TRUE(on(nbDelete));
    EXPECT_TRUE(on(nbEdit));
    EXPECT_FALSE(on(nbPost));
    EXPECT_FALSE(on(nbCancel));
    EXPECT_TRUE(on(nbRefresh));

    // Clicks move and edit the dataset; BeforeAction and OnClick see the button.
    std::vector<TNavigateBtn> vistos;
    nav.OnClick = [&](QObject*, TNavigateBtn b) { vistos.push_back(b); };
    nav.Button(nbLast)->click();
    // Either sign of having reached the end is accepted: the Eof flag or standing on record 2 of
    // 2.
    EXPECT_TRUE(data.ds->Eof() || data.ds->RecNo() == 2);
    EXPECT_TRUE(on(nbFirst));
    EXPECT_FALSE(on(nbNext));

    nav.Button(nbEdit)->click();
    EXPECT_EQ(data.ds->State(), dsEdit);
    EXPECT_TRUE(on(nbPost));
    EXPECT_TRUE(on(nbCancel));
    EXPECT_FALSE(on(nbEdit));
    EXPECT_FALSE(on(nbRefresh));
    nav.Button(nbCancel)->click();
    EXPECT_EQ(data.ds->State(), dsBrowse);
    // One entry per click, in click order, so a handler called twice or with the wrong button
    // shows up here.
    EXPECT_EQ(vistos, (std::vector<TNavigateBtn>{nbLast, nbEdit, nbCancel}));

    data.ds->SetReadOnly(true);
    nav.UpdateButtons();
    EXPECT_FALSE(on(nbInsert));
    EXPECT_FALSE(on(nbEdit));
    EXPECT_FALSE(on(nbDelete));
}

TEST(FrmEsperaTest, ShowsTheElapsedTimeOnEveryTick) {
    QDateTime ahora(QDate(2026, 5, 4), QTime(23, 59, 30));
    // The lambda captures ahora by reference: assigning ahora below moves the form's clock. Both
    // live until the test ends, so the reference stays valid.
    TScopedClock clock([&] { return ahora; });
    TFrmEspera form;
    EXPECT_EQ(form.Caption(), "Procesando");
    EXPECT_EQ(form.size(), QSize(267, 75));
    EXPECT_EQ(form.Label1->Caption(), "Exportando a Excel, espere un momento por favor.");
    EXPECT_FALSE(form.Timer1->Enabled());
    EXPECT_EQ(form.Timer1->Interval(), 1000);
    EXPECT_EQ(form.ProgressBar1->maximum(), 0); // moves on its own

    form.show();
    EXPECT_TRUE(form.Timer1->Enabled());
    EXPECT_EQ(form.gDtHorInic.ToQDateTime(), ahora);

    struct Step {
        int seconds;
        const char* shown;
    } steps[] = {{3, "0h:00m:03s"}, {62, "0h:01m:05s"}, {3600, "1h:01m:05s"}};
    for (const Step& s : steps) {
        // The steps add up: 3 s, then 3 + 62 = 65 s (1m 05s), then 3665 s (1h 01m 05s). Starting
        // at 23:59:30, the second step already falls on the next day, so a difference of times
        // alone would fail.
        ahora = ahora.addSecs(s.seconds); // crosses midnight on the way
        form.Timer1Timer(form.Timer1);
        EXPECT_EQ(form.LblTimeEllapsed->Caption(), s.shown);
    }
    // A clock set back shows no negative time; a day and more keeps counting hours.
    EXPECT_EQ(TFrmEspera::TiempoTranscurrido(form.gDtHorInic, form.gDtHorInic - 1.0 / 86400), "0h:00m:00s");
    // These date values count in days: 1.0 / 86400 is one second and 25.0 / 24 is one day and one
    // hour, which must read 25h and not 1h.
    EXPECT_EQ(TFrmEspera::TiempoTranscurrido(form.gDtHorInic, form.gDtHorInic + 25.0 / 24), "25h:00m:00s");
    form.close();
}

} // namespace
