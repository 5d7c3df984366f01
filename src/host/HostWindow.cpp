#include "host/HostWindow.h"

#include "platform/core/QtTranslations.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>

THostWindow::THostWindow(TModuleLoader& loader, THostReporter reporter, QWidget* parent)
    : QMainWindow(parent), FLoader(loader), FReporter(std::move(reporter)) {
    setObjectName(QStringLiteral("FrmZel"));
    setWindowTitle(TModuleLoader::Title());

    FFrame = new QWidget(this);
    FFrame->setObjectName(QStringLiteral("pnlModulo"));
    FFrame->installEventFilter(this);
    setCentralWidget(FFrame);

    FStatus = new QLabel(FFrame);
    FStatus->setObjectName(QStringLiteral("lblEstado"));
    FStatus->setAlignment(Qt::AlignCenter);
    FStatus->setWordWrap(true);

    QMenu* menu = menuBar()->addMenu(QStringLiteral("&Módulo"));
    FOpenAction = menu->addAction(QStringLiteral("&Abrir módulo"), this, [this] { Reopen(); });
    FCloseAction = menu->addAction(QStringLiteral("&Cerrar módulo"), this, [this] { CloseModule(); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("&Salir"), this, [this] { close(); });

    // The assignment form is wide: take most of the screen, up to a comfortable working size.
    QSize size(1360, 900);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize() * 0.95);
    resize(size);
    ShowStatus(QStringLiteral("El módulo no está abierto."));
    UpdateActions();
}

THostWindow::~THostWindow() {
    // The module's forms must go while their library code is still there to run.
    StopModule();
}

bool THostWindow::OpenModule(const std::array<QString, 9>& arguments) {
    if (FModule)
        return true;
    FSessionFailed = true;
    const quintptr handle = FLoader.Start(arguments);
    if (!handle) {
        ShowStatus(QStringLiteral("El módulo no pudo abrirse."));
        UpdateActions();
        return false;
    }
    // The module runs in this process: its window id leads back to the widget itself.
    QWidget* form = QWidget::find(WId(handle));
    if (!form) {
        FLoader.Stop();
        if (FReporter)
            FReporter(TModuleLoader::Title(),
                      QStringLiteral("El módulo devolvió una ventana que no pertenece a este programa."));
        ShowStatus(QStringLiteral("El módulo no pudo abrirse."));
        UpdateActions();
        return false;
    }
    FModule = form;
    form->setParent(FFrame);
    form->move(0, 0);
    // When the module frees its window on its own (a refused login ends it), stop it here too
    // and offer to try again.
    connect(form, &QObject::destroyed, this, [this, stops = FStops] {
        QTimer::singleShot(0, this, [this, stops] {
            if (FModule || stops != FStops)
                return;
            StopModule();
            FSessionFailed = true;
            ShowStatus(QStringLiteral("No se pudo iniciar la sesión del módulo. Para intentarlo de nuevo, "
                                      "elija Módulo > Abrir módulo."));
        });
    });
    FStatus->hide();
    FSentSize = QSize();
    SyncSize();
    form->show();
    // The session starts when the form is first shown: a form that is already gone ended it.
    if (FModule)
        FSessionFailed = false;
    UpdateActions();
    return true;
}

bool THostWindow::CloseModule() {
    // The form decides first: with unsaved changes the user may choose to stay.
    if (FModule && FModule->isVisible() && !FModule->close())
        return false;
    StopModule();
    return true;
}

void THostWindow::StopModule() {
    ++FStops;
    FLoader.Stop();
    // The unload frees the module's window; anything left is no longer ours to show.
    if (FModule)
        FModule->hide();
    FModule = nullptr;
    ShowStatus(QStringLiteral("El módulo está cerrado. Ábralo de nuevo desde el menú Módulo."));
    UpdateActions();
}

void THostWindow::Reopen() {
    if (FModule)
        return;
    std::array<QString, 9> arguments;
    if (!OnGatherArguments || !OnGatherArguments(arguments))
        return;
    OpenModule(arguments);
    // The arguments hold the password.
    arguments[5].fill(QChar(u'\0'));
}

void THostWindow::closeEvent(QCloseEvent* event) {
    if (!CloseModule()) {
        event->ignore();
        return;
    }
    event->accept();
}

bool THostWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FFrame && event->type() == QEvent::Resize) {
        FStatus->setGeometry(FFrame->rect());
        SyncSize();
    }
    return QMainWindow::eventFilter(watched, event);
}

void THostWindow::SyncSize() {
    if (!FModule)
        return;
    const QSize frame = FFrame->size();
    // The module keeps its form within the frame; a change of height alone needs only the height.
    if (frame.width() != FSentSize.width())
        FLoader.Resize(frame.height(), frame.width());
    else if (frame.height() != FSentSize.height())
        FLoader.ResizeHeight(frame.height());
    FSentSize = frame;
    if (FModule)
        FModule->setGeometry(QRect(QPoint(0, 0), frame.boundedTo(FModule->maximumSize())));
}

void THostWindow::ShowStatus(const QString& text) {
    FStatus->setText(text);
    FStatus->setGeometry(FFrame->rect());
    FStatus->show();
}

void THostWindow::UpdateActions() {
    FOpenAction->setEnabled(!FModule && FLoader.IsLoaded());
    FCloseAction->setEnabled(bool(FModule));
}

void SetUpHostApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("zel-host"));
    QGuiApplication::setApplicationDisplayName(TModuleLoader::Title());
    // The file, print and colour dialogs and the standard buttons speak Spanish too; without
    // Qt's translations installed they keep their English texts.
    InstallQtTranslations();
}
