/*
 * Converts batches of requests and their answers to nested Variant arrays and back. Every entry is
 * a list whose first element is a tag, and the tag decides what the following positions mean.
 * Decoding reads through List, At and Text, which raise on a wrong shape, so a bad entry rejects
 * the whole batch before the caller gets any of it. The encoder and decoder of a pair share
 * positions and tags, and must change together.
 */
#include "platform/data/UnitBatch.h"

#include "platform/core/Exceptions.h"

namespace UnitBatch {

namespace {

// These texts travel inside the encoded data, so both ends of the call have to agree on them.
const QString kCallTag = QStringLiteral("call");
const QString kApplyTag = QStringLiteral("apply");
const QString kFaultTag = QStringLiteral("fault");

[[noreturn]] void Malformed() {
    throw Exception(QStringLiteral("El lote de solicitudes no es válido."));
}

// Returns a reference into v, so v has to outlive its use.
const VariantList& List(const Variant& v) {
    if (!v.IsArray())
        Malformed();
    return v.Elements();
}

// Elements beyond those asked for are ignored; a list that is too short is malformed.
const Variant& At(const VariantList& l, int i) {
    if (i >= l.size())
        Malformed();
    return l[i];
}

QString Text(const Variant& v) {
    if (v.VarType() != TVarType::String)
        Malformed();
    return v.AsString();
}

QString KindName(TUpdateKind k) {
    switch (k) {
    case TUpdateKind::ukInsert:
        return QStringLiteral("insert");
    case TUpdateKind::ukDelete:
        return QStringLiteral("delete");
    case TUpdateKind::ukModify:
        break;
    }
    // The modify case leaves the switch to end here, which also gives the function a result for a
    // value outside the enumeration.
    return QStringLiteral("modify");
}

// The match is exact, case included; an unknown word raises instead of defaulting to modify.
TUpdateKind KindOf(const QString& s) {
    if (s == QLatin1String("insert"))
        return TUpdateKind::ukInsert;
    if (s == QLatin1String("delete"))
        return TUpdateKind::ukDelete;
    if (s == QLatin1String("modify"))
        return TUpdateKind::ukModify;
    Malformed();
}

// Each pair becomes its own two-element list, [name, value], which keeps the order of the fields.
Variant EncodeValues(const QList<QPair<QString, Variant>>& values) {
    VariantList out;
    out.reserve(values.size());
    for (const auto& [name, value] : values)
        out.append(Variant(VariantList{name, value}));
    return Variant(out);
}

QList<QPair<QString, Variant>> DecodeValues(const Variant& v) {
    QList<QPair<QString, Variant>> out;
    for (const Variant& pair : List(v)) {
        const VariantList& p = List(pair);
        out.append({Text(At(p, 0)), At(p, 1)});
    }
    return out;
}

Variant Nullable(const Variant& v) {
    return v.IsEmpty() ? Variant::Null() : v;
}

} // namespace

bool TAnswer::Failed() const {
    return !FailureText().isEmpty();
}

// A fault comes first, since it means the item gave no regular answer. Otherwise the apply flag
// chooses the source: the first refused row's message, or the call's error text. Failed is derived
// from this text, so the two agree.
QString TAnswer::FailureText() const {
    if (!fault.isEmpty())
        return fault;
    if (apply)
        return applied.errors.isEmpty() ? QString() : applied.errors.first().message;
    return call.error;
}

TItem Call(const QString& method, const VariantList& in) {
    TItem i;
    i.name = method;
    i.in = in;
    return i;
}

TItem Apply(const QString& provider, const std::vector<TDeltaRow>& delta, int maxErrors,
            const Variant& commandText) {
    TItem i;
    i.apply = true;
    i.name = provider;
    i.delta = delta;
    i.maxErrors = maxErrors;
    i.commandText = commandText;
    return i;
}

// A call becomes ["call", method, arguments]; an apply becomes ["apply", provider, rows,
// maxErrors, commandText], where a row is [kind, old values, new values]. The item limit is
// enforced when decoding, not here.
Variant EncodeItems(const std::vector<TItem>& items) {
    VariantList out;
    for (const TItem& i : items) {
        if (!i.apply) {
            out.append(Variant(VariantList{kCallTag, i.name, Variant(i.in)}));
            continue;
        }
        VariantList rows;
        for (const TDeltaRow& r : i.delta)
            rows.append(
                Variant(VariantList{KindName(r.kind), EncodeValues(r.oldValues), EncodeValues(r.newValues)}));
        out.append(
            Variant(VariantList{kApplyTag, i.name, Variant(rows), i.maxErrors, Nullable(i.commandText)}));
    }
    return Variant(out);
}

std::vector<TItem> DecodeItems(const Variant& v) {
    const VariantList& list = List(v);
    // Checked before any item is decoded: 64 items pass, 65 are refused.
    if (list.size() > kMaxItems)
        throw Exception(QStringLiteral("Un lote lleva a lo sumo %1 solicitudes.").arg(kMaxItems));
    std::vector<TItem> out;
    out.reserve(std::size_t(list.size()));
    for (const Variant& e : list) {
        const VariantList& l = List(e);
        const QString tag = Text(At(l, 0));
        if (tag == kCallTag) {
            out.push_back(Call(Text(At(l, 1)), List(At(l, 2))));
        } else if (tag == kApplyTag) {
            std::vector<TDeltaRow> delta;
            for (const Variant& row : List(At(l, 2))) {
                const VariantList& r = List(row);
                TDeltaRow d;
                d.kind = KindOf(Text(At(r, 0)));
                d.oldValues = DecodeValues(At(r, 1));
                d.newValues = DecodeValues(At(r, 2));
                delta.push_back(std::move(d));
            }
            const Variant& max = At(l, 3);
            // An absent error limit makes the item malformed instead of being turned into a
            // number.
            if (max.IsEmptyOrNull())
                Malformed();
            out.push_back(Apply(Text(At(l, 1)), delta, max.AsInteger(), At(l, 4)));
        } else {
            Malformed();
        }
    }
    return out;
}

VariantList EncodeAnswers(const std::vector<TAnswer>& answers) {
    VariantList out;
    for (const TAnswer& a : answers) {
        // The fault is tested before the kind, so a faulted apply is sent without its apply flag
        // and decodes as a plain fault.
        if (!a.fault.isEmpty()) {
            out.append(Variant(VariantList{kFaultTag, a.fault}));
        } else if (a.apply) {
            VariantList errors;
            for (const TApplyError& e : a.applied.errors)
                errors.append(Variant(VariantList{e.row, e.message}));
            out.append(Variant(VariantList{kApplyTag, a.applied.applied, Variant(errors)}));
        } else {
            out.append(
                Variant(VariantList{kCallTag, Nullable(a.call.result), Variant(a.call.out), a.call.error}));
        }
    }
    return out;
}

std::vector<TAnswer> DecodeAnswers(const VariantList& list) {
    std::vector<TAnswer> out;
    for (const Variant& e : list) {
        const VariantList& l = List(e);
        const QString tag = Text(At(l, 0));
        TAnswer a;
        if (tag == kFaultTag) {
            a.fault = Text(At(l, 1));
            // A non-empty text is what marks a fault; an empty one would make the entry look like
            // a successful call.
            if (a.fault.isEmpty())
                Malformed();
        } else if (tag == kApplyTag) {
            a.apply = true;
            a.applied.applied = At(l, 1).AsInteger();
            for (const Variant& err : List(At(l, 2))) {
                const VariantList& x = List(err);
                a.applied.errors.append({At(x, 0).AsInteger(), Text(At(x, 1))});
            }
        } else if (tag == kCallTag) {
            a.call.result = At(l, 1);
            a.call.out = List(At(l, 2));
            // A Null error means the call succeeded, the same as an empty text.
            a.call.error = At(l, 3).IsEmptyOrNull() ? QString() : At(l, 3).AsString();
        } else {
            Malformed();
        }
        out.push_back(std::move(a));
    }
    return out;
}

} // namespace UnitBatch
