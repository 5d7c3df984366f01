#pragma once

// The program's kept graphs in GN_DGRAF, read and written through the form's connection to the
// application server (its scratch provider "DtsPTemporal", values bound by name).

#include <QList>
#include <QString>

class IAppServer;

#include "suite/ZelSeleccion.h"

struct TGraficaGuardada {
    int Numero = 0;           // RMT_DGRA
    QString Nombre;           // NOM_DGRA
    QString Categoria, Valor; // column names of the selection; no value column: the row count
    QString Tipo;             // "B" bars, "L" lines, "T" pie
};

class TDGraficas {
public:
    TDGraficas(IAppServer* servidor, const QString& programa) : FServidor(servidor), FPrograma(programa) {}
    // Over the form's connection as it is now, when the form offers it; else over `inicial`.
    static TDGraficas Vigente(const TZelServicios& servicios, IAppServer* inicial, const QString& programa) {
        if (servicios.Conexion)
            return TDGraficas(static_cast<IAppServer*>(servicios.Conexion(servicios.Contexto)), programa);
        return TDGraficas(inicial, programa);
    }

    // Every graph of the program, by number. Raises std::runtime_error when the server refuses.
    QList<TGraficaGuardada> Listar() const;
    // A new graph under the next number of the program (highest plus one); answers the number.
    int Insertar(const TGraficaGuardada& g, const QString& usuario) const;
    // Stores the name, and the plan when `plan`, of the graph numbered g.Numero.
    void Actualizar(const TGraficaGuardada& g, bool plan) const;
    void Eliminar(int numero) const;

private:
    IAppServer* FServidor;
    QString FPrograma;
};
