#pragma once

#include "platform/ui/DialogService.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

class QDialog;

// The dialog service of the tests: answers come from queues, every dialog shown is recorded
// with its exact texts, and nothing ever blocks. When a queue is empty the dialog's default
// answer is given (OK, Yes, accepted input, a cancelled file chooser), or, when strict, the test
// fails and the answer is the cancelling one.
class ScriptedDialogs : public IDialogService {
public:
    enum class Kind { Message, MessageBox, Input, OpenFile, SaveFile, Color, Modal };

    struct Shown {
        Kind kind = Kind::Message;
        QString caption;                          // caption as passed (the dialog's title for Modal)
        QString text;                             // message or prompt, exactly as passed (CR kept)
        TMsgDlgType type = TMsgDlgType::mtCustom; // Message
        TMsgDlgButtons buttons = 0;               // Message and MessageBox (from the flags)
        unsigned flags = 0;                       // MessageBox
        QString value;                            // Input: the initial text; files: the directory
        QString filter;                           // files
        QString dialogClass;                      // Modal: the dialog's class name
        QString objectName;                       // Modal: the dialog's object name
        int answer = 0;                           // the result given (message, modal; 1/0 for input)
        bool fromQueue = false;                   // the answer came from a queue
    };

    using ModalFill = std::function<void(QDialog*)>;

    ScriptedDialogs() = default;

    // Answers, consumed in order by their kind of dialog.
    void QueueMessageAnswer(int answer); // MessageDlg (mr..) and MessageBox (ID..)
    void QueueInput(bool ok, const QString& value = {});
    void QueueFile(const QString& fileName); // empty: cancelled
    void QueueColor(bool ok, const QColor& color = {});
    // `fill` runs on the shown dialog before it closes with `result`, so a test can set its
    // controls or click its buttons; a dialog that closes itself keeps its own result.
    void QueueModal(int result, ModalFill fill = {});

    // Fails the test on a dialog with no queued answer.
    void SetStrict(bool strict) { FStrict = strict; }
    // Whether ShowModal shows the dialog (its show handlers run) before the fill hook; on by
    // default.
    void SetShowModalDialogs(bool show) { FShowModal = show; }

    // What was shown, in order.
    const std::vector<Shown>& History() const { return FShown; }
    QStringList Texts() const;          // the texts of every item, in order
    QStringList Texts(Kind kind) const; // of one kind only
    int Count() const { return int(FShown.size()); }
    int Count(Kind kind) const;
    const Shown& Last() const; // fails the test when nothing was shown
    void ClearHistory() { FShown.clear(); }
    // Answers still queued (a test may assert none is left).
    int Pending() const;

    // IDialogService
    int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                   const QString& caption) override;
    int MessageBox(const QString& text, const QString& caption, unsigned flags) override;
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
    QString OpenFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString SaveFileName(const QString& caption, const QString& dir, const QString& filter) override;
    bool ChooseColor(QColor& color) override;
    int ShowModal(QDialog* dialog) override;

private:
    struct InputAnswer {
        bool ok;
        QString value;
    };
    struct ColorAnswer {
        bool ok;
        QColor color;
    };
    struct ModalAnswer {
        int result;
        ModalFill fill;
    };

    void Unexpected(const Shown& s);
    QString FileName(Kind kind, const QString& caption, const QString& dir, const QString& filter);

    std::deque<int> FMessages;
    std::deque<InputAnswer> FInputs;
    std::deque<QString> FFiles;
    std::deque<ColorAnswer> FColors;
    std::deque<ModalAnswer> FModals;
    std::vector<Shown> FShown;
    bool FStrict = false;
    bool FShowModal = true;
};

// Installs a dialog service for its lifetime and puts back the one that was in use.
class ScopedDialogService {
public:
    explicit ScopedDialogService(IDialogService& service);
    ~ScopedDialogService();
    ScopedDialogService(const ScopedDialogService&) = delete;
    ScopedDialogService& operator=(const ScopedDialogService&) = delete;

private:
    IDialogService* FPrevious;
};

// A scripted service installed for the lifetime of the object: the usual test fixture member.
class InstalledScriptedDialogs : public ScriptedDialogs {
public:
    InstalledScriptedDialogs() : FScope(*this) {}

private:
    ScopedDialogService FScope;
};
