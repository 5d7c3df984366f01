#pragma once

#include "platform/core/TDateTime.h"

#include <QString>
#include <QStringList>

#include <functional>

class TClientDataSet;
class TDataSet;

// What the assignment data module needs from the main form: the values the form holds for the
// session and the company, and the few things the rules do to the screen (show a tab, lock the
// employee's edits, name the fixed concepts...). The main form implements it; the data module
// never sees a widget, so its rules run the same with or without a window.
class INmEncarVista {
public:
    virtual ~INmEncarVista() = default;

    // ---- values held by the main form
    virtual QString CodUsua() const = 0;     // the session user code
    virtual QString FStNombProg() const = 0; // the program code of the module ("QNmEncar")
    // The notes button's form title: the caption of the rules' message boxes and questions.
    virtual QString TituloForma() const = 0;
    virtual qint16 PaisEmpresa() const = 0;  // gSmPaisEmpresa: country code of the company
    virtual bool EmpresaNitFijo() const = 0; // gBoEmpresaNitFijo: the company of the fixed tax number
    virtual QString VarBrenf() const = 0;    // gStVarBrenf: configuration flag "Q0000008"
    // The master form's temporary dataset on the generic provider (CdsTemporal); may be null.
    virtual TClientDataSet* CdsTemporal() const = 0;
    // The company dataset of the form (CdsGnEmpre): source of the lookup field DtfNmbEmpresa.
    virtual TDataSet* CdsGnEmpre() const = 0;

    // ---- what the rules do to the form
    enum class TPestana {
        Primera,   // the first tab of the page control (index 0)
        Empleado,  // "&Empleado"
        Reemplazo, // the replaced employee's tab
        Destino,   // "Dependencia destino del encargo"
    };
    virtual void MostrarPestana(TPestana pestana) = 0;
    // Employee and contract edits and the employee lookup button: enabled with the window colour,
    // or locked with the info-background colour.
    virtual void HabilitarEmpleado(bool habilitar) = 0;
    // The replaced employee's level button (QNivel2).
    virtual void HabilitarNivelReemplazo(bool habilitar) = 0;
    // Empties the three organisation-tree views (destination, employee, replaced employee).
    virtual void LimpiarArboles() = 0;
    // Caption and visibility of fixed concept `numero` (1 to 8) of side `tipEmpl` ("E" or "R").
    virtual void HabilitarConceptoFijo(int numero, const QString& nombre, bool visible,
                                       const QString& tipEmpl) = 0;
    // Clears the employee's fields after an absence question answered No.
    virtual void BorrarDatEmple() = 0;
    // The controls that follow the shown record, set after every move to another record.
    struct TControlesRegistro {
        bool tipoActualizacion = false; // the update-type radio (RGTIP_ACTU)
        bool unicoYNovedad = false;     // the single-record and replaced-novelty check boxes
        bool revocacion = false;        // the revoking person's edit and its lookup
        bool porDiferencia = false;     // the percentage-by-difference check box
        bool horasReemplazo = false;    // the replacement hours group shown
    };
    virtual void ControlesRegistro(const TControlesRegistro& controles) = 0;
    // The three organisation-tree views (destination, employee, replaced employee) loaded with the
    // shown record's trees, each with the node of the record's level selected.
    virtual void UbicarArboles() = 0;
    // The vacancy picker: true and the chosen position's values when the user accepts one.
    virtual bool ListaPlanta(TDateTime pDtFecInic, TDateTime pDtFecFina, qint32& pSmRmtPlan,
                             QString& pStCodCarg, QString& pStCodEsca, double& pReCodEmpl) = 0;
};

// The data module's view when no form is attached: the form's values are plain fields that the
// caller sets, and every action is written to `Llamadas` ("MostrarPestana Empleado",
// "HabilitarEmpleado S", ...) so that a test or a batch caller can see what the rules asked for.
class TNmEncarVistaSinForma : public INmEncarVista {
public:
    QString FCodUsua;
    QString FNombProg = QStringLiteral("QNmEncar");
    QString FTituloForma = QStringLiteral("Maestro de Encargos");
    qint16 FPaisEmpresa = 0;
    bool FEmpresaNitFijo = false;
    QString FVarBrenf;
    TClientDataSet* FCdsTemporal = nullptr;
    TDataSet* FCdsGnEmpre = nullptr;
    // Answers the vacancy picker; without it the picker is cancelled.
    std::function<bool(TDateTime, TDateTime, qint32&, QString&, QString&, double&)> FListaPlanta;
    QStringList Llamadas;

    QString CodUsua() const override { return FCodUsua; }
    QString FStNombProg() const override { return FNombProg; }
    QString TituloForma() const override { return FTituloForma; }
    qint16 PaisEmpresa() const override { return FPaisEmpresa; }
    bool EmpresaNitFijo() const override { return FEmpresaNitFijo; }
    QString VarBrenf() const override { return FVarBrenf; }
    TClientDataSet* CdsTemporal() const override { return FCdsTemporal; }
    TDataSet* CdsGnEmpre() const override { return FCdsGnEmpre; }

    void MostrarPestana(TPestana pestana) override;
    void HabilitarEmpleado(bool habilitar) override;
    void HabilitarNivelReemplazo(bool habilitar) override;
    void LimpiarArboles() override;
    void HabilitarConceptoFijo(int numero, const QString& nombre, bool visible,
                               const QString& tipEmpl) override;
    void BorrarDatEmple() override;
    void ControlesRegistro(const TControlesRegistro& controles) override;
    void UbicarArboles() override;
    bool ListaPlanta(TDateTime pDtFecInic, TDateTime pDtFecFina, qint32& pSmRmtPlan, QString& pStCodCarg,
                     QString& pStCodEsca, double& pReCodEmpl) override;
};
