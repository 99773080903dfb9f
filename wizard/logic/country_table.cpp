#include "logic/country_table.h"

namespace wzd {

namespace {

// The registration centres' mailing addresses (string ids) and the fax
// number of the centre that takes registrations by fax. Registration phone
// numbers are the maker's to supply; none are built in.
constexpr std::array<int, 7> kAmericas{636, 637, 638, 639, 640};
constexpr std::array<int, 7> kEurope{641, 642, 643, 644, 645};
constexpr std::array<int, 7> kAsiaPacific{646, 647, 648, 649, 650};
constexpr std::array<std::string_view, 3> kEuropeFax{"", "", "+44 20 7946 0958"};

}  // namespace

const std::array<CountryEntry, country::kCount> CountryTable = {{
    {319, "AL", 1, 1, 0, {}, kEurope},  // 0
    {320, "DZ", 1, 1, 0, {}, kEurope},  // 1
    {321, "AD", 1, 1, 0, {}, kEurope},  // 2
    {322, "AO", 1, 1, 0, {}, kEurope},  // 3
    {324, "AG", 1, 1, 0, {}, kAmericas},  // 4
    {325, "AR", 1, 1, 0, {}, kAmericas},  // 5
    {328, "AU", 1, 1, 0, {}, kAsiaPacific},  // 6
    {329, "AT", 1, -4, 1, kEuropeFax, kEurope},  // 7
    {330, "AZ", 1, 1, 0, {}, kEurope},  // 8
    {331, "BS", 1, 1, 0, {}, kAmericas},  // 9
    {332, "BH", 1, 1, 0, {}, kEurope},  // 10
    {333, "BD", 1, 1, 0, {}, kAsiaPacific},  // 11
    {334, "BB", 1, 1, 0, {}, kAmericas},  // 12
    {335, "BY", 1, 1, 0, {}, kEurope},  // 13
    {336, "BE", 1, 1, 1, kEuropeFax, kEurope},  // 14
    {337, "BZ", 1, 1, 0, {}, kAmericas},  // 15
    {338, "BJ", 1, 1, 0, {}, kEurope},  // 16
    {339, "BM", 1, 1, 0, {}, kAmericas},  // 17
    {340, "BO", 1, 1, 0, {}, kAmericas},  // 18
    {341, "BA", 1, 1, 0, {}, kEurope},  // 19
    {342, "BW", 1, 1, 0, {}, kEurope},  // 20
    {343, "BR", 10, 8, 0, {}, kAmericas},  // 21
    {345, "BN", 1, 1, 0, {}, kAsiaPacific},  // 22
    {346, "BG", 1, 1, 0, {}, kEurope},  // 23
    {347, "BF", 1, 1, 0, {}, kEurope},  // 24
    {348, "BI", 1, 1, 0, {}, kEurope},  // 25
    {350, "CM", 1, 1, 0, {}, kEurope},  // 26
    {351, "CA", 10, 6, 0, {}, kAmericas},  // 27
    {352, "CV", 1, 1, 0, {}, kEurope},  // 28
    {353, "KY", 1, 1, 0, {}, kAmericas},  // 29
    {354, "CF", 1, 1, 0, {}, kEurope},  // 30
    {355, "CD", 1, 1, 0, {}, kEurope},  // 31
    {357, "CL", 1, 1, 0, {}, kAmericas},  // 32
    {358, "CN", 8, -6, 0, {}, kAsiaPacific},  // 33
    {359, "CO", 1, 1, 0, {}, kAmericas},  // 34
    {360, "KM", 1, 1, 0, {}, kEurope},  // 35
    {361, "CG", 1, 1, 0, {}, kEurope},  // 36
    {362, "CR", 1, 1, 0, {}, kAmericas},  // 37
    {363, "HR", 1, 1, 0, {}, kEurope},  // 38
    {364, "CY", 1, 1, 0, {}, kEurope},  // 39
    {365, "CZ", 8, 5, 0, {}, kEurope},  // 40
    {366, "DK", 8, 4, 0, {}, kEurope},  // 41
    {368, "DO", 1, 1, 0, {}, kAmericas},  // 42
    {369, "EC", 1, 1, 0, {}, kAmericas},  // 43
    {370, "EG", 1, 1, 0, {}, kEurope},  // 44
    {371, "SV", 1, 1, 0, {}, kAmericas},  // 45
    {372, "GQ", 1, 1, 0, {}, kEurope},  // 46
    {374, "EE", 1, 1, 0, {}, kEurope},  // 47
    {375, "ET", 1, 1, 0, {}, kEurope},  // 48
    {376, "FJ", 1, 1, 0, {}, kAsiaPacific},  // 49
    {377, "FI", 6, -5, 0, {}, kEurope},  // 50
    {378, "FR", 10, -5, 1, kEuropeFax, kEurope},  // 51
    {379, "GF", 1, 1, 0, {}, kAmericas},  // 52
    {380, "PF", 1, 1, 0, {}, kAsiaPacific},  // 53
    {381, "GA", 1, 1, 0, {}, kEurope},  // 54
    {382, "GM", 1, 1, 0, {}, kEurope},  // 55
    {384, "GE", 8, 5, 1, kEuropeFax, kEurope},  // 56
    {385, "GH", 1, 1, 0, {}, kEurope},  // 57
    {386, "GI", 1, 1, 0, {}, kEurope},  // 58
    {387, "GR", 9, -5, 0, {}, kEurope},  // 59
    {388, "GP", 1, 1, 0, {}, kAmericas},  // 60
    {389, "GT", 1, 1, 0, {}, kAmericas},  // 61
    {390, "GN", 1, 1, 0, {}, kEurope},  // 62
    {391, "GY", 1, 1, 0, {}, kAmericas},  // 63
    {392, "HT", 1, 1, 0, {}, kAmericas},  // 64
    {393, "HN", 1, 1, 0, {}, kAmericas},  // 65
    {394, "HK", 1, 1, 0, {}, kAsiaPacific},  // 66
    {395, "HU", 10, 4, 0, {}, kEurope},  // 67
    {396, "IS", 1, 1, 0, {}, kEurope},  // 68
    {397, "IN", 1, 1, 0, {}, kAsiaPacific},  // 69
    {398, "ID", 1, 1, 0, {}, kAsiaPacific},  // 70
    {399, "IR", 1, 1, 0, {}, kEurope},  // 71
    {400, "IE", 1, 1, 0, {}, kEurope},  // 72
    {402, "IL", 1, 1, 0, {}, kEurope},  // 73
    {403, "IT", 7, 5, 1, kEuropeFax, kEurope},  // 74
    {405, "JM", 1, 1, 0, {}, kAmericas},  // 75
    {406, "JP", 10, 7, 0, {}, kAsiaPacific},  // 76
    {407, "JO", 1, 1, 0, {}, kEurope},  // 77
    {408, "KZ", 1, 1, 0, {}, kAsiaPacific},  // 78
    {409, "KE", 1, 1, 0, {}, kEurope},  // 79
    {414, "KW", 1, 1, 0, {}, kEurope},  // 80
    {417, "LV", 1, 1, 0, {}, kEurope},  // 81
    {418, "LB", 1, 1, 0, {}, kEurope},  // 82
    {419, "LS", 1, 1, 0, {}, kEurope},  // 83
    {420, "LR", 1, 1, 0, {}, kEurope},  // 84
    {422, "LI", 1, 1, 0, {}, kEurope},  // 85
    {423, "LT", 1, 1, 0, {}, kEurope},  // 86
    {424, "LU", 1, 1, 0, {}, kEurope},  // 87
    {425, "MO", 1, 1, 0, {}, kAsiaPacific},  // 88
    {426, "MK", 1, 1, 0, {}, kEurope},  // 89
    {427, "MG", 1, 1, 0, {}, kEurope},  // 90
    {428, "MW", 1, 1, 0, {}, kEurope},  // 91
    {429, "MY", 1, 1, 0, {}, kAsiaPacific},  // 92
    {430, "MV", 1, 1, 0, {}, kAsiaPacific},  // 93
    {431, "ML", 1, 1, 0, {}, kEurope},  // 94
    {432, "MT", 1, 1, 0, {}, kEurope},  // 95
    {434, "MQ", 1, 1, 0, {}, kAmericas},  // 96
    {435, "MR", 1, 1, 0, {}, kEurope},  // 97
    {436, "MU", 1, 1, 0, {}, kEurope},  // 98
    {437, "YT", 1, 1, 0, {}, kEurope},  // 99
    {438, "MX", 1, 1, 0, {}, kAmericas},  // 100
    {441, "MC", 1, 1, 0, {}, kEurope},  // 101
    {444, "MA", 1, 1, 0, {}, kEurope},  // 102
    {445, "MZ", 1, 1, 0, {}, kEurope},  // 103
    {446, "MN", 1, 1, 0, {}, kAsiaPacific},  // 104
    {450, "NL", 10, 6, 0, {}, kEurope},  // 105
    {451, "AN", 1, 1, 0, {}, kAmericas},  // 106
    {452, "NC", 1, 1, 0, {}, kAsiaPacific},  // 107
    {453, "NZ", 1, 1, 0, {}, kAsiaPacific},  // 108
    {454, "NI", 1, 1, 0, {}, kAmericas},  // 109
    {455, "NE", 1, 1, 0, {}, kEurope},  // 110
    {456, "NG", 1, 1, 0, {}, kEurope},  // 111
    {461, "NO", 8, 4, 0, {}, kEurope},  // 112
    {462, "OM", 1, 1, 0, {}, kEurope},  // 113
    {469, "PK", 1, 1, 0, {}, kAsiaPacific},  // 114
    {472, "PA", 1, 1, 0, {}, kAmericas},  // 115
    {473, "PG", 1, 1, 0, {}, kAsiaPacific},  // 116
    {474, "PY", 1, 1, 0, {}, kAmericas},  // 117
    {475, "PE", 1, 1, 0, {}, kAmericas},  // 118
    {476, "PH", 1, 1, 0, {}, kAsiaPacific},  // 119
    {478, "PL", 9, -5, 0, {}, kEurope},  // 120
    {479, "PT", 8, 4, 0, {}, kEurope},  // 121
    {480, "QA", 1, 1, 0, {}, kEurope},  // 122
    {481, "RE", 1, 1, 0, {}, kEurope},  // 123
    {482, "RO", 1, 1, 0, {}, kEurope},  // 124
    {483, "RU", 6, 6, 0, {}, kEurope},  // 125
    {484, "RW", 1, 1, 0, {}, kEurope},  // 126
    {489, "ST", 1, 1, 0, {}, kEurope},  // 127
    {490, "SA", 1, 1, 0, {}, kEurope},  // 128
    {491, "SN", 1, 1, 0, {}, kEurope},  // 129
    {492, "SP", 1, 1, 0, {}, kEurope},  // 130
    {493, "SC", 1, 1, 0, {}, kEurope},  // 131
    {495, "SG", 1, 1, 0, {}, kAsiaPacific},  // 132
    {496, "SK", 1, 1, 0, {}, kEurope},  // 133
    {497, "SI", 1, 1, 0, {}, kEurope},  // 134
    {500, "ZA", 1, 1, 0, {}, kEurope},  // 135
    {501, "KR", 9, 6, 0, {}, kAsiaPacific},  // 136
    {503, "ES", 9, 5, 1, kEuropeFax, kEurope},  // 137
    {504, "LK", 1, 1, 0, {}, kAsiaPacific},  // 138
    {509, "SD", 1, 1, 0, {}, kEurope},  // 139
    {510, "SR", 1, 1, 0, {}, kAmericas},  // 140
    {511, "SZ", 1, 1, 0, {}, kEurope},  // 141
    {512, "SE", 7, 5, 0, {}, kEurope},  // 142
    {513, "CH", 1, -4, 1, kEuropeFax, kEurope},  // 143
    {514, "SY", 1, 1, 0, {}, kEurope},  // 144
    {515, "TW", 9, 3, 0, {}, kAsiaPacific},  // 145
    {516, "TJ", 1, 1, 0, {}, kAsiaPacific},  // 146
    {517, "TZ", 1, 1, 0, {}, kEurope},  // 147
    {518, "TH", 9, 5, 0, {}, kAsiaPacific},  // 148
    {519, "TG", 1, 1, 0, {}, kEurope},  // 149
    {521, "TT", 1, 1, 0, {}, kAmericas},  // 150
    {522, "TN", 1, 1, 0, {}, kEurope},  // 151
    {523, "TR", 10, 5, 0, {}, kEurope},  // 152
    {524, "TM", 1, 1, 0, {}, kAsiaPacific},  // 153
    {525, "UG", 1, 1, 0, {}, kEurope},  // 154
    {526, "UA", 1, 1, 0, {}, kEurope},  // 155
    {527, "AE", 1, 1, 0, {}, kEurope},  // 156
    {528, "GB", 1, 1, 1, kEuropeFax, kEurope},  // 157
    {529, "US", 10, 1, 0, {}, kAmericas},  // 158
    {530, "UY", 1, 1, 0, {}, kAmericas},  // 159
    {531, "UZ", 1, 1, 0, {}, kAsiaPacific},  // 160
    {532, "VU", 1, 1, 0, {}, kAsiaPacific},  // 161
    {534, "VE", 1, 1, 0, {}, kAmericas},  // 162
    {535, "VN", 1, 1, 0, {}, kAsiaPacific},  // 163
    {537, "WF", 1, 1, 0, {}, kAsiaPacific},  // 164
    {539, "YE", 1, 1, 0, {}, kEurope},  // 165
    {541, "ZR", 1, 1, 0, {}, kEurope},  // 166
    {542, "ZM", 1, 1, 0, {}, kEurope},  // 167
    {543, "ZW", 1, 1, 0, {}, kEurope},  // 168
}};

namespace {

constexpr StateEntry kUnitedStates[] = {
    {"AL", 187}, {"AK", 188}, {"AZ", 190}, {"AR", 191}, {"CA", 193}, {"CO", 194}, {"CT", 195},
    {"DE", 196}, {"DC", 197}, {"FL", 198}, {"GA", 199}, {"HI", 200}, {"ID", 201}, {"IL", 202},
    {"IN", 203}, {"IA", 204}, {"KS", 205}, {"KY", 206}, {"LA", 207}, {"ME", 208}, {"MD", 210},
    {"MA", 211}, {"MI", 212}, {"MN", 213}, {"MS", 214}, {"MO", 215}, {"MT", 216}, {"NE", 217},
    {"NV", 218}, {"NH", 220}, {"NJ", 221}, {"NM", 222}, {"NY", 223}, {"NC", 225}, {"ND", 226},
    {"OH", 229}, {"OK", 230}, {"OR", 232}, {"PA", 233}, {"RI", 236}, {"SC", 238}, {"SD", 239},
    {"TN", 240}, {"TX", 241}, {"UT", 242}, {"VT", 243}, {"VA", 244}, {"WA", 245}, {"WV", 246},
    {"WI", 247}, {"WY", 248},
};

constexpr StateEntry kCanada[] = {
    {"AB", 189}, {"BC", 192}, {"MB", 209}, {"NB", 219}, {"NF", 224}, {"NT", 227},
    {"NS", 228}, {"ON", 231}, {"PE", 234}, {"QC", 235}, {"SK", 237}, {"YT", 249},
};

constexpr StateEntry kBrazil[] = {
    {"AC", 1400}, {"AL", 1401}, {"AM", 1402}, {"AP", 1403}, {"BA", 1404}, {"CE", 1405},
    {"DF", 1406}, {"ES", 1407}, {"GO", 1408}, {"MA", 1409}, {"MT", 1410}, {"MS", 1411},
    {"MG", 1412}, {"PA", 1413}, {"PB", 1414}, {"PR", 1415}, {"PE", 1416}, {"PI", 1417},
    {"RJ", 1418}, {"RN", 1419}, {"RS", 1420}, {"RO", 1421}, {"RR", 1422}, {"SC", 1423},
    {"SP", 1424}, {"SE", 1425}, {"TO", 1426},
};

// Prefectures: string numbers 881-927 in order, codes of the prefectures.
constexpr StateEntry kJapan[] = {
    {"12", 881}, {"3", 882}, {"16", 883}, {"24", 884}, {"2", 885}, {"45", 886}, {"8", 887},
    {"14", 888}, {"39", 889}, {"10", 890}, {"35", 891}, {"4", 892}, {"41", 893}, {"19", 894},
    {"47", 895}, {"26", 896}, {"29", 897}, {"43", 898}, {"15", 899}, {"6", 900}, {"9", 901},
    {"38", 902}, {"1", 903}, {"23", 904}, {"36", 905}, {"22", 906}, {"33", 907}, {"13", 908},
    {"28", 909}, {"44", 910}, {"42", 911}, {"37", 912}, {"31", 913}, {"11", 914}, {"46", 915},
    {"40", 916}, {"17", 917}, {"5", 918}, {"20", 919}, {"7", 920}, {"34", 921}, {"27", 922},
    {"21", 923}, {"30", 924}, {"25", 925}, {"18", 926}, {"32", 927},
};

}  // namespace

std::span<const StateEntry> statesOf(int countryIndex) {
    switch (countryIndex) {
    case country::kUnitedStates: return kUnitedStates;
    case country::kCanada: return kCanada;
    case country::kBrazil: return kBrazil;
    case country::kJapan: return kJapan;
    default: return {};
    }
}

const LocaleCountry LocaleCountryTable[] = {
    {6, "australia"},
    {7, "aut"}, {7, "austria"},
    {14, "bel"}, {14, "belgium"},
    {21, "bra"}, {21, "brazil"},
    {27, "can"}, {27, "canada"},
    {40, "cze"}, {40, "czech"}, {40, "czech republic"},
    {41, "dnk"}, {41, "denmark"},
    {50, "fin"}, {50, "finland"},
    {51, "fra"}, {51, "france"},
    {56, "deu"}, {56, "germany"},
    {59, "grc"}, {59, "greece"},
    {66, "hkg"}, {66, "hong kong"}, {66, "hong-kong"},
    {67, "hun"}, {67, "hungary"},
    {68, "iceland"}, {68, "isl"},
    {72, "ireland"}, {72, "irl"},
    {74, "ita"}, {74, "italy"},
    {76, "japan"}, {76, "jpn"},
    {100, "mex"}, {100, "mexico"},
    {105, "nld"}, {105, "holland"}, {105, "netherlands"},
    {108, "new zealand"}, {108, "new-zealand"}, {108, "nz"}, {108, "nzl"},
    {112, "nor"}, {112, "norway"}, {112, "norwegian"},
    {33, "china"}, {33, "chn"}, {33, "pr china"}, {33, "pr-china"}, {33, "people's republic of china"},
    {120, "pol"}, {120, "poland"},
    {121, "portugal"},
    {125, "rus"}, {125, "russia"},
    {132, "sgp"}, {132, "singapore"},
    {133, "svk"}, {133, "slovak"},
    {136, "kor"}, {136, "korea"}, {136, "south korea"}, {136, "south-korea"},
    {137, "esp"}, {137, "spain"},
    {142, "swe"}, {142, "sweden"},
    {143, "che"}, {143, "switzerland"},
    {145, "taiwan"}, {145, "twn"},
    {152, "tur"}, {152, "turkey"},
    {157, "britain"}, {157, "england"}, {157, "gbr"}, {157, "great britain"}, {157, "uk"},
    {157, "united kingdom"}, {157, "united-kingdom"},
    {158, "america"}, {158, "united states"}, {158, "united-states"}, {158, "us"}, {158, "usa"},
    {148, "thailand"},
    {-1, "endoflist"},
};

int countryIndexForLocaleName(std::string_view name) {
    for (const LocaleCountry *entry = LocaleCountryTable; std::string_view(entry->name) != "endoflist"; ++entry)
        if (name == entry->name) return entry->countryIndex;
    return country::kUnitedStates;
}

}  // namespace wzd
