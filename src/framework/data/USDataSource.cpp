#include "framework/data/USDataSource.h"

#include "platform/data/Component.h"

SDataSource::SDataSource(QObject* owner) : TDataSource(owner) {}

SDataSource::~SDataSource() = default;

void SDataSource::UpdateComponentRequiredColor() {
    // The walk is kept for forms that call it; no control of this module changes colour.
    for (QObject* c : Components(parent()))
        (void)c;
}
