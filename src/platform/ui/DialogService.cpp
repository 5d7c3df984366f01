/*
 * Shows the application's message boxes, input prompts and file, colour and modal dialogs through
 * one replaceable service. Callers go through Dialogs(), which answers the service set with
 * SetDialogService or else the built-in Qt one. Both kinds of message box first translate their
 * flags into a button set, a default button and a result for closing the box, and then meet in
 * RunBox, which builds the box from the kButtons table and turns the clicked button back into a
 * result code. The file dialogs share one remembered folder, kept in memory for the life of the
 * process.
 */
#include "platform/ui/DialogService.h"

#include "platform/ui/Application.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QStyle>

namespace {

// An open modal dialog comes first, so that a box raised from it stands above it and not behind.
// The result may be null, which gives a dialog without a parent.
QWidget* DialogParent() {
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    if (QWidget* w = Application().MainForm())
        return w->window();
    return QApplication::activeWindow();
}

QString CaptionFor(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::mtWarning:
        return QStringLiteral("Advertencia");
    case TMsgDlgType::mtError:
        return QStringLiteral("Error");
    case TMsgDlgType::mtInformation:
        return QStringLiteral("Información");
    case TMsgDlgType::mtConfirmation:
        return QStringLiteral("Confirmar");
    case TMsgDlgType::mtCustom:
        break;
    }
    // Reached only by mtCustom, which has no caption of its own.
    const QString title = Application().Title();
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

QMessageBox::Icon IconFor(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::mtWarning:
        return QMessageBox::Warning;
    case TMsgDlgType::mtError:
        return QMessageBox::Critical;
    case TMsgDlgType::mtInformation:
        return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation:
        return QMessageBox::Question;
    case TMsgDlgType::mtCustom:
        break;
    }
    return QMessageBox::NoIcon;
}

// Ties a button's flag in a set to its text (UTF-8), its Qt role and the result code it answers.
struct ButtonDef {
    unsigned flag;
    const char* text;
    QMessageBox::ButtonRole role;
    int result;
};

// In the order the buttons stand in the box.
const ButtonDef kButtons[] = {
    {mbYes, "Sí", QMessageBox::YesRole, mrYes},
    {mbNo, "No", QMessageBox::NoRole, mrNo},
    {mbOK, "Aceptar", QMessageBox::AcceptRole, mrOk},
    {mbCancel, "Cancelar", QMessageBox::RejectRole, mrCancel},
    {mbAbort, "Abortar", QMessageBox::RejectRole, mrAbort},
    {mbRetry, "Reintentar", QMessageBox::AcceptRole, mrRetry},
    {mbIgnore, "Ignorar", QMessageBox::AcceptRole, mrIgnore},
    {mbAll, "Todos", QMessageBox::YesRole, mrAll},
    {mbNoToAll, "No a todos", QMessageBox::NoRole, mrNoToAll},
    {mbYesToAll, "Sí a todos", QMessageBox::YesRole, mrYesToAll},
};

// A message box is at least as wide as its title, which the window frame would otherwise cut.
void FitTitle(QMessageBox& box) {
    // The spacer below needs a grid layout; with another kind the box keeps its natural width.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    // With a title bar of 30 pixels and a title 200 wide, the frame allowance is 2 * 30 + 64 = 124
    // and the minimum width 324.
    const int frame = 2 * box.style()->pixelMetric(QStyle::PM_TitleBarHeight) + 64;
    const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) + frame;
    // Goes in a new row under the existing ones and spans all columns; with height 0 it widens the
    // box without adding content height.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

// Shows a box with the given buttons; the first of `defaultOrder` present is the default, and
// closing the box answers `escapeResult`.
int RunBox(const QString& text, const QString& caption, QMessageBox::Icon icon, TMsgDlgButtons buttons,
           unsigned defaultFlag, int escapeResult) {
    if (buttons == 0)
        buttons = mbOK;
    // Starts without standard buttons, so that only those of the table appear, with their own
    // texts.
    QMessageBox box(icon, caption, DisplayText(text), QMessageBox::NoButton, DialogParent());
    QList<QPair<QAbstractButton*, int>> map;
    QAbstractButton* escape = nullptr;
    for (const ButtonDef& b : kButtons) {
        if (!(buttons & b.flag))
            continue;
        QPushButton* pb = box.addButton(QString::fromUtf8(b.text), b.role);
        map.append({pb, b.result});
        // A default flag that is not among the buttons shown matches nothing, and the choice is
        // left to Qt.
        if (b.flag == defaultFlag)
            box.setDefaultButton(pb);
        // Found by result code and not by flag, because callers pass the code that closing the box
        // must answer.
        if (b.result == escapeResult)
            escape = pb;
    }
    if (escape)
        box.setEscapeButton(escape);
    FitTitle(box);
    TModalScope modal;
    box.exec();
    // The clicked button is recognised by its pointer; when none matches, the answer is the same
    // as for closing the box.
    for (const auto& [button, result] : map)
        if (box.clickedButton() == button)
            return result;
    return escapeResult;
}

// Prefers the least committing answer: Yes/No gives mrNo and Abort/Retry/Ignore gives mrAbort. A
// set with none of the four tested buttons takes its default button's result, so Retry/Ignore
// gives mrRetry.
int EscapeResultOf(TMsgDlgButtons buttons) {
    if (buttons & mbCancel)
        return mrCancel;
    if (buttons & mbNo)
        return mrNo;
    if (buttons & mbOK)
        return mrOk;
    if (buttons & mbAbort)
        return mrAbort;
    return ButtonResult(MessageDlgDefaultButton(buttons));
}

class QtDialogService final : public IDialogService {
public:
    int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                   const QString& caption) override {
        if (buttons == 0)
            buttons = mbOK;
        return RunBox(text, caption.isEmpty() ? CaptionFor(type) : caption, IconFor(type), buttons,
                      MessageDlgDefaultButton(buttons), EscapeResultOf(buttons));
    }

    int MessageBox(const QString& text, const QString& caption, unsigned flags) override {
        const TMsgDlgButtons buttons = MessageBoxButtons(flags);
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // The icon is a value held in bits 4 to 7, so it is compared whole and not tested bit by
        // bit.
        switch (flags & 0xF0) {
        case MB_ICONERROR:
            icon = QMessageBox::Critical;
            break;
        case MB_ICONQUESTION:
            icon = QMessageBox::Question;
            break;
        case MB_ICONWARNING:
            icon = QMessageBox::Warning;
            break;
        case MB_ICONINFORMATION:
            icon = QMessageBox::Information;
            break;
        default:
            break;
        }
        // The caption is passed as given; unlike MessageDlg, an empty one is not replaced.
        return RunBox(text, caption, icon, buttons, MessageBoxDefaultButton(flags), EscapeResultOf(buttons));
    }

    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override {
        QInputDialog dlg(DialogParent());
        dlg.setWindowTitle(caption);
        dlg.setLabelText(DisplayText(prompt));
        dlg.setTextValue(value);
        dlg.setOkButtonText(QStringLiteral("Aceptar"));
        dlg.setCancelButtonText(QStringLiteral("Cancelar"));
        TModalScope modal;
        // On cancel the caller's value stays untouched.
        if (dlg.exec() != QDialog::Accepted)
            return false;
        value = dlg.textValue();
        return true;
    }

    QString OpenFileName(const QString& caption, const QString& dir, const QString& filter) override {
        TModalScope modal;
        const QString chosen =
            QFileDialog::getOpenFileName(DialogParent(), caption, FileDialogFolder(dir), filter);
        // A cancelled dialog gives an empty name, which leaves the remembered folder as it was.
        RememberFileDialogFolder(chosen);
        return chosen;
    }

    QString SaveFileName(const QString& caption, const QString& dir, const QString& filter) override {
        TModalScope modal;
        const QString chosen =
            QFileDialog::getSaveFileName(DialogParent(), caption, FileDialogFolder(dir), filter);
        RememberFileDialogFolder(chosen);
        return chosen;
    }

    bool ChooseColor(QColor& color) override {
        TModalScope modal;
        const QColor chosen = QColorDialog::getColor(color, DialogParent());
        // Qt answers an invalid colour on cancel; the caller's colour is then kept.
        if (!chosen.isValid())
            return false;
        color = chosen;
        return true;
    }

    int ShowModal(QDialog* dialog) override {
        if (!dialog)
            return mrCancel;
        TModalScope modal;
        const int r = dialog->exec();
        // Only Qt's rejection code is translated. Other codes pass unchanged, so a dialog that
        // ends with a result code of its own hands it to the caller.
        return r == QDialog::Rejected ? int(mrCancel) : r;
    }
};

// Built on first use, so it does not depend on the initialisation order of other statics.
QtDialogService& QtService() {
    static QtDialogService service;
    return service;
}

// Null means the built-in service.
IDialogService* gService = nullptr;

QString& LastFileDialogFolder() {
    static QString folder;
    return folder;
}

} // namespace

// Tries the folder asked for, then the last one used, then the documents folder, then the home
// folder.
QString FileDialogFolder(const QString& dir) {
    if (!dir.isEmpty())
        return dir;
    if (!LastFileDialogFolder().isEmpty())
        return LastFileDialogFolder();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt may name a documents folder that does not exist, hence the check on disk.
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void RememberFileDialogFolder(const QString& file) {
    // Choosing "/data/in/a.txt" remembers "/data/in".
    if (!file.isEmpty())
        LastFileDialogFolder() = QFileInfo(file).absolutePath();
}

IDialogService& Dialogs() {
    return gService ? *gService : QtService();
}

// Takes no ownership: the service must outlive its use here, and the previous one is not deleted.
// Null brings back the built-in service.
void SetDialogService(IDialogService* service) {
    gService = service;
}

TMsgDlgButtons MessageBoxButtons(unsigned flags) {
    // The kind of box is in the low four bits; unlisted kinds get a lone OK button.
    switch (flags & 0x0F) {
    case MB_OKCANCEL:
        return mbOKCancel;
    case MB_ABORTRETRYIGNORE:
        return mbAbort | mbRetry | mbIgnore;
    case MB_YESNOCANCEL:
        return mbYesNoCancel;
    case MB_YESNO:
        return mbYesNo;
    case MB_RETRYCANCEL:
        return mbRetry | mbCancel;
    default:
        return mbOK;
    }
}

unsigned MessageBoxDefaultButton(unsigned flags) {
    // The buttons of each kind in the order the box shows them.
    static const unsigned kOrder[][3] = {
        {mbOK, 0, 0},     {mbOK, mbCancel, 0},    {mbAbort, mbRetry, mbIgnore}, {mbYes, mbNo, mbCancel},
        {mbYes, mbNo, 0}, {mbRetry, mbCancel, 0},
    };
    const unsigned kind = flags & 0x0F;
    // The rows are indexed by the kind itself, so their order must follow the MB_ constants. Kinds
    // above 5 use the OK row, in step with MessageBoxButtons.
    const unsigned* order = kOrder[kind < 6 ? kind : 0];
    int wanted = (flags & MB_DEFBUTTON3) ? 2 : (flags & MB_DEFBUTTON2) ? 1 : 0;
    // Steps back to a button that exists: Yes/No with MB_DEFBUTTON3 starts at the empty index 2
    // and ends at 1, mbNo. The first entry of each row is filled, so 0 is a valid end.
    while (wanted > 0 && !order[wanted])
        --wanted;
    return order[wanted];
}

unsigned MessageDlgDefaultButton(TMsgDlgButtons buttons) {
    if (buttons == 0 || (buttons & mbOK))
        return mbOK;
    if (buttons & mbYes)
        return mbYes;
    if (buttons & mbRetry)
        return mbRetry;
    // Without OK, Yes or Retry the first button in table order wins: No with Cancel gives mbNo.
    for (const ButtonDef& b : kButtons)
        if (buttons & b.flag)
            return b.flag;
    return mbOK;
}

// Expects a single flag; a combination equals no table entry and gives mrNone.
int ButtonResult(unsigned button) {
    for (const ButtonDef& b : kButtons)
        if (b.flag == button)
            return b.result;
    return mrNone;
}

QString DisplayText(const QString& text) {
    QString out = text;
    // The pairs must go first, or each would become two line breaks: "a\r\nb\rc" ends as
    // "a\nb\nc".
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}
