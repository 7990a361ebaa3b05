// Making a new record file: never over anything that stands at its name.
#pragma once
#include <string>

#include "platform/Clock.h"
#include "platform/File.h"

// Makes the record file named after `now` in `folder` (empty: the current
// folder) and opens it in `file`: YYMMDD_HHMMSS.TXT, or, when something (a
// file, a link, a FIFO, a folder) already stands at that name, the first free
// one of YYMMDD_HHMMSS_2.TXT, _3, ... up to kMaxRecordFileNumber. What stands
// at a taken name is left alone, a link's target too. False with the reason
// when no file could be made (every name taken included). `firstName` gets
// the name tried first, for a message.
bool CreateRecordFile(plat::CFile& file, const std::string& folder, const plat::SYSTEMTIME& now,
                      std::string* reason = nullptr, std::string* firstName = nullptr);
