/*
 * Turns a report definition into compact JSON and back, and finds bands and objects in it by name
 * or type. Save() serializes what ToJson() gathers, with helpers for fonts and objects; Load()
 * checks the start of the bytes, the format marker and the version before it reads the contents.
 * Both directions share the enum name tables, so a value is written and recognised by the same
 * word. Documents that cannot be accepted raise EReportFormat, which IsOurs() turns into a plain
 * false.
 */
#include "features/report/ReportModel.h"

#include "features/report/ReportErrors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

// One row of a table that ties an enum value to its word in the saved document.
template <class E> struct TEnumNames {
    E value;
    const char* name;
};

// The words in these tables are part of the stored format: changing one makes ValueOf() reject
// definitions saved with it. A new enum value needs its own row, or NameOf() writes it under the
// word of the first row.
constexpr TEnumNames<TReportHAlign> kHAlign[] = {{TReportHAlign::Left, "left"},
                                                 {TReportHAlign::Right, "right"},
                                                 {TReportHAlign::Center, "center"},
                                                 {TReportHAlign::Justify, "justify"}};
constexpr TEnumNames<TReportVAlign> kVAlign[] = {
    {TReportVAlign::Top, "top"}, {TReportVAlign::Center, "center"}, {TReportVAlign::Bottom, "bottom"}};
constexpr TEnumNames<TReportStretch> kStretch[] = {{TReportStretch::None, "none"},
                                                   {TReportStretch::Actual, "actual"},
                                                   {TReportStretch::MaxHeight, "maxHeight"}};
constexpr TEnumNames<TReportShift> kShift[] = {{TReportShift::None, "none"},
                                               {TReportShift::Always, "always"},
                                               {TReportShift::WhenOverlapped, "whenOverlapped"}};
constexpr TEnumNames<TReportBandType> kBandType[] = {{TReportBandType::PageHeader, "pageHeader"},
                                                     {TReportBandType::Header, "header"},
                                                     {TReportBandType::MasterData, "masterData"},
                                                     {TReportBandType::PageFooter, "pageFooter"}};
constexpr TEnumNames<TReportObjectType> kObjectType[] = {{TReportObjectType::Memo, "memo"},
                                                         {TReportObjectType::Picture, "picture"}};

template <class E, size_t N> QString NameOf(const TEnumNames<E> (&table)[N], E v) {
    for (const auto& e : table)
        if (e.value == v)
            return QString::fromLatin1(e.name);
    return QString::fromLatin1(table[0].name);
}

// A missing key gives the default, but a key that is present must match a word exactly, case
// included. A number or a JSON null reads as empty text, matches no row and raises the error.
template <class E, size_t N> E ValueOf(const TEnumNames<E> (&table)[N], const QJsonValue& v, E def) {
    if (v.isUndefined())
        return def;
    const QString s = v.toString();
    for (const auto& e : table)
        if (s == QLatin1String(e.name))
            return e.value;
    throw EReportFormat(QStringLiteral("Definición de reporte dañada: el valor \"%1\" no es válido.").arg(s));
}

// The style flags are written when set and the colour when it is not black; FontFrom() fills the
// gaps from a fresh TReportFont or with false.
QJsonObject FontJson(const TReportFont& f) {
    QJsonObject o{{"family", f.family}, {"size", f.sizePt}};
    if (f.bold)
        o["bold"] = true;
    if (f.italic)
        o["italic"] = true;
    if (f.underline)
        o["underline"] = true;
    if (f.color != QColor(Qt::black))
        o["color"] = f.color.name();
    return o;
}

// The current values serve as defaults, so an empty object, as a picture has, gives the font that
// TReportFont starts with.
TReportFont FontFrom(const QJsonObject& o) {
    TReportFont f;
    f.family = o.value("family").toString(f.family);
    f.sizePt = o.value("size").toDouble(f.sizePt);
    f.bold = o.value("bold").toBool();
    f.italic = o.value("italic").toBool();
    f.underline = o.value("underline").toBool();
    if (o.contains("color"))
        f.color = QColor(o.value("color").toString());
    return f;
}

QJsonObject ObjectJson(const TReportObject& ob) {
    QJsonObject o{{"type", NameOf(kObjectType, ob.type)},
                  {"name", ob.name},
                  {"left", ob.left},
                  {"top", ob.top},
                  {"width", ob.width},
                  {"height", ob.height}};
    if (!ob.dataSet.isEmpty())
        o["dataSet"] = ob.dataSet;
    if (!ob.dataField.isEmpty())
        o["dataField"] = ob.dataField;
    // A picture ends here: its text, font, alignment and the like are not stored. In turn, center
    // is not stored for a memo.
    if (ob.type == TReportObjectType::Picture) {
        o["center"] = ob.center;
        return o;
    }
    o["text"] = ob.text;
    o["font"] = FontJson(ob.font);
    o["hAlign"] = NameOf(kHAlign, ob.hAlign);
    o["vAlign"] = NameOf(kVAlign, ob.vAlign);
    // An invalid colour means no fill. It is expressed by leaving the key out, and ObjectFrom()
    // sets the colour just when the key is there.
    if (ob.fill.isValid())
        o["fill"] = ob.fill.name();
    if (ob.frame)
        o["frame"] = true;
    o["stretch"] = NameOf(kStretch, ob.stretch);
    o["shift"] = NameOf(kShift, ob.shift);
    // Stored when off, because ObjectFrom() takes a missing key as true. The flags above work the
    // other way round, with missing meaning false.
    if (!ob.wordWrap)
        o["wordWrap"] = false;
    return o;
}

// Reads the same keys for memos and pictures; what ObjectJson() left out falls back to the
// defaults given here. Missing positions and sizes become 0, and a missing type means a memo.
TReportObject ObjectFrom(const QJsonObject& o) {
    TReportObject ob;
    ob.type = ValueOf(kObjectType, o.value("type"), TReportObjectType::Memo);
    ob.name = o.value("name").toString();
    ob.left = o.value("left").toDouble();
    ob.top = o.value("top").toDouble();
    ob.width = o.value("width").toDouble();
    ob.height = o.value("height").toDouble();
    ob.dataSet = o.value("dataSet").toString();
    ob.dataField = o.value("dataField").toString();
    ob.center = o.value("center").toBool();
    ob.text = o.value("text").toString();
    ob.font = FontFrom(o.value("font").toObject());
    ob.hAlign = ValueOf(kHAlign, o.value("hAlign"), TReportHAlign::Left);
    ob.vAlign = ValueOf(kVAlign, o.value("vAlign"), TReportVAlign::Top);
    if (o.contains("fill"))
        ob.fill = QColor(o.value("fill").toString());
    ob.frame = o.value("frame").toBool();
    ob.stretch = ValueOf(kStretch, o.value("stretch"), TReportStretch::None);
    ob.shift = ValueOf(kShift, o.value("shift"), TReportShift::None);
    ob.wordWrap = o.value("wordWrap").toBool(true);
    return ob;
}

// Common exit for documents that Load() turns away as a whole; why is put into the message in
// parentheses.
[[noreturn]] void Foreign(const QString& why) {
    throw EReportFormat(QStringLiteral("La definición guardada no es un reporte de este sistema (%1); no se "
                                       "puede abrir ni modificar aquí.")
                            .arg(why));
}

} // namespace

// Ignores case and gives the first match or null. The pointer leads into bands itself, so writing
// through it changes the definition.
TReportBand* TReportDefinition::FindBand(const QString& name) {
    for (TReportBand& b : bands)
        if (b.name.compare(name, Qt::CaseInsensitive) == 0)
            return &b;
    return nullptr;
}

const TReportBand* TReportDefinition::FindBand(const QString& name) const {
    // Reuses the loop above; the result becomes const again on return, so the caller cannot write
    // through it.
    return const_cast<TReportDefinition*>(this)->FindBand(name);
}

// With several bands of one type the first in the list wins.
TReportBand* TReportDefinition::FindBand(TReportBandType type) {
    for (TReportBand& b : bands)
        if (b.type == type)
            return &b;
    return nullptr;
}

const TReportBand* TReportDefinition::FindBand(TReportBandType type) const {
    return const_cast<TReportDefinition*>(this)->FindBand(type);
}

// Searches across the bands in their order, so a name used twice in the report reaches just the
// first object.
TReportObject* TReportDefinition::FindObject(const QString& name) {
    for (TReportBand& b : bands)
        for (TReportObject& o : b.objects)
            if (o.name.compare(name, Qt::CaseInsensitive) == 0)
                return &o;
    return nullptr;
}

// Bands, objects and queries share one set of names, compared without case. Variables and dataset
// names are not looked at.
QString TReportDefinition::UniqueName(const QString& prefix) const {
    auto used = [this](const QString& n) {
        for (const TReportBand& b : bands) {
            if (b.name.compare(n, Qt::CaseInsensitive) == 0)
                return true;
            for (const TReportObject& o : b.objects)
                if (o.name.compare(n, Qt::CaseInsensitive) == 0)
                    return true;
        }
        for (const TReportQueryDef& q : queries)
            if (q.name.compare(n, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    // Takes the lowest free number: with Memo1 and Memo3 in use the answer is Memo2, so the name
    // of a deleted object can come back. The loop ends because finitely many names are taken.
    for (int i = 1;; ++i) {
        const QString n = prefix + QString::number(i);
        if (!used(n))
            return n;
    }
}

QJsonObject TReportDefinition::ToJson() const {
    // The margins carry no keys of their own: they are left, top, right, bottom by position, and
    // Load() reads them in that order.
    QJsonObject pg{
        {"paper", page.paper},
        {"width", page.widthMm},
        {"height", page.heightMm},
        {"orientation", page.orientation == TReportOrientation::Portrait ? "portrait" : "landscape"},
        {"margins", QJsonArray{page.leftMm, page.topMm, page.rightMm, page.bottomMm}}};
    QJsonArray vars;
    for (const TReportVariable& v : variables)
        vars.append(QJsonObject{{"name", v.name}, {"category", v.category}, {"expression", v.expression}});
    QJsonArray qs;
    for (const TReportQueryDef& q : queries) {
        QJsonArray ps;
        for (const TReportQueryParam& p : q.params)
            ps.append(QJsonObject{{"name", p.name},
                                  {"dataType", p.dataType},
                                  {"expression", p.expression},
                                  {"value", p.value}});
        qs.append(QJsonObject{{"name", q.name}, {"sql", q.sql}, {"params", ps}, {"active", q.active}});
    }
    QJsonArray bs;
    for (const TReportBand& b : bands) {
        QJsonArray obs;
        for (const TReportObject& o : b.objects)
            obs.append(ObjectJson(o));
        QJsonObject bo{{"type", NameOf(kBandType, b.type)},
                       {"name", b.name},
                       {"height", b.height},
                       {"width", b.width},
                       {"stretch", b.stretch},
                       {"objects", obs}};
        // Both optional keys are left out at their plain value; Load() reads a missing flag as
        // false and a missing dataset as empty.
        if (b.reprintOnNewPage)
            bo["reprintOnNewPage"] = true;
        if (!b.dataSet.isEmpty())
            bo["dataSet"] = b.dataSet;
        bs.append(bo);
    }
    // Load() refuses a document without this marker or with a version above kVersion, so both must
    // be written.
    return QJsonObject{{"format", QLatin1String(kMarker)},
                       {"version", kVersion},
                       {"page", pg},
                       {"variables", vars},
                       {"dataSets", QJsonArray::fromStringList(dataSets)},
                       {"queries", qs},
                       {"bands", bs},
                       {"script", script}};
}

QByteArray TReportDefinition::Save() const {
    return QJsonDocument(ToJson()).toJson(QJsonDocument::Compact);
}

// Does a complete Load() and throws the result away, so it costs as much as loading, and a damaged
// document answers false just as a foreign one does. Exceptions of other types pass through.
bool TReportDefinition::IsOurs(const QByteArray& bytes) {
    try {
        Load(bytes);
        return true;
    } catch (const EReportFormat&) {
        return false;
    }
}

TReportDefinition TReportDefinition::Load(const QByteArray& bytes) {
    // Leading white space is tolerated. The first character decides between the messages for an
    // empty, an XML and some other foreign document before any JSON is parsed.
    const QByteArray head = bytes.trimmed().left(64);
    if (head.isEmpty())
        Foreign(QStringLiteral("está vacía"));
    if (head.startsWith('<'))
        Foreign(QStringLiteral("es un documento XML de otro programa de reportes"));
    if (!head.startsWith('{'))
        Foreign(QStringLiteral("su contenido no es un documento de reporte"));
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        Foreign(QStringLiteral("el documento está dañado: %1").arg(err.errorString()));
    const QJsonObject root = doc.object();
    if (root.value("format").toString() != QLatin1String(kMarker))
        Foreign(QStringLiteral("le falta la marca de formato"));
    // A missing or non-numeric version reads as 0 and is refused. Newer versions are refused too:
    // saving writes just the keys known here, so the others would be lost.
    const int version = root.value("version").toInt(0);
    if (version < 1 || version > kVersion)
        Foreign(QStringLiteral("versión %1 del formato, esta versión del programa lee hasta la %2")
                    .arg(version)
                    .arg(kVersion));

    // Filled locally and returned when complete, so an error further down leaves the caller
    // without a half-read definition.
    TReportDefinition d;
    const QJsonObject pg = root.value("page").toObject();
    // The page's starting values serve as defaults, so a missing key, or a missing page object,
    // leaves them in place.
    d.page.paper = pg.value("paper").toString(d.page.paper);
    d.page.widthMm = pg.value("width").toDouble(d.page.widthMm);
    d.page.heightMm = pg.value("height").toDouble(d.page.heightMm);
    // Anything but "landscape" counts as portrait without an error, unlike the values that go
    // through ValueOf().
    d.page.orientation = pg.value("orientation").toString() == QLatin1String("landscape")
                             ? TReportOrientation::Landscape
                             : TReportOrientation::Portrait;
    const QJsonArray m = pg.value("margins").toArray();
    // Taken as a set of four or not at all; with another count the default margins stay. An entry
    // that is not a number becomes 0.
    if (m.size() == 4) {
        d.page.leftMm = m[0].toDouble();
        d.page.topMm = m[1].toDouble();
        d.page.rightMm = m[2].toDouble();
        d.page.bottomMm = m[3].toDouble();
    }
    // toArray() gives an empty array for a missing key, so the lists may be absent from the
    // document.
    for (const QJsonValue& v : root.value("variables").toArray()) {
        const QJsonObject o = v.toObject();
        // Filled by position: the order must match the members of TReportVariable, as strings in
        // the wrong order would still compile.
        d.variables.push_back(
            {o.value("name").toString(), o.value("category").toString(), o.value("expression").toString()});
    }
    for (const QJsonValue& v : root.value("dataSets").toArray())
        d.dataSets << v.toString();
    for (const QJsonValue& v : root.value("queries").toArray()) {
        const QJsonObject o = v.toObject();
        TReportQueryDef q;
        q.name = o.value("name").toString();
        q.sql = o.value("sql").toString();
        q.active = o.value("active").toBool();
        for (const QJsonValue& pv : o.value("params").toArray()) {
            const QJsonObject p = pv.toObject();
            // By position again: name, dataType, expression, value.
            q.params.push_back({p.value("name").toString(), p.value("dataType").toString(),
                                p.value("expression").toString(), p.value("value").toString()});
        }
        d.queries.push_back(std::move(q));
    }
    for (const QJsonValue& v : root.value("bands").toArray()) {
        const QJsonObject o = v.toObject();
        TReportBand b;
        // A band without a type is taken as master data, while an unknown word raises
        // EReportFormat, as it does inside ObjectFrom().
        b.type = ValueOf(kBandType, o.value("type"), TReportBandType::MasterData);
        b.name = o.value("name").toString();
        b.height = o.value("height").toDouble();
        b.width = o.value("width").toDouble();
        b.stretch = o.value("stretch").toBool();
        b.reprintOnNewPage = o.value("reprintOnNewPage").toBool();
        b.dataSet = o.value("dataSet").toString();
        for (const QJsonValue& ov : o.value("objects").toArray())
            b.objects.push_back(ObjectFrom(ov.toObject()));
        d.bands.push_back(std::move(b));
    }
    d.script = root.value("script").toString();
    return d;
}
