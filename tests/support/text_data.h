// A test world's text tables, bound under their keys from the structs the code
// reads them as (src/message/text_tables.h): every table the struct holds is
// bound with the bytes its key promises (a symbol or icon table with its
// count, a bank with its size); a null table stays unbound. The object-message
// pairs are the main program's .objmsg table, not a key: a test that needs
// them gives its own romdata_build().
#pragma once

#include "src/message/text_tables.h"
#include "tests/support/game_data_fixture.h"

void bind_text_tables(TestGameData& data, const TextTables& t);
void bind_printer_tables(TestGameData& data, const PrinterTables& t);
