/*
 * Builds a small in-memory dataset with a data source on it, so control tests can move, edit and
 * post without a database. The constructor defines the fields, fills two rows and goes back to the
 * first before attaching the source, so a test starts browsing "T".
 */
#pragma once

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"
#include "platform/ui/UiTestSupport.h"

#include <QObject>
#include <QString>

// An in-memory assignment-like record: GAS_PERS text(1), FEC_INIC date, NOTA text(20), with two
// rows ("T", 2026-01-10, "uno") and ("P", null, "dos").
struct Encargos {
    QObject owner;
    TClientDataSet* ds;
    TDataSource* src;

    Encargos() {
        ds = new TClientDataSet(&owner);
        ds->setObjectName("QryEncargos");
        ds->FieldDefs().Add("GAS_PERS", TFieldType::ftString, 1);
        ds->FieldDefs().Add("FEC_INIC", TFieldType::ftDate);
        ds->FieldDefs().Add("NOTA", TFieldType::ftString, 20);
        ds->CreateDataSet();
        ds->Append();
        F("GAS_PERS")->SetAsString("T");
        F("FEC_INIC")->SetText("10/01/2026");
        F("NOTA")->SetAsString("uno");
        ds->Post();
        ds->Append();
        F("GAS_PERS")->SetAsString("P");
        // FEC_INIC is not assigned in this row, which is what makes its date null.
        F("NOTA")->SetAsString("dos");
        ds->Post();
        ds->First();
        src = new TDataSource(&owner);
        src->setObjectName("dtsEncargos");
        src->SetDataSet(ds);
    }
    TField* F(const char* name) const { return ds->FieldByName(QString::fromLatin1(name)); }
};
