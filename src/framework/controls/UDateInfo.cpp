/*
 * Asks the user for a date in a small modal window and answers it as text. GetDate leaves the
 * caller's text in a variable shared by this source file, then ShowModal fires OnShow, where
 * FormShow parses that text and moves the calendar to it. The buttons and the calendar set only
 * the modal result; GetDate reads the selected day once the window has closed. The variable must
 * therefore be filled before ShowModal runs.
 */
#include "framework/controls/UDateInfo.h"

#include <QFont>
#include <QPainterPath>
#include <QRegion>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The date text handed to the pop-up that is showing.
QString gStFechaCalendario;

const QColor kTituloFondo(0x2F, 0x7C, 0xBB);

} // namespace

// Works on a copy, so the session's settings stay as they are. FormShow parses with it and GetDate
// formats with it, which lets an accepted text be read back the next time.
TFormatSettings FormatoFechaCalendario() {
    TFormatSettings fs = FormatSettings();
    if (fs.ShortDateFormat.trimmed().isEmpty())
        fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    return fs;
}

TTervixDate::TTervixDate(QWidget* parent, const QString& name) : TForm(parent, name) {
    SetCaption(QStringLiteral("Tervix Calendario"));
    setWindowFlag(Qt::FramelessWindowHint, true);
    setFixedSize(220, 228);
    setAutoFillBackground(true);
    {
        // Must come before the calendar is built: its Window colour is copied from this palette
        // further down.
        QPalette pal = palette();
        pal.setColor(QPalette::Window, pal.color(QPalette::Base));
        setPalette(pal);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 8);
    layout->setSpacing(4);

    BtnCerrar = new QPushButton(QStringLiteral("X"), this);
    BtnCerrar->setObjectName(QStringLiteral("BtnCerrar"));
    BtnCerrar->setFixedSize(17, 17);
    // Keeps Enter on BtnAceptar, the default button, instead of letting the close button take it.
    BtnCerrar->setAutoDefault(false);
    BtnCerrar->setFocusPolicy(Qt::NoFocus);
    {
        QFont f(QStringLiteral("Arial"));
        f.setBold(true);
        BtnCerrar->setFont(f);
    }
    layout->addWidget(BtnCerrar, 0, Qt::AlignRight);

    MnthClndrTervix = new QCalendarWidget(this);
    MnthClndrTervix->setObjectName(QStringLiteral("MnthClndrTervix"));
    MnthClndrTervix->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Spanish month and day names, the week from Monday; the day heads are one letter so the
    // bold font fits the narrow pop-up.
    MnthClndrTervix->setLocale(QLocale(QLocale::Spanish, QLocale::Spain));
    MnthClndrTervix->setFirstDayOfWeek(Qt::Monday);
    MnthClndrTervix->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    {
        QFont f = MnthClndrTervix->font();
        f.setBold(true);
        MnthClndrTervix->setFont(f);
        // The platform's theme is off: the calendar's own colours.
        QPalette pal = MnthClndrTervix->palette();
        pal.setColor(QPalette::Window, palette().color(QPalette::Window));
        pal.setColor(QPalette::Base, Qt::white);
        pal.setColor(QPalette::Text, pal.color(QPalette::WindowText));
        MnthClndrTervix->setPalette(pal);
        // The navigation bar is an inner widget of QCalendarWidget, reached here by the object
        // name Qt gives it; a changed name would leave the bar unstyled without an error.
        MnthClndrTervix->setStyleSheet(
            QStringLiteral(
                "#qt_calendar_navigationbar { background-color: %1; }"
                "#qt_calendar_navigationbar QToolButton { color: white; background: transparent; }")
                .arg(kTituloFondo.name()));
        QTextCharFormat header;
        header.setForeground(Qt::white);
        header.setBackground(kTituloFondo);
        header.setFontWeight(QFont::Bold);
        MnthClndrTervix->setHeaderTextFormat(header);
    }
    layout->addWidget(MnthClndrTervix, 1);

    BtnAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    BtnAceptar->setObjectName(QStringLiteral("BtnAceptar"));
    BtnAceptar->setDefault(true);
    layout->addWidget(BtnAceptar, 0, Qt::AlignHCenter);

    Connect(BtnAceptar, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    Connect(BtnCerrar, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    // Emitted on a double-click or Enter on a day; a single click only moves the selection.
    Connect(MnthClndrTervix, &QCalendarWidget::activated, this, [this] { SetModalResult(mrOk); });
    Connect(MnthClndrTervix, &QCalendarWidget::currentPageChanged, this, [this] { MarcarDiasAjenos(); });

    OnShow = [this](QObject*) { FormShow(); };
    Redondear(width() / 10, height() / 10);
}

// Clips the window to a rounded rectangle. The mask belongs to the current size, so a resize has
// to compute it again.
void TTervixDate::Redondear(int rx, int ry) {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), rx, ry);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

// Until the first show the radii are a tenth of each side, so 220 by 228 gives 22 and 22; from
// then on they are fixed at 17.
void TTervixDate::resizeEvent(QResizeEvent* event) {
    TForm::resizeEvent(event);
    if (FMostrada)
        Redondear(17, 17);
    else
        Redondear(width() / 10, height() / 10);
}

// Days of the previous and next months on the page are drawn in silver.
void TTervixDate::MarcarDiasAjenos() {
    // A null date clears the formats set for the page shown before; otherwise its silver days
    // would stay silver once they belong to the month on view.
    MnthClndrTervix->setDateTextFormat(QDate(), QTextCharFormat());
    const QDate first(MnthClndrTervix->yearShown(), MnthClndrTervix->monthShown(), 1);
    if (!first.isValid())
        return;
    QTextCharFormat silver;
    silver.setForeground(QColor(0xC0, 0xC0, 0xC0));
    // The page has 42 cells and a month at least 28 days, so at most 14 cells are foreign and 14
    // days on either side cover them. For March 2024 this marks 16 to 29 February and 1 to 14
    // April.
    for (int d = 1; d <= 14; ++d) {
        MnthClndrTervix->setDateTextFormat(first.addDays(-d), silver);
        MnthClndrTervix->setDateTextFormat(first.addMonths(1).addDays(d - 1), silver);
    }
}

void TTervixDate::FormShow() {
    FMostrada = true;
    Redondear(17, 17);
    TDateTime fecha;
    if (!TryStrToDate(gStFechaCalendario, fecha, FormatoFechaCalendario()))
        fecha = Date();
    MnthClndrTervix->setSelectedDate(fecha.ToQDate());
    MnthClndrTervix->setCurrentPage(fecha.ToQDate().year(), fecha.ToQDate().month());
    // Called directly because currentPageChanged is not emitted when the calendar already shows
    // that month.
    MarcarDiasAjenos();
}

void TTervixDate::GetDate(QString& text, int maxLength) {
    gStFechaCalendario = text;
    const int result = ShowModal();
    if (result == mrOk) {
        const TDateTime elegida = TDateTime::FromQDate(MnthClndrTervix->selectedDate());
        // The qMax matters because left() with a negative count returns the whole string. A limit
        // of 8 cuts "25/12/2024" to "25/12/20".
        text = DateToStr(elegida, FormatoFechaCalendario()).left(qMax(0, maxLength));
    } else {
        // The caller's earlier text is overwritten here, so a caller that wants it after a cancel
        // must keep its own copy.
        text = QString::fromLatin1(kFechaDesconocida);
    }
}
