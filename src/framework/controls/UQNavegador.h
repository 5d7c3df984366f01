#pragma once

#include "platform/ui/DBNavigator.h"

// The suite's data navigator: its twelve buttons carry the suite's names (PRIMERO ... CANCELAR
// CAMBIOS), its Spanish hints and its pictures, 24 by 18 pixels each, side by side from the left.
class TQNavegador : public TDBNavigator {
    Q_OBJECT
public:
    explicit TQNavegador(QWidget* parent = nullptr, const QString& name = {});

protected:
    // The buttons follow the dataset only while the navigator is enabled; a change made while a
    // modal window had it disabled (a lookup's pick) is taken up when it is enabled again.
    void changeEvent(QEvent* event) override;
};

// The name and the hint of a navigator button as the suite gives them.
QString NombreBotonNavegador(TNavigateBtn b);
QString HintBotonNavegador(TNavigateBtn b);
