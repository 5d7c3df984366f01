#pragma once

#include "remote/TDCOMConnection.h"

#include <QString>

// The connection to the application server of the module's forms (the master form's DCOMCnction).
// Besides the server identity of its base it keeps the identity of the server hosted on the
// managed runtime (stored for the session, not used to connect), and reports a failed connect or
// disconnect in one message naming the component, the computer, the server and the error.
class SDCOMConnection : public TDCOMConnection {
    Q_OBJECT
public:
    explicit SDCOMConnection(QObject* owner = nullptr, const QString& name = QString());

    // Class id in registry text form; empty when its head groups are zero.
    QString ServerGUIDNet() const { return ReadGUID(FServerNet); }
    // Unless loading, disconnects first (also for the same value). Empty: the id becomes zero.
    // Otherwise the text is parsed (a malformed one raises EConvertError) and the name registered
    // for the id, when there is one, becomes ServerNameNet.
    void SetServerGUIDNet(const QString& value) { WriteGUID(FServerNet, value); }
    const QString& ServerNameNet() const { return FServerNet.name; }
    // Nothing when unchanged; otherwise, unless loading, disconnects and takes the id registered
    // for the name (zero when none); then keeps the name.
    void SetServerNameNet(const QString& value) { WriteName(FServerNet, value); }
    // Public-key token of the server assembly (16 hexadecimal characters); stored only.
    const QString& PublicKeyToken() const { return FPublicKeyToken; }
    void SetPublicKeyToken(const QString& value) { FPublicKeyToken = value; }

    // Connect or disconnect; a failure becomes one Exception with the text of
    // ConnectionFailureText. The silent abort passes unchanged.
    void SetConnected(bool value) override;

    // "SDCOM <name>. Non successful connection Server!", the computer, the server class name and
    // the error, each line break a lone CR.
    QString ConnectionFailureText(const QString& errorMessage) const;

    // Registers the module's fixed server identities in the class table (done by the constructor).
    static void RegisterServerClasses();

private:
    TClassIdentity FServerNet;
    QString FPublicKeyToken;
};
