#pragma once

#include "platform/ui/Controls.h"

#include <array>

class IAppServer;
class TDCOMConnection;

// The organisation-level button: opens the level selector for a tree and keeps the record number
// of the chosen unit (entry 0) and of its ancestor on each level 1 to 7.
class TQNivel : public TSpeedButton {
    Q_OBJECT
public:
    explicit TQNivel(QWidget* parent = nullptr, const QString& name = {});

    TDCOMConnection* DataBaseName = nullptr;
    // A session to use when DataBaseName is not set.
    IAppServer* AppServer = nullptr;
    QString ProviderName = QStringLiteral("DtsPTemporal");
    int NivelCaptura = 1;
    bool OnDemand = true;
    int Arbol = 0;
    std::array<qint32, 8> Niveles{};
    bool BtnOK = false;

    // The selector for one tree; on confirmation the eight record numbers go to Niveles.
    void EjecutarFrmNiveles(qint16 pInEmpr, qint32 pInCodArbo, const QString& pStIdeArbo);
    // With pBoActArbo, the selector for every tree of the identifier; also keeps the tree code.
    void EjecutarFrmNiveles(qint16 pCodEmpr, qint32 pInCodArbo, bool pBoActArbo, const QString& pStIdeArbo);
    void RecuperarNiveles(const std::array<qint32, 8>& pArNiveles) { Niveles = pArNiveles; }
    // The session of DataBaseName, else AppServer.
    IAppServer* Servidor() const;
    static void LimpiarNiveles(std::array<qint32, 8>& pArNiveles) { pArNiveles.fill(0); }
};
