/*
 * Turns a band report definition into pages of positioned items and paints them, to any QPainter
 * or to a PDF file. PrepareReport opens the query objects, lays out one band at a time through a
 * Scope that answers fields, variables and functions, and stacks the results on pages. Each item
 * keeps its expanded text or decoded image plus a pointer to its style, so painting needs neither
 * datasets nor expressions. Measuring and painting share one text layout routine and one
 * fixed-resolution device, which makes lines break at the same words in both. Assigning a
 * definition rebuilds the query objects and discards prepared pages.
 */
#include "features/report/BandReport.h"

#include "features/report/ReportErrors.h"
#include "features/report/ReportExpression.h"
#include "features/report/ReportQuery.h"
#include "framework/data/USClientDataSet.h"
#include "platform/core/SysUtils.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>

namespace {

// Padding inside a memo, in report units: 2 on the left and right, 1 at the top and bottom.
// TextHeight and PaintPage must both apply it, or the height measured for a memo would not fit the
// text drawn in it.
constexpr double kGapX = 2, kGapY = 1;

// Arial and the other metric-compatible names map to the Liberation faces, so a layout measures
// the same on every installation.
void InstallFontSubstitutes() {
    // The static initialiser runs once per process, so the constructors and PrepareReport can all
    // call this without inserting the substitutes again.
    static const bool done = [] {
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
        QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
        return true;
    }();
    (void)done;
}

// Text is measured on a fixed 96 dpi device: one pixel is one report unit whatever the screen.
class TTextMetrics {
public:
    TTextMetrics() : FDevice(1, 1, QImage::Format_RGB32) {
        InstallFontSubstitutes();
        // 3780 dots per metre is 3780 * 0.0254 = 96.01 dots per inch, which makes a point size
        // come out in report units.
        FDevice.setDotsPerMeterX(3780);
        FDevice.setDotsPerMeterY(3780);
    }

    QFont Font(const TReportFont& f) {
        // Arial 10 bold gives the key "Arial|10|100". Colour is left out because PaintPage sets it
        // through the pen, so memos that differ only in colour share a font.
        const QString key = QStringLiteral("%1|%2|%3%4%5")
                                .arg(f.family)
                                .arg(f.sizePt)
                                .arg(int(f.bold))
                                .arg(int(f.italic))
                                .arg(int(f.underline));
        auto it = FFonts.find(key);
        if (it != FFonts.end())
            return *it;
        QFont font(f.family);
        font.setPointSizeF(f.sizePt);
        font.setBold(f.bold);
        font.setItalic(f.italic);
        font.setUnderline(f.underline);
        // Hinting would fit glyph widths to the pixel grid of one resolution. Without it, text
        // measured at 96 dpi keeps its proportions when scaled up for the PDF.
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setKerning(false);
        return *FFonts.insert(key, font);
    }

    // Lays `text` out in `width`; answers the height used.
    double Layout(QTextLayout& layout, const TReportObject& o, double width) {
        // Alignment and wrapping come from the object, while the width comes from the caller. The
        // layout keeps its lines afterwards, so PaintPage can draw the same object it has just
        // measured.
        QTextOption opt;
        opt.setWrapMode(o.wordWrap ? QTextOption::WordWrap : QTextOption::NoWrap);
        Qt::Alignment a = Qt::AlignLeft;
        switch (o.hAlign) {
        case TReportHAlign::Right:
            a = Qt::AlignRight;
            break;
        case TReportHAlign::Center:
            a = Qt::AlignHCenter;
            break;
        case TReportHAlign::Justify:
            a = Qt::AlignJustify;
            break;
        default:
            break;
        }
        opt.setAlignment(a);
        layout.setTextOption(opt);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        double y = 0;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // At least one unit wide, so an object narrower than its own padding still gets a
            // valid line width.
            line.setLineWidth(std::max(1.0, width));
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        return y;
    }

    double TextHeight(const QString& text, const TReportObject& o) {
        // Empty text measures 0, without even the padding, so an empty memo never grows.
        if (text.isEmpty())
            return 0;
        QTextLayout layout(text, Font(o.font), &FDevice);
        // A memo 100 units wide wraps its text at 96. The result includes 1 unit of padding above
        // and below.
        return Layout(layout, o, o.width - 2 * kGapX) + 2 * kGapY;
    }

    QPaintDevice* Device() { return &FDevice; }

private:
    QImage FDevice;
    QHash<QString, QFont> FFonts;
};

TTextMetrics& Metrics() {
    static TTextMetrics m;
    return m;
}

QString ExpandLines(const QString& text, IReportScope& scope) {
    // Memo texts keep CR LF line breaks; the layout wants paragraph separators.
    QString t = ReportExpression::Expand(text, scope);
    // The pair must go before the single characters, otherwise each CR LF would become two line
    // breaks.
    t.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    t.replace(QLatin1Char('\r'), QChar::LineSeparator);
    return t;
}

} // namespace

QString TReportFunctionInfo::Name() const {
    // "Function Total(A: Integer): Double;" gives "Total": the leading keyword is dropped in any
    // letter case, then everything from the parenthesis on.
    QString d = declaration.trimmed();
    const int sp = d.indexOf(QLatin1Char(' '));
    if (sp > 0 && d.left(sp).compare(QLatin1String("Function"), Qt::CaseInsensitive) == 0)
        d = d.mid(sp + 1);
    const int par = d.indexOf(QLatin1Char('('));
    return (par >= 0 ? d.left(par) : d).trimmed();
}

// What expressions reach while the report is laid out.
class TBandReport::Scope : public IReportScope {
public:
    explicit Scope(TBandReport& r) : FReport(r) {}
    int page = 1;
    int line = 0;
    TDataSet* master = nullptr;
    int masterRow = -1;

    bool FieldValue(const QString& dataSet, const QString& field, Variant& value, QString& text) override {
        TDataSet* d = FReport.DataSetByName(dataSet);
        if (!d)
            return false;
        // A known but closed dataset answers true with a null value, so its memos print blank.
        // Answering false would make LayoutBand raise for a bound memo.
        if (!d->Active()) {
            value = Variant::Null();
            text.clear();
            return true;
        }
        TField* f = d->FindField(field);
        if (!f)
            return false;
        // Inside the master loop, fields of the master dataset are read by row number. Other
        // datasets are read at their current record, which OnMasterRecord may have positioned for
        // this row.
        if (d == master && masterRow >= 0) {
            value = d->RecordValue(masterRow, f);
            text = f->FormatValue(value, true);
        } else {
            value = f->Value();
            text = f->DisplayText();
        }
        return true;
    }

    bool VariableValue(const QString& name, Variant& value) override {
        // The four system names are tested first, so a report variable with one of these names is
        // never reached.
        const QString u = name.toUpper();
        if (u == QLatin1String("PAGE#")) {
            value = Variant(page);
            return true;
        }
        if (u == QLatin1String("LINE#")) {
            value = Variant(line);
            return true;
        }
        if (u == QLatin1String("DATE")) {
            value = Variant(Date());
            return true;
        }
        if (u == QLatin1String("TIME")) {
            value = Variant(Time());
            return true;
        }
        for (const TReportVariable& v : FReport.FDefinition.variables) {
            if (v.name.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            if (!v.expression.trimmed().isEmpty()) {
                // Stops variables that refer to each other in a circle. FDepth counts the
                // expressions being evaluated inside one another: 17 may nest, and the next one
                // raises instead of exhausting the stack.
                if (FDepth > 16)
                    throw EReportExpression(
                        QStringLiteral("La variable %1 del reporte se define por sí misma.").arg(name));
                ++FDepth;
                value = ReportExpression::Evaluate(v.expression, *this);
                --FDepth;
                return true;
            }
            // A variable declared in the definition always counts as known: when the host gives no
            // answer it is null. A name that is not declared is unknown unless the host answers
            // it, as the last return shows.
            if (!FReport.OnGetValue || !FReport.OnGetValue(v.name, value))
                value = Variant::Null();
            return true;
        }
        return FReport.OnGetValue && FReport.OnGetValue(name, value);
    }

    bool CallFunction(const QString& name, const VariantList& args, Variant& result) override {
        // Registered functions are tried before the built-in ones, so the host can replace
        // UPPERCASE, for example. If the host answers false, the search goes on to the built-ins.
        for (const TReportFunctionInfo& f : FReport.FFunctions)
            if (f.Name().compare(name, Qt::CaseInsensitive) == 0 && FReport.OnUserFunction &&
                FReport.OnUserFunction(name, args, result))
                return true;
        const QString u = name.toUpper();
        // An argument left out reads as null instead of indexing past the list.
        auto arg = [&](int i) { return i < args.size() ? args[i] : Variant::Null(); };
        if (u == QLatin1String("UPPERCASE"))
            result = Variant(ReportExpression::ValueText(arg(0)).toUpper());
        else if (u == QLatin1String("LOWERCASE"))
            result = Variant(ReportExpression::ValueText(arg(0)).toLower());
        else if (u == QLatin1String("TRIM"))
            result = Variant(ReportExpression::ValueText(arg(0)).trimmed());
        else if (u == QLatin1String("FORMATFLOAT"))
            result = Variant(FormatFloat(arg(0).AsString(), arg(1).IsEmptyOrNull() ? 0.0 : arg(1).AsFloat()));
        else if (u == QLatin1String("FORMATDATETIME"))
            result = Variant(FormatDateTime(arg(0).AsString(), arg(1).AsDateTime()));
        else
            return false;
        return true;
    }

private:
    TBandReport& FReport;
    int FDepth = 0;
};

TBandReport::TBandReport(QObject* owner, const QString& name) : QObject(owner) {
    setObjectName(name);
    InstallFontSubstitutes();
}

TBandReport::~TBandReport() = default;

void TBandReport::Assign(const TReportDefinition& d) {
    FDefinition = d;
    // Prepared pages belong to the previous definition, so the next ExportPdf has to lay them out
    // again.
    FIsPrepared = false;
    FPrepared = {};
    BuildQueries();
}

void TBandReport::LoadFromBytes(const QByteArray& bytes) {
    Assign(TReportDefinition::Load(bytes));
}

QByteArray TBandReport::SaveToBytes() const {
    // The query objects hold the current queries, so those are written in place of the
    // definition's list. The work is done on a copy, which keeps FDefinition unchanged;
    // StoreQueries is the call that updates it.
    TReportDefinition d = FDefinition;
    d.queries.clear();
    for (const auto& q : FQueries)
        d.queries.push_back(q->Definition());
    return d.Save();
}

void TBandReport::BuildQueries() {
    // Destroys the previous objects, so pointers obtained from Query() do not survive an Assign.
    FQueries.clear();
    for (const TReportQueryDef& q : FDefinition.queries) {
        // Created without a QObject owner because the unique_ptr in FQueries owns it.
        auto ds = std::make_unique<TBmFrxDataSet>(nullptr, q.name);
        ds->Assign(q);
        FQueries.push_back(std::move(ds));
    }
}

void TBandReport::StoreQueries() {
    FDefinition.queries.clear();
    for (const auto& q : FQueries)
        FDefinition.queries.push_back(q->Definition());
}

TBmFrxDataSet* TBandReport::Query(const QString& name) const {
    for (const auto& q : FQueries)
        if (q->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return q.get();
    return nullptr;
}

// The report keeps the bare pointer and does not own the dataset. Passing null removes the name,
// which the host must do before destroying a dataset the report may still read.
void TBandReport::SetDataSet(const QString& userName, TDataSet* ds) {
    if (ds)
        FDataSets.insert(userName.toUpper(), ds);
    else
        FDataSets.remove(userName.toUpper());
}

TDataSet* TBandReport::DataSetByName(const QString& userName) const {
    // A dataset registered by the host hides a query object of the same name.
    if (TDataSet* d = FDataSets.value(userName.toUpper()))
        return d;
    if (TBmFrxDataSet* q = Query(userName))
        return q->Query();
    return nullptr;
}

void TBandReport::AddFunction(const QString& declaration, const QString& category,
                              const QString& description) {
    TReportFunctionInfo f{declaration, category, description};
    // Names compare without regard to case. Registering a name again replaces the entry in place,
    // so the list keeps its order and has no duplicates.
    for (TReportFunctionInfo& g : FFunctions)
        if (g.Name().compare(f.Name(), Qt::CaseInsensitive) == 0) {
            g = f;
            return;
        }
    FFunctions.push_back(std::move(f));
}

Variant TBandReport::Calc(const QString& expression) {
    Scope scope(*this);
    return ReportExpression::Evaluate(expression, scope);
}

namespace {

// One band laid out at a place: its objects' rectangles, texts and images, and its height.
struct TBandLayout {
    // Rectangles are relative to the band's top until Place moves them down the page.
    std::vector<TPreparedItem> items;
    double height = 0;
};

QImage PictureOf(const Variant& v) {
    // Keyed by the image bytes and shared by all reports, so a logo repeated on many rows or pages
    // is decoded once. Bytes that fail to decode are stored as a null image, which PaintPage
    // skips.
    static QHash<QByteArray, QImage> cache;
    const QByteArray bytes = v.IsEmptyOrNull() ? QByteArray() : v.AsBytes();
    if (bytes.isEmpty())
        return {};
    auto it = cache.find(bytes);
    if (it != cache.end())
        return *it;
    QImage img;
    img.loadFromData(bytes);
    // Bounds memory by dropping everything once more than 32 images are held; the images are
    // simply decoded again when needed.
    if (cache.size() > 32)
        cache.clear();
    cache.insert(bytes, img);
    return img;
}

// Works in a fixed order: fill and measure every object, shift those below grown ones, settle the
// band's height, then extend the MaxHeight objects to it. Each step uses the results of the one
// before.
TBandLayout LayoutBand(const TReportBand& band, IReportScope& scope) {
    TBandLayout out;
    const size_t n = band.objects.size();
    out.items.resize(n);
    std::vector<double> growth(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const TReportObject& o = band.objects[i];
        TPreparedItem& it = out.items[i];
        // Points into the band itself, so the band must outlive the items. PrepareReport ensures
        // this by passing bands of the definition that the prepared report holds.
        it.style = &o;
        it.rect = QRectF(o.left, o.top, o.width, o.height);
        if (o.type == TReportObjectType::Picture) {
            Variant v;
            QString t;
            // A picture whose field is unknown simply stays empty, whereas a bound memo raises
            // below.
            if (!o.dataSet.isEmpty() && scope.FieldValue(o.dataSet, o.dataField, v, t))
                it.image = PictureOf(v);
            continue;
        }
        // A bound memo takes the field's display text as it is, so square brackets in the data are
        // not treated as expressions.
        if (!o.dataSet.isEmpty() && !o.dataField.isEmpty()) {
            Variant v;
            if (!scope.FieldValue(o.dataSet, o.dataField, v, it.text))
                throw EReportExpression(QStringLiteral("El campo %1.\"%2\" del objeto %3 no existe.")
                                            .arg(o.dataSet, o.dataField, o.name));
            it.text.replace(QLatin1Char('\n'), QChar::LineSeparator);
            it.text.remove(QLatin1Char('\r'));
        } else
            it.text = ExpandLines(o.text, scope);
        if (o.stretch != TReportStretch::None) {
            const double h = Metrics().TextHeight(it.text, o);
            // Only growth is recorded. A 20-unit memo whose text needs 33 gets a growth of 13; one
            // whose text needs 12 stays at 20.
            if (h > o.height) {
                growth[i] = h - o.height;
                it.rect.setHeight(h);
            }
        }
    }
    // Objects below a grown one move down by its growth.
    for (size_t i = 0; i < n; ++i) {
        const TReportObject& o = band.objects[i];
        if (o.shift == TReportShift::None)
            continue;
        double delta = 0;
        for (size_t j = 0; j < n; ++j) {
            if (j == i || growth[j] <= 0)
                continue;
            const TReportObject& a = band.objects[j];
            // Compares the designed positions, so "below" does not depend on what has already
            // grown or moved. The 0.01 tolerance lets an object that starts exactly at the other's
            // bottom edge count as below it despite rounding.
            if (a.top + a.height > o.top + 0.01)
                continue;
            // Strict comparisons: neighbouring columns at 0 to 50 and 50 to 100 only touch, so
            // growth in one does not push objects under the other.
            const bool overlaps = a.left < o.left + o.width && o.left < a.left + a.width;
            if (o.shift == TReportShift::Always || overlaps)
                delta = std::max(delta, growth[j]);
        }
        out.items[i].rect.translate(0, delta);
    }
    // A band that does not stretch keeps its designed height even if its objects grow. A
    // stretching band reaches down to its lowest object, counted after shifting.
    double h = band.height;
    if (band.stretch)
        for (const TPreparedItem& it : out.items)
            h = std::max(h, it.rect.bottom());
    // Comes last because it needs the final band height. In a band 40 high, an object with its top
    // at 2 becomes 38 high, which lets the frames of a row's cells end level.
    for (size_t i = 0; i < n; ++i)
        if (band.objects[i].stretch == TReportStretch::MaxHeight)
            out.items[i].rect.setHeight(std::max(out.items[i].rect.height(), h - out.items[i].rect.top()));
    out.height = h;
    return out;
}

void Place(TPreparedPage& page, TBandLayout&& band, double y) {
    for (TPreparedItem& it : band.items) {
        it.rect.translate(0, y);
        page.items.push_back(std::move(it));
    }
}

} // namespace

void TBandReport::PrepareReport() {
    InstallFontSubstitutes();
    // Every query is closed before the first is opened, so a parameter cannot read rows left from
    // an earlier run.
    for (auto& q : FQueries)
        q->Close();
    Scope scope(*this);
    // Opened in the definition's order. A parameter expression can read queries opened before its
    // own; those still closed give null.
    for (auto& q : FQueries)
        q->Open(&scope);

    // The pages keep their own copy of the definition, because items point into its bands. Later
    // changes through Definition() can then neither move nor free what the pages refer to.
    auto def = std::make_shared<TReportDefinition>(FDefinition);
    TPreparedReport prepared;
    prepared.definition = def;
    const TReportBand* pageHeader = def->FindBand(TReportBandType::PageHeader);
    const TReportBand* header = def->FindBand(TReportBandType::Header);
    const TReportBand* masterBand = def->FindBand(TReportBandType::MasterData);
    const TReportBand* footer = def->FindBand(TReportBandType::PageFooter);
    // Usable height in report units. Letter in portrait with 10 mm margins gives (279.4 - 20) *
    // 3.77953 = about 980.4.
    const double bottom = def->page.PrintableHeight();

    double y = 0, footerHeight = footer ? footer->height : 0;
    bool rowsOnPage = false;
    auto newPage = [&](bool first) {
        prepared.pages.emplace_back();
        // Set before any band is laid out, so PAGE# in the page header already shows the new
        // number.
        scope.page = int(prepared.pages.size());
        y = 0;
        rowsOnPage = false;
        if (pageHeader) {
            TBandLayout b = LayoutBand(*pageHeader, scope);
            const double h = b.height;
            Place(prepared.pages.back(), std::move(b), y);
            y += h;
        }
        if (header && (first || header->reprintOnNewPage)) {
            TBandLayout b = LayoutBand(*header, scope);
            const double h = b.height;
            Place(prepared.pages.back(), std::move(b), y);
            y += h;
        }
    };
    auto endPage = [&] {
        if (!footer)
            return;
        TBandLayout b = LayoutBand(*footer, scope);
        Place(prepared.pages.back(), std::move(b), bottom - footerHeight);
    };

    newPage(true);
    if (masterBand) {
        TDataSet* master = masterBand->dataSet.isEmpty() ? nullptr : DataSetByName(masterBand->dataSet);
        if (!masterBand->dataSet.isEmpty() && !master)
            throw EReportExpression(QStringLiteral("El conjunto de datos %1 del reporte no está disponible.")
                                        .arg(masterBand->dataSet));
        // A master band without a dataset prints once. One whose dataset is closed or empty prints
        // no rows, but the page still gets its headers and footer.
        const int rows = master ? (master->Active() ? master->RowCount() : 0) : 1;
        scope.master = master;
        for (int r = 0; r < rows; ++r) {
            scope.masterRow = master ? r : -1;
            scope.line = r + 1;
            // Must run before the layout, since the band's memos may read detail datasets that the
            // host positions here. It runs once per row, even when the row moves to a new page.
            if (master && OnMasterRecord)
                OnMasterRecord(master, r);
            TBandLayout b = LayoutBand(*masterBand, scope);
            // With a bottom of 980.4 and a 30-unit footer, a 20-unit row at 935 would end at 955,
            // past 950.4, and moves on. The rowsOnPage test places a row too tall for any page
            // where it stands, instead of starting another page for it.
            if (rowsOnPage && y + b.height > bottom - footerHeight + 0.01) {
                endPage();
                newPage(false);
                // Laid out again because PAGE# has changed since the first layout.
                b = LayoutBand(*masterBand, scope);
            }
            const double h = b.height;
            Place(prepared.pages.back(), std::move(b), y);
            y += h;
            rowsOnPage = true;
        }
        // The last footer reads the master dataset at its current record again, not at the last
        // printed row.
        scope.master = nullptr;
        scope.masterRow = -1;
    }
    endPage();
    // Stored only after everything succeeded, so an exception on the way leaves the previously
    // prepared pages in place.
    FPrepared = std::move(prepared);
    FIsPrepared = true;
}

void TBandReport::ExportPdf(const QString& fileName) {
    // Pages already prepared are reused as they are; to print fresh data, call PrepareReport
    // first.
    if (!FIsPrepared)
        PrepareReport();
    FPrepared.ExportPdf(fileName);
}

QPageLayout PageLayoutOf(const TReportPage& pg) {
    // The size is given in portrait and the orientation turns it. ExactMatch keeps the stated
    // millimetres instead of snapping to a similar standard size. Margins are zero because
    // PaintPage applies them itself.
    return QPageLayout(
        QPageSize(QSizeF(pg.widthMm, pg.heightMm), QPageSize::Millimeter, pg.paper, QPageSize::ExactMatch),
        pg.orientation == TReportOrientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void TPreparedReport::PaintPage(QPainter& painter, int index, double unitsToDevice) const {
    // Needs a prepared report, since the definition is null until then. An index out of range
    // raises from at().
    const TReportPage& pg = definition->page;
    painter.save();
    painter.scale(unitsToDevice, unitsToDevice);
    // Applied after the scale, so the margins are in report units: 10 mm is 37.8 units whatever
    // the device.
    painter.translate(pg.leftMm * kReportUnitsPerMm, pg.topMm * kReportUnitsPerMm);
    painter.setRenderHint(QPainter::Antialiasing, false);
    TTextMetrics& m = Metrics();
    for (const TPreparedItem& it : pages.at(size_t(index)).items) {
        const TReportObject& o = *it.style;
        if (o.type == TReportObjectType::Picture) {
            if (it.image.isNull())
                continue;
            QSizeF s = it.image.size();
            // Fits the image inside the object without distortion: 200 x 100 pixels in a 50 x 50
            // object draw as 50 x 25, at the top left unless centred.
            s.scale(it.rect.size(), Qt::KeepAspectRatio);
            QRectF target(it.rect.topLeft(), s);
            if (o.center)
                target.moveCenter(it.rect.center());
            painter.drawImage(target, it.image);
            continue;
        }
        if (o.fill.isValid())
            painter.fillRect(it.rect, o.fill);
        if (o.frame) {
            // A pen of width 0 is cosmetic: the frame stays one device pixel wide at any scale.
            painter.setPen(QPen(Qt::black, 0));
            painter.drawRect(it.rect);
        }
        if (it.text.isEmpty())
            continue;
        // Laid out against the measuring device, not the painter's. Using the target's own
        // resolution could break lines differently from the heights computed in LayoutBand.
        QTextLayout layout(it.text, m.Font(o.font), m.Device());
        const double textHeight = m.Layout(layout, o, it.rect.width() - 2 * kGapX);
        const double room = it.rect.height() - 2 * kGapY;
        double dy = 0;
        // With 18 units of room and 12 of text, centring moves the text down 3 and bottom
        // alignment 6.
        if (o.vAlign == TReportVAlign::Center)
            dy = (room - textHeight) / 2;
        else if (o.vAlign == TReportVAlign::Bottom)
            dy = room - textHeight;
        // Text too tall for its object is cut at the rectangle and drawn from the top, so its
        // first lines show; centring or bottom alignment would push them out of view. Half a unit
        // of excess is tolerated as rounding.
        const bool clip = textHeight > room + 0.5;
        if (clip) {
            painter.save();
            painter.setClipRect(it.rect);
            dy = 0;
        }
        painter.setPen(o.font.color);
        layout.draw(&painter, QPointF(it.rect.left() + kGapX, it.rect.top() + kGapY + dy));
        if (clip)
            painter.restore();
    }
    painter.restore();
}

void TPreparedReport::ExportPdf(const QString& fileName) const {
    const TReportPage& pg = definition->page;
    QPdfWriter writer(fileName);
    writer.setResolution(600);
    // The page layout has to be set before the painter begins, because that starts the first page.
    writer.setPageLayout(PageLayoutOf(pg));
    writer.setCreator(QStringLiteral("Tervix"));
    QPainter painter;
    if (!painter.begin(&writer))
        throw Exception(QStringLiteral("No se pudo escribir el archivo PDF %1.").arg(fileName));
    // 600 / 96 = 6.25 device dots for each report unit.
    const double scale = writer.resolution() / 96.0;
    for (int i = 0; i < PageCount(); ++i) {
        // The writer already has its first page open, so a new one is started only between pages;
        // otherwise the file would begin with a blank sheet.
        if (i > 0)
            writer.newPage();
        PaintPage(painter, i, scale);
    }
    painter.end();
}
