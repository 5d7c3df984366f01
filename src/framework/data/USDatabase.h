#pragma once

#include "platform/data/IAppServer.h"

#include <QObject>
#include <QString>

// A direct database connection of the general library: the application server it goes through,
// the engine name and a Connected flag. The other properties are stored only. No credentials are
// kept: a password given by a form description is dropped.
class SDatabase : public QObject {
    Q_OBJECT
public:
    explicit SDatabase(QObject* owner = nullptr);
    ~SDatabase() override;

    IAppServer* AppServer() const { return FAppServer; }
    void SetAppServer(IAppServer* server);
    // Connecting needs an application server (EDatabaseError otherwise).
    bool Connected() const { return FConnected; }
    void SetConnected(bool connected);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }
    // The database engine behind the server ("sqlite", "postgresql", ...).
    const QString& DriverName() const { return FDriverName; }
    void SetDriverName(const QString& name) { FDriverName = name; }

    // ---- stored-only properties, in their published order
    const QString& SProgramName() const { return FSProgramName; }
    void SetSProgramName(const QString& v) { FSProgramName = v; }
    const QString& SUser() const { return FSUser; }
    void SetSUser(const QString& v) { FSUser = v; }
    QString SPassword() const { return {}; }
    void SetSPassword(const QString&) {}
    bool STransac() const { return FSTransac; }
    void SetSTransac(bool v) { FSTransac = v; }
    int SIsolationLevel() const { return FSIsolationLevel; }
    void SetSIsolationLevel(int v) { FSIsolationLevel = v; }

private:
    IAppServer* FAppServer = nullptr;
    bool FConnected = false;
    QString FDriverName;
    QString FSProgramName;
    QString FSUser;
    bool FSTransac = false;
    int FSIsolationLevel = 0;
};
