// The master form's command buttons at the widths the host gives it: each one is either shown in
// the row or listed in the row's "»" menu, whose entries run the buttons' commands.

#include "framework/forms/UgnnormaServidor.h"
#include "framework/qbe/UQbeDialogArchivo.h"
#include "platform/ui/UiTestSupport.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

class UgnnormaBarra : public UgnnormaServidor {
protected:
    TFrmPrueba& Abrir(int ancho) {
        TFrmPrueba& f = Start();
        f.resize(ancho, 700);
        f.show();
        QApplication::processEvents();
        return f;
    }

    static QList<TSpeedButton*> Comandos(TFrmPrueba& f) {
        return {f.spbReporte,   f.spbPreview,     f.SpdBttnReportes, f.SpdBttnGraph,
                f.SpBAyuda,     f.SpExportaExcel, f.spAccessExport,  f.SpdBttnCorreo,
                f.SpeedButton2, f.SpeedButton4,   f.SpFiltroFecha,   f.TBtnFiltro};
    }

    static QAction* Entrada(TFrmPrueba& f, TSpeedButton* b) {
        for (QAction* a : f.TlBrComandos->MenuMas()->actions())
            if (a->objectName() == b->objectName())
                return a;
        return nullptr;
    }

    static QRect EnForma(TFrmPrueba& f, QWidget* w) { return {w->mapTo(&f, QPoint(0, 0)), w->size()}; }

    // Shown whole inside the window and inside the row, not under the company box.
    static bool AlaVista(TFrmPrueba& f, QWidget* w) {
        return w->isVisible() && f.rect().contains(EnForma(f, w)) &&
               EnForma(f, f.TlBrComandos).contains(EnForma(f, w));
    }
};

TEST_P(UgnnormaBarra, EveryCommandIsShownOrInTheOverflowMenuAtTheHostsWidths) {
    for (int ancho : {1360, 1000, 700}) {
        SCOPED_TRACE(ancho);
        TFrmPrueba& f = Abrir(ancho);
        const QList<TSpeedButton*> desbordados = f.TlBrComandos->Desbordados();
        for (TSpeedButton* b : Comandos(f)) {
            SCOPED_TRACE(b->objectName().toStdString());
            const bool enMenu = desbordados.contains(b);
            EXPECT_NE(AlaVista(f, b), enMenu);
            QAction* a = Entrada(f, b);
            EXPECT_EQ(a != nullptr, enMenu);
            if (a) {
                EXPECT_EQ(a->text(), b->Caption());
                EXPECT_TRUE(a->isVisible());
            }
            // The button is still the form's: shown as far as its form is concerned.
            EXPECT_TRUE(b->Visible());
        }
        // The "»" button is there exactly when something overflows, and inside the window.
        EXPECT_EQ(f.TlBrComandos->BotonMas()->isVisible(), !desbordados.isEmpty());
        if (!desbordados.isEmpty()) {
            EXPECT_TRUE(AlaVista(f, f.TlBrComandos->BotonMas()));
        }
        // The company box keeps its place in the window.
        EXPECT_TRUE(f.rect().contains(EnForma(f, f.cmbEmpresa)));
        EXPECT_FALSE(EnForma(f, f.cmbEmpresa).intersects(EnForma(f, f.TlBrComandos)));
        if (ancho == 700) {
            EXPECT_GE(desbordados.size(), 3);
        }
        Form.reset();
    }
}

TEST_P(UgnnormaBarra, AnEntryOfTheOverflowMenuRunsItsButtonsCommandAndFollowsItsState) {
    TFrmPrueba& f = Abrir(700);
    ASSERT_TRUE(f.TlBrComandos->Desbordados().contains(f.SpFiltroFecha));
    QAction* fechas = Entrada(f, f.SpFiltroFecha);
    ASSERT_NE(fechas, nullptr);
    // The date filter's panel opens as the button's own click opens it.
    ASSERT_FALSE(f.PnlFecFilt->isVisible());
    emit f.TlBrComandos->MenuMas()->aboutToShow();
    ASSERT_TRUE(fechas->isEnabled());
    fechas->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(f.PnlFecFilt->isVisible());

    // A disabled button's entry is disabled; a button the form hides has no entry and no place.
    f.SpeedButton2->SetEnabled(false);
    f.SpeedButton4->SetVisible(false);
    QApplication::processEvents();
    emit f.TlBrComandos->MenuMas()->aboutToShow();
    if (QAction* copiar = Entrada(f, f.SpeedButton2)) {
        EXPECT_FALSE(copiar->isEnabled());
    }
    EXPECT_EQ(Entrada(f, f.SpeedButton4), nullptr);
    EXPECT_FALSE(f.TlBrComandos->Desbordados().contains(f.SpeedButton4));
    EXPECT_FALSE(f.SpeedButton4->isVisible());
    // Widening the window brings the commands back into the row.
    f.resize(2400, 700);
    QApplication::processEvents();
    EXPECT_TRUE(f.TlBrComandos->Desbordados().isEmpty());
    EXPECT_FALSE(f.TlBrComandos->BotonMas()->isVisible());
    EXPECT_TRUE(AlaVista(f, f.TBtnFiltro));
    EXPECT_FALSE(f.SpeedButton4->isVisible());
}

TEST_P(UgnnormaBarra, TheSavedFiltersDropDownOpensUnderTheOverflowButtonWhenFiltrosIsInTheMenu) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SetQbeCarpetaConsultas(dir.filePath(QStringLiteral("consultas")));
    const QByteArray datos = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("datos")).toUtf8());
    TFrmPrueba& f = Abrir(700);
    QDir().mkpath(f.CarpetaFiltros());
    QFile guardado(QDir(f.CarpetaFiltros()).filePath(QStringLiteral("Activos.qqb")));
    ASSERT_TRUE(guardado.open(QIODevice::WriteOnly));
    guardado.write("select 1");
    guardado.close();
    ASSERT_TRUE(f.TlBrComandos->Desbordados().contains(f.TBtnFiltro));
    QAction* filtros = Entrada(f, f.TBtnFiltro);
    ASSERT_NE(filtros, nullptr);
    filtros->trigger();
    QApplication::processEvents();
    QMenu* menu = f.PpFiltro->Menu();
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(f.PpFiltro->Items()->Count(), 1);
    const QToolButton* mas = f.TlBrComandos->BotonMas();
    EXPECT_EQ(f.TlBrComandos->PuntoDesplegable(f.TBtnFiltro), mas->mapToGlobal(QPoint(0, mas->height())));
    menu->hide();
    // In the row, the drop-down opens under the button itself.
    f.resize(2400, 700);
    QApplication::processEvents();
    ASSERT_TRUE(f.TBtnFiltro->isVisible());
    EXPECT_EQ(f.TlBrComandos->PuntoDesplegable(f.TBtnFiltro),
              f.TBtnFiltro->mapToGlobal(QPoint(0, f.TBtnFiltro->height())));
    Form.reset();
    SetQbeCarpetaConsultas(QString());
    if (datos.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", datos);
}

ZEL_SERVER_DB_TESTS(UgnnormaBarra);

} // namespace
