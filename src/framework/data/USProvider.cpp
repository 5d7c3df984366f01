/*
 * Construction, plus an update handler whose empty body leaves both datasets untouched.
 */
#include "framework/data/USProvider.h"

SProvider::SProvider(QObject* owner) : QObject(owner) {}

SProvider::~SProvider() = default;

void SProvider::GenerarAuditoria(QObject*, TDataSet*, TDataSet*, TUpdateKind) {}
