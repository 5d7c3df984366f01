/*
 * Drives the date button through a scripted calendar: a test queues the answer for the next modal
 * dialog, clicks the button, and then checks Fecha, the bound field and the dataset state. The
 * answer must be queued before the click, because the click runs the dialog and returns after it
 * has closed. The fixed clock makes "today" 15/03/2026, the start date expected when neither Fecha
 * nor the field holds a usable date.
 */
#include "ControlsTestSupport.h"

#include "framework/controls/QsFecha.h"
#include "framework/controls/UDateInfo.h"
#include "platform/core/SysUtils.h"
#include "platform/core/System.h"
#include "support/ScriptedDialogs.h"

#include <QTableView>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

// The date button: where the calendar starts, what the pick writes and when.

namespace {

const QDateTime kHoy(QDate(2026, 3, 15), QTime(9, 30));

// Member order matters at teardown: boton is a child of window and is declared after it, so it is
// destroyed first and detaches itself. Were window destroyed first, it would delete a child that
// is a member. data is declared before boton for the same reason and outlives it.
class QsFechaTest : public ::testing::Test {
protected:
    QsFechaTest() : clock(kHoy), boton(&window, "QsFecha1") { dialogs.SetStrict(true); }

    // The calendar answers by picking `dia` (or by "X" when it is invalid); `abierto` receives
    // the date it opened on.
    void Responder(QDate dia, QDate* abierto = nullptr) {
        // The script runs later, inside click(), so it captures dia and abierto by value. The
        // variable abierto points to must still exist at that moment.
        dialogs.QueueModal(mrCancel, [dia, abierto](QDialog* d) {
            auto* cal = qobject_cast<TTervixDate*>(d);
            ASSERT_NE(cal, nullptr);
            // The opening date has to be read before setSelectedDate below replaces it.
            if (abierto)
                *abierto = cal->MnthClndrTervix->selectedDate();
            if (!dia.isValid()) {
                cal->BtnCerrar->click();
                return;
            }
            cal->MnthClndrTervix->setSelectedDate(dia);
            cal->BtnAceptar->click();
        });
    }

    TScopedClock clock;
    InstalledScriptedDialogs dialogs;
    CaughtExceptions caught;
    QWidget window;
    Encargos data;
    TQsFecha boton;
};

TEST_F(QsFechaTest, WithoutDataSourceTheDateStaysInFecha) {
    QDate abierto;
    Responder(QDate(2026, 3, 20), &abierto);
    QString alClic;
    // Copying Fecha inside the handler proves the order: a handler run before the calendar would
    // have seen the earlier text, not 20/03/2026.
    boton.OnClick = [&](QObject*) { alClic = boton.Fecha; }; // runs last
    boton.click();
    EXPECT_EQ(abierto, QDate(2026, 3, 15)); // no date yet: today
    EXPECT_EQ(boton.Fecha, "20/03/2026");
    EXPECT_EQ(alClic, "20/03/2026");
    ASSERT_EQ(dialogs.Count(), 1);
    EXPECT_EQ(dialogs.Last().caption, "Tervix Calendario");

    // The next pick starts on the date kept; closing with "X" answers "Unknown".
    Responder(QDate(), &abierto);
    boton.click();
    EXPECT_EQ(abierto, QDate(2026, 3, 20));
    EXPECT_EQ(boton.Fecha, "Unknown");
    // "Unknown" is no start date: today again.
    Responder(QDate(), &abierto);
    boton.click();
    EXPECT_EQ(abierto, QDate(2026, 3, 15));
    EXPECT_TRUE(caught.items.empty());
}

TEST_F(QsFechaTest, WritesTheFieldOnlyWhileTheRecordCanTakeIt) {
    boton.SetDataSource(data.src);
    boton.SetDatField("FEC_INIC");
    struct Case {
        const char* name;
        bool autoEdit;
        TDataSetState before;
        bool written;
    } cases[] = {
        {"automatic edit from browse", true, dsBrowse, true},
        {"no automatic edit, browse", false, dsBrowse, false},
        {"no automatic edit, editing", false, dsEdit, true},
        {"no automatic edit, inserting", false, dsInsert, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Goes back to the first record, whose date is 10/01/2026, since the inserting case moves
        // the dataset to a new one.
        data.ds->First();
        data.src->SetAutoEdit(c.autoEdit);
        if (c.before == dsEdit)
            data.ds->Edit();
        if (c.before == dsInsert)
            data.ds->Insert();
        // Read after Edit or Insert, so it is the text of the very record the click meets.
        const QString antes = data.F("FEC_INIC")->Text();
        QDate abierto;
        Responder(QDate(2026, 2, 28), &abierto);
        boton.click();
        // A record being inserted has no date yet, so the calendar falls back to today.
        EXPECT_EQ(abierto, c.before == dsInsert ? QDate(2026, 3, 15) : QDate(2026, 1, 10));
        // Fecha takes the pick in each case, even where the field refuses it.
        EXPECT_EQ(boton.Fecha, "28/02/2026");
        EXPECT_EQ(data.F("FEC_INIC")->Text(), c.written ? QString("28/02/2026") : antes);
        // One flag covers both checks: an automatic edit leaves browse to write, a refused write
        // stays in browse, and the last two cases were out of browse already.
        EXPECT_EQ(data.ds->State() != dsBrowse, c.written);
        data.ds->Cancel();
    }
    // A record that cannot be changed takes no date and shows no error.
    data.src->SetAutoEdit(true);
    // Automatic edit is on again, so the refusal can come from the dataset alone.
    data.ds->SetReadOnly(true);
    Responder(QDate(2026, 2, 28));
    boton.click();
    EXPECT_EQ(data.F("FEC_INIC")->Text(), "10/01/2026");
    EXPECT_EQ(data.ds->State(), dsBrowse);
    EXPECT_TRUE(caught.items.empty());
}

TEST_F(QsFechaTest, CancelLeavesTheFieldAndATextThatIsNoDateStartsToday) {
    boton.SetDataSource(data.src);
    boton.SetDatField("NOTA"); // holds "uno"
    QDate abierto;
    Responder(QDate(), &abierto);
    boton.click();
    EXPECT_EQ(abierto, QDate(2026, 3, 15));
    EXPECT_EQ(boton.Fecha, "Unknown");
    EXPECT_EQ(data.F("NOTA")->AsString(), "uno");
    EXPECT_EQ(data.ds->State(), dsBrowse);
}

TEST_F(QsFechaTest, AnEmptyShortDateFormatReadsAsDayMonthYear) {
    const QString formato = FormatSettings().ShortDateFormat;
    // Blanks count as an empty format. The setting is global, so it is put back right after the
    // click.
    FormatSettings().ShortDateFormat = "  ";
    QDate abierto;
    Responder(QDate(2026, 12, 5), &abierto);
    boton.click();
    FormatSettings().ShortDateFormat = formato;
    EXPECT_EQ(abierto, QDate(2026, 3, 15));
    // Day 5 and month 12 would both be valid the other way round, so this text proves the order.
    EXPECT_EQ(boton.Fecha, "05/12/2026");
    EXPECT_EQ(FormatoFechaCalendario().ShortDateFormat, formato);
}

TEST_F(QsFechaTest, ADoubleClickOnADayAccepts) {
    dialogs.QueueModal(mrCancel, [](QDialog* d) {
        auto* cal = qobject_cast<TTervixDate*>(d);
        ASSERT_NE(cal, nullptr);
        cal->MnthClndrTervix->setSelectedDate(QDate(2026, 4, 1));
        // QCalendarWidget emits activated on a double click. No button is pressed here, so the
        // signal alone has to accept the dialog.
        emit cal->MnthClndrTervix->activated(QDate(2026, 4, 1));
    });
    boton.click();
    EXPECT_EQ(boton.Fecha, "01/04/2026");
}

TEST_F(QsFechaTest, TheCalendarIsSpanishFromMondayAndItsDayHeadsFit) {
    QString mes;
    QStringList dias;
    bool caben = true;
    dialogs.QueueModal(mrCancel, [&](QDialog* d) {
        auto* cal = qobject_cast<TTervixDate*>(d);
        ASSERT_NE(cal, nullptr);
        cal->MnthClndrTervix->setCurrentPage(2026, 3);
        // These are the object names QCalendarWidget gives its inner widgets, not public
        // interface, hence the null checks.
        auto* boton =
            cal->MnthClndrTervix->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
        ASSERT_NE(boton, nullptr);
        mes = boton->text();
        auto* vista =
            cal->MnthClndrTervix->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
        ASSERT_NE(vista, nullptr);
        const QFontMetrics fm(vista->font());
        // Row 0 of the inner model holds the day heads. Comparing the whole list also proves that
        // there are seven columns, with none for week numbers.
        for (int c = 0; c < vista->model()->columnCount(); ++c) {
            const QString dia = vista->model()->index(0, c).data().toString();
            dias << dia;
            caben = caben && fm.horizontalAdvance(dia) <= vista->columnWidth(c);
        }
        cal->BtnCerrar->click();
    });
    boton.click();
    EXPECT_EQ(mes.toLower(), QStringLiteral("marzo"));
    EXPECT_EQ(dias, (QStringList{"L", "M", "X", "J", "V", "S", "D"}));
    EXPECT_TRUE(caben);
}

TEST_F(QsFechaTest, ButtonShape) {
    EXPECT_EQ(boton.size(), QSize(28, 28));
    EXPECT_TRUE(boton.Flat());
    EXPECT_FALSE(boton.Glyph().isNull());
}

} // namespace
