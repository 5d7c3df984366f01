#pragma once

#include "platform/core/TDateTime.h"

#include <QObject>
#include <QPointer>
#include <QString>

class TClientDataSet;

// Decides whether a date may still be registered for an employee by a user: the date must fall in
// a payroll period of the employee's prototype group, the period must not be blocked for new
// records, and the user must not be past the date limit the payroll administration set for him.
// Every refusal is an Exception with the message the user sees. The queries run on a client
// dataset of the generic provider that the owner lends; its command text is replaced for each.
//
// Typical call: Inicializar().setCodEmpresa(c).setEmpleado(e, contrato).setCodUsuario(u)
// .setFechaValida(hoy), then ValidarPeriodo(). Values looked up (group, period kind) stay until
// Inicializar or a setter resets them.
class TQBOPeriodos : public QObject {
    Q_OBJECT
public:
    TQBOPeriodos(QObject* owner, TClientDataSet* pDataSet);
    ~TQBOPeriodos() override;

    // ---- properties (−1, empty or 0 mean "unknown" after Inicializar)
    int CodEmpresa() const { return FCodEmpresa; } // −1: the session company
    void SetCodEmpresa(int v) { FCodEmpresa = v; }
    double CodEmpleado() const { return FCodEmpleado; }
    void SetCodEmpleado(double v) { FCodEmpleado = v; }
    const QString& NroContrato() const { return FNroContrato; }
    void SetNroContrato(const QString& v) { FNroContrato = v; }
    int CodGrupoPrototipos() const { return FCodGrupoPrototipos; } // −1: looked up from the contract
    void SetCodGrupoPrototipos(int v) { FCodGrupoPrototipos = v; }
    int CodPeriodo() const { return FCodPeriodo; } // −1: looked up from the group
    void SetCodPeriodo(int v) { FCodPeriodo = v; }
    const QString& CodUsuario() const { return FCodUsuario; }
    void SetCodUsuario(const QString& v) { FCodUsuario = v; }
    // Whole days only: the time of day is cut off. 0 means no date.
    TDateTime FechaValida() const { return FFechaValida; }
    void SetFechaValida(TDateTime v);
    TClientDataSet* Dataset() const { return FDataset.data(); }
    void SetDataset(TClientDataSet* v) { FDataset = v; }
    // Block flag BLO_NOVE of the period found: "S" blocked, "P" blocked except for the users listed
    // for the period, anything else open.
    const QString& BloqueoNovedades() const { return FBloqueoNovedades; }

    // ---- fluent setters: each stores its argument and answers the object itself.
    TQBOPeriodos& setCodEmpresa(int pCod_Empr);
    TQBOPeriodos& setEmpleado(double pCod_Empl, const QString& pNro_Cont);
    TQBOPeriodos& setCodGrupoPrototipos(int pCod_Gpro);
    TQBOPeriodos& setCodPeriodo(int pCod_Pare);
    TQBOPeriodos& setCodUsuario(const QString& pCod_Usua);
    TQBOPeriodos& setFechaValida(TDateTime pFecha);
    TQBOPeriodos& setDataset(TClientDataSet* pDataSet);

    // Company, employee, group and period kind back to −1, contract empty, no date. The user and
    // the dataset stay.
    TQBOPeriodos& Inicializar();

    // Runs the check: true when the date may be registered; a refusal raises Exception with its
    // message. Server failures reach the caller unchanged.
    bool ValidarPeriodo();

private:
    void ConsultarPeriodo();
    void ConsultarGrupoPrototipos();
    void ConsultarContrato();
    void ConsultarPeriodosUsuario();
    void ConsultarDetallePeriodosUsuario();
    // The refusals of steps 3 and 4 when no row covers the date, by block flag.
    void RechazoSinFila(const QString& bloqueado) const;
    TClientDataSet& Consulta(const QString& sql);

    int FCodEmpresa = 0;
    double FCodEmpleado = 0;
    QString FNroContrato;
    int FCodGrupoPrototipos = 0;
    int FCodPeriodo = 0;
    QString FCodUsuario;
    TDateTime FFechaValida;
    QPointer<TClientDataSet> FDataset;
    QString FBloqueoNovedades;
};
