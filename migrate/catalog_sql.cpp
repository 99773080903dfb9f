// Text of the migration's DDL.
#include "catalog_sql.h"

#include <array>
#include <string_view>

namespace migrate {

namespace {

struct ProcedureParameter {
    std::string_view mode;
    std::string_view name;
    std::string_view type;
};

// Both search procedures take these parameters, in this order.
constexpr std::array<ProcedureParameter, 13> kSearchParameters{{
    {"OUT", "totalDocs", "INTEGER"},
    {"IN", "searchTerm", "VARCHAR(2000)"},
    {"IN", "maxHitCount", "INTEGER"},
    {"IN", "maxIntermHitCount", "INTEGER"},
    {"IN", "startRowNum", "INTEGER"},
    {"IN", "maxRowsToReturn", "INTEGER"},
    {"IN", "indexname", "CHAR(50)"},
    {"IN", "index_directory", "CHAR(100)"},
    {"IN", "tmp_directory", "CHAR(100)"},
    {"IN", "sqlStatement", "VARCHAR(500)"},
    {"IN", "rankOper", "INTEGER"},
    {"IN", "dataSource", "INTEGER"},
    {"OUT", "wordCounts", "CHAR(250)"},
}};

std::string searchProcedure(std::string_view name, std::string_view specificName) {
    std::string sql = "CREATE PROCEDURE " + std::string(name) + " (";
    for (std::size_t i = 0; i < kSearchParameters.size(); ++i) {
        const ProcedureParameter &p = kSearchParameters[i];
        if (i != 0) sql += ", ";
        sql.append(p.mode).append(" ").append(p.name).append(" ").append(p.type);
    }
    sql += ") SPECIFIC " + std::string(specificName) +
           " RESULT SETS 1 LANGUAGE C PARAMETER STYLE CORVODARI FENCED EXTERNAL NAME 'qsproc!" +
           std::string(name) + "'";
    return sql;
}

}  // namespace

const std::vector<std::string> &migrationDdl() {
    static const std::vector<std::string> ddl{
        "CREATE TABLE SEFX.FPNUMBER (ID CHAR(9) NOT NULL, COLNAME VARCHAR(256) NOT NULL, "
        "CONSTRAINT SEFXFK1 FOREIGN KEY (ID) REFERENCES SEFX.FPCOLUMN ON DELETE CASCADE)",
        searchProcedure("textSearch_r", "TEXTSEARCH_R"),
        searchProcedure("textSearch_rt", "TEXTSEARCH_RT"),
    };
    return ddl;
}

}  // namespace migrate
