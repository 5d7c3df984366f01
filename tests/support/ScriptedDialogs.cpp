/*
 * Stands in for the user in tests: dialogs are answered from queues filled beforehand, and what
 * was shown is recorded in FShown. Each call builds a Shown, takes the front of its queue or falls
 * back to a default, and stores the record for Texts, Count and Last to read. In strict mode a
 * dialog without a queued answer is a test failure and is cancelled; otherwise it gets an
 * accepting or default answer, except that a file dialog returns an empty name.
 * ScopedDialogService puts such a service in place for the length of a scope.
 */
#include "support/ScriptedDialogs.h"

#include "platform/ui/Application.h"

#include <QDialog>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

const char* KindName(ScriptedDialogs::Kind kind) {
    switch (kind) {
    case ScriptedDialogs::Kind::Message:
        return "MessageDlg";
    case ScriptedDialogs::Kind::MessageBox:
        return "MessageBox";
    case ScriptedDialogs::Kind::Input:
        return "InputQuery";
    case ScriptedDialogs::Kind::OpenFile:
        return "OpenFileName";
    case ScriptedDialogs::Kind::SaveFile:
        return "SaveFileName";
    case ScriptedDialogs::Kind::Color:
        return "ChooseColor";
    case ScriptedDialogs::Kind::Modal:
        return "ShowModal";
    }
    return "?";
}

} // namespace

// MessageDlg and MessageBox draw from this one queue, so answers must be queued in the order the
// two kinds will appear.
void ScriptedDialogs::QueueMessageAnswer(int answer) {
    FMessages.push_back(answer);
}

// With ok false the value is ignored and the caller's text stays as it was.
void ScriptedDialogs::QueueInput(bool ok, const QString& value) {
    FInputs.push_back({ok, value});
}

// An empty name plays a cancelled file dialog.
void ScriptedDialogs::QueueFile(const QString& fileName) {
    FFiles.push_back(fileName);
}

void ScriptedDialogs::QueueColor(bool ok, const QColor& color) {
    FColors.push_back({ok, color});
}

// The fill, if given, works on the dialog before it is closed with the result; should it close the
// dialog itself, that outcome wins over the result.
void ScriptedDialogs::QueueModal(int result, ModalFill fill) {
    FModals.push_back({result, std::move(fill)});
}

QStringList ScriptedDialogs::Texts() const {
    QStringList out;
    for (const Shown& s : FShown)
        out << s.text;
    return out;
}

QStringList ScriptedDialogs::Texts(Kind kind) const {
    QStringList out;
    for (const Shown& s : FShown)
        if (s.kind == kind)
            out << s.text;
    return out;
}

int ScriptedDialogs::Count(Kind kind) const {
    int n = 0;
    for (const Shown& s : FShown)
        n += s.kind == kind;
    return n;
}

const ScriptedDialogs::Shown& ScriptedDialogs::Last() const {
    // Static, so the reference returned after a failure stays valid.
    static const Shown none;
    if (FShown.empty()) {
        ADD_FAILURE() << "no dialog was shown";
        return none;
    }
    return FShown.back();
}

// Answers queued but not used yet; anything above zero at the end of a test means an expected
// dialog did not appear.
int ScriptedDialogs::Pending() const {
    return int(FMessages.size() + FInputs.size() + FFiles.size() + FColors.size() + FModals.size());
}

void ScriptedDialogs::Unexpected(const Shown& s) {
    if (FStrict)
        ADD_FAILURE() << "unexpected " << KindName(s.kind) << " \"" << s.caption.toStdString() << "\": \""
                      << s.text.toStdString() << "\" (no answer queued)";
}

int ScriptedDialogs::MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                                const QString& caption) {
    TModalScope modal;
    Shown s;
    s.kind = Kind::Message;
    s.caption = caption;
    s.text = text;
    s.type = type;
    s.buttons = buttons;
    if (!FMessages.empty()) {
        s.answer = FMessages.front();
        s.fromQueue = true;
        FMessages.pop_front();
    } else {
        Unexpected(s);
        // Outside strict mode the default button is pressed, as if the user hit Enter.
        s.answer = FStrict ? int(mrCancel) : ButtonResult(MessageDlgDefaultButton(buttons));
    }
    FShown.push_back(s);
    return s.answer;
}

int ScriptedDialogs::MessageBox(const QString& text, const QString& caption, unsigned flags) {
    TModalScope modal;
    Shown s;
    s.kind = Kind::MessageBox;
    s.caption = caption;
    s.text = text;
    s.flags = flags;
    s.buttons = MessageBoxButtons(flags);
    if (!FMessages.empty()) {
        s.answer = FMessages.front();
        s.fromQueue = true;
        FMessages.pop_front();
    } else {
        Unexpected(s);
        s.answer = FStrict ? int(IDCANCEL) : ButtonResult(MessageBoxDefaultButton(flags));
    }
    FShown.push_back(s);
    return s.answer;
}

bool ScriptedDialogs::InputQuery(const QString& caption, const QString& prompt, QString& value) {
    TModalScope modal;
    Shown s;
    s.kind = Kind::Input;
    s.caption = caption;
    s.text = prompt;
    // Records the text first offered, before an answer replaces it.
    s.value = value;
    bool ok = true;
    if (!FInputs.empty()) {
        ok = FInputs.front().ok;
        if (ok)
            value = FInputs.front().value;
        s.fromQueue = true;
        FInputs.pop_front();
    } else {
        Unexpected(s);
        // Outside strict mode the prompt is accepted with the offered text unchanged.
        ok = !FStrict;
    }
    s.answer = ok ? 1 : 0;
    FShown.push_back(s);
    return ok;
}

QString ScriptedDialogs::FileName(Kind kind, const QString& caption, const QString& dir,
                                  const QString& filter) {
    TModalScope modal;
    Shown s;
    s.kind = kind;
    s.caption = caption;
    s.value = dir;
    s.filter = filter;
    QString name;
    if (!FFiles.empty()) {
        name = FFiles.front();
        s.fromQueue = true;
        FFiles.pop_front();
    } else {
        Unexpected(s);
    }
    // The record's text is the chosen name, while the starting directory is kept in its value.
    s.text = name;
    s.answer = name.isEmpty() ? 0 : 1;
    FShown.push_back(s);
    return name;
}

QString ScriptedDialogs::OpenFileName(const QString& caption, const QString& dir, const QString& filter) {
    return FileName(Kind::OpenFile, caption, dir, filter);
}

QString ScriptedDialogs::SaveFileName(const QString& caption, const QString& dir, const QString& filter) {
    return FileName(Kind::SaveFile, caption, dir, filter);
}

bool ScriptedDialogs::ChooseColor(QColor& color) {
    TModalScope modal;
    Shown s;
    s.kind = Kind::Color;
    // The colour on entry, not the one chosen.
    s.value = color.name();
    bool ok = true;
    if (!FColors.empty()) {
        ok = FColors.front().ok;
        if (ok)
            color = FColors.front().color;
        s.fromQueue = true;
        FColors.pop_front();
    } else {
        Unexpected(s);
        ok = !FStrict;
    }
    s.answer = ok ? 1 : 0;
    FShown.push_back(s);
    return ok;
}

int ScriptedDialogs::ShowModal(QDialog* dialog) {
    TModalScope modal;
    Shown s;
    s.kind = Kind::Modal;
    if (dialog) {
        s.caption = dialog->windowTitle();
        s.dialogClass = QString::fromUtf8(dialog->metaObject()->className());
        s.objectName = dialog->objectName();
    }
    ModalAnswer answer{FStrict ? int(mrCancel) : int(mrOk), {}};
    if (!FModals.empty()) {
        // Taken off the queue before the dialog runs, so a modal dialog opened from within it gets
        // the next answer and not this one.
        answer = std::move(FModals.front());
        FModals.pop_front();
        s.fromQueue = true;
    } else {
        Unexpected(s);
    }
    // Recorded before the dialog runs, so the dialogs it opens itself come after it.
    const size_t index = FShown.size();
    FShown.push_back(s);
    int result = answer.result;
    if (dialog) {
        // Turns null if the fill deletes the dialog, which must then not be touched again.
        QPointer<QDialog> guard(dialog);
        bool finished = false;
        int closedWith = 0;
        // Notes a close from the fill as well as from done below. The lambda holds references to
        // locals, so it is disconnected before they go out of scope.
        const auto conn = QObject::connect(dialog, &QDialog::finished, [&](int r) {
            finished = true;
            closedWith = r;
        });
        // Clears the result left by an earlier run of the same dialog.
        dialog->setResult(0);
        if (FShowModal)
            dialog->show();
        if (answer.fill)
            answer.fill(dialog);
        // Only a dialog the fill left open is closed here; closing it twice would emit finished
        // again and overwrite the code.
        if (guard && !finished)
            dialog->done(answer.result);
        if (guard) {
            QObject::disconnect(conn);
            // A dialog that refuses to close is put away all the same: a test never blocks.
            if (!finished)
                dialog->hide();
        }
        // QDialog::Rejected is 0 and is turned into mrCancel; other codes pass unchanged. If the
        // fill rejects the dialog while mrOk was queued, the caller gets mrCancel. Without a
        // finished signal the queued result stands.
        if (finished)
            result = closedWith == QDialog::Rejected ? int(mrCancel) : closedWith;
    }
    // Reached by index because nested dialogs may have added records since, so this one need not
    // be the last.
    FShown[index].answer = result;
    return result;
}

// Remembers the current service before replacing it, so nested scopes unwind in reverse order.
// Only addresses are kept here: the previous service must still exist when this object is
// destroyed.
ScopedDialogService::ScopedDialogService(IDialogService& service) : FPrevious(&Dialogs()) {
    SetDialogService(&service);
}

ScopedDialogService::~ScopedDialogService() {
    SetDialogService(FPrevious);
}
