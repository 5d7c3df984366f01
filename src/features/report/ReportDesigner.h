#pragma once

#include "features/report/ReportModel.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGraphicsScene;
class QGraphicsView;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTableWidget;
class TBandReport;

// A small report designer: the bands as strips, memos that can be selected, moved and resized,
// a property panel, field memos added from the master dataset, page set-up and query objects.
// It edits a copy; accepting writes the copy back into the report.
class TReportDesigner : public QDialog {
    Q_OBJECT
public:
    TReportDesigner(TBandReport& report, QWidget* parent = nullptr);
    ~TReportDesigner() override;

    // Shows the designer modally; answers whether the changes were kept.
    bool ShowModalDesigner();

    TReportDefinition& Working() { return FWorking; }
    // Selection and editing, as the mouse and the panel do them.
    bool SelectObject(const QString& name);
    QString SelectedName() const { return FSelected; }
    void MoveSelected(double left, double top);
    void ResizeSelected(double width, double height);
    void SetSelectedText(const QString& text);
    // A title memo in the column header and a data memo in the master band for `field` of the
    // master band's dataset, placed after the last column.
    void AddFieldMemo(const QString& field);
    void AddMemo(TReportBandType band);
    void DeleteSelected();
    void SetOrientation(TReportOrientation o);
    // Adds or changes a query object; refuses (EDatabaseError) any SQL but a single SELECT.
    void SetQuery(const QString& name, const QString& sql);
    // Writes the working copy back into the report.
    void Accept();

private:
    class MemoItem;
    friend class MemoItem;
    void Rebuild();
    void ShowProperties();
    void PanelChanged();
    void ObjectMoved(const QString& name, const QRectF& rect);
    TReportObject* Selected();
    double BandTop(const TReportBand& b) const;
    void EditQueries();

    TBandReport& FReport;
    TReportDefinition FWorking;
    QString FSelected;
    bool FUpdating = false;
    QGraphicsScene* FScene;
    QGraphicsView* FView;
    QLineEdit *FName, *FText;
    QDoubleSpinBox *FLeft, *FTop, *FWidth, *FHeight, *FSize;
    QCheckBox* FBold;
    QComboBox *FAlign, *FFields, *FOrientation;
    QListWidget* FQueries;
    QPlainTextEdit* FSql;
};
