/*
 * Keeps a connected flag beside an application server that it does not own; connecting just checks
 * that a server is set.
 */
#include "framework/data/USDatabase.h"

#include "platform/core/Exceptions.h"

SDatabase::SDatabase(QObject* owner) : QObject(owner) {}

SDatabase::~SDatabase() = default;

void SDatabase::SetAppServer(IAppServer* server) {
    if (server == FAppServer)
        return;
    // The flag belonged to the previous server, so the caller has to connect again.
    FConnected = false;
    FAppServer = server;
}

void SDatabase::SetConnected(bool connected) {
    if (connected && !FAppServer)
        throw EDatabaseError(
            QStringLiteral("%1: no application server to connect through").arg(objectName()));
    FConnected = connected;
}
