#pragma once

#include "platform/data/ClientDataSet.h"
#include "platform/data/Fields.h"

#include <QJsonDocument>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>
#include <vector>

// A field of a test dataset: name, type, size, display label (empty: the name), kind.
struct CampoPrueba {
    const char* nombre;
    TFieldType tipo;
    int tamano = 0;
    const char* etiqueta = "";
    TFieldKind clase = fkData;
};

// An in-memory dataset named `nombre` with the given fields (declared, so labels and kinds
// hold), owned by `owner`.
TClientDataSet* DatasetPrueba(QObject* owner, const QString& nombre,
                              std::initializer_list<CampoPrueba> campos);
// Appends one record; `valores` line up with the data fields in declaration order.
void AgregarFila(TDataSet* ds, const std::vector<Variant>& valores);

// Runs a program and answers its standard output; the test fails when it cannot start, does not
// end within the time or ends with an error.
QByteArray Ejecutar(const QString& programa, const QStringList& args, int segundos = 120);
// The system's python3 (the one the Debian reader modules belong to).
QString Python3();
// Runs a python script (text) with the arguments and answers its output parsed as JSON.
QJsonDocument PythonJson(const QString& script, const QStringList& args);
// Files in a folder (names only), hidden ones included.
QStringList ArchivosEn(const QString& carpeta);
