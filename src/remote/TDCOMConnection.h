#pragma once

#include "platform/data/IAppServer.h"
#include "remote/RemoteConnection.h"

#include <QObject>
#include <QUuid>

#include <functional>
#include <memory>

// The connection component to the application server: the remote server of the client datasets.
// ComputerName, ServerGUID and ServerName keep the server's identity as the forms set it; the
// address is taken from the computer name and the connection kind (see ServerAddress).
class TDCOMConnection : public QObject {
    Q_OBJECT
public:
    struct TAddress {
        QString host;
        quint16 port = 0;
    };

    explicit TDCOMConnection(QObject* owner = nullptr, const QString& name = QString());
    ~TDCOMConnection() override;

    // Changing the computer name closes an open connection.
    const QString& ComputerName() const { return FComputerName; }
    void SetComputerName(const QString& value);

    // Class id of the server in registry text form; empty when its head groups are zero.
    QString ServerGUID() const { return ReadGUID(FServer); }
    // Closes the connection unless loading; an empty text clears the id; a malformed one raises
    // EConvertError; the name registered for the id, when there is one, becomes ServerName.
    void SetServerGUID(const QString& value) { WriteGUID(FServer, value); }
    const QString& ServerName() const { return FServer.name; }
    // Nothing when unchanged; otherwise (unless loading) closes the connection and takes the class
    // id registered for the name (zero when none); then keeps the name.
    void SetServerName(const QString& value) { WriteName(FServer, value); }

    // "DCOM" or another kind of the session's settings; it picks the address setting.
    const QString& ConnectionKind() const { return FKind; }
    void SetConnectionKind(const QString& kind);

    bool Connected() const;
    virtual void SetConnected(bool value);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }

    // The server as the client datasets and the remote calls use it; a call made while the
    // connection is closed opens it first (through SetConnected).
    IAppServer* AppServer() { return FAppServer.get(); }
    RemoteConnection& Remote() { return FRemote; }

    // The component is being set up from its form description: identity writes do not disconnect,
    // and an open requested meanwhile happens when loading ends.
    bool Loading() const { return FLoading; }
    void SetLoading(bool value);

    std::function<void(QObject* sender)> BeforeConnect;
    std::function<void(QObject* sender)> AfterConnect;
    std::function<void(QObject* sender)> BeforeDisconnect;
    std::function<void(QObject* sender)> AfterDisconnect;

    // Address of the server: a computer name "host:port" is taken as it is; otherwise the host is
    // the computer name (loopback when empty) and the port comes from the kind's setting.
    TAddress ServerAddress() const;

    // Address settings per connection kind ("host:port", "host" or "port"). A value set here wins
    // over the environment (ZEL_APPSERVER_<KIND>, then ZEL_APPSERVER); an empty value removes it.
    // With nothing set: 127.0.0.1 and port 47110.
    static void SetAddressSetting(const QString& kind, const QString& value);
    static QString AddressSetting(const QString& kind);

protected:
    struct TClassIdentity {
        QUuid guid;
        QString name;
    };
    // The identity rules shared by this server identity and those of derived components.
    static QString ReadGUID(const TClassIdentity& id);
    void WriteGUID(TClassIdentity& id, const QString& value);
    void WriteName(TClassIdentity& id, const QString& value);

    virtual void DoConnect();
    virtual void DoDisconnect();

private:
    class Server;

    QString FComputerName;
    QString FKind = QStringLiteral("DCOM");
    TClassIdentity FServer;
    bool FLoading = false;
    bool FStreamedConnected = false;
    RemoteConnection FRemote;
    std::unique_ptr<IAppServer> FAppServer;
};
