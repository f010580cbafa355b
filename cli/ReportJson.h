// ReportJson: the account of a join of many inputs (JobReport) as the JSON
// that `corvex --report=FILE` writes. Names renamed are shown as text: a
// UTF-16 name (with its byte order mark) and one in UTF-8 as the text they
// are, any other as bytes of Latin-1, the nearest to PDFDocEncoding.
#ifndef CORVEX_CLI_REPORTJSON_H
#define CORVEX_CLI_REPORTJSON_H

#include "job/JobReport.h"

#include <string>

std::string reportJson(const JobReport& report);

#endif
