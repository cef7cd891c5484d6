#pragma once
// One row of "ConstString_Data": one text key in the seven languages.
#include <string>

#include "data/Enums.h"
#include "data/FieldTable.h"

struct ConstStringDataSpec {
    std::string UniqueName;  // the key name
    std::string KO;
    std::string EN;  // also the fall-back for every other language
    std::string PT;
    std::string ES;
    std::string TW;  // traditional characters
    std::string CN;  // simplified characters
    std::string TH;

    // The text in `lang`, or the English text when that cell was empty; a language outside the seven
    // gives an empty string.
    const std::string& GetStringFor(LanguageType lang) const {
        static const std::string kEmpty;
        const std::string* text = nullptr;
        switch (lang) {
        case LanguageType::EN: text = &EN; break;
        case LanguageType::KO: text = &KO; break;
        case LanguageType::PT: text = &PT; break;
        case LanguageType::ES: text = &ES; break;
        case LanguageType::TW: text = &TW; break;
        case LanguageType::CN: text = &CN; break;
        case LanguageType::TH: text = &TH; break;
        }
        if (text == nullptr) return kEmpty;
        return text->empty() ? EN : *text;
    }
};

template <>
struct FieldTable<ConstStringDataSpec> {
    static constexpr std::string_view Name = "ConstStringDataSpec";
    static constexpr FieldDef<ConstStringDataSpec> Fields[] = {
        SV_FIELD(ConstStringDataSpec, UniqueName), SV_FIELD(ConstStringDataSpec, KO),
        SV_FIELD(ConstStringDataSpec, EN),         SV_FIELD(ConstStringDataSpec, PT),
        SV_FIELD(ConstStringDataSpec, ES),         SV_FIELD(ConstStringDataSpec, TW),
        SV_FIELD(ConstStringDataSpec, CN),         SV_FIELD(ConstStringDataSpec, TH),
    };
};
