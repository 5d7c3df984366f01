#pragma once

#include "platform/core/Variant.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class PackedRowBuilder;

// The values of one record packed into one block: a type byte per column, an 8-byte slot per
// column (numbers, dates and booleans inline; for texts and bytes their place in the arena) and
// an arena holding texts as UTF-8 and bytes as they are. A value is built only when it is read.
// Arrays, which no column holds from a provider, are kept aside as they are.
//
// Converts to and from a vector of values, so code that copies whole records stays as it was.
class PackedRow {
public:
    PackedRow() = default;
    explicit PackedRow(const std::vector<Variant>& values) { Assign(values); }
    PackedRow(const PackedRow& o);
    // A moved-from row is empty.
    PackedRow(PackedRow&& o) noexcept { MoveFrom(o); }
    PackedRow& operator=(const PackedRow& o);
    PackedRow& operator=(PackedRow&& o) noexcept {
        if (this != &o)
            MoveFrom(o);
        return *this;
    }
    PackedRow& operator=(const std::vector<Variant>& values) {
        Assign(values);
        return *this;
    }
    ~PackedRow() = default;

    void Assign(const std::vector<Variant>& values);
    int Count() const { return FCount; }
    // The value of a column (Null outside the row).
    Variant Get(int col) const;
    TVarType Type(int col) const;
    bool IsEmptyOrNull(int col) const {
        const TVarType t = Type(col);
        return t == TVarType::Empty || t == TVarType::Null;
    }
    std::vector<Variant> Unpack() const;
    operator std::vector<Variant>() const { return Unpack(); }
    // Same types and values as `values`, column by column.
    bool SameAs(const std::vector<Variant>& values) const;
    // Changes each time the row is packed again: readers caching values compare it.
    quint32 Serial() const { return FSerial; }
    // Bytes held on the heap for the values.
    std::size_t HeapBytes() const { return FSize; }

private:
    friend class PackedRowBuilder;
    void MoveFrom(PackedRow& o) noexcept;
    const unsigned char* Tags() const { return reinterpret_cast<const unsigned char*>(FData.get()); }
    const char* Slot(int col) const;
    std::size_t SlotsOffset() const { return (std::size_t(FCount) + 7) & ~std::size_t(7); }

    std::unique_ptr<char[]> FData;
    std::unique_ptr<std::vector<Variant>> FSpill; // arrays
    quint32 FSize = 0;
    quint32 FSerial = 0;
    quint16 FCount = 0;
};

// Builds packed rows value by value, texts given as UTF-8 (straight from a database or the wire)
// or as values. The texts of a column with a fixed width are blank-padded to it.
class PackedRowBuilder {
public:
    // `fixedWidths`: characters per column, 0 (or missing) for no padding.
    explicit PackedRowBuilder(std::vector<int> fixedWidths = {}) : FWidths(std::move(fixedWidths)) {}
    void Add(const Variant& v);
    void AddNull() { AddSlot(TVarType::Null, nullptr, 0); }
    void AddText(const char* utf8, std::size_t bytes);
    // The row of the values added since the last Take.
    PackedRow Take();
    // Packs `columns` values of `row` (Null for the missing ones) and frees them, so the values
    // of a whole answer are never held twice.
    PackedRow Pack(std::vector<Variant>& row, std::size_t columns);

private:
    void AddSlot(TVarType t, const void* value, std::size_t size);
    void AddArena(TVarType t, const char* data, std::size_t bytes);

    std::vector<int> FWidths;
    std::string FTags;
    std::string FSlots;
    std::string FArena;
    std::unique_ptr<std::vector<Variant>> FSpill;
};
