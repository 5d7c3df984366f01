#pragma once

#include <QByteArray>
#include <QColor>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <vector>

// A band report definition: page, variables, datasets by name, query objects and bands holding
// memo and picture objects. Geometry is in report units of 1/96 inch (3.77953 units per
// millimetre), the page itself in millimetres. The definition is kept as a versioned JSON
// document recognised by its own marker; nothing else is accepted as a definition.

constexpr double kReportUnitsPerMm = 3.77953;

enum class TReportOrientation { Portrait, Landscape };
enum class TReportHAlign { Left, Right, Center, Justify };
enum class TReportVAlign { Top, Center, Bottom };
// None: the object keeps its height; Actual: grows (or shrinks) to its text; MaxHeight: grows to
// the tallest object of its band.
enum class TReportStretch { None, Actual, MaxHeight };
// Moves down by the growth of the objects above it: never, always, or only of those that overlap
// it horizontally.
enum class TReportShift { None, Always, WhenOverlapped };
enum class TReportBandType { PageHeader, Header, MasterData, PageFooter };
enum class TReportObjectType { Memo, Picture };

struct TReportPage {
    QString paper = QStringLiteral("Letter");
    double widthMm = 215.9; // in portrait
    double heightMm = 279.4;
    TReportOrientation orientation = TReportOrientation::Portrait;
    double leftMm = 10, topMm = 10, rightMm = 10, bottomMm = 10;

    // Paper size as laid out (width and height swap in landscape).
    double PaperWidthMm() const { return orientation == TReportOrientation::Portrait ? widthMm : heightMm; }
    double PaperHeightMm() const { return orientation == TReportOrientation::Portrait ? heightMm : widthMm; }
    // Width between the margins in report units.
    double PrintableWidth() const { return (PaperWidthMm() - leftMm - rightMm) * kReportUnitsPerMm; }
    double PrintableHeight() const { return (PaperHeightMm() - topMm - bottomMm) * kReportUnitsPerMm; }
};

struct TReportFont {
    QString family = QStringLiteral("Arial");
    double sizePt = 10;
    bool bold = false, italic = false, underline = false;
    QColor color = Qt::black;
};

struct TReportObject {
    TReportObjectType type = TReportObjectType::Memo;
    QString name;
    double left = 0, top = 0, width = 0, height = 0;
    // Memo: the text with [expression] parts. A memo bound to a dataset field shows that field
    // (its text is then "[DataSet."FIELD"]").
    QString text;
    QString dataSet, dataField;
    TReportFont font;
    TReportHAlign hAlign = TReportHAlign::Left;
    TReportVAlign vAlign = TReportVAlign::Top;
    QColor fill; // invalid: no fill
    bool frame = false;
    TReportStretch stretch = TReportStretch::None;
    TReportShift shift = TReportShift::None;
    bool wordWrap = true;
    // Picture: the image is the blob field dataSet.dataField; centred keeps it in the middle.
    bool center = false;
};

struct TReportBand {
    TReportBandType type = TReportBandType::MasterData;
    QString name;
    double height = 0, width = 0;
    bool stretch = false;          // grows with its content
    bool reprintOnNewPage = false; // column header: printed again at the top of every page
    QString dataSet;               // master data: the dataset it iterates
    std::vector<TReportObject> objects;
};

struct TReportVariable {
    QString name;
    QString category;
    QString expression; // empty: the value comes from the host at run time
};

struct TReportQueryParam {
    QString name;
    QString dataType = QStringLiteral("string"); // a field type's wire name
    QString expression;                          // evaluated at run time when not blank
    QString value;                               // stored value otherwise
};

// A query object: SQL run on the application server (single SELECT), parameters from :NAME.
struct TReportQueryDef {
    QString name;
    QString sql;
    std::vector<TReportQueryParam> params;
    bool active = false;
};

// The report definition as a document.
class TReportDefinition {
public:
    static constexpr const char* kMarker = "zel-band-report";
    static constexpr int kVersion = 1;

    TReportPage page;
    std::vector<TReportVariable> variables;
    QStringList dataSets; // user names of the datasets the report reads
    std::vector<TReportQueryDef> queries;
    std::vector<TReportBand> bands;
    QString script; // kept as written; this engine runs no script

    TReportBand* FindBand(const QString& name);
    const TReportBand* FindBand(const QString& name) const;
    TReportBand* FindBand(TReportBandType type);
    const TReportBand* FindBand(TReportBandType type) const;
    TReportObject* FindObject(const QString& name);
    // A name not used by any band or object: prefix followed by the first free number.
    QString UniqueName(const QString& prefix) const;

    QJsonObject ToJson() const;
    QByteArray Save() const; // UTF-8 JSON document
    // Raises EReportFormat with a clear message when the bytes are not a definition of ours (another
    // engine's document, another version, damaged text).
    static TReportDefinition Load(const QByteArray& bytes);
    static bool IsOurs(const QByteArray& bytes);
};
