#pragma once

#include "platform/core/Strings.h"
#include "platform/data/DataSet.h"
#include "platform/data/Params.h"
#include "platform/ui/Controls.h"

#include <QIcon>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class IAppServer;
class TDCOMConnection;

// The lookup button placed beside a field of a data form. It carries a query (SQL), the query
// columns to take from the chosen row (Variables) and the fields of DataSet that receive them
// (Destino), line for line. The form's click handler writes the query and hands the button to the
// shared search dialog (Captura->LlamarCaptura), which lists the rows and, when the user accepts
// one, copies its columns into the fields and leaves the values taken in Valores.
//
// Values that vary from one lookup to the next (the company, a code of the record) are written
// into the query as :NAME parameters and given in Params; the dialog binds them, so no value is
// ever pasted into the query text.
class TQPField : public TSpeedButton {
    Q_OBJECT
public:
    explicit TQPField(QWidget* parent = nullptr, const QString& name = {});
    ~TQPField() override;

    // ---- published properties. The lists are the button's own: assigning copies the lines.
    // Query columns to take, one per line, in the order of Destino.
    TStringList* Variables() const { return FVariables.get(); }
    void SetVariables(const QStringList& lines) { FVariables->Assign(lines); }
    void SetVariables(const TStringList& lines) { FVariables->Assign(lines); }
    // After each accepted pick: the values taken, as text, one per line of Variables.
    TStringList* Valores() const { return FValores.get(); }
    void SetValores(const QStringList& lines) { FValores->Assign(lines); }
    void SetValores(const TStringList& lines) { FValores->Assign(lines); }
    // The lookup query; its lines are joined with line breaks.
    TStringList* SQL() const { return FSQL.get(); }
    void SetSQL(const QStringList& lines) { FSQL->Assign(lines); }
    void SetSQL(const TStringList& lines) { FSQL->Assign(lines); }
    // Fields of DataSet that receive the values, line for line with Variables.
    TStringList* Destino() const { return FDestino.get(); }
    void SetDestino(const QStringList& lines) { FDestino->Assign(lines); }
    void SetDestino(const TStringList& lines) { FDestino->Assign(lines); }
    // Caption of the dialog.
    const QString& Titulo() const { return FTitulo; }
    void SetTitulo(const QString& v) { FTitulo = v; }
    // Column titles, one per column of the query in column order (may be empty).
    TStringList* Titulos() const { return FTitulos.get(); }
    void SetTitulos(const QStringList& lines) { FTitulos->Assign(lines); }
    void SetTitulos(const TStringList& lines) { FTitulos->Assign(lines); }
    // The dataset whose current record receives the values (none: nothing is written).
    TDataSet* DataSet() const { return FDataSet.data(); }
    void SetDataSet(TDataSet* ds) { FDataSet = ds; }
    // The connection whose generic provider runs the query; the master form gives every lookup
    // button its own connection.
    TDCOMConnection* Servidor = nullptr;
    // Settings of the field-validation mode, kept with the button (the mode is not used here).
    QString DataBaseName;
    QString AliasField;
    TNotifyEvent AssignSQL;
    bool Validate = false;
    bool AbortOnError = false;
    // A query column whose value, on acceptance, is copied into LookUpValue.
    QString LookUpField;
    QString LookUpValue;

    // ---- bound values of the query's :NAME parameters (copied into the dialog's query).
    TParams& Params() { return FParams; }
    const TParams& Params() const { return FParams; }
    // Sets (or adds) the parameter `name` to `value`.
    void SetParam(const QString& name, const Variant& value);

    // ---- the server the dialog uses: the one set here, else the connection's.
    IAppServer* RemoteServer() const;
    void SetRemoteServer(IAppServer* server) { FRemoteServer = server; }

private:
    std::unique_ptr<TStringList> FVariables, FValores, FSQL, FDestino, FTitulos;
    QString FTitulo;
    QPointer<TDataSet> FDataSet;
    TParams FParams;
    IAppServer* FRemoteServer = nullptr;
};

// The button's two-state picture, a magnifying glass ("QPFIELD"); the disabled mode is the
// greyed state.
QIcon QPFieldGlyph();
