#pragma once
// Makes a record type's fields reachable by column name: each record type specialises
// `FieldTable<R>` with its name and one `FieldDef<R>` per field, in declared order.
//
//     template <> struct FieldTable<StageSpec> {
//         static constexpr std::string_view Name = "StageSpec";
//         static constexpr FieldDef<StageSpec> Fields[] = {SV_FIELD(StageSpec, Stage), ...};
//     };
//
// The reader converts a cell by the field's kind and stores it through the field; tools read values back
// the same way. No per-type code beyond the table.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "data/Enums.h"

enum class FieldKind { Int32, Float, Bool, String, Enum };

// One value of any field kind; `text` views the cell (store) or the record's string (load).
struct FieldValue {
    int32_t i = 0;  // Int32, and Enum as its number
    float f = 0.0f;
    bool b = false;
    std::string_view text;
};

template <typename R>
struct FieldDef {
    std::string_view name;
    FieldKind kind;
    const EnumInfo* enumInfo;  // Enum only
    void (*store)(R& record, const FieldValue& value);
    FieldValue (*load)(const R& record);
};

template <typename R>
struct FieldTable;  // specialised per record type

template <typename R>
concept TableRecord = requires {
    FieldTable<R>::Name;
    FieldTable<R>::Fields;
};

template <TableRecord R>
constexpr std::span<const FieldDef<R>> FieldsOf() {
    return FieldTable<R>::Fields;
}

// The field of that exact name (letter case counts), or null.
template <TableRecord R>
constexpr const FieldDef<R>* FindField(std::string_view name) {
    for (const FieldDef<R>& f : FieldTable<R>::Fields)
        if (f.name == name) return &f;
    return nullptr;
}

namespace field_detail {
template <typename M>
struct MemberPointer;
template <typename R, typename V>
struct MemberPointer<V R::*> {
    using Record = R;
    using Value = V;
};

template <auto Member>
void Store(typename MemberPointer<decltype(Member)>::Record& r, const FieldValue& v) {
    using V = typename MemberPointer<decltype(Member)>::Value;
    if constexpr (std::is_same_v<V, int32_t>) r.*Member = v.i;
    else if constexpr (std::is_same_v<V, float>) r.*Member = v.f;
    else if constexpr (std::is_same_v<V, bool>) r.*Member = v.b;
    else if constexpr (std::is_same_v<V, std::string>) r.*Member = v.text;
    else r.*Member = static_cast<V>(v.i);
}

template <auto Member>
FieldValue Load(const typename MemberPointer<decltype(Member)>::Record& r) {
    using V = typename MemberPointer<decltype(Member)>::Value;
    FieldValue v;
    if constexpr (std::is_same_v<V, int32_t>) v.i = r.*Member;
    else if constexpr (std::is_same_v<V, float>) v.f = r.*Member;
    else if constexpr (std::is_same_v<V, bool>) v.b = r.*Member;
    else if constexpr (std::is_same_v<V, std::string>) v.text = r.*Member;
    else v.i = static_cast<int32_t>(r.*Member);
    return v;
}
}  // namespace field_detail

template <auto Member>
constexpr auto MakeField(std::string_view name) {
    using Traits = field_detail::MemberPointer<decltype(Member)>;
    using R = typename Traits::Record;
    using V = typename Traits::Value;
    FieldKind kind{};
    const EnumInfo* info = nullptr;
    if constexpr (std::is_same_v<V, int32_t>) kind = FieldKind::Int32;
    else if constexpr (std::is_same_v<V, float>) kind = FieldKind::Float;
    else if constexpr (std::is_same_v<V, bool>) kind = FieldKind::Bool;
    else if constexpr (std::is_same_v<V, std::string>) kind = FieldKind::String;
    else {
        static_assert(TableEnum<V>, "a table field is int32_t, float, bool, std::string or a table enumeration");
        kind = FieldKind::Enum;
        info = &EnumTraits<V>::Info;
    }
    return FieldDef<R>{name, kind, info, &field_detail::Store<Member>, &field_detail::Load<Member>};
}

// A field whose column carries the member's own name.
#define SV_FIELD(Record, member) MakeField<&Record::member>(#member)
