// The generated tables and their look-up.
#include "text/code_page_tables.h"

namespace ndx::tables {
namespace {

#include "text/code_page_tables.inc"

constexpr Utf8Tables kUtf8{kUtf8Ascii, kUtf8TwoByte, kUtf8E1, kUtf8Kana};

}  // namespace

const PageTables &pageTables(int codepage) { return kPageTableList[codepage]; }

const Utf8Tables &utf8Tables() { return kUtf8; }

}  // namespace ndx::tables
