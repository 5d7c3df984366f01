/*
 * Shows one field of a data source in an edit, memo, check box, combo box, radio group or label,
 * and lets all but the label change it. The link's hooks load the field into the control. User
 * input first asks BeginInput for an edit, then marks the link modified, and Commit runs the
 * update in which the OnUpdateData hook copies the control's value into the field. When that
 * update throws, Commit answers false and the text controls take the focus back. FLoading marks
 * changes made by the code itself, so that they do not count as typing.
 */
#include "platform/ui/DBControls.h"

#include <QButtonGroup>
#include <QFocusEvent>
#include <QGridLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTimer>
#include <QWheelEvent>

namespace {

bool IsNumeric(const TField* f) {
    switch (f->DataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
        return true;
    default:
        return false;
    }
}

// The types whose Size DataChange uses as a limit on the characters typed.
bool IsTextType(const TField* f) {
    return f->DataType() == TFieldType::ftString || f->DataType() == TFieldType::ftFixedChar;
}

// Keys that change a control's text: they start the implicit edit.
bool IsEditingKey(const QKeyEvent* e) {
    // These shortcuts are tested before the modifier check below, which would turn them away as
    // Ctrl combinations.
    if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Undo) ||
        e->matches(QKeySequence::Redo))
        return true;
    switch (e->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return true;
    default:
        break;
    }
    // Other Ctrl or Meta combinations, such as copy, change nothing and must work without starting
    // an edit.
    if (e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return false;
    // Arrows and function keys carry no text, and Return and Tab carry control characters, so none
    // of them counts here. The memo adds Return and Tab itself.
    const QString t = e->text();
    return !t.isEmpty() && t.at(0).isPrint();
}

// Focus that leaves for another window (a message box, a pop-up) is no exit of the control.
bool IsExit(const QFocusEvent* e) {
    return e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason;
}

// Multi-line text as the platform stores it (CR LF) and as Qt shows it (LF).
QString ToDisplayLines(QString s) {
    // Pairs go first: replacing single CRs first would turn "a\r\nb" into "a\n\nb", with an extra
    // empty line.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

QString ToStoredLines(QString s) {
    // Expects text with bare LFs, as toPlainText gives it. An existing CR LF would become CR CR
    // LF.
    s.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return s;
}

// The control takes the focus back with its text selected once the refusal was shown.
template <class W> void RefocusLater(W* w) {
    // The zero timer waits until the current focus change is over, since setting the focus inside
    // it would be undone by the move in progress. With `w` as context the call is dropped if the
    // control is destroyed first.
    QTimer::singleShot(0, w, [w] {
        w->setFocus(Qt::OtherFocusReason);
        if constexpr (requires { w->selectAll(); })
            w->selectAll();
    });
}

} // namespace

// ---- TDBControlLink

bool TDBControlLink::InputBlocked() const {
    // During an edit only CanModify counts. Outside one, the source must also exist, be active and
    // allow an edit to start by itself through AutoEdit.
    if (Editing())
        return !CanModify();
    TDataSource* src = DataSource();
    return !src || !Active() || !src->AutoEdit() || !CanModify();
}

bool TDBControlLink::BeginInput() {
    if (Editing())
        return CanModify();
    if (InputBlocked())
        return false;
    // Stays false when Edit throws, because Guarded ends the exception and reports it. The state
    // is checked again afterwards, so input goes on only if the edit is really open.
    bool editing = false;
    Guarded([&] { editing = Edit(); });
    return editing && Editing();
}

void TDBControlLink::Loaded() {
    TField* f = Field();
    // The baseline for KeepsPendingText. A DataChange that honours pending text must call Loaded
    // each time it shows the field, or later comparisons use an old value.
    FLoadedValue = f ? f->Value() : Variant();
}

bool TDBControlLink::KeepsPendingText() const {
    TField* f = Field();
    // Example: 10 was loaded and the user has typed 12. When another field changes, this one still
    // holds 10, so the 12 stays. If a rule sets it to 15, the values differ and the control
    // reloads to show 15.
    return f && IsModified() && Editing() && f->Value().SameAs(FLoadedValue);
}

bool TDBControlLink::Commit() {
    // False means that the update threw and the exception has already gone to the application's
    // handler, so callers only have to deal with focus and selection.
    return Guarded([&] { UpdateRecord(); });
}

// ---- TDBEdit

TDBEdit::TDBEdit(QWidget* parent, const QString& name) : QLineEdit(parent) {
    setObjectName(name);
    // Read-only until EditingChange finds an open edit on a field that can be modified.
    setReadOnly(true);
    FLink.OnDataChange = [this] { DataChange(); };
    FLink.OnEditingChange = [this] { EditingChange(); };
    FLink.OnUpdateData = [this] { UpdateData(); };
    FLink.OnActiveChange = [this] {
        DataChange();
        EditingChange();
    };
    FLink.OnFocusControl = [this] { setFocus(Qt::OtherFocusReason); };
    Connect(this, &QLineEdit::textEdited, this, [this] {
        if (FLoading)
            return;
        FLink.Modified();
        if (OnChange)
            OnChange(this);
    });
}

void TDBEdit::SetReadOnly(bool v) {
    FLink.SetReadOnly(v);
    EditingChange();
}

void TDBEdit::DataChange() {
    // Text the user typed stays while it is pending and the field still holds what was loaded
    // (another field's change refreshes every control of the record).
    if (FLink.KeepsPendingText())
        return;
    FLink.Loaded();
    FLoading = true;
    if (TField* f = FLink.Field()) {
        const Qt::Alignment a =
            IsNumeric(f) ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter;
        if (alignment() != a)
            setAlignment(a);
        // Setting the length sets the text again: only when it changes, to keep the selection.
        const int length = IsTextType(f) && f->Size() > 0 ? f->Size() : 32767;
        // The limit is set before the text because QLineEdit cuts text to its current maximum. A
        // string field of size 30 accepts 30 characters; other types get 32767, which is
        // QLineEdit's default.
        if (maxLength() != length)
            setMaxLength(length);
        // The same text is not set again: the user's selection and cursor stay.
        const QString t = FFocused && FLink.CanModify() ? f->Text() : f->DisplayText();
        // While the user is in a modifiable edit it shows the field's editing text; otherwise it
        // shows the display text. This is why the focus handlers update FFocused before they call
        // DataChange.
        if (t != text()) {
            setText(t);
            // An edit the user is not in shows the start of a text longer than itself.
            if (!FFocused)
                setCursorPosition(0);
        }
    } else {
        clear();
    }
    FLoading = false;
}

void TDBEdit::EditingChange() {
    setReadOnly(!FLink.Editing() || !FLink.CanModify());
    // When an edit ends, by saving or cancelling, the control goes back to what the field holds.
    if (!FLink.Editing())
        DataChange();
}

void TDBEdit::UpdateData() {
    if (TField* f = FLink.Field())
        f->SetText(text());
}

void TDBEdit::Reset() {
    // The link is reset before the reload, since DataChange keeps the typed text as long as the
    // link counts as modified.
    FLink.Reset();
    DataChange();
    selectAll();
}

bool TDBEdit::UpdateRecord() {
    return FLink.Commit();
}

void TDBEdit::keyPressEvent(QKeyEvent* event) {
    Guarded([&] {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            // Esc gives back the field's value; with nothing to give back it goes on to the
            // form (a dialog closes with it).
            if (!FLink.IsModified()) {
                QLineEdit::keyPressEvent(event);
                return;
            }
            Reset();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // Enter writes the value before the form sees the key. After a refusal the key stops
            // here, so a dialog's default button is not pressed with a value that was not
            // accepted.
            if (!FLink.Commit()) {
                selectAll();
                event->accept();
                return;
            }
            DataChange();
            QLineEdit::keyPressEvent(event);
            return;
        }
        // The edit is read-only outside an edit, so BeginInput must come before the base class
        // handles the key. Once EditingChange has lifted that state, this same key press is typed
        // in.
        if (IsEditingKey(event) && !FLink.BeginInput()) {
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    });
}

void TDBEdit::inputMethodEvent(QInputMethodEvent* event) {
    Guarded([&] {
        // Composed characters (accents typed with dead keys) start the edit like a key.
        if (!event->commitString().isEmpty() && !FLink.BeginInput()) {
            event->accept();
            return;
        }
        QLineEdit::inputMethodEvent(event);
    });
}

void TDBEdit::focusInEvent(QFocusEvent* event) {
    Guarded([&] {
        QLineEdit::focusInEvent(event);
        // The flag survives a trip to a message box or pop-up and a refused commit, so coming back
        // from them does not fire OnEnter a second time.
        if (FFocused)
            return;
        FFocused = true;
        if (FLink.CanModify())
            DataChange();
        FireGuarded(OnEnter, this);
    });
}

void TDBEdit::focusOutEvent(QFocusEvent* event) {
    Guarded([&] {
        QLineEdit::focusOutEvent(event);
        if (!IsExit(event) || !FFocused)
            return;
        // A refusal leaves FFocused set and skips OnExit: for the form, the user has not left the
        // control.
        if (!FLink.Commit()) {
            RefocusLater(this);
            return;
        }
        FFocused = false;
        DataChange();
        FireGuarded(OnExit, this);
    });
}

// ---- TDBMemo

TDBMemo::TDBMemo(QWidget* parent, const QString& name) : QPlainTextEdit(parent) {
    setObjectName(name);
    setReadOnly(true);
    FLink.OnDataChange = [this] { DataChange(); };
    FLink.OnEditingChange = [this] { EditingChange(); };
    FLink.OnUpdateData = [this] {
        if (TField* f = FLink.Field())
            f->SetAsString(Text());
    };
    FLink.OnActiveChange = [this] {
        DataChange();
        EditingChange();
    };
    FLink.OnFocusControl = [this] { setFocus(Qt::OtherFocusReason); };
    // Unlike QLineEdit's textEdited, textChanged also fires when the code sets the text. Without
    // the FLoading check, loading a record would mark it modified.
    Connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (FLoading)
            return;
        FLink.Modified();
        if (OnChange)
            OnChange(this);
    });
}

QString TDBMemo::Text() const {
    return ToStoredLines(toPlainText());
}

void TDBMemo::SetReadOnly(bool v) {
    FLink.SetReadOnly(v);
    EditingChange();
}

void TDBMemo::DataChange() {
    if (FLink.KeepsPendingText())
        return;
    FLink.Loaded();
    FLoading = true;
    TField* f = FLink.Field();
    const QString t = f ? ToDisplayLines(f->AsString()) : QString();
    // Setting the text moves the cursor to the start and clears the undo history, so equal text is
    // left alone.
    if (t != toPlainText())
        setPlainText(t);
    FLoading = false;
}

void TDBMemo::EditingChange() {
    setReadOnly(!FLink.Editing() || !FLink.CanModify());
    if (!FLink.Editing())
        DataChange();
}

void TDBMemo::Reset() {
    FLink.Reset();
    DataChange();
    selectAll();
}

bool TDBMemo::UpdateRecord() {
    return FLink.Commit();
}

void TDBMemo::keyPressEvent(QKeyEvent* event) {
    Guarded([&] {
        // Esc is used up here even when nothing was typed, so it does not close a dialog from
        // inside the memo, whereas an unmodified TDBEdit passes it on.
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            Reset();
            event->accept();
            return;
        }
        // Return and Tab insert text in a memo, but IsEditingKey does not count them because their
        // characters are not printable.
        const bool editing = IsEditingKey(event) || event->key() == Qt::Key_Return ||
                             event->key() == Qt::Key_Enter || event->key() == Qt::Key_Tab;
        if (editing && !FLink.BeginInput()) {
            event->ignore();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    });
}

void TDBMemo::inputMethodEvent(QInputMethodEvent* event) {
    Guarded([&] {
        if (!event->commitString().isEmpty() && !FLink.BeginInput()) {
            event->accept();
            return;
        }
        QPlainTextEdit::inputMethodEvent(event);
    });
}

void TDBMemo::insertFromMimeData(const QMimeData* source) {
    // Text pasted from the context menu or dropped arrives without a key press, so the edit has to
    // be started here as well.
    Guarded([&] {
        if (!FLink.BeginInput())
            return;
        QPlainTextEdit::insertFromMimeData(source);
    });
}

void TDBMemo::focusOutEvent(QFocusEvent* event) {
    Guarded([&] {
        QPlainTextEdit::focusOutEvent(event);
        if (!IsExit(event))
            return;
        if (!FLink.Commit()) {
            RefocusLater(this);
            return;
        }
        FireGuarded(OnExit, this);
    });
}

// ---- TDBCheckBox

TDBCheckBox::TDBCheckBox(QWidget* parent, const QString& name) : QCheckBox(parent) {
    setObjectName(name);
    FLink.OnDataChange = [this] { DataChange(); };
    FLink.OnActiveChange = [this] { DataChange(); };
    FLink.OnUpdateData = [this] {
        TField* f = FLink.Field();
        if (!f)
            return;
        // A boolean field takes the state itself. Other types take the first entry of the value
        // list, so "Y;Yes" stores "Y" when the box is checked.
        if (f->DataType() == TFieldType::ftBoolean) {
            f->SetAsBoolean(isChecked());
        } else {
            const QString values = isChecked() ? FValueChecked : FValueUnchecked;
            f->SetText(values.section(QLatin1Char(';'), 0, 0));
        }
    };
    FLink.OnFocusControl = [this] { setFocus(Qt::OtherFocusReason); };
}

void TDBCheckBox::SetValueChecked(const QString& v) {
    FValueChecked = v;
    DataChange();
}

void TDBCheckBox::SetValueUnchecked(const QString& v) {
    FValueUnchecked = v;
    DataChange();
}

Qt::CheckState TDBCheckBox::FieldState() const {
    TField* f = FLink.Field();
    if (!f || f->IsNull())
        return Qt::Unchecked;
    if (f->DataType() == TFieldType::ftBoolean)
        return f->AsBoolean() ? Qt::Checked : Qt::Unchecked;
    // Any entry of the list counts when reading, ignoring case and outer spaces: with "Y;Yes" both
    // "yes" and " y " show a checked box. Text that matches no entry shows it unchecked.
    const QString text = f->Text().trimmed();
    const QStringList checked = FValueChecked.split(QLatin1Char(';'));
    for (const QString& c : checked)
        if (text.compare(c.trimmed(), Qt::CaseInsensitive) == 0)
            return Qt::Checked;
    return Qt::Unchecked;
}

void TDBCheckBox::DataChange() {
    setCheckState(FieldState());
}

void TDBCheckBox::nextCheckState() {
    Guarded([&] {
        if (!FLink.BeginInput())
            return;
        // Qt calls this method for the user's click or key, not for setCheckState, so DataChange
        // cannot come back here. The box toggles before Commit because the update hook reads
        // isChecked().
        QCheckBox::nextCheckState();
        FLink.Modified();
        FLink.Commit();
        // Shows what the field holds now: the old value after a refusal, a rule's value otherwise.
        DataChange();
        FireGuarded(OnClick, this);
    });
}

// ---- TDBComboBox

TDBComboBox::TDBComboBox(QWidget* parent, const QString& name) : QComboBox(parent) {
    setObjectName(name);
    // Text typed by the user goes to the field but is not added to the list.
    setInsertPolicy(QComboBox::NoInsert);
    SetStyle(csDropDown);
    FLink.OnDataChange = [this] { DataChange(); };
    FLink.OnEditingChange = [this] { EditingChange(); };
    FLink.OnUpdateData = [this] { UpdateData(); };
    FLink.OnActiveChange = [this] {
        DataChange();
        EditingChange();
    };
    FLink.OnFocusControl = [this] { setFocus(Qt::OtherFocusReason); };
    Connect(this, &QComboBox::activated, this, [this] { UserChanged(); });
}

void TDBComboBox::SetStyle(TComboStyle style) {
    FStyle = style;
    setEditable(style == csDropDown);
    if (QLineEdit* le = lineEdit()) {
        Connect(le, &QLineEdit::textEdited, this, [this] { UserChanged(); });
    }
    EditingChange();
    DataChange();
}

void TDBComboBox::SetReadOnly(bool v) {
    FLink.SetReadOnly(v);
    EditingChange();
}

QStringList TDBComboBox::Items() const {
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << itemText(i);
    return out;
}

void TDBComboBox::SetItems(const QStringList& items) {
    FLoading = true;
    clear();
    addItems(items);
    FLoading = false;
    DataChange();
}

void TDBComboBox::ShowIndex(int index) {
    FLoading = true;
    setCurrentIndex(index);
    FLoading = false;
}

void TDBComboBox::DataChange() {
    if (FLink.KeepsPendingText())
        return;
    FLink.Loaded();
    TField* f = FLink.Field();
    const QString text = f ? f->Text() : QString();
    // MatchFixedString ignores case, so a field holding "usd" selects the item "USD" and the edit
    // part shows the item's spelling. Text that is not in the list gives -1: the editable style
    // still shows it, the list-only style shows nothing.
    const int index = text.isEmpty() ? -1 : findText(text, Qt::MatchFixedString);
    ShowIndex(index);
    if (FStyle == csDropDown) {
        FLoading = true;
        setEditText(index >= 0 ? itemText(index) : text);
        FLoading = false;
    }
}

void TDBComboBox::UpdateData() {
    if (TField* f = FLink.Field())
        f->SetText(currentText());
}

void TDBComboBox::EditingChange() {
    // Only the editable style has a line edit; in the list-only style lineEdit() is null and there
    // is nothing to lock.
    if (QLineEdit* le = lineEdit())
        le->setReadOnly(!FLink.Editing() || !FLink.CanModify());
    if (!FLink.Editing())
        DataChange();
}

void TDBComboBox::UserChanged() {
    if (FLoading)
        return;
    if (!FLink.Editing()) {
        // A pick that could not start an edit is undone.
        DataChange();
        return;
    }
    FLink.Modified();
    FireGuarded(OnChange, this);
}

void TDBComboBox::Reset() {
    FLink.Reset();
    DataChange();
    if (QLineEdit* le = lineEdit())
        le->selectAll();
}

bool TDBComboBox::UpdateRecord() {
    return FLink.Commit();
}

void TDBComboBox::showPopup() {
    Guarded([&] {
        // The edit starts before the list opens, so the user is not offered a choice that
        // UserChanged would have to undo.
        if (!FLink.BeginInput())
            return;
        QComboBox::showPopup();
    });
}

void TDBComboBox::keyPressEvent(QKeyEvent* event) {
    Guarded([&] {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            Reset();
            event->accept();
            return;
        }
        bool changes = IsEditingKey(event);
        // Up, Down and the page keys pick another item in both styles. Home and End do so only in
        // the list-only style; in the editable one they move the text cursor and need no edit.
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            changes = true;
            break;
        case Qt::Key_Home:
        case Qt::Key_End:
            changes = changes || FStyle == csDropDownList;
            break;
        default:
            break;
        }
        if (changes && !FLink.BeginInput()) {
            event->accept();
            return;
        }
        QComboBox::keyPressEvent(event);
    });
}

void TDBComboBox::wheelEvent(QWheelEvent* event) {
    Guarded([&] {
        // The wheel does not start an edit. Ignoring the event passes it to the parent, so a form
        // scrolled with the mouse over the combo box keeps scrolling and its value stays.
        if (!FLink.Editing()) {
            event->ignore();
            return;
        }
        QComboBox::wheelEvent(event);
        UserChanged();
    });
}

void TDBComboBox::focusOutEvent(QFocusEvent* event) {
    Guarded([&] {
        QComboBox::focusOutEvent(event);
        if (!IsExit(event))
            return;
        if (!FLink.Commit()) {
            // RefocusLater would not select anything here, because QComboBox has no selectAll; the
            // selection belongs to its line edit.
            QTimer::singleShot(0, this, [this] {
                setFocus(Qt::OtherFocusReason);
                if (QLineEdit* le = lineEdit())
                    le->selectAll();
            });
            return;
        }
        FireGuarded(OnExit, this);
    });
}

// ---- TDBRadioGroup

TDBRadioGroup::TDBRadioGroup(QWidget* parent, const QString& name) : QGroupBox(parent) {
    setObjectName(name);
    new QGridLayout(this);
    FLink.OnDataChange = [this] { DataChange(); };
    FLink.OnActiveChange = [this] { DataChange(); };
    FLink.OnUpdateData = [this] {
        if (TField* f = FLink.Field())
            f->SetText(Value());
    };
    FLink.OnFocusControl = [this] {
        // Goes to the checked button, or to the first one when none is checked. An empty group
        // gives a null pointer and nothing happens.
        if (QRadioButton* b = FButtons.value(qMax(0, ItemIndex())))
            b->setFocus(Qt::OtherFocusReason);
    };
}

void TDBRadioGroup::SetItems(const QStringList& items) {
    FItems = items;
    Rebuild();
}

void TDBRadioGroup::SetValues(const QStringList& values) {
    FValues = values;
    DataChange();
}

void TDBRadioGroup::SetColumns(int columns) {
    // Rebuild divides by this number, so it is kept at 1 or more.
    FColumns = qMax(1, columns);
    Rebuild();
}

void TDBRadioGroup::Rebuild() {
    qDeleteAll(FButtons);
    FButtons.clear();
    auto* grid = static_cast<QGridLayout*>(layout());
    // Rounds up and fills column by column. Seven items in 3 columns give (7 + 2) / 3 = 3 per
    // column, so item 5 goes to row 2 of column 1 and item 6 to row 0 of column 2.
    const int perColumn = (int(FItems.size()) + FColumns - 1) / FColumns;
    for (int i = 0; i < FItems.size(); ++i) {
        auto* b = new QRadioButton(FItems.at(i), this);
        // Qt's own exclusivity would not let the last checked button be unchecked, which a null or
        // unmatched value needs. ShowIndex keeps at most one button checked instead.
        b->setAutoExclusive(false);
        b->installEventFilter(this);
        Connect(b, &QAbstractButton::clicked, this, [this, i] { Clicked(i); });
        grid->addWidget(b, perColumn ? i % perColumn : 0, perColumn ? i / perColumn : 0);
        FButtons << b;
    }
    DataChange();
}

QString TDBRadioGroup::ValueOf(int index) const {
    if (index < 0)
        return {};
    if (index < FValues.size())
        return FValues.at(index);
    return FItems.value(index);
}

int TDBRadioGroup::ItemIndex() const {
    for (int i = 0; i < FButtons.size(); ++i)
        if (FButtons.at(i)->isChecked())
            return i;
    return -1;
}

QString TDBRadioGroup::Value() const {
    // With no button checked the index is -1 and the value is empty text.
    return ValueOf(ItemIndex());
}

void TDBRadioGroup::ShowIndex(int index) {
    for (int i = 0; i < FButtons.size(); ++i)
        FButtons.at(i)->setChecked(i == index);
}

void TDBRadioGroup::DataChange() {
    TField* f = FLink.Field();
    const QString text = f ? f->Text() : QString();
    int index = -1;
    // A null field checks no button, while a field that holds an empty string can still match an
    // empty key.
    if (!text.isEmpty() || (f && !f->IsNull())) {
        const QStringList& keys = FValues.isEmpty() ? FItems : FValues;
        for (int i = 0; i < keys.size() && index < 0; ++i)
            if (keys.at(i).compare(text, Qt::CaseInsensitive) == 0)
                index = i;
    }
    ShowIndex(index);
}

void TDBRadioGroup::Clicked(int index) {
    if (!FLink.BeginInput()) {
        // Qt has already toggled the clicked button by now, so the reload puts the old choice
        // back.
        DataChange();
        return;
    }
    // Comes before Commit, whose update hook reads the checked button through Value(). It also
    // checks again a button that was already on, since the click has just switched it off.
    ShowIndex(index);
    FLink.Modified();
    FLink.Commit();
    DataChange();
    FireGuarded(OnChange, this);
}

bool TDBRadioGroup::eventFilter(QObject* watched, QEvent* event) {
    // The cast pointer is only compared with the list and not dereferenced, so it does not matter
    // what kind of object `watched` is.
    const bool isButton = FButtons.contains(static_cast<QRadioButton*>(watched));
    if (isButton) {
        bool input = false;
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            input = true;
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            input = key == Qt::Key_Space || key == Qt::Key_Select;
        }
        // Swallowing the press keeps the button from toggling or looking pressed when no edit can
        // start. Other keys, such as Tab and the arrows, pass through.
        if (input && !FLink.BeginInput())
            return true;
    }
    return QGroupBox::eventFilter(watched, event);
}

// ---- TDBText

TDBText::TDBText(QWidget* parent, const QString& name) : QLabel(parent) {
    setObjectName(name);
    // Field content is data: a value such as "<b>x</b>" must appear as written, while the label's
    // automatic format could take it for rich text.
    setTextFormat(Qt::PlainText);
    // There are no editing or update hooks, because the label only displays and has nothing to
    // write back.
    FLink.OnDataChange = [this] { DataChange(); };
    FLink.OnActiveChange = [this] { DataChange(); };
}

void TDBText::DataChange() {
    TField* f = FLink.Field();
    setText(f ? f->DisplayText() : QString());
}
