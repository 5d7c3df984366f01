#pragma once

#include "platform/core/Variant.h"
#include "platform/ui/Application.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <map>
#include <memory>

class IAppServer;
class QTreeWidget;
class QTreeWidgetItem;
class SClientDataSet;
class TClientDataSet;
class TDataSet;
class TDataSource;

// Data of one node of an organisation tree view (kept in the item's Qt::UserRole + 1; the
// record number alone is in Qt::UserRole).
struct RNodoArbol {
    qint32 RMT_ANIV = 0;
    qint32 RMT_ANTE = 0;
    qint16 NUM_NIVE = 0;
    qint16 COD_NIVE = 0;
    qint32 IDE_NIVE = 0;
    QString Texto; // "[COD_NIVE-RMT_ANIV] NOM_NIVE"
    qint32 Valor = -1;
    qint16 ImageIndex = 0;
    qint16 SelectedIndex = 0;
};
Q_DECLARE_METATYPE(RNodoArbol)

// The codes and names of the ancestors of a level record on each level 1 to 7 (index 0 unused);
// the record's own level holds the record itself.
class TNiveles {
public:
    qint32 RMT_ANIV = 0;
    qint16 NUM_NIVE = 0;
    std::array<qint32, 8> RMT_ANTE{};
    std::array<qint32, 8> COD_NIVE{};
    std::array<QString, 8> NOM_NIVE;
};

// The organisation tree of the module: the trees of a company (GN_ARBOL), their nodes (GN_ANIVE
// named by GN_NIVEL) shown in a tree view with children read on demand, the node of a level
// record found and opened, and the ancestors of a level record on every level. One instance,
// DtmGnArbol, lives from the module's load to its unload; it keeps one loaded tree at a time.
class TDtmGnArbol : public QObject {
    Q_OBJECT
public:
    explicit TDtmGnArbol(QObject* owner = nullptr, const QString& name = QStringLiteral("DtmGnArbol"));
    ~TDtmGnArbol() override;

    // ---- state of the loaded tree
    qint16 gSmCodEmpr = 0;
    qint16 gSmCodArbo = 0;
    QString gStIdeArbo;
    bool gBoArbolCargado = false;
    QPointer<QTreeWidget> gVsArbol;
    QList<QIcon> gImagenArbol;
    TNotifyEvent gDobleClick;
    std::map<qint32, std::unique_ptr<TNiveles>> gDcNiveles;
    std::array<QHash<qint32, QTreeWidgetItem*>, 8> gDcNodosNivel; // levels 1 to 7

    // ---- components (provider "DtsPTemporal")
    SClientDataSet* QryGnArbol = nullptr;
    TDataSource* DtsGnArbol = nullptr;
    SClientDataSet* QryGnAnive = nullptr;
    SClientDataSet* QryNiveles = nullptr;
    TClientDataSet* CdsGnAnive = nullptr;

    // The trees of a company (0: every company) for a module identifier; nothing when both are
    // the ones of the last call.
    void AbrirArbol(IAppServer* pServidor, qint16 pSmCodEmpr, const QString& pStIdeArbo);
    // Loads a tree into a view: type 0 the roots (children on demand), 1 the whole tree.
    void CargarArbol(int pSmTipCarga, IAppServer* pServidor, const QString& pStIdeArbo,
                     TNotifyEvent pNeDblClick, qint16 pSmCodArbo, qint16 pSmCodEmpr, QTreeWidget* pArbol);
    // Loads the tree when needed, opens the way to the node of a level record and selects it.
    bool UbicarNodo(IAppServer* pServidor, QTreeWidget* pArbol, const QString& pStIdeArbo, qint32 pInRmtNive,
                    TNotifyEvent pNeDblClick, qint16 pSmCodArbo, qint16 pSmCodEmpr);
    // The same on the tree already loaded.
    bool UbicarNodo(qint32 pInRmtNive);
    void LimpiarArbol(QTreeWidget* pArbol);
    // Level names (DtfNmbNiv1..7) and code string (DtfCodNiveles) of the dataset's current record.
    void CalcNomNiveles(IAppServer* pServidor, TDataSet* pDataSet, qint32 pInRmtNive, qint16 pSmCodEmpr);
    // COD_NIV1..COD_NIV7 of the dataset from the node of its RMT_NIVE.
    void AsignarCodNive(IAppServer* pServidor, TDataSet* pDataSet, qint16 pSmCodEmpr);
    // The ancestors of a level record, built once and cached; nullptr when the record is unknown.
    TNiveles* InicDicNiveles(IAppServer* pServidor, qint16 pSmCodEmpr, qint32 pInRmtNive);
    // Children of the focused node of the view.
    void AgregarNodos();

    // "[12-345] ALFA"
    static QString TextoNodo(qint32 codNive, qint32 rmtAniv, const QString& nomNive);
    // Levels 2 to 7 as 2,3,2,2,3,3 characters padded with "0" (a longer number keeps its first
    // characters).
    static QString CodigoNiveles(const TNiveles& niveles);
    // Image and selected image of a level.
    static std::pair<qint16, qint16> ImagenesNivel(int nivel);
    // The data of a node of a view loaded by this module.
    static RNodoArbol DatosNodo(const QTreeWidgetItem* item);

    // Queries run by the module (for the tests: the second AbrirArbol of the same tree runs none).
    int ConsultasArbol = 0;

private:
    void AsignarServidor(IAppServer* pServidor);
    void PrepararConsultaNodos(bool completa);
    void LiberarNiveles();
    QTreeWidgetItem* AgregarNodo(QTreeWidgetItem* padre, TDataSet* ds, IAppServer* pServidor);
    QTreeWidgetItem* BuscarNodo(qint32 rmtAniv, int nivel) const;
    void EnlazarVista(QTreeWidget* pArbol);
    void LimpiarTablasNodos();
    // Drops an item and its descendants from the per-level tables.
    void QuitarDeTablas(QTreeWidgetItem* item);
    void VistaDobleClick();

    IAppServer* FServidor = nullptr;
    bool FArbolAbierto = false;
    qint16 FEmprAbierta = 0;
    QString FIdeAbierto;
    // Handlers installed on the linked view and its model, removed when the view changes.
    QList<QMetaObject::Connection> FConexionesVista;
};

extern TDtmGnArbol* DtmGnArbol;
