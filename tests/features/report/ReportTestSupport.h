#pragma once

#include "platform/data/ClientDataSet.h"
#include "platform/data/Fields.h"

#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

// An in-memory master dataset: CODIGO, NOMBRE, VALOR, `extra` more text columns C04.. and the
// empty text columns `tail`, with `rows` rows ("NOMBRE 001", ...).
inline std::unique_ptr<TClientDataSet> MakeMaster(int rows, int extra = 0, const QStringList& tail = {}) {
    auto ds = std::make_unique<TClientDataSet>();
    ds->setObjectName(QStringLiteral("QryMaestro"));
    ds->CreateField(QStringLiteral("CODIGO"), TFieldType::ftInteger)
        ->SetDisplayLabel(QStringLiteral("Código"));
    ds->CreateField(QStringLiteral("NOMBRE"), TFieldType::ftString, 40)
        ->SetDisplayLabel(QStringLiteral("Nombre"));
    ds->CreateField(QStringLiteral("VALOR"), TFieldType::ftFloat)->SetDisplayLabel(QStringLiteral("Valor"));
    for (int c = 0; c < extra; ++c)
        ds->CreateField(QStringLiteral("C%1").arg(c + 4, 2, 10, QLatin1Char('0')), TFieldType::ftString, 20)
            ->SetDisplayLabel(QStringLiteral("Col%1").arg(c + 4));
    for (const QString& n : tail)
        ds->CreateField(n, TFieldType::ftString, 8);
    ds->CreateDataSet();
    for (int r = 1; r <= rows; ++r) {
        ds->Append();
        ds->Fields()[0]->SetAsInteger(r);
        ds->Fields()[1]->SetAsString(QStringLiteral("NOMBRE %1").arg(r, 3, 10, QLatin1Char('0')));
        ds->Fields()[2]->SetAsFloat(r * 10.5);
        for (int c = 0; c < extra; ++c)
            ds->Fields()[3 + c]->SetAsString(QStringLiteral("v%1-%2").arg(r).arg(c + 4));
        ds->Post();
    }
    ds->First();
    return ds;
}

// The text of a PDF as poppler's pdftotext reads it (layout kept), one page per form feed.
inline QString PdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}
