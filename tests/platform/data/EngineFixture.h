/*
 * Gives each test its own SQLite database in a temporary folder, two providers over it and a
 * client dataset that is ready but still closed. Tests set handlers or declare fields on qry first
 * and then open it; datasets read from and apply to the one server, and handlers report into the
 * shared log.
 */
#pragma once

#include "LocalAppServer.h"

#include "platform/core/Exceptions.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Component.h"
#include "platform/data/DataSource.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A real SQLite file with a small employee table behind the provider "DtsPEmpl", and a form-like
// owner holding a client dataset "QryEmpl" bound to it.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        server = std::make_unique<LocalAppServer>(dir.filePath(QStringLiteral("engine.db")));
        server->Exec(
            QStringLiteral("CREATE TABLE EMPL (COD_EMPL INTEGER PRIMARY KEY, NOM_EMPL VARCHAR(40) NOT NULL, "
                           "  TIP_EMPL CHAR(3), SUELDO REAL, FEC_INGR DATE, COD_EMPR INTEGER);"
                           "INSERT INTO EMPL VALUES (10, 'Ana', 'A', 1000.5, '2020-01-15 00:00:00', 1);"
                           "INSERT INTO EMPL VALUES (20, 'Berta', 'B', 2000, '2021-02-01 00:00:00', 1);"
                           "INSERT INTO EMPL VALUES (30, 'carlos', 'A', NULL, NULL, 2);"
                           "INSERT INTO EMPL VALUES (123, 'Diana', 'C', 3000, '2019-07-30 00:00:00', 2);"
                           "CREATE TABLE EMPR (COD_EMPR INTEGER PRIMARY KEY, NOM_EMPR VARCHAR(40));"
                           "INSERT INTO EMPR VALUES (1, 'Norte'); INSERT INTO EMPR VALUES (2, 'Sur');"));
        // The ORDER BY fixes the row order the tests count on: 10, 20, 30, 123.
        server->AddProvider(QStringLiteral("DtsPEmpl"),
                            QStringLiteral("SELECT * FROM EMPL ORDER BY COD_EMPL"),
                            QStringLiteral("COD_EMPL"), QStringLiteral("EMPL"));
        server->AddProvider(QStringLiteral("DtsPEmpr"),
                            QStringLiteral("SELECT * FROM EMPR ORDER BY COD_EMPR"),
                            QStringLiteral("COD_EMPR"), QStringLiteral("EMPR"));
        owner = std::make_unique<QObject>();
        owner->setObjectName(QStringLiteral("DtmTest"));
        qry = MakeDataSet(QStringLiteral("QryEmpl"), QStringLiteral("DtsPEmpl"));
    }

public:
    // The dataset is handed to owner; a test may delete it earlier. It comes back closed, so
    // handlers can still be set before the first Open.
    TClientDataSet* MakeDataSet(const QString& name, const QString& provider) {
        auto* ds = new TClientDataSet(owner.get());
        ds->setObjectName(name);
        ds->SetProviderName(provider);
        ds->SetRemoteServer(server.get());
        return ds;
    }

    // Appends "name" to the log each time the returned handler runs.
    TDataSetNotifyEvent Logger(const char* name) {
        // Keeps the pointer, not a copy of the text, so pass a string literal.
        return [this, name](TDataSet*) { log.append(QString::fromLatin1(name)); };
    }

    // Members are destroyed in reverse order: owner goes before the server its datasets use, and
    // the server before the folder with its file.
    QTemporaryDir dir;
    std::unique_ptr<LocalAppServer> server;
    std::unique_ptr<QObject> owner;
    TClientDataSet* qry = nullptr;
    // Public because some checks read it through an EngineTest pointer, which protected access
    // would not allow from a derived test.
    QStringList log;
};
