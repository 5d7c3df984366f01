/*
 * Stores a row of Variants in one memory block: a type tag byte per column, zero padding up to the
 * slots, an 8-byte slot per column, then an arena with the bytes of texts and byte arrays. Array
 * values do not fit this form and live in a separate spill vector that their slots index.
 * PackedRowBuilder collects tags, slots and arena separately while values are added in column
 * order, and its Take joins them into a PackedRow. Reading goes by the tag, which decides how the
 * slot is interpreted.
 */
#include "platform/data/PackedRow.h"

#include <atomic>
#include <cstring>
#include <utility>

namespace {

// Counting starts at 1, which leaves 0 for rows without data. Relaxed order is enough because only
// the distinctness of the numbers matters, not their order against other memory.
quint32 NextSerial() {
    static std::atomic<quint32> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// Copying the bytes avoids reading a char buffer through a pointer of another type, which would
// break the aliasing and alignment rules.
template <class T> T Take(const char* slot) {
    T v;
    std::memcpy(&v, slot, sizeof v);
    return v;
}

// Characters of a UTF-8 text: the bytes that do not continue a sequence.
std::size_t Utf8Chars(const char* p, std::size_t n) {
    std::size_t chars = 0;
    // Continuation bytes have the form 10xxxxxx, so 6E C3 A9 ("né") counts as 2 characters in 3
    // bytes.
    for (std::size_t i = 0; i < n; ++i)
        chars += (static_cast<unsigned char>(p[i]) & 0xC0) != 0x80;
    return chars;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// PackedRow

PackedRow::PackedRow(const PackedRow& o)
    : FSize(o.FSize), FSerial(o.FData ? NextSerial() : 0), FCount(o.FCount) {
    // A copy owns its own block and spill vector, and a row with data gets a new serial: equal
    // content does not mean an equal serial.
    if (o.FData) {
        FData.reset(new char[o.FSize]);
        std::memcpy(FData.get(), o.FData.get(), o.FSize);
    }
    if (o.FSpill)
        FSpill = std::make_unique<std::vector<Variant>>(*o.FSpill);
}

PackedRow& PackedRow::operator=(const PackedRow& o) {
    if (this != &o) {
        // The copy is finished before this row is touched, so a failed allocation leaves the old
        // content in place.
        PackedRow copy(o);
        *this = std::move(copy);
    }
    return *this;
}

// The serial travels with the block, unlike in a copy. The source ends as an empty row with no
// columns and serial 0.
void PackedRow::MoveFrom(PackedRow& o) noexcept {
    FData = std::move(o.FData);
    FSpill = std::move(o.FSpill);
    FSize = std::exchange(o.FSize, 0);
    FSerial = std::exchange(o.FSerial, 0);
    FCount = std::exchange(o.FCount, quint16(0));
}

void PackedRow::Assign(const std::vector<Variant>& values) {
    PackedRowBuilder b;
    for (const Variant& v : values)
        b.Add(v);
    *this = b.Take();
}

// Does no range check; callers test `col` against FCount first.
const char* PackedRow::Slot(int col) const {
    return FData.get() + SlotsOffset() + 8 * std::size_t(col);
}

TVarType PackedRow::Type(int col) const {
    if (col < 0 || col >= FCount)
        return TVarType::Null;
    return TVarType(Tags()[col]);
}

// A column out of range reads as Null, so it cannot be told from a stored Null by the value alone.
// Texts and byte arrays are copied out, so the result does not depend on the row's lifetime.
Variant PackedRow::Get(int col) const {
    if (col < 0 || col >= FCount)
        return Variant::Null();
    const char* slot = Slot(col);
    // Offsets in text and bytes slots count from here, the first byte after the last slot.
    const char* text = FData.get() + SlotsOffset() + 8 * std::size_t(FCount);
    switch (TVarType(Tags()[col])) {
    case TVarType::Empty:
        return Variant();
    case TVarType::Null:
        return Variant::Null();
    case TVarType::Boolean:
        return Variant(slot[0] != 0);
    case TVarType::Integer:
        return Variant(int(Take<qint32>(slot)));
    case TVarType::Int64:
        return Variant(Take<qint64>(slot));
    case TVarType::Double:
        return Variant(Take<double>(slot));
    case TVarType::Currency:
        return Variant::Currency(Take<double>(slot));
    case TVarType::Date:
        return Variant(TDateTime(Take<double>(slot)));
    case TVarType::String:
        // The slot holds the offset in its first four bytes and the length in bytes, not
        // characters, in the last four. The arena has no terminators, so the length is needed.
        return Variant(QString::fromUtf8(text + Take<quint32>(slot), qsizetype(Take<quint32>(slot + 4))));
    case TVarType::Bytes:
        return Variant(QByteArray(text + Take<quint32>(slot), qsizetype(Take<quint32>(slot + 4))));
    case TVarType::Array:
        return (*FSpill)[Take<quint32>(slot)];
    }
    return Variant::Null();
}

std::vector<Variant> PackedRow::Unpack() const {
    std::vector<Variant> out;
    out.reserve(FCount);
    for (int c = 0; c < FCount; ++c)
        out.push_back(Get(c));
    return out;
}

// Types must match as well as values: an Integer 1 differs from a Double 1.0, and Empty differs
// from Null. The tag is compared first, which spares building a value when the types already
// differ.
bool PackedRow::SameAs(const std::vector<Variant>& values) const {
    if (values.size() != FCount)
        return false;
    for (int c = 0; c < FCount; ++c)
        if (TVarType(Tags()[c]) != values[std::size_t(c)].VarType() || !Get(c).SameAs(values[std::size_t(c)]))
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// PackedRowBuilder

void PackedRowBuilder::AddSlot(TVarType t, const void* value, std::size_t size) {
    // Each value adds exactly one tag and one 8-byte slot, even a Null, so that a column's slot
    // can be found by multiplication. `size` must not exceed 8; unused bytes stay zero.
    FTags.push_back(char(t));
    char slot[8] = {};
    if (value)
        std::memcpy(slot, value, size);
    FSlots.append(slot, 8);
}

void PackedRowBuilder::AddArena(TVarType t, const char* data, std::size_t bytes) {
    // The offset is taken before appending: with 3 bytes in the arena, a 4-byte value gets the
    // slot {3, 4}.
    const quint32 at[2] = {quint32(FArena.size()), quint32(bytes)};
    FArena.append(data, bytes);
    AddSlot(t, at, sizeof at);
}

void PackedRowBuilder::AddText(const char* utf8, std::size_t bytes) {
    // The number of tags so far is the index of the column being added, so skipping a column would
    // apply the widths to the wrong ones.
    const std::size_t col = FTags.size();
    const int width = col < FWidths.size() ? FWidths[col] : 0;
    if (width <= 0) {
        AddArena(TVarType::String, utf8, bytes);
        return;
    }
    const std::size_t chars = Utf8Chars(utf8, bytes);
    const quint32 at = quint32(FArena.size());
    FArena.append(utf8, bytes);
    // Padding counts characters while the slot counts bytes: "né" in a column of width 5 gets 3
    // blanks and a stored length of 6. A text longer than the width is kept whole.
    if (chars < std::size_t(width))
        FArena.append(std::size_t(width) - chars, ' ');
    const quint32 slot[2] = {at, quint32(FArena.size() - at)};
    AddSlot(TVarType::String, slot, sizeof slot);
}

void PackedRowBuilder::Add(const Variant& v) {
    const TVarType t = v.VarType();
    switch (t) {
    case TVarType::Empty:
    case TVarType::Null:
        AddSlot(t, nullptr, 0);
        break;
    case TVarType::Boolean: {
        const char b = std::get<bool>(v.Raw()) ? 1 : 0;
        AddSlot(t, &b, 1);
        break;
    }
    case TVarType::Integer: {
        const qint32 i = std::get<int>(v.Raw());
        AddSlot(t, &i, sizeof i);
        break;
    }
    case TVarType::Int64: {
        const qint64 i = std::get<qint64>(v.Raw());
        AddSlot(t, &i, sizeof i);
        break;
    }
    case TVarType::Double:
    case TVarType::Currency:
    case TVarType::Date: {
        // All three kinds share a plain double in the slot; only the tag tells Get which one to
        // rebuild.
        const double d = t == TVarType::Double     ? std::get<double>(v.Raw())
                         : t == TVarType::Currency ? std::get<Variant::CurrencyTag>(v.Raw()).value
                                                   : std::get<TDateTime>(v.Raw()).Val();
        AddSlot(t, &d, sizeof d);
        break;
    }
    case TVarType::String: {
        const QString& s = std::get<QString>(v.Raw());
        // Plain ASCII needs no encoder: each character is its byte.
        bool ascii = true;
        for (const QChar c : s)
            if (c.unicode() >= 0x80) {
                ascii = false;
                break;
            }
        if (ascii) {
            std::string bytes(std::size_t(s.size()), '\0');
            for (qsizetype i = 0; i < s.size(); ++i)
                bytes[std::size_t(i)] = char(s[i].unicode());
            AddText(bytes.data(), bytes.size());
        } else {
            const QByteArray u = s.toUtf8();
            AddText(u.constData(), std::size_t(u.size()));
        }
        break;
    }
    case TVarType::Bytes: {
        const QByteArray& b = std::get<QByteArray>(v.Raw());
        AddArena(t, b.constData(), std::size_t(b.size()));
        break;
    }
    case TVarType::Array: {
        if (!FSpill)
            FSpill = std::make_unique<std::vector<Variant>>();
        // The slot keeps the position in the spill vector, taken before the push, so the first
        // array of a row gets 0.
        const quint32 i = quint32(FSpill->size());
        FSpill->push_back(v);
        AddSlot(t, &i, sizeof i);
        break;
    }
    }
}

// The result has exactly `columns` columns: missing values become Null and surplus ones are
// dropped.
PackedRow PackedRowBuilder::Pack(std::vector<Variant>& row, std::size_t columns) {
    for (std::size_t c = 0; c < columns; ++c) {
        if (c < row.size())
            Add(row[c]);
        else
            AddNull();
    }
    // Swapping with a temporary releases the row's memory at once, where clear() would keep its
    // capacity.
    std::vector<Variant>().swap(row);
    return Take();
}

// Ends the current row and leaves the builder ready for the next one; the column widths stay in
// force.
PackedRow PackedRowBuilder::Take() {
    PackedRow row;
    const std::size_t count = FTags.size();
    row.FCount = quint16(count);
    const std::size_t slotsAt = row.SlotsOffset();
    const std::size_t total = slotsAt + FSlots.size() + FArena.size();
    if (total) {
        row.FData.reset(new char[total]);
        char* base = row.FData.get();
        std::memcpy(base, FTags.data(), count);
        // The gap between the tags and the slots is zeroed so that the block holds no
        // uninitialized bytes.
        std::memset(base + count, 0, slotsAt - count);
        std::memcpy(base + slotsAt, FSlots.data(), FSlots.size());
        if (!FArena.empty())
            std::memcpy(base + slotsAt + FSlots.size(), FArena.data(), FArena.size());
    }
    row.FSize = quint32(total);
    row.FSerial = NextSerial();
    // Moving the pointer leaves it null, so the next row that holds an array starts its own spill
    // vector at index 0.
    row.FSpill = std::move(FSpill);
    FTags.clear();
    FSlots.clear();
    FArena.clear();
    return row;
}
