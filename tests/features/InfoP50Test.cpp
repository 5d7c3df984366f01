/*
 * Drives the progress window of a long process through whole runs and reads its labels, bar and
 * buttons. A run is Inicializar, then for each item a call that names it and one that ends it,
 * then Finalizar; messages and errors may come in between. Times are derived from a clock that
 * moves only when a test calls Avanzar, so durations can be compared exactly. The tests also fix
 * how the bar's colour follows the finished items, and how a stop request lasts until a run is
 * reset.
 */
#include "features/UINFOP50.h"

#include "FeaturesTestSupport.h"

#include "platform/core/System.h"

#include <QGroupBox>
#include <QProgressBar>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A window over a clock the test moves by hand.
class InfoP50Test : public ::testing::Test {
protected:
    // Members are built in the order of their declaration: the time, the clock that reads it, then
    // the window. The window thus never sees the real clock, and it is destroyed before the clock
    // is given back.
    InfoP50Test()
        : FAhora(QDate(2026, 3, 2), QTime(8, 0, 0)), FReloj([this] { return FAhora; }),
          Frm(std::make_unique<TFrmInfoP50>()) {}
    void Avanzar(qint64 ms) { FAhora = FAhora.addMSecs(ms); }

    QDateTime FAhora;
    TScopedClock FReloj;
    std::unique_ptr<TFrmInfoP50> Frm;
};

TEST_F(InfoP50Test, InicializarShowsAnEmptyRun) {
    EXPECT_EQ(Frm->Caption(), QStringLiteral("Información del Proceso"));
    // The second argument resets the run: errors, times and a pending stop start afresh.
    Frm->Inicializar(25, true);
    EXPECT_TRUE(Frm->isVisible());
    EXPECT_FALSE(Frm->isModal());
    EXPECT_EQ(Frm->LItemActual->Caption(), QStringLiteral("0 de 25"));
    EXPECT_EQ(Frm->LNombreItemActual->Caption(), QString());
    EXPECT_EQ(Frm->LNumeroDeErroresProducidos->Caption(), QStringLiteral("0"));
    EXPECT_EQ(Frm->LUltimoTiempo->Caption(), QStringLiteral("00m:00s:00ms"));
    EXPECT_EQ(Frm->LTiempoTranscurrido->Caption(), QStringLiteral("0h:00m:00s"));
    // During a run only the stop button works; Finalizar swaps the two.
    EXPECT_FALSE(Frm->BSalir->Enabled());
    EXPECT_TRUE(Frm->BDetenerProceso->Enabled());
    EXPECT_TRUE(Frm->ContinuarProceso());
    EXPECT_EQ(Frm->GBarraDeAvance->maximum(), 25);
    EXPECT_EQ(Frm->GBarraDeAvance->value(), 0);
    EXPECT_EQ(Frm->ColorBarra(), QColor(0, 255, 0));
    EXPECT_EQ(Frm->GBEstadisticas->title(), QStringLiteral(" Estadísticas "));
}

TEST_F(InfoP50Test, ItemsTimesAndErrorsUnderTheClock) {
    Frm->Inicializar(3, true);
    Avanzar(5000); // before the first item: not counted in the run's time
    Frm->NombreItemActual(QStringLiteral("Contrato 17"));
    EXPECT_EQ(Frm->LItemActual->Caption(), QStringLiteral("1 de 3"));
    EXPECT_EQ(Frm->LNombreItemActual->Caption(), QStringLiteral("Contrato 17"));
    Frm->MensajeDelProceso(QStringLiteral("Escribiendo datos"));
    EXPECT_EQ(Frm->LMensajeDelProceso->Caption(), QStringLiteral("Escribiendo datos"));
    // The error line is prefixed with the name of the current item, so the item has to be named
    // first.
    Frm->UltimoError(QStringLiteral("Falta la fecha"));
    EXPECT_EQ(Frm->LUltimoError->Caption(), QStringLiteral("Contrato 17: Falta la fecha"));
    EXPECT_EQ(Frm->LNumeroDeErroresProducidos->Caption(), QStringLiteral("1"));
    // 127250 ms in all. The item's time keeps the milliseconds and pads nothing (2m:7s:250ms); the
    // run's time drops them and pads minutes and seconds (0h:02m:07s). The 5 seconds before the
    // first item are in neither.
    Avanzar(2 * 60000 + 7000 + 250);
    Frm->ItemActualTerminado();
    EXPECT_EQ(Frm->LUltimoTiempo->Caption(), QStringLiteral("2m:7s:250ms"));
    EXPECT_EQ(Frm->LTiempoTranscurrido->Caption(), QStringLiteral("0h:02m:07s"));
    EXPECT_EQ(Frm->GBarraDeAvance->value(), 1);

    // An empty error clears the line and is not counted.
    Frm->UltimoError({});
    EXPECT_EQ(Frm->LUltimoError->Caption(), QString());
    EXPECT_EQ(Frm->NumeroDeErroresProducidos(), 1);

    // Code and name are joined with three blanks into one item name, which later errors use as
    // their prefix. The call advances the counter just as NombreItemActual does.
    Frm->EmpleadoActual(79123456, QStringLiteral("PÉREZ ANA"));
    EXPECT_EQ(Frm->LNombreItemActual->Caption(), QStringLiteral("79123456   PÉREZ ANA"));
    EXPECT_EQ(Frm->LItemActual->Caption(), QStringLiteral("2 de 3"));
    Frm->UltimoError(QStringLiteral("Sin cargo"));
    EXPECT_EQ(Frm->LUltimoError->Caption(), QStringLiteral("79123456   PÉREZ ANA: Sin cargo"));
    EXPECT_EQ(Frm->LNumeroDeErroresProducidos->Caption(), QStringLiteral("2"));
    // The item takes 3605003 ms, shown as 0m:5s:3ms. The run adds the earlier 127250 ms and
    // reaches 3732253 ms, which is 1h:02m:12s.
    Avanzar(3600000 + 5000 + 3);
    Frm->EmpleadoActualTerminado();
    // Hours are left out of the item's time, not of the run's.
    EXPECT_EQ(Frm->LUltimoTiempo->Caption(), QStringLiteral("0m:5s:3ms"));
    EXPECT_EQ(Frm->LTiempoTranscurrido->Caption(), QStringLiteral("1h:02m:12s"));

    // The explicit forms set the counter and the bar instead of advancing them.
    Frm->EmpleadoActual(5, QStringLiteral("GÓMEZ"), 3);
    EXPECT_EQ(Frm->LItemActual->Caption(), QStringLiteral("3 de 3"));
    Frm->EmpleadoActualTerminado(3);
    EXPECT_EQ(Frm->GBarraDeAvance->value(), 3);

    Frm->Finalizar();
    EXPECT_EQ(Frm->LMensajeDelProceso->Caption(), QStringLiteral("PROCESO TERMINADO"));
    EXPECT_TRUE(Frm->BSalir->Enabled());
    EXPECT_FALSE(Frm->BDetenerProceso->Enabled());
    // The finished bar is blue whatever colour the items had given it.
    EXPECT_EQ(Frm->ColorBarra(), QColor(0, 0, 255));

    // A new run without reset keeps the errors and the run's start.
    Frm->Inicializar(2, false);
    EXPECT_EQ(Frm->LItemActual->Caption(), QStringLiteral("0 de 2"));
    EXPECT_EQ(Frm->NumeroDeErroresProducidos(), 2);
    EXPECT_EQ(Frm->LMensajeDelProceso->Caption(), QString());
}

TEST_F(InfoP50Test, ColourGoesFromGreenThroughYellowToRed) {
    Frm->Inicializar(4, true);
    // 255 / (4 / 2) = 127.5 per item. The step stays fractional and is cut to a whole number only
    // for the colour, so 127.5 shows as 127 and no error builds up from item to item.
    EXPECT_DOUBLE_EQ(Frm->PasosDeColor(), 127.5);
    struct Paso {
        double rojo, verde;
        QColor color;
    };
    const Paso pasos[] = {
        {127.5, 255, QColor(127, 255, 0)},
        {255, 255, QColor(255, 255, 0)},
        {255, 127.5, QColor(255, 127, 0)},
        {255, 0, QColor(255, 0, 0)},
    };
    for (const Paso& p : pasos) {
        // Naming the item moves the counter; ending it moves the bar and the colour.
        Frm->NombreItemActual(QStringLiteral("x"));
        Frm->ItemActualTerminado();
        EXPECT_DOUBLE_EQ(Frm->ColorRojo(), p.rojo) << Frm->PosicionBarra();
        EXPECT_DOUBLE_EQ(Frm->ColorVerde(), p.verde) << Frm->PosicionBarra();
        EXPECT_EQ(Frm->ColorBarra(), p.color) << Frm->PosicionBarra();
    }
    EXPECT_TRUE(Frm->GBarraDeAvance->styleSheet().contains(QStringLiteral("#ff0000")));
}

// Other totals follow the same rule: red rises by 255 / (total / 2) per item up to the half,
// then green falls by the same step; neither leaves 0 to 255.
TEST_F(InfoP50Test, ColoursForOtherTotals) {
    struct Caso {
        int total;
        QList<QColor> colores;
    };
    // Total 3 gives a step of 170: item 1 lies below the half of 1.5 and raises red to 170, item 2
    // lowers green to 85, and item 3 would reach -85 and stops at 0. Total 1 gives a step of 510:
    // its only item is already past the half, so red stays 0, green drops to 0 and the bar is
    // black. With 10 the step is 51, and item 5, exactly at the half, still raises red.
    const Caso casos[] = {
        {1, {QColor(0, 0, 0)}},
        {3, {QColor(170, 255, 0), QColor(170, 85, 0), QColor(170, 0, 0)}},
        {10,
         {QColor(51, 255, 0), QColor(102, 255, 0), QColor(153, 255, 0), QColor(204, 255, 0),
          QColor(255, 255, 0), QColor(255, 204, 0), QColor(255, 153, 0), QColor(255, 102, 0),
          QColor(255, 51, 0), QColor(255, 0, 0)}},
    };
    for (const Caso& c : casos) {
        // The reset puts red and green back to their start, so no case inherits the colour of the
        // one before.
        Frm->Inicializar(c.total, true);
        QList<QColor> vistos;
        for (int i = 0; i < c.total; ++i) {
            // No item is named here: the colour depends on finished items alone.
            Frm->ItemActualTerminado();
            vistos << Frm->ColorBarra();
        }
        EXPECT_EQ(vistos, c.colores) << c.total;
    }
}

TEST_F(InfoP50Test, AnEmptyRunDoesNotBreak) {
    Frm->Inicializar(0, true);
    EXPECT_EQ(Frm->LItemActual->Caption(), QStringLiteral("0 de 0"));
    // With no items the step is set to 0 instead of dividing by zero.
    EXPECT_DOUBLE_EQ(Frm->PasosDeColor(), 0);
    // A QProgressBar whose minimum and maximum are both 0 shows a busy animation, so the range
    // must not be empty.
    EXPECT_GT(Frm->GBarraDeAvance->maximum(), Frm->GBarraDeAvance->minimum());
    Frm->Finalizar();
    EXPECT_EQ(Frm->LMensajeDelProceso->Caption(), QStringLiteral("PROCESO TERMINADO"));
    // The run's time starts with the first item; without one it stays at zero.
    EXPECT_EQ(Frm->LTiempoTranscurrido->Caption(), QStringLiteral("0h:00m:00s"));
}

TEST_F(InfoP50Test, StopKeepsItsMessageAndEndsTheLoop) {
    Frm->Inicializar(10, true);
    int procesados = 0;
    // The stop takes effect here, between items. Clicked during item 4, it still lets that item
    // finish, so 4 items are counted and the fifth never starts.
    for (int i = 1; i <= 10 && Frm->ContinuarProceso(); ++i) {
        Frm->NombreItemActual(QStringLiteral("item %1").arg(i));
        Frm->MensajeDelProceso(QStringLiteral("Procesando"));
        if (i == 4)
            Frm->BDetenerProceso->click();
        Frm->ItemActualTerminado();
        ++procesados;
    }
    EXPECT_EQ(procesados, 4);
    EXPECT_EQ(Frm->LMensajeDelProceso->Caption(), QStringLiteral("DETENIENDO EL PROCESO..."));
    // Once a stop is asked for, neither later messages nor Finalizar replace its text.
    Frm->MensajeDelProceso(QStringLiteral("otro"));
    Frm->Finalizar();
    EXPECT_EQ(Frm->LMensajeDelProceso->Caption(), QStringLiteral("DETENIENDO EL PROCESO..."));
    // A reset run may continue again.
    Frm->Inicializar(1, true);
    EXPECT_TRUE(Frm->ContinuarProceso());
}

TEST_F(InfoP50Test, DetailsToggleAndSalirCloses) {
    Frm->Inicializar(2, true);
    EXPECT_TRUE(Frm->VerDetalles());
    const int alto = Frm->height();
    Frm->BVerDetalles->click();
    EXPECT_FALSE(Frm->VerDetalles());
    // isHidden tells whether the panel itself was hidden, independently of the state of its
    // parents.
    EXPECT_TRUE(Frm->PnlDetalles->isHidden());
    EXPECT_TRUE(Frm->PnlTiempos->isHidden());
    EXPECT_FALSE(Frm->GBarraDeAvance->isHidden());
    EXPECT_LT(Frm->height(), alto);
    Frm->BVerDetalles->click();
    EXPECT_TRUE(Frm->VerDetalles());
    EXPECT_FALSE(Frm->PnlDetalles->isHidden());
    EXPECT_GE(Frm->height(), alto);

    // While the run goes on, closing the window (Esc, its close button) leaves it open.
    Frm->Close();
    EXPECT_TRUE(Frm->isVisible());
    // Finalizar has to come first: it enables the exit button and lets the window close.
    Frm->Finalizar();
    Frm->BSalir->click();
    EXPECT_FALSE(Frm->isVisible());
}

TEST(InfoP50Textos, Durations) {
    // Durations are passed as fractions of a day, and this is one millisecond. Such sums are not
    // exact in binary, so the texts must come from rounded milliseconds: cutting could turn
    // 59m:59s:999ms into 998ms.
    const double ms = 1.0 / 86400000.0;
    EXPECT_EQ(TFrmInfoP50::TextoDuracion(0), QStringLiteral("0m:0s:0ms"));
    EXPECT_EQ(TFrmInfoP50::TextoDuracion(59 * 60000 * ms + 59999 * ms), QStringLiteral("59m:59s:999ms"));
    EXPECT_EQ(TFrmInfoP50::TextoTranscurrido((10 * 3600000 + 61000) * ms), QStringLiteral("10h:01m:01s"));
}

} // namespace
