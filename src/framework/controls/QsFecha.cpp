#include "framework/controls/QsFecha.h"

#include "framework/controls/SuiteGlyphs.h"
#include "framework/controls/UDateInfo.h"

#include <memory>

namespace {

constexpr int kLargoFecha = 255;

} // namespace

TQsFecha::TQsFecha(QWidget* parent, const QString& name) : TSpeedButton(parent, name) {
    SetFlat(true);
    setFixedSize(28, 28);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    SetGlyph(SuiteGlyph(QStringLiteral("Fecha")));
    setFocusPolicy(Qt::NoFocus);
}

TQsFecha::~TQsFecha() {
    FLink.SetDataSource(nullptr);
}

void TQsFecha::Click() {
    const TFormatSettings fs = FormatoFechaCalendario();
    TDataSource* source = FLink.DataSource();
    TField* field = FLink.Field();

    QString texto = source ? (field ? field->Text() : QString()) : Fecha;
    texto = texto.left(kLargoFecha);
    if (texto.trimmed().isEmpty() || texto == QLatin1String(kFechaDesconocida))
        texto = DateToStr(Date(), fs);

    {
        auto calendario = std::make_unique<TTervixDate>(window());
        calendario->GetDate(texto, kLargoFecha);
    }
    Fecha = texto;

    if (source && texto != QLatin1String(kFechaDesconocida)) {
        TDataSet* ds = source->DataSet();
        // A record that cannot be changed takes no date, as the other controls take no input.
        if (source->AutoEdit() && FLink.CanModify())
            source->Edit();
        // With automatic editing off the date goes in only while the record is already being
        // edited or inserted.
        field = FLink.Field();
        if (ds && field && FLink.CanModify() && (ds->State() == dsEdit || ds->State() == dsInsert))
            field->SetText(texto);
    }

    TSpeedButton::Click();
}
