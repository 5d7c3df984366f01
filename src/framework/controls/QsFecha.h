#pragma once

#include "platform/data/DataSource.h"
#include "platform/ui/Controls.h"

// The date button placed beside a date edit: a click opens the calendar pop-up on the field's
// date (or on Fecha without a data source; today when there is none) and writes the chosen date
// into the field when the record is being edited or inserted, starting the edit first when the
// data source edits automatically. Fecha keeps the last text chosen, "Unknown" after a pick
// closed without accepting. The button's own OnClick runs last.
class TQsFecha : public TSpeedButton {
    Q_OBJECT
public:
    explicit TQsFecha(QWidget* parent = nullptr, const QString& name = {});
    ~TQsFecha() override;

    QString Fecha;
    // Name of the bound field.
    QString DatField() const { return FLink.FieldName(); }
    void SetDatField(const QString& name) { FLink.SetFieldName(name); }
    TDataSource* DataSource() const { return FLink.DataSource(); }
    void SetDataSource(TDataSource* source) { FLink.SetDataSource(source); }
    TField* Field() const { return FLink.Field(); }

    void Click() override;

private:
    TFieldDataLink FLink;
};
