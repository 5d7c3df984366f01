/*
 * Gives Qt's buttons, actions, menus, timers and labels plain setters and replaceable handler
 * slots. Qt's signals go through the guarded Connect to a virtual Click or a handler slot, so an
 * exception thrown there ends at the application's handler, while a direct call to Click passes it
 * to the caller. Menu items keep their own list of children, and Insert and Remove refill a QMenu
 * from it. The screen cursor is one value shared by the whole file, which the scoped wait cursor
 * saves and puts back.
 */
#include "platform/ui/Controls.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>

// ---- TSpeedButton

TSpeedButton::TSpeedButton(QWidget* parent, const QString& name) : QToolButton(parent) {
    setObjectName(name);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A speed button never takes the focus: a click on it leaves the focus (and the arrow keys)
    // with the control the user works in.
    setFocusPolicy(Qt::NoFocus);
    Connect(this, &QToolButton::clicked, this, [this] { Click(); });
}

void TSpeedButton::Click() {
    if (OnClick)
        OnClick(this);
}

void TSpeedButton::enterEvent(QEnterEvent* event) {
    QToolButton::enterEvent(event);
    FireGuarded(OnMouseEnter, this);
}

void TSpeedButton::leaveEvent(QEvent* event) {
    QToolButton::leaveEvent(event);
    FireGuarded(OnMouseLeave, this);
}

// ---- TMenuItem

TMenuItem::TMenuItem(QObject* parent, const QString& name, const QString& caption)
    : QAction(caption, parent) {
    setObjectName(name);
    Connect(this, &QAction::triggered, this, [this] { Click(); });
}

TMenuItem::~TMenuItem() {
    // Leaves the parent's list directly, not through Remove, which would reparent this
    // half-destroyed object and rebuild the menu. QAction's own destructor takes it out of the
    // QMenu.
    if (FParentItem)
        FParentItem->FItems.removeOne(this);
    // Sub-items are children of this object and go with it; forget them first so their
    // destructors do not touch the list while it is torn down.
    for (TMenuItem* item : FItems)
        item->FParentItem = nullptr;
}

void TMenuItem::SetCaption(const QString& caption) {
    setText(caption);
    if (FMenu)
        FMenu->setTitle(caption);
}

void TMenuItem::SetHint(const QString& hint) {
    FHint = hint;
    setStatusTip(GetLongHint(hint));
    setToolTip(GetShortHint(hint));
}

void TMenuItem::SetChecked(bool checked) {
    // Qt ignores setChecked(true) on an action that is not checkable. The item stays checkable
    // once it has been checked, while unchecking a plain item leaves it plain.
    if (checked)
        setCheckable(true);
    setChecked(checked);
}

void TMenuItem::Click() {
    if (OnClick)
        OnClick(this);
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
    return int(FItems.indexOf(const_cast<TMenuItem*>(item)));
}

void TMenuItem::Add(TMenuItem* item) {
    Insert(Count(), item);
}

void TMenuItem::Insert(int index, TMenuItem* item) {
    if (!item || item == this)
        return;
    // Leaving the old parent comes first, so the index is clamped against the shortened list.
    // Add(A) on [A, B, C] asks for index 3; after the removal Count() is 2, so A lands at 2 and
    // the list is [B, C, A].
    if (item->FParentItem)
        item->FParentItem->Remove(item);
    item->setParent(this);
    item->FParentItem = this;
    FItems.insert(qBound(0, index, Count()), item);
    Rebuild();
}

void TMenuItem::Remove(TMenuItem* item) {
    if (!item || !FItems.removeOne(item))
        return;
    item->FParentItem = nullptr;
    item->setParent(nullptr);
    Rebuild();
}

TMenuItem* TMenuItem::Find(const QString& caption) const {
    const QString wanted = QString(caption).remove(QLatin1Char('&'));
    for (TMenuItem* item : FItems)
        if (item->text().remove(QLatin1Char('&')).compare(wanted, Qt::CaseInsensitive) == 0)
            return item;
    return nullptr;
}

QMenu* TMenuItem::EnsureSubMenu() {
    if (!FMenu) {
        FMenu = std::make_unique<QMenu>(text());
        setMenu(FMenu.get());
    }
    return FMenu.get();
}

void TMenuItem::Rebuild() {
    if (FItems.isEmpty()) {
        if (FMenu) {
            setMenu(static_cast<QMenu*>(nullptr));
            FMenu.reset();
        }
        return;
    }
    EnsureSubMenu();
    // QMenu::clear deletes only actions the menu itself owns. The items are children of this
    // TMenuItem, so they survive and can be added again.
    FMenu->clear();
    for (TMenuItem* item : FItems) {
        // A "-" item is a separator: the text goes, or the menu would show it as a label.
        if (item->text() == QLatin1String("-")) {
            item->setSeparator(true);
            item->setText(QString());
        }
        FMenu->addAction(item);
    }
}

// ---- TPopupMenu

TPopupMenu::TPopupMenu(QObject* parent, const QString& name) : QObject(parent) {
    setObjectName(name);
    FRoot = new TMenuItem(this);
}

QMenu* TPopupMenu::Menu() const {
    return FRoot->EnsureSubMenu();
}

void TPopupMenu::Popup(const QPoint& globalPos) {
    FireGuarded(OnPopup, this);
    // The menu is fetched after OnPopup because the handler may change the items, and removing the
    // last one destroys the QMenu.
    FRoot->EnsureSubMenu()->popup(globalPos);
}

// ---- TTimer

TTimer::TTimer(QObject* parent, const QString& name) : QObject(parent) {
    setObjectName(name);
    FTimer.setInterval(FInterval);
    Connect(&FTimer, &QTimer::timeout, this, [this] {
        if (OnTimer)
            OnTimer(this);
    });
    Update();
}

void TTimer::SetInterval(int ms) {
    FInterval = ms;
    Update();
}

void TTimer::SetEnabled(bool enabled) {
    FEnabled = enabled;
    Update();
}

void TTimer::Update() {
    // Stopping first means that any change of interval or state starts a full new period. A zero
    // or negative interval leaves the timer stopped.
    FTimer.stop();
    if (FEnabled && FInterval > 0) {
        FTimer.setInterval(FInterval);
        FTimer.start();
    }
}

// ---- screen cursor

namespace {
Qt::CursorShape gScreenCursor = Qt::ArrowCursor;
// True while our single entry is on Qt's override stack. Later shapes replace that entry instead
// of pushing more, so one restore is enough to remove it.
bool gOverride = false;
} // namespace

Qt::CursorShape ScreenCursor() {
    return gScreenCursor;
}

void SetScreenCursor(Qt::CursorShape cursor) {
    if (!qApp)
        return;
    gScreenCursor = cursor;
    if (cursor == Qt::ArrowCursor) {
        if (gOverride)
            QApplication::restoreOverrideCursor();
        gOverride = false;
    } else if (gOverride) {
        QApplication::changeOverrideCursor(QCursor(cursor));
    } else {
        QApplication::setOverrideCursor(QCursor(cursor));
        gOverride = true;
    }
}

TWaitCursor::TWaitCursor(Qt::CursorShape cursor) : FSaved(ScreenCursor()) {
    SetScreenCursor(cursor);
}

// Nested scopes must end in reverse order: the inner one puts back the outer's wait cursor, and
// the outer one puts back the arrow, which removes the override.
TWaitCursor::~TWaitCursor() {
    SetScreenCursor(FSaved);
}

// ---- TPanel, TLabel

TPanel::TPanel(QWidget* parent, const QString& name) : QFrame(parent) {
    setObjectName(name);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    FLabel = new QLabel(this);
    FLabel->setAlignment(Qt::AlignCenter);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->addWidget(FLabel);
}

QColor TPanel::Color() const {
    return palette().color(QPalette::Window);
}

void TPanel::SetColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
    // Without this a child widget does not paint its Window colour and the new colour would not
    // show.
    setAutoFillBackground(true);
}

TLabel::TLabel(QWidget* parent, const QString& name, const QString& caption) : QLabel(caption, parent) {
    setObjectName(name);
}
