#pragma once

#include "platform/core/Strings.h"
#include "platform/data/DataSet.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class TField;

// Writes chosen fields of a dataset into a new Access database file (Jet 4 format, for the
// .mdb and the .accdb choice alike): one table named after the dataset, one column per field
// with a type derived from the field's type, one row per record. The file is written under a
// temporary name beside the target and put in its place only when complete.
class TQAccessExport : public QObject {
    Q_OBJECT
public:
    explicit TQAccessExport(QObject* owner = nullptr, const QString& name = QStringLiteral("QAccessExport1"));
    ~TQAccessExport() override;

    TDataSet* Dataset() const { return FDataset.data(); }
    void SetDataset(TDataSet* ds) { FDataset = ds; }
    TStringList& Campos() { return FCampos; }
    const TStringList& Campos() const { return FCampos; }
    void SetCampos(const QStringList& campos) { FCampos.Assign(campos); }

    // Asks for the file and runs the export; errors reach the caller, a cancel by the user is
    // the silent abort.
    void ExportarDataSet();

    // The column definition of a field ("NOM_EMPL VARCHAR (10)"), empty for a field that gets
    // no column (time, boolean, calculated and lookup fields). Texts longer than a Jet text
    // column holds become MEMO; money, decimal and large integer fields DOUBLE.
    static QString DefinicionColumna(const TField* f);
    // "CREATE TABLE <dataset> (<definitions>)" for the listed fields.
    QString SentenciaCreateTable() const;

    // Runs once the wait form is up and every 64 rows with the rows written (tests cancel
    // through it).
    std::function<void(int filas)> OnProgreso;
    void Cancelar() { FCancelado = true; }

private:
    QPointer<TDataSet> FDataset;
    TStringList FCampos;
    bool FCancelado = false;
};
