#pragma once

// The look-ups behind the calculated names of the assignment record: each catalogue is asked
// through the server's provider directly (no client dataset that a rule could be reading), once
// per distinct key; the answer, a missing row included, is kept until the look-ups are cleared.

#include "platform/core/Variant.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class IAppServer;
class TDataSet;
class TField;

// One catalogue: its provider, the parameters it takes (in order) and the columns kept.
class TBusquedaNombre {
public:
    TBusquedaNombre(const char* proveedor, const char* parametros, const char* columnas,
                    bool ultimaFila = false);
    // The kept columns of the answer's first row (of its last row for a catalogue read with
    // ultimaFila) for `llave`, one value per parameter; nullptr when the server has no row.
    const std::vector<Variant>* Buscar(IAppServer* servidor, const VariantList& llave, int& consultas);
    void Limpiar() { FGuardados.clear(); }

private:
    QString FProveedor;
    QStringList FParametros, FColumnas;
    bool FUltimaFila;
    QHash<QString, std::optional<std::vector<Variant>>> FGuardados;
};

// A node of an organisation tree as the level walk reads it.
struct TNodoArbol {
    qint32 RMT_ANTE = 0;
    int NUM_NIVE = 0;
    qint32 COD_NIVE = 0;
    QString NOM_NIVE;
};

// The level codes and names on the way up from a node: slot n (1 to 7, index n - 1) holds the node
// on level n. The walk starts at the node's level, takes each parent as the next level up and
// ends at level 1 or at a parent the tree does not have; a node below level 7 takes the seventh
// slot, so the walk never leaves the seven slots.
struct TRecorridoNiveles {
    std::array<qint32, 7> codigos{};
    std::array<QString, 7> nombres;
};
using TLeerNodo = std::function<std::optional<TNodoArbol>(qint32 rmt)>;
// Nothing when the node itself is unknown.
std::optional<TRecorridoNiveles> RecorrerNiveles(const TLeerNodo& leer, qint32 rmtNive);

class TNombresCalculados : public QObject {
public:
    explicit TNombresCalculados(QObject* owner) : QObject(owner) {}

    TBusquedaNombre CargosRelacionados{"DtsPNmCarel", "PSM_COD_EMPR PST_COD_CARE", "NOM_CARE"};
    TBusquedaNombre Cargos{"DtsPCargos", "CODEMPR CODCARG", "NOM_CARG"};
    TBusquedaNombre Estados{"DtsPEscar", "CODEMPR CODESCA", "NOM_ESCA"};
    TBusquedaNombre Empleados{"DtsPBiEmple", "P_COD_EMPR P_COD_EMPL", "NOM_EMPL APE_EMPL TIP_DOCU COD_INTE"};
    // The chain header with the latest FEC_FINA (the provider orders by it).
    TBusquedaNombre Cadenas{"DtsPNmCenca", "PSMCOD_EMPR PFLSEC_CAD", "NOM_CADE", true};
    TBusquedaNombre Movimientos{"DtsPMdeja", "CODEMPR CODMDEJ", "NOM_MDEJ"};
    TBusquedaNombre Arboles{"DtsPGnArbol", "P_COD_EMPR P_COD_ARBO", "NOM_ARBO"};
    TBusquedaNombre Nodos{"DtsPGnAnive", "PSM_COD_EMPR PSM_COD_ARBO PST_IDE_ARBO PIN_RMT_ANIV",
                          "RMT_ANTE NUM_NIVE COD_NIVE NOM_NIVE"};

    // A tree node through the cached look-up; nothing when the tree has no such node.
    std::optional<TNodoArbol> Nodo(IAppServer* servidor, qint16 empresa, qint16 arbol, const QString& ide,
                                   qint32 rmt);
    void Limpiar();
    // A field of the record, found by name once (a record's fields stay while it lives): the
    // calculation reads some hundred of them for every row.
    TField* Campo(TDataSet* ds, const QString& nombre);

    int Consultas = 0; // server queries sent

private:
    TDataSet* FDataSet = nullptr;
    QHash<QString, TField*> FCampos;
};
