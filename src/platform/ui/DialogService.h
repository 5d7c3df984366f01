#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;
class QDialog;

// Message box kinds and buttons as the business code names them.
enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
    mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9,
};
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;
constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;

// Modal results.
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
};

// Flags of the Windows-style message box (Application.MessageBox): buttons in the low nibble,
// icon in the next. The answers are the IDOK.. values, equal to the modal results above.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// Every dialog the system shows goes through this service: Qt dialogs in the product, a
// scripted service in tests (queued answers, every text recorded, never blocking). Texts keep
// their CR line breaks here; the Qt service shows a lone CR as a line break.
class IDialogService {
public:
    virtual ~IDialogService() = default;

    // MessageDlg / ShowMessage: answers a TModalResult.
    virtual int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                           const QString& caption = {}) = 0;
    // Application.MessageBox: answers IDOK, IDYES, ...
    virtual int MessageBox(const QString& text, const QString& caption, unsigned flags) = 0;
    // InputQuery: false when cancelled; `value` holds the initial text and receives the answer.
    virtual bool InputQuery(const QString& caption, const QString& prompt, QString& value) = 0;
    // File choosers: empty text when cancelled. `filter` uses Qt's "Name (*.ext)" form.
    virtual QString OpenFileName(const QString& caption, const QString& dir, const QString& filter) = 0;
    virtual QString SaveFileName(const QString& caption, const QString& dir, const QString& filter) = 0;
    virtual bool ChooseColor(QColor& color) = 0;
    // Shows a modal form and answers its modal result. The scripted service answers from its
    // queue and may call a hook so a test can fill the dialog's controls first.
    virtual int ShowModal(QDialog* dialog) = 0;
};

// The service in use; the Qt one unless a test installed another.
IDialogService& Dialogs();
// Installs `service` (ownership kept by the caller; nullptr restores the Qt service).
void SetDialogService(IDialogService* service);

// Shorthands.
inline void ShowMessage(const QString& text) {
    Dialogs().MessageDlg(text, TMsgDlgType::mtCustom, mbOK);
}
inline int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int /*helpCtx*/ = 0) {
    return Dialogs().MessageDlg(text, type, buttons);
}

// The buttons a message box's flags ask for, the box's default button, a message dialog's
// default button (OK, else Yes, else Retry, else the first), and the answer a button gives.
TMsgDlgButtons MessageBoxButtons(unsigned flags);
unsigned MessageBoxDefaultButton(unsigned flags);
unsigned MessageDlgDefaultButton(TMsgDlgButtons buttons);
int ButtonResult(unsigned button);

// The folder a file chooser starts in: `dir` when one is given, else the folder of the last file
// chosen in this process, else the user's documents folder, else the home folder (never the
// program's working directory).
QString FileDialogFolder(const QString& dir);
// Keeps the folder of a chosen file for the next chooser (an empty name keeps the last one).
void RememberFileDialogFolder(const QString& file);

// The texts a lone CR separates, as a display shows them (CR LF and lone LF stay one break).
QString DisplayText(const QString& text);
