#pragma once

#include "platform/ui/Application.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

#include <memory>

// A command button whose OnClick is a public slot: forms read the handler set by a descendant,
// keep it and install their own in front.
class TSpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget* parent = nullptr, const QString& name = {});

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
    QString Hint() const { return ControlHint(this); }
    void SetHint(const QString& hint) { SetControlHint(this, hint); }
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool enabled) { setEnabled(enabled); }
    // Whether the button is meant to be shown (also while its form is hidden).
    bool Visible() const { return !isHidden(); }
    void SetVisible(bool visible) { setVisible(visible); }
    bool Flat() const { return autoRaise(); }
    void SetFlat(bool flat) { setAutoRaise(flat); }
    QIcon Glyph() const { return icon(); }
    void SetGlyph(const QIcon& glyph) { setIcon(glyph); }

    int Tag = 0;
    TNotifyEvent OnClick;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;

    // Runs OnClick as a user's click does (exceptions reach the caller).
    virtual void Click();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

// A menu item with the same public OnClick. Items hold sub-items; an item with sub-items shows
// them as its sub-menu.
class TMenuItem : public QAction {
    Q_OBJECT
public:
    explicit TMenuItem(QObject* parent = nullptr, const QString& name = {}, const QString& caption = {});
    ~TMenuItem() override;

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption);
    QString Hint() const { return FHint; }
    void SetHint(const QString& hint);
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool enabled) { setEnabled(enabled); }
    bool Visible() const { return isVisible(); }
    void SetVisible(bool visible) { setVisible(visible); }
    bool Checked() const { return isChecked(); }
    void SetChecked(bool checked);

    int Tag = 0;
    TNotifyEvent OnClick;

    virtual void Click();

    // Sub-items (owned by this item).
    int Count() const { return int(FItems.size()); }
    TMenuItem* Items(int index) const { return FItems.value(index); }
    TMenuItem* Parent() const { return FParentItem; }
    int MenuIndex() const { return FParentItem ? FParentItem->IndexOf(this) : -1; }
    int IndexOf(const TMenuItem* item) const;
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    void Remove(TMenuItem* item);                  // ownership passes to the caller
    TMenuItem* Find(const QString& caption) const; // by caption without '&', any case
    // The sub-menu of the items (created on the first sub-item).
    QMenu* SubMenu() const { return FMenu.get(); }
    QMenu* EnsureSubMenu();

private:
    void Rebuild();

    QString FHint;
    QList<TMenuItem*> FItems;
    TMenuItem* FParentItem = nullptr;
    std::unique_ptr<QMenu> FMenu;
};

// A pop-up menu over TMenuItems: its Items is the root item.
class TPopupMenu : public QObject {
    Q_OBJECT
public:
    explicit TPopupMenu(QObject* parent = nullptr, const QString& name = {});
    TMenuItem* Items() const { return FRoot; }
    QMenu* Menu() const;
    void Popup(const QPoint& globalPos);
    TNotifyEvent OnPopup;

private:
    TMenuItem* FRoot;
};

// A timer whose OnTimer is a public slot; it runs while Enabled with a positive Interval.
class TTimer : public QObject {
    Q_OBJECT
public:
    explicit TTimer(QObject* parent = nullptr, const QString& name = {});

    int Interval() const { return FInterval; } // milliseconds, 1000 by default
    void SetInterval(int ms);
    bool Enabled() const { return FEnabled; } // on by default
    void SetEnabled(bool enabled);
    bool Active() const { return FTimer.isActive(); }

    int Tag = 0;
    TNotifyEvent OnTimer;

private:
    void Update();

    QTimer FTimer;
    int FInterval = 1000;
    bool FEnabled = true;
};

// The screen cursor as one value for the whole application: anything but the default shows
// over every window of ours; the default removes the override.
Qt::CursorShape ScreenCursor();
void SetScreenCursor(Qt::CursorShape cursor);

// Shows the wait cursor for its lifetime and puts back the cursor that was showing.
class TWaitCursor {
public:
    explicit TWaitCursor(Qt::CursorShape cursor = Qt::WaitCursor);
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
    Qt::CursorShape FSaved;
};

// A panel with a caption drawn in it (the status bar's panels).
class TPanel : public QFrame {
    Q_OBJECT
public:
    explicit TPanel(QWidget* parent = nullptr, const QString& name = {});

    QString Caption() const { return FLabel->text(); }
    void SetCaption(const QString& caption) { FLabel->setText(caption); }
    QColor Color() const;
    void SetColor(const QColor& color);
    Qt::Alignment Alignment() const { return FLabel->alignment(); }
    void SetAlignment(Qt::Alignment a) { FLabel->setAlignment(a); }
    QString Hint() const { return ControlHint(this); }
    void SetHint(const QString& hint) { SetControlHint(this, hint); }
    int Tag = 0;

private:
    QLabel* FLabel;
};

class TLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLabel(QWidget* parent = nullptr, const QString& name = {}, const QString& caption = {});
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
    int Tag = 0;
};
