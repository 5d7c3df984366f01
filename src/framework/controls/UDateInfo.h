#pragma once

#include "platform/core/SysUtils.h"
#include "platform/ui/Form.h"

#include <QCalendarWidget>
#include <QPushButton>

// The text a date pick answers when the user closed the calendar without accepting.
inline constexpr char kFechaDesconocida[] = "Unknown";

// The session's date settings with "dd/mm/yyyy" in place of an empty short date format.
TFormatSettings FormatoFechaCalendario();

// The calendar pop-up of the date button: a borderless rounded window with a month calendar,
// a close button "X" and "&Aceptar". Accepting (the button or a double-click on a day) answers
// the calendar's date; "X" or Esc answer "Unknown".
class TTervixDate : public TForm {
    Q_OBJECT
public:
    explicit TTervixDate(QWidget* parent = nullptr, const QString& name = QStringLiteral("TervixDate"));

    // Shows the calendar modally on the date `text` holds (today when it is no date) and puts
    // into `text` the chosen date in the short date format (at most `maxLength` characters), or
    // "Unknown" when the user closed it without accepting.
    void GetDate(QString& text, int maxLength);

    QCalendarWidget* MnthClndrTervix = nullptr;
    QPushButton* BtnCerrar = nullptr;
    QPushButton* BtnAceptar = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormShow();
    void MarcarDiasAjenos();
    void Redondear(int rx, int ry);

    bool FMostrada = false;
};
