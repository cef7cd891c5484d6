#pragma once
// The picture of `volley-data balance --plot`: an SVG document of two panels over the same stage axis,
// the runs ending at each stage (one bar per stage some run ended at, the median marked) and the end
// rate per stage (of the runs that reached a stage, the share that ended there) as a line with a point
// per stage. Written as plain SVG text, so any browser or image viewer shows it.
#include <string>
#include <string_view>
#include <vector>

#include "BalanceRuns.h"

// `source` names the runs in the title (a file name, or "standard input"). `runs` must not be empty.
std::string BalancePlotSvg(const std::vector<BalanceRun>& runs, std::string_view source);
