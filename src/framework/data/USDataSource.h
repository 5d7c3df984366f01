#pragma once

#include "platform/data/DataSource.h"

#include <QObject>
#include <QPointer>

// The data source of the forms: a navigator reference kept for the form description and a
// colour refresh of required controls that has no effect in this module.
class SDataSource : public TDataSource {
    Q_OBJECT
public:
    explicit SDataSource(QObject* owner = nullptr);
    ~SDataSource() override;

    QObject* SNavigator() const { return FSNavigator.data(); }
    void SetSNavigator(QObject* navigator) { FSNavigator = navigator; }
    // Walks the components of the owner and recolours none of them.
    void UpdateComponentRequiredColor();

private:
    QPointer<QObject> FSNavigator;
};
