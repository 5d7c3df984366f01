#pragma once

#include "platform/data/DataSource.h"
#include "platform/ui/Controls.h"

#include <QStringList>
#include <QWidget>

#include <array>
#include <memory>

enum TNavigateBtn : int {
    nbFirst,
    nbPrior,
    nbNext,
    nbLast,
    nbInsert,
    nbDelete,
    nbEdit,
    nbPost,
    nbCancel,
    nbRefresh,
    nbApplyUpdates,
    nbCancelUpdates,
};
constexpr int kNavigateButtonCount = 12;

using TNavButtonSet = unsigned; // bit (1u << TNavigateBtn)
constexpr TNavButtonSet NavButton(TNavigateBtn b) {
    return 1u << unsigned(b);
}
// The ten record buttons (the two change-log buttons are off unless asked for).
constexpr TNavButtonSet kDefaultNavButtons = (1u << 10) - 1;
constexpr TNavButtonSet kAllNavButtons = (1u << kNavigateButtonCount) - 1;

using TNavClickEvent = std::function<void(QObject* Sender, TNavigateBtn Button)>;

// A row of buttons that move and edit the dataset of its data source; each button is enabled
// by the dataset's state (First and Prior off at the start, Next and Last at the end, Post and
// Cancel only while editing, the change-log buttons with pending changes).
class TDBNavigator : public QWidget {
    Q_OBJECT
public:
    explicit TDBNavigator(QWidget* parent = nullptr, const QString& name = {});
    ~TDBNavigator() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;

    TNavButtonSet VisibleButtons() const { return FVisible; }
    void SetVisibleButtons(TNavButtonSet buttons);
    bool ButtonVisible(TNavigateBtn b) const { return FVisible & NavButton(b); }
    void SetButtonVisible(TNavigateBtn b, bool visible);
    // The button of `b` (its Enabled may be set by hand; the next state change sets it again).
    TSpeedButton* Button(TNavigateBtn b) const { return FButtons[std::size_t(b)]; }

    // One hint per button in button order; empty: the built-in hints.
    QStringList Hints() const { return FHints; }
    void SetHints(const QStringList& hints);
    bool ConfirmDelete() const { return FConfirmDelete; }
    void SetConfirmDelete(bool v) { FConfirmDelete = v; }
    bool Flat() const { return FFlat; }
    void SetFlat(bool v);
    int Tag = 0;

    // BeforeAction runs before the button's action (an abort cancels it); OnClick after it.
    TNavClickEvent BeforeAction;
    TNavClickEvent OnClick;

    // Does what the button does, as a click (exceptions reach the caller).
    void BtnClick(TNavigateBtn b);

    // Sets every button's Enabled from the dataset's state.
    void UpdateButtons();

private:
    class Link;
    void Relayout();

    std::unique_ptr<Link> FLink;
    std::array<TSpeedButton*, kNavigateButtonCount> FButtons{};
    TNavButtonSet FVisible = kDefaultNavButtons;
    QStringList FHints;
    bool FConfirmDelete = true;
    bool FFlat = false;
};

// The built-in hint of a button.
QString DefaultNavigatorHint(TNavigateBtn b);
