// The master form's report-preview hook: every report given (or owned by a component given)
// shows its preview in the same window.

#include "framework/forms/IRptPreview.h"
#include "framework/forms/Ugnnorma.h"
#include "platform/ui/Application.h"

#include <QDialog>

void TfrmFormaMaestro::DwAsignarRptPreview(const QList<QObject*>& Components) {
    auto asignar = [](QObject* o) {
        if (auto* r = dynamic_cast<IRptPreview*>(o)) {
            r->PreviewEvent() = [](QDialog* preview) { DwRptPreview(preview); };
            return true;
        }
        return false;
    };
    for (QObject* c : Components) {
        if (!c || asignar(c))
            continue;
        for (QObject* owned : c->children())
            asignar(owned);
    }
}

void TfrmFormaMaestro::DwRptPreview(QDialog* Preview) {
    // Only the system menu and its close box: no minimise or maximise.
    Preview->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    Preview->setWindowTitle(Application().Title());
}
