#pragma once
// The two dumps of the resource stock, console functions without arguments.
//
// resDumpStock logs every file with its shared resources ("Stock dump:" and one line per file and resource)
// at the information level, and writes the same lines into "Temp/StockDump.txt" through console channel 5.
//
// resDumpStockCSV writes every shared resource's statistics row (CResource::GetStatistics) into CSV tables
// under "Temp/StockDumps/<world>/" (the first registered ".wld" file's name; "Common" without one), one table
// per statistics file name, the rows sorted by class name and then by their first value, largest first. The
// folder is emptied first.

void resDumpStock();
void resDumpStockCSV();
