#pragma once

#include "platform/ui/Form.h"

#include <QPointer>

#include <array>

class IAppServer;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class SClientDataSet;

// The level selector: the trees of a module identifier (or one tree), shown with children read on
// demand, searched by record number or name once loaded in full, and the chosen unit returned
// with the record numbers and codes of its ancestors on every level.
class TFrmGnArbol : public TForm {
    Q_OBJECT
public:
    // Selector for one tree.
    TFrmGnArbol(QWidget* aOwner, qint32 pCodArbo, const QString& pIdeArbo, qint16 pCodEmpr,
                IAppServer* pServidor);
    // Selector for every tree of an identifier (company 0: every company).
    TFrmGnArbol(QWidget* aOwner, const QString& pIdeArbo, qint16 pCodEmpr, IAppServer* pServidor);

    qint16 gSmCodEmpr = 0;
    QString gStIdeArbo;
    qint32 gInCodArbo = 0;
    qint32 gInRmtNive = 0;
    qint32 gInCodNive = 0;
    QString gStNomNivel;
    QString gStNomNivParent;
    std::array<qint32, 8> gArInNiveles{};
    std::array<qint32, 8> gArInCodNiveles{};
    bool gBoArbolCargado = false;
    QTreeWidgetItem* gvnNode = nullptr;

    SClientDataSet* QryGnArbol = nullptr;
    SClientDataSet* QryNodos = nullptr;
    SClientDataSet* QryGnAnive = nullptr;

    QComboBox* DBCmbNomArbo = nullptr;
    QCheckBox* ChkBuscar = nullptr;
    QGroupBox* GrpBuscar = nullptr;
    QComboBox* CmbCampo = nullptr;
    QLineEdit* EdtFiltro = nullptr;
    QPushButton* BtnBuscar = nullptr;
    QTreeWidget* vstGnArbol = nullptr;
    QPushButton* BtnAceptar = nullptr;

    // Handlers (public so the form's owner and the tests can run them as the user does).
    void FormShow();
    void DBCmbNomArboClick();
    void ChkBuscarClick();
    void BtnBuscarClick();
    void BtnAceptarClick();
    void vstGnArbolDblClick();
    // Whether a key typed in the filter is kept.
    bool EdtFiltroKeyPress(QChar key) const;

    // The data of a node of the view.
    static qint32 RmtAniv(const QTreeWidgetItem* n);
    static qint32 RmtAnte(const QTreeWidgetItem* n);
    static qint32 CodNive(const QTreeWidgetItem* n);
    static int NumNive(const QTreeWidgetItem* n);
    static QString Nombre(const QTreeWidgetItem* n);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Construir(IAppServer* pServidor, bool unArbol);
    void CargarHijos(QTreeWidgetItem* padre);
    void CargarTodo();
    QTreeWidgetItem* NuevoNodo(QTreeWidgetItem* padre, SClientDataSet* ds);
    bool ArbolElegido() const;
    void LlenarCombo();

    bool FUnArbol = false;
    bool FPreparado = false; // the trees were read (FormShow ran)
};
