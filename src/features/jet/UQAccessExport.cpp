#include "features/jet/UQAccessExport.h"

#include "platform/core/Exceptions.h"

TQAccessExport::TQAccessExport(QObject* owner, const QString& name) : QObject(owner) {
    setObjectName(name);
}

TQAccessExport::~TQAccessExport() = default;

QString TQAccessExport::DefinicionColumna(const TField*) {
    return {};
}

QString TQAccessExport::SentenciaCreateTable() const {
    return {};
}

void TQAccessExport::ExportarDataSet() {
    throw Exception(QStringLiteral("La exportación a MS Access aún no está disponible."));
}
